// Per-thread handle maps of the window classes. Permanent maps hold the
// objects that own their handles (menus, GDI objects, DCs, image lists;
// windows keep theirs in the window binding); temporary maps hold the
// wrappers FromHandle makes for handles nobody wrapped, deleted at the
// thread's idle pass.
#pragma once

#include <memory>
#include <unordered_map>

namespace nv::mfc {

template <class H, class T>
class HandleMap {
 public:
  std::unordered_map<H, T*> permanent;
  std::unordered_map<H, std::unique_ptr<T>> temporary;

  T* LookupPermanent(H h) const {
    auto it = permanent.find(h);
    return it == permanent.end() ? nullptr : it->second;
  }
  // The temporary wrapper of a handle, made by `make` when there is none.
  template <class Make>
  T* Temporary(H h, Make make) {
    auto it = temporary.find(h);
    if (it != temporary.end()) return it->second.get();
    T* p = make();
    if (p) temporary.emplace(h, std::unique_ptr<T>(p));
    return p;
  }
  void Forget(H h) { temporary.erase(h); }
  // Temporaries never own their handles: `detach` lets go before delete.
  template <class Detach>
  void DeleteTemporaries(Detach detach) {
    auto old = std::move(temporary);
    temporary.clear();
    for (auto& [h, p] : old) detach(p.get());
  }
};

}  // namespace nv::mfc

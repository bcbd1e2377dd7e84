// The window binding: object slots, the subclass chain and the creation hook.
// Everything lives in the window's own record, so it goes with the window.
#include <win/binding.h>

#include <optional>
#include <utility>
#include <vector>

#include "user_internal.h"

namespace nv::user {

namespace {

thread_local std::optional<CreationHook> t_hook;

// A message on its way through a chain. The chain is copied when the message
// enters, so entries pushed or removed by a handler take effect from the next
// message on and never shift the walk of the current one.
struct Frame {
  HWND hwnd;
  std::vector<std::pair<SUBCLASSPROC, void*>> chain;
  WNDPROC super;
  size_t next;  // entries still to run: chain[0 .. next)
};
thread_local std::vector<Frame> t_frames;

LRESULT RunFrom(size_t frameIndex, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Frame& f = t_frames[frameIndex];
  if (f.next == 0) return CallWindowProc(f.super, hwnd, msg, wp, lp);
  size_t at = --f.next;
  auto [proc, object] = f.chain[at];
  LRESULT r = proc(hwnd, msg, wp, lp, object);
  // A handler that calls inward twice walks the same way twice.
  t_frames[frameIndex].next = at + 1;
  return r;
}

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Frame f{hwnd, {}, nullptr, 0};
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return DefWindowProc(hwnd, msg, wp, lp);
    f.chain = w->subclasses;
    f.super = w->superProc;
  }
  if (f.chain.empty()) return CallWindowProc(f.super, hwnd, msg, wp, lp);
  f.next = f.chain.size();
  t_frames.push_back(std::move(f));
  size_t index = t_frames.size() - 1;
  LRESULT r = RunFrom(index, hwnd, msg, wp, lp);
  t_frames.pop_back();
  return r;
}

bool PushLocked(Window* w, SUBCLASSPROC proc, void* object) {
  for (const auto& e : w->subclasses)
    if (e.first == proc && e.second == object) return false;
  if (w->proc != ChainProc) {
    // Whatever the window runs now (its class's procedure, or a procedure
    // set over an emptied chain) is where the chain ends.
    w->superProc = w->proc;
    w->proc = ChainProc;
  }
  w->subclasses.emplace_back(proc, object);
  return true;
}

Window* OwnWindowLocked(HWND hwnd) {
  Window* w = GetLocked(hwnd);
  if (w && w->tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return w;
}

}  // namespace

bool TakeCreationHookLocked(Window* w, void (**attached)(void*, HWND), void** object) {
  if (!t_hook) return false;
  CreationHook h = *t_hook;
  t_hook.reset();
  if (h.bind && h.object) w->bound[kObjectSlot] = h.object;
  if (h.proc) PushLocked(w, h.proc, h.object);
  *attached = h.attached;
  *object = h.object;
  return true;
}

}  // namespace nv::user

namespace nv {

using namespace nv::user;

BOOL BindObject(HWND hwnd, void* object, BindingSlot slot) {
  Guard g(Lock());
  Window* w = GetLocked(hwnd);
  if (!w || (w->flags & kDestroyed)) return FALSE;
  void*& cell = w->bound[slot == kClassSlot ? 1 : 0];
  if (cell && cell != object) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  cell = object;
  return TRUE;
}

void* UnbindObject(HWND hwnd, BindingSlot slot) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return nullptr;
  return std::exchange(w->bound[slot == kClassSlot ? 1 : 0], nullptr);
}

void* BoundObject(HWND hwnd, BindingSlot slot) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  return w ? w->bound[slot == kClassSlot ? 1 : 0] : nullptr;
}

BOOL PushSubclass(HWND hwnd, SUBCLASSPROC proc, void* object) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(Lock());
  Window* w = OwnWindowLocked(hwnd);
  if (!w || (w->flags & kDestroyed)) return FALSE;
  if (!PushLocked(w, proc, object)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveSubclass(HWND hwnd, SUBCLASSPROC proc, void* object) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return FALSE;
  auto& chain = w->subclasses;
  for (auto it = chain.begin(); it != chain.end(); ++it) {
    if (it->first != proc || it->second != object) continue;
    chain.erase(it);
    // The last one out gives the window its procedure back, unless something
    // was set over the chain meanwhile (then the chain stays, passing through).
    if (chain.empty() && w->proc == ChainProc) w->proc = w->superProc;
    return TRUE;
  }
  return FALSE;
}

BOOL HasSubclass(HWND hwnd, SUBCLASSPROC proc, void* object) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return FALSE;
  for (const auto& e : w->subclasses)
    if (e.first == proc && e.second == object) return TRUE;
  return FALSE;
}

LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  for (size_t i = t_frames.size(); i-- > 0;)
    if (t_frames[i].hwnd == hwnd) return RunFrom(i, hwnd, msg, wParam, lParam);
  // Outside any chain walk: the procedure the chain ends in.
  WNDPROC super = nullptr;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    super = w->proc == ChainProc ? w->superProc : w->proc;
  }
  return CallWindowProc(super, hwnd, msg, wParam, lParam);
}

void ArmCreationHook(const CreationHook& hook) { t_hook = hook; }

BOOL DisarmCreationHook() {
  bool armed = t_hook.has_value();
  t_hook.reset();
  return armed ? TRUE : FALSE;
}

}  // namespace nv

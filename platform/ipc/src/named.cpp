// Named events and mutexes shared by the processes of the session.
#include <sys/mman.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <map>
#include <mutex>

#include <win/kernel.h>
#include <win/kshared.h>
#include <win/session.h>

#include "ofd.h"

namespace nv::ipc {
namespace {

constexpr off_t kOwnerByte = 2;  // a named mutex: held exclusively by the owning process
constexpr uint32_t kMagic = 0x424F564E;  // "NVOB"
constexpr size_t kFileSize = 4096;

enum Kind : uint32_t { kEvent = 1, kMutex = 2 };

// The object's state as every holder sees it (in the shared file).
struct Shared {
  uint32_t magic;
  uint32_t kind;
  uint32_t manualReset;
  uint32_t signaled;  // events
  uint32_t owned;     // mutexes: set while a process holds it; left set when the holder died
  int32_t ownerPid;
};

// File names keep letters, digits and ". _ -"; everything else is escaped,
// and very long names end in a hash, so any object name is a safe file name.
std::string FileNameFor(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  if (out.empty() || out[0] == '.') out.insert(0, "%");
  if (out.size() > 200) {
    uint64_t h = 1469598103934665603ull;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    char hex[20];
    snprintf(hex, sizeof hex, "~%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 180) + hex;
  }
  return out;
}

struct Registry {
  std::mutex mu;
  std::map<std::string, KernelObject*> objects;  // by path; not owning
};

Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

// A holder's link to the shared file.
struct Link {
  int fd = -1;
  Shared* shared = nullptr;
  std::string path;

  void Close() {
    if (shared) munmap(shared, kFileSize);
    shared = nullptr;
    if (fd >= 0) LeaveGuarded(fd, path, kLiveByte, kOwnerByte);
    fd = -1;
  }
};

// Joins (or creates) the object at `path`. On success the guard is released
// and the link holds its live lock.
bool Join(const std::string& path, Kind kind, bool create, bool manual, bool initial, Link* link, bool* existed,
          DWORD* error) {
  int fd = OpenGuarded(path, create);
  if (fd < 0) {
    *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return false;
  }
  const bool fresh = OfdLock(fd, F_WRLCK, kLiveByte, false);
  if (fresh && !create) {
    // Nobody holds it: the file is a leftover, and the object does not exist.
    unlink(path.c_str());
    close(fd);
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (fresh && ftruncate(fd, kFileSize) != 0) {
    close(fd);
    *error = ERROR_DISK_FULL;
    return false;
  }
  struct stat st;
  if (!fresh && (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < kFileSize)) {
    close(fd);
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  void* mem = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    close(fd);
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  auto* shared = static_cast<Shared*>(mem);
  if (fresh) {
    memset(shared, 0, sizeof *shared);
    shared->kind = kind;
    shared->manualReset = manual ? 1 : 0;
    __atomic_store_n(&shared->signaled, initial ? 1u : 0u, __ATOMIC_SEQ_CST);
    __atomic_store_n(&shared->magic, kMagic, __ATOMIC_SEQ_CST);
  } else if (shared->magic != kMagic || shared->kind != kind) {
    // The name belongs to another kind of object.
    munmap(mem, kFileSize);
    close(fd);
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  OfdLock(fd, F_RDLCK, kLiveByte, false);  // the live lock every holder keeps
  OfdUnlock(fd, kGuardByte);
  link->fd = fd;
  link->shared = shared;
  link->path = path;
  *existed = !fresh;
  return true;
}

class SharedEvent : public EventObject {
 public:
  SharedEvent(Link link, bool manual) : EventObject(manual, false), link_(std::move(link)) {}
  ~SharedEvent() override {
    {
      std::lock_guard<std::mutex> lock(Reg().mu);
      auto it = Reg().objects.find(link_.path);
      if (it != Reg().objects.end() && it->second == this) Reg().objects.erase(it);
    }
    link_.Close();
  }
  bool Polled() const override { return true; }

 protected:
  bool LoadState() override { return __atomic_load_n(&link_.shared->signaled, __ATOMIC_SEQ_CST) != 0; }
  void StoreState(bool s) override { __atomic_store_n(&link_.shared->signaled, s ? 1u : 0u, __ATOMIC_SEQ_CST); }
  bool TakeState() override {
    uint32_t expected = 1;
    return __atomic_compare_exchange_n(&link_.shared->signaled, &expected, 0u, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
  }

 private:
  Link link_;
};

class SharedMutex : public MutexObject {
 public:
  explicit SharedMutex(Link link) : link_(std::move(link)) {}
  ~SharedMutex() override {
    {
      std::lock_guard<std::mutex> lock(Reg().mu);
      auto it = Reg().objects.find(link_.path);
      if (it != Reg().objects.end() && it->second == this) Reg().objects.erase(it);
    }
    // Closing the descriptor gives up the owner lock as well.
    link_.Close();
  }
  bool Polled() const override { return true; }

 protected:
  bool ClaimOutside(bool* abandoned) override {
    *abandoned = false;
    if (held_) return true;
    if (!OfdLock(link_.fd, F_WRLCK, kOwnerByte, false)) return false;
    held_ = true;
    // Still marked owned: its holder died (or ended) without releasing it.
    *abandoned = __atomic_load_n(&link_.shared->owned, __ATOMIC_SEQ_CST) != 0;
    __atomic_store_n(&link_.shared->owned, 1u, __ATOMIC_SEQ_CST);
    link_.shared->ownerPid = static_cast<int32_t>(getpid());
    return true;
  }
  void ReleaseOutside(bool markAbandoned) override {
    if (!held_) return;
    __atomic_store_n(&link_.shared->owned, markAbandoned ? 1u : 0u, __ATOMIC_SEQ_CST);
    OfdUnlock(link_.fd, kOwnerByte);
    held_ = false;
  }

 private:
  Link link_;
  bool held_ = false;  // (kernel lock) this process holds the owner lock
};

template <class T>
RefPtr<T> Named(const char* name, Kind kind, bool create, bool manual, bool initial, bool* existed, DWORD* error) {
  *existed = false;
  if (!name || !*name || strchr(name, '\\')) {
    *error = ERROR_INVALID_NAME;
    return nullptr;
  }
  std::string dir = SessionSubdirectory("objects");
  if (dir.empty()) {
    *error = GetLastError();
    return nullptr;
  }
  std::string path = dir + "/" + FileNameFor(name);
  Registry& reg = Reg();
  RefPtr<KernelObject> held;  // released after the lock: it may be the last reference
  std::lock_guard<std::mutex> lock(reg.mu);
  auto it = reg.objects.find(path);
  if (it != reg.objects.end() && it->second->TryAddRef()) {
    held = RefPtr<KernelObject>::Adopt(it->second);
    T* typed = dynamic_cast<T*>(held.Get());
    if (!typed) {
      *error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    held.Detach();
    *existed = true;
    return RefPtr<T>::Adopt(typed);
  }
  Link link;
  if (!Join(path, kind, create, manual, initial, &link, existed, error)) return nullptr;
  RefPtr<T> object;
  if constexpr (std::is_same_v<T, EventObject>) {
    // The kind of reset is the creator's, whatever the opener asked for.
    bool manualReset = link.shared->manualReset != 0;
    object = RefPtr<T>::Adopt(new SharedEvent(std::move(link), manualReset));
  } else {
    object = RefPtr<T>::Adopt(new SharedMutex(std::move(link)));
  }
  reg.objects[path] = object.Get();
  return object;
}

}  // namespace

RefPtr<EventObject> NamedEvent(const char* name, bool create, bool manualReset, bool initialState, bool* existed,
                               DWORD* error) {
  return Named<EventObject>(name, kEvent, create, manualReset, initialState, existed, error);
}

RefPtr<MutexObject> NamedMutex(const char* name, bool create, bool* existed, DWORD* error) {
  return Named<MutexObject>(name, kMutex, create, false, false, existed, error);
}

namespace {

// The kernel's named events and mutexes and its file share modes are the
// session's: installed while the library loads, before anything can open a file.
const bool g_installed = [] {
  SessionObjects objects;
  objects.namedEvent = &NamedEvent;
  objects.namedMutex = &NamedMutex;
  objects.claimShare = &ClaimShare;
  objects.deleteDenied = &DeleteDenied;
  SetSessionObjects(objects);
  return true;
}();

}  // namespace

}  // namespace nv::ipc

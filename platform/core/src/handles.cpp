// Kernel objects and the handle table.
#include <unistd.h>

#include <deque>
#include <mutex>
#include <vector>

#include "kernel_internal.h"

namespace nv {

// Maps integer handle values to reference-counted kernel objects through one process-wide table
// guarded by a mutex. InsertHandle puts an object in a slot, LookupHandle turns a handle back into
// a counted reference, and CloseHandle empties the slot. A filled slot accounts for one reference
// and one handle count, so an object can outlive its last handle while a lookup's reference is
// still held. DuplicateHandle is built from the other three.
KernelObject::~KernelObject() = default;

// Acquire-release ordering makes writes by threads that released earlier visible to the one that
// deletes.
void KernelObject::Release() noexcept {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

struct HandleTableAccess {
  static void Opened(KernelObject* o) { o->handles_.fetch_add(1, std::memory_order_relaxed); }
  static bool Closed(KernelObject* o) { return o->handles_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

namespace {

// Handle values are (slot + 1) * 4, like the original's small multiples of
// four; freed slots are reused oldest first so that a stale handle rarely
// names a new object at once.
constexpr size_t kMaxHandles = 1u << 20;

struct Table {
  std::mutex mu;
  std::vector<KernelObject*> slots;
  std::deque<size_t> freeSlots;
};

Table& T() {
  static Table* t = new Table;  // never destroyed: handles may be closed during exit
  return *t;
}

// Undoes the handle formula: 12 gives slot 2, while 0 and 13 are refused. The slot is not checked
// against the table size, so callers do that under the lock.
bool SlotOf(HANDLE h, size_t* slot) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || (v & 3) != 0) return false;
  *slot = v / 4 - 1;
  return true;
}

// The process as an object: a wait on it never ends while the process runs.
class ProcessObject : public Waitable {
 public:
  bool TryAcquire(NvThread*, bool*) override { return false; }
  const char* TypeName() const override { return "Process"; }
};

}  // namespace

HANDLE InsertHandle(KernelObject* object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  size_t slot;
  // Until more than 64 slots are free the table grows instead, which delays reuse of a value. At
  // the size cap a single free slot is enough.
  if (t.freeSlots.size() > 64 || (!t.freeSlots.empty() && t.slots.size() >= kMaxHandles)) {
    slot = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else if (t.slots.size() < kMaxHandles) {
    slot = t.slots.size();
    t.slots.push_back(nullptr);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  object->AddRef();
  HandleTableAccess::Opened(object);
  t.slots[slot] = object;
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

RefPtr<KernelObject> LookupHandle(HANDLE handle) {
  if (handle == NV_CURRENT_THREAD_HANDLE) {
    NvThread* self = detail::Self();
    KernelLock lock(KernelMutex());
    return RefPtr<KernelObject>::Retain(detail::ObjectOf(self));
  }
  if (handle == NV_CURRENT_PROCESS_HANDLE) {
    static ProcessObject* process = new ProcessObject;
    return RefPtr<KernelObject>::Retain(process);
  }
  size_t slot;
  if (SlotOf(handle, &slot)) {
    Table& t = T();
    std::lock_guard<std::mutex> lock(t.mu);
    // The reference is taken under the lock, otherwise a concurrent CloseHandle could drop the
    // table's reference first.
    if (slot < t.slots.size() && t.slots[slot]) return RefPtr<KernelObject>::Retain(t.slots[slot]);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace nv

using namespace nv;

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (hObject == NV_CURRENT_THREAD_HANDLE || hObject == NV_CURRENT_PROCESS_HANDLE) return TRUE;
  size_t slot;
  KernelObject* object = nullptr;
  if (SlotOf(hObject, &slot)) {
    Table& t = T();
    std::lock_guard<std::mutex> lock(t.mu);
    if (slot < t.slots.size() && t.slots[slot]) {
      object = t.slots[slot];
      // Clearing the slot under the lock lets only one of two racing closes find the object.
      t.slots[slot] = nullptr;
      t.freeSlots.push_back(slot);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Runs outside the table lock, which is not recursive, and before Release, so the object is
  // still alive for the call.
  if (HandleTableAccess::Closed(object)) object->OnLastHandleClosed();
  object->Release();
  return TRUE;
}

extern "C" BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                       LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                       DWORD dwOptions) {
  (void)dwDesiredAccess;
  (void)bInheritHandle;
  // Only the caller's own process: handles do not travel between processes here.
  auto isSelf = [](HANDLE p) {
    return p == NV_CURRENT_PROCESS_HANDLE;
  };
  // The target process matters only when a new handle is wanted.
  if (!isSelf(hSourceProcessHandle) || (lpTargetHandle && !isSelf(hTargetProcessHandle))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // This reference keeps the object alive if another thread closes the source before the insert. A
  // pseudo handle resolves here too, so its duplicate is an ordinary table handle.
  RefPtr<KernelObject> object = LookupHandle(hSourceHandle);
  if (!object) return FALSE;
  if (lpTargetHandle) {
    HANDLE h = InsertHandle(object.Get());
    if (!h) return FALSE;
    *lpTargetHandle = h;
  }
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  return TRUE;
}

extern "C" HANDLE WINAPI GetCurrentProcess() { return NV_CURRENT_PROCESS_HANDLE; }

extern "C" DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

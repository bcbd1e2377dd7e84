// One allocation path for the MFC-style classes (see <mfc/memory.h>).
#include <mfc/exceptions.h>
#include <mfc/memory.h>

#include "mfc_hooks.h"

#include <cstdlib>
#include <new>

namespace {

// Tests count allocations and plan failures of them.
void Count() {
  if (const NvMfcHooks* hooks = NvMfcHooksSlot.load(std::memory_order_acquire)) hooks->allocating();
}

}  // namespace

std::atomic<const NvMfcHooks*> NvMfcHooksSlot{nullptr};

namespace nv::mfc {

void* Allocate(size_t nBytes) {
  Count();
  void* p = std::malloc(nBytes == 0 ? 1 : nBytes);
  if (p == nullptr) AfxThrowMemoryException();
  return p;
}

void Free(void* p) noexcept { std::free(p); }

void CheckAllocation() { Count(); }

}  // namespace nv::mfc

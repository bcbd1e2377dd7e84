// One allocation path for the MFC-style classes (see <mfc/memory.h>).
#include <mfc/exceptions.h>
#include <mfc/memory.h>

#include "mfc_control.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so a test's plan never fails an allocation of a platform
// thread that happens to run at the same time.
thread_local long t_nFailIn = 0;
thread_local unsigned long t_nCount = 0;

void Count() {
  ++t_nCount;
  if (t_nFailIn > 0 && --t_nFailIn == 0) AfxThrowMemoryException();
}

}  // namespace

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

namespace nv::mfc::control {

void FailAllocation(long nth) { t_nFailIn = nth > 0 ? nth : 0; }

unsigned long AllocationCount() { return t_nCount; }

}  // namespace nv::mfc::control

// The storage of the MFC-style classes: string buffers, collection storage,
// list nodes and map entries, and archive buffers all come from here. Running
// out throws CMemoryException, as the system's code expects of these classes,
// and one place to allocate gives tests one place to make an allocation fail
// (nv::test::FailingAllocation, <win/allocationtest.h>) without replacing the
// global operator new, which the sanitizers own.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>

namespace nv::mfc {

// nBytes of storage (never null), or CMemoryException.
NVAPI void* Allocate(size_t nBytes);
NVAPI void Free(void* p) noexcept;
// For storage made by someone else's new (an object a run-time class
// creates): counts as an allocation, so a planned failure can land on it.
NVAPI void CheckAllocation();

// std::allocator in the shape of the above, for the string buffer.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(Allocate(n > SIZE_MAX / sizeof(T) ? SIZE_MAX : n * sizeof(T))); }
  void deallocate(T* p, size_t) noexcept { Free(p); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace nv::mfc

// Planned allocation failures for the MFC-style classes: string buffers,
// collection storage, archive buffers and objects an archive creates on
// load. The plan holds for the calling thread only and ends with the object.
//
//   nv::test::FailingAllocation fail(1);   // the next allocation throws CMemoryException
//   EXPECT_THROW(s += long_text, CMemoryException*);   (catch and Delete() it)
//
// ForEachFailure runs an operation once per allocation it makes, failing a
// different one each time, so every failure path of the operation is seen.
// The two entry points are in the test library nvplatform_testing, which
// only tests and test kits link.
#pragma once
#include <mfc/exceptions.h>
#include <mfc/memory.h>

#include <functional>

// The nth allocation of the calling thread from now on fails (1: the next
// one); 0 cancels a plan not yet reached. Other threads are never affected.
NVAPI void NvMfcFailAllocation(long nth);
// How many allocations the calling thread has made through the storage above.
NVAPI unsigned long NvMfcAllocationCount();

namespace nv::test {

class FailingAllocation {
 public:
  explicit FailingAllocation(long nth) { NvMfcFailAllocation(nth); }
  ~FailingAllocation() { NvMfcFailAllocation(0); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

// Runs `op` with its 1st, 2nd, ... allocation failing until a run completes
// without a failure. `prepare` runs before each run with no plan in force (to
// give every run a fresh target); `check` runs after every failed run, sees
// the state the failure left and gets the failing allocation's number; it
// returns false to stop early (a target that did change would only change
// more on the next run). Returns how many runs failed. An exception other
// than CMemoryException* passes through.
inline int ForEachFailure(const std::function<void()>& prepare, const std::function<void()>& op,
                          const std::function<bool(long nth)>& check) {
  for (long nth = 1;; ++nth) {
    if (prepare) prepare();
    bool failed = false;
    {
      FailingAllocation plan(nth);
      try {
        op();
      } catch (CMemoryException* e) {
        e->Delete();
        failed = true;
      }
    }
    if (!failed || !check(nth)) return static_cast<int>(nth - (failed ? 0 : 1));
  }
}

}  // namespace nv::test

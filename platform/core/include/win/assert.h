// Checked assumptions with a reason, and the lock annotations clang can check.
//
// NV_ASSERT(condition, "reason") states something the code relies on and says
// why it must hold. In the test build (NDEBUG not defined) a broken assumption
// prints where, what and why on stderr and aborts, so the sanitizer run stops
// at the first wrong step instead of somewhere downstream. In a release build
// the condition is not evaluated at all: keep side effects out of it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace nv {

[[noreturn]] inline void AssertFailed(const char* file, int line, const char* condition, const char* reason) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, reason);
  std::fflush(stderr);
  std::abort();
}

}  // namespace nv

#if defined(NDEBUG)
#define NV_ASSERT(condition, reason) ((void)sizeof(!(condition)))
#else
#define NV_ASSERT(condition, reason) \
  ((condition) ? (void)0 : ::nv::AssertFailed(__FILE__, __LINE__, #condition, reason))
#endif

// Thread-safety annotations. Clang checks them with -Wthread-safety; other
// compilers see nothing. They replace "guarded by" comments with something a
// compiler can hold the code to.
#if defined(__clang__)
#define NV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NV_THREAD_ANNOTATION(x)
#endif

#define NV_CAPABILITY(name) NV_THREAD_ANNOTATION(capability(name))
#define NV_SCOPED_CAPABILITY NV_THREAD_ANNOTATION(scoped_lockable)
#define NV_GUARDED_BY(lock) NV_THREAD_ANNOTATION(guarded_by(lock))
#define NV_PT_GUARDED_BY(lock) NV_THREAD_ANNOTATION(pt_guarded_by(lock))
#define NV_REQUIRES(...) NV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define NV_EXCLUDES(...) NV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define NV_ACQUIRE(...) NV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define NV_RELEASE(...) NV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NV_TRY_ACQUIRE(...) NV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define NV_NO_THREAD_SAFETY_ANALYSIS NV_THREAD_ANNOTATION(no_thread_safety_analysis)

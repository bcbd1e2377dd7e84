// A mutex the thread-safety analysis understands, and its scoped lock.
//
// std::mutex carries no annotations in the standard library we build with,
// so members marked NV_GUARDED_BY need a lock type that does. Both are thin:
// the same std::mutex underneath, usable with std::unique_lock where a
// condition variable needs one.
#pragma once

#include <win/assert.h>

#include <mutex>

namespace nv {

class NV_CAPABILITY("mutex") Mutex {
 public:
  void lock() NV_ACQUIRE() { m_.lock(); }
  void unlock() NV_RELEASE() { m_.unlock(); }
  bool try_lock() NV_TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  std::mutex m_;
};

class NV_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) NV_ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() NV_RELEASE() { m_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_;
};

}  // namespace nv

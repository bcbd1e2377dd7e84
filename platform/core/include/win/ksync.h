// The synchronisation objects behind event, mutex and semaphore handles (C++,
// for platform modules). Named objects shared by processes derive from these
// and keep their state outside the process (see platform/ipc).
#pragma once
#include <win/kobject.h>

namespace nv {

class NVAPI EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState);
  bool ManualReset() const { return manual_; }
  // Each takes the kernel lock itself.
  void Set();
  void Reset();
  void Pulse();
  bool IsSet();

  bool TryAcquire(NvThread* t, bool* abandoned) override;
  void Undo(NvThread* t, bool abandoned) override;
  const char* TypeName() const override { return "Event"; }

 protected:
  // The state, kernel lock held. A shared event keeps it where other
  // processes see it.
  virtual bool LoadState() { return state_; }
  virtual void StoreState(bool s) { state_ = s; }
  // Auto-reset: clears a set state and says whether it was set.
  virtual bool TakeState() { return std::exchange(state_, false); }

 private:
  bool manual_;
  bool state_;
};

class NVAPI MutexObject : public Waitable {
 public:
  MutexObject() = default;
  // Kernel lock taken inside. FALSE with ERROR_NOT_OWNER when the caller does
  // not own it.
  BOOL ReleaseByOwner();
  // Gives the mutex to the calling thread (initial owner); kernel lock taken inside.
  bool AcquireForCaller();

  bool TryAcquire(NvThread* t, bool* abandoned) override;
  void Undo(NvThread* t, bool abandoned) override;
  const char* TypeName() const override { return "Mutex"; }

  // Kernel lock held: the owning thread ended without releasing it.
  void Abandon();

 protected:
  // Kernel lock held. A mutex shared by processes takes its cross-process
  // part here when no thread of this process owns it (*abandoned when its
  // last holder died holding it) and gives it back when none does any more.
  virtual bool ClaimOutside(bool* abandoned) {
    *abandoned = false;
    return true;
  }
  virtual void ReleaseOutside(bool markAbandoned) { (void)markAbandoned; }

 private:
  NvThread* owner_ = nullptr;
  DWORD recursion_ = 0;
  bool abandoned_ = false;
};

class NVAPI SemaphoreObject : public Waitable {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : count_(initial), max_(maximum) {}
  BOOL ReleaseCount(LONG count, LPLONG previous);
  bool TryAcquire(NvThread* t, bool* abandoned) override;
  void Undo(NvThread* t, bool abandoned) override;
  const char* TypeName() const override { return "Semaphore"; }

 private:
  LONG count_;
  LONG max_;
};

}  // namespace nv

// The answer of a call from another process that its server gives after the
// stub has returned: a thread that serves many callers (a server whose
// objects wait on devices) starts the work, returns to serving, and answers
// when the work is done, holding no stack frame meanwhile. Answers so taken
// go in any order. The caller waits as for any call.
//
// A stub takes the answer of the call it serves with AnswerLater; what it
// writes to its own `out` and returns is then dropped. Send writes the
// answer as the stub would have: `out` writes the [out] values (as the
// stub's writer would, also when the method failed) and `hr` is the result.
// It may run on any thread when the values are plain data; interface
// pointers are written on the object's apartment thread. An answer never
// sent is given when the object is destroyed: the caller gets
// RPC_E_DISCONNECTED, as from a server that went away.
//
// A call sent in turn (SendWithoutWaiting) lets the next one in once its
// stub has returned, not once it is answered.
#pragma once

#include <com/marshal.h>

#include <memory>

namespace nv::com {

namespace detail {
struct LaterCall;
}  // namespace detail

class LaterAnswer;
// Inside a stub that serves a call from another process: takes over the
// call's answer. Empty when the thread serves no such call now (the object
// was called from this process) or its answer was taken already.
NVAPI LaterAnswer AnswerLater();

class NVAPI LaterAnswer {
 public:
  LaterAnswer();
  LaterAnswer(LaterAnswer&& other) noexcept;
  LaterAnswer& operator=(LaterAnswer&& other) noexcept;
  ~LaterAnswer();
  LaterAnswer(const LaterAnswer&) = delete;
  LaterAnswer& operator=(const LaterAnswer&) = delete;

  // A call waits for this answer.
  explicit operator bool() const { return m_call != nullptr; }
  // Answers the call (once; afterwards the object is empty). Nothing is sent
  // to a caller whose connection has gone.
  void Send(HRESULT hr, CallbackRef<void(MarshalWriter&)> out = {});

 private:
  friend struct detail::ProxyAccess;
  std::unique_ptr<detail::LaterCall> m_call;
};

}  // namespace nv::com

// A transport whose writes may be held back (a slow line, a device that takes
// nothing until the write time-out) finishes a WriteData that came from
// another process after the call has returned: the thread that serves all
// its clients starts the write and goes back to them, and the write's answer
// goes when the write has ended. The transports' stub asks the object for
// this interface; it never crosses a process boundary (no marshaller knows
// it), and a caller in the object's own process uses WriteData.
#pragma once

#include "DravelInterfaces.h"

#include <functional>

struct IDravelWriteLater : public IUnknown {
  // WriteData's result and the count written.
  using Done = std::function<void(HRESULT hr, LONG written)>;
  // Writes as WriteData does, with the bytes copied before it returns.
  // `done` is called once, on the object's thread, when the write has ended
  // (before WriteLater returns when nothing had to wait).
  STDMETHOD_(void, WriteLater)(LONG lSize, const BYTE* pData, Done done) = 0;
};
NV_DECLARE_UUID(IDravelWriteLater, "B69B5919-9187-405C-ADD9-897952298147");

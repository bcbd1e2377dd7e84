#include "logger_client.h"

#include <win/atom.h>
#include <win/user.h>

#include <atomic>

#include "logger/LoggerProtocol.h"

namespace {

// The intake window found last. Looking it up means reading the session's
// window list, which costs more than the send itself, so it is done again only
// when the window it found is gone (the Logger ended, or another one runs).
std::atomic<HWND> g_window{nullptr};

HWND FindLogger() {
  HWND hwnd = FindWindow(kLogIntakeClass, nullptr);
  g_window = hwnd;
  return hwnd;
}

// The Logger's answer; 0 also when no Logger runs.
LRESULT SendToLogger(UINT msg, LPARAM lParam) {
  HWND hwnd = g_window.load();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!hwnd || attempt > 0) hwnd = FindLogger();
    if (!hwnd) return 0;
    LRESULT result = SendMessage(hwnd, msg, 0, lParam);
    // A live window's answer stands, a refusal included.
    if (result || IsWindow(hwnd)) return result;
  }
  return 0;
}

}  // namespace

extern "C" HWND LoggerFindWindow(void) { return FindLogger(); }

extern "C" WORD LoggerRegisterPort(const char* name) {
  if (!name) return 0;
  ATOM atom = GlobalAddAtom(name);
  if (!atom) return 0;
  LRESULT id = SendToLogger(WM_LOGGER_REGISTER_PORT, static_cast<LPARAM>(atom));
  GlobalDeleteAtom(atom);
  return static_cast<WORD>(id);
}

extern "C" BOOL LoggerSendRecord(ULONG_PTR dwData, const void* record, DWORD size) {
  COPYDATASTRUCT cds{dwData, size, const_cast<void*>(record)};
  return SendToLogger(WM_COPYDATA, reinterpret_cast<LPARAM>(&cds)) ? TRUE : FALSE;
}

extern "C" BOOL LoggerSendEvent(WORD portId, BYTE level, const char* text, const char* fileName, WORD line) {
  BYTE record[LogCopyDataRecord::kSize];
  LogCopyDataRecord::Write(record, portId, level, text ? text : "", fileName ? fileName : "", line);
  return LoggerSendRecord(kLogCopyDataEvent, record, sizeof record);
}

#include "logger_client.h"

#include <win/atom.h>
#include <win/user.h>

#include <atomic>
#include <cstring>

namespace {

// The record the intake window takes (dwData 1), little-endian.
constexpr size_t kRecordSize = 506;
constexpr size_t kTextOffset = 4;
constexpr size_t kTextSize = 240;
constexpr size_t kFileOffset = 244;
constexpr size_t kFileSize = 260;
constexpr size_t kLineOffset = 504;

void PutText(BYTE* field, size_t fieldSize, const char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  if (n > fieldSize - 1) n = fieldSize - 1;
  std::memcpy(field, text, n);
}

// The intake window found last. Looking it up means reading the session's
// window list, which costs more than the send itself, so it is done again only
// when the window it found is gone (the Logger ended, or another one runs).
std::atomic<HWND> g_window{nullptr};

HWND FindLogger() {
  HWND hwnd = FindWindow("PellionDebugWindow", nullptr);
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
  LRESULT id = SendToLogger(WM_USER + 1, static_cast<LPARAM>(atom));
  GlobalDeleteAtom(atom);
  return static_cast<WORD>(id);
}

extern "C" BOOL LoggerSendRecord(ULONG_PTR dwData, const void* record, DWORD size) {
  COPYDATASTRUCT cds{dwData, size, const_cast<void*>(record)};
  return SendToLogger(WM_COPYDATA, reinterpret_cast<LPARAM>(&cds)) ? TRUE : FALSE;
}

extern "C" BOOL LoggerSendEvent(WORD portId, BYTE level, const char* text, const char* fileName, WORD line) {
  BYTE record[kRecordSize] = {};
  record[0] = static_cast<BYTE>(portId);
  record[1] = static_cast<BYTE>(portId >> 8);
  record[2] = level;
  PutText(record + kTextOffset, kTextSize, text);
  PutText(record + kFileOffset, kFileSize, fileName);
  record[kLineOffset] = static_cast<BYTE>(line);
  record[kLineOffset + 1] = static_cast<BYTE>(line >> 8);
  return LoggerSendRecord(1, record, sizeof record);
}

// Zerovid run in the test process: the application started as the program
// starts it (its frame, view and dialogs real, on whatever display the test
// chose) and closed as a user closes it. What the frame hands to the modem
// can be recorded on the way.
#pragma once

#include <mfc.h>
#include <win/binding.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "app/ZerovidApp.h"

namespace program_test {

// The next start chooses no port (the registry's "Port" is 0): the program
// runs without reaching for a modem, and says nothing of a packet control a
// test's registry does not hold.
inline void ChooseNoPort() {
  HKEY key = nullptr;
  if (::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", 0, nullptr, 0, KEY_WRITE, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD none = 0;
  ::RegSetValueEx(key, "Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), sizeof none);
  ::RegCloseKey(key);
}

// One run of the program: start-up, then a close as the user's.
class ProgramRun {
 public:
  ProgramRun() : m_app(std::make_unique<CZerovidApp>()) { m_started = m_app->InitInstance() != FALSE; }
  ~ProgramRun() { Close(); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return m_started; }
  CMainFrame& Frame() { return *m_app->GetMainFrame(); }
  CZerovidApp& App() { return *m_app; }

  // Closes the frame (the layout is saved) and exits as the main loop does.
  void Close() {
    if (!m_app) return;
    if (CMainFrame* frame = m_app->GetMainFrame(); frame != nullptr && frame->GetSafeHwnd())
      frame->SendMessage(WM_CLOSE);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      ::DispatchMessage(&msg);
    }
    if (m_started) m_app->ExitInstance();
    m_app.reset();
  }

 private:
  std::unique_ptr<CZerovidApp> m_app;
  bool m_started = false;
};

// The bytes of every WM_WRITE_TO_DEVICE the frame's window takes (the one
// way a dialog or the view reaches the modem), recorded before the frame
// handles the message as always.
class WriteRecorder {
 public:
  explicit WriteRecorder(CMainFrame& frame) : m_hwnd(frame.GetSafeHwnd()) {
    m_attached = nv::PushSubclass(m_hwnd, &Record, this) != FALSE;
  }
  ~WriteRecorder() {
    if (m_attached && ::IsWindow(m_hwnd)) nv::RemoveSubclass(m_hwnd, &Record, this);
  }
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;

  bool Attached() const { return m_attached; }
  // The writes since the last call.
  std::vector<std::vector<BYTE>> Take() { return std::exchange(m_writes, {}); }

 private:
  static LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object) {
    if (msg == WM_WRITE_TO_DEVICE && lParam != 0) {
      const auto* bytes = reinterpret_cast<const BYTE*>(lParam);
      static_cast<WriteRecorder*>(object)->m_writes.emplace_back(bytes, bytes + wParam);
    }
    return nv::CallNextSubclass(hwnd, msg, wParam, lParam);
  }

  HWND m_hwnd;
  bool m_attached = false;
  std::vector<std::vector<BYTE>> m_writes;
};

// The value part of a pane line ("name = value"); "<none>" without the line.
inline std::string PaneValue(CMessageBar& pane, int category, int item) {
  HTREEITEM line = pane.GetItem(category, item);
  if (line == nullptr) return "<none>";
  const std::string text = static_cast<LPCSTR>(pane.GetTreeCtrl().GetItemText(line));
  const size_t at = text.find(" = ");
  return at == std::string::npos ? std::string() : text.substr(at + 3);
}

}  // namespace program_test

// Test double of a transfer dialog's window: a message queue for what the
// logic posts to itself and window timers on the platform's clock (in tests
// the manual one), so a test steps a dialog exactly as its message loop
// would: posted messages first, then the timers that are due.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "transfer/DialogLogic.h"

class CManualDialogHost : public IDialogHost {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  // The logic that gets the messages and timers; set before use.
  void Attach(CTransferDialogLogic* pLogic) { m_pLogic = pLogic; }

  void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetTimer(UINT_PTR nIDEvent, UINT nElapse) override;
  void KillTimer(UINT_PTR nIDEvent) override;
  // Records the pause and, on the manual clock, lets it pass.
  void Delay(DWORD dwMilliseconds) override;
  std::string GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) override;
  void WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) override;
  void SetFocus(int nID) override { m_nFocus = nID; }
  void ShowWindow(bool show) override;
  void EndDialog(int nResult) override;
  HWND BoxOwner() override { return nullptr; }

  // Delivers the posted messages, then each timer that is due (once), then
  // what those posted; true when anything ran.
  bool RunDue();
  bool RunPosted();
  // Runs until nothing is due at the current time.
  void RunUntilIdle();
  // The clock reading at which the next timer fires, or ~0 for none.
  ULONGLONG NextTimerDue() const;
  bool HasPosted() const { return !m_posted.empty(); }
  bool HasTimer(UINT_PTR nIDEvent) const { return m_timers.count(nIDEvent) != 0; }
  // The period the timer was last set with.
  UINT TimerPeriod(UINT_PTR nIDEvent) const;

  // What the logic asked for.
  std::vector<Posted> m_postLog;
  std::vector<DWORD> m_delays;
  std::map<std::string, std::string> m_profile;  // "Section/Entry"
  int m_nFocus = 0;
  bool m_bVisible = false;
  bool m_bEnded = false;
  int m_nEndResult = 0;
  // Called when the logic shows or hides its window (the window's
  // WM_SHOWWINDOW goes back to the logic from here).
  std::function<void(bool)> m_onShow;

 private:
  struct Timer {
    ULONGLONG due;
    UINT period;
  };
  CTransferDialogLogic* m_pLogic = nullptr;
  std::deque<Posted> m_posted;
  std::map<UINT_PTR, Timer> m_timers;
};

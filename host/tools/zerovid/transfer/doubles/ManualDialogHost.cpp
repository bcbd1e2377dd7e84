/*
 * Queues posted messages and keeps timers as due times, and hands them to the attached logic only
 * when a Run method is called. RunDue empties the queue, fires the timers due at that moment and
 * empties the queue again; RunUntilIdle repeats this until a pass runs nothing. Waiting does not
 * move the clock, so later timers stay pending.
 */
#include "doubles/ManualDialogHost.h"

#include <win/testing.h>
#include <win32.h>

#include <limits>

void CManualDialogHost::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  m_posted.push_back({message, wParam, lParam});
  m_postLog.push_back({message, wParam, lParam});
}

void CManualDialogHost::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
  // Setting an id that already runs replaces its entry, so its wait starts again from now.
  m_timers[nIDEvent] = {::GetTickCount64() + nElapse, nElapse};
}

void CManualDialogHost::KillTimer(UINT_PTR nIDEvent) {
  m_timers.erase(nIDEvent);
}

void CManualDialogHost::Delay(DWORD dwMilliseconds) {
  m_delays.push_back(dwMilliseconds);
  if (NvClockIsManual()) NvClockAdvance(dwMilliseconds);
}

std::string CManualDialogHost::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  auto it = m_profile.find(std::string(lpszSection) + "/" + lpszEntry);
  return it != m_profile.end() ? it->second : std::string(lpszDefault ? lpszDefault : "");
}

void CManualDialogHost::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  m_profile[std::string(lpszSection) + "/" + lpszEntry] = lpszValue ? lpszValue : "";
}

void CManualDialogHost::ShowWindow(bool show) {
  if (m_bVisible == show) return;
  // Set before the callback, so a callback asking for the same visibility returns above and does
  // not recurse.
  m_bVisible = show;
  if (m_onShow) m_onShow(show);
}

void CManualDialogHost::EndDialog(int nResult) {
  m_bEnded = true;
  m_nEndResult = nResult;
  m_timers.clear();
}

bool CManualDialogHost::RunPosted() {
  bool ran = false;
  while (!m_posted.empty()) {
    // Copied and removed before delivery, because the handler may post more; the loop delivers
    // those too.
    const Posted p = m_posted.front();
    m_posted.pop_front();
    ran = true;
    if (m_pLogic != nullptr && p.message == WM_TRANSFER_TIMER_PERIOD) m_pLogic->OnTimerPeriod(p.wParam);
  }
  return ran;
}

bool CManualDialogHost::RunDue() {
  bool ran = RunPosted();
  // WM_TIMER comes only when the queue is empty, once per due timer.
  const ULONGLONG now = ::GetTickCount64();
  // The ids are collected first, since OnTimer may set or kill timers and so change the map during
  // the walk.
  std::vector<UINT_PTR> due;
  for (const auto& [id, timer] : m_timers) {
    if (timer.due <= now) due.push_back(id);
  }
  for (UINT_PTR id : due) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) continue;  // killed by an earlier one
    // Rescheduled before the call, so a KillTimer or SetTimer inside OnTimer has the last word. At
    // now 1000 with period 100 the next due time is 1100, however late this tick came; period 0
    // counts as 1, so the timer is not due again at the same clock reading.
    it->second.due = now + (it->second.period ? it->second.period : 1);
    ran = true;
    if (m_pLogic != nullptr) m_pLogic->OnTimer(id);
  }
  // What the timers posted is queued before anything that arrives later.
  ran |= RunPosted();
  return ran;
}

void CManualDialogHost::RunUntilIdle() {
  // A timer that is never stopped would keep this going; the transfer
  // dialogs stop theirs on every tick.
  for (int guard = 0; guard < 100000 && RunDue(); ++guard) {
  }
}

ULONGLONG CManualDialogHost::NextTimerDue() const {
  ULONGLONG next = std::numeric_limits<ULONGLONG>::max();
  for (const auto& [id, timer] : m_timers) next = std::min(next, timer.due);
  return next;
}

UINT CManualDialogHost::TimerPeriod(UINT_PTR nIDEvent) const {
  auto it = m_timers.find(nIDEvent);
  return it == m_timers.end() ? 0 : it->second.period;
}

// What the transfer and flash dialogs share: their controls as values, the
// window they run in as a seam, and the timer that paces them.
//
// The logic of each dialog is a plain class. Its window (when it exists)
// copies what the user types into the controls before it calls the logic,
// shows the controls' texts, checks, progress and enable states after every
// change, and forwards its timer and the message that paces it:
//   WM_TIMER 3001                      -> OnTimer
//   WM_TRANSFER_TIMER_PERIOD (posted)  -> OnTimerPeriod: restarts timer 3001
// A logic that waits for the device's replies is also a reply reader
// (model/ReplyReaders.h): its window adds it to the frame's readers while
// the window exists. Tests drive the same class through a host double on
// the manual clock.
#pragma once

#include <win/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/MainFrame.h"
#include "model/TransferStatus.h"
#include "model/WindowDefs.h"
#include "protocol/HostMessage.h"
#include "transfer/TransferFile.h"

// The one timer of a transfer dialog and the message that sets its period
// (wParam milliseconds), which the dialog posts to its own window.
constexpr UINT_PTR kTransferTimerId = 3001;
constexpr UINT WM_TRANSFER_TIMER_PERIOD = WM_APP + 6;

// Standard control ids.
constexpr int IDC_CLOSE = 2;  // the Close (Cancel) button

// One control of a dialog as the logic sees it.
struct DialogControl {
  std::string text;
  bool enabled = true;
  bool shown = true;
  int check = 0;
  // Progress bars: range and position.
  LONGLONG rangeLow = 0;
  LONGLONG rangeHigh = 100;
  LONGLONG pos = 0;
  // List and combo boxes: the entries, their item data and the selected
  // position (-1 = none).
  std::vector<std::string> items;
  std::vector<LONG_PTR> itemData;
  int selection = -1;
};

class CDialogControls {
 public:
  // A control that was never touched reads as a default one.
  const DialogControl& Get(int id) const;
  const std::string& GetText(int id) const { return Get(id).text; }
  bool IsEnabled(int id) const { return Get(id).enabled; }
  int GetCheck(int id) const { return Get(id).check; }

  void SetText(int id, std::string text);
  void Enable(int id, bool enable);
  void Show(int id, bool show);
  void SetCheck(int id, int check);
  void SetRange(int id, LONGLONG low, LONGLONG high);
  void SetPos(int id, LONGLONG pos);
  // List and combo boxes.
  void ResetContent(int id);
  // Appends an entry; returns its position.
  int AddString(int id, std::string text, LONG_PTR data = 0);
  void DeleteString(int id, int index);
  // Selects a position; one outside the list selects nothing.
  void SetCurSel(int id, int index);
  int GetCurSel(int id) const { return Get(id).selection; }
  int GetCount(int id) const { return static_cast<int>(Get(id).items.size()); }
  // The item data at a position; 0 outside the list.
  LONG_PTR GetItemData(int id, int index) const;
  // The position of the first entry with the data, or -1.
  int FindItemData(int id, LONG_PTR data) const;
  int FindString(int id, const std::string& text) const;

  // Called with the control's id after each change, for the window.
  std::function<void(int)> m_onChange;

 private:
  DialogControl& At(int id);
  void Changed(int id) {
    if (m_onChange) m_onChange(id);
  }
  std::map<int, DialogControl> m_controls;
};

// The dialog's window as its logic uses it.
class IDialogHost {
 public:
  virtual ~IDialogHost() = default;

  // PostMessage to the dialog's own window.
  virtual void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // A zero period: due at once, at the message loop's next free pass.
  virtual void SetTimer(UINT_PTR nIDEvent, UINT nElapse) = 0;
  virtual void KillTimer(UINT_PTR nIDEvent) = 0;
  // A short pause of the user-interface thread without serving messages
  // (the 20 ms a Tessel device needs between packets).
  virtual void Delay(DWORD dwMilliseconds) = 0;
  // The application's profile (the "General" section values).
  virtual std::string GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) = 0;
  virtual void WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) = 0;
  virtual void SetFocus(int nID) = 0;
  // Modeless dialogs show and hide; the window reports back through the
  // logic's OnShowWindow.
  virtual void ShowWindow(bool show) = 0;
  // Modal dialogs end.
  virtual void EndDialog(int nResult) = 0;
  // The window the dialog's message boxes are put over: the dialog's own
  // while it shows, else null (the frame's).
  virtual HWND BoxOwner() = 0;
};

class CTransferDialogLogic {
 public:
  CTransferDialogLogic(IMainFrame& frame, IDialogHost& host) : m_frame(frame), m_host(host) {}
  virtual ~CTransferDialogLogic() = default;
  CTransferDialogLogic(const CTransferDialogLogic&) = delete;
  CTransferDialogLogic& operator=(const CTransferDialogLogic&) = delete;

  CDialogControls& Controls() { return m_controls; }
  const CDialogControls& Controls() const { return m_controls; }

  // WM_TRANSFER_TIMER_PERIOD: restarts timer 3001 with the period (0 fires
  // at once).
  void OnTimerPeriod(WPARAM nMilliseconds);
  virtual void OnTimer(UINT_PTR nIDEvent) = 0;

 protected:
  // Posts WM_TRANSFER_TIMER_PERIOD, so the step runs from the message loop,
  // never from inside the handler that asked for it.
  void ScheduleStep(DWORD nMilliseconds);
  void StopTimer() { m_host.KillTimer(kTransferTimerId); }

  DeviceState& Device() { return m_frame.GetDeviceState(); }
  int MessageBox(const std::string& text, UINT nType);
  // An error the device's messages tell (a reply read on the receive path):
  // the frame shows it one box at a time, after the message is handled, and
  // counts it instead while its box is up or soon after.
  void ReportDeviceError(const std::string& text, UINT nType);
  // Opens the file a transfer sends from, or says why not ("Error opening
  // file ..."); false when nothing is open.
  bool OpenFile(CTransferFile& file, const std::string& path);
  // The frame writes the bytes before the call returns.
  void SendToDevice(const CHostMessage& message);
  // To the Transfer Information pane: the current TX transfer, TX totals.
  void ReportTx(const TransferStatus& status);
  void ReportTxTotals(const TransferStatus& status);

  IMainFrame& m_frame;
  IDialogHost& m_host;
  CDialogControls m_controls;
};

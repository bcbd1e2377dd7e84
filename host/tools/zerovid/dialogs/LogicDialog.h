// The window of a dialog whose logic is a plain class (transfer/, settings/).
//
// The logic keeps its controls as values (CDialogControls) and reaches its
// window through IDialogHost; this class is both ends of that seam on a real
// dialog made from its template:
//   - data exchange binds every control of the template that has an id to
//     the logic's value of it (DDX_Text for edits and labels, DDX_Check for
//     check boxes, DDX_CBIndex and the entries for lists, the range and
//     position for progress bars); reading runs before every call into the
//     logic, writing runs for each control the logic changes;
//   - what the logic asks of its window (posted messages, timer 3001, focus,
//     showing, ending, the profile) goes to this window;
//   - a logic that reads the device's replies is among the frame's reply
//     readers from the window's WM_INITDIALOG to its WM_DESTROY (the
//     window's whole life: a modal dialog hears replies while it runs, a
//     modeless one while its hidden window exists);
//   - a dialog class adds the checks of its controls (DDV_...);
//   - WM_TIMER and WM_TRANSFER_TIMER_PERIOD go to the logic's timer; the
//     dialog classes map their buttons and control notifications to the
//     logic's handlers.
// While the window writes a control, the notifications that writing causes
// are not taken as the user's.
#pragma once

#include <mfc.h>

#include <map>
#include <string>
#include <vector>

#include "transfer/DialogLogic.h"

class CLogicDialog : public CDialog, public IDialogHost {
 public:
  CLogicDialog(UINT nIDTemplate, IMainFrame& frame);
  ~CLogicDialog() override;

  IMainFrame& GetFrame() { return m_frame; }

  // IDialogHost.
  void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetTimer(UINT_PTR nIDEvent, UINT nElapse) override;
  void KillTimer(UINT_PTR nIDEvent) override;
  void Delay(DWORD dwMilliseconds) override;
  std::string GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) override;
  void WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) override;
  void SetFocus(int nID) override;
  void ShowWindow(bool show) override;
  void EndDialog(int nResult) override;
  HWND BoxOwner() override;

  // The registry key of the profile sections, under HKEY_CURRENT_USER.
  static constexpr const char* kProfileKey = "Software\\Norvale\\Zerovid";

 protected:
  // The logic whose controls the window shows; set by the dialog class. A
  // logic that is a reply reader reads the replies the window waits for.
  void BindLogic(CTransferDialogLogic* pLogic);
  // Another reader in the logic's place (a window that acts on its form
  // after the logic has taken a reply); null reads none.
  void ReadRepliesThrough(IReplyReader* pReader) { m_pReplyReader = pReader; }

  void DoDataExchange(CDataExchange* pDX) override;
  // Binds the template's controls (reading them into the logic first, so
  // the logic starts from the template's texts and states), then lets the
  // dialog class run its logic's initialisation.
  BOOL OnInitDialog() override;
  virtual void OnInitLogic() {}
  // The checks of one control's value (DDV_...), after it was exchanged.
  // Writing, they set the control's limits; reading for a button that acts,
  // a failure stops the exchange and the button does nothing.
  virtual void ValidateControl(CDataExchange* /*pDX*/, int /*nID*/) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A notification of one of the dialog's controls (IDOK and IDCANCEL
  // included); the controls' values are read already. FALSE leaves it to
  // the standard handling.
  virtual BOOL OnControl(int nID, int nCode) = 0;
  // The window's own messages (WM_SHOWWINDOW, WM_CLOSE, ...); FALSE when not
  // handled.
  virtual BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Reads every bound control into the logic, with their checks when asked;
  // FALSE when a check failed (its message shown, the focus on that
  // control).
  BOOL ReadControls(bool check = false);
  // Writes one control from the logic's value of it.
  void WriteControl(int nID);
  // The logic's controls (empty set when there is no logic).
  CDialogControls& Controls();

  IMainFrame& m_frame;

 private:
  enum class Kind { Text, Push, Check, List, EditableList, Progress };
  void ExchangeControl(CDataExchange* pDX, int nID, Kind kind);
  // An edit's, a label's or a button's text (an editable list's too).
  void ExchangeText(CDataExchange* pDX, int nID);
  void WriteState(int nID);
  static Kind KindOf(HWND hCtrl);
  static std::vector<std::string> ComboItems(HWND hCombo);

  void StopReadingReplies();

  CTransferDialogLogic* m_pLogic = nullptr;
  IReplyReader* m_pReplyReader = nullptr;
  // The readers the window added its reader to, while it is there.
  CReplyReaders* m_pReadingWith = nullptr;
  CDialogControls m_none;
  std::map<int, Kind> m_bound;
  int m_nWriting = 0;
  bool m_bChecking = false;
  // While a list's selection changes, its text is the entry's, not yet the
  // edit's.
  int m_nSelecting = 0;
};

// The base of the two modeless transfer dialogs: OK, Cancel and Close hide
// the window; it lives until the frame destroys it.
class CModelessDialog : public CLogicDialog {
 public:
  CModelessDialog(UINT nIDTemplate, IMainFrame& frame, CWnd* pParent)
      : CLogicDialog(nIDTemplate, frame), m_pParent(pParent) {}
  // Makes the window, hidden, the first time; FALSE when that fails.
  BOOL EnsureWindow();
  // Shows the window (made first when needed).
  void Show();
  void SetParentWnd(CWnd* pParent) { m_pParent = pParent; }
  // The logic's own showing (a text that arrives while Transfer Messages is
  // hidden) places the window as the command's showing does.
  void ShowWindow(bool show) override;

 protected:
  void OnOK() override;
  void OnCancel() override;
  // Where the window goes when it becomes visible.
  virtual void PlaceOnShow() {}

  CWnd* m_pParent;
};

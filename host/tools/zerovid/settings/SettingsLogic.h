// What the five settings dialogs share on top of the transfer dialogs'
// control values and host seam: the window's visibility (a reply asks
// before it overwrites edits only over a dialog the user can see), the
// Apply button, number reading as the device tools read it, and the
// checks of the platform's data exchange for the dialogs that use it.
//
// The form convention: the logic keeps a snapshot of its fields after every
// load and every Apply; Apply is enabled while the form differs from it.
//
// Every settings dialog waits for the device's answer to what it asks, so
// each logic is a reply reader: its window adds it to the frame's readers
// while the window exists.
#pragma once

#include <string>
#include <string_view>

#include "transfer/DialogLogic.h"

// "0x%x", else "%u"; 0 when neither reads.
DWORD ParseNumber(std::string_view text);
// The first line of an edit's text.
std::string FirstLine(std::string_view text);

// The standard texts of the platform's data exchange, which the forms
// check their edits with.
std::string EnterInteger();          // "Enter an integer."
std::string EnterPositiveInteger();  // "Enter a positive integer."
// "Enter an integer between <low> and <high>."
std::string EnterIntegerBetween(long long low, long long high);

// Reads a whole decimal number as the platform's data exchange does:
// blanks, an optional sign (no minus when unsigned), digits, blanks.
bool ReadDdxInteger(std::string_view text, long long& value);
bool ReadDdxUnsigned64(std::string_view text, ULONGLONG& value);

class CSettingsDialogLogic : public CTransferDialogLogic, public IReplyReader {
 public:
  CSettingsDialogLogic(IMainFrame& frame, IDialogHost& host, int nApplyId)
      : CTransferDialogLogic(frame, host), m_nApplyId(nApplyId) {}

  // The buttons every settings dialog has. Apply answers false when a check
  // failed (the focus is then on that control and nothing was sent); OK
  // closes only when it may; Cancel closes without sending.
  virtual bool OnApply() = 0;
  virtual void OnRefresh() = 0;
  virtual void OnOK() = 0;
  void OnCancel() { m_host.EndDialog(IDCANCEL); }

  // The settings dialogs pace nothing with a timer.
  void OnTimer(UINT_PTR) override {}
  // The window reports when it is shown or hidden.
  void SetVisible(bool bVisible) { m_bVisible = bVisible; }
  bool IsVisible() const { return m_bVisible; }
  bool IsApplyEnabled() const { return m_controls.IsEnabled(m_nApplyId); }
  int GetApplyId() const { return m_nApplyId; }

 protected:
  void EnableApply(bool bEnable) { m_controls.Enable(m_nApplyId, bEnable); }
  // A reply over a visible dialog with unapplied edits asks first; true
  // when the form may take the reply.
  bool MayOverwriteForm(const char* question);
  // Shows the text and puts the focus into the control.
  void Refuse(const std::string& text, UINT nType, int nFocusId);

  int m_nApplyId;
  bool m_bVisible = false;
};

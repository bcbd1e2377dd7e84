/*
 * Turns window events of four dialogs into calls on their logic objects and puts two of them in
 * place on the screen. Three dialogs own a logic object, bind it in their constructor, and forward
 * clicks, path edits and browse results to it; whether a window closes is left to that object. The
 * fourth has no logic object and hands its text straight to SendMacCommand.
 */
#include "dialogs/TransferDialogs.h"

#include <win32.h>
#include <win/commdlg.h>

#include <vector>

#include "model/MacCommand.h"

// Cancel and failure look alike to the caller: both give an empty string. The filter holds label
// and pattern pairs split by zero bytes and needs an empty string at its end, which the literals
// get from their last \0 plus the terminator.
std::string BrowseForFile(HWND hOwner, const char* title, const char* filter, const std::string& start) {
  std::vector<char> file(4096, '\0');
  // std::string::copy writes no terminator. Stopping one short of the zero-filled buffer keeps the
  // last byte zero, so a start path over 4095 characters is cut but still terminated.
  start.copy(file.data(), file.size() - 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hOwner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) return {};
  return file.data();
}

namespace {

// The frame's client area on the screen (the screen's work area without one).
CRect ParentClientOnScreen(CWnd* pParent) {
  // A parent object whose window does not exist yet counts as no parent.
  CRect r;
  if (pParent && pParent->m_hWnd) {
    pParent->GetClientRect(&r);
    pParent->ClientToScreen(&r);
  } else {
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------- 179
CSendMessageDlg::CSendMessageDlg(IMainFrame& frame, CWnd* pParent)
    : CModelessDialog(IDD, frame, pParent), m_logic(frame, *this) {
  // Bound in the body because the base class is constructed before m_logic exists.
  BindLogic(&m_logic);
}

void CSendMessageDlg::ValidateControl(CDataExchange* pDX, int nID) {
  if (nID != CSendMessageLogic::IDC_MESSAGE) return;
  // Comes before the length check, as it tells pDX which edit the check is about.
  pDX->PrepareEditCtrl(nID);
  DDV_MaxChars(pDX, Controls().GetText(nID).c_str(), CSendMessageLogic::kMaxMessageLength);
}

BOOL CSendMessageDlg::OnControl(int nID, int nCode) {
  if (nCode != BN_CLICKED) return FALSE;
  switch (nID) {
    case CSendMessageLogic::IDC_SEND:
    case IDOK:  // Enter presses the default button
      m_logic.OnSend();
      return TRUE;
    case IDC_CLOSE:
      m_logic.OnClose();
      return TRUE;
    default: return FALSE;
  }
}

// Returns FALSE even after telling the logic, so the message still gets its usual handling.
BOOL CSendMessageDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) {
  if (message == WM_SHOWWINDOW) m_logic.OnShowWindow(wParam != 0);
  return FALSE;
}

// Centres the dialog: with a client area from x = 100, 800 wide, and a dialog 300 wide, left is
// 100 + 500 / 2 = 350. The zero sizes are ignored because of SWP_NOSIZE.
void CSendMessageDlg::PlaceOnShow() {
  const CRect client = ParentClientOnScreen(m_pParent);
  CRect own;
  GetWindowRect(&own);
  SetWindowPos(nullptr, client.left + (client.Width() - own.Width()) / 2,
               client.top + (client.Height() - own.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ----------------------------------------------------------------- 12
CSendFileDlg::CSendFileDlg(IMainFrame& frame, CWnd* pParent)
    : CModelessDialog(IDD, frame, pParent), m_logic(frame, *this) {
  BindLogic(&m_logic);
}

void CSendFileDlg::OnInitLogic() {
  m_logic.OnInitDialog();
}

BOOL CSendFileDlg::OnControl(int nID, int nCode) {
  using L = CSendFileLogic;
  // Tested before the BN_CLICKED filter, which would drop an edit's EN_CHANGE.
  if (nID == L::IDC_PATH && nCode == EN_CHANGE) {
    m_logic.OnPathChanged();
    return TRUE;
  }
  if (nCode != BN_CLICKED) return FALSE;
  switch (nID) {
    case L::IDC_SEND:
    case IDOK: m_logic.OnSend(); return TRUE;
    case IDC_CLOSE: m_logic.OnClose(); return TRUE;
    case L::IDC_STREAM: m_logic.OnStreamClicked(); return TRUE;
    case L::IDC_BROWSE: OnBrowse(); return TRUE;
    default: return FALSE;
  }
}

void CSendFileDlg::OnBrowse() {
  const std::string path = BrowseForFile(m_hWnd, "File to send", "All Files (*.*)\0*.*\0",
                                         Controls().GetText(CSendFileLogic::IDC_PATH));
  // After a cancel the path in the form stays as it was.
  if (!path.empty()) m_logic.SetPath(path);
}

BOOL CSendFileDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) {
  if (message == WM_SHOWWINDOW) m_logic.OnShowWindow(wParam != 0);
  return FALSE;
}

// Leaves a quarter of the spare room at the left and top: from x = 100, 800 wide, a dialog 300
// wide goes to 100 + 200 - 75 = 225.
void CSendFileDlg::PlaceOnShow() {
  const CRect client = ParentClientOnScreen(m_pParent);
  CRect own;
  GetWindowRect(&own);
  SetWindowPos(nullptr, client.left + client.Width() / 4 - own.Width() / 4,
               client.top + client.Height() / 4 - own.Height() / 4, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- 186
CFirmwareFlash::CFirmwareFlash(IMainFrame& frame) : CLogicDialog(IDD, frame), m_logic(frame, *this) {
  BindLogic(&m_logic);
}

void CFirmwareFlash::OnInitLogic() {
  m_logic.OnInitDialog();
}

BOOL CFirmwareFlash::OnControl(int nID, int nCode) {
  using L = CFirmwareFlashLogic;
  if (nID == L::IDC_PATH && nCode == EN_CHANGE) {
    m_logic.OnPathChanged();
    return TRUE;
  }
  if (nCode != BN_CLICKED) return FALSE;
  switch (nID) {
    case L::IDC_FLASH:
    case IDOK: m_logic.OnFlash(); return TRUE;
    case L::IDC_BROWSE: OnBrowse(); return TRUE;
    default: return FALSE;  // IDCANCEL: OnCancel
  }
}

// The base class is not called, so ending the dialog is up to the logic.
void CFirmwareFlash::OnCancel() {
  m_logic.OnClose();
}

void CFirmwareFlash::OnBrowse() {
  const std::string path = BrowseForFile(m_hWnd, "Firmware file to flash", "Firmware (*.srec)\0*.srec\0",
                                         Controls().GetText(CFirmwareFlashLogic::IDC_PATH));
  if (!path.empty()) m_logic.SetPath(path);
}

BOOL CFirmwareFlash::OnDialogMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != WM_CLOSE) return FALSE;
  // The close box works while Close is disabled (flashing): the logic asks,
  // tells the device and cleans up before the dialog ends.
  m_logic.OnClose();
  result = 0;
  return TRUE;
}

// ----------------------------------------------------------------- 16
CMacCommandDlg::CMacCommandDlg(IMainFrame& frame) : CLogicDialog(IDD, frame) {}

BOOL CMacCommandDlg::OnControl(int, int) {
  return FALSE;
}

// Without a call to the base OnOK the dialog stays open for the next command. When SendMacCommand
// returns false, the focus goes back to the edit so the text can be changed.
void CMacCommandDlg::OnOK() {
  CString text;
  GetDlgItemText(IDC_COMMAND, text);
  if (!SendMacCommand(m_frame, static_cast<LPCSTR>(text))) SetFocus(IDC_COMMAND);
}

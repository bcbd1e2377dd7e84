/*
 * Joins the settings dialogs to their logic classes. A control's notification comes here after its
 * value has been read into the logic; the shared base handles Apply and Refresh and passes the
 * rest to the dialog's own OnFormControl, which picks the logic's handler. The base also tells the
 * logic when its window appears or goes. The system configuration dialog takes device replies
 * itself, so that it can fit two boxes to their new texts.
 */
#include "dialogs/SettingsDialogs.h"

#include <win32.h>

#include <algorithm>

BOOL CSettingsDialog::OnControl(int nID, int nCode) {
  // FALSE sends OK and Cancel on to CDialog's standard handling.
  if (nID == IDOK || nID == IDCANCEL) return FALSE;
  if (nCode == BN_CLICKED && nID == m_pSettings->GetApplyId()) {
    m_pSettings->OnApply();
    return TRUE;
  }
  if (nCode == BN_CLICKED && nID == m_nRefreshId) {
    m_pSettings->OnRefresh();
    return TRUE;
  }
  return OnFormControl(nID, nCode);
}

BOOL CSettingsDialog::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) {
  // A modal dialog's window goes without being hidden first.
  if (message == WM_SHOWWINDOW || message == WM_DESTROY) {
    // WM_SHOWWINDOW with a nonzero wParam gives true; hiding and WM_DESTROY both give false.
    if (m_pSettings) m_pSettings->SetVisible(message == WM_SHOWWINDOW && wParam != 0);
  }
  return FALSE;
}

// ---------------------------------------------------------------- 187
CMACSettings::CMACSettings(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CMACSettingsLogic::IDC_REFRESH), m_logic(frame, *this) {
  // The logic is a member, built after the base class, so it can only be bound here in the body.
  BindSettings(&m_logic);
}

BOOL CMACSettings::OnFormControl(int nID, int nCode) {
  using L = CMACSettingsLogic;
  for (const L::Field& f : L::GetFields()) {
    if (f.controlId != nID) continue;
    // A check box counts on a click and an edit on a text change; another code from the same
    // control, such as EN_KILLFOCUS, falls through to FALSE.
    if ((f.checkBox && nCode == BN_CLICKED) || (!f.checkBox && nCode == EN_CHANGE)) {
      m_logic.UpdateApplyState();
      return TRUE;
    }
  }
  return FALSE;
}

// --------------------------------------------------------------- 1172
CSystemConfig::CSystemConfig(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CSystemConfigLogic::IDC_REFRESH), m_logic(frame, *this) {
  BindSettings(&m_logic);
  // Must follow the binding, since BindLogic makes the logic itself the reply reader and would
  // undo this.
  ReadRepliesThrough(this);
}

namespace {

// A control's rectangle in its dialog's client coordinates.
RECT PlaceInDialog(HWND dlg, HWND ctl) {
  RECT r{};
  GetWindowRect(ctl, &r);
  // A null source window means screen coordinates, and the count of 2 maps both corners of the
  // rectangle.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The width an edit's window needs to show its whole text: the text in the
// edit's font, and the edit's frame and margins around it.
int WidthForText(HWND edit) {
  char text[64] = {};
  const int n = GetWindowText(edit, text, sizeof text);
  HDC dc = GetDC(edit);
  // A fresh DC holds the system font, so without the edit's own font the measured width would be
  // wrong.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32(dc, text, n, &size);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  RECT window{}, format{};
  GetWindowRect(edit, &window);
  SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // For a 60 pixel text in a window 50 wide with a formatting rectangle 42 wide, this gives 60 +
  // 50 - 42 = 68.
  return size.cx + (window.right - window.left) - (format.right - format.left);
}

void Place(HWND ctl, const RECT& r) {
  // SWP_NOZORDER matters beyond looks: the revision's label is found as the window just before it
  // in the Z order.
  SetWindowPos(ctl, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void CSystemConfig::OnInitLogic() {
  using L = CSystemConfigLogic;
  HWND firmware = ::GetDlgItem(m_hWnd, L::IDC_FW_VERSION), revision = ::GetDlgItem(m_hWnd, L::IDC_HW_REVISION);
  HWND label = revision ? ::GetWindow(revision, GW_HWNDPREV) : nullptr;
  // The template's places are kept before the logic starts, because a reply may arrive during its
  // initialisation and call FitRevisionBox.
  if (firmware && revision && label) {
    m_rcFirmware = PlaceInDialog(m_hWnd, firmware);
    m_rcRevisionLabel = PlaceInDialog(m_hWnd, label);
    m_rcRevision = PlaceInDialog(m_hWnd, revision);
  }
  m_logic.OnInitDialog();
  FitRevisionBox();
}

void CSystemConfig::OnSystemInfoReply(std::span<const BYTE> data) {
  // The logic goes first, as it sets the texts that are then measured.
  m_logic.OnSystemInfoReply(data);
  FitRevisionBox();
}

// The revision's texts ("Rev. D.1", "pre Rev. D") are wider than the 28
// dialog units of its box in the dialog's font; the firmware version's box
// beside it is wider than its own texts need.
void CSystemConfig::FitRevisionBox() {
  using L = CSystemConfigLogic;
  HWND firmware = ::GetDlgItem(m_hWnd, L::IDC_FW_VERSION), revision = ::GetDlgItem(m_hWnd, L::IDC_HW_REVISION);
  HWND label = revision ? ::GetWindow(revision, GW_HWNDPREV) : nullptr;
  if (!firmware || !revision || !label || IsRectEmpty(&m_rcRevision)) return;
  // From the template's places, so that a shorter text gives the room back.
  Place(firmware, m_rcFirmware);
  Place(label, m_rcRevisionLabel);
  Place(revision, m_rcRevision);
  const int lacks = WidthForText(revision) - (m_rcRevision.right - m_rcRevision.left);
  const int spare = (m_rcFirmware.right - m_rcFirmware.left) - WidthForText(firmware);
  // If the revision lacks 18 pixels and the firmware box can spare 20, the shift is 18; with 12 to
  // spare it is 12 and the text stays partly cut. Zero or less leaves the template's places. The
  // firmware box gives up its right end, the label slides left at its own width, and the revision
  // box grows leftwards with its right edge fixed.
  const int shift = std::min(lacks, spare);
  if (shift <= 0) return;
  RECT r = m_rcFirmware;
  r.right -= shift;
  Place(firmware, r);
  r = m_rcRevisionLabel;
  OffsetRect(&r, -shift, 0);
  Place(label, r);
  r = m_rcRevision;
  r.left -= shift;
  Place(revision, r);
}

BOOL CSystemConfig::OnFormControl(int nID, int nCode) {
  using L = CSystemConfigLogic;
  // The particular cases come before the general one below, which would otherwise take their codes
  // and only update the Apply state.
  if ((nID == L::IDC_IPV6 && nCode == BN_CLICKED) || (nID == L::IDC_DEVICE_MODE && nCode == CBN_SELCHANGE)) {
    m_logic.OnIpv6OrModeChanged();
    return TRUE;
  }
  if (nID == L::IDC_SERIAL && nCode == EN_KILLFOCUS) {
    m_logic.OnSerialKillFocus();
    return TRUE;
  }
  if ((nID == L::IDC_SRC_LSAP || nID == L::IDC_DEST_LSAP) && nCode == EN_CHANGE) {
    m_logic.OnLsapChanged();
    return TRUE;
  }
  if (nCode == EN_CHANGE || nCode == BN_CLICKED || nCode == CBN_SELCHANGE) {
    m_logic.UpdateApplyState();
    return TRUE;
  }
  return FALSE;
}

// ----------------------------------------------------------------- 11
CPhyParamsDlg::CPhyParamsDlg(IMainFrame& frame)
    : CSettingsDialog(IDD, frame, CPhyParamsLogic::IDC_REFRESH), m_logic(frame, *this) {
  BindSettings(&m_logic);
}

void CPhyParamsDlg::OnInitLogic() {
  // rfind from position 0 is a prefix test that minds case: "FCC1" passes, "fcc" and "xFCC" do
  // not. The logic gets the answer before it initialises.
  m_logic.SetFcc(m_frame.GetFirstCommandLineArgument().rfind("FCC", 0) == 0);
  m_logic.OnInitDialog();
  SetWindowText(m_logic.GetCaption().c_str());
}

BOOL CPhyParamsDlg::OnFormControl(int nID, int nCode) {
  using L = CPhyParamsLogic;
  // Only picking a list entry counts as selecting a mask; typing into the box sends CBN_EDITCHANGE
  // and goes to OnControlChanged below.
  if ((nID == L::IDC_TX_MASK || nID == L::IDC_RX_MASK) && nCode == CBN_SELCHANGE) {
    m_logic.OnMaskSelected(nID);
    return TRUE;
  }
  if (nCode == EN_CHANGE || nCode == BN_CLICKED || nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE) {
    m_logic.OnControlChanged(nID);
    return TRUE;
  }
  return FALSE;
}

#include "dialogs/LogicDialog.h"

#include <win32.h>
#include <win/commctrl_progress.h>

CLogicDialog::CLogicDialog(UINT nIDTemplate, IMainFrame& frame) : CDialog(nIDTemplate, nullptr), m_frame(frame) {}

// The dialog class's logic is gone by now, and with it the callback. A
// window destroyed from here never saw its WM_DESTROY in this class.
CLogicDialog::~CLogicDialog() {
  StopReadingReplies();
}

void CLogicDialog::BindLogic(CTransferDialogLogic* pLogic) {
  m_pLogic = pLogic;
  m_pReplyReader = dynamic_cast<IReplyReader*>(pLogic);
}

void CLogicDialog::StopReadingReplies() {
  if (m_pReadingWith == nullptr) return;
  m_pReadingWith->Remove(m_pReplyReader);
  m_pReadingWith = nullptr;
}

CDialogControls& CLogicDialog::Controls() {
  return m_pLogic ? m_pLogic->Controls() : m_none;
}

// ------------------------------------------------------------- IDialogHost
void CLogicDialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd) ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CLogicDialog::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
  if (!m_hWnd) return;
  // A zero period is the logic's next step at once: it comes at the loop's
  // next free pass, behind the user's input and the paints that wait, and not
  // a timer's minimum period later (that paced a flash at tens of records a
  // second however fast the line was).
  if (nElapse == 0) ::NvSetTimerDueNow(m_hWnd, nIDEvent, USER_TIMER_MINIMUM, nullptr);
  else CDialog::SetTimer(nIDEvent, nElapse);
}

void CLogicDialog::KillTimer(UINT_PTR nIDEvent) {
  if (m_hWnd) CDialog::KillTimer(nIDEvent);
}

void CLogicDialog::Delay(DWORD dwMilliseconds) {
  ::Sleep(dwMilliseconds);
}

// The application's profile when there is an application; else the same
// sections under the program's own key.
std::string CLogicDialog::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  const std::string fallback = lpszDefault ? lpszDefault : "";
  if (CWinApp* app = AfxGetApp()) return static_cast<LPCSTR>(app->GetProfileString(lpszSection, lpszEntry, lpszDefault));
  const std::string key = std::string(kProfileKey) + "\\" + lpszSection;
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return fallback;
  DWORD type = 0, size = 0;
  std::string value = fallback;
  if (RegQueryValueEx(h, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueEx(h, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
      value = buffer.data();
    }
  }
  RegCloseKey(h);
  return value;
}

void CLogicDialog::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileString(lpszSection, lpszEntry, lpszValue);
    return;
  }
  const std::string key = std::string(kProfileKey) + "\\" + lpszSection;
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  const std::string value = lpszValue ? lpszValue : "";
  RegSetValueEx(h, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}

void CLogicDialog::SetFocus(int nID) {
  if (CWnd* pCtrl = GetDlgItem(nID)) GotoDlgCtrl(pCtrl);
}

void CLogicDialog::ShowWindow(bool show) {
  if (m_hWnd) CDialog::ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CLogicDialog::EndDialog(int nResult) {
  if (m_hWnd) CDialog::EndDialog(nResult);
}

HWND CLogicDialog::BoxOwner() {
  // A hidden dialog (a modeless one closed while its transfer goes on)
  // leaves its boxes to the frame, where the person sees them.
  return m_hWnd && ::IsWindowVisible(m_hWnd) ? m_hWnd : nullptr;
}

// ------------------------------------------------------------ the binding
CLogicDialog::Kind CLogicDialog::KindOf(HWND hCtrl) {
  char cls[64] = {};
  ::GetClassName(hCtrl, cls, sizeof cls);
  const LONG style = ::GetWindowLong(hCtrl, GWL_STYLE);
  const std::string name = cls;
  if (name == WC_BUTTON) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return Kind::Check;
      default: return Kind::Push;
    }
  }
  if (name == WC_COMBOBOX) return (style & 3) == CBS_DROPDOWNLIST ? Kind::List : Kind::EditableList;
  if (name == PROGRESS_CLASS) return Kind::Progress;
  return Kind::Text;
}

std::vector<std::string> CLogicDialog::ComboItems(HWND hCombo) {
  std::vector<std::string> items;
  const int n = static_cast<int>(::SendMessage(hCombo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const LRESULT len = ::SendMessage(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string text(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    std::vector<char> buf(text.size() + 1, 0);
    ::SendMessage(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    items.emplace_back(buf.data());
  }
  return items;
}

void CLogicDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (const auto& [id, kind] : m_bound) ExchangeControl(pDX, id, kind);
}

void CLogicDialog::ExchangeControl(CDataExchange* pDX, int nID, Kind kind) {
  CDialogControls& c = Controls();
  const HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h) return;
  const bool reading = pDX->m_bSaveAndValidate != FALSE;
  const DialogControl value = c.Get(nID);
  switch (kind) {
    case Kind::Text:
    case Kind::Push: ExchangeText(pDX, nID); break;
    case Kind::Check: {
      int check = value.check;
      DDX_Check(pDX, nID, check);
      if (reading) c.SetCheck(nID, check);
      break;
    }
    case Kind::List:
    case Kind::EditableList: {
      if (!reading && ComboItems(h) != value.items) {
        ::SendMessage(h, CB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < value.items.size(); ++i) {
          const LRESULT at = ::SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.items[i].c_str()));
          ::SendMessage(h, CB_SETITEMDATA, static_cast<WPARAM>(at), value.itemData[i]);
        }
      }
      int selection = value.selection;
      if (reading) {
        DDX_CBIndex(pDX, nID, selection);
        c.SetCurSel(nID, selection);
      } else if (static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0)) != selection) {
        DDX_CBIndex(pDX, nID, selection);
      }
      if (kind != Kind::EditableList) break;
      if (reading && m_nSelecting == nID && selection >= 0 && selection < static_cast<int>(value.items.size())) {
        c.SetText(nID, value.items[static_cast<size_t>(selection)]);
      } else {
        ExchangeText(pDX, nID);
      }
      break;
    }
    case Kind::Progress:
      // The logic owns the bar; nothing to read.
      if (!reading) {
        ::SendMessage(h, PBM_SETRANGE32, static_cast<WPARAM>(value.rangeLow), static_cast<LPARAM>(value.rangeHigh));
        ::SendMessage(h, PBM_SETPOS, static_cast<WPARAM>(value.pos), 0);
      }
      break;
  }
  if (reading) {
    c.Enable(nID, ::IsWindowEnabled(h) != FALSE);
    c.Show(nID, (::GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) != 0);
  } else {
    WriteState(nID);
  }
  if (!reading || m_bChecking) ValidateControl(pDX, nID);
}

void CLogicDialog::ExchangeText(CDataExchange* pDX, int nID) {
  CDialogControls& c = Controls();
  CString text;
  if (pDX->m_bSaveAndValidate) {
    DDX_Text(pDX, nID, text);
    c.SetText(nID, static_cast<LPCSTR>(text));
    return;
  }
  // Writing an unchanged text would move the caret and notify.
  GetDlgItemText(nID, text);
  if (c.GetText(nID) == static_cast<LPCSTR>(text)) return;
  text = c.GetText(nID).c_str();
  DDX_Text(pDX, nID, text);
}

void CLogicDialog::WriteState(int nID) {
  const HWND h = ::GetDlgItem(m_hWnd, nID);
  const DialogControl& value = Controls().Get(nID);
  if ((::IsWindowEnabled(h) != FALSE) != value.enabled) ::EnableWindow(h, value.enabled ? TRUE : FALSE);
  const bool shown = (::GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != value.shown) ::ShowWindow(h, value.shown ? SW_SHOWNA : SW_HIDE);
}

BOOL CLogicDialog::ReadControls(bool check) {
  if (!m_hWnd || !m_pLogic) return TRUE;
  ++m_nWriting;  // the logic's change callbacks write nothing back
  m_bChecking = check;
  const BOOL ok = UpdateData(TRUE);
  m_bChecking = false;
  --m_nWriting;
  return ok;
}

void CLogicDialog::WriteControl(int nID) {
  if (m_nWriting || !m_hWnd) return;
  auto it = m_bound.find(nID);
  if (it == m_bound.end()) return;
  ++m_nWriting;
  CDataExchange dx(this, FALSE);
  ExchangeControl(&dx, nID, it->second);
  --m_nWriting;
}

BOOL CLogicDialog::OnInitDialog() {
  // Before the logic starts: its first request may be answered during the
  // wait that follows it.
  if (m_pReplyReader != nullptr && m_pReadingWith == nullptr) {
    m_pReadingWith = &m_frame.ReplyReaders();
    m_pReadingWith->Add(m_pReplyReader);
  }
  m_bound.clear();
  // A dialog without logic (MAC Command) keeps its template's texts: there
  // are no values to write over them.
  for (HWND h = m_pLogic ? ::GetWindow(m_hWnd, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(h);
    if (id <= 0 || id == 0xFFFF) continue;
    m_bound[id] = KindOf(h);
  }
  ReadControls();
  Controls().m_onChange = [this](int nID) { WriteControl(nID); };
  ++m_nWriting;
  CDialog::OnInitDialog();
  --m_nWriting;
  OnInitLogic();
  return TRUE;
}

BOOL CLogicDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // What writing a control causes is not the user's doing. A control with a
  // window object of its own (a masked edit) still hears of the text it was
  // given, as it would of any text set from outside.
  if (m_nWriting) {
    if (lParam != 0) ReflectLastMsg(reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  if (code == CBN_SELCHANGE) m_nSelecting = id;
  // The checks run when a button acts on the values (Cancel and Close take
  // them as they are), not at each keystroke or change of focus.
  auto it = m_bound.find(id);
  const bool acts = code == BN_CLICKED && id != IDCANCEL &&
                    (id == IDOK || (it != m_bound.end() && it->second == Kind::Push));
  const BOOL read = ReadControls(acts);
  m_nSelecting = 0;
  // A value its check refused goes nowhere; the user corrects it first.
  if (!read) return TRUE;
  if (OnControl(id, code)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CLogicDialog::OnDialogMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return FALSE;
}

LRESULT CLogicDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) StopReadingReplies();
  if (m_pLogic && message == WM_TIMER && wParam == kTransferTimerId) {
    m_pLogic->OnTimer(wParam);
    return 0;
  }
  if (m_pLogic && message == WM_TRANSFER_TIMER_PERIOD) {
    m_pLogic->OnTimerPeriod(wParam);
    return 0;
  }
  LRESULT result = 0;
  if (OnDialogMessage(message, wParam, lParam, result)) return result;
  return CDialog::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------- CModelessDialog
BOOL CModelessDialog::EnsureWindow() {
  if (m_hWnd) return TRUE;
  return Create(m_nIDHelp, m_pParent);
}

void CModelessDialog::Show() {
  if (!EnsureWindow()) return;
  if (!IsWindowVisible()) {
    PlaceOnShow();
    CDialog::ShowWindow(SW_SHOW);
  }
}

void CModelessDialog::ShowWindow(bool show) {
  if (show) Show();
  else CLogicDialog::ShowWindow(false);
}

void CModelessDialog::OnOK() {
  CDialog::ShowWindow(SW_HIDE);
}

void CModelessDialog::OnCancel() {
  CDialog::ShowWindow(SW_HIDE);
}

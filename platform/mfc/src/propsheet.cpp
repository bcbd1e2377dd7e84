// CPropertySheet and CPropertyPage over the platform's property sheet.
#include <mfc/app.h>
#include <mfc/propsheet.h>
#include <win/binding.h>

#include "modalowner.h"

namespace {

// Every page's dialog procedure: the page object's map sees each message
// first through the binding's subclass; what reaches here gets the defaults.
INT_PTR CALLBACK NvPageDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The sheet whose window is being made on this thread: the sheet callback
// has no context of its own.
thread_local CPropertySheet* t_sheetInCreation = nullptr;

}  // namespace

// ============================================================ CPropertyPage
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() { InitPage(nullptr, 0); }
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) { InitPage(MAKEINTRESOURCE(nIDTemplate), nIDCaption); }
CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) { InitPage(lpszTemplateName, nIDCaption); }
CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::InitPage(LPCSTR lpszTemplateName, UINT nIDCaption) {
  m_lpszTemplateName = lpszTemplateName;
  if (lpszTemplateName && IS_INTRESOURCE(lpszTemplateName)) {
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  }
  m_psp.dwSize = sizeof(m_psp);
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.pszTemplate = lpszTemplateName;
  m_psp.pfnDlgProc = &NvPageDlgProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = &CPropertyPage::PageCallback;
  if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_strCaption;
  }
}

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT uMsg, PROPSHEETPAGE* ppsp) {
  if (uMsg != PSPCB_CREATE || !ppsp) return 1;
  auto* page = reinterpret_cast<CPropertyPage*>(ppsp->lParam);
  // One object, one window: a page already shown elsewhere is not made twice.
  if (!page || page->m_hWnd) return 0;
  // A page without a template in hand is refused here: the hook armed for
  // it would be taken by whatever window the thread made next.
  if (!(ppsp->dwFlags & PSP_DLGINDIRECT) || !ppsp->pResource) return 0;
  // The sheet makes the page's window right after this answer; the hook
  // hands it to the object before its first message.
  page->m_bFirstSetActive = TRUE;
  nv::ArmCreationHook(page->HookForCreation());
  return 1;
}

CPropertySheet* CPropertyPage::GetSheet() const {
  return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bModified = bChanged;
  if (!m_hWnd) return;
  ::SendMessage(::GetParent(m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
  if (m_hWnd) ::SendMessage(::GetParent(m_hWnd), PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessage(::GetParent(m_hWnd), PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive() {
  // The first time, OnInitDialog has just filled the controls.
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// The sheet handles the dialog keys of all its pages.
BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && m_hWnd && nm->hwndFrom == ::GetParent(m_hWnd)) {
    LRESULT r = 0;
    bool mine = true;
    switch (nm->code) {
      case PSN_SETACTIVE:
        r = OnSetActive() ? 0 : -1;
        break;
      case PSN_KILLACTIVE:
        r = OnKillActive() ? FALSE : TRUE;
        break;
      case PSN_APPLY:
        if (OnApply()) {
          r = PSNRET_NOERROR;
          m_bModified = FALSE;
        } else {
          r = PSNRET_INVALID_NOCHANGEPAGE;
        }
        break;
      case PSN_RESET:
        OnReset();
        break;
      case PSN_QUERYCANCEL:
        r = OnQueryCancel() ? FALSE : TRUE;
        break;
      default:
        mine = false;
        break;
    }
    if (mine) {
      if (pResult) *pResult = r;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

// =========================================================== CPropertySheet
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }
CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption.LoadString(nIDCaption);
}
CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  CommonConstruct(pParentWnd, iSelectPage);
  m_strCaption = pszCaption ? pszCaption : "";
}
CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  m_pages.push_back(pPage);
  if (!m_hWnd) return;
  PROPSHEETPAGE desc = pPage->m_psp;
  if (!(desc.dwFlags & PSP_DLGINDIRECT)) {
    desc.pResource = pPage->FindTemplate(pPage->m_lpszTemplateName);
    desc.dwFlags |= PSP_DLGINDIRECT;
  }
  HPROPSHEETPAGE h = desc.pResource ? ::CreatePropertySheetPage(&desc) : nullptr;
  if (!h || !::SendMessage(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h))) {
    if (h) ::DestroyPropertySheetPage(h);
    m_pages.pop_back();
  }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  int i = GetPageIndex(pPage);
  if (i >= 0) RemovePage(i);
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  if (m_hWnd) ::SendMessage(m_hWnd, PSM_REMOVEPAGE, static_cast<WPARAM>(nPage), 0);
  m_pages.erase(m_pages.begin() + nPage);
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i] == pPage) return static_cast<int>(i);
  }
  return -1;
}

int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return static_cast<int>(m_psh.nStartPage);
  HWND page = reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (page && m_pages[i]->m_hWnd == page) return static_cast<int>(i);
  }
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return ::SendMessage(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0) != 0;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText ? lpszText : "";
  if (nStyle & PSH_PROPTITLE) m_psh.dwFlags |= PSH_PROPTITLE;
  else m_psh.dwFlags &= ~PSH_PROPTITLE;
  if (m_hWnd) ::SendMessage(m_hWnd, PSM_SETTITLE, nStyle, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strCaption)));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  return m_hWnd ? CTabCtrl::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETTABCONTROL, 0, 0))) : nullptr;
}

void CPropertySheet::PressButton(int nButton) {
  if (m_hWnd) ::PostMessage(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
}

void CPropertySheet::EndDialog(int nEndID) {
  m_nEndButton = nEndID;
  if (!m_hWnd) return;
  if (m_bModal) ::EndDialog(m_hWnd, nEndID);
  else DestroyWindow();
}

BOOL CPropertySheet::BuildHeader() {
  m_pageDescs.clear();
  for (CPropertyPage* page : m_pages) {
    PROPSHEETPAGE desc = page->m_psp;
    // The page's template is looked up the way a dialog's is (the resource
    // module, then the program) and handed over in memory. A page without
    // one fails the whole sheet: the platform would leave it out, and the
    // sheet's page numbers would no longer be ours.
    if (!(desc.dwFlags & PSP_DLGINDIRECT)) {
      LPCDLGTEMPLATE t = page->FindTemplate(page->m_lpszTemplateName);
      if (!t) return FALSE;
      desc.dwFlags |= PSP_DLGINDIRECT;
      desc.pResource = t;
    }
    if (!desc.pResource) return FALSE;
    m_pageDescs.push_back(desc);
  }
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_USECALLBACK;
  m_psh.dwFlags &= ~PSH_USEPSTARTPAGE;
  m_psh.pfnCallback = &CPropertySheet::SheetCallback;
  m_psh.nPages = static_cast<UINT>(m_pageDescs.size());
  m_psh.ppsp = m_pageDescs.empty() ? nullptr : m_pageDescs.data();
  m_psh.pszCaption = m_strCaption;
  if (!m_psh.hInstance) m_psh.hInstance = AfxGetResourceHandle();
  if (m_psh.nStartPage >= m_psh.nPages) m_psh.nStartPage = 0;
  return TRUE;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT uMsg, LPARAM lParam) {
  CPropertySheet* self = t_sheetInCreation;
  if (!self) return 0;
  if (uMsg == PSCB_PRECREATE && lParam) {
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(lParam);
    // A style given to Create replaces the popup's (WS_CHILD makes a sheet
    // inside its parent).
    if (self->m_dwCreateStyle) {
      tmpl->style = self->m_dwCreateStyle;
      tmpl->dwExtendedStyle |= self->m_dwCreateExStyle;
    }
  } else if (uMsg == PSCB_INITIALIZED && hwnd) {
    if (HWND tab = reinterpret_cast<HWND>(::SendMessage(hwnd, PSM_GETTABCONTROL, 0, 0))) {
      LONG style = ::GetWindowLong(tab, GWL_STYLE);
      style = self->m_bStacked ? (style | TCS_MULTILINE) : (style & ~TCS_MULTILINE);
      ::SetWindowLong(tab, GWL_STYLE, style);
    }
  }
  return 0;
}

INT_PTR CPropertySheet::RunSheet(DWORD dwStyle) {
  if (m_hWnd) return -1;
  m_dwCreateStyle = dwStyle;
  if (!BuildHeader()) return -1;
  m_nEndButton = IDCANCEL;
  CPropertySheet* outer = t_sheetInCreation;
  t_sheetInCreation = this;
  INT_PTR r;
  {
    // The sheet's own window is the first the platform makes.
    nv::ScopedCreationHook hook(HookForCreation());
    r = ::PropertySheet(&m_psh);
  }
  t_sheetInCreation = outer;
  return r;
}

INT_PTR CPropertySheet::DoModal() {
  m_psh.dwFlags &= ~PSH_MODELESS;
  HWND parent = nv::mfc::ModalOwner(m_pParentWnd);
  m_psh.hwndParent = parent;
  HWND top = nv::mfc::StillRootOwner(parent);
  m_bModal = true;
  INT_PTR r = RunSheet(0);
  m_bModal = false;
  if (top && ::IsWindow(top)) ::EnableWindow(top, TRUE);
  // The platform tells whether anything was applied; callers of a modal
  // sheet want to know which button closed it.
  return r < 0 ? -1 : m_nEndButton;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (!pParentWnd) pParentWnd = m_pParentWnd;
  if (dwStyle == static_cast<DWORD>(-1)) dwStyle = 0;
  if ((dwStyle & WS_CHILD) && !pParentWnd) return FALSE;
  m_psh.dwFlags |= PSH_MODELESS;
  m_psh.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  m_dwCreateExStyle = dwExStyle;
  INT_PTR r = RunSheet(dwStyle);
  m_psh.dwFlags &= ~PSH_MODELESS;
  if (r == -1 || !m_hWnd) return FALSE;
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The last of OK and Cancel pressed is what ended a modal sheet (a
      // refused OK or Cancel leaves the sheet up for the next press).
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) m_nEndButton = LOWORD(wParam);
      break;
    case PSM_CANCELTOCLOSE:
      // What was applied cannot be taken back: OK becomes Close, Cancel goes grey.
      SetDlgItemText(IDOK, "Close");
      if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
      return 0;
    case PSM_QUERYSIBLINGS:
      for (CPropertyPage* page : m_pages) {
        if (!page->m_hWnd) continue;
        if (LRESULT r = ::SendMessage(page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
      }
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (!m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
  return ::SendMessage(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg)) != 0;
}

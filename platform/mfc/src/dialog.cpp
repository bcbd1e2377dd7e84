// CDialog: modal and modeless dialogs over the window binding.
#include <mfc/app.h>
#include <mfc/dialog.h>
#include <win/binding.h>

#include <vector>

#include "modalowner.h"
#include "resources.h"

namespace {

// The dialog procedure of every CDialog: the object's map sees each message
// first through the binding's subclass; what reaches here is left to the
// dialog manager's defaults.
INT_PTR CALLBACK NvCDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Marks a modal dialog that had the activation when it was ended.
constexpr LPCSTR kEndedActive = "NvDialogEndedActive";

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, HandleSetFont)
  ON_COMMAND(IDOK, OnIdOK)
  ON_COMMAND(IDCANCEL, OnIdCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}
// A live window goes with the object in ~CWnd (without PostNcDestroy).
CDialog::~CDialog() = default;

LPCDLGTEMPLATE CDialog::FindTemplate(LPCSTR name) const {
  if (!name) return nullptr;
  HINSTANCE candidates[] = {m_hTemplateModule, AfxGetResourceHandle(), AfxGetInstanceHandle()};
  for (HINSTANCE inst : candidates) {
    if (!inst) continue;
    if (HRSRC res = ::FindResource(inst, name, RT_DIALOG)) {
      if (HGLOBAL data = ::LoadResource(inst, res)) return static_cast<LPCDLGTEMPLATE>(::LockResource(data));
    }
  }
  return nullptr;
}

BOOL CDialog::CreateFrom(LPCDLGTEMPLATE tmpl, CWnd* pParentWnd) {
  if (!tmpl || m_hWnd) return FALSE;
  PreInitDialog();
  // Hosted controls of the template are made by the container instead.
  std::vector<BYTE> stripped;
  if (nv::mfc::PrepareControlItems(this, tmpl, stripped)) tmpl = reinterpret_cast<LPCDLGTEMPLATE>(stripped.data());
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  HINSTANCE inst = m_hTemplateModule ? m_hTemplateModule : AfxGetResourceHandle();
  m_bInCreate = true;
  HWND h;
  {
    nv::ScopedCreationHook hook(HookForCreation());
    h = ::CreateDialogIndirectParam(inst, tmpl, parent, &NvCDialogProc, 0);
  }
  m_bInCreate = false;
  nv::mfc::ForgetControlItems(this);
  if (!h) {
    // Refused in WM_INITDIALOG or before: the window (if any) is gone and
    // the object stays with its owner.
    if (m_hWnd && !::IsWindow(m_hWnd)) m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp) {
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  }
  if (!pParentWnd) pParentWnd = m_pParentWnd;
  return CreateFrom(FindTemplate(lpszTemplateName), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  if (!pParentWnd) pParentWnd = m_pParentWnd;
  return CreateFrom(lpDialogTemplate, pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal() {
  HWND parent = nv::mfc::ModalOwner(m_pParentWnd);
  m_hWndTop = nv::mfc::StillRootOwner(parent);
  return parent;
}

void CDialog::PostModal() {
  if (m_hWndTop && ::IsWindow(m_hWndTop)) ::EnableWindow(m_hWndTop, TRUE);
  m_hWndTop = nullptr;
}

namespace nv::mfc {

HWND ModalOwner(CWnd* pParentWnd) {
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    parent = main ? main->m_hWnd : nullptr;
    // Another thread's main window cannot own this thread's dialog.
    if (parent && ::GetWindowThreadProcessId(parent, nullptr) != ::GetCurrentThreadId()) parent = nullptr;
  }
  return parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
}

HWND StillRootOwner(HWND owner) {
  HWND top = owner ? ::GetAncestor(owner, GA_ROOTOWNER) : nullptr;
  if (!top || top == owner || ::GetWindowThreadProcessId(top, nullptr) != ::GetCurrentThreadId() ||
      !::IsWindowEnabled(top))
    return nullptr;
  ::EnableWindow(top, FALSE);
  return top;
}

}  // namespace nv::mfc

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATE tmpl = m_lpDialogTemplate ? m_lpDialogTemplate : FindTemplate(m_lpszTemplateName);
  if (!tmpl) return -1;
  HWND parent = PreModal();
  bool enableParent = false;
  if (parent && ::IsWindowEnabled(parent)) {
    ::EnableWindow(parent, FALSE);
    enableParent = true;
  }
  m_nModalResult = -1;
  m_bModal = true;
  m_nFlags |= WF_CONTINUEMODAL;
  CWnd parentObj;
  parentObj.m_hWnd = parent;
  BOOL created = CreateFrom(tmpl, parent ? &parentObj : nullptr);
  parentObj.m_hWnd = nullptr;
  if (created && (m_nFlags & WF_CONTINUEMODAL)) {
    DWORD flags = MLF_SHOWONIDLE;
    if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
    m_bReportModal = true;
    RunModalLoop(flags);
    m_bReportModal = false;
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  // Hidden while its owner is still disabled (by EndDialog, or here), an
  // active dialog finds no window to hand the activation to: the owner
  // takes it once it is enabled again.
  const bool hadActivation =
      m_hWnd && (::GetActiveWindow() == m_hWnd || ::GetProp(m_hWnd, kEndedActive) != nullptr);
  if (m_hWnd) {
    ::RemoveProp(m_hWnd, kEndedActive);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (enableParent && ::IsWindow(parent)) ::EnableWindow(parent, TRUE);
  PostModal();  // the top-level window too, before the owner takes the activation back
  if (parent && ::IsWindow(parent) && hadActivation) ::SetActiveWindow(parent);
  if (m_hWnd) DestroyWindow();
  m_bModal = false;
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
    EndModalLoop(nResult);
    // Whether it still had the activation as it ended: EndDialog hides it.
    if (m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetProp(m_hWnd, kEndedActive, reinterpret_cast<HANDLE>(1));
  }
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KICKIDLE && m_bReportModal) {
    // The first idle of the modal loop: the dialog is initialised and shown.
    m_bReportModal = false;
    HINSTANCE inst = m_hTemplateModule ? m_hTemplateModule : AfxGetResourceHandle();
    NvModalDialog d{m_hWnd, inst, m_lpDialogTemplate ? nullptr : m_lpszTemplateName};
    HWND self = m_hWnd;
    ::NvNotifyModalDialog(&d);
    if (!::IsWindow(self) || !ContinueModal()) return FALSE;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  nv::mfc::CreatePendingControls(this);
  // A pop-up dialog that its own initialisation left where the template put
  // it (at the owner's client origin) opens centred over its owner instead.
  RECT before{};
  ::GetWindowRect(m_hWnd, &before);
  const DWORD style = GetStyle();
  LRESULT r = OnInitDialog();
  if (::IsWindow(m_hWnd) && !(style & (WS_CHILD | WS_VISIBLE | DS_ABSALIGN)) && !(GetStyle() & WS_CHILD)) {
    RECT after{};
    ::GetWindowRect(m_hWnd, &after);
    if (after.left == before.left && after.top == before.top) CenterWindow();
  }
  return r;
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
  return Default();
}

BOOL CDialog::OnInitDialog() {
  // A failed first exchange still shows the dialog (the values stay as they
  // were in the controls).
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  if (!m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
  return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not notifications) go on to the thread and the application.
  UINT code = static_cast<UINT>(nCode);
  if (code != CN_UPDATE_COMMAND_UI && HIWORD(code) != 0) return FALSE;
  if (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) return FALSE;
  CWinThread* thread = AfxGetThread();
  if (thread && thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  if (app && static_cast<CWinThread*>(app) != thread && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

// ------------------------------------------------------------ CColorDialog
CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_cc{}, m_pParentWnd(pParentWnd) {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.rgbResult = clrInit;
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = dwFlags | CC_RGBINIT;
}

COLORREF* CColorDialog::GetSavedCustomColors() {
  static COLORREF custom[16] = {};
  return custom;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  const COLORREF initial = m_cc.rgbResult;
  if (::ChooseColor(&m_cc)) return IDOK;
  m_cc.rgbResult = initial;
  return IDCANCEL;
}

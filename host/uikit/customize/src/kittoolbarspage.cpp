// The Toolbars page of the customization sheet and the dialog that asks
// for a toolbar's name.
#include <win/assert.h>

#include <cstring>

#include "kitframewnd.h"
#include "kitlocalres.h"
#include "kitstartup.h"
#include "kittoolbar.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarspage.h"

namespace {
// Lets the user show, hide, create, rename, delete and reset a frame's toolbars from a list with
// check boxes. Filling the list stores a toolbar pointer with each entry, and the selection
// handler copies the selected one into m_pSelToolbar, which the buttons then act on. Code that
// moves the selection goes through SelectEntry, so that this pointer and the button states follow.
// Creating and deleting are left to the parent frame, which is asked by message; the name dialog
// supplies the text for new and renamed toolbars.
constexpr int kIdToolbarList = 16611;
constexpr int kIdTextLabels = 16612;
constexpr int kIdReset = 16613;
constexpr int kIdResetAll = 16614;
constexpr int kIdNew = 16615;
constexpr int kIdRename = 16616;
constexpr int kIdDelete = 16617;
constexpr int kIdToolbarName = 16516;
constexpr UINT kUntitledString = 16104;
constexpr UINT kDeleteQuestion = 16109;
constexpr UINT kResetQuestion = 16111;
constexpr UINT kResetAllQuestion = 16112;

// The scope object lives just for the load and is gone by the time a caller shows its message. If
// the string isn't found, the caller gets an empty text and no error.
CString LoadFrameworkString(UINT uiId) {
  CKitLocalResource scope;
  CString text;
  text.LoadString(uiId);
  return text;
}

CString WindowText(CWnd* pWnd) {
  CString text;
  pWnd->GetWindowText(text);
  return text;
}

// The loaded string is used as a format, so it may hold at most one string placeholder, filled
// with strName. The cast matters: a variadic call needs the plain character pointer, not the
// CString object. Callers compare the result with IDYES, so any other answer counts as a refusal.
int Ask(UINT uiQuestion, const CString& strName) {
  CString text;
  text.Format(LoadFrameworkString(uiQuestion), static_cast<LPCTSTR>(strName));
  return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
}

}  // namespace

// ---- the toolbar name dialog ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CToolbarNameDlg, CDialog)
  ON_EN_UPDATE(kIdToolbarName, OnUpdateToolbarName)
END_MESSAGE_MAP()

CToolbarNameDlg::CToolbarNameDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CToolbarNameDlg::~CToolbarNameDlg() = default;

// The base OnInitDialog runs this exchange once, so the OK button is attached before OnInitDialog
// goes on to enable or disable it.
void CToolbarNameDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Text(pDX, kIdToolbarName, m_strToolbarName);
}

BOOL CToolbarNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CWnd* main = AfxGetMainWnd();
  // Right-to-left layout is taken over from the main window, provided that there is one with a
  // live handle.
  if (main != nullptr && main->GetSafeHwnd() != nullptr && (main->GetExStyle() & WS_EX_LAYOUTRTL))
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  // An empty name can't be confirmed. OnNewToolbar opens the dialog without a name, so OK starts
  // disabled; OnRenameToolbar presets the current title, so OK starts enabled unless that title is
  // empty.
  m_btnOk.EnableWindow(!m_strToolbarName.IsEmpty());
  return TRUE;
}

// UpdateData() has to come first: it pulls the typed text into m_strToolbarName, and testing the
// member before that would judge the previous text.
void CToolbarNameDlg::OnUpdateToolbarName() {
  UpdateData();
  m_btnOk.EnableWindow(!m_strToolbarName.IsEmpty());
}

// ---- the page ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CKitToolbarsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CKitToolbarsPage, CPropertyPage)
  ON_LBN_SELCHANGE(kIdToolbarList, OnSelchangeToolbarList)
  ON_LBN_DBLCLK(kIdToolbarList, OnDblclkToolbarList)
  ON_BN_CLICKED(kIdReset, OnResetToolbar)
  ON_BN_CLICKED(kIdResetAll, OnResetAllToolbars)
  ON_BN_CLICKED(kIdDelete, OnDeleteToolbar)
  ON_BN_CLICKED(kIdNew, OnNewToolbar)
  ON_BN_CLICKED(kIdRename, OnRenameToolbar)
  ON_BN_CLICKED(kIdTextLabels, OnTextLabels)
END_MESSAGE_MAP()

CKitToolbarsPage::CKitToolbarsPage(CFrameWnd* pParentFrame) : CPropertyPage(IDD), m_pParentFrame(pParentFrame) {
  NV_ASSERT(pParentFrame != nullptr, "the page lists a frame's toolbars");
}

CKitToolbarsPage::~CKitToolbarsPage() = default;

void CKitToolbarsPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdTextLabels, m_btnTextLabels);
  DDX_Control(pDX, kIdRename, m_btnRename);
  DDX_Control(pDX, kIdNew, m_btnNew);
  DDX_Control(pDX, kIdDelete, m_btnDelete);
  DDX_Control(pDX, kIdReset, m_btnReset);
  DDX_Control(pDX, kIdToolbarList, m_wndToolbarList);
  DDX_Check(pDX, kIdTextLabels, m_bTextLabels);
}

// A toolbar that can't be closed must stay visible: its check box is disabled in the list, and
// OnCommand undoes an attempt to clear it.
BOOL CKitToolbarsPage::IsHideable(const CKitToolBar* pToolBar) { return pToolBar->CanBeClosed(); }

BOOL CKitToolbarsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // New needs disabling as well as hiding, because the selection handler doesn't touch it; the
  // enabled state of Delete and Rename is set there for the selected toolbar.
  if (!m_bUserToolbars) {
    m_btnNew.EnableWindow(FALSE);
    m_btnNew.ShowWindow(SW_HIDE);
    m_btnDelete.ShowWindow(SW_HIDE);
    m_btnRename.ShowWindow(SW_HIDE);
  }
  CWnd* ownFrame = m_pParentFrame != nullptr ? m_pParentFrame->GetTopLevelFrame() : nullptr;
  const CString untitled = LoadFrameworkString(kUntitledString);
  // GetNext moves pos on before the tests below, so their continue statements can't stall the
  // loop.
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    // FromHandlePermanent gives the object attached to a window handle, so this drops toolbars
    // without a live window, along with list members of another class.
    if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
    // The test is on the exact class name, so a class derived from this one would not be skipped
    // here.
    if (std::strcmp(toolbar->GetRuntimeClass()->m_lpszClassName, "CKitDropDownToolBar") == 0) continue;
    if (toolbar->GetTopLevelFrame() != ownFrame || !toolbar->AllowShowOnList()) continue;
    CString name = WindowText(toolbar);
    if (name.IsEmpty()) name = untitled;
    // WS_VISIBLE is the toolbar's own style bit and stays set while a parent window is hidden, so
    // the check reflects the toolbar's own state.
    const int index = AddToolBarEntry(name, toolbar, (toolbar->GetStyle() & WS_VISIBLE) != 0);
    if (index >= 0) m_wndToolbarList.EnableCheck(index, IsHideable(toolbar));
  }
  // The text labels box stays only on a customization sheet that has OptTextLabels set; under
  // another kind of parent the cast gives null and the box is hidden.
  auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  if (sheet == nullptr || (sheet->GetFlags() & CKitToolbarCustomize::OptTextLabels) == 0)
    m_btnTextLabels.ShowWindow(SW_HIDE);
  if (m_wndToolbarList.GetCount() > 0) SelectEntry(0);
  return TRUE;
}

// Returns the position chosen by the list box, which in a sorted list need not be the end, so
// callers must use it for further calls. A negative result means that nothing was added. The entry
// points to the toolbar but doesn't own it.
int CKitToolbarsPage::AddToolBarEntry(const CString& strName, CKitToolBar* pToolBar, BOOL bChecked) {
  const int index = m_wndToolbarList.AddString(strName);
  if (index < 0) return index;
  m_wndToolbarList.SetItemDataPtr(index, pToolBar);
  m_wndToolbarList.SetCheck(index, bChecked ? BST_CHECKED : BST_UNCHECKED);
  return index;
}

// SetCurSel sends no selection notification, so the handler is called by hand. Index 0 on an empty
// list selects nothing; the handler then reads -1 and turns the selection's buttons off.
void CKitToolbarsPage::SelectEntry(int nIndex) {
  m_wndToolbarList.SetCurSel(nIndex);
  OnSelchangeToolbarList();
}

void CKitToolbarsPage::OnSelchangeToolbarList() {
  const int selection = m_wndToolbarList.GetCurSel();
  if (selection < 0) {
    m_pSelToolbar = nullptr;
    m_btnReset.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    m_btnRename.EnableWindow(FALSE);
    m_btnTextLabels.EnableWindow(FALSE);
    return;
  }
  m_pSelToolbar = static_cast<CKitToolBar*>(m_wndToolbarList.GetItemDataPtr(selection));
  NV_ASSERT(m_pSelToolbar != nullptr, "every entry names its toolbar");
  if (m_pSelToolbar == nullptr) return;
  m_btnReset.EnableWindow(m_pSelToolbar->CanBeRestored());
  const BOOL user = m_pSelToolbar->IsUserDefined();
  m_btnDelete.EnableWindow(user);
  m_btnRename.EnableWindow(user);
  m_btnTextLabels.EnableWindow(m_pSelToolbar->CanShowTextLabels());
  // The member is set first and UpdateData(FALSE) then carries it to the check box; the other way
  // round the box would show the previous toolbar's setting.
  m_bTextLabels = m_pSelToolbar->m_bTextLabels;
  UpdateData(FALSE);
}

void CKitToolbarsPage::OnDblclkToolbarList() {
  const int selection = m_wndToolbarList.GetCurSel();
  if (selection >= 0) {
    auto* toolbar = static_cast<CKitToolBar*>(m_wndToolbarList.GetItemDataPtr(selection));
    if (toolbar != nullptr && IsHideable(toolbar))
      m_wndToolbarList.SetCheck(selection, m_wndToolbarList.GetCheck(selection) ? BST_UNCHECKED : BST_CHECKED);
    else
      ::MessageBeep(static_cast<UINT>(-1));
  }
  OnSelchangeToolbarList();
}

// Check changes in the list are taken here, ahead of the base class. The base call at the end runs
// for them too, so the usual message map routing is kept.
BOOL CKitToolbarsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIdToolbarList && HIWORD(wParam) == CLBN_CHKCHANGE) {
    const int selection = m_wndToolbarList.GetCurSel();
    auto* toolbar = selection >= 0 ? static_cast<CKitToolBar*>(m_wndToolbarList.GetItemDataPtr(selection)) : nullptr;
    if (toolbar != nullptr) {
      const BOOL checked = m_wndToolbarList.GetCheck(selection) == BST_CHECKED;
      if (IsHideable(toolbar)) {
        toolbar->ShowControlBar(checked, FALSE, TRUE);
      } else if (!checked) {
        // The box has already been cleared by now, so it is set back to match the toolbar, which
        // was not hidden.
        m_wndToolbarList.SetCheck(selection, BST_CHECKED);
        ::MessageBeep(static_cast<UINT>(-1));
      }
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Works the other way from OnCommand: it brings the check in line with a toolbar and doesn't touch
// the toolbar itself. A property page has no window until it is first displayed, hence the handle
// test; OnInitDialog reads the visible state itself later.
void CKitToolbarsPage::ShowToolBar(CKitToolBar* pToolBar, BOOL bShow) {
  if (m_wndToolbarList.GetSafeHwnd() == nullptr) return;
  for (int i = 0; i < m_wndToolbarList.GetCount(); ++i) {
    if (m_wndToolbarList.GetItemDataPtr(i) == pToolBar) {
      m_wndToolbarList.SetCheck(i, bShow ? BST_CHECKED : BST_UNCHECKED);
      break;
    }
  }
}

void CKitToolbarsPage::OnResetToolbar() { OnReset(); }

void CKitToolbarsPage::OnReset() {
  NV_ASSERT(m_pSelToolbar != nullptr && m_pSelToolbar->CanBeRestored(), "Reset asks for a restorable toolbar");
  if (m_pSelToolbar == nullptr || !m_pSelToolbar->CanBeRestored()) return;
  if (Ask(kResetQuestion, WindowText(m_pSelToolbar)) == IDYES) m_pSelToolbar->RestoreOriginalState();
}

void CKitToolbarsPage::OnResetAllToolbars() {
  if (AfxMessageBox(LoadFrameworkString(kResetAllQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CKitToolBar::RestoreDefaultCommandImages();
  // This walks the list's entries, so toolbars that OnInitDialog filtered out are not restored
  // here, and those that can't be restored are passed over. The one question above covers them
  // all.
  for (int i = 0; i < m_wndToolbarList.GetCount(); ++i) {
    auto* toolbar = static_cast<CKitToolBar*>(m_wndToolbarList.GetItemDataPtr(i));
    if (toolbar != nullptr && toolbar->CanBeRestored()) toolbar->RestoreOriginalState();
  }
}

void CKitToolbarsPage::OnNewToolbar() {
  CString name;
  {
    // The scope covers the dialog and ends with this block, so the frame handles the create
    // message below outside it.
    CKitLocalResource scope;
    CToolbarNameDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    name = dialog.m_strToolbarName;
  }
  if (m_pParentFrame == nullptr) {
    ::MessageBeep(MB_ICONINFORMATION);
    return;
  }
  // SendMessage returns after the frame has handled the message, so a pointer to the local name
  // stays valid long enough. The result is taken as the new toolbar's pointer; 0 means there is
  // none and the list stays as it is.
  auto* toolbar = reinterpret_cast<CKitToolBar*>(
      m_pParentFrame->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name))));
  if (toolbar == nullptr) return;
  const int index = AddToolBarEntry(name, toolbar, TRUE);
  if (index < 0) return;
  m_wndToolbarList.SetTopIndex(index);
  SelectEntry(index);
}

void CKitToolbarsPage::OnRenameToolbar() {
  NV_ASSERT(m_pSelToolbar != nullptr && m_pSelToolbar->IsUserDefined(), "only user toolbars are renamed");
  if (m_pSelToolbar == nullptr || !m_pSelToolbar->IsUserDefined()) return;
  CString name;
  {
    CKitLocalResource scope;
    CToolbarNameDlg dialog(this);
    dialog.m_strToolbarName = WindowText(m_pSelToolbar);
    if (dialog.DoModal() != IDOK) return;
    name = dialog.m_strToolbarName;
  }
  m_pSelToolbar->SetWindowText(name);
  // A floating toolbar sits in a mini frame with a window text of its own, so that is changed too
  // and its frame area repainted.
  if (m_pSelToolbar->IsFloating()) {
    if (CWnd* miniFrame = m_pSelToolbar->GetParentMiniFrame()) {
      miniFrame->SetWindowText(name);
      miniFrame->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
  }
  // A list box can't change an entry's text in place, so the entry is removed and added again
  // under the new name. DeleteString sends no selection notification, so m_pSelToolbar still names
  // the toolbar for the lines below.
  const int selection = m_wndToolbarList.GetCurSel();
  if (selection >= 0) m_wndToolbarList.DeleteString(selection);
  const int index = AddToolBarEntry(name, m_pSelToolbar, (m_pSelToolbar->GetStyle() & WS_VISIBLE) != 0);
  if (index < 0) return;
  m_wndToolbarList.SetTopIndex(index);
  SelectEntry(index);
}

void CKitToolbarsPage::OnDeleteToolbar() {
  NV_ASSERT(m_pSelToolbar != nullptr && m_pSelToolbar->IsUserDefined(), "only user toolbars are deleted");
  if (m_pSelToolbar == nullptr || !m_pSelToolbar->IsUserDefined()) return;
  if (m_pParentFrame == nullptr) {
    ::MessageBeep(MB_ICONINFORMATION);
    return;
  }
  if (Ask(kDeleteQuestion, WindowText(m_pSelToolbar)) != IDYES) return;
  // A zero answer means the frame did not delete the toolbar, so its entry and the selection stay.
  if (m_pParentFrame->SendMessage(DIRIRAREVI_DELETE, 0, reinterpret_cast<LPARAM>(m_pSelToolbar)) == 0) {
    ::MessageBeep(MB_ICONINFORMATION);
    return;
  }
  const int selection = m_wndToolbarList.GetCurSel();
  if (selection >= 0) m_wndToolbarList.DeleteString(selection);
  // After a successful delete the old pointer must not be used again. SelectEntry then picks the
  // first remaining toolbar or, with an empty list, leaves the pointer null.
  m_pSelToolbar = nullptr;
  SelectEntry(0);
}

void CKitToolbarsPage::OnTextLabels() {
  // The click has changed just the control; this brings its state into m_bTextLabels before the
  // toolbar is told.
  UpdateData();
  NV_ASSERT(m_pSelToolbar != nullptr, "text labels of the selected toolbar");
  if (m_pSelToolbar != nullptr) m_pSelToolbar->EnableTextLabels(m_bTextLabels);
}

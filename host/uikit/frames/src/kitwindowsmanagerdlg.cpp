// The MDI frame's Windows dialog.
#include "kitwindowsmanagerdlg.h"

#include <win/assert.h>

#include <vector>

#include "kitlocalres.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitstartup.h"

// Lists the MDI frame's child windows and activates, saves, closes, minimizes, cascades or tiles
// the selected ones. FillWindowList stores each window handle as item data and records which
// windows cannot be saved or closed; UpdateButtons turns the selection and those records into
// button states. Saving, closing and minimizing end with FillWindowList, SelectActive and
// UpdateButtons in this order, since refilling drops the selection and the buttons depend on it.
// The rows are owner-drawn with the window's small icon.
BEGIN_MESSAGE_MAP(CKitWindowsManagerDlg, CDialog)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_ACTIVATE, OnActivate)
  ON_LBN_DBLCLK(CKitWindowsManagerDlg::IDC_LIST, OnActivate)
  ON_LBN_SELCHANGE(CKitWindowsManagerDlg::IDC_LIST, OnSelChange)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_SAVE, OnSave)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_CLOSE, OnClose)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_CASCADE, OnCascade)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_TILEHORZ, OnTileHorz)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_TILEVERT, OnTileVert)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_MINIMIZE, OnMinimize)
  ON_BN_CLICKED(CKitWindowsManagerDlg::IDC_HELPBUTTON, OnHelpButton)
  ON_WM_DRAWITEM()
  ON_MESSAGE(WM_HELP, OnHelpKey)
END_MESSAGE_MAP()

CKitWindowsManagerDlg::CKitWindowsManagerDlg(CKitMDIFrameWnd* pMDIFrame, BOOL bHelpButton)
    : CDialog(IDD, pMDIFrame), m_pMDIFrame(pMDIFrame), m_bShowHelp(bHelpButton) {
  NV_ASSERT(pMDIFrame != nullptr, "the dialog lists an MDI frame's windows");
}

HWND CKitWindowsManagerDlg::MDIClient() const { return m_pMDIFrame != nullptr ? m_pMDIFrame->m_hWndMDIClient : nullptr; }

void CKitWindowsManagerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST, m_wndList);
}

BOOL CKitWindowsManagerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Mirrors the dialog when the main window is laid out from right to left.
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && (main->GetExStyle() & WS_EX_LAYOUTRTL) != 0)
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  // Has to run before the test below, because it works out m_bMDIActions.
  FillWindowList();
  if (!m_bMDIActions)
    for (UINT id : {IDC_TILEHORZ, IDC_TILEVERT, IDC_CASCADE, IDC_MINIMIZE})
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  SelectActive();
  UpdateButtons();
  if (CWnd* help = GetDlgItem(IDC_HELPBUTTON)) help->ShowWindow(m_bShowHelp ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CKitWindowsManagerDlg::FillWindowList() {
  m_wndList.SetRedraw(FALSE);
  m_wndList.ResetContent();
  CClientDC dc(&m_wndList);
  // Text is measured in the dialog's font; a fresh DC would use the system font and give a wrong
  // scroll width. The old font goes back in before the DC is released.
  CFont* oldFont = dc.SelectObject(GetFont());
  m_bMDIActions = TRUE;
  m_lstNoClose.RemoveAll();
  m_lstNoSave.RemoveAll();
  int widest = 0;
  for (HWND hwnd = ::GetWindow(MDIClient(), GW_CHILD); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
    // Looks only in the permanent handle map, so children of the client without a CKitMDIChildWnd
    // object are passed over.
    auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwnd));
    if (child == nullptr || !child->CanShowOnWindowsList()) continue;
    char text[256] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    const int item = m_wndList.AddString(text);
    // The handle travels with the row, so later code does not depend on the order of the rows or
    // on their text.
    m_wndList.SetItemData(item, reinterpret_cast<DWORD_PTR>(hwnd));
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    if (child->IsReadOnly()) m_lstNoSave.AddTail(hwnd);
    CMenu* menu = (child->GetStyle() & WS_SYSMENU) != 0 ? child->GetSystemMenu(FALSE) : nullptr;
    if (menu == nullptr) {
      // A single listed window without a system menu switches off tiling, cascading and minimizing
      // for the whole dialog.
      m_bMDIActions = FALSE;
      continue;
    }
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    // A window counts as not closable when its system menu has no Close item or shows it grayed.
    if (!::GetMenuItemInfo(menu->GetSafeHmenu(), SC_CLOSE, FALSE, &info) || (info.fState & MFS_GRAYED) != 0)
      m_lstNoClose.AddTail(hwnd);
  }
  // Wider than the longest text, because OnDrawItem starts the text to the right of the icon.
  m_wndList.SetHorizontalExtent(widest + ::GetSystemMetrics(SM_CXHSCROLL) + 30);
  dc.SelectObject(oldFont);
  m_wndList.SetRedraw(TRUE);
}

void CKitWindowsManagerDlg::SelectActive() {
  m_wndList.SetRedraw(FALSE);
  // An index of -1 clears all rows. If the active window is not listed, or there is none, nothing
  // is selected afterwards.
  m_wndList.SetSel(-1, FALSE);
  const auto active = reinterpret_cast<HWND>(::SendMessage(MDIClient(), WM_MDIGETACTIVE, 0, 0));
  for (int i = 0; active != nullptr && i < m_wndList.GetCount(); ++i)
    if (ItemWindow(i) == active) m_wndList.SetSel(i, TRUE);
  m_wndList.SetRedraw(TRUE);
}

void CKitWindowsManagerDlg::UpdateButtons() {
  int selected = 0;
  BOOL closable = TRUE;
  BOOL savable = FALSE;
  BOOL pastNoClose = FALSE;
  for (int i = 0; i < m_wndList.GetCount(); ++i) {
    // GetSel returns 1 for a selected row and a negative value on error, so only positive results
    // count.
    if (m_wndList.GetSel(i) <= 0) continue;
    ++selected;
    const HWND hwnd = ItemWindow(i);
    if (!pastNoClose && m_lstNoSave.Find(hwnd) == nullptr) savable = TRUE;
    if (m_lstNoClose.Find(hwnd) != nullptr) {
      closable = FALSE;
      pastNoClose = TRUE;
    }
  }
  const auto enable = [this](UINT id, BOOL on) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(on);
  };
  // One selected window that cannot be closed disables Close for the whole selection.
  enable(IDC_CLOSE, selected > 0 && closable);
  enable(IDC_SAVE, savable);
  // Arranging needs at least two windows and Activate exactly one: with two rows selected the tile
  // and cascade buttons are on, if MDI actions are allowed, and Activate is off.
  enable(IDC_TILEHORZ, m_bMDIActions && selected > 1);
  enable(IDC_TILEVERT, m_bMDIActions && selected > 1);
  enable(IDC_CASCADE, m_bMDIActions && selected > 1);
  enable(IDC_MINIMIZE, m_bMDIActions && selected > 0);
  enable(IDC_ACTIVATE, selected == 1);
}

void CKitWindowsManagerDlg::OnSelChange() { UpdateButtons(); }

void CKitWindowsManagerDlg::OnActivate() {
  // If the frame class's flag is set, redrawing is left alone here; the same local decides at the
  // end whether to switch it back on.
  const BOOL suspend = !CKitMDIFrameWnd::m_bNoRedrawSuspend;
  if (suspend) m_pMDIFrame->SetRedraw(FALSE);
  if (m_wndList.GetSelCount() == 1) {
    int item = -1;
    m_wndList.GetSelItems(1, &item);
    const DWORD_PTR data = item >= 0 ? m_wndList.GetItemData(item) : static_cast<DWORD_PTR>(LB_ERR);
    const auto hwnd = reinterpret_cast<HWND>(data);
    // The window may have been destroyed since the list was filled, so the handle is tested before
    // use.
    if (data != static_cast<DWORD_PTR>(LB_ERR) && ::IsWindow(hwnd)) {
      WINDOWPLACEMENT wp{};
      wp.length = sizeof wp;
      ::GetWindowPlacement(hwnd, &wp);
      // Activation alone would leave a minimized window as an icon.
      if (wp.showCmd == SW_SHOWMINIMIZED) ::ShowWindow(hwnd, SW_RESTORE);
      ::SendMessage(MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
      EndDialog(IDOK);
    }
  }
  if (suspend) {
    m_pMDIFrame->SetRedraw(TRUE);
    // Switching redraw on does not repaint what changed in the meantime, so the frame and its
    // children are redrawn at once.
    m_pMDIFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void CKitWindowsManagerDlg::OnSave() {
  for (int i = 0; i < m_wndList.GetCount(); ++i) {
    if (m_wndList.GetSel(i) <= 0) continue;
    const HWND hwnd = ItemWindow(i);
    // Read-only windows in the selection are passed over and the others are still saved.
    if (m_lstNoSave.Find(hwnd) != nullptr) continue;
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(hwnd));
    if (CDocument* doc = frame != nullptr ? frame->GetActiveDocument() : nullptr) doc->DoFileSave();
  }
  // Saving can change a window's title or read-only state, so the rows and records are built anew.
  FillWindowList();
  SelectActive();
  UpdateButtons();
}

void CKitWindowsManagerDlg::OnClose() {
  m_wndList.SetRedraw(FALSE);
  for (int i = m_wndList.GetCount() - 1; i >= 0; --i) {
    if (m_wndList.GetSel(i) <= 0) continue;
    const HWND hwnd = ItemWindow(i);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    // A window that stayed (a cancelled save prompt) keeps the rest open.
    if (::IsWindow(hwnd) && ::GetParent(hwnd) == MDIClient()) break;
  }
  m_wndList.SetRedraw(TRUE);
  // Rows of closed windows still hold their old handles until this refill.
  FillWindowList();
  SelectActive();
  UpdateButtons();
}

void CKitWindowsManagerDlg::OnMinimize() {
  m_wndList.SetRedraw(FALSE);
  for (int i = m_wndList.GetCount() - 1; i >= 0; --i)
    if (m_wndList.GetSel(i) > 0) ::ShowWindow(ItemWindow(i), SW_MINIMIZE);
  m_wndList.SetRedraw(TRUE);
  FillWindowList();
  SelectActive();
  UpdateButtons();
}

// Restores the selected windows and minimizes the rest, because tiling and cascading leave
// minimized windows out: with two of four selected, just those two share the client area.
void CKitWindowsManagerDlg::Arrange(UINT message, WPARAM wParam) {
  BeginWaitCursor();
  ::LockWindowUpdate(MDIClient());
  // Painting of the client is locked around these steps so the intermediate positions do not show.
  // Only one window can be locked at a time, so the unlock after the arranging message must be
  // reached.
  for (int i = m_wndList.GetCount() - 1; i >= 0; --i)
    ::ShowWindow(ItemWindow(i), m_wndList.GetSel(i) > 0 ? SW_RESTORE : SW_MINIMIZE);
  ::SendMessage(MDIClient(), message, wParam, 0);
  ::LockWindowUpdate(nullptr);
  EndWaitCursor();
}

void CKitWindowsManagerDlg::OnCascade() { Arrange(WM_MDICASCADE, 0); }
void CKitWindowsManagerDlg::OnTileHorz() { Arrange(WM_MDITILE, MDITILE_HORIZONTAL); }
void CKitWindowsManagerDlg::OnTileVert() { Arrange(WM_MDITILE, MDITILE_VERTICAL); }

void CKitWindowsManagerDlg::Help() {
  // The help button and the help key both end here; the main window receives this dialog as the
  // message's LPARAM.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WINDOW_HELP, 0, reinterpret_cast<LPARAM>(this));
}

void CKitWindowsManagerDlg::OnHelpButton() { Help(); }

LRESULT CKitWindowsManagerDlg::OnHelpKey(WPARAM, LPARAM) {
  Help();
  return FALSE;
}

// Passes the list's drawing to the dialog, where the same code serves both routes; the id has to
// be IDC_LIST, or the dialog hands the item to its base class.
void CKitWindowsList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  m_dialog.OnDrawItem(static_cast<int>(CKitWindowsManagerDlg::IDC_LIST), lpDrawItemStruct);
}

void CKitWindowsManagerDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  if (nIDCtl != static_cast<int>(IDC_LIST) || lpDIS == nullptr) {
    CDialog::OnDrawItem(nIDCtl, lpDIS);
    return;
  }
  // An item id of -1 is sent for an empty list, which has no row to draw.
  if (static_cast<int>(lpDIS->itemID) == -1) return;
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  CRect rect(lpDIS->rcItem);
  const BOOL selected = (lpDIS->itemState & ODS_SELECTED) != 0;
  // A change of focus alone skips the repaint and goes straight to the focus rectangle.
  if (lpDIS->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    dc->FillRect(rect, CBrush::FromHandle(::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
    const int h = rect.Height();
    // LB_GETTEXT takes no buffer size. The rows were added from a 256 character buffer in
    // FillWindowList, so the two sizes have to change together.
    char text[256] = {};
    ::SendMessage(lpDIS->hwndItem, LB_GETTEXT, lpDIS->itemID, reinterpret_cast<LPARAM>(text));
    const COLORREF oldColor = dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect textRect = rect;
    // The icon is a square as high as the row, starting 2 pixels in: for a row 16 high at left 0
    // it covers 2 to 18 and the text starts at 20.
    textRect.left += h + 4;
    dc->DrawText(text, -1, textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const auto hwnd = reinterpret_cast<HWND>(lpDIS->itemData);
    if (auto icon = reinterpret_cast<HICON>(::GetClassLongPtr(hwnd, GCLP_HICONSM)))
      ::DrawIconEx(lpDIS->hDC, rect.left + 2, rect.top, icon, h, h, 0, nullptr, DI_NORMAL);
    // The DC belongs to the list's paint cycle, so its text colour and background mode are put
    // back.
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
  }
  // DrawFocusRect inverts pixels, so the same call shows the rectangle when focus arrives and
  // erases it when focus leaves.
  if (lpDIS->itemAction & ODA_FOCUS) dc->DrawFocusRect(rect);
}

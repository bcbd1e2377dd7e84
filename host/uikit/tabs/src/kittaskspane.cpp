// The tasks pane: pages, groups and tasks, their layout and painting, the
// mouse, scrolling and task commands, the history of pages and the
// navigation toolbar, and the state kept between runs.
#include "kittaskspane.h"

#include <win/assert.h>
#include <win/clock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "kitbasetabbedbar.h"
#include "kitdockinglook.h"
#include "kitmenulinks.h"
#include "kitminiframewnd.h"
#include "kittabslook.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitmultiminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"
#include "menuimages.h"

// Lays out and runs a list of clickable tasks under group captions, spread over pages of which one
// is shown. Groups of the whole pane share one list and point to their page; the history position
// picks the active page. After a change, RepositionControls runs before LayoutTasks: the first
// sets the tasks area and scroll range, the second the rectangles that painting, hit tests and
// task windows use. The mouse handlers share hot and pressed pointers, so ForgetTask or
// ForgetGroup comes before a delete. A clicked task is posted to the owner as WM_COMMAND.
IMPLEMENT_DYNCREATE(CKitTask, CObject)
IMPLEMENT_DYNCREATE(CKitTasksGroup, CObject)
IMPLEMENT_SERIAL(CKitTasksPane, CKitDockingControlBar, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CTasksPaneNavigateButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CTasksPaneMenuButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CTasksPaneHistoryButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_DYNAMIC(CTasksPaneToolBar, CKitToolBar)
IMPLEMENT_SERIAL(CKitTaskPaneMiniFrameWnd, CKitMiniFrameWnd, VERSIONABLE_SCHEMA | 2)

DWORD CKitTasksPane::s_nLastAnimationTick = 0;

namespace {

// A task whose command lies between these two ids counts as a recent file. AddRecentFilesList
// deletes the tasks in this range and numbers new ones from the first id, so a task with such an
// id of its own would be swept away too.
constexpr UINT kFirstRecentFile = ID_FILE_MRU_FILE1;  // the recent-file commands
constexpr UINT kLastRecentFile = ID_FILE_MRU_LAST;
constexpr DWORD kEventObjectFocus = 0x8005;
constexpr UINT kIdleMessage = 57345;
constexpr UINT kSetMessageString = 0x362;
// Data versions that Serialize compares when loading. The settings are read above the first one,
// the caption only above the second, and the third is left out altogether. Version 0x60300, for
// instance, brings back the margins, page and names but has no caption in its record.
constexpr int kDataVersionSettings = 0x6020F;
constexpr int kDataVersionCaption = 0x604FF;
constexpr int kDataVersionExcluded = 0x70000;

// Loads a string while a CKitLocalResource object is alive, and falls back to the English text
// passed in when the id is not found, so a tip or title is not left blank by a missing resource.
CString FrameworkText(UINT id, const char* fallback) {
  CString text;
  CKitLocalResource framework;
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// Gives -1 when there is no workspace. That is below the version Serialize asks for, so without a
// workspace the saved settings are not applied.
int DataVersion() {
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  return workspace != nullptr ? workspace->GetDataVersion() : -1;
}

}  // namespace

// ---------------------------------------------------------------- task and group

CKitTask::CKitTask(CKitTasksGroup* pGroup, LPCTSTR lpszName, int nIcon, UINT uiCommandID, DWORD dwUserData,
                   HWND hwndTask, BOOL bAutoDestroy, int nWindowHeight)
    : m_pGroup(pGroup),
      m_strName(lpszName != nullptr ? lpszName : ""),
      m_nIcon(nIcon),
      m_uiCommandID(uiCommandID),
      m_dwUserData(dwUserData),
      m_hwndTask(hwndTask),
      m_bAutoDestroy(bAutoDestroy),
      m_nWindowHeight(nWindowHeight),
      m_bSeparator(lpszName == nullptr) {}

// Destroys the task's window only if the task was told to own it. IsWindow is asked first because
// the window may already have been destroyed by someone else, and the handle kept here would then
// be stale.
CKitTask::~CKitTask() {
  if (m_hwndTask == nullptr || !m_bAutoDestroy || !::IsWindow(m_hwndTask)) return;
  // A window with a permanent CWnd object is destroyed through that object, which is then deleted.
  // The object must therefore come from new and must not delete itself in PostNcDestroy, or it
  // would be freed twice.
  if (CWnd* wnd = CWnd::FromHandlePermanent(m_hwndTask)) {
    wnd->DestroyWindow();
    delete wnd;
  } else {
    ::DestroyWindow(m_hwndTask);
  }
}

// Starts an empty group and measures its icon, since LayoutGroup needs the size to make room for
// an icon taller than the caption. A null page leaves the pane pointer null. The destructor
// deletes the tasks but not the icon, so the icon stays with whoever passed it.
CKitTasksGroup::CKitTasksGroup(CKitTasksPanePage* pPage, LPCTSTR lpszName, BOOL bBottom, BOOL bSpecial, HICON hIcon)
    : m_pPane(pPage != nullptr ? pPage->m_pPane : nullptr),
      m_pPage(pPage),
      m_strName(lpszName != nullptr ? lpszName : ""),
      m_bBottom(bBottom),
      m_bSpecial(bSpecial),
      m_hIcon(hIcon) {
  ICONINFO info{};
  // GetIconInfo makes new bitmaps that the caller has to delete, hence the two DeleteObject calls
  // below. A monochrome icon has no colour bitmap, and its size then keeps its initial value.
  if (hIcon != nullptr && ::GetIconInfo(hIcon, &info)) {
    BITMAP bmp{};
    if (info.hbmColor != nullptr && ::GetObject(info.hbmColor, sizeof(bmp), &bmp)) m_sizeIcon = CSize(bmp.bmWidth, bmp.bmHeight);
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  }
}

// The group owns its tasks. Deleting a task may destroy its window, and the pane may still hold
// the task as hot or pressed, so groups of a living pane go through CKitTasksPane::DeleteGroup,
// which clears such pointers first.
CKitTasksGroup::~CKitTasksGroup() {
  while (!m_lstTasks.IsEmpty()) delete static_cast<CKitTask*>(m_lstTasks.RemoveHead());
}

// ---------------------------------------------------------------- command update

void CTaskCmdUI::Enable(BOOL bOn) {
  // Set before the early return below: CCmdUI::DoUpdate looks at this flag to learn whether a
  // handler decided the state, and would otherwise apply its own rule for commands without a
  // handler.
  m_bEnableChanged = TRUE;
  auto* pane = static_cast<CKitTasksPane*>(m_pOther);
  // For this updater m_nIndex is the index of a group, not of a task. OnUpdateCmdUI sets it,
  // together with m_pOther, before it asks for an update.
  CKitTasksGroup* group = pane != nullptr ? pane->GetGroup(static_cast<int>(m_nIndex)) : nullptr;
  if (group == nullptr) return;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    // A group may hold the same command more than once, so the loop does not stop at the first
    // match. The two negations compare the BOOLs as truth values, so 1 and another nonzero value
    // count as equal and cause no repaint.
    if (task->m_uiCommandID != m_nID || !task->m_bEnabled == !bOn) continue;
    task->m_bEnabled = bOn;
    if (pane->GetSafeHwnd() != nullptr) pane->InvalidateRect(task->m_rect);
    // A window task does not draw its state through the pane, so the window itself is enabled or
    // disabled along with the task.
    if (task->m_hwndTask != nullptr) ::EnableWindow(task->m_hwndTask, bOn);
  }
}

void CTaskCmdUI::SetText(LPCTSTR lpszText) {
  auto* pane = static_cast<CKitTasksPane*>(m_pOther);
  CKitTasksGroup* group = pane != nullptr ? pane->GetGroup(static_cast<int>(m_nIndex)) : nullptr;
  if (group == nullptr || lpszText == nullptr) return;
  CString text(lpszText);
  // Command texts made for menus carry their shortcut after a tab. Here "Open\tCtrl+O" becomes
  // "Open".
  const int tab = text.Find('\t');
  if (tab >= 0) text = text.Left(tab);
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    if (task->m_uiCommandID != m_nID || task->m_strName == text) continue;
    task->m_strName = text;
    if (pane->GetSafeHwnd() != nullptr) pane->InvalidateRect(task->m_rect);
  }
}

// ---------------------------------------------------------------- navigation toolbar

void CTasksPaneMenuButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarMenuButton::OnParentChanged(pWndParent);
  // The button sits on the toolbar and the toolbar on the pane, so the pane is the parent's
  // parent. On a toolbar with another parent the pointer stays null, and CreatePopupMenu then
  // gives no menu.
  m_pPane = pWndParent != nullptr ? DYNAMIC_DOWNCAST(CKitTasksPane, pWndParent->GetParent()) : nullptr;
}

void CTasksPaneHistoryButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarMenuButton::OnParentChanged(pWndParent);
  m_pPane = pWndParent != nullptr ? DYNAMIC_DOWNCAST(CKitTasksPane, pWndParent->GetParent()) : nullptr;
  // A split button: its arrow shows even while there is nothing to list.
  m_bShowArrow = TRUE;
}

BOOL CTasksPaneHistoryButton::OnClick(CWnd* pWnd, BOOL bDelay) {
  // The base class may open the list during this call. Whether it did is kept in m_bDroppedDown,
  // because by the time the command arrives the menu may be closed again.
  const BOOL result = CKitToolbarMenuButton::OnClick(pWnd, bDelay);
  m_bDroppedDown = IsMenuClicked();
  return result;
}

BOOL CTasksPaneHistoryButton::TakeDropDownChoice() {
  // Tells OnHistoryCommand whether the command came from the list or from the button's face.
  // Reading it clears the flag, so a later plain click is again a single step.
  const BOOL dropped = m_bDroppedDown || IsMenuClicked();
  m_bDroppedDown = FALSE;
  return dropped;
}

void CTasksPaneHistoryButton::UpdateDropDown() {
  if (m_pPane == nullptr) return;
  // The names come nearest step first, so the place of an item in the list is the number of steps
  // minus one. OnHistoryCommand relies on that order.
  if (m_nID == CKitTasksPane::ID_BACK) m_pPane->GetPreviousPageNames(m_lstPageNames);
  else m_pPane->GetNextPageNames(m_lstPageNames);
  HMENU menu = ::CreatePopupMenu();
  // The items share the button's own command id. They can be told apart only by position, which
  // OnHistoryCommand reads from the menu bar.
  for (POSITION pos = m_lstPageNames.GetHeadPosition(); pos;) ::AppendMenu(menu, MF_STRING, m_nID, m_lstPageNames.GetNext(pos));
  CreateFromMenu(menu);
  ::DestroyMenu(menu);
  m_bShowArrow = TRUE;
}

CKitPopupMenu* CTasksPaneMenuButton::CreatePopupMenu() {
  if (m_pPane == nullptr) return nullptr;
  // The list is built anew at each opening, so it shows the pages and the check mark as they are
  // now, not as they were when the button was made.
  HMENU menu = m_pPane->BuildPagesMenu();
  CreateFromMenu(menu);
  ::DestroyMenu(menu);
  CKitPopupMenu* popup = CKitToolbarMenuButton::CreatePopupMenu();
  if (popup != nullptr) popup->SetRightAligned(TRUE);
  return popup;
}

void CTasksPaneToolBar::PositionButtons() {
  // The base class places the buttons first; the changes below start from its rectangles and would
  // be overwritten if they came before it.
  CKitToolBar::PositionButtons();
  CRect client;
  GetClientRect(client);
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button->IsKindOf(RUNTIME_CLASS(CTasksPaneMenuButton))) {
      CRect rect = button->Rect();
      // The page button takes the rest of the toolbar, yet stays at least three times as wide as
      // it is high. With left 66, height 20 and a client width of 100 the right edge is max(99,
      // 126) = 126, so it runs past the edge and does not shrink to nothing.
      rect.right = std::max<LONG>(client.right - 1, rect.left + 3 * rect.Height());
      button->SetRect(rect);
    } else if (button->IsKindOf(RUNTIME_CLASS(CTasksPaneNavigateButton)) && button->GetImageIndex() == 3) {
      // Image 3 is the Close button made in CreateNavigationToolbar. It gets an empty rectangle as
      // well as being hidden, so it takes no clicks and leaves its room to the page button.
      button->SetRect(CRect(0, 0, 0, 0));
      button->Show(FALSE);
    }
  }
  // Runs last, since the tips must follow the rectangles changed above.
  UpdateTooltips();
}

void CTasksPaneToolBar::AdjustLayout() {
  CKitToolBar::AdjustLayout();
  // A change in the toolbar's height moves the top of the tasks area, so the pane lays itself out
  // again.
  if (auto* pane = DYNAMIC_DOWNCAST(CKitTasksPane, GetParent())) pane->RefreshLayout(TRUE);
}

BOOL CTasksPaneToolBar::GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const {
  if (pButton == nullptr) return FALSE;
  if (pButton->IsKindOf(RUNTIME_CLASS(CTasksPaneMenuButton))) {
    strTTText = FrameworkText(CKitTasksPane::ID_OTHER_PAGES, "Other Task Panes");
    return TRUE;
  }
  if (pButton->IsKindOf(RUNTIME_CLASS(CTasksPaneNavigateButton)) ||
      pButton->IsKindOf(RUNTIME_CLASS(CTasksPaneHistoryButton))) {
    strTTText = pButton->m_strText;
    return TRUE;
  }
  return CKitToolBar::GetFrameToolTipText(pButton, strTTText);
}

LRESULT CTasksPaneToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IDLEUPDATECMDUI) {
    // The owner is the pane, set in CreateNavigationToolbar, so the states of the buttons come
    // from CKitTasksPane::OnCmdMsg. A hidden toolbar skips the work.
    if (IsWindowVisible()) UpdateCmdUIFrom(GetOwner(), static_cast<BOOL>(wParam));
    return 0;
  }
  return CKitToolBar::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- pane: construction

CKitTasksPane::CKitTasksPane()
    : m_bAnimateCollapse(!globalData.bIsRemoteSession), m_nScrollButtonHeight(CMenuImages::Size().cy + 2) {
  // The history holds page indexes and is never empty: it starts at page 0, and the methods that
  // shorten it put an entry back. That lets m_nHistoryPos be used as an index without a test for
  // an empty array.
  m_arrHistory.Add(0);
}

CKitTasksPane::~CKitTasksPane() {
  // Groups go before pages because they point to them, and both go while the window still exists.
  // The WM_DESTROY sent by DestroyWindow removes the groups again, which does nothing on the empty
  // list.
  RemoveAllGroups();
  while (!m_lstPages.IsEmpty()) delete static_cast<CKitTasksPanePage*>(m_lstPages.RemoveTail());
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

int CKitTasksPane::OnCreateMessage(LPCREATESTRUCT) {
  CString text;
  GetWindowText(text);
  // The window text given at creation becomes both the caption and the name of the first page.
  // That page is made here and stays for the life of the pane, because RemovePage refuses index 0.
  m_strCaption = text.IsEmpty() ? FrameworkText(17019, "Tasks Pane") : text;
  m_lstPages.AddTail(new CKitTasksPanePage(m_strCaption, this));
  SetCaptionText(m_strCaption);
  if (!CreateNavigationToolbar()) {
    TRACE("Can't create taskspane toolbar bar\n");
    return 0;
  }
  CreateFonts();
  m_wndScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this, 1);
  return 0;
}

void CKitTasksPane::CreateFonts() {
  // The fonts are made again after WM_SETFONT, and a CFont must let go of its old handle before it
  // can take a new one.
  for (CFont* font : {&m_fontBold, &m_fontBoldUnderline, &m_fontUnderline})
    if (font->GetSafeHandle() != nullptr) font->DeleteObject();
  LOGFONT lf{};
  ::GetObject(m_hFont != nullptr ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)), sizeof(lf), &lf);
  // Three variants of the pane's font: bold, bold underlined and plain underlined. The bold one
  // also sets the row height in LayoutTasks, so a new font changes the scroll range too.
  LOGFONT bold = lf;
  bold.lfWeight = FW_BOLD;
  m_fontBold.CreateFontIndirect(&bold);
  bold.lfUnderline = TRUE;
  m_fontBoldUnderline.CreateFontIndirect(&bold);
  LOGFONT underline = lf;
  underline.lfWeight = FW_NORMAL;
  underline.lfUnderline = TRUE;
  m_fontUnderline.CreateFontIndirect(&underline);
}

// ---------------------------------------------------------------- pages

CKitTasksPanePage* CKitTasksPane::GetPage(int nPage) const {
  // Gives null for an index outside the list. Callers use that as their range test.
  POSITION pos = nPage >= 0 ? m_lstPages.FindIndex(nPage) : nullptr;
  return pos != nullptr ? static_cast<CKitTasksPanePage*>(m_lstPages.GetAt(pos)) : nullptr;
}

int CKitTasksPane::AddPage(LPCTSTR lpszName) {
  NV_ASSERT(lpszName != nullptr, "a page has a name");
  m_lstPages.AddTail(new CKitTasksPanePage(lpszName != nullptr ? lpszName : "", this));
  // The new page is not shown; only the menus of pages and the states of the navigation buttons
  // change.
  UpdateNavigation();
  return GetPageCount() - 1;
}

void CKitTasksPane::RemovePage(int nPage) {
  // Page 0 cannot be removed, so there is still a page to go to. The pane moves away from the page
  // first, then its groups are deleted, and the history is renumbered last, because the move still
  // needs the old numbers.
  if (nPage <= 0) return;
  CKitTasksPanePage* page = GetPage(nPage);
  NV_ASSERT(page != nullptr, "a page of the pane");
  if (page == nullptr) return;
  const int oldPos = m_nHistoryPos;
  const int last = static_cast<int>(m_arrHistory.GetSize()) - 1;
  // The history has one entry and so no neighbour to go to. Page 0 is pushed as the target; if it
  // is already active, PushHistory adds nothing and MoveInHistory sees no change.
  if (m_arrHistory.GetSize() == 1) {
    PushHistory(0);
    m_nHistoryPos = static_cast<int>(m_arrHistory.GetSize()) - 1;
    MoveInHistory(m_nHistoryPos, oldPos);
  } else if (m_arrHistory[oldPos] == nPage) {
    // The active page goes away. If later entries exist the last of them is shown, else the one
    // before. With history 0, 2, 3 at position 1, removing page 2 goes to position 2, page 3. At
    // the end of the history oldPos is at least 1 here, so the result is not negative.
    m_nHistoryPos = oldPos < last ? last : oldPos - 1;
    MoveInHistory(m_nHistoryPos, oldPos);
  } else if (GetSafeHwnd() != nullptr) {
    UpdateNavigation();
    RepositionControls();
    LayoutTasks();
    Repaint();
  }
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    // GetNext has moved pos on by the time the group is known, so the group's own position is kept
    // for RemoveAt. Removing that node leaves pos valid.
    POSITION here = pos;
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (group->m_pPage != page) continue;
    m_lstGroups.RemoveAt(here);
    DeleteGroup(group);
  }
  m_lstPages.RemoveAt(m_lstPages.FindIndex(nPage));
  delete page;

  // Renumber the history: the page's entries go, later pages move down,
  // and no page follows itself.
  CArray<int, int> history;
  // Starting with nPage drops entries of the removed page at the front. With history 0, 2, 0, 3
  // and page 2 removed: 0 stays, 2 goes, the second 0 would follow the first and goes, and 3
  // becomes 2, which leaves 0, 2.
  int lastKept = nPage;
  int newPos = 0;
  for (int i = 0; i < m_arrHistory.GetSize(); ++i) {
    const int entry = m_arrHistory[i];
    if (entry != lastKept && entry != nPage) {
      history.Add(entry < nPage ? entry : entry - 1);
      lastKept = entry;
    }
    // The current position maps to the last entry kept up to it. In the example above, position 2
    // becomes 0 and position 3 becomes 1. The max covers the case where nothing has been kept yet.
    if (i == m_nHistoryPos) newPos = std::max<int>(0, static_cast<int>(history.GetSize()) - 1);
  }
  if (history.IsEmpty()) history.Add(0);
  m_arrHistory.Copy(history);
  // The result may be shorter than before, so the position is held inside it.
  m_nHistoryPos = std::min<int>(newPos, static_cast<int>(m_arrHistory.GetSize()) - 1);
  UpdateNavigation();
}

void CKitTasksPane::RemoveAllPages() {
  const int oldPos = m_nHistoryPos;
  m_nHistoryPos = 0;
  // The move comes while the old page and its groups still exist, so that MoveInHistory can find
  // and hide the windows of their tasks.
  MoveInHistory(0, oldPos);
  m_arrHistory.RemoveAll();
  m_arrHistory.Add(0);
  CKitTasksPanePage* first = GetPage(0);
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    POSITION here = pos;
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    // Groups of the first page stay, as do groups with no page. The rest must be deleted before
    // their pages, to which they point.
    if (group->m_pPage == nullptr || group->m_pPage == first) continue;
    m_lstGroups.RemoveAt(here);
    DeleteGroup(group);
  }
  while (m_lstPages.GetCount() > 1) delete static_cast<CKitTasksPanePage*>(m_lstPages.RemoveTail());
  UpdateNavigation();
}

void CKitTasksPane::SetPageName(int nPage, LPCTSTR lpszName) {
  CKitTasksPanePage* page = GetPage(nPage);
  NV_ASSERT(page != nullptr && lpszName != nullptr, "a page and a name");
  if (page == nullptr || lpszName == nullptr) return;
  page->m_strName = lpszName;
  UpdateTitles();
}

// ---------------------------------------------------------------- groups

CKitTasksGroup* CKitTasksPane::GetGroup(int nGroup) const {
  // The index counts groups over the whole pane, not within a page, and it shifts when an earlier
  // group is removed. Callers that keep an index across changes must look it up again with
  // FindGroupIndex.
  POSITION pos = nGroup >= 0 ? m_lstGroups.FindIndex(nGroup) : nullptr;
  return pos != nullptr ? static_cast<CKitTasksGroup*>(m_lstGroups.GetAt(pos)) : nullptr;
}

int CKitTasksPane::AddGroup(int nPage, LPCTSTR lpszName, BOOL bBottom, BOOL bSpecial, HICON hIcon) {
  CKitTasksPanePage* page = GetPage(nPage);
  NV_ASSERT(page != nullptr, "a page of the pane");
  if (page == nullptr) return -1;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    // LayoutTasks moves only the last group of a page to the bottom, so groups that are no longer
    // last lose the mark when another one is added.
    if (group->m_pPage == page) group->m_bBottom = FALSE;
  }
  m_lstGroups.AddTail(new CKitTasksGroup(page, lpszName, bBottom, bSpecial, hIcon));
  RepositionControls();
  LayoutTasks();
  return GetGroupCount() - 1;
}

void CKitTasksPane::ForgetTask(CKitTask* pTask) {
  // To be called before a task is deleted or hidden. The mouse handlers read m_pHotTask and
  // m_pPressedTask without a further check, and a pointer left here would be used at the next
  // mouse move.
  const BOOL held = m_pHotTask == pTask || m_pPressedTask == pTask;
  if (m_pHotTask == pTask) m_pHotTask = nullptr;
  if (m_pPressedTask == pTask) m_pPressedTask = nullptr;
  // The capture was for the task under the mouse; nothing is there now.
  if (held && GetSafeHwnd() != nullptr && ::GetCapture() == GetSafeHwnd()) ReleaseCapture();
}

void CKitTasksPane::ForgetGroup(CKitTasksGroup* pGroup) {
  // Walks the task list, so it has to run while the group and its tasks are still alive.
  for (POSITION pos = pGroup->m_lstTasks.GetHeadPosition(); pos;)
    ForgetTask(static_cast<CKitTask*>(pGroup->m_lstTasks.GetNext(pos)));
  const BOOL held = m_pHotCaption == pGroup || m_pPressedCaption == pGroup;
  if (m_pHotCaption == pGroup) m_pHotCaption = nullptr;
  if (m_pPressedCaption == pGroup) m_pPressedCaption = nullptr;
  if (held && GetSafeHwnd() != nullptr && ::GetCapture() == GetSafeHwnd()) ReleaseCapture();
  // The timer step reads the animated group's caption rectangle, so the pointer must be cleared
  // before the group is deleted.
  if (m_pAnimatedGroup == pGroup) {
    // The animation has nothing left to move.
    m_pAnimatedGroup = nullptr;
    m_nAnimationOffset = 0;
    if (GetSafeHwnd() != nullptr) KillTimer(TIMER_ANIMATION);
  }
}

void CKitTasksPane::DeleteGroup(CKitTasksGroup* pGroup) {
  ForgetGroup(pGroup);
  delete pGroup;
}

void CKitTasksPane::RemoveGroup(int nGroup) {
  POSITION pos = nGroup >= 0 ? m_lstGroups.FindIndex(nGroup) : nullptr;
  NV_ASSERT(pos != nullptr, "a group of the pane");
  if (pos == nullptr) return;
  auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetAt(pos));
  // Taken out of the list first, so that a layout or a paint during the deletion does not find a
  // group that is half gone.
  m_lstGroups.RemoveAt(pos);
  DeleteGroup(group);
  RefreshLayout(TRUE);
}

void CKitTasksPane::RemovePageGroups(int nPage) {
  CKitTasksPanePage* page = GetPage(nPage);
  if (page == nullptr) return;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    POSITION here = pos;
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (group->m_pPage != page) continue;
    m_lstGroups.RemoveAt(here);
    DeleteGroup(group);
  }
  RefreshLayout(TRUE);
}

// Does no layout or repaint, since it serves the destructor and WM_DESTROY. To empty a pane that
// stays open, use RemoveGroup or RemovePageGroups.
void CKitTasksPane::RemoveAllGroups() {
  while (!m_lstGroups.IsEmpty()) DeleteGroup(static_cast<CKitTasksGroup*>(m_lstGroups.RemoveHead()));
}

BOOL CKitTasksPane::FindGroupIndex(CKitTasksGroup* pGroup, int& nGroup) const {
  nGroup = 0;
  // Stops at the first match with nGroup already set to its index; when the group is not found
  // nGroup becomes -1.
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++nGroup)
    if (m_lstGroups.GetNext(pos) == pGroup) return TRUE;
  nGroup = -1;
  return FALSE;
}

BOOL CKitTasksPane::GetGroupPage(int nGroup, int& nPage) const {
  nPage = -1;
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr) return FALSE;
  int index = 0;
  for (POSITION pos = m_lstPages.GetHeadPosition(); pos; ++index) {
    if (m_lstPages.GetNext(pos) == group->m_pPage) {
      nPage = index;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CKitTasksPane::SetGroupName(int nGroup, LPCTSTR lpszName) {
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr || lpszName == nullptr) return FALSE;
  // A caption exists only for a group with a name. Going from no name to a name or back therefore
  // changes the height of the group and needs a full layout; any other change just repaints the
  // caption.
  const BOOL relayout = group->m_strName.IsEmpty() != (*lpszName == '\0');
  group->m_strName = lpszName;
  if (relayout)
    RefreshLayout(TRUE);
  else if (GetSafeHwnd() != nullptr)
    InvalidateRect(group->m_rectCaption);
  return TRUE;
}

BOOL CKitTasksPane::SetGroupTextColors(int nGroup, COLORREF clrText, COLORREF clrTextHot) {
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr) return FALSE;
  group->m_clrText = clrText;
  group->m_clrTextHot = clrTextHot;
  if (GetSafeHwnd() != nullptr) InvalidateRect(group->m_rectCaption);
  return TRUE;
}

BOOL CKitTasksPane::CollapseGroup(CKitTasksGroup* pGroup, BOOL bCollapse) {
  if (pGroup == nullptr) return FALSE;
  // Compares truth values, so a group already in the wanted state costs no layout. Unlike a click
  // on the caption, this changes the state at once, without the animation.
  if (!pGroup->m_bCollapsed == !bCollapse) return TRUE;
  pGroup->m_bCollapsed = bCollapse;
  RefreshLayout(TRUE);
  return TRUE;
}

void CKitTasksPane::CollapseAllGroups(BOOL bCollapse) {
  // Groups without a name get the flag too, but the layout keeps showing their tasks, as they have
  // no caption to open them again.
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;)
    static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos))->m_bCollapsed = bCollapse;
  RefreshLayout(TRUE);
}

void CKitTasksPane::CollapsePageGroups(int nPage, BOOL bCollapse) {
  CKitTasksPanePage* page = GetPage(nPage);
  if (page == nullptr) return;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (group->m_pPage == page) group->m_bCollapsed = bCollapse;
  }
  RefreshLayout(TRUE);
}

// ---------------------------------------------------------------- tasks

int CKitTasksPane::AddTask(int nGroup, LPCTSTR lpszName, int nIcon, UINT uiCommandID, DWORD dwUserData) {
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr) return -1;
  // A null name makes the task a separator. The index returned is within the group and shifts when
  // an earlier task is removed.
  group->m_lstTasks.AddTail(new CKitTask(group, lpszName, nIcon, uiCommandID, dwUserData));
  RepositionControls();
  LayoutTasks();
  return static_cast<int>(group->m_lstTasks.GetCount()) - 1;
}

// Puts a window in the place of a task. The window should be a child of the pane, because
// PlaceTaskWindows moves it in the pane's client coordinates. With bAutoDestroy the task owns the
// window and destroys it when the task is deleted.
int CKitTasksPane::AddTaskWindow(int nGroup, HWND hwndTask, int nWndHeight, BOOL bAutoDestroy, DWORD dwUserData) {
  CKitTasksGroup* group = GetGroup(nGroup);
  NV_ASSERT(hwndTask == nullptr || ::IsWindow(hwndTask), "the task's window exists");
  if (group == nullptr) return -1;
  // The name is empty, not null, so this is no separator. The command is 0, so hit tests pass over
  // the task and the window gets its own mouse input.
  group->m_lstTasks.AddTail(new CKitTask(group, "", -1, 0, dwUserData, hwndTask, bAutoDestroy, nWndHeight));
  RepositionControls();
  LayoutTasks();
  return static_cast<int>(group->m_lstTasks.GetCount()) - 1;
}

BOOL CKitTasksPane::GetRecentFileTitle(CRecentFileList* pList, int nIndex, CString& strTitle) {
  if (pList == nullptr || nIndex < 0 || nIndex >= pList->GetSize()) return FALSE;
  const CString path = (*pList)[nIndex];
  if (path.IsEmpty()) return FALSE;
  // Takes the part after the last slash of either kind: "C:\docs\a.txt" has it at 7, and Mid(8)
  // gives "a.txt". Without a slash ReverseFind gives -1 and the whole text is used. A path that
  // ends in a slash leaves an empty title and fails.
  const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
  strTitle = path.Mid(slash + 1);
  return !strTitle.IsEmpty();
}

// Replaces the recent files of a group and keeps their place among its other tasks. It can be
// called again whenever the list changes. The result is the index of the group's last task, which
// need not be a recent file.
int CKitTasksPane::AddRecentFilesList(int nGroup, int nMaxFiles) {
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr) return -1;
  POSITION after = nullptr;  // the task after the last recent file
  BOOL found = FALSE;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    POSITION here = pos;
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    if (task->m_uiCommandID < kFirstRecentFile || task->m_uiCommandID > kLastRecentFile) continue;
    ForgetTask(task);
    // Overwritten at each file removed, so at the end it is the first task after the last of them.
    // If that neighbour is itself a recent file, its own removal moves the mark on, so the mark
    // does not point to a deleted node.
    after = pos;
    found = TRUE;
    group->m_lstTasks.RemoveAt(here);
    delete task;
  }
  CWinApp* app = AfxGetApp();
  CRecentFileList* list = app != nullptr ? app->m_pRecentFileList : nullptr;
  if (list != nullptr) {
    for (int i = 0; i < std::min(list->GetSize(), nMaxFiles); ++i) {
      CString title;
      if (!GetRecentFileTitle(list, i, title)) continue;
      // The command keeps the file's index in the list even when an entry before it had no title
      // and was passed over: index 2 is still the first id plus 2, so the command opens the file
      // that is shown.
      auto* task = new CKitTask(group, title, -1, kFirstRecentFile + static_cast<UINT>(i), 0);
      // When the old files were at the end, or there were none, there is nothing to insert before
      // and the new ones are appended. InsertBefore with a fixed mark keeps the order of the list.
      if (found && after != nullptr)
        group->m_lstTasks.InsertBefore(after, task);
      else
        group->m_lstTasks.AddTail(task);
    }
  }
  RepositionControls();
  LayoutTasks();
  return static_cast<int>(group->m_lstTasks.GetCount()) - 1;
}

CKitTask* CKitTasksPane::GetTask(int nGroup, int nTask) const {
  CKitTasksGroup* group = GetGroup(nGroup);
  POSITION pos = group != nullptr && nTask >= 0 ? group->m_lstTasks.FindIndex(nTask) : nullptr;
  return pos != nullptr ? static_cast<CKitTask*>(group->m_lstTasks.GetAt(pos)) : nullptr;
}

int CKitTasksPane::GetTaskCount(int nGroup) const {
  CKitTasksGroup* group = GetGroup(nGroup);
  return group != nullptr ? static_cast<int>(group->m_lstTasks.GetCount()) : -1;
}

BOOL CKitTasksPane::RemoveTask(int nGroup, int nTask, BOOL bRedraw) {
  CKitTasksGroup* group = GetGroup(nGroup);
  POSITION pos = group != nullptr && nTask >= 0 ? group->m_lstTasks.FindIndex(nTask) : nullptr;
  if (pos == nullptr) return FALSE;
  auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetAt(pos));
  group->m_lstTasks.RemoveAt(pos);
  // Cleared before the delete, as the mouse may rest on this very task.
  ForgetTask(task);
  delete task;
  RepositionControls();
  LayoutTasks();
  if (bRedraw) Repaint();
  return TRUE;
}

void CKitTasksPane::RemoveGroupTasks(int nGroup) {
  CKitTasksGroup* group = GetGroup(nGroup);
  NV_ASSERT(group != nullptr, "a group of the pane");
  if (group == nullptr) return;
  while (!group->m_lstTasks.IsEmpty()) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.RemoveHead());
    ForgetTask(task);
    delete task;
  }
  RefreshLayout(TRUE);
}

// Finds the first match in list order, whatever page it is on. Both indexes are -1 on failure.
// Command 0 would match a label or a window task.
BOOL CKitTasksPane::FindTaskByCommand(UINT uiCommandID, int& nGroup, int& nTask) const {
  nGroup = 0;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++nGroup) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    nTask = 0;
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t; ++nTask)
      if (static_cast<CKitTask*>(group->m_lstTasks.GetNext(t))->m_uiCommandID == uiCommandID) return TRUE;
  }
  nGroup = nTask = -1;
  return FALSE;
}

// Compares with the window given to AddTaskWindow, not with its children. The handle must be a
// real one, since tasks without a window hold null and would match a null handle.
BOOL CKitTasksPane::FindTaskByWindow(HWND hwnd, int& nGroup, int& nTask) const {
  nGroup = 0;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++nGroup) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    nTask = 0;
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t; ++nTask)
      if (static_cast<CKitTask*>(group->m_lstTasks.GetNext(t))->m_hwndTask == hwnd) return TRUE;
  }
  nGroup = nTask = -1;
  return FALSE;
}

BOOL CKitTasksPane::FindTaskIndex(CKitTask* pTask, int& nGroup, int& nTask) const {
  nGroup = 0;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++nGroup) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    nTask = 0;
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t; ++nTask)
      if (group->m_lstTasks.GetNext(t) == pTask) return TRUE;
  }
  nGroup = nTask = -1;
  return FALSE;
}

BOOL CKitTasksPane::SetTaskName(int nGroup, int nTask, LPCTSTR lpszName) {
  CKitTask* task = GetTask(nGroup, nTask);
  if (task == nullptr) return FALSE;
  task->m_strName = lpszName != nullptr ? lpszName : "";
  // Draws at once. A hidden task keeps the new name and shows it when it is made visible.
  if (task->m_bVisible) RedrawRect(task->m_rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CKitTasksPane::SetTaskTextColors(int nGroup, int nTask, COLORREF clrText, COLORREF clrTextHot) {
  CKitTask* task = GetTask(nGroup, nTask);
  if (task == nullptr) return FALSE;
  task->m_clrText = clrText;
  task->m_clrTextHot = clrTextHot;
  if (task->m_bVisible) RedrawRect(task->m_rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CKitTasksPane::ShowTask(int nGroup, int nTask, BOOL bShow, BOOL bRedraw) {
  CKitTask* task = GetTask(nGroup, nTask);
  if (task == nullptr) return FALSE;
  // Without a change there is no layout, even if bRedraw is set.
  if (!task->m_bVisible == !bShow) return TRUE;
  task->m_bVisible = bShow;
  // A hidden task must not stay hot or pressed: its rectangle is emptied by the layout, and a
  // release of the button would otherwise still find it here.
  if (!bShow) ForgetTask(task);
  RepositionControls();
  LayoutTasks();
  if (bRedraw) Repaint();
  return TRUE;
}

BOOL CKitTasksPane::ShowTaskByCommand(UINT uiCommandID, BOOL bShow, BOOL bRedraw) {
  int group = -1, task = -1;
  if (!FindTaskByCommand(uiCommandID, group, task)) return FALSE;
  return ShowTask(group, task, bShow, bRedraw);
}

BOOL CKitTasksPane::SetTaskWindowHeight(int nGroup, HWND hwndTask, int nWndHeight) {
  CKitTasksGroup* group = GetGroup(nGroup);
  if (group == nullptr) return -1;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    if (task->m_hwndTask != hwndTask) continue;
    task->m_nWindowHeight = nWndHeight;
    // In a collapsed group the height is stored and used once the group is opened, as the layout
    // does not reach its tasks until then.
    if (!group->m_bCollapsed) RefreshLayout(TRUE);
    return TRUE;
  }
  return FALSE;
}

BOOL CKitTasksPane::SetTaskWindowHeight(HWND hwndTask, int nWndHeight) {
  int group = -1, task = -1;
  if (!FindTaskByWindow(hwndTask, group, task)) return FALSE;
  return SetTaskWindowHeight(group, hwndTask, nWndHeight);
}

// ---------------------------------------------------------------- icons, title, refresh

void CKitTasksPane::SetIconList(HIMAGELIST hImageList) {
  if (m_imlTaskIcons.GetSafeHandle() != nullptr) m_imlTaskIcons.DeleteImageList();
  // A size of 0 by 0 means no icons: rows are then as high as the text, and labels start without
  // room for an image.
  m_sizeTaskIcon = CSize(0, 0);
  if (hImageList != nullptr) {
    // The pane keeps a copy, so the caller's list stays the caller's. LoadIconsBitmap depends on
    // this, because its own list is gone when it returns.
    m_imlTaskIcons.Attach(::ImageList_Duplicate(hImageList));
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(hImageList, &cx, &cy);
    m_sizeTaskIcon = CSize(cx, cy);
  }
  RefreshLayout(TRUE);
}

// Cuts a strip of icons, each cx wide and as high as the bitmap, into an image list. A bitmap of
// 64 by 16 with cx 16 gives four icons.
BOOL CKitTasksPane::LoadIconsBitmap(UINT uiBmpResId, int cx, COLORREF clrTransparent) {
  auto hBitmap = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(uiBmpResId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (hBitmap == nullptr) {
    TRACE("Can't load bitmap: %x\n", uiBmpResId);
    return FALSE;
  }
  BITMAP bmp{};
  ::GetObject(hBitmap, sizeof(bmp), &bmp);
  // The list takes the colour depth of the bitmap, so the icons keep their colours. Depths that
  // are not listed use 4 bits.
  UINT flags = ILC_COLOR4;
  switch (bmp.bmBitsPixel) {
    case 8: flags = ILC_COLOR8; break;
    case 16: flags = ILC_COLOR16; break;
    case 24: flags = ILC_COLOR24; break;
    case 32: flags = ILC_COLOR32; break;
    default: break;
  }
  // The value -1 stands for no transparent colour, and then no mask is made.
  if (clrTransparent != (COLORREF)-1) flags |= ILC_MASK;
  CImageList icons;
  icons.Create(cx, bmp.bmHeight, flags, 0, 0);
  // Add copies the pixels into the list, so the bitmap can be deleted right after it.
  icons.Add(CBitmap::FromHandle(hBitmap), clrTransparent);
  ::DeleteObject(hBitmap);
  SetIconList(icons.GetSafeHandle());
  return TRUE;
}

void CKitTasksPane::SetCaptionText(LPCTSTR lpszText) {
  NV_ASSERT(lpszText != nullptr, "a caption");
  if (lpszText == nullptr) return;
  m_strCaption = lpszText;
  if (GetSafeHwnd() != nullptr) SetWindowText(lpszText);
  UpdateTitles();
}

BOOL CKitTasksPane::RefreshLayout(BOOL bRedraw) {
  // Without a window there is no client area to measure. Groups and tasks may still be added then,
  // and get their places in the first layout after the window exists.
  if (GetSafeHwnd() == nullptr) return FALSE;
  RepositionControls();
  LayoutTasks();
  // Repaints the children as well, so task windows that moved are drawn in step with the pane.
  // Repaint leaves them out.
  if (bRedraw) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

void CKitTasksPane::UpdatePane() {
  UpdateTitles();
  RepositionControls();
  LayoutTasks();
  Repaint();
}

void CKitTasksPane::Repaint() {
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitTasksPane::RedrawRect(const CRect& rect, UINT flags) {
  if (GetSafeHwnd() != nullptr && !rect.IsRectEmpty()) RedrawWindow(rect, nullptr, flags);
}

// ---------------------------------------------------------------- history and navigation

void CKitTasksPane::PushHistory(int nPage) {
  // Showing the active page again adds no entry, so Back does not seem to do nothing.
  if (nPage == GetActivePage()) return;
  // Going to a page after some steps back drops the entries that Forward would have reached. With
  // history 0, 1, 2 at position 0, pushing page 3 cuts the array to 0 before the 3 is added.
  m_arrHistory.SetSize(m_nHistoryPos + 1);
  if (m_arrHistory.GetSize() >= m_nHistoryLimit) {
    m_arrHistory.RemoveAt(0);
    if (m_nHistoryPos > 0) --m_nHistoryPos;
  }
  m_arrHistory.Add(nPage);
}

void CKitTasksPane::SetActivePage(int nPage) {
  NV_ASSERT(nPage >= 0 && nPage < GetPageCount(), "a page of the pane");
  if (nPage < 0 || nPage >= GetPageCount() || nPage == GetActivePage()) return;
  const int oldPos = m_nHistoryPos;
  PushHistory(nPage);
  m_nHistoryPos = static_cast<int>(m_arrHistory.GetSize()) - 1;
  MoveInHistory(m_nHistoryPos, oldPos);
}

// Shows the page at a position of the history. The caller has already set m_nHistoryPos and passes
// the old position, so the layout and the menus here see the new active page, while the old one
// can still be found.
void CKitTasksPane::MoveInHistory(int nNewPos, int nOldPos) {
  const int size = static_cast<int>(m_arrHistory.GetSize());
  NV_ASSERT(nNewPos >= 0 && nNewPos < size, "a position of the history");
  if (nNewPos < 0 || nNewPos >= size) return;
  const int newPage = m_arrHistory[nNewPos];
  const int oldPage = nOldPos >= 0 && nOldPos < size ? m_arrHistory[nOldPos] : -1;
  // Two positions may hold the same page, and then nothing on the screen has to change.
  if (newPage == oldPage) return;
  // Without a window there is no mouse state or layout to deal with; only the notification and the
  // menus are needed.
  if (GetSafeHwnd() == nullptr) {
    OnActivePageChanged();
    UpdateNavigation();
    return;
  }
  // What the mouse held on the old page is gone from view.
  m_pHotTask = m_pPressedTask = nullptr;
  m_pHotCaption = m_pPressedCaption = nullptr;
  if (::GetCapture() == GetSafeHwnd()) ReleaseCapture();
  if (CKitTasksPanePage* old = GetPage(oldPage)) {
    for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
      auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
      if (group->m_pPage != old) continue;
      for (POSITION t = group->m_lstTasks.GetHeadPosition(); t;) {
        auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(t));
        // PlaceTaskWindows handles only the page shown, so the windows of the page being left have
        // to be hidden here. Otherwise they would stay on top of the new page.
        if (task->m_hwndTask != nullptr) ::ShowWindow(task->m_hwndTask, SW_HIDE);
      }
    }
  }
  UpdateTitles();
  OnActivePageChanged();
  UpdateNavigation();
  // The scroll position counts rows of the old page and means nothing on the new one. It is reset
  // before RepositionControls works out the new range.
  m_nScrollPos = 0;
  RepositionControls();
  LayoutTasks();
  Invalidate();
  UpdateWindow();
}

void CKitTasksPane::GoBack() {
  if (!CanGoBack()) return;
  // The position moves first and its old value is handed on, as MoveInHistory expects.
  const int old = m_nHistoryPos--;
  MoveInHistory(m_nHistoryPos, old);
}

void CKitTasksPane::GoForward() {
  if (!CanGoForward()) return;
  const int old = m_nHistoryPos++;
  MoveInHistory(m_nHistoryPos, old);
}

void CKitTasksPane::OnHistoryCommand(BOOL bBack) {
  CTasksPaneHistoryButton* history = bBack ? m_wndNavToolbar.m_pBackButton : m_wndNavToolbar.m_pForwardButton;
  // An item of the drop-down: that many steps at once.
  const int i = history != nullptr && history->TakeDropDownChoice() ? CKitPopupMenuBar::GetLastCommandIndex() : -1;
  const int last = static_cast<int>(m_arrHistory.GetSize()) - 1;
  // Item i means i + 1 steps. At position 3, item 1 of the Back list passes the test 1 < 3 and
  // leads to 3 - 2 = 1. An index too large for the history falls through to a single step.
  if (i >= 0 && (bBack ? i < m_nHistoryPos : i < last - m_nHistoryPos)) {
    const int old = m_nHistoryPos;
    m_nHistoryPos += bBack ? -(i + 1) : i + 1;
    MoveInHistory(m_nHistoryPos, old);
  } else if (bBack) {
    GoBack();
  } else {
    GoForward();
  }
}

BOOL CKitTasksPane::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nID < ID_BACK || nID > ID_OTHER_PAGES)
    return CKitDockingControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  // Answers for the navigation toolbar's buttons. Back and Forward follow the history position, so
  // they grey out at its two ends.
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    switch (nID) {
      case ID_BACK: ui->Enable(CanGoBack()); return TRUE;
      case ID_FORWARD: ui->Enable(CanGoForward()); return TRUE;
      case ID_CLOSE:
        if (auto* owner = DYNAMIC_DOWNCAST(CKitTasksPane, GetOwner())) ui->Enable(owner->CanBeClosed());
        return TRUE;
      default: return FALSE;  // a handler exists: enabled
    }
  }
  // Asked whether a handler exists; the commands themselves come as
  // WM_COMMAND to the window.
  return nCode == CN_COMMAND && pHandlerInfo != nullptr;
}

void CKitTasksPane::SetHistoryDropDowns(BOOL bEnable) {
  if (m_bHistoryDropDowns == bEnable) return;
  // The two kinds of toolbar use different button classes, so the toolbar is made again. The calls
  // after that fill the new lists and put the page name on the new page button.
  m_bHistoryDropDowns = bEnable;
  if (m_wndNavToolbar.GetSafeHwnd() == nullptr) return;
  m_wndNavToolbar.DestroyWindow();
  CreateNavigationToolbar();
  UpdateNavigation();
  UpdateTitles();
  RepositionControls();
}

void CKitTasksPane::GoHome() {
  // Page 0 is added to the history as a new step and the history is not rewound, so Back leads
  // from home to the page that was left.
  if (GetActivePage() != 0) SetActivePage(0);
}

void CKitTasksPane::GetPreviousPageNames(CStringList& lst) const {
  lst.RemoveAll();
  // Runs from the nearest entry to the oldest: with history 0, 2, 1 at position 2 the names are
  // those of pages 2 and 0.
  for (int i = m_nHistoryPos - 1; i >= 0; --i)
    if (CKitTasksPanePage* page = GetPage(m_arrHistory[i])) lst.AddTail(page->m_strName);
}

void CKitTasksPane::GetNextPageNames(CStringList& lst) const {
  lst.RemoveAll();
  for (int i = m_nHistoryPos + 1; i < m_arrHistory.GetSize(); ++i)
    if (CKitTasksPanePage* page = GetPage(m_arrHistory[i])) lst.AddTail(page->m_strName);
}

HMENU CKitTasksPane::BuildPagesMenu() {
  // The caller has to destroy the menu or attach it. Its items share one id and stand in the order
  // of the pages, so the position of the chosen item is the page index.
  HMENU menu = ::CreatePopupMenu();
  int index = 0;
  for (POSITION pos = m_lstPages.GetHeadPosition(); pos; ++index) {
    auto* page = static_cast<CKitTasksPanePage*>(m_lstPages.GetNext(pos));
    ::AppendMenu(menu, MF_STRING, ID_OTHER_PAGES, page->m_strName);
  }
  ::CheckMenuItem(menu, static_cast<UINT>(GetActivePage()), MF_BYPOSITION | MF_CHECKED);
  return menu;
}

void CKitTasksPane::UpdateNavigation() {
  // Attach would lose the old handle, so the old menu is destroyed first.
  if (m_menuPages.GetSafeHmenu() != nullptr) m_menuPages.DestroyMenu();
  m_menuPages.Attach(BuildPagesMenu());
  // The pointers are null when the buttons have no lists or the toolbar is not made yet.
  for (CTasksPaneHistoryButton* history : {m_wndNavToolbar.m_pBackButton, m_wndNavToolbar.m_pForwardButton})
    if (history != nullptr) history->UpdateDropDown();
  if (GetSafeHwnd() == nullptr) return;
  if (CKitCaptionButton* back = FindButtonByHit(HIT_BACK)) back->m_bEnabled = CanGoBack();
  if (CKitCaptionButton* forward = FindButtonByHit(HIT_FORWARD)) forward->m_bEnabled = CanGoForward();
}

// True when something around the pane shows the caption in its place: a tabbed bar as its parent's
// parent, or a mini frame made for several bars. The toolbar then takes over the navigation
// between pages.
BOOL CKitTasksPane::IsHostedWithoutOwnCaption() const {
  if (GetSafeHwnd() == nullptr) return FALSE;
  CWnd* parent = GetParent();
  if (parent != nullptr && parent->GetParent() != nullptr &&
      parent->GetParent()->IsKindOf(RUNTIME_CLASS(CKitBaseTabbedBar)))
    return TRUE;
  // A mini frame holding several bars has no caption of the pane's own.
  return GetParentMiniFrame(TRUE) != nullptr && (GetStyle() & CBRS_FLOAT_MULTI) != 0;
}

void CKitTasksPane::UpdateTitles() {
  CString title = m_strCaption;
  // With one page, no toolbar and a caption of its own, the pane shows the name of the page. In
  // the other cases it shows the pane's caption, and the page name is on the toolbar's button.
  if (!m_bShowNavToolbar && !IsHostedWithoutOwnCaption() && GetPageCount() < 2)
    if (CKitTasksPanePage* page = GetPage(GetActivePage())) title = page->m_strName;
  if (GetSafeHwnd() == nullptr) return;
  CString current;
  GetWindowText(current);
  // Set only when it differs, which spares a WM_SETTEXT and a flicker of the caption on calls that
  // change nothing.
  if (current != title) CWnd::SetWindowText(title);
  if (m_wndNavToolbar.GetSafeHwnd() != nullptr) {
    CKitTasksPanePage* page = GetPage(GetActivePage());
    for (int i = 0; i < m_wndNavToolbar.GetCount(); ++i)
      if (auto* menu = DYNAMIC_DOWNCAST(CTasksPaneMenuButton, m_wndNavToolbar.GetButton(i)); menu && page)
        menu->m_strText = page->m_strName;
    m_wndNavToolbar.Invalidate();
  }
  // The caption is part of the non-client area. SWP_FRAMECHANGED makes the system work that area
  // out and paint it again, and the WM_NCPAINT that follows also brings the navigation buttons up
  // to date. A floating pane's caption belongs to its mini frame.
  if (CWnd* frame = GetParentMiniFrame(TRUE))
    frame->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  else
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void CKitTasksPane::SetNavigationToolbar(BOOL bShow, UINT uiBitmap, CSize sizeImage, CSize sizeButton) {
  const UINT oldBitmap = m_uiNavBitmap;
  m_bShowNavToolbar = bShow;
  m_uiNavBitmap = uiBitmap;
  m_sizeNavImage = sizeImage;
  m_sizeNavButton = sizeButton;
  if (m_wndNavToolbar.GetSafeHwnd() != nullptr && uiBitmap != oldBitmap) LoadNavigationImages();
  m_wndNavToolbar.EnableLargeIcons(FALSE);
  UpdateTitles();
}

void CKitTasksPane::LoadNavigationImages() {
  // A toolbar made again, or given another bitmap, starts from an empty strip.
  m_wndNavToolbar.m_OwnImages.Clear();
  // The default images are 16 by 16, or 12 by 12 where high colour images cannot be used. A button
  // is 4 larger each way, so 20 by 20 or 16 by 16.
  CSize image = globalData.CanUseHighColorImages() ? CSize(16, 16) : CSize(12, 12);
  CSize button = image + CSize(4, 4);
  if (m_uiNavBitmap != 0) {
    if (m_sizeNavImage != CSize(0, 0)) {
      image = m_sizeNavImage;
      // A bitmap given by the caller may bring its own sizes. An image of 24 by 24 with no button
      // size gives buttons of 28 by 28.
      button = m_sizeNavButton != CSize(0, 0) ? m_sizeNavButton : image + CSize(4, 4);
    }
    // The sizes are set before the bitmap is loaded, in both branches, so that they are in place
    // when the strip is read.
    m_wndNavToolbar.SetLockedSizes(button, image);
    const BOOL loaded = m_wndNavToolbar.LoadBitmapImages(m_uiNavBitmap, 0, 0, TRUE);
    NV_ASSERT(loaded, "the navigation toolbar's bitmap exists");
  } else {
    m_wndNavToolbar.SetLockedSizes(button, image);
    CKitLocalResource framework;
    m_wndNavToolbar.LoadBitmapImages(globalData.CanUseHighColorImages() ? 17052 : 17019, 0, 0, TRUE);
  }
}

BOOL CKitTasksPane::CreateNavigationToolbar() {
  if (GetSafeHwnd() == nullptr) return FALSE;
  if (!m_wndNavToolbar.Create(this,
                              WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                  CBRS_HIDE_INPLACE,
                              1))
    return FALSE;
  m_wndNavToolbar.SetBarStyle(m_wndNavToolbar.GetBarStyle() & ~CBRS_GRIPPER);
  // As owner the pane gets the toolbar's questions about states, and with routing through the
  // frame turned off the commands come to OnPaneCommand.
  m_wndNavToolbar.SetOwner(this);
  m_wndNavToolbar.SetRouteCommandsViaFrame(FALSE);
  LoadNavigationImages();
  m_wndNavToolbar.m_bLocked = TRUE;
  const CString back = FrameworkText(ID_BACK, "Back"), forward = FrameworkText(ID_FORWARD, "Forward"),
                home = FrameworkText(ID_HOME, "Home"), close = FrameworkText(ID_CLOSE, "Close");
  // Cleared before the old buttons are removed, so they do not point to buttons that are gone.
  // They stay null when the buttons have no lists or when an insertion fails, and their users test
  // for that.
  m_wndNavToolbar.m_pBackButton = m_wndNavToolbar.m_pForwardButton = nullptr;
  m_wndNavToolbar.RemoveAllButtons();
  if (m_bHistoryDropDowns) {
    for (auto [id, image, text] : {std::tuple{ID_BACK, 0, back}, std::tuple{ID_FORWARD, 1, forward}}) {
      auto* history = new CTasksPaneHistoryButton(id, image, text);
      // A button that was not inserted does not belong to the toolbar, so it is deleted here and
      // its pointer stays null.
      if (m_wndNavToolbar.InsertButton(history) < 0) {
        delete history;
        continue;
      }
      history->SetMessageWnd(this);
      (id == ID_BACK ? m_wndNavToolbar.m_pBackButton : m_wndNavToolbar.m_pForwardButton) = history;
    }
  } else {
    m_wndNavToolbar.InsertButton(new CTasksPaneNavigateButton(ID_BACK, 0, back));
    m_wndNavToolbar.InsertButton(new CTasksPaneNavigateButton(ID_FORWARD, 1, forward));
  }
  m_wndNavToolbar.InsertButton(new CTasksPaneNavigateButton(ID_HOME, 2, home));
  m_wndNavToolbar.InsertSeparator();
  auto* menu = new CTasksPaneMenuButton(m_menuPages.GetSafeHmenu());
  // The button shows the name of the active page, not an image. The text set here is replaced by
  // UpdateTitles.
  menu->m_bShowText = TRUE;
  menu->m_bShowImage = FALSE;
  menu->m_bLocked = TRUE;
  menu->m_strText = "Tasks Pane";
  menu->SetMessageWnd(this);
  m_wndNavToolbar.InsertButton(menu);
  m_wndNavToolbar.InsertButton(new CTasksPaneNavigateButton(ID_CLOSE, 3, close));
  return TRUE;
}

// ---------------------------------------------------------------- caption buttons

void CKitTasksPane::SetCaptionButtons() {
  CKitDockingControlBar::SetCaptionButtons();
  // Added after those of the base class. GetButtonTooltip counts on this order: back, forward,
  // pages.
  m_arrCaptionButtons.Add(new CKitCaptionButton(HIT_BACK, TRUE));
  m_arrCaptionButtons.Add(new CKitCaptionButton(HIT_FORWARD, TRUE));
  auto* pages = new CKitCaptionMenuButton(HIT_PAGES, FALSE);
  pages->m_bSystemTracking = CKitContextMenuLink::Get() == nullptr;
  m_arrCaptionButtons.Add(pages);
}

void CKitTasksPane::OnCaptionButtonPressed(UINT nHit) {
  CKitDockingControlBar::OnCaptionButtonPressed(nHit);
  switch (nHit) {
    case HIT_BACK: GoBack(); break;
    case HIT_FORWARD: GoForward(); break;
    case HIT_PAGES:
      if (auto* button = DYNAMIC_DOWNCAST(CKitCaptionMenuButton, FindButtonByHit(HIT_PAGES))) {
        // While the menu is open the flag keeps OnTrackCaptionButtons and
        // StopCaptionButtonsTracking from reaching the base class, so mouse moves do not change
        // the button under the open menu.
        m_bPagesMenuShown = TRUE;
        ShowPagesMenu(button, this);
        m_bPagesMenuShown = FALSE;
      }
      break;
    default: break;
  }
}

BOOL CKitTasksPane::GetButtonTooltip(UINT nTool, CString& strText) const {
  // The numbers are those of the tools, and 4 to 6 follow the order in which SetCaptionButtons
  // adds its three buttons. A button added before them would shift the numbers.
  switch (nTool) {
    case 4: strText = FrameworkText(ID_BACK, "Back"); return TRUE;
    case 5: strText = FrameworkText(ID_FORWARD, "Forward"); return TRUE;
    case 6: strText = FrameworkText(ID_OTHER_PAGES, "Other Task Panes"); return TRUE;
    default: return CKitDockingControlBar::GetButtonTooltip(nTool, strText);
  }
}

void CKitTasksPane::OnTrackCaptionButtons(CPoint ptScreen) {
  if (!m_bPagesMenuShown) CKitDockingControlBar::OnTrackCaptionButtons(ptScreen);
}

void CKitTasksPane::StopCaptionButtonsTracking() {
  if (!m_bPagesMenuShown) CKitDockingControlBar::StopCaptionButtonsTracking();
}

void CKitTasksPane::ShowPagesMenu(CKitCaptionMenuButton* pButton, CWnd* pWndOwner) {
  if (pButton == nullptr || pWndOwner == nullptr) return;
  // Each page gets a command of its own, so the choice is read from the
  // command the menu returns, whoever tracked it.
  HMENU menu = ::CreatePopupMenu();
  int index = 0;
  for (POSITION pos = m_lstPages.GetHeadPosition(); pos; ++index) {
    auto* page = static_cast<CKitTasksPanePage*>(m_lstPages.GetNext(pos));
    ::AppendMenu(menu, MF_STRING | (index == GetActivePage() ? MF_CHECKED : 0), ID_FIRST_PAGE + index,
                 page->m_strName);
  }
  pButton->ShowMenu(menu, pWndOwner);
  ::DestroyMenu(menu);
  // The command minus ID_FIRST_PAGE is the page: the id plus 2 shows page 2. Closing the menu
  // without a choice must leave a command outside the range. The count is asked after the menu has
  // closed, as it may have changed meanwhile.
  const UINT command = pButton->m_nLastCommand;
  if (command >= ID_FIRST_PAGE && command < ID_FIRST_PAGE + static_cast<UINT>(GetPageCount()))
    SetActivePage(static_cast<int>(command - ID_FIRST_PAGE));
}

// The caption's navigation buttons show exactly while there are pages to
// move between and no toolbar does it.
static void UpdateNavigationButtons(CKitTasksPane* pane) {
  const BOOL hide = pane->GetPageCount() < 2 || pane->IsNavigationToolbarShown();
  for (UINT hit : {CKitTasksPane::HIT_BACK, CKitTasksPane::HIT_FORWARD, CKitTasksPane::HIT_PAGES})
    if (CKitCaptionButton* button = pane->FindButtonByHit(hit)) button->m_bHidden = hide;
  if (CKitCaptionButton* back = pane->FindButtonByHit(CKitTasksPane::HIT_BACK)) back->m_bEnabled = pane->CanGoBack();
  if (CKitCaptionButton* forward = pane->FindButtonByHit(CKitTasksPane::HIT_FORWARD))
    forward->m_bEnabled = pane->CanGoForward();
}

// ---------------------------------------------------------------- layout

void CKitTasksPane::RepositionControls() {
  // Divides the client area from the outside in: the toolbar takes a strip at the top, then the
  // scroll bar a strip at the right or the scroll buttons strips at top and bottom. What is left
  // becomes m_rectTasksArea, from which LayoutTasks starts.
  if (GetSafeHwnd() == nullptr) return;
  CRect rc;
  GetClientRect(rc);
  const CRect oldToolbar = m_rectNavToolbar;
  // The toolbar needs at least two pages to move between. It also appears when the pane's caption
  // is shown by something else, because the caption's own buttons cannot be used there.
  if ((m_bShowNavToolbar || IsHostedWithoutOwnCaption()) && GetPageCount() >= 2 &&
      m_wndNavToolbar.GetSafeHwnd() != nullptr) {
    const int h = m_wndNavToolbar.CalcFixedLayout(FALSE, TRUE).cy;
    m_rectNavToolbar = CRect(rc.left, rc.top, rc.right, rc.top + h);
    rc.top += h;
    m_wndNavToolbar.SetWindowPos(nullptr, m_rectNavToolbar.left, m_rectNavToolbar.top, m_rectNavToolbar.Width(), h,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndNavToolbar.ShowWindow(SW_SHOWNORMAL);
  } else {
    m_rectNavToolbar.SetRectEmpty();
    if (m_wndNavToolbar.GetSafeHwnd() != nullptr) m_wndNavToolbar.ShowWindow(SW_HIDE);
  }
  // Set before the scroll range is worked out, since UpdateScrollInfo measures against this
  // rectangle. It is narrowed below once it is known whether anything scrolls.
  m_rectTasksArea = rc;
  UpdateScrollInfo();
  if (m_wndScrollBar.GetSafeHwnd() != nullptr) {
    m_wndScrollBar.EnableWindow(!m_bScrollButtons);
    if (!m_bScrollButtons && m_nScrollMax > 0) {
      const int w = ::GetSystemMetrics(SM_CXHSCROLL);
      m_rectTasksArea.right -= w;
      rc.right -= w;
      m_wndScrollBar.SetWindowPos(nullptr, rc.right, rc.top, w, rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      m_wndScrollBar.ShowWindow(SW_SHOW);
    } else {
      m_wndScrollBar.ShowWindow(SW_HIDE);
    }
  }
  const CRect oldUp = m_rectScrollUp, oldDown = m_rectScrollDown;
  m_rectScrollUp.SetRectEmpty();
  m_rectScrollDown.SetRectEmpty();
  if (m_bScrollButtons) {
    if (CanScrollUp()) {
      // With top 0 and a button height of 18 the button covers 1 to 19 and the tasks start at 19.
      // At the bottom, with a lower edge of 300, it covers 282 to 300 and the tasks end at 281, a
      // gap of one pixel.
      m_rectScrollUp = CRect(rc.left, rc.top + 1, rc.right, rc.top + 1 + m_nScrollButtonHeight);
      rc.top += m_nScrollButtonHeight + 1;
    }
    if (CanScrollDown()) {
      m_rectScrollDown = CRect(rc.left, rc.bottom - m_nScrollButtonHeight, rc.right, rc.bottom);
      rc.bottom -= m_nScrollButtonHeight + 1;
    }
    m_rectTasksArea = rc;
  }
  // Both the old and the new place are repainted, as one may show what the other has uncovered. If
  // nothing moved, nothing is drawn, which keeps scrolling and resizing calm.
  if (oldToolbar != m_rectNavToolbar) {
    InvalidateRect(oldToolbar);
    InvalidateRect(m_rectNavToolbar);
    UpdateWindow();
  }
  if (oldUp != m_rectScrollUp || oldDown != m_rectScrollDown) {
    InvalidateRect(oldUp);
    InvalidateRect(m_rectScrollUp);
    InvalidateRect(oldDown);
    InvalidateRect(m_rectScrollDown);
    UpdateWindow();
  }
}

void CKitTasksPane::UpdateScrollInfo() {
  if (m_wndScrollBar.GetSafeHwnd() == nullptr) return;
  // The row height is a by-product of a layout. It stays 0 when there are no groups or no room,
  // and then there is nothing to scroll.
  if (m_nRowHeight == 0) {
    LayoutTasks(TRUE);  // measures the row height
  }
  if (m_nRowHeight == 0) {
    m_nScrollPage = m_nScrollMax = m_nScrollPos = 0;
  } else {
    int h = m_rectTasksArea.Height();
    if (m_bScrollButtons) h -= m_nScrollButtonHeight + 1;
    if ((m_bShowNavToolbar || IsHostedWithoutOwnCaption()) && GetPageCount() >= 2) h += m_rectNavToolbar.Height();
    // Scrolling counts in rows. With a height of 200, rows of 16 and content of 400, the page is
    // 200 / 16 - 1 = 11 and the maximum 400 / 16 - 1 = 24.
    m_nScrollPage = h / m_nRowHeight - 1;
    const int total = LayoutTasks(TRUE);
    // All of it fits, so scrolling is switched off and the position goes back to the top.
    if (total == 0 || total <= h) {
      m_nScrollPage = m_nScrollMax = m_nScrollPos = 0;
    } else {
      m_nScrollMax = total / m_nRowHeight - 1;
    }
    // The last position is the maximum less the page plus one, as for a system scroll bar: 24 - 11
    // + 1 = 14 in the example. This also pulls the position back when tasks were removed or the
    // pane grew.
    m_nScrollPos = std::min(std::max(m_nScrollPos, 0), std::max(0, m_nScrollMax - m_nScrollPage + 1));
  }
  if (!m_bScrollButtons) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = m_nScrollMax;
    info.nPage = static_cast<UINT>(std::max(0, m_nScrollPage));
    info.nPos = m_nScrollPos;
    m_wndScrollBar.SetScrollInfo(&info, TRUE);
  }
  m_wndScrollBar.EnableScrollBar(!m_bScrollButtons && m_nScrollMax > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

BOOL CKitTasksPane::IsGroupCollapsedNow(const CKitTasksGroup* pGroup) const {
  // A group counts as collapsed only if the pane allows it and the group has a caption to open it
  // again. While its closing is animated it still counts as open, so its shrinking part is
  // painted.
  return m_bCollapsible && pGroup->m_bCollapsed && !pGroup->m_strName.IsEmpty() &&
         !(pGroup == m_pAnimatedGroup && m_nAnimationOffset > 0);
}

BOOL CKitTasksPane::IsOnShownPage(const CKitTasksGroup* pGroup) const {
  return pGroup->m_pPage != nullptr && pGroup->m_pPage == GetPage(GetActivePage());
}

// What laying out the groups and their tasks shares: the metrics (the
// pane's overrides, else the look's), the area inside the margins, the
// measuring DC and the running top of the next row.
struct CKitTasksPane::TasksLayout {
  CDC& dc;
  BOOL bMeasureOnly;
  CRect rect;
  int marginVert = 0, groupSpacing = 0, captionMin = 0, captionTop = 0;
  int taskIndent = 0, iconGap = 0, taskSpacing = 0;
  CSize border{0, 0};
  int y = 0;
};

int CKitTasksPane::LayoutTasks(BOOL bMeasureOnly) {
  // Each frame would have to travel over the connection, so the animation is turned off in a
  // remote session. A session may become remote while the program runs, which is why it is asked
  // at each layout.
  if (globalData.bIsRemoteSession) m_bAnimateCollapse = FALSE;
  // The result 0 means no content or no place for it. UpdateScrollInfo takes it as nothing to
  // scroll.
  if (GetSafeHwnd() == nullptr || m_lstGroups.IsEmpty() || m_rectTasksArea.left < 0 || m_rectTasksArea.top < 0 ||
      m_rectTasksArea.Width() <= 0 || m_rectTasksArea.Height() <= 0)
    return 0;
  CClientDC dc(this);
  TasksLayout t{dc, bMeasureOnly, m_rectTasksArea};
  ReadTasksMetrics(t);
  CFont* oldFont = dc.SelectObject(&m_fontBold);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  // A row is as high as the bold font or the icons, whichever is more. It is the unit of scrolling
  // and of the animation.
  const int rowHeight = std::max<int>(tm.tmHeight, m_sizeTaskIcon.cy);
  // The sum is built up again by LayoutGroup. A measuring pass leaves it alone, because the
  // animation step still needs the value of the last real layout.
  if (!bMeasureOnly) m_nAnimationHidden = 0;
  m_nRowHeight = rowHeight;
  // Starts above the area by the rows scrolled away, so rectangles out of view get coordinates
  // outside it. TaskFromPoint and the painting have to sort those out.
  t.y = t.rect.top - m_nScrollPos * rowHeight;
  t.border = GetGroupBorder();
  CKitTasksGroup* last = nullptr;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (!IsOnShownPage(group)) continue;
    last = group;
    LayoutGroup(t, group);
  }
  dc.SelectObject(oldFont);
  if (!bMeasureOnly) {
    // Only a page that does not scroll has spare room below its last group.
    if (last != nullptr && last->m_bBottom && !last->m_lstTasks.IsEmpty() && m_nScrollMax == 0)
      MoveGroupToBottom(last, t.rect.bottom);
    // Comes last, when the rectangles are final, including those moved to the bottom.
    PlaceTaskWindows();
  }
  // The lower end of the content as if it were not scrolled, with the gap after the last group
  // taken off. With a margin of 12, a caption of 20, tasks of 60, a gap of 15 and 3 rows of 16
  // scrolled: y runs from -36 to 59, and 59 - 15 + 48 + 12 = 104.
  return t.y - t.groupSpacing + m_nScrollPos * rowHeight + t.marginVert;
}

void CKitTasksPane::ReadTasksMetrics(TasksLayout& t) const {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  t.marginVert = Metric(m_nMarginVert, look->GetTasksPaneVertMargin());
  const int marginHorz = Metric(m_nMarginHorz, look->GetTasksPaneHorzMargin());
  t.groupSpacing = Metric(m_nGroupSpacing, look->GetTasksPaneGroupVertOffset());
  t.captionMin = Metric(m_nCaptionMinHeight, look->GetTasksPaneGroupCaptionHeight());
  t.captionTop = Metric(m_nCaptionTextTop, look->GetTasksPaneGroupCaptionVertOffset());
  t.taskIndent = Metric(m_nTaskIndent, look->GetTasksPaneTaskHorzOffset());
  t.iconGap = Metric(m_nIconTextGap, look->GetTasksPaneIconHorzOffset());
  t.taskSpacing = Metric(m_nTaskSpacing, look->GetTasksPaneIconVertOffset());
  // A tool box needs some room above its caption text, and a caption at least 18 high unless the
  // pane set its own value; -1 marks a value that is not set.
  if (IsToolBoxStyle()) {
    t.captionTop = std::max(t.captionTop, 5);
    if (m_nCaptionMinHeight == -1) t.captionMin = 18;
  }
  // From here on the rectangle lies inside the margins. LayoutTasks takes its starting top from
  // it, so this has to run before the first group.
  t.rect.DeflateRect(marginHorz, t.marginVert);
}

// A group: its caption (below a tall icon), then its tasks unless it is
// collapsed; the animated group is cut at the animation's offset.
void CKitTasksPane::LayoutGroup(TasksLayout& t, CKitTasksGroup* group) {
  const CRect& rect = t.rect;
  int caption = 0;
  if (!group->m_strName.IsEmpty()) {
    CFont* old = t.dc.SelectObject(&globalData.fontBold);
    // The text height plus the offset above it, but not less than the minimum: text of 13 with an
    // offset of 7 gives 20, which a minimum of 25 raises to 25. A group without a name has no
    // caption and takes no room here.
    caption = std::max<int>(t.dc.GetTextExtent(group->m_strName).cy + t.captionTop, t.captionMin);
    t.dc.SelectObject(old);
  }
  // An icon taller than the caption pushes it down by the difference: 32 against 25 adds 7. A pane
  // too narrow for the icon beside the caption skips this.
  if (group->m_hIcon != nullptr && group->m_sizeIcon.cx < rect.Width() - caption && group->m_sizeIcon.cy > caption)
    t.y += group->m_sizeIcon.cy - caption;
  const CRect rectCaption(rect.left, t.y, rect.right, t.y + caption);
  t.y += caption;
  const int bodyTop = t.y;
  const BOOL animated = group == m_pAnimatedGroup && !t.bMeasureOnly;
  // A measuring pass looks at the state the group will end in, not at the running animation. The
  // scroll range is therefore right from the first step and does not change with each frame.
  const BOOL collapsed = m_bCollapsible && group->m_bCollapsed && !group->m_strName.IsEmpty() &&
                         !(group == m_pAnimatedGroup && m_nAnimationOffset > 0 && !t.bMeasureOnly);
  if (!t.bMeasureOnly) group->m_rectCaption = rectCaption;
  if (collapsed) {
    if (!t.bMeasureOnly) {
      // The body gets no height, so painting and the animation see it as empty.
      group->m_rectTasks = CRect(rect.left, t.y - 1, rect.right, t.y - 1);
      for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
        auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
        // Emptied so that a hidden task cannot be hit. A window task keeps its rectangle, since
        // PlaceTaskWindows hides its window by the state of the group.
        if (task->m_hwndTask == nullptr) task->m_rect.SetRectEmpty();
      }
    }
    t.y += t.groupSpacing;
    return;
  }
  // A gap is due before the first task and again after a window task. A label adds the gap below
  // itself and clears the flag, so two labels in a row are not set apart twice.
  BOOL gapPending = TRUE;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    if (task->m_hwndTask != nullptr) {
      LayoutTaskWindow(t, task, gapPending);
    } else if (!task->m_bVisible) {
      if (!t.bMeasureOnly) task->m_rect.SetRectEmpty();
    } else {
      LayoutTaskLabel(t, task, gapPending);
    }
    // Cuts the body at the height the animation has reached. With the body at 100, an offset of 32
    // and a task that ends at 148, y goes back to 132, the task's rectangle ends at 131 at most
    // and 16 is added to the hidden part. Later tasks add their whole height.
    if (animated && t.y > bodyTop + m_nAnimationOffset) {
      const int cut = bodyTop + std::max(m_nAnimationOffset, 0);
      task->m_rect.bottom = std::max(task->m_rect.top, std::min<LONG>(task->m_rect.bottom, cut - 1));
      m_nAnimationHidden += t.y - cut;
      t.y = cut;
    }
  }
  if (!t.bMeasureOnly) group->m_rectTasks = CRect(rect.left, bodyTop, rect.right, t.y);
  t.y += t.groupSpacing;
}

// A task that is a window: as high as it asks, clipped to the tasks area.
void CKitTasksPane::LayoutTaskWindow(TasksLayout& t, CKitTask* task, BOOL& gapPending) {
  NV_ASSERT(task->m_hwndTask != nullptr, "only a window task is laid out as one");
  if (gapPending && task->m_bVisible) t.y += m_bOffsetTaskWindows ? t.taskSpacing : t.border.cy;
  CRect r = t.rect;
  // Computes the window's full extent first and then clips it. A hidden window task gets no
  // height.
  r.bottom = t.y + (task->m_bVisible ? task->m_nWindowHeight : 0);
  r.top = std::max<int>(m_rectTasksArea.top + 1, t.y);
  // The part scrolled off above, so it is taken before the lower edge is clipped. With y at -20, a
  // height of 100 and the area's top at 0, the window runs from 1 to 80 and 21 is hidden.
  const int hidden = task->m_nWindowHeight - r.Height();
  r.bottom = std::min<int>(m_rectTasksArea.bottom, r.bottom);
  const int inset = m_bOffsetTaskWindows ? t.taskIndent : t.border.cx;
  r.DeflateRect(inset, 0);
  if (!t.bMeasureOnly) {
    task->m_rect = r;
    // In a tool box the window is placed at its visible part, so its contents are scrolled by the
    // hidden height to match. Without that it would show its first rows again at each position.
    if (IsToolBoxStyle()) ScrollTaskWindow(task->m_hwndTask, r.IsRectEmpty() ? 0 : hidden);
  }
  if (task->m_bVisible) {
    // The full height counts, not the clipped one, or the tasks below would slide as the window
    // leaves the view.
    t.y += task->m_nWindowHeight + (m_bOffsetTaskWindows ? t.taskSpacing : t.border.cy);
    gapPending = TRUE;
  }
}

// A shown task that is a label: as high as its text (wrapped where the
// pane wraps it) and at least its icon.
void CKitTasksPane::LayoutTaskLabel(TasksLayout& t, CKitTask* task, BOOL& gapPending) {
  const CRect& rect = t.rect;
  if (gapPending) t.y += t.taskSpacing;
  // A task without a command is plain text and follows the setting for labels; one with a command
  // follows the setting for tasks.
  const BOOL wrap = task->m_uiCommandID == 0 ? m_bWrapLabels : m_bWrapTasks;
  CFont* old = t.dc.SelectObject(&globalData.fontUnderline);
  int h = 0;
  if (wrap) {
    // Wrapped text has the width left between the indents, less the icon and its gap. DT_CALCRECT
    // only measures and gives back the height.
    CRect measure(rect.left + t.taskIndent + m_sizeTaskIcon.cx + t.iconGap, 0, rect.right - t.taskIndent, 0);
    h = t.dc.DrawText(task->m_strName, measure, DT_CALCRECT | DT_WORDBREAK);
  } else {
    // A task with an empty name is measured as a blank, so it keeps the height of a line.
    h = t.dc.GetTextExtent(task->m_strName.IsEmpty() ? CString(" ") : task->m_strName).cy;
  }
  t.dc.SelectObject(old);
  // A separator is a task that was made with a null name. It is at least 10 high, and higher if
  // its text or the icons ask for more.
  if (task->m_bSeparator) h = std::max(h, 10);
  h = std::max<int>(h, m_sizeTaskIcon.cy);
  // The right edge is not allowed left of the left one, so a very narrow pane gives an empty
  // rectangle and not a reversed one.
  if (!t.bMeasureOnly)
    task->m_rect = CRect(rect.left + t.taskIndent, t.y, std::max(rect.left + t.taskIndent, rect.right - t.taskIndent),
                         t.y + h);
  t.y += h + t.taskSpacing;
  gapPending = FALSE;
}

// A bottom group with a shown task sits at the bottom of the area.
void CKitTasksPane::MoveGroupToBottom(CKitTasksGroup* group, int nBottom) {
  // A group whose tasks are hidden would leave a bare caption at the bottom, so it stays where it
  // is.
  BOOL anyVisible = FALSE;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos && !anyVisible;)
    anyVisible = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos))->m_bVisible;
  // The free space below the group: a lower edge of 400 and tasks that end at 250 move it down by
  // 150. Without free space the group is left in the normal flow.
  const int d = nBottom - group->m_rectTasks.bottom;
  if (!anyVisible || d <= 0) return;
  for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
    auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
    if (task->m_bVisible) task->m_rect.OffsetRect(0, d);
  }
  group->m_rectCaption.OffsetRect(0, d);
  group->m_rectTasks.OffsetRect(0, d);
}

// The task windows of the page shown go where the layout put them, or hide.
void CKitTasksPane::PlaceTaskWindows() {
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (!IsOnShownPage(group)) continue;
    const BOOL collapsed = IsGroupCollapsedNow(group);
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t;) {
      auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(t));
      // The window belongs to the caller unless the task owns it, so it may have been destroyed
      // without the pane being told.
      if (task->m_hwndTask == nullptr || !::IsWindow(task->m_hwndTask)) continue;
      // An empty rectangle means the window is scrolled fully out of view. It is hidden so that it
      // does not cover the toolbar or take the focus there.
      if (collapsed || !task->m_bVisible || task->m_rect.IsRectEmpty()) {
        ::ShowWindow(task->m_hwndTask, SW_HIDE);
      } else {
        ::SetWindowPos(task->m_hwndTask, nullptr, task->m_rect.left, task->m_rect.top, task->m_rect.Width(),
                       task->m_rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(task->m_hwndTask, SW_SHOWNOACTIVATE);
      }
    }
  }
}

// ---------------------------------------------------------------- painting

void CKitTasksPane::FillBackground(CDC* pDC, CRect rect) {
  CKitVisualManager::GetInstance()->OnFillTasksPaneBackground(pDC, rect);
}

void CKitTasksPane::DrawContents(CDC* pDC, CRect rect) {
  CRect background = m_rectTasksArea;
  // The background starts as far above the area as the content is scrolled. A shading drawn over
  // this rectangle thus moves along with the tasks.
  background.top -= m_nScrollPos * m_nRowHeight;
  FillBackground(pDC, background);
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitTabsLook* tabLook = CKitTabsLook::GetInstance();
  const CSize border = GetGroupBorder();
  // Only what lies in the part being painted is drawn: a long page has
  // most of its groups and tasks scrolled out of view.
  CRect visible = rect;
  CRect clipBox;
  if (pDC->GetClipBox(clipBox) != ERROR) visible &= clipBox;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (!IsOnShownPage(group)) continue;
    CRect whole;
    whole.UnionRect(group->m_rectCaption, group->m_rectTasks);
    if (!CRect().IntersectRect(whole, visible)) continue;
    if (IsGroupCollapsedNow(group) || (group->m_bCollapsed && !group->m_strName.IsEmpty() && !m_bCollapsible &&
                                       FALSE)) {
      if (!group->m_rectCaption.IsRectEmpty())
        tabLook->OnDrawTasksGroupCaption(pDC, group, group == m_pHotCaption, FALSE, m_bCollapsible);
      continue;
    }
    // Painted from back to front: the inside of the group, its caption, the border, then the tasks
    // on top.
    if (!group->m_rectTasks.IsRectEmpty()) look->OnFillTasksGroupInterior(pDC, group->m_rectTasks, FALSE);
    if (!group->m_rectCaption.IsRectEmpty())
      tabLook->OnDrawTasksGroupCaption(pDC, group, group == m_pHotCaption, FALSE, m_bCollapsible);
    if (!group->m_rectTasks.IsRectEmpty() && (border.cx > 0 || border.cy > 0))
      look->OnDrawTasksGroupAreaBorder(pDC, group->m_rectTasks, group->m_bSpecial, group->m_strName.IsEmpty());
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t;) {
      auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(t));
      // A window task paints itself, and an empty rectangle belongs to a task that is hidden or
      // cut off by the animation.
      if (!task->m_bVisible || task->m_hwndTask != nullptr || task->m_rect.IsRectEmpty()) continue;
      if (!CRect().IntersectRect(task->m_rect, visible)) continue;
      CRgn clip;
      clip.CreateRectRgnIndirect(task->m_rect);
      // Keeps text and icon inside the task's rectangle, which matters when the animation has cut
      // the rectangle short. The region is taken off again before the next group is drawn.
      pDC->SelectClipRgn(&clip);
      tabLook->OnDrawTask(pDC, task, &m_imlTaskIcons, task == m_pHotTask, FALSE);
      pDC->SelectClipRgn(nullptr);
    }
  }
  // The toolbar is a child window, so it is asked to draw itself after the pane.
  if (m_bShowNavToolbar && m_wndNavToolbar.GetSafeHwnd() != nullptr) {
    m_wndNavToolbar.Invalidate();
    m_wndNavToolbar.UpdateWindow();
  }
  if (m_bScrollButtons) {
    if (CanScrollUp()) look->OnDrawScrollButtons(pDC, m_rectScrollUp, 1, CMenuImages::GlyphArrowUp, m_nScrollDirection < 0);
    if (CanScrollDown())
      look->OnDrawScrollButtons(pDC, m_rectScrollDown, 1, CMenuImages::GlyphArrowDown, m_nScrollDirection > 0);
  }
}

CFont* CKitTasksPane::SelectPaneFont(CDC* pDC) {
  // The old font is returned, and the caller has to select it back before the device context goes.
  HFONT font = m_hFont != nullptr ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return pDC->SelectObject(CFont::FromHandle(font));
}

void CKitTasksPane::OnPaintMessage() {
  CPaintDC paint(this);
  // Drawing goes to memory and appears in one piece, which together with the empty WM_ERASEBKGND
  // avoids flicker. It is declared after the paint DC and so destroyed before it, while there is
  // still something to copy to.
  CKitMemDC memDC(paint, this);
  CRect client;
  GetClientRect(client);
  CFont* old = SelectPaneFont(&memDC.GetDC());
  DrawContents(&memDC.GetDC(), client);
  memDC.GetDC().SelectObject(old);
}

void CKitTasksPane::NotifyAccessibleFocus(int nGroup, int nTask) {
  // Does nothing unless accessibility is in use. The details are kept in m_pAccTask, since a
  // screen reader asks for them later through WM_GETOBJECT.
  if (!globalData.IsAccessibilitySupport() || nGroup < 0 || nGroup >= GetGroupCount()) return;
  CKitTask* task = GetTask(nGroup, nTask);
  if (task == nullptr) return;
  if (!m_pAccTask) m_pAccTask = std::make_unique<AccTask>();
  m_pAccTask->nTaskIndex = nTask;
  m_pAccTask->nGroupIndex = nGroup;
  m_pAccTask->strText = task->m_strName;
  globalData.NotifyWinEvent(kEventObjectFocus, GetSafeHwnd(), OBJID_CLIENT, 0);
}

// ---------------------------------------------------------------- animation

void CKitTasksPane::StartAnimation(CKitTasksGroup* pGroup) {
  // To be called after m_bCollapsed was switched but before the next layout: a closing group
  // starts from its open height, which is still in m_rectTasks and which the layout would replace.
  // An opening group starts at 0 and grows.
  m_pAnimatedGroup = pGroup;
  m_bAnimationCollapsing = pGroup->m_bCollapsed;
  m_nAnimationOffset = pGroup->m_bCollapsed ? pGroup->m_rectTasks.Height() : 0;
  SetTimer(TIMER_ANIMATION, 30, nullptr);
  s_nLastAnimationTick = ::GetTickCount();
}

void CKitTasksPane::OnAnimationStep() {
  // The timer outlives the animation by one tick: the last step only clears the group, and this
  // branch stops the timer.
  if (m_pAnimatedGroup == nullptr || m_nRowHeight == 0) {
    KillTimer(TIMER_ANIMATION);
    m_pAnimatedGroup = nullptr;
    return;
  }
  const DWORD now = ::GetTickCount();
  // The steps follow the time that has passed, not the number of ticks, so a slow paint does not
  // stretch the animation. After 30 ms it is one step, after 45 ms the rounding gives two.
  int steps = static_cast<int>((now - s_nLastAnimationTick) / 30.0 + 0.5);
  const int rows = static_cast<int>(static_cast<double>(m_nAnimationOffset + m_nAnimationHidden) / m_nRowHeight + 0.5);
  // Tall groups move faster, so they do not take much longer than small ones. For 18 rows one step
  // becomes 1 * 18 / 9 + 1 = 3 rows.
  if (rows > 9) steps = steps * rows / 9 + 1;
  m_nAnimationOffset += (m_bAnimationCollapsing ? -1 : 1) * steps * m_nRowHeight;
  // Covers the group's body and what lies below it, as the later groups move too.
  CRect area(m_rectTasksArea.left, m_pAnimatedGroup->m_rectCaption.bottom - 1, m_rectTasksArea.right, m_rectTasksArea.bottom);
  RedrawWindow(area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  LayoutTasks();
  InvalidateRect(area);
  RedrawWindow(nullptr, nullptr, RDW_ERASE);
  // The pointer is tested again because the redraw and the layout send messages during which the
  // group may have been removed. Opening is over once the offset is past the body's height, which
  // the cut no longer limits. Closing is over below 0.
  if (m_pAnimatedGroup != nullptr &&
      ((m_bAnimationCollapsing && m_nAnimationOffset < 0) ||
       (!m_bAnimationCollapsing && m_nAnimationOffset > m_pAnimatedGroup->m_rectTasks.Height()))) {
    m_pAnimatedGroup = nullptr;
    m_nAnimationOffset = 0;
    LayoutTasks();
    Repaint();
  }
  s_nLastAnimationTick = now;
}

// ---------------------------------------------------------------- input

CKitTask* CKitTasksPane::TaskFromPoint(CPoint pt) const {
  // Tasks scrolled out of view keep their rectangles, which may lie under the toolbar or the
  // scroll buttons. Testing the area first keeps them from being hit there.
  if (!m_rectTasksArea.PtInRect(pt)) return nullptr;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (!IsOnShownPage(group)) continue;
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t;) {
      auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(t));
      // Labels, separators and window tasks have command 0 and are not hit. A disabled task is,
      // and its callers have to look at m_bEnabled.
      if (task->m_bVisible && task->m_uiCommandID != 0 && task->m_rect.PtInRect(pt)) return task;
    }
  }
  return nullptr;
}

CKitTasksGroup* CKitTasksPane::GroupCaptionFromPoint(CPoint pt) const {
  // A caption can be hit only while groups may be collapsed, as that is the one thing a click on
  // it does.
  if (!m_bCollapsible || !m_rectTasksArea.PtInRect(pt)) return nullptr;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos;) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    if (IsOnShownPage(group) && group->m_rectCaption.PtInRect(pt)) return group;
  }
  return nullptr;
}

void CKitTasksPane::ShowCommandPrompt(UINT uiCommandID) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(kSetMessageString, uiCommandID == (UINT)-1 ? kIdleMessage : uiCommandID);
}

void CKitTasksPane::SetIdlePrompt() { ShowCommandPrompt((UINT)-1); }

// The command is posted, not sent, so it runs after the mouse handling is done. Its handler may
// then change or remove tasks, even the one that was clicked.
void CKitTasksPane::OnTaskClick(int nGroup, int nTask, UINT uiCommandID, DWORD /*dwUserData*/) {
  if (uiCommandID == 0) return;
  if (CWnd* owner = GetOwner()) owner->PostMessage(WM_COMMAND, uiCommandID, 0);
  NotifyAccessibleFocus(nGroup, nTask);
}

void CKitTasksPane::OnMouseMoveMessage(UINT /*nFlags*/, CPoint point) {
  if (m_bScrollButtons) {
    // Resting the mouse on a scroll button is enough to scroll. The direction is kept for
    // OnScrollTimer, which moves one row every 80 ms, and no task becomes hot in the meantime.
    if (m_rectScrollUp.PtInRect(point) && CanScrollUp()) {
      m_nScrollDirection = -1;
      InvalidateRect(m_rectScrollUp);
    } else if (m_rectScrollDown.PtInRect(point) && CanScrollDown()) {
      m_nScrollDirection = 1;
      InvalidateRect(m_rectScrollDown);
    } else {
      m_nScrollDirection = 0;
    }
    if (m_nScrollDirection != 0) {
      SetTimer(TIMER_SCROLL, 80, nullptr);
      return;
    }
  }
  CKitTasksGroup* caption = GroupCaptionFromPoint(point);
  CKitTask* task = TaskFromPoint(point);
  // Most moves stay on the same item and end here without drawing.
  if (caption == m_pHotCaption && task == m_pHotTask) return;
  BOOL redrawn = FALSE;
  if (caption == nullptr && task == nullptr) {
    if (m_pHotCaption != nullptr) {
      // The rectangle is copied before the pointer is cleared, as the old item has to be repainted
      // without its highlight, and the drawing code looks at the pointer.
      const CRect rect = m_pHotCaption->m_rectCaption;
      m_pHotCaption = nullptr;
      // While a button is held the capture stays, so that the release is still seen if it happens
      // outside the window.
      if (m_pPressedCaption == nullptr) ReleaseCapture();
      RedrawRect(rect, RDW_INVALIDATE | RDW_ERASE);
      redrawn = TRUE;
    }
    if (m_pHotTask != nullptr) {
      const CRect rect = m_pHotTask->m_rect;
      m_pHotTask = nullptr;
      if (m_pPressedTask == nullptr) ReleaseCapture();
      RedrawRect(rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    SetIdlePrompt();
  } else if (caption != nullptr) {
    if (m_pHotCaption == nullptr) {
      // The pane's own capture (a hot task's) passes to the caption.
      if (::GetCapture() != nullptr && ::GetCapture() != GetSafeHwnd()) return;
      // With the capture the pane hears of the mouse leaving its window and can take the highlight
      // off. A capture held by another window is left alone and nothing becomes hot.
      if (::GetCapture() == nullptr) SetCapture();
    } else {
      RedrawRect(m_pHotCaption->m_rectCaption, RDW_INVALIDATE | RDW_ERASE);
      m_pHotCaption = nullptr;
    }
    if (m_pHotTask != nullptr) {
      RedrawRect(m_pHotTask->m_rect, RDW_INVALIDATE | RDW_ERASE);
      m_pHotTask = nullptr;
    }
    m_pHotCaption = caption;
    RedrawRect(caption->m_rectCaption, RDW_INVALIDATE | RDW_ERASE);
    redrawn = TRUE;
  } else {
    // A disabled task is not highlighted and takes no capture, so a click on it cannot become a
    // command.
    if (!task->m_bEnabled) {
      SetIdlePrompt();
      return;
    }
    if (m_pHotTask == nullptr) {
      if (::GetCapture() != nullptr && ::GetCapture() != GetSafeHwnd()) return;
      if (::GetCapture() == nullptr) SetCapture();
    } else {
      RedrawRect(m_pHotTask->m_rect, RDW_INVALIDATE | RDW_ERASE);
      m_pHotTask = nullptr;
    }
    if (m_pHotCaption != nullptr) {
      RedrawRect(m_pHotCaption->m_rectCaption, RDW_INVALIDATE | RDW_ERASE);
      m_pHotCaption = nullptr;
    }
    m_pHotTask = task;
    RedrawRect(task->m_rect, RDW_INVALIDATE | RDW_ERASE);
    // The owner shows the help text of the command, as for a menu item; leaving the tasks puts the
    // idle text back.
    ShowCommandPrompt(task->m_uiCommandID);
    redrawn = TRUE;
  }
  if (redrawn) UpdateWindow();
}

void CKitTasksPane::OnLButtonUpMessage(UINT nFlags, CPoint point) {
  // Nothing here was hot or pressed, so a capture that may be held by the docking bar is not
  // touched.
  if (m_pHotTask == nullptr && m_pPressedTask == nullptr && m_pHotCaption == nullptr && m_pPressedCaption == nullptr)
    return;
  ReleaseCapture();
  // A click counts only if the button went down and came up on the same caption. Dragging off it
  // before the release cancels it.
  const BOOL captionClick = m_pHotCaption != nullptr && GroupCaptionFromPoint(point) == m_pHotCaption &&
                            m_pHotCaption == m_pPressedCaption;
  m_pPressedCaption = nullptr;
  if (captionClick) {
    CKitTasksGroup* group = m_pHotCaption;
    m_pHotCaption = nullptr;
    group->m_bCollapsed = !group->m_bCollapsed;
    // Comes before the layout below, since StartAnimation reads the height the group had while
    // open.
    if (m_bAnimateCollapse) StartAnimation(group);
    RepositionControls();
    LayoutTasks();
    Repaint();
    // The groups have moved under a mouse that stands still, so a move is sent to find what is
    // under it now.
    SendMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
    return;
  }
  if (m_pHotCaption != nullptr) RedrawRect(m_pHotCaption->m_rectCaption, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  CKitTask* clicked = nullptr;
  if (m_pHotTask != nullptr && TaskFromPoint(point) == m_pHotTask && m_pHotTask == m_pPressedTask) clicked = m_pHotTask;
  if (m_pHotTask != nullptr) RedrawRect(m_pHotTask->m_rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Cleared before the command goes out, so the pane holds no pointer to the task while the owner
  // is at work.
  m_pHotTask = m_pPressedTask = nullptr;
  if (clicked != nullptr) {
    int group = -1, task = -1;
    // OnTaskClick works with indexes, and the lookup must come before anything can change the
    // lists.
    FindTaskIndex(clicked, group, task);
    OnTaskClick(group, task, clicked->m_uiCommandID, clicked->m_dwUserData);
  }
}

void CKitTasksPane::OnCancelModeMessage() {
  if (m_pHotTask != nullptr || m_pPressedTask != nullptr) {
    // A press without a hot item leaves an empty rectangle here, which RedrawRect passes over.
    const CRect rect = m_pHotTask != nullptr ? m_pHotTask->m_rect : CRect(0, 0, 0, 0);
    m_pHotTask = m_pPressedTask = nullptr;
    ReleaseCapture();
    RedrawRect(rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  if (m_pHotCaption != nullptr || m_pPressedCaption != nullptr) {
    const CRect rect = m_pHotCaption != nullptr ? m_pHotCaption->m_rectCaption : CRect(0, 0, 0, 0);
    m_pHotCaption = m_pPressedCaption = nullptr;
    ReleaseCapture();
    RedrawRect(rect, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

BOOL CKitTasksPane::OnSetCursorMessage() {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  CKitTask* task = TaskFromPoint(point);
  // The hand stays while an enabled task is held down, even if the mouse has left it. Disabled
  // tasks and plain labels keep the normal cursor.
  const BOOL hand = (m_pPressedTask != nullptr && m_pPressedTask->m_bEnabled) || (task != nullptr && task->m_bEnabled) ||
                    (m_bCollapsible && (m_pPressedCaption != nullptr || GroupCaptionFromPoint(point) != nullptr));
  if (!hand) return FALSE;
  HCURSOR cursor = globalData.hcurHand;
  if (cursor == nullptr) cursor = ::LoadCursor(nullptr, IDC_HAND);
  ::SetCursor(cursor);
  return TRUE;
}

void CKitTasksPane::DoVScroll(UINT nSBCode, UINT nPos) {
  int pos = m_nScrollPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= m_nScrollPage; break;
    case SB_PAGEDOWN: pos += m_nScrollPage; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = m_nScrollMax; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    default: return;
  }
  // The same limits as in UpdateScrollInfo, so the two agree on the last position. With a maximum
  // of 24 and a page of 11, SB_BOTTOM asks for 24 and gets 14.
  pos = std::min(std::max(pos, 0), std::max(0, m_nScrollMax - m_nScrollPage + 1));
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  if (m_wndScrollBar.GetSafeHwnd() != nullptr) m_wndScrollBar.SetScrollPos(pos, TRUE);
  RepositionControls();
  LayoutTasks();
  Repaint();
}

void CKitTasksPane::OnScrollTimer() {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  // Continues only while the mouse is still on the button it started on. At the end of the list
  // RepositionControls empties that button's rectangle, the test fails and the timer stops by
  // itself.
  if (m_rectScrollUp.PtInRect(point) && m_nScrollDirection < 0) {
    --m_nScrollPos;
  } else if (m_rectScrollDown.PtInRect(point) && m_nScrollDirection > 0) {
    ++m_nScrollPos;
  } else {
    KillTimer(TIMER_SCROLL);
    m_nScrollDirection = 0;
    InvalidateRect(m_rectScrollUp);
    InvalidateRect(m_rectScrollDown);
    UpdateWindow();
    return;
  }
  // Also brings a position that went too far back into range, so the step above needs no test of
  // its own.
  RepositionControls();
  LayoutTasks();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CKitTasksPane::OnOkCommand() {
  HWND focus = ::GetFocus();
  // OK is meant for the task window that holds the focus, which may be a dialog. The loop climbs
  // from the focus to the pane's direct child; IsChild makes sure that it gets there.
  if (focus == nullptr || !::IsChild(GetSafeHwnd(), focus)) return;
  while (::GetParent(focus) != GetSafeHwnd()) focus = ::GetParent(focus);
  ::SendMessage(focus, WM_COMMAND, IDOK, 0);
}

void CKitTasksPane::OnCancelCommand() {
  HWND focus = ::GetFocus();
  if (focus != nullptr && ::IsChild(GetSafeHwnd(), focus)) {
    while (::GetParent(focus) != GetSafeHwnd()) focus = ::GetParent(focus);
    ::SendMessage(focus, WM_COMMAND, IDCANCEL, 0);
  }
  // Cancel also leaves the pane: the focus goes back to the frame, whether or not a task window
  // got the command.
  if (CFrameWnd* frame = KitGetTopLevelFrame(this); frame != nullptr && frame->GetSafeHwnd() != nullptr)
    frame->SetFocus();
}

BOOL CKitTasksPane::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_LBUTTONDBLCLK) {
    int group = -1, task = -1;
    if (FindTaskByWindow(pMsg->hwnd, group, task)) return CKitDockingControlBar::PreTranslateMessage(pMsg);
    // The point is in the coordinates of the window that got the message.
    CPoint point(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
    if (pMsg->hwnd != nullptr && pMsg->hwnd != GetSafeHwnd()) ::MapWindowPoints(pMsg->hwnd, GetSafeHwnd(), &point, 1);
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(point)) return TRUE;
  }
  return CKitDockingControlBar::PreTranslateMessage(pMsg);
}

void CKitTasksPane::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CTaskCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetGroupCount());
  // A user tool's command has no update handler of its own: from the first
  // such task on, nothing is disabled for the want of one.
  const CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  UINT index = 0;
  for (POSITION pos = m_lstGroups.GetHeadPosition(); pos; ++index) {
    auto* group = static_cast<CKitTasksGroup*>(m_lstGroups.GetNext(pos));
    state.m_nIndex = index;
    for (POSITION t = group->m_lstTasks.GetHeadPosition(); t;) {
      auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(t));
      const UINT command = task->m_uiCommandID;
      if (tools != nullptr && tools->IsUserToolCmd(command)) bDisableIfNoHndler = FALSE;
      // Tasks without a command and those in the two id ranges are not asked about, so they keep
      // the enabled state they have.
      if (command == 0 || (command >= 0xF000 && command < 0xF1F0) || command >= 0xFF00) continue;
      state.m_nID = command;
      state.DoUpdate(pTarget != nullptr ? static_cast<CCmdTarget*>(pTarget) : GetOwner(), bDisableIfNoHndler);
    }
  }
  // The controls of window tasks, and the pane's active state, as any docking pane.
  CKitDockingControlBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

CScrollBar* CKitTasksPane::GetScrollBarCtrl(int nBar) const {
  if (nBar == SB_VERT && m_wndScrollBar.GetSafeHwnd() != nullptr) return const_cast<CScrollBar*>(&m_wndScrollBar);
  return nullptr;
}

// ---------------------------------------------------------------- messages

LRESULT CKitTasksPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The base class creates the bar first, and its failure stops the creation before the pane
      // adds anything.
      if (CKitDockingControlBar::WindowProc(message, wParam, lParam) == -1) return -1;
      return OnCreateMessage(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed. The task windows still exist,
      // so those owned by their tasks can be destroyed and their objects deleted in order.
      RemoveAllGroups();
      break;
    case WM_SIZE: return OnSizeMessage(wParam, lParam);
    case WM_SETTINGCHANGE:
      Default();
      RepositionControls();
      LayoutTasks();
      return 0;
    case WM_SETFONT:
      OnSetFontMessage(reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    // Erasing is skipped, since the painting covers the whole client area itself.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      // The docking bar paints its caption in the non-client pass.
      OnPaintMessage();
      return 0;
    case WM_NCPAINT:
      // A button shown or hidden here takes its tip along.
      UpdateNavigationButtons(this);
      UpdateTooltipRects();
      break;
    case WM_TIMER:
      if (OnTimerMessage(wParam)) return 0;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE: return OnMouseMessageAfterBar(message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
      if (OnButtonDownMessage(message, CPoint(lParam))) return 0;
      break;
    case WM_SETCURSOR:
      if (OnSetCursorMessage()) return TRUE;
      break;
    case WM_VSCROLL:
      // Codes up to 7 are the moves and jumps. The end of a scroll has a higher code and needs
      // nothing.
      if (LOWORD(wParam) <= 7) DoVScroll(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (OnMouseWheelMessage(wParam)) return TRUE;
      break;
    case WM_COMMAND:
      if (OnPaneCommand(wParam, lParam)) return 0;
      break;
    case WM_SETTEXT: {
      const LRESULT result = CKitDockingControlBar::WindowProc(message, wParam, lParam);
      if (lParam != 0) m_strCaption = reinterpret_cast<LPCTSTR>(lParam);
      return result;
    }
    case WM_GETOBJECT: return OnGetObjectMessage(wParam, lParam);
    default:
      break;
  }
  return CKitDockingControlBar::WindowProc(message, wParam, lParam);
}

LRESULT CKitTasksPane::OnSizeMessage(WPARAM wParam, LPARAM lParam) {
  // The bar adjusts its own parts first, and the client area measured afterwards is the final one.
  const LRESULT result = CKitDockingControlBar::WindowProc(WM_SIZE, wParam, lParam);
  RepositionControls();
  LayoutTasks();
  Repaint();
  return result;
}

void CKitTasksPane::OnSetFontMessage(HFONT hFont) {
  // The font is used but not owned: whoever sent WM_SETFONT must keep it alive and delete it.
  m_hFont = hFont;
  CreateFonts();
  RepositionControls();
  LayoutTasks();
}

BOOL CKitTasksPane::OnTimerMessage(WPARAM nIDEvent) {
  if (nIDEvent == TIMER_ANIMATION) {
    OnAnimationStep();
    return TRUE;
  }
  if (nIDEvent == TIMER_SCROLL) {
    OnScrollTimer();
    return TRUE;
  }
  return FALSE;
}

// The docking bar sees the mouse first (a caption drag, its buttons); then
// the tasks follow it.
LRESULT CKitTasksPane::OnMouseMessageAfterBar(UINT message, WPARAM wParam, LPARAM lParam) {
  NV_ASSERT(message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_CANCELMODE,
            "only the mouse messages the bar sees first come here");
  // The result of the docking bar is what the caller gets. The pane follows in each case, even if
  // the bar has already acted on the message.
  const LRESULT result = CKitDockingControlBar::WindowProc(message, wParam, lParam);
  if (message == WM_MOUSEMOVE)
    OnMouseMoveMessage(static_cast<UINT>(wParam), CPoint(lParam));
  else if (message == WM_LBUTTONUP)
    OnLButtonUpMessage(static_cast<UINT>(wParam), CPoint(lParam));
  else
    OnCancelModeMessage();
  return result;
}

BOOL CKitTasksPane::OnButtonDownMessage(UINT message, CPoint point) {
  // A quick second click on a task or a group caption is a click of its
  // own, not a double click that would float the pane.
  if (message == WM_LBUTTONDBLCLK && TaskFromPoint(point) == nullptr && GroupCaptionFromPoint(point) == nullptr)
    return FALSE;
  // Kept until the button comes up, where OnLButtonUpMessage compares them with what is under the
  // mouse then. A press on empty space clears both.
  m_pPressedCaption = GroupCaptionFromPoint(point);
  m_pPressedTask = TaskFromPoint(point);
  CRect client;
  GetClientRect(client);
  // Presses outside the client area or on the toolbar strip are left to the docking bar.
  if (!client.PtInRect(point) || m_rectNavToolbar.PtInRect(point)) return FALSE;
  if (IsToolBoxStyle()) SetFocus();
  return TRUE;
}

BOOL CKitTasksPane::OnMouseWheelMessage(WPARAM wParam) {
  // An open popup menu has the wheel for itself, so the pane does not scroll under it.
  if (CKitPopupMenu::GetActiveMenu() != nullptr) return TRUE;
  const int delta = static_cast<short>(HIWORD(wParam));
  if (m_nScrollMax > 0) {
    // Rounds up to whole steps, one row each: 120 gives 1, 240 gives 2, and a fine wheel's 30
    // gives (30 + 119) / 120 = 1. A delta of 0 gives none.
    const int steps = (std::abs(delta) + 119) / 120;
    for (int i = 0; i < steps; ++i) {
      DoVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0);
      // Paints after each row, so a fast turn is seen as movement and not as one jump.
      RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return FALSE;
}

// The pane's own commands and its navigation toolbar's.
BOOL CKitTasksPane::OnPaneCommand(WPARAM wParam, LPARAM lParam) {
  // A nonzero lParam names the control that sent the command. Only the toolbar's are taken; a
  // button in a task window that happens to use the same id goes to the base class.
  if (lParam != 0 && reinterpret_cast<HWND>(lParam) != m_wndNavToolbar.GetSafeHwnd()) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: OnOkCommand(); return TRUE;
    case IDCANCEL: OnCancelCommand(); return TRUE;
    case ID_BACK:
    case ID_FORWARD:
      OnHistoryCommand(LOWORD(wParam) == ID_BACK);
      return TRUE;
    case ID_HOME: GoHome(); return TRUE;
    case ID_CLOSE: OnPressCloseButton(); return TRUE;
    case ID_OTHER_PAGES: {
      // The items of the pages menu share one command, so the page is known from the item's
      // position, which BuildPagesMenu keeps equal to the page index.
      const int page = CKitPopupMenuBar::GetLastCommandIndex();
      if (page >= 0 && page < GetPageCount()) SetActivePage(page);
      return TRUE;
    }
    default: return FALSE;
  }
}

LRESULT CKitTasksPane::OnGetObjectMessage(WPARAM wParam, LPARAM lParam) {
  // Only the client object, and only once a task was clicked.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT || !globalData.IsAccessibilitySupport() || !m_pAccTask ||
      m_pAccTask->nTaskIndex == -1 || m_pAccTask->nGroupIndex == -1)
    return 0;
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (frame == nullptr) return 0;
  // Lives on the stack, which is enough because SendMessage returns only after the frame has dealt
  // with it. The frame must not keep the pointer.
  AccRequest request{GetSafeHwnd(), wParam, lParam, 2, m_pAccTask.get()};
  // Registered once. The number depends on the exact spelling of the string, so the receiver has
  // to register the very same text.
  static const UINT getObject = ::RegisterWindowMessage("KITM_GETOBGECT");
  frame->SendMessage(getObject, reinterpret_cast<WPARAM>(&request), 0);
  return globalData.GetAccObjectResult(&request, m_nAccChildId);
}

// ---------------------------------------------------------------- state

CString CKitTasksPane::StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const {
  // Index and id are written one after the other, the id in hexadecimal: index 5 with id 0x1F ends
  // in "KitTasksPane-51f", and without an id in "KitTasksPane-5".
  const CString path = MakeRegistryPath("KitTasksPanes", lpszProfileName);
  CString key;
  if (uiID == (UINT)-1)
    key.Format("%sKitTasksPane-%d", static_cast<LPCTSTR>(path), nIndex);
  else
    key.Format("%sKitTasksPane-%d%x", static_cast<LPCTSTR>(path), nIndex, uiID);
  return key;
}

void CKitTasksPane::Serialize(CArchive& ar) {
  // The pane's settings keep the bar record this pane has always written
  // there (its places are its registry values), so that settings it saved
  // before load as they did.
  CKitControlBar::Serialize(ar);
  if (ar.IsStoring()) {
    // The order here is the format: nine metrics, the active page, the page names, the caption.
    // The loading part below reads in the same order, so both must change together. The history is
    // not saved, only the page it stands on.
    for (int metric : {m_nMarginVert, m_nMarginHorz, m_nGroupSpacing, m_nCaptionMinHeight, m_nCaptionTextIndent,
                       m_nCaptionTextTop, m_nTaskIndent, m_nIconTextGap, m_nTaskSpacing})
      ar << metric;
    ar << GetActivePage();
    CStringArray names;
    for (POSITION pos = m_lstPages.GetHeadPosition(); pos;)
      names.Add(static_cast<CKitTasksPanePage*>(m_lstPages.GetNext(pos))->m_strName);
    names.Serialize(ar);
    ar << m_strCaption;
    return;
  }
  const int version = DataVersion();
  if (version > kDataVersionSettings && version != kDataVersionExcluded) {
    // Everything is read before anything changes: a damaged value leaves
    // the pane as it was.
    int metrics[9] = {};
    for (int& metric : metrics) {
      ar >> metric;
      // Margins and offsets the layout adds up: one no screen could hold
      // is damage.
      if (!NvIsSaneSavedCoord(metric)) AfxThrowArchiveException(CArchiveException::genericException);
    }
    int page = 0;
    ar >> page;
    CStringArray names;
    names.Serialize(ar);
    CString caption;
    const BOOL readCaption = version > kDataVersionCaption;
    if (readCaption) ar >> caption;
    // In the order of the list that writes them. They are set only now that the reading is over.
    int* fields[] = {&m_nMarginVert, &m_nMarginHorz, &m_nGroupSpacing, &m_nCaptionMinHeight,
                     &m_nCaptionTextIndent, &m_nCaptionTextTop, &m_nTaskIndent,
                     &m_nIconTextGap, &m_nTaskSpacing};
    for (int i = 0; i < 9; ++i) *fields[i] = metrics[i];
    // The pane may have fewer pages than when it was saved, and then the first page is shown.
    if (page < 0 || page >= GetPageCount()) page = 0;
    // Names are matched by position, so they are taken only if the number of pages is the same.
    // Otherwise they could land on the wrong pages.
    if (names.GetSize() == GetPageCount()) {
      int i = 0;
      for (POSITION pos = m_lstPages.GetHeadPosition(); pos; ++i)
        static_cast<CKitTasksPanePage*>(m_lstPages.GetNext(pos))->m_strName = names[i];
    }
    SetActivePage(page);
    m_nScrollPos = 0;
    RepositionControls();
    if (readCaption) {
      m_strCaption = caption;
      UpdateTitles();
    }
  }
}

BOOL CKitTasksPane::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  // The control id stands in when no index is given. SaveState and LoadState both do this, so they
  // arrive at the same key.
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  const BOOL written =
      KitSaveStateBlob(StateKey(lpszProfileName, nIndex, uiID), "Settings", [this](CArchive& ar) { Serialize(ar); });
  const BOOL bar = CKitDockingControlBar::SaveState(lpszProfileName, nIndex, uiID);
  // Settings that did not reach the registry make the save a failure.
  return written && bar;
}

BOOL CKitTasksPane::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  // Without readable settings the bar's own state is not loaded either, and the caller learns that
  // the load failed.
  if (!KitLoadStateBlob(StateKey(lpszProfileName, nIndex, uiID), "Settings", [this](CArchive& ar) { Serialize(ar); }))
    return FALSE;
  return CKitDockingControlBar::LoadState(lpszProfileName, nIndex, uiID);
}

// ---------------------------------------------------------------- floating frame

CKitMiniFrameWnd* CKitTasksPane::CreateDefaultMiniframe(CRect rectInitial) {
  // A pane that floats together with others needs a frame for several bars. On its own it gets the
  // frame below, whose caption has the navigation buttons.
  m_pMiniFrameRTC = (GetStyle() & CBRS_FLOAT_MULTI) ? RUNTIME_CLASS(CKitMultiMiniFrameWnd)
                                                     : RUNTIME_CLASS(CKitTaskPaneMiniFrameWnd);
  return CKitDockingControlBar::CreateDefaultMiniframe(rectInitial);
}

CKitCaptionButton* CKitTaskPaneMiniFrameWnd::AddButton(UINT nHit) {
  if (nHit != CKitTasksPane::HIT_BACK && nHit != CKitTasksPane::HIT_FORWARD && nHit != CKitTasksPane::HIT_PAGES)
    return CKitMiniFrameWnd::AddButton(nHit);
  // SetCaptionButtons can run more than once, and a button that is already there is given back so
  // that it does not appear twice.
  if (CKitCaptionButton* existing = FindButtonByHit(nHit)) return existing;
  CKitCaptionButton* button = nullptr;
  if (nHit == CKitTasksPane::HIT_PAGES) {
    auto* menu = new CKitCaptionMenuButton(nHit, FALSE);
    menu->m_bSystemTracking = CKitContextMenuLink::Get() == nullptr;
    button = menu;
  } else {
    button = new CKitCaptionButton(nHit, TRUE);
  }
  button->SetMiniFrameButton(TRUE);
  m_lstCaptionButtons.AddHead(button);
  return button;
}

void CKitTaskPaneMiniFrameWnd::SetCaptionButtons(DWORD dwButtons) {
  CKitMiniFrameWnd::SetCaptionButtons(dwButtons);
  // These come after the base class has set its own buttons. The tips and positions are worked out
  // below, once the list is complete.
  for (UINT hit : {CKitTasksPane::HIT_BACK, CKitTasksPane::HIT_FORWARD, CKitTasksPane::HIT_PAGES}) AddButton(hit);
  m_dwCaptionButtons = dwButtons | 0x70;
  SyncTooltipTools();
  ArrangeCaptionButtons();
  // Sent so that UpdateNavigationButtons sets which of the new buttons are shown before they are
  // drawn.
  if (GetSafeHwnd() != nullptr) SendMessage(WM_NCPAINT);
}

void CKitTaskPaneMiniFrameWnd::DrawCaptionButtons(CDC* pDC) {
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  for (POSITION pos = m_lstCaptionButtons.GetHeadPosition(); pos != nullptr;) {
    auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetNext(pos));
    // Hidden navigation buttons stay in the list and are passed over here, so they need not be
    // made again when a second page is added.
    if (button->m_bHidden) continue;
    look->OnDrawCaptionButton(pDC, button, FALSE, TRUE, button->GetHit() == HIT_PIN && !IsPinned(),
                              !button->m_bEnabled, -1);
    button->m_clrForeground = (COLORREF)-1;
  }
}

void CKitTaskPaneMiniFrameWnd::UpdateNavigationButtons() {
  auto* pane = DYNAMIC_DOWNCAST(CKitTasksPane, GetControlBar());
  // The frame may have no tasks pane in it, for instance while one is being taken out. The buttons
  // are then hidden and disabled.
  const BOOL hide = pane == nullptr || pane->GetPageCount() < 2 || pane->IsNavigationToolbarShown();
  for (UINT hit : {CKitTasksPane::HIT_BACK, CKitTasksPane::HIT_FORWARD, CKitTasksPane::HIT_PAGES})
    if (CKitCaptionButton* button = FindButtonByHit(hit)) button->m_bHidden = hide;
  if (CKitCaptionButton* back = FindButtonByHit(CKitTasksPane::HIT_BACK))
    back->m_bEnabled = pane != nullptr && pane->CanGoBack();
  if (CKitCaptionButton* forward = FindButtonByHit(CKitTasksPane::HIT_FORWARD))
    forward->m_bEnabled = pane != nullptr && pane->CanGoForward();
}

// Asked by the frame's TTN_NEEDTEXT: tool n is the n-th caption button.
BOOL CKitTaskPaneMiniFrameWnd::GetButtonTooltip(UINT nTool, CString& strText) const {
  if (nTool == 0 || nTool > static_cast<UINT>(m_lstCaptionButtons.GetCount()))
    return CKitMiniFrameWnd::GetButtonTooltip(nTool, strText);
  // Tool numbers start at 1 and list positions at 0, so tool 1 is the first button. The test above
  // keeps the number within the list.
  auto* button = static_cast<CKitCaptionButton*>(m_lstCaptionButtons.GetAt(m_lstCaptionButtons.FindIndex(nTool - 1)));
  switch (button->GetHit()) {
    case CKitTasksPane::HIT_BACK: strText = "Back"; return TRUE;
    case CKitTasksPane::HIT_FORWARD: strText = "Forward"; return TRUE;
    case CKitTasksPane::HIT_PAGES: strText = "Other Tasks Pane"; return TRUE;
    default: return CKitMiniFrameWnd::GetButtonTooltip(nTool, strText);
  }
}

void CKitTaskPaneMiniFrameWnd::OnTrackCaptionButtons(CPoint ptScreen) {
  // While the pages menu is open its button keeps its look, because tracking would change it with
  // each mouse move.
  if (!m_bMenuShown) CKitMiniFrameWnd::OnTrackCaptionButtons(ptScreen);
}

void CKitTaskPaneMiniFrameWnd::StopCaptionButtonsTracking() {
  if (!m_bMenuShown) CKitMiniFrameWnd::StopCaptionButtonsTracking();
}

void CKitTaskPaneMiniFrameWnd::OnCaptionButtonPressed(UINT nHit) {
  if (auto* pane = DYNAMIC_DOWNCAST(CKitTasksPane, GetControlBar())) {
    switch (nHit) {
      case CKitTasksPane::HIT_BACK: pane->GoBack(); break;
      case CKitTasksPane::HIT_FORWARD: pane->GoForward(); break;
      case CKitTasksPane::HIT_PAGES:
        if (auto* button = DYNAMIC_DOWNCAST(CKitCaptionMenuButton, FindButtonByHit(CKitTasksPane::HIT_PAGES))) {
          m_bMenuShown = TRUE;
          // The frame passes itself as the owner of the menu, while the pane builds the list and
          // switches the page.
          pane->ShowPagesMenu(button, this);
          m_bMenuShown = FALSE;
        }
        break;
      default: break;
    }
  }
  CKitMiniFrameWnd::OnCaptionButtonPressed(nHit);
}

LRESULT CKitTaskPaneMiniFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCPAINT) {
    // Runs before the base class paints, as DrawCaptionButtons goes by the hidden and enabled
    // flags set here. The tips are then fitted to the buttons that are shown.
    UpdateNavigationButtons();
    UpdateTooltipRects();
  }
  return CKitMiniFrameWnd::WindowProc(message, wParam, lParam);
}

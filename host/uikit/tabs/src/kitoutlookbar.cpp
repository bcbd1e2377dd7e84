// The outlook bar: its navigation pane, custom pages with ids shared by the
// process, its docking rules and its saved custom pages.
#include "kitoutlookbar.h"

#include <win/assert.h>

#include <memory>

#include "kitdockmanager.h"
#include "kitdockinglook.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitmemdc.h"
#include "kitminiframewnd.h"
#include "kitregistry.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"

IMPLEMENT_DYNCREATE(CKitOutlookBar, CKitBaseTabbedBar)
IMPLEMENT_DYNCREATE(CKitOutlookBarDockingPane, CKitDockingCBWrapper)

BOOL CKitOutlookBar::s_arCustomPageIds[CKitOutlookBar::kMaxCustomPages] = {};

namespace {

constexpr DWORD kCustomPageStyle = 0x50402848;  // child, visible, top, bottom border, gripper, hide in place, multi
constexpr DWORD kLoadedPageStyle = 0x50402808;  // the same without CBRS_FLOAT_MULTI
// Data versions that carry the count of page buttons shown.
constexpr int kVersionVisibleButtons = 0x6070F;
constexpr int kVersionExcluded = 0x70000;

// Half-open range: the first id counts, first plus kMaxCustomPages does not, so an accepted id
// less the first is a valid index into s_arCustomPageIds.
BOOL IsCustomId(UINT uiID) {
  return uiID >= CKitOutlookBar::kFirstCustomPageId &&
         uiID < CKitOutlookBar::kFirstCustomPageId + CKitOutlookBar::kMaxCustomPages;
}

}  // namespace

// ---------------------------------------------------------------- docking pane

CKitOutlookBarDockingPane::CKitOutlookBarDockingPane() {
  // The two classes name each other: this wrapper names CKitOutlookBar as its tabbed bar, and the
  // bar's WM_CREATE gives this class to its navigation pane as the wrapper.
  SetTabbedBarRTC(RUNTIME_CLASS(CKitOutlookBar));
  m_bAutoDelete = TRUE;
}

// ---------------------------------------------------------------- bar

CKitOutlookBar::CKitOutlookBar() = default;

CKitOutlookBar::~CKitOutlookBar() {
  // The bar owns the pages on this list. A page deleted elsewhere must leave the list first, as in
  // RemoveCustomPage, or it would be deleted twice.
  while (!m_lstCustomPages.IsEmpty()) {
    CKitOutlookBarPane* page = m_lstCustomPages.RemoveHead();
    MarkCustomPageId(static_cast<UINT>(page->GetDlgCtrlID()), FALSE);
    delete page;
  }
}

BOOL CKitOutlookBar::IsCustomPageIdUsed(UINT uiID) {
  // FALSE also comes back for an id outside the custom range, so LoadState tests IsCustomId as
  // well before it takes an id.
  return IsCustomId(uiID) && s_arCustomPageIds[uiID - kFirstCustomPageId];
}

void CKitOutlookBar::MarkCustomPageId(UINT uiID, BOOL bUsed) {
  if (IsCustomId(uiID)) s_arCustomPageIds[uiID - kFirstCustomPageId] = bUsed;
}

void CKitOutlookBar::SetNavigationPaneStyle(BOOL bNavigationPaneStyle) {
  NV_ASSERT(GetSafeHwnd() == nullptr, "the look is chosen before the bar exists");
  if (GetSafeHwnd() != nullptr) return;
  m_bNavigationPaneStyle = bNavigationPaneStyle;
}

void CKitOutlookBar::SetPageButtonsFont(CFont* pFont, BOOL bRedraw) {
  // Just the pointer is stored, so the caller must keep the font alive while the bar uses it.
  m_pFontPageButtons = pFont;
  if (bRedraw && GetSafeHwnd() != nullptr)
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

BOOL CKitOutlookBar::Create(LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle,
                            DWORD dwControlBarStyle, CCreateContext* /*pContext*/) {
  // WM_CREATE is handled inside this call, so the navigation pane exists before the bar docks, and
  // a pane that cannot be made fails the whole call.
  if (!CKitDockingControlBar::CreateEx(0, lpszCaption, pParentWnd, rect, FALSE, nID, dwStyle, 0x40,
                                       dwControlBarStyle)) {
    TRACE("Failed to create CKitOutlookBar\n");
    return FALSE;
  }
  // A resizable bar docks on its frame's side; any other only joins the
  // frame's list of bars.
  if (dwControlBarStyle & BAR_STYLE_RESIZE) {
    SetEnabledAlignment(CBRS_ALIGN_ANY);
    DWORD side = dwStyle & CBRS_ALIGN_ANY;
    if (side == 0) side = CBRS_ALIGN_LEFT;
    DockToFrameWindow(side);
  } else if (CKitDockManager* manager = globalUtils.GetDockManager(pParentWnd)) {
    // Only a frame's own bar joins its layout: in a property sheet owned by
    // a frame the bar stays where the sheet puts it.
    manager->AddControlBar(this, TRUE, FALSE, FALSE);
  }
  if (lpszCaption != nullptr) m_strBarCaption = lpszCaption;
  return TRUE;
}

LRESULT CKitOutlookBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      if (CKitBaseTabbedBar::WindowProc(message, wParam, lParam) == -1) return -1;
      NV_ASSERT(m_pTabWnd == nullptr, "one navigation pane");
      auto* pane = new CKitOutlookWnd;
      pane->m_bEnableWrapper = TRUE;
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (!pane->Create(CRect(0, 0, create->cx, create->cy), this, 101)) {
        TRACE("Failed to create tab window\n");
        // m_pTabWnd is not set yet, so WM_NCDESTROY would not free the pane; the -1 then makes
        // Windows destroy the bar's window.
        delete pane;
        return -1;
      }
      m_pTabWnd = pane;
      pane->m_pWrapperRTC = RUNTIME_CLASS(CKitOutlookBarDockingPane);
      if (CanFloat()) pane->HideSingleTab(TRUE);
      return 0;
    }
    case WM_NCDESTROY:
      if (m_pTabWnd != nullptr) {
        // The navigation pane was made here; its window is a child and is
        // gone by now.
        CKitBaseTabWnd* pane = m_pTabWnd;
        // The base handler can end in PostNcDestroy, where an MFC window may delete itself. The
        // pane and the result are therefore kept in locals, and no member is touched after the
        // call.
        m_pTabWnd = nullptr;
        const LRESULT result = CKitBaseTabbedBar::WindowProc(message, wParam, lParam);
        delete pane;
        return result;
      }
      break;
    case WM_PAINT: {
      CPaintDC paint(this);
      CKitMemDC memDC(paint, this);
      CRect client;
      GetClientRect(client);
      CKitDockingLook::GetInstance()->OnFillBarBackground(&memDC.GetDC(), this, client, client, FALSE);
      return 0;
    }
    default:
      break;
  }
  return CKitBaseTabbedBar::WindowProc(message, wParam, lParam);
}

BOOL CKitOutlookBar::CanAcceptBar(const CKitBaseControlBar* pBar) const {
  // In the navigation pane style the bar takes no other bars. Otherwise a bar that can float
  // leaves the choice to the base class, and a fixed one takes just the outlook classes below.
  if (pBar == nullptr || m_bNavigationPaneStyle) return FALSE;
  if (CanFloat()) return CKitBaseTabbedBar::CanAcceptBar(pBar);
  return pBar->IsKindOf(RUNTIME_CLASS(CKitOutlookBarDockingPane)) ||
         pBar->IsKindOf(RUNTIME_CLASS(CKitOutlookBarPane)) || pBar->IsKindOf(RUNTIME_CLASS(CKitOutlookBar));
}

void CKitOutlookBar::GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
  rectTabAreaTop.SetRectEmpty();
  rectTabAreaBottom.SetRectEmpty();
  if (CanFloat()) {
    if (m_pTabWnd != nullptr) m_pTabWnd->GetTabArea(rectTabAreaTop, rectTabAreaBottom);
    return;
  }
  // A bar that cannot float offers its whole client area, in screen coordinates, as the top tab
  // area, so GetDockingStatus answers 3 anywhere over it.
  GetClientRect(rectTabAreaTop);
  ClientToScreen(rectTabAreaTop);
}

int CKitOutlookBar::GetDockingStatus(CPoint pt, int nSensitivity) {
  if (m_pTabWnd == nullptr) return 0;
  if (m_pTabWnd->GetTabsNum() == 0 || m_pTabWnd->GetVisibleTabsNum() == 0) return 3;
  CRect top, bottom;
  GetTabArea(top, bottom);
  // Both strips grow towards the middle of the bar: a top strip ending at 130 with sensitivity 8
  // reaches to 138. An empty strip stays zero wide, so growing it catches no point.
  top.bottom += nSensitivity;
  bottom.top -= nSensitivity;
  if (HitTest(pt, TRUE) == HTCAPTION || top.PtInRect(pt) || bottom.PtInRect(pt)) return 3;
  const int status = CKitBaseTabbedBar::GetDockingStatus(pt, nSensitivity);
  return (!CanFloat() && status == 2) ? 0 : status;
}

BOOL CKitOutlookBar::FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide) {
  if (m_pTabWnd == nullptr || m_pTabWnd->GetTabsNum() < 2) return FALSE;
  return CKitBaseTabbedBar::FloatTab(pBar, nTabID, nDockMethod, bHide);
}

// ---------------------------------------------------------------- custom pages

CKitOutlookBarPane* CKitOutlookBar::CreateCustomPage(LPCTSTR lpszPageName, BOOL bActivatePage,
                                                     DWORD dwEnabledDocking, BOOL bEnableTextLabels) {
  NV_ASSERT(lpszPageName != nullptr, "a custom page has a name");
  if (m_bNavigationPaneStyle || lpszPageName == nullptr || m_pTabWnd == nullptr) return nullptr;
  int free = -1;
  // The lowest free slot wins: with 0 and 1 taken and 2 free, the id is kFirstCustomPageId + 2.
  for (int i = 0; i < kMaxCustomPages && free == -1; ++i)
    if (!s_arCustomPageIds[i]) free = i;
  if (free == -1) {
    TRACE("There is no page ID available!\n");
    return nullptr;
  }
  const UINT id = kFirstCustomPageId + static_cast<UINT>(free);
  auto page = std::make_unique<CKitOutlookBarPane>();
  if (!page->Create(this, kCustomPageStyle, id, 0)) return nullptr;
  page->SetOwner(GetOwner());
  page->SetEnabledAlignment(dwEnabledDocking);
  page->EnableTextLabels(bEnableTextLabels);
  CKitOutlookBarPane* made = page.release();
  m_pTabWnd->AddTab(made, lpszPageName, static_cast<UINT>(-1), TRUE);
  m_lstCustomPages.AddTail(made);
  // The slot is taken after the page exists, so a failed Create above leaves the id free.
  MarkCustomPageId(id, TRUE);
  if (bActivatePage) m_pTabWnd->SetActiveTab(m_pTabWnd->GetTabsNum() - 1);
  return made;
}

BOOL CKitOutlookBar::RemoveCustomPage(UINT uiPage, CKitOutlookWnd* pTargetWnd) {
  if (m_bNavigationPaneStyle || pTargetWnd == nullptr) return FALSE;
  auto* page = DYNAMIC_DOWNCAST(CKitOutlookBarPane, pTargetWnd->GetTabWndNoWrapper(static_cast<int>(uiPage)));
  if (page == nullptr) return FALSE;
  POSITION pos = m_lstCustomPages.Find(page);
  const UINT id = static_cast<UINT>(page->GetDlgCtrlID());
  // A page that is not on this bar's own list is refused, because the bar frees the id and deletes
  // the page below.
  if (pos == nullptr || !IsCustomId(id)) return FALSE;
  MarkCustomPageId(id, FALSE);
  m_lstCustomPages.RemoveAt(pos);
  const BOOL autoDestroy = pTargetWnd->m_bAutoDestroyWindow;
  // Auto-destroy is forced on for this one removal and put back after it; the page object itself
  // is deleted below, once it is off the list and the tabs.
  pTargetWnd->AutoDestroyWindow(TRUE);
  pTargetWnd->RemoveTab(static_cast<int>(uiPage));
  pTargetWnd->AutoDestroyWindow(autoDestroy);
  delete page;
  return TRUE;
}

// ---------------------------------------------------------------- state

CString CKitOutlookBar::StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const {
  const CString section = MakeRegistryPath("KitOutlookBars", lpszProfileName);
  // SaveState and LoadState both build their key here, so a changed format would lose saved pages.
  // With uiID -1 and index 5 the key ends in KitOutlookBar-5.
  CString key;
  if (uiID == (UINT)-1)
    key.Format("%sKitOutlookBar-%d", static_cast<LPCTSTR>(section), nIndex);
  else
    key.Format("%ssKitOutlookBar-%d%x", static_cast<LPCTSTR>(section), nIndex, uiID);
  return key;
}

BOOL CKitOutlookBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CKitBaseTabbedBar::SaveState(lpszProfileName, nIndex, uiID);
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  for (POSITION pos = m_lstCustomPages.GetHeadPosition(); pos;) {
    CKitOutlookBarPane* page = m_lstCustomPages.GetNext(pos);
    const int id = page->GetDlgCtrlID();
    // Each page is stored under its own id, which also goes into the list below, so LoadState can
    // find its state again.
    page->SaveState(lpszProfileName, id, static_cast<UINT>(id));
  }
  // A page list that did not reach the registry is a failed save.
  return KitSaveStateBlob(StateKey(lpszProfileName, nIndex, uiID), "KitOutlookCustomPages", [this](CArchive& ar) {
    ar << static_cast<int>(m_lstCustomPages.GetCount());
    for (POSITION pos = m_lstCustomPages.GetHeadPosition(); pos;) {
      CKitOutlookBarPane* page = m_lstCustomPages.GetNext(pos);
      CString name;
      // A tabbed page carries its own title; one that is not tabbed takes the title of its parent
      // window.
      if (page->IsTabbed()) {
        page->GetWindowText(name);
      } else if (CWnd* parent = page->GetParent()) {
        parent->GetWindowText(name);
      }
      ar << page->GetDlgCtrlID() << name;
    }
    auto* pane = GetOutlookWnd();
    ar << (pane != nullptr ? pane->GetVisiblePageButtons() : -1);
  });
}

BOOL CKitOutlookBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CKitBaseTabbedBar::LoadState(lpszProfileName, nIndex, uiID);
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  // The pages read before damage stay; the load still fails.
  return KitLoadStateBlob(StateKey(lpszProfileName, nIndex, uiID), "KitOutlookCustomPages", [&](CArchive& ar) {
    // Worked numbers for the check below: an id takes four bytes and an empty name one, so in 104
    // bytes a count of 20 passes (100) and 21 fails (105). The widening to ULONGLONG keeps a huge
    // count from overflowing the product.
    const ULONGLONG length = ar.GetFile()->GetLength();
    int count = 0;
    ar >> count;
    // Each page takes at least its id and a length byte: a count beyond
    // what is left is damage, not a reason to read on.
    if (count < 0 || static_cast<ULONGLONG>(count) * 5 > length) AfxThrowArchiveException(CArchiveException::badIndex);
    for (int i = 0; i < count; ++i) {
      int id = 0;
      CString name;
      ar >> id >> name;
      // A page comes back with a custom page id nobody holds: any other id
      // would give two windows one id, or a page no later one can replace.
      if (!IsCustomId(static_cast<UINT>(id)) || IsCustomPageIdUsed(static_cast<UINT>(id)))
        AfxThrowArchiveException(CArchiveException::badIndex);
      auto page = std::make_unique<CKitOutlookBarPane>();
      // A page whose window cannot be made is skipped; its id and name are already read, so the
      // next entry still lines up.
      if (!page->Create(this, kLoadedPageStyle, static_cast<UINT>(id), 0)) continue;
      page->SetOwner(GetOwner());
      // The unique_ptr still owns the page here, so an exception while its state loads deletes it.
      page->LoadState(lpszProfileName, id, static_cast<UINT>(id));
      CKitOutlookBarPane* made = page.release();
      m_lstCustomPages.AddTail(made);
      if (m_pTabWnd != nullptr) m_pTabWnd->AddTab(made, name, static_cast<UINT>(-1), TRUE);
      // Marked at once, so that the same id later in the list is refused as a duplicate.
      MarkCustomPageId(static_cast<UINT>(id), TRUE);
    }
    int visibleButtons = -1;
    // Read whatever the version, to match SaveState, but applied by version: 0x60710 passes, while
    // 0x6070F, 0x70000 and the 0 used without a workspace do not.
    ar >> visibleButtons;
    const int version = CKitWorkspaceLink::Get() != nullptr ? CKitWorkspaceLink::Get()->GetDataVersion() : 0;
    if (version > kVersionVisibleButtons && version != kVersionExcluded)
      if (auto* pane = GetOutlookWnd()) pane->SetVisiblePageButtons(visibleButtons);
  });
}

// The MDI client area's saved arrangement: mode, tab settings, the tab
// windows with the documents of their tabs, the groups with their places,
// or in plain MDI the open documents with their window placements. Kept as
// one archive in one registry value; documents come back through the frame.
#include <cstdlib>

#include "kitmainclientareawnd.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitregistry.h"

namespace {
constexpr LPCTSTR kSection = "MDIClientArea";
constexpr LPCTSTR kValue = "MDITabsState";

CString StatePath(LPCTSTR lpszProfileName, UINT nStateId) {
  CString path;
  path.Format("%sMDIClientArea-%u", static_cast<LPCTSTR>(MakeRegistryPath(kSection, lpszProfileName)), nStateId);
  return path;
}

// The document name of a child and the object it hands out with it.
void WriteDocument(CArchive& ar, CKitMDIChildWnd* pChild) {
  CObject* object = nullptr;
  const CString name = pChild != nullptr ? pChild->GetDocumentName(&object) : CString();
  ar << name;
  ar << static_cast<int>(object != nullptr);
  if (object != nullptr) {
    ar.WriteObject(object);
    delete object;
  }
}

// Keeps a window from drawing while it lives (or until Resume): the
// window and everything in it count as hidden meanwhile, and are
// invalidated whole when drawing resumes. A window that draws nothing
// already is left as it is.
class RedrawSuspension {
 public:
  explicit RedrawSuspension(CWnd& wnd) : wnd_(wnd) {
    if (wnd_.GetSafeHwnd() == nullptr || !wnd_.IsWindowVisible()) return;
    wnd_.SetRedraw(FALSE);
    suspended_ = TRUE;
  }
  ~RedrawSuspension() { Resume(); }
  RedrawSuspension(const RedrawSuspension&) = delete;
  RedrawSuspension& operator=(const RedrawSuspension&) = delete;
  void Resume() {
    if (!suspended_) return;
    suspended_ = FALSE;
    if (wnd_.GetSafeHwnd() == nullptr) return;
    wnd_.SetRedraw(TRUE);
    wnd_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }

 private:
  CWnd& wnd_;
  BOOL suspended_ = FALSE;
};

// The object comes only of the class the frame takes back (and is the
// reader's to delete): anything else fails the load.
CString ReadDocument(CArchive& ar, CKitMDIFrameWnd* pFrame, CObject*& pObject) {
  CString name;
  int hasObject = 0;
  ar >> name;
  ar >> hasObject;
  pObject = nullptr;
  if (hasObject == 0) return name;
  CRuntimeClass* expected = pFrame != nullptr ? pFrame->GetDocumentObjectClass() : nullptr;
  if (expected == nullptr) AfxThrowArchiveException(CArchiveException::badClass);
  pObject = ar.ReadNewObject(expected);
  return name;
}
}  // namespace

void CKitMainClientAreaWnd::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_tabSettings.location << m_tabSettings.style << m_tabSettings.closeButton << m_tabSettings.showIcons
       << m_tabSettings.autoColor << m_tabSettings.activeFilesMenu << m_tabSettings.reorderByDrag
       << m_tabSettings.borderSize;
    ar << m_bMDITabs << m_bTabGroups << m_bTabsVisible << m_nGroupAlignment << m_nResizeMargin << m_nNewGroupZone;
    if (m_bMDITabs) {
      SerializeTabWindow(ar, &m_wndTab, FALSE);
    } else if (m_bTabGroups) {
      ar << static_cast<int>(m_lstTabGroups.GetCount());
      for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;)
        SerializeTabWindow(ar, static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos)), FALSE);
    } else {
      SerializeOpenChildren(ar);
    }
    return;
  }

  // Closing the open documents, reopening the saved ones and filling their
  // tab windows would each draw at once, only to be drawn over by the next
  // step: nothing of the client area draws until the layout stands.
  RedrawSuspension quiet(*this);
  CloseChildren(nullptr);
  m_lstRestoredDocs.RemoveAll();
  m_bLockUpdates = TRUE;
  MDITabSettings settings = m_tabSettings;
  ar >> settings.location >> settings.style >> settings.closeButton >> settings.showIcons >> settings.autoColor >>
      settings.activeFilesMenu >> settings.reorderByDrag >> settings.borderSize;
  BOOL tabs = FALSE, groups = FALSE, visible = FALSE;
  int alignment = 0, margin = 0, zone = 0;
  ar >> tabs >> groups >> visible >> alignment >> margin >> zone;
  // A tab place or style the tab windows do not have, a flat style (the
  // client area's tab windows show the active tab in bold, which flat tabs
  // refuse), a size the layout adds to window positions that no screen could
  // hold, or MDI tabs and groups both on (no frame has both: each turns the
  // other off) is damage, and none of the settings is taken.
  const bool known = (settings.location == CKitBaseTabWnd::LOCATION_BOTTOM ||
                      settings.location == CKitBaseTabWnd::LOCATION_TOP) &&
                     settings.style >= CKitBaseTabWnd::STYLE_RAISED &&
                     settings.style <= CKitBaseTabWnd::STYLE_HALF_SLANTED_SCROLLED &&
                     settings.style != CKitBaseTabWnd::STYLE_FLAT &&
                     settings.style != CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL;
  if (!known || (tabs && groups) || !NvIsSaneSavedCoord(settings.borderSize) || !NvIsSaneSavedCoord(margin) ||
      !NvIsSaneSavedCoord(zone))
    AfxThrowArchiveException(CArchiveException::genericException);
  m_tabSettings = settings;
  m_bMDITabs = tabs;
  m_bTabGroups = groups;
  m_bTabsVisible = visible;
  m_nGroupAlignment = alignment;
  m_nResizeMargin = margin;
  m_nNewGroupZone = zone;
  if (m_bMDITabs) {
    SerializeTabWindow(ar, &m_wndTab, FALSE);
    EnableMDITabs(TRUE, m_tabSettings);
  } else if (m_bTabGroups) {
    int count = 0;
    ar >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
    for (int i = 0; i < count; ++i) {
      // A group whose window cannot be made ends the load.
      CKitTabWnd* group = CreateTabWindow(nullptr);
      if (group == nullptr) AfxThrowArchiveException(CArchiveException::genericException);
      // A group that received tabs joins the list (also when the rest of the
      // value is damaged: its children are closed with the others); an
      // empty one goes at once.
      const auto keepOrDrop = [this, group] {
        if (group->GetTabsNum() > 0) {
          m_lstTabGroups.AddTail(group);
          return;
        }
        CImageList* images = nullptr;
        if (m_mapGroupImages.Lookup(group, images)) {
          delete images;
          m_mapGroupImages.RemoveKey(group);
        }
        group->DestroyWindow();
        delete group;
      };
      TRY { SerializeTabWindow(ar, group, TRUE); }
      CATCH_ALL(e) {
        keepOrDrop();
        THROW_LAST();
      }
      END_CATCH_ALL
      keepOrDrop();
    }
    if (!m_lstTabGroups.IsEmpty())
      static_cast<CKitTabWnd*>(m_lstTabGroups.GetTail())->SetResizeMode(CKitTabWnd::RESIZE_NO);
    EnableMDITabbedGroups(TRUE, m_tabSettings);
  } else {
    SerializeOpenChildren(ar);
  }

  // Drawing resumes before the refreshes: they take a hidden child's tab
  // away, and under the suspension every child counts as hidden.
  quiet.Resume();
  m_bLockUpdates = FALSE;
  if (m_bTabGroups) {
    RefreshTabGroups(TRUE);
    for (POSITION pos = m_lstTabGroups.GetHeadPosition(); pos != nullptr;) {
      auto* group = static_cast<CKitTabWnd*>(m_lstTabGroups.GetNext(pos));
      group->RecalcLayout();
      if (group->IsActiveTabGroup())
        if (CWnd* wnd = group->GetTabWnd(group->GetActiveTab()))
          PostMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()));
    }
  } else if (m_bMDITabs) {
    RefreshTabs(TRUE);
    m_wndTab.RecalcLayout();
  }
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
}

void CKitMainClientAreaWnd::SerializeTabWindow(CArchive& ar, CKitTabWnd* pTabWnd, BOOL bLink) {
  if (ar.IsStoring()) {
    const int count = pTabWnd->GetTabsNum();
    ar << count << pTabWnd->GetActiveTab() << pTabWnd->IsActiveTabGroup();
    for (int i = 0; i < count; ++i) {
      WriteDocument(ar, ChildOfTab(pTabWnd, i));
      CString label;
      pTabWnd->GetTabLabel(i, label);
      ar << label << pTabWnd->GetResizeMode() << static_cast<DWORD>(pTabWnd->GetTabBkColor(i));
    }
    const CArray<COLORREF, COLORREF>& colors = pTabWnd->GetAutoColors();
    ar << pTabWnd->IsAutoColor() << static_cast<int>(colors.GetSize());
    for (INT_PTR i = 0; i < colors.GetSize(); ++i) ar << static_cast<DWORD>(colors[i]);
    ar << pTabWnd->IsActiveFilesMenu() << pTabWnd->IsTabSwapEnabled() << pTabWnd->GetTabBorderSize();
    CRect rect;
    pTabWnd->GetWindowRect(rect);
    ar << rect.left << rect.top << rect.right << rect.bottom;
    return;
  }

  int count = 0, active = -1, activeGroup = 0;
  ar >> count >> active >> activeGroup;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  if (activeGroup != 0)
    if (CKitTabWnd* old = GetActiveTabGroup()) {
      old->SetActiveTabGroup(FALSE);
      old->InvalidateTab(old->GetActiveTab());
    }
  pTabWnd->SetActiveTabGroup(activeGroup != 0);
  CKitMDIFrameWnd* frame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, GetParent());
  // Each entry's colour goes to the tab that entry added, once the colour
  // table (which resets the tabs' colours) is in place.
  CArray<COLORREF, COLORREF> tabColors;
  for (int i = 0; i < count; ++i) {
    CObject* object = nullptr;
    const CString name = ReadDocument(ar, frame, object);
    CString label;
    int resizeMode = 0;
    DWORD color = 0;
    TRY { ar >> label >> resizeMode >> color; }
    CATCH_ALL(e) {
      delete object;
      THROW_LAST();
    }
    END_CATCH_ALL
    pTabWnd->SetResizeMode(resizeMode);
    CKitMDIChildWnd* child = nullptr;
    if (frame != nullptr) {
      if (m_lstRestoredDocs.Find(name) == nullptr) {
        child = frame->CreateDocumentWindow(name, object);
        m_lstRestoredDocs.AddTail(name);
      } else {
        child = frame->CreateNewWindow(name, object);
      }
    }
    delete object;
    if (child != nullptr && ::IsWindow(child->GetSafeHwnd())) {
      pTabWnd->AddTab(child, label, static_cast<UINT>(-1), TRUE);
      // A document that did not come back has no tab: by the entry's index
      // later colours would land on the wrong tabs.
      tabColors.SetAtGrow(pTabWnd->GetTabsNum() - 1, static_cast<COLORREF>(color));
      if (bLink) child->m_pEscapeCancelWnd = pTabWnd;
    }
  }
  int autoColor = 0, colorCount = 0;
  ar >> autoColor >> colorCount;
  if (colorCount < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  CArray<COLORREF, COLORREF> colors;
  for (int i = 0; i < colorCount; ++i) {
    DWORD color = 0;
    ar >> color;
    colors.Add(static_cast<COLORREF>(color));
  }
  pTabWnd->EnableAutoColor(autoColor);
  pTabWnd->SetAutoColors(colors);
  m_tabSettings.autoColor = autoColor;
  for (int i = 0; i < tabColors.GetSize() && i < pTabWnd->GetTabsNum(); ++i) pTabWnd->SetTabBkColor(i, tabColors[i]);
  int filesMenu = 0, reorder = 0, border = 0;
  ar >> filesMenu;
  pTabWnd->EnableActiveFilesMenu(filesMenu);
  m_tabSettings.activeFilesMenu = filesMenu;
  ar >> reorder;
  pTabWnd->EnableTabReorder(reorder);
  m_tabSettings.reorderByDrag = reorder;
  ar >> border;
  if (!NvIsSaneSavedCoord(border)) AfxThrowArchiveException(CArchiveException::genericException);
  pTabWnd->SetTabBorderSize(border, TRUE);
  m_tabSettings.borderSize = border;
  CRect rect;
  ar >> rect.left >> rect.top >> rect.right >> rect.bottom;
  if (!NvIsSaneSavedRect(rect)) AfxThrowArchiveException(CArchiveException::genericException);
  if (CWnd* parent = pTabWnd->GetParent()) parent->ScreenToClient(rect);
  pTabWnd->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (pTabWnd->GetTabsNum() > 0)
    pTabWnd->SetActiveTab(active < pTabWnd->GetTabsNum() ? active : pTabWnd->GetTabsNum() - 1);
}

void CKitMainClientAreaWnd::SerializeOpenChildren(CArchive& ar) {
  if (ar.IsStoring()) {
    CObList children;
    for (HWND hwnd = ::GetWindow(GetSafeHwnd(), GW_CHILD); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
      auto* child = DYNAMIC_DOWNCAST(CKitMDIChildWnd, CWnd::FromHandlePermanent(hwnd));
      if (child == nullptr) continue;
      CObject* object = nullptr;
      const CString name = child->GetDocumentName(&object);
      delete object;
      // Bottom of the Z order first.
      if (!name.IsEmpty()) children.AddHead(child);
    }
    const HWND active = GetActiveChild();
    ar << static_cast<int>(children.GetCount());
    for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
      auto* child = static_cast<CKitMDIChildWnd*>(children.GetNext(pos));
      WriteDocument(ar, child);
      WINDOWPLACEMENT wp{};
      wp.length = sizeof wp;
      child->GetWindowPlacement(&wp);
      ar << wp.flags << wp.length << wp.ptMaxPosition.x << wp.ptMaxPosition.y << wp.ptMinPosition.x
         << wp.ptMinPosition.y << wp.rcNormalPosition.left << wp.rcNormalPosition.top << wp.rcNormalPosition.right
         << wp.rcNormalPosition.bottom << wp.showCmd;
      ar << static_cast<int>(child->GetSafeHwnd() == active);
    }
    return;
  }

  int count = 0;
  ar >> count;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  CKitMDIFrameWnd* frame = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, GetParent());
  CKitMDIChildWnd* toActivate = nullptr;
  BOOL maximized = FALSE;
  for (int i = 0; i < count; ++i) {
    CObject* object = nullptr;
    const CString name = ReadDocument(ar, frame, object);
    WINDOWPLACEMENT wp{};
    int active = 0;
    TRY {
      ar >> wp.flags >> wp.length >> wp.ptMaxPosition.x >> wp.ptMaxPosition.y >> wp.ptMinPosition.x >>
          wp.ptMinPosition.y >> wp.rcNormalPosition.left >> wp.rcNormalPosition.top >> wp.rcNormalPosition.right >>
          wp.rcNormalPosition.bottom >> wp.showCmd;
      ar >> active;
      if (!NvIsSaneSavedPoint(wp.ptMaxPosition) || !NvIsSaneSavedPoint(wp.ptMinPosition) ||
          !NvIsSaneSavedRect(wp.rcNormalPosition))
        AfxThrowArchiveException(CArchiveException::genericException);
    }
    CATCH_ALL(e) {
      delete object;
      THROW_LAST();
    }
    END_CATCH_ALL
    // Saving passes over a child without a document name, so an entry
    // whose name reaches the frame empty (also one cut short by a NUL) was
    // never part of a layout: reopening it would make a window that the
    // next save leaves out.
    if (*static_cast<LPCTSTR>(name) == '\0') {
      delete object;
      continue;
    }
    if (maximized) wp.showCmd = SW_SHOWMAXIMIZED;
    CKitMDIChildWnd* child = frame != nullptr ? frame->CreateDocumentWindow(name, object) : nullptr;
    delete object;
    if (child == nullptr || !::IsWindow(child->GetSafeHwnd())) continue;
    wp.length = sizeof wp;
    child->SetWindowPlacement(&wp);
    if (wp.showCmd == SW_SHOWMAXIMIZED) maximized = TRUE;
    if (active != 0) toActivate = child;
  }
  if (toActivate != nullptr) SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(toActivate->GetSafeHwnd()));
}

BOOL CKitMainClientAreaWnd::SaveState(LPCTSTR lpszProfileName, UINT nStateId) {
  return KitSaveStateBlob(StatePath(lpszProfileName, nStateId), kValue, [this](CArchive& ar) { Serialize(ar); });
}

BOOL CKitMainClientAreaWnd::LoadState(LPCTSTR lpszProfileName, UINT nStateId) {
  const CString path = StatePath(lpszProfileName, nStateId);
  // A missing layout changes nothing; one that fails half-way is refused as
  // a whole.
  BOOL started = FALSE;
  const BOOL ok = KitLoadStateBlob(path, kValue, [&](CArchive& ar) {
    started = TRUE;
    Serialize(ar);
  });
  if (!ok && started) {
    // A half-read layout leaves no windows behind.
    m_bLockUpdates = FALSE;
    CloseChildren(nullptr);
  }
  return ok;
}

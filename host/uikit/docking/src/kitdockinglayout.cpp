// The saved docking layout of a frame: one binary registry value holding
// the sides' sliders with their layouts, the panes by control id, the
// floating mini frames and the auto-hidden panes. Loading reads and checks
// the whole of it into objects that have no windows yet; only a layout read
// to its end is applied, so a damaged value changes nothing.
#include "kitautohide.h"
#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitregistry.h"
#include "kitslider.h"
#include "kittabhost.h"
#include <win/assert.h>

#include <utility>
#include <vector>

namespace {

constexpr char kLayoutValue[] = "DockingCBAndSliders";

CString ManagerKey(const CString& base, LPCTSTR lpszProfileName, UINT uiID) {
  CString key;
  key.Format("%sKitDockManager-%d", static_cast<LPCTSTR>(MakeRegistryPath(base, lpszProfileName)),
             static_cast<int>(uiID));
  return key;
}

BOOL IsPane(CObject* obj) { return obj != nullptr && obj->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar)); }

// The bars that keep values of their own under their own keys: panes and the
// plain control bars (toolbars are saved by the toolbar services).
BOOL SavesOwnValues(CObject* obj) {
  return IsPane(obj) ||
         (obj->IsKindOf(RUNTIME_CLASS(CKitControlBar)) && !static_cast<CKitControlBar*>(obj)->IsToolBar());
}

// The bars whose values are saved and loaded with the layout: those of the
// manager's list and the fixed bars docked in its dock bars, which come
// back to their rows as toolbars do. The auto-hide strips' toolbars are
// made again from the auto-hidden panes' records.
void CollectBarsWithOwnValues(const CObList& lstBars, CObList& out) {
  for (POSITION pos = lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = lstBars.GetNext(pos);
    if (SavesOwnValues(obj)) out.AddTail(obj);
    if (!obj->IsKindOf(RUNTIME_CLASS(CKitDockBar)) || obj->IsKindOf(RUNTIME_CLASS(CKitAutoHideDockBar))) continue;
    const CObList& docked = static_cast<CKitDockBar*>(obj)->GetControlBarList();
    for (POSITION p = docked.GetHeadPosition(); p != nullptr;) {
      CObject* bar = docked.GetNext(p);
      if (SavesOwnValues(bar) && !bar->IsKindOf(RUNTIME_CLASS(CKitAutoHideToolBar))) out.AddTail(bar);
    }
  }
}

// A tabbed bar that stays where the frame put it (it cannot float) keeps
// the state of its tabs in the layout, found again by its control id.
BOOL KeepsTabsInLayout(CObject* obj) {
  auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, obj);
  CKitTabHost* host = bar != nullptr ? bar->GetTabHost() : nullptr;
  return host != nullptr && !bar->CanFloat() && bar->GetSafeHwnd() != nullptr && host->GetTabStrip() != nullptr &&
         bar->GetDlgCtrlID() != -1;
}

}  // namespace

// ---------------------------------------------------------------- auto-hidden pane record

KIT_AUTOHIDEBAR_SAVE_INFO& KIT_AUTOHIDEBAR_SAVE_INFO::operator=(const KIT_AUTOHIDEBAR_SAVE_INFO& other) {
  if (this == &other) return *this;
  m_nBarID = other.m_nBarID;
  m_dwBarAlignment = other.m_dwBarAlignment;
  m_bIsVisible = other.m_bIsVisible;
  m_rectBar = other.m_rectBar;
  m_lstSiblingBars.RemoveAll();
  for (POSITION pos = other.m_lstSiblingBars.GetHeadPosition(); pos != nullptr;)
    m_lstSiblingBars.AddTail(other.m_lstSiblingBars.GetNext(pos));
  m_bFirstInGroup = other.m_bFirstInGroup;
  m_bLastInGroup = other.m_bLastInGroup;
  m_bActiveInGroup = other.m_bActiveInGroup;
  m_pSavedBar = other.m_pSavedBar;
  return *this;
}

void KIT_AUTOHIDEBAR_SAVE_INFO::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    NV_ASSERT(m_pSavedBar != nullptr, "a record is written from its pane");
    CRect rect(0, 0, 0, 0);
    m_pSavedBar->GetWindowRect(rect);
    if (rect.IsRectEmpty()) rect = m_pSavedBar->m_rectSaved;
    CKitAutoHideToolBar* toolbar = m_pSavedBar->GetAutoHideToolBar();
    ar << static_cast<int>(m_pSavedBar->GetDlgCtrlID()) << static_cast<DWORD>(m_pSavedBar->GetCurrentAlignment())
       << 1 << 0;  // shown; no panes share its place
    ar << static_cast<int>(rect.left) << static_cast<int>(rect.top) << static_cast<int>(rect.right)
       << static_cast<int>(rect.bottom);
    ar << static_cast<int>(toolbar == nullptr || toolbar->m_bGroupStart)
       << static_cast<int>(toolbar == nullptr || toolbar->m_bGroupEnd)
       << static_cast<int>(toolbar == nullptr || toolbar->m_bGroupActive);
    return;
  }
  int id = 0, visible = 0, left = 0, top = 0, right = 0, bottom = 0, first = 0, last = 0, active = 0;
  DWORD alignment = 0;
  ar >> id >> alignment >> visible;
  const int siblings = CKitBarContainerManager::ReadCount(ar, 4);
  m_lstSiblingBars.RemoveAll();
  for (int i = 0; i < siblings; ++i) {
    int sibling = 0;
    ar >> sibling;
    if (sibling != -1) m_lstSiblingBars.AddTail(static_cast<UINT>(sibling));
  }
  ar >> left >> top >> right >> bottom >> first >> last >> active;
  if (!NvIsSaneSavedRect(CRect(left, top, right, bottom))) AfxThrowArchiveException(CArchiveException::genericException);
  m_nBarID = static_cast<UINT>(id);
  m_dwBarAlignment = alignment;
  m_bIsVisible = visible;
  m_rectBar = CRect(left, top, right, bottom);
  m_bFirstInGroup = first;
  m_bLastInGroup = last;
  m_bActiveInGroup = active;
}

// ---------------------------------------------------------------- the archive

namespace {

// Tabbed bars that float nowhere: their tabs, by the bar's id. Those that
// can float are written inside the layouts that hold them.
void WriteFixedTabbedBars(const CKitDockManager& manager, CArchive& ar) {
  CObList fixedTabbed(10);
  for (POSITION pos = manager.m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = manager.m_lstBars.GetNext(pos);
    if (KeepsTabsInLayout(obj)) fixedTabbed.AddTail(obj);
  }
  ar << static_cast<int>(fixedTabbed.GetCount());
  for (POSITION pos = fixedTabbed.GetHeadPosition(); pos != nullptr;) {
    auto* tabbed = static_cast<CKitBaseControlBar*>(fixedTabbed.GetNext(pos));
    ar << static_cast<int>(tabbed->GetDlgCtrlID());
    tabbed->GetTabHost()->SerializeTabWindow(ar);
  }
}

// Panes that can float (and can be found by id) and the sliders of layouts
// that hold one, in the order they are written. A pane is read back into
// the layout of the slider written before it: one that no written layout
// holds is left out (it would make the whole record unreadable).
void ListWrittenSlidersAndPanes(const CKitDockManager& manager, CObList& entries) {
  CKitSlider* written = nullptr;
  for (POSITION pos = manager.m_lstBars.GetTailPosition(); pos != nullptr;) {
    CObject* obj = manager.m_lstBars.GetPrev(pos);
    if (IsPane(obj)) {
      auto* pane = static_cast<CKitDockingControlBar*>(obj);
      BOOL left = FALSE;
      if (pane->CanFloat() && pane->GetSafeHwnd() && (pane->GetDlgCtrlID() != -1 || KitFirstTabID(pane) != -1) &&
          written != nullptr && written->FindContainer(pane, left) != nullptr)
        entries.AddTail(obj);
    } else if (obj->IsKindOf(RUNTIME_CLASS(CKitSlider)) && static_cast<CKitSlider*>(obj)->CanAnyBarFloat()) {
      entries.AddTail(obj);
      written = static_cast<CKitSlider*>(obj);
    }
  }
}

// Only what is written is counted.
void WriteSlidersAndPanes(const CKitDockManager& manager, CArchive& ar) {
  CObList entries(10);
  ListWrittenSlidersAndPanes(manager, entries);
  ar << static_cast<int>(entries.GetCount());
  for (POSITION pos = entries.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = entries.GetNext(pos);
    if (IsPane(obj)) {
      auto* pane = static_cast<CKitDockingControlBar*>(obj);
      // A tabbed bar is found again by its first tab.
      if (pane->GetDlgCtrlID() == -1)
        ar << 1 << -1 << KitFirstTabID(pane);
      else
        ar << 1 << static_cast<int>(pane->GetDlgCtrlID());
    } else {
      ar << 0;
      static_cast<CKitSlider*>(obj)->Serialize(ar);
    }
  }
}

void WriteMiniFrames(const CKitDockManager& manager, CArchive& ar) {
  CObList frames(10);
  for (POSITION pos = manager.m_lstMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* mini = static_cast<CKitMiniFrameWnd*>(manager.m_lstMiniFrames.GetNext(pos));
    CWnd* bar = mini->GetControlBar();
    // A frame of several panes writes its layout, tabbed bars included
    // (found again by their first tabs); a frame of one bar needs its id.
    const BOOL multi = mini->IsKindOf(RUNTIME_CLASS(CKitMultiMiniFrameWnd));
    if (mini->GetControlBarCount() > 0 && bar != nullptr && bar->GetSafeHwnd() && (multi || bar->GetDlgCtrlID() != -1))
      frames.AddTail(mini);
  }
  ar << static_cast<int>(frames.GetCount());
  for (POSITION pos = frames.GetHeadPosition(); pos != nullptr;) ar.WriteObject(frames.GetNext(pos));
}

void WriteAutoHiddenPanes(const CKitDockManager& manager, CArchive& ar) {
  CObList hidden(10);
  for (POSITION pos = manager.m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, manager.m_lstAutoHideSliders.GetNext(pos));
    CKitDockingControlBar* pane = slider != nullptr ? slider->GetFirstControlBar() : nullptr;
    if (pane != nullptr && pane->GetSafeHwnd()) hidden.AddTail(pane);
  }
  ar << static_cast<int>(hidden.GetCount());
  for (POSITION pos = hidden.GetHeadPosition(); pos != nullptr;) {
    KIT_AUTOHIDEBAR_SAVE_INFO info;
    info.m_pSavedBar = static_cast<CKitDockingControlBar*>(hidden.GetNext(pos));
    info.Serialize(ar);
  }
}

[[noreturn]] void ThrowDamagedLayout() { AfxThrowArchiveException(CArchiveException::genericException); }

// Tabbed bars that float nowhere: the state of their tabs waits with the
// bar until the layout is applied. A record whose bar is gone, or is no
// such bar, is read and dropped.
void ReadFixedTabbedBars(CKitDockManager& manager, CArchive& ar) {
  const int fixedTabbed = CKitBarContainerManager::ReadCount(ar, 16);
  for (int i = 0; i < fixedTabbed; ++i) {
    int id = 0;
    ar >> id;
    CKitBaseControlBar* tabbed = manager.FindControlBarById(static_cast<UINT>(id), TRUE);
    CKitTabHost* host = tabbed != nullptr ? tabbed->GetTabHost() : nullptr;
    if (host == nullptr || tabbed->GetSafeHwnd() == nullptr || host->GetTabStrip() == nullptr ||
        manager.m_lstLoadedTabbedBars.Find(tabbed) != nullptr) {
      // Without the tabs the record cannot be read past.
      auto skip = KitGetTabLinks().skipTabWindowState;
      if (skip == nullptr) AfxThrowArchiveException(CArchiveException::badClass);
      skip(ar);
      continue;
    }
    host->LoadTabWindowState(ar);
    manager.m_lstLoadedTabbedBars.AddTail(tabbed);
  }
}

// The pane takes the slider's layout when the layout is applied. A pane
// stands once in a layout.
void TakeLoadedPane(CKitDockManager& manager, CKitDockingControlBar* pane, CKitSlider* slider) {
  NV_ASSERT(pane != nullptr && slider != nullptr, "only a pane found in a read layout is taken");
  CObject* known = nullptr;
  if (manager.m_mapLoadedSliders.Lookup(pane, known)) ThrowDamagedLayout();
  manager.m_mapLoadedSliders.SetAt(pane, slider);
  manager.m_lstLoadedBars.AddHead(pane);
}

// A pane entry comes after the slider whose layout holds it. A pane not
// found yet by its id waits for a later slider's layout.
void ReadPaneEntry(CKitDockManager& manager, CArchive& ar, CKitSlider* current, CList<UINT, UINT>& pending) {
  int id = 0;
  ar >> id;
  if (current == nullptr) ThrowDamagedLayout();
  CKitDockingControlBar* pane = nullptr;
  if (id == -1) {
    int tabID = 0;
    ar >> tabID;
    pane = current->FindTabbedBar(static_cast<UINT>(tabID));
  } else {
    pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, manager.FindControlBarById(static_cast<UINT>(id), TRUE));
  }
  if (pane != nullptr) {
    BOOL left = FALSE;
    // The slider read just before names the pane's layout.
    if (current->FindContainer(pane, left) == nullptr) ThrowDamagedLayout();
    TakeLoadedPane(manager, pane, current);
  } else if (id != -1) {
    pending.AddTail(static_cast<UINT>(id));
  }
}

// A side's slider with its layout, made without a window; the waiting
// panes its layout holds are taken.
CKitSlider* ReadSliderEntry(CKitDockManager& manager, CArchive& ar, CList<UINT, UINT>& pending) {
  CRuntimeClass* rtc = CKitSlider::m_pSliderRTC != nullptr ? CKitSlider::m_pSliderRTC : RUNTIME_CLASS(CKitSlider);
  auto* slider = static_cast<CKitSlider*>(rtc->CreateObject());
  slider->Init(TRUE, manager.m_pDockSite);
  manager.m_lstLoadedBars.AddHead(slider);
  slider->Serialize(ar);
  if (!slider->IsDefault() || slider->GetContainerManager() == nullptr) ThrowDamagedLayout();
  for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
    POSITION here = pos;
    const UINT id = pending.GetNext(pos);
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, manager.FindControlBarById(id, TRUE));
    BOOL left = FALSE;
    if (pane != nullptr && slider->FindContainer(pane, left) != nullptr) {
      TakeLoadedPane(manager, pane, slider);
      pending.RemoveAt(here);
    }
  }
  return slider;
}

void ReadSlidersAndPanes(CKitDockManager& manager, CArchive& ar) {
  const int entries = CKitBarContainerManager::ReadCount(ar, 8);
  CKitSlider* current = nullptr;
  CList<UINT, UINT> pending(10);
  for (int i = 0; i < entries; ++i) {
    int kind = 0;
    ar >> kind;
    if (kind != 0)
      ReadPaneEntry(manager, ar, current, pending);
    else
      current = ReadSliderEntry(manager, ar, pending);
  }
}

// Every pane a layout holds is listed with it, and once.
void CheckEachPaneListedOnce(CKitDockManager& manager) {
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, manager.m_lstLoadedBars.GetNext(pos));
    if (slider == nullptr) continue;
    const CObList& panes = slider->GetContainerManager()->GetControlBars();
    for (POSITION p = panes.GetHeadPosition(); p != nullptr;) {
      CObject* pane = panes.GetNext(p);
      CObject* owner = nullptr;
      if (manager.m_mapLoadedSliders.Lookup(pane, owner) && owner != slider) ThrowDamagedLayout();
    }
  }
}

CObject* ReadMiniFrame(CKitDockManager& manager, CArchive& ar) {
  CKitMiniFrameWnd::m_pFrameForLoading = manager.m_pDockSite;
  CObject* obj = nullptr;
  try {
    obj = ar.ReadObject(RUNTIME_CLASS(CKitMiniFrameWnd));
  } catch (...) {
    CKitMiniFrameWnd::m_pFrameForLoading = nullptr;
    throw;
  }
  CKitMiniFrameWnd::m_pFrameForLoading = nullptr;
  if (obj == nullptr) ThrowDamagedLayout();
  return obj;
}

void ReadMiniFrames(CKitDockManager& manager, CArchive& ar) {
  const int frames = CKitBarContainerManager::ReadCount(ar, 4);
  CMap<CObject*, CObject*, CObject*, CObject*> floating(10);
  // A pane floats in one place: not also in a side's layout or another frame.
  auto claim = [&](CObject* pane, CObject* frame) {
    CObject* owner = nullptr;
    if (pane == nullptr) return;
    if (manager.m_mapLoadedSliders.Lookup(pane, owner) || (floating.Lookup(pane, owner) && owner != frame))
      ThrowDamagedLayout();
    floating.SetAt(pane, frame);
  };
  for (int i = 0; i < frames; ++i) {
    CObject* obj = ReadMiniFrame(manager, ar);
    manager.m_lstLoadedMiniFrames.AddTail(obj);
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, obj)) {
      const CObList& panes = multi->GetContainerManager().GetControlBars();
      for (POSITION pos = panes.GetHeadPosition(); pos != nullptr;) claim(panes.GetNext(pos), obj);
    } else {
      claim(manager.FindControlBarById(static_cast<CKitMiniFrameWnd*>(obj)->m_nLoadedBarID, TRUE), obj);
    }
  }
}

void ReadAutoHiddenPanes(CKitDockManager& manager, CArchive& ar) {
  const int hidden = CKitBarContainerManager::ReadCount(ar, 44);
  for (int i = 0; i < hidden; ++i) {
    auto* info = new KIT_AUTOHIDEBAR_SAVE_INFO;
    manager.m_lstLoadedAutoHideInfo.AddTail(info);
    info->Serialize(ar);
    const DWORD side = info->m_dwBarAlignment & CBRS_ALIGN_ANY;
    if (side != CBRS_ALIGN_LEFT && side != CBRS_ALIGN_RIGHT && side != CBRS_ALIGN_TOP && side != CBRS_ALIGN_BOTTOM)
      ThrowDamagedLayout();
  }
}

}  // namespace

void CKitDockManager::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;)
      static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos))->RemoveInvalidBars();
    WriteFixedTabbedBars(*this, ar);
    WriteSlidersAndPanes(*this, ar);
    WriteMiniFrames(*this, ar);
    WriteAutoHiddenPanes(*this, ar);
    return;
  }
  DiscardLoadedState();
  ReadFixedTabbedBars(*this, ar);
  ReadSlidersAndPanes(*this, ar);
  CheckEachPaneListedOnce(*this);
  ReadMiniFrames(*this, ar);
  ReadAutoHiddenPanes(*this, ar);
  // Whatever follows is not a layout this frame wrote.
  ULONGLONG left = 0;
  if (ar.GetBytesLeft(&left) && left != 0) ThrowDamagedLayout();
}

void CKitDockManager::DiscardLoadedState() {
  for (POSITION pos = m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstLoadedBars.GetNext(pos);
    // Panes are the frame's (and may be gone by now): only the sliders the
    // load made are ours.
    CObject* owner = nullptr;
    if (m_mapLoadedSliders.Lookup(obj, owner)) continue;
    auto* slider = static_cast<CKitSlider*>(obj);
    if (slider->GetSafeHwnd())
      slider->DestroyWindow();
    else
      delete slider;
  }
  m_lstLoadedBars.RemoveAll();
  for (POSITION pos = m_lstLoadedMiniFrames.GetHeadPosition(); pos != nullptr;) {
    auto* mini = static_cast<CKitMiniFrameWnd*>(m_lstLoadedMiniFrames.GetNext(pos));
    if (mini->GetSafeHwnd())
      mini->DestroyWindow();
    else
      delete mini;
  }
  m_lstLoadedMiniFrames.RemoveAll();
  // Tabbed bars read from a layout that never got their windows; the
  // frame's own tabbed bars forget the tab state that waited for them.
  for (POSITION pos = m_lstLoadedTabbedBars.GetHeadPosition(); pos != nullptr;) {
    auto* tabbed = static_cast<CKitBaseControlBar*>(m_lstLoadedTabbedBars.GetNext(pos));
    if (tabbed->GetSafeHwnd() == nullptr)
      delete tabbed;
    else
      tabbed->GetTabHost()->DiscardLoadedTabState();
  }
  m_lstLoadedTabbedBars.RemoveAll();
  while (!m_lstLoadedAutoHideInfo.IsEmpty())
    delete static_cast<KIT_AUTOHIDEBAR_SAVE_INFO*>(m_lstLoadedAutoHideInfo.RemoveHead());
  m_mapLoadedSliders.RemoveAll();
}

BOOL CKitDockManager::SaveLayoutToBytes(CByteArray& bytes) {
  bytes.RemoveAll();
  CMemFile file(1024);
  try {
    CArchive ar(&file, CArchive::store, 4096);
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  const auto length = static_cast<UINT>(file.GetLength());
  bytes.SetSize(length);
  file.SeekToBegin();
  if (length != 0) file.Read(bytes.GetData(), length);
  return TRUE;
}

BOOL CKitDockManager::LoadLayoutFromBytes(const BYTE* pData, UINT nBytes) {
  DiscardLoadedState();
  if (pData == nullptr || nBytes == 0) return FALSE;
  CMemFile file(const_cast<BYTE*>(pData), nBytes);
  BOOL ok = FALSE;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    ok = TRUE;
  } catch (CException* e) {
    e->Delete();
  }
  if (!ok) {
    DiscardLoadedState();
    TRACE("The saved docking layout is damaged; the current layout stays\n");
  }
  return ok;
}

BOOL CKitDockManager::SaveState(LPCTSTR lpszProfileName, UINT uiID) {
  m_bSavingState = TRUE;
  CObList own(10);
  CollectBarsWithOwnValues(m_lstBars, own);
  for (POSITION pos = own.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitControlBar*>(own.GetNext(pos))->SaveState(lpszProfileName, -1, (UINT)-1);
  for (POSITION pos = m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstAutoHideSliders.GetNext(pos));
    if (slider != nullptr && slider->IsDefault())
      if (CKitDockingControlBar* pane = slider->GetFirstControlBar()) pane->SaveState(lpszProfileName, -1, (UINT)-1);
  }
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos))->SaveState(lpszProfileName, (UINT)-1);
  BOOL result = FALSE;
  CByteArray bytes;
  if (SaveLayoutToBytes(bytes) && bytes.GetSize() > 0) {
    result = KitSaveRegistryState(ManagerKey(m_strProfileBase, lpszProfileName, uiID), [&bytes](CKitRegistry& reg) {
      return reg.Write(kLayoutValue, bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    });
  }
  m_bSavingState = FALSE;
  return result;
}

BOOL CKitDockManager::LoadState(LPCTSTR lpszProfileName, UINT uiID) {
  BYTE* data = nullptr;
  UINT size = 0;
  BOOL found = FALSE;
  found = KitLoadRegistryState(ManagerKey(m_strProfileBase, lpszProfileName, uiID),
                               [&](CKitRegistry& reg) { return reg.Read(kLayoutValue, &data, &size); });
  // The layout is read and checked before any bar takes a value from it.
  const BOOL decoded = found && LoadLayoutFromBytes(data, size);
  delete[] data;
  if (found && !decoded) {
    m_bLoadFailed = TRUE;
    return FALSE;
  }
  CObList own(10);
  CollectBarsWithOwnValues(m_lstBars, own);
  for (POSITION pos = own.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitControlBar*>(own.GetNext(pos))->LoadState(lpszProfileName, -1, (UINT)-1);
  for (POSITION pos = m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, m_lstAutoHideSliders.GetNext(pos));
    if (slider != nullptr)
      if (CKitDockingControlBar* pane = slider->GetFirstControlBar()) pane->LoadState(lpszProfileName, -1, (UINT)-1);
  }
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos))->LoadState(lpszProfileName, (UINT)-1);
  // Panes the layout places that are neither docked nor floating here yet
  // load their values too.
  for (POSITION pos = m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstLoadedBars.GetNext(pos);
    if (IsPane(obj) && m_lstBars.Find(obj) == nullptr)
      static_cast<CKitDockingControlBar*>(obj)->LoadState(lpszProfileName, -1, (UINT)-1);
  }
  m_bLoadFailed = !decoded;
  return decoded;
}

// ---------------------------------------------------------------- applying

void CKitDockManager::RestoreFixedBars() {
  // The fixed bars and toolbars (the panes come back with the layout's
  // records): those docked in the dock bars, those of the manager's list
  // that may float, and those floating in mini frames.
  CObList replace(10);
  auto take = [&](CObject* obj) {
    auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, obj);
    if (bar != nullptr && !IsPane(bar) && !bar->IsKindOf(RUNTIME_CLASS(CKitAutoHideToolBar)) &&
        replace.Find(bar) == nullptr)
      replace.AddTail(bar);
  };
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstBars.GetNext(pos);
    if (obj->IsKindOf(RUNTIME_CLASS(CKitDockBar))) {
      if (obj->IsKindOf(RUNTIME_CLASS(CKitAutoHideDockBar))) continue;
      const CObList& docked = static_cast<CKitDockBar*>(obj)->GetControlBarList();
      for (POSITION p = docked.GetHeadPosition(); p != nullptr;) take(docked.GetNext(p));
      continue;
    }
    auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, obj);
    if (bar == nullptr) continue;
    if (bar->CanFloat()) {
      take(bar);
    } else if (bar->IsRestoredFromRegistry()) {
      // A bar that stays in the frame's list only takes its size and
      // visibility back; the layout pass places it.
      const CRect rect = bar->m_rectSavedDocked;
      if (!rect.IsRectEmpty() && bar->GetSafeHwnd() != nullptr)
        bar->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      bar->ShowControlBar(bar->GetRecentVisibleState(), TRUE, FALSE);
    }
  }
  for (POSITION pos = m_lstMiniFrames.GetHeadPosition(); pos != nullptr;)
    take(static_cast<CKitMiniFrameWnd*>(m_lstMiniFrames.GetNext(pos))->GetControlBar());

  // Each floats first, hidden, at its recent floating place: out of its
  // row, so that the rows are made again in the order they had. Then each
  // docks into its recent row, or shows where it floats.
  for (POSITION pos = replace.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitControlBar*>(replace.GetNext(pos));
    if (bar->IsRestoredFromRegistry() && bar->GetTabHost() == nullptr)
      bar->FloatControlBar(bar->GetRecentDockInfo().m_rectRecentFloatingRect, DOCK_ON_LOAD, FALSE);
  }
  for (POSITION pos = replace.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitControlBar*>(replace.GetNext(pos));
    if (!bar->IsRestoredFromRegistry()) continue;
    bar->RestoreDockState(this);
    bar->UpdateLayoutRect();
  }
  // A row made for a recent row index that no bar came back to goes.
  for (POSITION pos = m_lstBars.GetHeadPosition(); pos != nullptr;) {
    auto* dockBar = DYNAMIC_DOWNCAST(CKitDockBar, m_lstBars.GetNext(pos));
    if (dockBar == nullptr || dockBar->IsKindOf(RUNTIME_CLASS(CKitAutoHideDockBar))) continue;
    CObList empty(10);
    for (POSITION p = dockBar->GetRows().GetHeadPosition(); p != nullptr;) {
      CObject* row = dockBar->GetRows().GetNext(p);
      if (static_cast<CKitDockBarRow*>(row)->IsEmpty()) empty.AddTail(row);
    }
    for (POSITION p = empty.GetHeadPosition(); p != nullptr;)
      dockBar->RemoveRow(static_cast<CKitDockBarRow*>(empty.GetNext(p)));
  }
}

namespace {

// Auto-hidden panes come back first; the layout says where they go.
void BringBackAutoHiddenPanes(CKitDockManager& manager) {
  CObList autoHidden(10);
  for (POSITION pos = manager.m_lstAutoHideSliders.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, manager.m_lstAutoHideSliders.GetNext(pos));
    CKitDockingControlBar* pane = slider != nullptr ? slider->GetFirstControlBar() : nullptr;
    if (pane != nullptr && pane->GetAutoHideToolBar() != nullptr && pane->GetAutoHideToolBar()->m_bGroupStart)
      autoHidden.AddTail(pane);
  }
  for (POSITION pos = autoHidden.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitDockingControlBar*>(autoHidden.GetNext(pos))->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
}

// The sides' sliders get their windows; tabbed bars the layout made get
// theirs first.
void CreateLoadedWindows(CKitDockManager& manager, const CObList& madeTabbed) {
  NV_ASSERT(manager.m_pDockSite != nullptr, "a layout is applied to a frame");
  for (POSITION pos = madeTabbed.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitBaseControlBar*>(madeTabbed.GetNext(pos))->GetTabHost()->CreateLoadedWindow(manager.m_pDockSite);
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, manager.m_lstLoadedBars.GetNext(pos));
    if (slider != nullptr) slider->CreateLoadedWindow();
  }
}

// Each pane of the layout leaves wherever it is now and takes its side's
// slider.
void DetachLoadedPanes(CKitDockManager& manager) {
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = manager.m_lstLoadedBars.GetNext(pos);
    if (!IsPane(obj)) continue;
    auto* pane = static_cast<CKitDockingControlBar*>(obj);
    CObject* slider = nullptr;
    manager.m_mapLoadedSliders.Lookup(pane, slider);
    if (pane->IsAutoHideMode()) pane->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
    // A tab the frame made before the layout came leaves its group for the
    // side the layout gives it.
    KitLeaveTabGroup(pane);
    if (auto* mini = static_cast<CKitMiniFrameWnd*>(pane->GetParentMiniFrame(TRUE)))
      mini->RemoveControlBar(pane, FALSE, FALSE);
    pane->SetDefaultSlider(slider != nullptr ? static_cast<CKitSlider*>(slider)->GetSafeHwnd() : nullptr);
    manager.RemoveControlBarFromDockManager(pane, FALSE, FALSE);
  }
}

// The layout's panes dock in the frame at their saved places and shown as
// they were; every bar of the layout joins the manager's list.
void DockLoadedPanes(CKitDockManager& manager) {
  CFrameWnd* site = manager.m_pDockSite;
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = manager.m_lstLoadedBars.GetNext(pos);
    if (!IsPane(obj)) continue;
    auto* pane = static_cast<CKitDockingControlBar*>(obj);
    if (pane->GetParent() != site) pane->SetParent(site);
    pane->m_dwBarStyle &= ~CBRS_FLOATING;
    if (!pane->m_rectSavedDocked.IsRectEmpty()) {
      const CRect rect = pane->m_rectSavedDocked;
      pane->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    pane->ShowWindow(pane->GetRecentVisibleState() ? SW_SHOWNORMAL : SW_HIDE);
    if (CKitSlider* slider = pane->GetDefaultSlider()) pane->SetBarAlignment(slider->GetCurrentAlignment());
    pane->EnableGripper(TRUE);
  }
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitBaseControlBar*>(manager.m_lstLoadedBars.GetNext(pos));
    if (manager.m_lstBars.Find(bar) == nullptr) {
      manager.m_lstBars.AddTail(bar);
      bar->m_pDockSite = site;
    }
  }
}

// A bar with the window it had when it was noted. A tabbed bar left without
// tabs, and a side's slider left without panes, go with their windows; in a
// damaged layout the layout's own steps can do that to a bar it lists. A bar
// that had a window and no longer has it is not looked at again.
struct NotedBar {
  CObject* bar;
  HWND hwnd;
  bool Gone() const { return hwnd != nullptr && CWnd::FromHandlePermanent(hwnd) != bar; }
};

std::vector<NotedBar> NoteBars(const CObList& bars) {
  std::vector<NotedBar> noted;
  for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
    CObject* bar = bars.GetNext(pos);
    noted.push_back({bar, static_cast<CWnd*>(bar)->GetSafeHwnd()});
  }
  return noted;
}

// Each tabbed bar the layout made gathers its tabs from wherever they are
// now; the sliders show or hide with their panes. A tab taken out of the
// layout of a side read just before can leave that side without panes, and
// a tabbed bar taken as a tab hands its tabs over: both go.
void GatherTabsAndShowSliders(CKitDockManager& manager, const std::vector<NotedBar>& madeTabbed,
                              const std::vector<NotedBar>& loaded) {
  for (const NotedBar& noted : madeTabbed) {
    if (noted.hwnd == nullptr || noted.Gone()) continue;
    static_cast<CKitBaseControlBar*>(noted.bar)->GetTabHost()->GatherLoadedTabs();
  }
  manager.m_lstLoadedBars.RemoveAll();
  for (const NotedBar& noted : loaded)
    if (!noted.Gone()) manager.m_lstLoadedBars.AddTail(noted.bar);
  for (POSITION pos = manager.m_lstLoadedBars.GetHeadPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, manager.m_lstLoadedBars.GetNext(pos));
    if (slider != nullptr) slider->CheckVisibility();
  }
}

// The auto-hidden panes of the layout dock at their sides and hide again
// in their groups.
void AutoHideLoadedPanes(CKitDockManager& manager) {
  for (POSITION pos = manager.m_lstLoadedAutoHideInfo.GetHeadPosition(); pos != nullptr;) {
    auto* info = static_cast<KIT_AUTOHIDEBAR_SAVE_INFO*>(manager.m_lstLoadedAutoHideInfo.GetNext(pos));
    auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, manager.FindControlBarById(info->m_nBarID, TRUE));
    if (pane == nullptr) continue;
    if (pane->IsAutoHideMode()) pane->SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, TRUE);
    KitLeaveTabGroup(pane);
    pane->DockToFrameWindow(info->m_dwBarAlignment, nullptr, 1, nullptr, -1, FALSE);
    CRect rect = info->m_rectBar;
    manager.m_pDockSite->ScreenToClient(rect);
    if (!rect.IsRectEmpty())
      pane->CWnd::SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (CKitAutoHideToolBar* toolbar = pane->SetAutoHideMode(TRUE, info->m_dwBarAlignment, nullptr, FALSE)) {
      toolbar->m_bGroupStart = info->m_bFirstInGroup;
      toolbar->m_bGroupEnd = info->m_bLastInGroup;
      toolbar->m_bGroupActive = info->m_bActiveInGroup;
      toolbar->m_bRecentVisible = info->m_bIsVisible;
      info->m_pSavedBar = pane;
    }
  }
}

// Sides whose layouts hold no pane go.
void RemoveEmptySides(CKitDockManager& manager) {
  CObList copy(10);
  copy.AddTail(&manager.m_lstBars);
  for (POSITION pos = copy.GetTailPosition(); pos != nullptr;) {
    auto* slider = DYNAMIC_DOWNCAST(CKitSlider, copy.GetPrev(pos));
    if (slider != nullptr && slider->IsDefault() && slider->GetContainerManager() != nullptr &&
        slider->GetContainerManager()->IsEmpty() && slider->GetContainerManager()->GetTotalRefCount() == 0) {
      manager.RemoveControlBarFromDockManager(slider, FALSE, FALSE);
      slider->DestroyWindow();
    }
  }
}

}  // namespace

void CKitDockManager::ApplyLoadedState() {
  if (m_bLoadFailed || m_pDockSite == nullptr) return;
  if (m_lstLoadedBars.IsEmpty() && m_lstLoadedMiniFrames.IsEmpty() && m_lstLoadedTabbedBars.IsEmpty() &&
      m_lstLoadedAutoHideInfo.IsEmpty() && m_lstBars.IsEmpty())
    return;
  m_bRestoringLayout = TRUE;
  m_bLayoutSuspended = TRUE;

  BringBackAutoHiddenPanes(*this);
  // The frame's own tabbed bars whose tab state the layout kept (they had
  // their windows when it was read), apart from those the layout made.
  CObList madeTabbed(10), ownTabbed(10);
  for (POSITION pos = m_lstLoadedTabbedBars.GetHeadPosition(); pos != nullptr;) {
    CObject* obj = m_lstLoadedTabbedBars.GetNext(pos);
    (static_cast<CKitBaseControlBar*>(obj)->GetSafeHwnd() != nullptr ? ownTabbed : madeTabbed).AddTail(obj);
  }
  // An own tabbed bar whose tabs all leave for their places in the layout
  // goes before its tab state is applied.
  const std::vector<NotedBar> ownTabbedNoted = NoteBars(ownTabbed);
  CreateLoadedWindows(*this, madeTabbed);
  const std::vector<NotedBar> madeTabbedNoted = NoteBars(madeTabbed), loadedNoted = NoteBars(m_lstLoadedBars);
  DetachLoadedPanes(*this);
  for (POSITION pos = m_lstLoadedMiniFrames.GetHeadPosition(); pos != nullptr;)
    static_cast<CKitMiniFrameWnd*>(m_lstLoadedMiniFrames.GetNext(pos))->RestoreLoadedState(this);
  RestoreFixedBars();
  DockLoadedPanes(*this);
  GatherTabsAndShowSliders(*this, madeTabbedNoted, loadedNoted);
  m_bLayoutSuspended = FALSE;
  AdjustDockingLayout(nullptr);
  AutoHideLoadedPanes(*this);

  // The frame's own tabbed bars take the labels, colours, visibility and
  // active tab their tabs had.
  for (const NotedBar& noted : ownTabbedNoted)
    if (!noted.Gone()) static_cast<CKitBaseControlBar*>(noted.bar)->GetTabHost()->ApplyLoadedTabState();
  RemoveEmptySides(*this);
  RecalcLayout();
  m_lstLoadedBars.RemoveAll();
  m_lstLoadedMiniFrames.RemoveAll();
  m_lstLoadedTabbedBars.RemoveAll();
  m_mapLoadedSliders.RemoveAll();
  m_bRestoringLayout = FALSE;
}

// Saved state of toolbars: the archive in the registry, the original and
// reset item lists that follow changes of the toolbar resources, the global
// options and the command usage, the reset to the resource and the grey
// cold images.
#include <win/assert.h>

#include <algorithm>

#include "kitcmdusagecount.h"
#include "kitcommandmanager.h"
#include "kitcustomizebutton.h"
#include "kitglobals.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"

namespace {

// Keeps toolbars the same between runs by writing their buttons, reset items and shared options to
// the registry and reading them back. A bar's buttons travel as one serialized byte block, under a
// key built from the profile, an index and an optional ID. After a load, the saved copy of the
// resource's item list is compared with the current one, and the differences are merged into the
// bar the user arranged. The same state also drives the way back to the resource, for one bar or
// for all, and a separate key holds the options that bars share.
constexpr char kToolbarSection[] = "ZIDToolBars";
constexpr char kParametersKey[] = "ZIDToolbarParameters";

// CObList does not own what its pointers refer to, so each object is deleted as it is taken out;
// RemoveAll alone would leak them.
void DeleteButtonList(CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
}

// Without a workspace the answer is FALSE, and the original items are then neither saved nor
// merged.
BOOL TrackingResourceChanges() {
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  return workspace != nullptr && workspace->IsTrackingResourceChanges();
}

// Reads a list of buttons; anything in it that is not a button makes the
// whole list unreadable (and nothing of it is kept).
BOOL ReadButtonList(CKitRegistry& reg, LPCTSTR lpszValue, CObList& list) {
  // A read can fail after some objects have already been added, so the partial list is freed here.
  if (!reg.Read(lpszValue, list)) {
    DeleteButtonList(list);
    return FALSE;
  }
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    CObject* item = list.GetNext(pos);
    // Later code casts the elements with static_cast and no further test, so a null or a foreign
    // object must be stopped here.
    if (item == nullptr || !item->IsKindOf(RUNTIME_CLASS(CKitToolbarButton))) {
      DeleteButtonList(list);
      return FALSE;
    }
  }
  return TRUE;
}

// The bytes of an object's archive, as the registry keeps them.
BOOL ArchiveBytes(CObject& obj, CByteArray& bytes) {
  CMemFile file(1024);
  {
    CArchive ar(&file, CArchive::store, 4096);
    obj.Serialize(ar);
    // Close flushes the archive's buffer into the file; measured before that, the length could
    // miss the last bytes.
    ar.Close();
  }
  const UINT size = static_cast<UINT>(file.GetLength());
  // The size is taken before Detach, which gives up the file's block and leaves it empty. The
  // block is now ours and comes from the C heap, hence free and not delete.
  BYTE* data = file.Detach();
  bytes.SetSize(size);
  if (size > 0) std::copy(data, data + size, bytes.GetData());
  free(data);
  return TRUE;
}

// Turns archive exceptions into FALSE. The memory file only borrows pData, so the caller still
// frees it. After a failure the object may hold whatever was read before the error.
BOOL ReadArchive(CObject& obj, const BYTE* pData, UINT nBytes) {
  if (pData == nullptr || nBytes == 0) return FALSE;
  try {
    CMemFile file(const_cast<BYTE*>(pData), nBytes);
    CArchive ar(&file, CArchive::load, 4096);
    obj.Serialize(ar);
    ar.Close();
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

}  // namespace

// ---------------------------------------------------------------- the bar's key

CString CKitToolBar::GetStateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const {
  const CString path = MakeRegistryPath(kToolbarSection, lpszProfileName);
  // An index of -1 stands for the bar's own control ID, or 0 while it has no window, so saving and
  // loading by -1 must happen with the same ID to meet at one key.
  if (nIndex == -1) nIndex = GetSafeHwnd() ? GetDlgCtrlID() : 0;
  CString key;
  // The index is written in decimal and the ID in hex right behind it: index 5 alone ends in
  // "ZIDToolBar-5", and index 5 with ID 26 ends in "ZIDToolBar-51a".
  if (uiID == (UINT)-1)
    key.Format("%sZIDToolBar-%d", static_cast<LPCTSTR>(path), nIndex);
  else
    key.Format("%sZIDToolBar-%d%x", static_cast<LPCTSTR>(path), nIndex, uiID);
  return key;
}

// A failed serialization leaves the array empty, so SaveState writes no half-made button block.
BOOL CKitToolBar::GetStateBytes(CByteArray& bytes) {
  try {
    return ArchiveBytes(*this, bytes);
  } catch (CException* e) {
    TRACE("%s", "Memory exception in CKitToolBar::SaveState ()!\n");
    e->Delete();
    bytes.RemoveAll();
    return FALSE;
  }
}

BOOL CKitToolBar::SetStateBytes(const BYTE* pData, UINT nBytes) {
  // Cleared before reading, so the flag always tells about the latest attempt.
  m_bStateReadFailed = FALSE;
  if (!ReadArchive(*this, pData, nBytes)) m_bStateReadFailed = TRUE;
  return !m_bStateReadFailed;
}

// ---------------------------------------------------------------- saving and loading

BOOL CKitToolBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  const CString key = GetStateKey(lpszProfileName, nIndex, uiID);
  BOOL written = FALSE;
  CByteArray bytes;
  if (GetStateBytes(bytes) && bytes.GetSize() > 0) {
    written = KitSaveRegistryState(key, [&](CKitRegistry& reg) {
      if (GetSafeHwnd()) {
        CString name;
        GetWindowText(name);
        reg.Write("Name", name);
      }
      BOOL ok = reg.Write("Buttons", bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
      // Original items are written only after the buttons were, and a failure here fails the save.
      // The result of SaveResetItems below is not counted.
      if (ok && TrackingResourceChanges()) ok = SaveOriginalItems(reg);
      SaveResetItems(reg);
      return ok;
    });
  }
  // The base class saves its part even when the buttons could not be written; TRUE needs both.
  const BOOL bar = CKitControlBar::SaveState(lpszProfileName, nIndex, uiID);
  return written && bar;
}

BOOL CKitToolBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  const CString key = GetStateKey(lpszProfileName, nIndex, uiID);
  // A bar with no saved buttons keeps its place and layout as they are; one
  // whose buttons do not read still takes its place from the bar's values.
  BOOL loaded = FALSE;
  const BOOL found = KitLoadRegistryState(key, [&](CKitRegistry& reg) {
    BYTE* data = nullptr;
    UINT size = 0;
    // With no button block the lambda reports FALSE, and LoadState returns before the base state
    // or the layout is touched.
    if (!reg.Read("Buttons", &data, &size)) {
      delete[] data;
      return FALSE;
    }
    loaded = SetStateBytes(data, size);
    if (!loaded) TRACE("%s", "CArchiveException exception in CKitToolBar::LoadState ()!\n");
    delete[] data;
    // Reset items must be loaded before the original items, because ApplyOriginalItems edits the
    // reset list and a later load would replace those edits.
    LoadResetItems(reg);
    if (loaded && TrackingResourceChanges()) LoadOriginalItems(reg);
    return TRUE;
  });
  if (!found) return FALSE;
  const BOOL bar = CKitControlBar::LoadState(lpszProfileName, nIndex, uiID);
  // The buttons may have changed, so the layout is redone before the dock row is sized. A row's
  // thickness is the bar's height when horizontal and its width when vertical.
  AdjustLayout();
  if (GetSafeHwnd() && m_pParentDockBar != nullptr && m_pDockBarRow != nullptr) {
    const BOOL horz = IsHorizontal();
    const CSize size = CalcFixedLayout(FALSE, horz);
    m_pParentDockBar->ResizeRow(m_pDockBarRow, horz ? size.cy : size.cx);
  }
  return loaded && bar;
}

BOOL CKitToolBar::RemoveStateFromRegistry(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  return KitDeleteRegistryState(GetStateKey(lpszProfileName, nIndex, uiID));
}

// ---------------------------------------------------------------- original items

BOOL CKitToolBar::SaveOriginalItems(CKitRegistry& reg) const {
  if (m_lstOriginalItems.IsEmpty()) return TRUE;
  return reg.Write("OriginalItems", const_cast<CObList&>(m_lstOriginalItems));
}

BOOL CKitToolBar::LoadOriginalItems(CKitRegistry& reg) {
  CObList stored;
  if (!ReadButtonList(reg, "OriginalItems", stored)) return FALSE;
  // The stored items serve only for comparison, so they are freed here whatever the outcome.
  const BOOL result = ApplyOriginalItems(stored);
  DeleteButtonList(stored);
  return result;
}

// Takes ownership: the old items are freed, the pointers move over, and the caller's list is
// emptied so that it cannot free them too.
void CKitToolBar::SetOriginalItems(CObList& lstOrigButtons) {
  DeleteButtonList(m_lstOriginalItems);
  m_lstOriginalItems.AddTail(&lstOrigButtons);
  lstOrigButtons.RemoveAll();
}

namespace {

// Equality is whatever CompareWith says, not just the same command ID.
BOOL ListHasEqual(const CObList& list, const CKitToolbarButton& button) {
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    if (static_cast<const CKitToolbarButton*>(list.GetNext(pos))->CompareWith(button)) return TRUE;
  }
  return FALSE;
}

}  // namespace

// Merges resource changes into the bar, with lstOrigButtons as the saved list and
// m_lstOriginalItems as the current one. If A, B, C was saved and the resource now has A, C, D,
// then B is removed and D goes in at index 2, while the user's order of A and C stays. Returns
// TRUE when anything differs, order included.
BOOL CKitToolBar::ApplyOriginalItems(const CObList& lstOrigButtons) {
  m_bResourceChanged = FALSE;
  // Items that left the resource leave the bar, wherever the user put them.
  for (POSITION pos = lstOrigButtons.GetHeadPosition(); pos;) {
    const auto* stored = static_cast<const CKitToolbarButton*>(lstOrigButtons.GetNext(pos));
    if (ListHasEqual(m_lstOriginalItems, *stored)) continue;
    m_bResourceChanged = TRUE;
    for (int i = 0; i < GetCount(); ++i) {
      CKitToolbarButton* button = GetButton(i);
      // The customize button is passed over, and the search stops at the first match because
      // RemoveButton shifts the indexes after it.
      if (button != m_pCustomizeButton && button->m_nID == stored->m_nID) {
        RemoveButton(i);
        break;
      }
    }
    if (m_bAddRemoveButtons) RemoveResetItem(stored->m_nID);
  }
  // Items new in the resource come in at their place, or at the end of a
  // bar that is shorter than that.
  int position = 0;
  for (POSITION pos = m_lstOriginalItems.GetHeadPosition(); pos; ++position) {
    const auto* item = static_cast<const CKitToolbarButton*>(m_lstOriginalItems.GetNext(pos));
    if (ListHasEqual(lstOrigButtons, *item)) continue;
    m_bResourceChanged = TRUE;
    // The customize button is left out of the count, so an item appended to the bar goes in before
    // it when it stands last. With five buttons plus that one, position 9 becomes 5.
    const int count = GetCount() - (m_pCustomizeButton ? 1 : 0);
    const int at = std::min(position, count);
    // ID 0 marks a separator, which needs no image. The loop header still advances the position
    // after continue.
    if (item->m_nID == 0) {
      InsertSeparator(at);
      continue;
    }
    int image = -1;
    if (!m_mapDefaultImages.Lookup(item->m_nID, image)) image = -1;
    CKitToolbarButton button(item->m_nID, image, nullptr, FALSE, m_bLocked);
    InsertButtonCopy(button, at);
    if (m_bAddRemoveButtons) InsertResetItem(button, at);
  }
  // The same items in another order still count as a change.
  BOOL sameOrder = lstOrigButtons.GetCount() == m_lstOriginalItems.GetCount();
  // Both lists are walked in step and the first unequal pair ends the walk. Lists of different
  // length skip it and count as changed.
  for (POSITION a = lstOrigButtons.GetHeadPosition(), b = m_lstOriginalItems.GetHeadPosition(); sameOrder && a && b;) {
    const auto* stored = static_cast<const CKitToolbarButton*>(lstOrigButtons.GetNext(a));
    const auto* item = static_cast<const CKitToolbarButton*>(m_lstOriginalItems.GetNext(b));
    sameOrder = stored->CompareWith(*item);
  }
  if (sameOrder) return m_bResourceChanged;
  m_bResourceChanged = TRUE;
  return TRUE;
}

// ---------------------------------------------------------------- reset items

void CKitToolBar::SaveResetItems(CKitRegistry& reg) const {
  if (!m_lstResetItems.IsEmpty()) reg.Write("OrigResetItems", const_cast<CObList&>(m_lstResetItems));
}

BOOL CKitToolBar::LoadResetItems(CKitRegistry& reg) {
  CObList stored;
  // A missing, unreadable or empty stored list leaves the present reset items in place. Otherwise
  // the old ones are freed and the stored pointers are taken over.
  if (ReadButtonList(reg, "OrigResetItems", stored) && !stored.IsEmpty()) {
    DeleteButtonList(m_lstResetItems);
    m_lstResetItems.AddTail(&stored);
    stored.RemoveAll();
  }
  return TRUE;
}

BOOL CKitToolBar::RemoveResetItem(UINT uiCmdId) {
  for (POSITION pos = m_lstResetItems.GetHeadPosition(); pos;) {
    // GetNext moves pos on, so the current position is kept for RemoveAt. Only the first item with
    // the ID is removed.
    const POSITION at = pos;
    auto* item = static_cast<CKitToolbarButton*>(m_lstResetItems.GetNext(pos));
    if (item->m_nID != uiCmdId) continue;
    m_lstResetItems.RemoveAt(at);
    // The list owns its copies: one taken out is freed.
    delete item;
    return TRUE;
  }
  return FALSE;
}

int CKitToolBar::InsertResetItem(const CKitToolbarButton& button, int iIndex) {
  const int count = static_cast<int>(m_lstResetItems.GetCount());
  // Accepts -1 to append, or 0 up to the count. With four items, both -1 and 4 append and return
  // 4, while 5 is refused with -1.
  if (iIndex < -1 || iIndex > count) return -1;
  // The copy is made through the runtime class, so a derived button keeps its type; that class
  // must support dynamic creation.
  auto* copy = static_cast<CKitToolbarButton*>(button.GetRuntimeClass()->CreateObject());
  copy->CopyFrom(button);
  if (iIndex == -1 || iIndex == count) {
    m_lstResetItems.AddTail(copy);
    return count;
  }
  m_lstResetItems.InsertBefore(m_lstResetItems.FindIndex(iIndex), copy);
  return iIndex;
}

// ---------------------------------------------------------------- back to the resource

BOOL CKitToolBar::RestoreOriginalState() {
  if (!CanBeRestored()) return FALSE;
  // A locked bar keeps its own strips: the reload must not reach the shared ones.
  const BOOL result = LoadToolBarResource(m_uiOriginalResID, 0, 0, m_bLocked);
  // Without a window there is nothing to lay out, so the result of the load is the whole answer.
  if (!GetSafeHwnd()) return result;
  AdjustLayout();
  if (IsFloating()) {
    if (auto* miniFrame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE))) miniFrame->RecalcLayout();
  } else {
    const BOOL horz = IsHorizontal();
    const CSize size = CalcFixedLayout(FALSE, horz);
    CRect window;
    GetWindowRect(window);
    // The window is resized only if the reloaded buttons need another size; its position and
    // z-order stay as they were.
    if (window.Size() != size) {
      SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      UpdateLayoutRect();
    }
    if (m_pParentDockBar != nullptr && m_pDockBarRow != nullptr)
      m_pParentDockBar->ResizeRow(m_pDockBarRow, horz ? size.cy : size.cx);
    // The frame is laid out last, once the bar and its row have their new sizes.
    if (CFrameWnd* frame = KitGetParentFrame(this)) frame->RecalcLayout();
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  return result;
}

void CKitToolBar::RestoreDefaultCommandImages() {
  CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
  // The manager is cleaned up before the defaults from m_mapDefaultImages go in, so the loop
  // starts from its cleared state.
  manager->CleanUp();
  for (POSITION pos = m_mapDefaultImages.GetStartPosition(); pos;) {
    UINT command = 0;
    int image = -1;
    m_mapDefaultImages.GetNextAssoc(pos, command, image);
    manager->SetCmdImage(command, image, FALSE);
  }
}

void CKitToolBar::ResetAllToolbars() {
  // Default images go back first, so the bars reloaded below find them in place.
  RestoreDefaultCommandImages();
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    // Entries that are not a CKitToolBar come back null from the cast and are skipped.
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (toolbar != nullptr && toolbar->CanBeRestored()) toolbar->RestoreOriginalState();
  }
}

// ---------------------------------------------------------------- global options

namespace {

BOOL WriteUsage(CKitRegistry& reg) { return reg.Write("CommandsUsage", CCmdUsageCount::Get()); }

}  // namespace

BOOL CKitToolBar::SaveParameters(LPCTSTR lpszProfileName) {
  const CString key = MakeRegistryPath(kToolbarSection, lpszProfileName) + kParametersKey;
  return KitSaveRegistryState(key, [](CKitRegistry& reg) {
    // The chain stops at the first failed write, so later values, the command usage last of all,
    // are then not written. LoadParameters reads in this same order.
    return reg.Write("Tooltips", static_cast<int>(m_bShowTooltips)) &&
           reg.Write("ShortcutKeys", static_cast<int>(m_bShowShortcutKeys)) &&
           reg.Write("LargeIcons", static_cast<int>(m_bLargeIcons)) &&
           reg.Write("MenuAnimation", static_cast<int>(CKitPopupMenu::GetAnimationType())) &&
           reg.Write("RecentlyUsedMenus", static_cast<int>(CKitMenuBar::m_bRecentlyUsedMenus)) &&
           reg.Write("MenuShadows", static_cast<int>(CKitPopupMenu::m_bMenuShadows)) &&
           reg.Write("ShowAllMenusAfterDelay", static_cast<int>(CKitMenuBar::m_bShowAllMenusAfterDelay)) &&
           reg.Write("Look2000", static_cast<int>(IsLook2000())) && WriteUsage(reg);
  });
}

BOOL CKitToolBar::LoadParameters(LPCTSTR lpszProfileName) {
  const CString key = MakeRegistryPath(kToolbarSection, lpszProfileName) + kParametersKey;
  // Each value is taken as it is read; the first one missing ends the
  // reading, and what was read before it stays.
  int animation = 0, look2000 = 0;
  BOOL result = FALSE;
  const BOOL opened = KitLoadRegistryState(key, [&](CKitRegistry& reg) {
    auto readInto = [&reg](LPCTSTR name, BOOL& option) {
      int value = 0;
      // The option is assigned only after a successful read, so a missing value keeps the current
      // setting.
      if (!reg.Read(name, value)) return FALSE;
      option = value;
      return TRUE;
    };
    auto readUsage = [&reg]() {
      // The counter changes only when the whole value reads.
      CCmdUsageCount probe;
      // The value is read twice: first into a throwaway counter as a trial, then into the shared
      // one, which is reset in between.
      if (!reg.ReadBlob("CommandsUsage", [&probe](CArchive& ar) { probe.Serialize(ar); })) return FALSE;
      CCmdUsageCount& counter = CCmdUsageCount::Get();
      counter.Reset();
      return reg.ReadBlob("CommandsUsage", [&counter](CArchive& ar) { counter.Serialize(ar); });
    };
    result = readInto("Tooltips", m_bShowTooltips) && readInto("ShortcutKeys", m_bShowShortcutKeys) &&
             readInto("LargeIcons", m_bLargeIcons) && reg.Read("MenuAnimation", animation) &&
             readInto("RecentlyUsedMenus", CKitMenuBar::m_bRecentlyUsedMenus) &&
             readInto("MenuShadows", CKitPopupMenu::m_bMenuShadows) &&
             readInto("ShowAllMenusAfterDelay", CKitMenuBar::m_bShowAllMenusAfterDelay) &&
             reg.Read("Look2000", look2000) && readUsage();
    // TRUE here only says that the key was opened; whether every value was found is carried by
    // result.
    return TRUE;
  });
  if (!opened) return FALSE;
  // The stored number is cast to an enum below, so one outside the range from AnimationNone to
  // AnimationFade is replaced by 0.
  if (animation < CKitPopupMenu::AnimationNone || animation > CKitPopupMenu::AnimationFade) animation = 0;
  CKitPopupMenu::SetAnimationType(static_cast<CKitPopupMenu::ANIMATION_TYPE>(animation));
  SetLargeIcons(m_bLargeIcons);
  SetLook2000(look2000);
  return result;
}

// Reads just the icon size from the shared options key and leaves the other options alone; without
// the value nothing changes.
BOOL CKitToolBar::LoadLargeIconsState(LPCTSTR lpszProfileName) {
  const CString key = MakeRegistryPath(kToolbarSection, lpszProfileName) + kParametersKey;
  int large = 0;
  if (!KitLoadRegistryState(key, [&](CKitRegistry& reg) { return reg.Read("LargeIcons", large); })) return FALSE;
  SetLargeIcons(large);
  return TRUE;
}

// The setting lives in the visual manager. Without one, setting does nothing and IsLook2000
// answers FALSE, so SaveParameters stores 0.
void CKitToolBar::SetLook2000(BOOL bLook2000) {
  if (CKitVisualManager* look = CKitVisualManager::GetInstance()) look->SetLook2000(bLook2000);
}

BOOL CKitToolBar::IsLook2000() {
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  return look != nullptr && look->IsLook2000();
}

// ---------------------------------------------------------------- images

void CKitToolBar::EnableGrayColdImages(BOOL bEnable, int nPercentage, BOOL bRedraw) {
  m_bGrayColdImages = bEnable;
  m_nGrayColdPercent = nPercentage;
  auto grey = [bEnable, nPercentage](CKitToolBarImages& normal, CKitToolBarImages& cold) {
    if (!bEnable) {
      cold.Clear();
      return;
    }
    // The cold strip is copied afresh and then greyed, so the normal images stay in colour and a
    // second call does not grey an already grey strip.
    normal.CopyTo(cold);
    cold.ConvertToGray(nPercentage);
  };
  grey(m_GlobalImages, m_GlobalColdImages);
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    // Only bars whose window handle maps back to this very object go on; a bar without a window is
    // passed over.
    if (toolbar == nullptr || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
    // A locked bar draws from its own strips, which the shared pass above did not reach.
    if (toolbar->m_bLocked) grey(toolbar->m_OwnImages, toolbar->m_OwnColdImages);
    if (bRedraw)
      toolbar->RedrawWindow(nullptr, nullptr,
                            RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }
}

BOOL CKitToolBar::LoadResourceImages(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, UINT uiDisabledResID,
                                     UINT uiMenuDisabledResID) {
  // A bar that never becomes a window registers the images and commands.
  CKitToolBar loader;
  // The FALSE in fourth place is the lock flag: the images go to the shared strips and so outlive
  // this local bar.
  return loader.LoadToolBarResource(uiResID, uiColdResID, uiMenuResID, FALSE, uiDisabledResID, uiMenuDisabledResID);
}

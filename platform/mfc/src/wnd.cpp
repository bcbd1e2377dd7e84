// Command targets, CWnd and its dispatch, menus and the window DCs.
#include <mfc/app.h>
#include <mfc/wnd.h>
#include <mfc/threadtips.h>
#include <mfc/frame.h>
#include <win/clipboard.h>
#include <win/kernel.h>
#include <win/controls.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "handlemaps.h"
#include "resources.h"

namespace {

// The wrappers and the current message of one thread. Handles are cleared before temporaries are
// deleted because a wrapper's destructor acts on the handle it still holds: ~CMenu would destroy a
// menu that the temporary merely refers to.
struct WndMaps {
  nv::mfc::HandleMap<HWND, CWnd> windows;
  // Temporaries of a given wrapper class (FromHandleOfClass), apart from the
  // plain ones so that a CWnd and a CEdit of one handle can both live.
  std::map<std::pair<HWND, const CRuntimeClass*>, std::unique_ptr<CWnd>> typed;
  nv::mfc::HandleMap<HMENU, CMenu> menus;
  // The message being dispatched on this thread. NvCWndDispatch sets and restores it; Default,
  // GetCurrentMessage and ReflectLastMsg read it.
  MSG lastSent{};
  // The map is moved aside and emptied before any wrapper dies, so a destructor that comes back to
  // the map finds it empty rather than half torn down.
  void DeleteTyped() {
    auto old = std::move(typed);
    typed.clear();
    for (auto& [key, p] : old) p->m_hWnd = nullptr;
  }
  ~WndMaps() {
    windows.DeleteTemporaries([](CWnd* p) { p->m_hWnd = nullptr; });
    DeleteTyped();
    menus.DeleteTemporaries([](CMenu* p) { p->m_hMenu = nullptr; });
  }
};
WndMaps& Maps() {
  static thread_local WndMaps maps;
  return maps;
}

// The window of a pre-translate walk one step up: the parent of a child, the
// owner of a popup or top-level window.
HWND ParentOrOwner(HWND h) {
  if (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) return ::GetParent(h);
  return ::GetWindow(h, GW_OWNER);
}

}  // namespace

// ================================================================ CCmdTarget
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

// The root of the message map chain: its null base getter is what ends the walks in
// FindMessageEntry, DispatchEntries and OnWndMsg.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Two kinds of entry exist. One with nMessage 0xC000 keeps in nSig the address of a variable
// holding a registered message number; an nSig above AfxSig_thread tells such an address from a
// signature code, and a number still 0 matches nothing. Other entries need the same message and
// code and an id within nID to nLastID: a range of 100 to 110 takes 105.
static bool EntryMatches(const AFX_MSGMAP_ENTRY& e, UINT nMsg, UINT nCode, UINT nID) {
  if (e.nMessage == 0xC000 && e.nSig > AfxSig_thread) {
    return *reinterpret_cast<const UINT*>(e.nSig) == nMsg && nMsg != 0;
  }
  return e.nMessage == nMsg && e.nCode == nCode && nID >= e.nID && nID <= e.nLastID;
}

// Searches the most derived class's map first and then its bases, so a derived entry hides a base
// one. It calls nothing; ReflectChildNotify uses it to find a reflected handler.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMsg, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (EntryMatches(*e, nMsg, nCode, nID)) return e;
    }
  }
  return nullptr;
}

// With pHandlerInfo set this is a lookup: the first match is reported and its handler is not run.
// Without it the handler runs, and its return value decides whether the search ends.
BOOL CCmdTarget::DispatchEntries(UINT nMsg, UINT nCode, UINT nID, AFX_CALL& call, AFX_CMDHANDLERINFO* pHandlerInfo) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (!EntryMatches(*e, nMsg, nCode, nID)) continue;
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      // The handler may delete this object: after it returns only locals are
      // touched, and only an _EX handler that declined goes on searching.
      if (e->pfn(this, call)) return TRUE;
      // The entry belongs to the message map and not to the object, so its signature can still be
      // read after the handler. For the four kinds listed, a handler returning FALSE lets a later
      // entry or a base class try; for the others FALSE ends the search in this target.
      if (e->nSig != AfxSig_cmdEx && e->nSig != AfxSig_notify && e->nSig != AfxSig_reflect &&
          e->nSig != AfxSig_cmdUI) {
        return FALSE;
      }
    }
  }
  return FALSE;
}

// nCode carries a message in its high word and a notification code in its low word. OnNotify's
// 0x004EFFFE splits into WM_NOTIFY (0x004E) and code 0xFFFE, while a plain command code has a zero
// high word and becomes WM_COMMAND. CN_UPDATE_COMMAND_UI is compared whole, before the split,
// because it is not such a pair.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = 0;
  UINT code = static_cast<UINT>(nCode);
  if (code != CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  AFX_CALL call{nMsg, 0, 0, nID, code, pExtra, 0};
  // Handler info is withheld from an update, so update handlers are run and not just found. A
  // command passed with info is only looked up, which is how DoUpdate learns whether a handler
  // exists.
  if (code == CN_UPDATE_COMMAND_UI || (nMsg == WM_COMMAND && code == CN_COMMAND) || nMsg != WM_COMMAND) {
    return DispatchEntries(nMsg, code, nID, call, code == CN_UPDATE_COMMAND_UI ? nullptr : pHandlerInfo);
  }
  // A control notification; also the only kind looked up with handler info.
  return DispatchEntries(nMsg, code, nID, call, pHandlerInfo);
}

static thread_local int t_waitCursorCount = 0;
static thread_local HCURSOR t_waitCursorRestore = nullptr;
// Calls nest per thread. Two begins and two ends take the count through 1, 2, 1, 0: the old cursor
// is saved at the first begin and put back at the last end. An end without a begin is ignored, and
// 0 shows the wait cursor again if something else changed it while a wait is on.
void AFXAPI AfxWaitCursor(int nCode) {
  if (nCode > 0) {
    if (t_waitCursorCount++ == 0) t_waitCursorRestore = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  } else if (nCode < 0) {
    if (t_waitCursorCount > 0 && --t_waitCursorCount == 0) ::SetCursor(t_waitCursorRestore);
  } else if (t_waitCursorCount > 0) {
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  }
}
void CCmdTarget::BeginWaitCursor() { AfxWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { AfxWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { AfxWaitCursor(0); }

// =================================================================== CCmdUI
void CCmdUI::Enable(BOOL bOn) {
  // The target is a menu item, a control, or neither. Menu items are addressed by m_nIndex as a
  // position, not by their command id, so m_nIndex must be right for the menu in m_pMenu.
  if (m_pMenu) {
    if (m_pSubMenu) return;  // popups stay enabled
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A control about to lose the focus by being disabled hands it on first.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (parent) ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Tells DoUpdate that a handler has settled the enabled state, so that it does not replace the
  // choice with its own default.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    // The control is asked what it is first, since BM_SETCHECK is a button message and its number
    // may mean something else to another window class.
    if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) m_pOther->SendMessage(BM_SETCHECK, nCheck);
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    if (bOn) {
      // The range is this one item, so the bullet is set without clearing its neighbours; each
      // item of a group has to be updated in its own turn.
      m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    } else {
      m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
    }
  } else {
    SetCheck(bOn ? 1 : 0);
  }
}

void CCmdUI::SetText(LPCSTR lpszText) {
  if (!lpszText) lpszText = "";
  if (m_pMenu) {
    if (m_pSubMenu) return;
    // The current state is passed back to ModifyMenu so that a check mark or greying survives the
    // new text. The type bits are removed first, as they would contradict MF_STRING.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    state &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther) {
    CString old;
    m_pOther->GetWindowText(old);
    // Updates run again and again, and setting the same text each time would repaint the control
    // for nothing.
    if (old != lpszText) m_pOther->SetWindowText(lpszText);
  }
}

// The target's update handler runs first. If there is none and nothing called Enable, the item is
// enabled exactly when the target has a handler for the command itself, found by a lookup that
// does not run it. The return value says whether an update handler took the item, not whether it
// is enabled.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and unnamed items
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

// The update pass of a command from a menu or accelerator.
namespace {
// Stands in for a menu item when OnCommand asks whether a command is allowed. It keeps the enabled
// state alone and starts out enabled, so a command with no update handler goes through.
class CTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR) override {}
};
}  // namespace

// ===================================================================== CMenu
IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

// The IsMenu test keeps an entry from being returned for a menu that was destroyed behind its
// object's back.
CMenu* PASCAL CMenu::FromHandlePermanent(HMENU h) {
  if (!h || !::IsMenu(h)) return nullptr;
  return Maps().menus.LookupPermanent(h);
}

// Returns the attached object if there is one, else a temporary that lasts until DeleteTempMap, so
// callers must not keep the pointer. For a dead handle the temporary is dropped, with its handle
// cleared first, because the system may give the same value to a new menu.
CMenu* PASCAL CMenu::FromHandle(HMENU h) {
  WndMaps& maps = Maps();
  if (!h) return nullptr;
  if (!::IsMenu(h)) {
    auto it = maps.menus.temporary.find(h);
    if (it != maps.menus.temporary.end()) {
      it->second->m_hMenu = nullptr;
      maps.menus.temporary.erase(it);
    }
    return nullptr;
  }
  if (CMenu* p = maps.menus.LookupPermanent(h)) return p;
  return maps.menus.Temporary(h, [h]() {
    auto* p = new CMenu;
    p->m_hMenu = h;
    return p;
  });
}

void PASCAL CMenu::DeleteTempMap() {
  Maps().menus.DeleteTemporaries([](CMenu* p) { p->m_hMenu = nullptr; });
}

// Refuses a null handle, which is how the create and load functions below report failure, and
// refuses an object that already holds a menu.
BOOL CMenu::Attach(HMENU h) {
  if (!h || m_hMenu) return FALSE;
  m_hMenu = h;
  Maps().menus.permanent[h] = this;
  return TRUE;
}

// Hands the menu to the caller without destroying it. The map entry is erased only if it names
// this object, so a temporary can let go without removing the real owner's entry.
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    auto& perm = Maps().menus.permanent;
    auto it = perm.find(h);
    if (it != perm.end() && it->second == this) perm.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenu(::GetModuleHandle(nullptr), name)); }
BOOL CMenu::LoadMenuIndirect(const void* t) { return Attach(::LoadMenuIndirect(t)); }
// Detaches before destroying, so the map no longer names the handle by the time it dies. The
// destructor comes through here as well, which means a CMenu going out of scope destroys its menu
// unless Detach was called.
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // A menu its owner window destroyed first is only forgotten.
  return ::DestroyMenu(Detach());
}
BOOL CMenu::DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* pWnd, LPCRECT r) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, r);
}
BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* pWnd, LPTPMPARAMS p) {
  return ::TrackPopupMenuEx(m_hMenu, flags, x, y, pWnd ? pWnd->m_hWnd : nullptr, p);
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR item) { return ::AppendMenu(m_hMenu, flags, id, item); }
// With MF_BITMAP the item argument is read as a bitmap handle and not as text, hence the cast. The
// bitmap has to outlive the menu item that shows it.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const CBitmap* bmp) {
  return ::AppendMenu(m_hMenu, flags | MF_BITMAP, id, reinterpret_cast<LPCSTR>(bmp ? bmp->m_hObject : nullptr));
}
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, enable)); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, LPSTR s, int n, UINT flags) const { return ::GetMenuString(m_hMenu, id, s, n, flags); }
// The first call, without a buffer, returns the length without the terminator: 4 for "Open", so 5
// characters are reserved. An item without text, or one that does not exist, empties s.
int CMenu::GetMenuString(UINT id, CString& s, UINT flags) const {
  int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
  if (n <= 0) {
    s.Empty();
    return 0;
  }
  n = ::GetMenuString(m_hMenu, id, s.GetBuffer(n + 1), n + 1, flags);
  s.ReleaseBuffer();
  return n;
}
BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFO mii, BOOL byPos) { return ::GetMenuItemInfo(m_hMenu, item, byPos, mii); }
BOOL CMenu::SetMenuItemInfo(UINT item, LPMENUITEMINFO mii, BOOL byPos) { return ::SetMenuItemInfo(m_hMenu, item, byPos, mii); }
BOOL CMenu::InsertMenuItem(UINT item, LPMENUITEMINFO mii, BOOL byPos) { return ::InsertMenuItem(m_hMenu, item, byPos, mii); }
// A submenu usually has no object of its own, so this tends to be a temporary with FromHandle's
// lifetime. An item that opens no submenu gives null.
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
BOOL CMenu::InsertMenu(UINT pos, UINT flags, UINT_PTR id, LPCSTR item) { return ::InsertMenu(m_hMenu, pos, flags, id, item); }
BOOL CMenu::ModifyMenu(UINT pos, UINT flags, UINT_PTR id, LPCSTR item) { return ::ModifyMenu(m_hMenu, pos, flags, id, item); }
BOOL CMenu::RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
BOOL CMenu::SetMenuItemBitmaps(UINT pos, UINT flags, const CBitmap* un, const CBitmap* ch) {
  return ::SetMenuItemBitmaps(m_hMenu, pos, flags, un ? static_cast<HBITMAP>(un->m_hObject) : nullptr,
                              ch ? static_cast<HBITMAP>(ch->m_hObject) : nullptr);
}
BOOL CMenu::CheckMenuRadioItem(UINT a, UINT b, UINT item, UINT flags) {
  return ::CheckMenuRadioItem(m_hMenu, a, b, item, flags);
}
BOOL CMenu::SetDefaultItem(UINT item, BOOL byPos) { return ::SetMenuDefaultItem(m_hMenu, item, byPos); }
// The position flag comes last in this signature but second in the system call, so the two
// arguments change places.
UINT CMenu::GetDefaultItem(UINT flags, BOOL byPos) { return ::GetMenuDefaultItem(m_hMenu, byPos, flags); }
BOOL CMenu::GetMenuInfo(LPMENUINFO mi) const { return ::GetMenuInfo(m_hMenu, mi); }
BOOL CMenu::SetMenuInfo(LPCMENUINFO mi) { return ::SetMenuInfo(m_hMenu, mi); }
DWORD CMenu::GetMenuContextHelpId() const { return ::GetMenuContextHelpId(m_hMenu); }
BOOL CMenu::SetMenuContextHelpId(DWORD id) { return ::SetMenuContextHelpId(m_hMenu, id); }
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

// ====================================================================== CWnd
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects wrap the z-order markers of SetWindowPos, which are not windows. The IsWindow test
// in the destructor keeps it from treating them as such.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// The module state current at construction is remembered, and NvCWndDispatch enters it for every
// message. A window object made by a shared object's code therefore finds that module's resources
// later, whoever sends the message.
CWnd::CWnd() : m_pModuleState(nv::mfc::DllModuleState()) {}
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_pModuleState(nv::mfc::DllModuleState()) {}

// Destroys the window only when this object is the one bound to it and the call is made on the
// window's own thread. Wrappers that just hold a handle, such as temporaries, leave the window
// alone.
CWnd::~CWnd() {
  HWND h = m_hWnd;
  if (h && ::IsWindow(h) && FromHandlePermanent(h) == this) {
    // The object goes first: it leaves the window before destroying it, so
    // no message reaches a half-destroyed object and PostNcDestroy (which
    // might delete it again) does not run.
    m_bDying = true;
    // m_hWnd is cleared last because the two calls before it need the handle, and all three must
    // be done before the window is destroyed so that its final messages no longer find the object.
    nv::RemoveSubclass(h, &WndMapProc, this);
    nv::UnbindObject(h);
    m_hWnd = nullptr;
    ::DestroyWindow(h);
  }
}

const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap() {
  typedef CWnd ThisClass;
  static const AFX_MSGMAP_ENTRY entries[] = {
      ON_WM_NCDESTROY()
      {0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// ------------------------------------------------------------------ handles
CWnd* PASCAL CWnd::FromHandlePermanent(HWND h) {
  if (!h) return nullptr;
  auto* p = static_cast<CWnd*>(nv::BoundObject(h));
  if (!p) return nullptr;
  // Handle maps are per thread: another thread's window has no object here.
  if (::GetWindowThreadProcessId(h, nullptr) != ::GetCurrentThreadId()) return nullptr;
  return p;
}

// Prefers the bound object and otherwise gives a temporary, good until DeleteTempMap. When the
// window is gone its temporary goes too, since the system may reuse the handle for an unrelated
// window.
CWnd* PASCAL CWnd::FromHandle(HWND h) {
  if (!h) return nullptr;
  WndMaps& maps = Maps();
  if (!::IsWindow(h)) {
    auto it = maps.windows.temporary.find(h);
    if (it != maps.windows.temporary.end()) {
      it->second->m_hWnd = nullptr;
      maps.windows.temporary.erase(it);
    }
    return nullptr;
  }
  if (CWnd* p = FromHandlePermanent(h)) return p;
  return maps.windows.Temporary(h, [h]() { return new CWnd(h); });
}

// Gives a wrapper of the wanted class for windows that have no object of their own. Temporaries
// are kept per handle and class, so the same window asked for as CEdit and then as CListCtrl has
// two, and asking again returns the same one.
CWnd* PASCAL CWnd::FromHandleOfClass(HWND h, CRuntimeClass* pClass) {
  WndMaps& maps = Maps();
  CWnd* any = FromHandle(h);
  if (!any) {
    // A window that is gone takes its typed temporaries with it.
    for (auto it = maps.typed.begin(); it != maps.typed.end();) {
      if (it->first.first == h) {
        it->second->m_hWnd = nullptr;
        it = maps.typed.erase(it);
      } else {
        ++it;
      }
    }
    return nullptr;
  }
  if (!pClass) return nullptr;
  // A bound object is never shadowed by a second wrapper: it is returned if it is of the class,
  // and otherwise the answer is null.
  if (FromHandlePermanent(h)) return any->IsKindOf(pClass) ? any : nullptr;
  auto key = std::make_pair(h, static_cast<const CRuntimeClass*>(pClass));
  auto it = maps.typed.find(key);
  if (it != maps.typed.end()) return it->second.get();
  // A class that cannot be created dynamically gives null here. An object that is no CWnd fails
  // the cast and is deleted, so neither case leaves an entry in the map.
  CObject* made = pClass->CreateObject();
  auto* wnd = dynamic_cast<CWnd*>(made);
  if (!wnd) {
    delete made;
    return nullptr;
  }
  wnd->m_hWnd = h;
  maps.typed.emplace(key, std::unique_ptr<CWnd>(wnd));
  return wnd;
}

// Ends the life of every temporary of this thread, plain and typed; pointers from FromHandle to
// windows without their own object are dead after this.
void PASCAL CWnd::DeleteTempMap() {
  Maps().windows.DeleteTemporaries([](CWnd* p) { p->m_hWnd = nullptr; });
  Maps().DeleteTyped();
}

void CWnd::AttachedByHook(void* object, HWND h) {
  auto* self = static_cast<CWnd*>(object);
  self->m_hWnd = h;
  // A temporary made for this handle before now would shadow nothing, but
  // it must not outlive the window's new owner.
  Maps().windows.Forget(h);
}

// What ties a window being created to this object. CreateEx does not assign m_hWnd on success
// itself: AttachedByHook does it while CreateWindowEx is still running, so handlers such as
// OnCreate can already use the handle.
nv::CreationHook CWnd::HookForCreation() {
  nv::CreationHook hook;
  hook.object = this;
  hook.bind = true;
  hook.proc = &WndMapProc;
  hook.attached = &AttachedByHook;
  return hook;
}

// Binds the object to an existing window without routing messages to it; SubclassWindow does both.
// Any temporary for the handle is forgotten, since FromHandle must now answer with this object.
BOOL CWnd::Attach(HWND h) {
  if (!h || m_hWnd || !::IsWindow(h)) return FALSE;
  if (!nv::BindObject(h, this)) return FALSE;
  m_hWnd = h;
  Maps().windows.Forget(h);
  return TRUE;
}

// Undoes Attach and SubclassWindow alike and leaves the window alive. The binding is removed only
// if it is this object's, so a plain wrapper can detach without cutting off the real owner.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    nv::RemoveSubclass(h, &WndMapProc, this);
    if (nv::BoundObject(h) == this) nv::UnbindObject(h);
  }
  m_hWnd = nullptr;
  return h;
}

// PreSubclassWindow runs between the two steps: m_hWnd is already valid, but messages do not yet
// reach this object's procedure. If the procedure cannot be installed, Detach takes the binding
// back, so the object is free to be used again.
BOOL CWnd::SubclassWindow(HWND h) {
  if (!Attach(h)) return FALSE;
  PreSubclassWindow();
  if (!nv::PushSubclass(h, &WndMapProc, this)) {
    Detach();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent) return FALSE;
  HWND h = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return h && SubclassWindow(h);
}

HWND CWnd::UnsubclassWindow() { return Detach(); }
void CWnd::PreSubclassWindow() {}

// ----------------------------------------------------------------- creation
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext) {
  // The context reaches OnCreate as the creation parameter (views and
  // frames read their document and template from it).
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Recorded before creation because the system is given only the parent's handle, and the object
  // standing for it could not be told from that later. An object that already has a window keeps
  // its record, as the call is about to fail.
  if (!m_hWnd) m_pStandInParent = IsStandIn(pParentWnd) ? pParentWnd : nullptr;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// Both overloads end here. PreCreateWindow may rewrite any field of cs, so the window is created
// from cs and not from the arguments.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  // A refusal counts as the end of the object's life, so PostNcDestroy runs. A class that deletes
  // itself there may be gone on return, so no member is touched afterwards.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  HWND h;
  // If creation fails midway, WM_NCDESTROY still arrives. The flag makes NvCWndDispatch skip
  // PostNcDestroy then, so the object survives for the caller, who learns of the failure from the
  // return value.
  m_bInCreate = true;
  {
    // The hook lasts for this one call, so that windows created later are not bound to this
    // object.
    nv::ScopedCreationHook hook(HookForCreation());
    h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName ? cs.lpszName : "", cs.style, cs.x, cs.y, cs.cx,
                         cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  }
  m_bInCreate = false;
  if (!h) {
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy() {
  // The window's own procedure sees its last message; the object lets go in
  // the dispatcher, which then runs PostNcDestroy.
  Default();
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
  // Turns a wanted client rectangle into the window rectangle around it. With a client edge two
  // pixels wide, 0,0,100,100 becomes -2,-2,102,102. adjustBorder leaves that edge out of the sum.
  DWORD ex = GetExStyle();
  if (nAdjustType == adjustBorder) ex &= ~WS_EX_CLIENTEDGE;
  ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, ex);
}

// ----------------------------------------------------------------- dispatch
LRESULT NvCWndDispatch(CWnd* self, HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
  WndMaps& maps = Maps();
  // Messages nest: a handler that sends another message to a window of this thread comes back
  // through here. Without the restore at the end, a later Default in the outer handler would pass
  // on the inner message.
  MSG saved = maps.lastSent;
  maps.lastSent = MSG{hWnd, msg, wp, lp, 0, {0, 0}};
  nv::mfc::ModuleStateScope moduleScope(self->m_pModuleState);
  LRESULT r;
  if (msg == WM_NCDESTROY) {
    // self must outlive its own WM_NCDESTROY, because the steps below still use it. In the other
    // branch a handler may have deleted the object, so only the handle is used after WindowProc.
    r = self->WindowProc(msg, wp, lp);
    // The window is gone: the object lets go of it, then, unless its creator
    // or its destructor still owns it, learns it may go too.
    nv::RemoveSubclass(hWnd, &CWnd::WndMapProc, self);
    if (nv::BoundObject(hWnd) == self) nv::UnbindObject(hWnd);
    self->m_hWnd = nullptr;
    // The flags are read before PostNcDestroy, which may delete the object, as CView's does;
    // nothing reads self after that call.
    bool run = !self->m_bInCreate && !self->m_bDying;
    if (run) self->PostNcDestroy();
  } else {
    r = self->WindowProc(msg, wp, lp);
    // Hosted controls go with their container window.
    if (msg == WM_DESTROY) nv::mfc::DestroyControlContainer(hWnd);
  }
  maps.lastSent = saved;
  return r;
}

LRESULT CWnd::WndMapProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, void* object) {
  return NvCWndDispatch(static_cast<CWnd*>(object), hWnd, msg, wp, lp);
}

// OnWndMsg answers whether the message was handled, and its result comes back separately through
// r. A handler that returns 0 is therefore not mistaken for a missing one.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // After Detach or the end of the window there is nothing to call, and the answer is 0. A
  // subclassed window goes on to the next procedure in its chain, which is how a standard control
  // keeps its behaviour; one without this object's subclass gets the system default.
  if (!m_hWnd) return 0;
  if (nv::HasSubclass(m_hWnd, &WndMapProc, this)) return nv::CallNextSubclass(m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Replays the message as it arrived. A handler that has changed its parameters must call
// DefWindowProc with them to have the change seen.
LRESULT CWnd::Default() {
  const MSG& m = Maps().lastSent;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() { return &Maps().lastSent; }

// The child a parent's message is about, for reflection.
static HWND ChildOfMessage(UINT msg, WPARAM wp, LPARAM lp, HWND parent) {
  // Null means the message is the window's own. That also covers the scroll messages of its
  // built-in scroll bars, which carry no control handle in lParam.
  switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_HSCROLL: case WM_VSCROLL: case WM_VKEYTOITEM: case WM_CHARTOITEM:
      return reinterpret_cast<HWND>(lp);
    case WM_DRAWITEM:
      // Menus are told apart by their type, not by the id: a control of id 0
      // (a list view's header) draws its items through its parent too.
      if (reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType == ODT_MENU) return nullptr;
      return reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
    case WM_DELETEITEM:
      return reinterpret_cast<DELETEITEMSTRUCT*>(lp)->hwndItem;
    case WM_COMPAREITEM:
      return reinterpret_cast<COMPAREITEMSTRUCT*>(lp)->hwndItem;
    case WM_MEASUREITEM:
      // The structure of WM_MEASUREITEM has no window handle, so the control is looked up by its
      // id; a zero wParam marks a menu item.
      if (wp == 0) return nullptr;
      return ::GetDlgItem(parent, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlID));
    case WM_PARENTNOTIFY:
      // On creation and destruction lParam is the child's handle; for other events it is not, so
      // the child is looked up by the id in the high word.
      switch (LOWORD(wp)) {
        case WM_CREATE: case WM_DESTROY: return reinterpret_cast<HWND>(lp);
        default: return ::GetDlgItem(parent, HIWORD(wp));
      }
    default:
      return nullptr;
  }
}

// A window that another owns tells its owner when the activation comes to it
// from, or leaves it for, a window other than the owner (who hears its own
// WM_ACTIVATE): a frame keeps its caption lit while a palette of its own is
// active, and lets it go dark when the activation leaves the palette for
// another program.
static void TellOwnerOfActivation(HWND hWnd, WPARAM wParam, LPARAM lParam) {
  if (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) return;
  const HWND owner = ::GetWindow(hWnd, GW_OWNER);
  const HWND other = reinterpret_cast<HWND>(lParam);
  if (owner == nullptr || other == owner) return;
  // For a palette P of frame F: when P is activated from another window W, F hears the active
  // state with P; when P loses the activation to W, F hears WA_INACTIVE with W. The handle sent is
  // thus the window that is now active, or null if it is not known.
  const HWND active = LOWORD(wParam) != WA_INACTIVE ? hWnd : other;
  ::SendMessage(owner, WM_ACTIVATETOPLEVEL, LOWORD(wParam), reinterpret_cast<LPARAM>(active));
}

// Commands and notifications take their own routes and return at once. Any other message about a
// child is offered to the child's object and then looked up in this object's message map. FALSE
// sends the caller on to DefWindowProc, which is also how WM_ACTIVATE and the settings messages
// continue after the work done here.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  switch (message) {
    case WM_ACTIVATE:
      TellOwnerOfActivation(m_hWnd, wParam, lParam);
      break;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      // The desktop tells top-level windows of new settings and colours; a
      // top-level window passes the news on to every window inside it.
      if (!(::GetWindowLong(m_hWnd, GWL_STYLE) & WS_CHILD)) SendMessageToDescendants(message, wParam, lParam, TRUE, TRUE);
      break;
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      // A notification without a sending window cannot be routed to a child, so it is left to
      // default processing.
      if (nm && nm->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
        if (pResult) *pResult = lResult;
        return TRUE;
      }
      return FALSE;
    }
    default:
      break;
  }

  // Messages about a child go to the child's object first.
  if (HWND child = ChildOfMessage(message, wParam, lParam, m_hWnd)) {
    // The child's class can answer for itself here, for example with its own background colour. If
    // it does, the parent's handlers do not see the message.
    if (CWnd* pChild = FromHandlePermanent(child); pChild && pChild != this) {
      if (pChild->OnChildNotify(message, wParam, lParam, &lResult)) {
        if (pResult) *pResult = lResult;
        return TRUE;
      }
    }
  }

  UINT nMsg = message, nCode = 0;
  // The seven colour messages share one map entry, with the kind of control in nCode:
  // WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132, gives 6, which is CTLCOLOR_STATIC.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    nMsg = WM_CTLCOLOR;
    nCode = message - WM_CTLCOLORMSGBOX;
  }
  // The first match from the most derived class wins, and its handler's result is final. Only
  // AfxSig_msg entries count besides registered messages, so command and notification entries in
  // the same map are passed over.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      bool match;
      if (e->nMessage == 0xC000 && e->nSig > AfxSig_thread) {
        match = *reinterpret_cast<const UINT*>(e->nSig) == message;
      } else {
        match = e->nSig == AfxSig_msg && e->nMessage == nMsg;
      }
      if (!match) continue;
      AFX_CALL call{message, wParam, lParam, 0, nCode, nullptr, 0};
      // The handler may destroy and delete this object: only locals after it.
      e->pfn(this, call);
      if (pResult) *pResult = call.lResult;
      return TRUE;
    }
  }
  return FALSE;
}

// Without a control handle the command comes from a menu (code 0) or an accelerator (code 1), and
// both become CN_COMMAND. With one, the code is the control's notification.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  UINT nCode = HIWORD(wParam);
  HWND hCtl = reinterpret_cast<HWND>(lParam);
  if (!hCtl) {
    // Menu or accelerator: a command its route disables is dropped.
    if (nCode == 0 || nCode == 1) {
      // The update handler is asked at the moment of the command, since an accelerator can fire
      // while its menu item has not been refreshed. Returning TRUE for a disabled command consumes
      // it.
      CTestCmdUI state;
      state.m_nID = nID;
      OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
      if (!state.m_bEnabled) return TRUE;
      nCode = CN_COMMAND;
    }
  } else {
    // The control's object gets the notification first and may keep it. What it declines goes on
    // by id, and a control of id 0 cannot be told apart in the map, so it is left to default
    // handling.
    if (CWnd* pChild = FromHandlePermanent(hCtl); pChild && pChild != this) {
      if (pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, static_cast<int>(nCode), nullptr, nullptr);
}

// Like OnCommand, the sender's object comes first and then this window's command route. The
// handler writes its answer through the AFX_NOTIFY, so pResult is passed along and not set here.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  HWND hCtl = nm->hwndFrom;
  UINT nID = static_cast<UINT>(nm->idFrom);
  if (CWnd* pChild = FromHandlePermanent(hCtl); pChild && pChild != this) {
    if (pChild->OnChildNotify(WM_NOTIFY, 0, lParam, pResult)) return TRUE;
  }
  AFX_NOTIFY notify{pResult, nm};
  return OnCmdMsg(nID, static_cast<int>(MAKELONG(nm->code, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks up the parent's message in the child's own map. Numbers are moved up by WM_REFLECT_BASE so
// that a reflected entry does not match the same message sent to the child itself, and the id is 0
// because the child is the sender.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      return OnCmdMsg(0, static_cast<int>(MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND)), nullptr, nullptr);
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      LRESULT dummy = 0;
      // Handlers write their result through this pointer without knowing who called, so a caller
      // that wants none gets a scratch variable.
      AFX_NOTIFY notify{pResult ? pResult : &dummy, nm};
      return OnCmdMsg(0, static_cast<int>(MAKELONG(nm->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify, nullptr);
    }
    case WM_HSCROLL: case WM_VSCROLL: case WM_PARENTNOTIFY: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_DELETEITEM: case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
      UINT nMsg = message, nCode = 0;
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        nMsg = WM_CTLCOLOR;
        nCode = message - WM_CTLCOLORMSGBOX;
      }
      AFX_CALL call{message, wParam, lParam, 0, nCode, nullptr, 0};
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + nMsg, 0, 0);
      if (!e) return FALSE;
      // The result is stored only when the handler took the message; FALSE leaves it to the
      // parent, whose result must not be disturbed.
      BOOL handled = e->pfn(this, call);
      if (handled && pResult) *pResult = call.lResult;
      return handled;
    }
    default:
      return FALSE;
  }
}

// Offers the message now being dispatched on this thread to the child. It makes sense only inside
// a handler of the parent, while lastSent still holds that message.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* p = FromHandlePermanent(hWndChild);
  if (!p) return FALSE;
  const MSG& m = Maps().lastSent;
  return p->OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

// Returns FALSE even when the tooltip has looked at the message, so it is still translated and
// dispatched as usual.
BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_nFlags & (WF_TOOLTIPS | WF_TRACKINGTOOLTIPS)) FilterToolTipMessage(pMsg);
  return FALSE;
}

// Starts at the target window and climbs through parents and owners: an edit, its dialog, then the
// frame that owns the dialog. The first object to return TRUE consumes the message. hWndStop
// itself still gets its turn; with null the walk ends at the topmost owner.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND h = pMsg->hwnd; h; h = ParentOrOwner(h)) {
    if (CWnd* p = FromHandlePermanent(h)) {
      if (p->PreTranslateMessage(pMsg)) return TRUE;
    }
    if (h == hWndStop) break;
  }
  return FALSE;
}

// IsDialogMessage is kept to keyboard and mouse input; other messages are reported as not handled.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
  if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
      (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST)) {
    return FALSE;
  }
  return IsDialogMessage(lpMsg);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  // Children are listed first: a handler may create or destroy siblings.
  std::vector<HWND> children;
  // The list can go stale while handlers run, so each handle is tested again with IsWindow before
  // it is used, and once more before going deeper.
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
  for (HWND h : children) {
    if (!::IsWindow(h)) continue;
    if (bOnlyPerm) {
      // A child without an object is skipped, but the walk still goes into it, so objects further
      // down are reached.
      if (CWnd* p = FromHandlePermanent(h)) p->SendMessage(message, wParam, lParam);
    } else {
      ::SendMessage(h, message, wParam, lParam);
    }
    if (bDeep && ::IsWindow(h) && ::GetTopWindow(h)) {
      // A throwaway wrapper lets the method recurse into a window that may have no object. Its
      // handle is cleared afterwards, so the destructor has no window to consider.
      CWnd tmp(h);
      tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      tmp.m_hWnd = nullptr;
    }
  }
}

// ----------------------------------------------------------- modal loops
BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// The result is stored before the flag is cleared, ready for the loop to read. The posted WM_NULL
// does nothing by itself but wakes a loop waiting for a message, so that it checks ContinueModal
// again. A second call changes the result and posts nothing.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessage(m_hWnd, WM_NULL, 0, 0);
  }
}

// ----------------------------------------------------------- stand-ins
namespace {
// The objects that stand for a window without being bound to it. Unlike the handle maps this is
// shared by all threads, hence the mutex, and it is never freed, so it stays usable while the
// process shuts down.
struct StandIns {
  std::mutex m;
  std::unordered_map<HWND, CWnd*> byWindow;
};
StandIns& TheStandIns() {
  static auto* s = new StandIns;
  return *s;
}
}  // namespace

void CWnd::RegisterStandIn(CWnd* pStandIn) {
  if (pStandIn == nullptr || pStandIn->m_hWnd == nullptr) return;
  StandIns& s = TheStandIns();
  std::lock_guard<std::mutex> g(s.m);
  s.byWindow[pStandIn->m_hWnd] = pStandIn;
}

void CWnd::UnregisterStandIn(CWnd* pStandIn) {
  if (pStandIn == nullptr || pStandIn->m_hWnd == nullptr) return;
  StandIns& s = TheStandIns();
  std::lock_guard<std::mutex> g(s.m);
  auto it = s.byWindow.find(pStandIn->m_hWnd);
  if (it != s.byWindow.end() && it->second == pStandIn) s.byWindow.erase(it);
}

BOOL CWnd::IsStandIn(const CWnd* pWnd) {
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return FALSE;
  StandIns& s = TheStandIns();
  std::lock_guard<std::mutex> g(s.m);
  auto it = s.byWindow.find(pWnd->m_hWnd);
  return it != s.byWindow.end() && it->second == pWnd;
}

// The stand-in this window was made in, while it still stands for the
// window's parent.
CWnd* CWnd::StandInParent() const {
  if (m_pStandInParent == nullptr || m_hWnd == nullptr) return nullptr;
  const HWND parent = ::GetParent(m_hWnd);
  StandIns& s = TheStandIns();
  std::lock_guard<std::mutex> g(s.m);
  auto it = s.byWindow.find(parent);
  return it != s.byWindow.end() && it->second == m_pStandInParent ? m_pStandInParent : nullptr;
}

CWnd* CWnd::StandInParentOrWindow() const {
  if (CWnd* standIn = StandInParent()) return standIn;
  return FromHandle(::GetParent(m_hWnd));
}

// ----------------------------------------------------------- frames, layout
CFrameWnd* CWnd::GetParentFrame() const {
  const CWnd* at = this;
  for (HWND h = m_hWnd; h;) {
    CWnd* up = at != nullptr ? at->StandInParent() : nullptr;
    const HWND parent = up != nullptr ? up->m_hWnd : ::GetParent(h);
    if (parent == nullptr) return nullptr;
    if (up == nullptr) up = FromHandlePermanent(parent);
    if (up != nullptr && up->IsFrameWnd()) return static_cast<CFrameWnd*>(up);
    h = parent;
    at = up;
  }
  return nullptr;
}

// Goes from frame to enclosing frame until there is no further one, so a view in a child frame
// ends at the outer frame. Null when the window is in no frame.
CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* frame = nullptr;
  if (IsFrameWnd()) frame = const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this));
  else frame = GetParentFrame();
  while (frame) {
    CFrameWnd* up = frame->GetParentFrame();
    if (!up) break;
    frame = up;
  }
  return frame;
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd, up;
  while ((up = ::GetParent(h)) && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = up;
  return FromHandle(h);
}

// Differs from GetTopLevelParent at the edges: a WS_CHILD window without a parent gives null here
// and itself there.
CWnd* CWnd::GetParentOwner() const {
  HWND h = m_hWnd;
  while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  return FromHandle(h);
}

// Follows owners as well as parents. For a control in a dialog owned by a frame, GetTopLevelParent
// stops at the dialog while this goes on to the frame.
CWnd* CWnd::GetTopLevelOwner() const {
  HWND h = m_hWnd, up;
  while ((up = ParentOrOwner(h))) h = up;
  return FromHandle(h);
}

CWnd* CWnd::GetOwner() const {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
  ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr));
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  // layout.rect is the space still free. Each bar whose id is in the range cuts its own part off
  // it when it answers WM_SIZEPARENT. With a client area of 0,0,800,600, a 30 pixel bar on top and
  // a 20 pixel bar below, 0,30,800,580 remains.
  AFX_SIZEPARENTPARAMS layout{};
  if (lpRectClient) layout.rect = *lpRectClient;
  else ::GetClientRect(m_hWnd, &layout.rect);
  layout.bStretch = bStretch;
  // Without a defer handle the bars only reckon their space and move nothing, which is what a
  // query needs. Otherwise all moves are gathered and done together, and 8 is just the initial
  // room.
  layout.hDWP = (nFlag & reposQuery) ? nullptr : ::BeginDeferWindowPos(8);
  HWND hLeftOver = nullptr;
  std::vector<HWND> children;
  // The z-order decides which bar takes its part first, and so which of two bars gets a shared
  // corner.
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
  for (HWND h : children) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(h));
    if (id == nIDLeftOver) hLeftOver = h;
    else if (id >= nIDFirst && id <= nIDLast) ::SendMessage(h, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (nFlag == reposQuery) {
    if (lpRectParam) *lpRectParam = layout.rect;
    return;
  }
  // The parameter holds margins here, not a rectangle: 2,2,2,2 shrinks 0,30,800,580 to
  // 2,32,798,578.
  if (nFlag == reposExtra && lpRectParam) {
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  if (hLeftOver) {
    RECT r = layout.rect;
    // The free space is meant for the pane's client area, so CalcWindowRect grows it by the pane's
    // frame before the move.
    CWnd* p = FromHandle(hLeftOver);
    if (p) p->CalcWindowRect(&r);
    // DeferWindowPos may return a different handle, or null on failure, so the result has to
    // replace the old one before EndDeferWindowPos.
    layout.hDWP = ::DeferWindowPos(layout.hDWP, hLeftOver, nullptr, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
}

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

// A single wrapper is pointed at each child in turn, so no temporary is made per control. An
// update handler must not keep m_pOther, as it names another control on the next round. The handle
// is cleared at the end before the wrapper dies.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CCmdUI state;
  CWnd wndTemp;
  for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    wndTemp.m_hWnd = h;
    state.m_nID = static_cast<UINT>(::GetDlgCtrlID(h));
    state.m_pOther = &wndTemp;
    // Only buttons go grey for lack of a handler; edits and lists stay as
    // they are unless an update handler says otherwise.
    BOOL isButton = (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
    state.DoUpdate(pTarget, bDisableIfNoHndler && isButton);
  }
  wndTemp.m_hWnd = nullptr;
}

// Bits are removed before others are added, so a bit in both arguments ends up set. FALSE means
// the style was already right and nothing was done. Some styles show only after a frame change,
// which the caller asks for by passing SWP_FRAMECHANGED in nFlags.
BOOL PASCAL CWnd::ModifyStyle(HWND h, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE));
  DWORD next = (style & ~dwRemove) | dwAdd;
  if (style == next) return FALSE;
  ::SetWindowLong(h, GWL_STYLE, static_cast<LONG>(next));
  if (nFlags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}
BOOL PASCAL CWnd::ModifyStyleEx(HWND h, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(h, GWL_EXSTYLE));
  DWORD next = (style & ~dwRemove) | dwAdd;
  if (style == next) return FALSE;
  ::SetWindowLong(h, GWL_EXSTYLE, static_cast<LONG>(next));
  if (nFlags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}
BOOL CWnd::ModifyStyle(DWORD r, DWORD a, UINT f) { return ModifyStyle(m_hWnd, r, a, f); }
BOOL CWnd::ModifyStyleEx(DWORD r, DWORD a, UINT f) { return ModifyStyleEx(m_hWnd, r, a, f); }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  if (!(GetStyle() & WS_CHILD)) {
    ::NvCentreWindow(m_hWnd, pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER));
    return;
  }
  // A child: in the middle of its parent's client area.
  RECT area, me;
  ::GetClientRect(::GetParent(m_hWnd), &area);
  ::GetWindowRect(m_hWnd, &me);
  // Positions are relative to the parent's client area: a child of 100 by 50 in an area of 400 by
  // 300 goes to 150,125. A child larger than the area gets negative coordinates and sticks out
  // evenly on both sides.
  int w = me.right - me.left, h = me.bottom - me.top;
  ::SetWindowPos(m_hWnd, nullptr, (area.right - w) / 2, (area.bottom - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---------------------------------------------------------------- tool tips
// One tooltip serves every window of a thread. The tool under the mouse is
// the only one it knows: when the hit test names another tool, the old one
// is taken out and the new one put in, and the mouse messages are relayed
// in the tool's window's own coordinates so the tooltip's delays run as if
// the tool had been there all along.
namespace {

// The tooltip window and the tool it holds at the moment. The tool is identified by toolHwnd and
// toolId together, exactly as it was given to TTM_ADDTOOL, so that DropTool can name it again.
struct ThreadTips {
  HWND tip = nullptr;
  // The tool the tooltip holds now (hwnd == null: none).
  HWND toolHwnd = nullptr;
  UINT_PTR toolId = 0;
  CWnd* owner = nullptr;  // the window whose hit test named it
};
ThreadTips& Tips() {
  static thread_local ThreadTips tips;
  return tips;
}

// The record is cleared even when the tooltip window is already gone, as its tools went with it.
void DropTool(ThreadTips& t) {
  if (t.tip && t.toolHwnd && ::IsWindow(t.tip)) {
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = t.toolHwnd;
    ti.uId = t.toolId;
    ::SendMessage(t.tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
  t.toolHwnd = nullptr;
  t.toolId = 0;
  t.owner = nullptr;
}

// The hit test's text is the machinery's to free, whatever becomes of it.
void FreeHitText(NV_TOOLHIT& hit) {
  // Three values are not heap memory: null, the callback marker and a string resource id. Any
  // other text an override of OnToolHitTest returns must come from malloc, because it is released
  // with free.
  if (hit.lpszText && hit.lpszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(hit.lpszText)) std::free(hit.lpszText);
  hit.lpszText = nullptr;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

// Switching off removes the current tool only if this window named it; a tool of another window of
// the thread stays.
BOOL CWnd::EnableToolTips(BOOL bEnable) {
  if (bEnable) {
    m_nFlags |= WF_TOOLTIPS;
  } else {
    m_nFlags &= ~WF_TOOLTIPS;
    ThreadTips& t = Tips();
    if (t.owner == this) DropTool(t);
  }
  return TRUE;
}
BOOL CWnd::EnableTrackingToolTips(BOOL bEnable) {
  if (bEnable) m_nFlags |= WF_TRACKINGTOOLTIPS;
  else m_nFlags &= ~WF_TRACKINGTOOLTIPS;
  return TRUE;
}
// The return value is the child's control id, or -1 for no tool, so a control whose id is -1 gets
// no tip. pTI may be null when only the id is wanted.
INT_PTR CWnd::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  // The child control under the point; its text comes from this window by
  // TTN_NEEDTEXT, asked with the child's handle as the tool.
  HWND child = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE);
  if (!child || child == m_hWnd) return -1;
  if (pTI) {
    pTI->hwnd = m_hWnd;
    pTI->uId = reinterpret_cast<UINT_PTR>(child);
    pTI->uFlags = TTF_IDISHWND;
    pTI->lpszText = LPSTR_TEXTCALLBACK;
  }
  return ::GetDlgCtrlID(child);
}

// Called for messages on their way to dispatch. It finds the tool under the mouse, swaps the
// tooltip's tool if that has changed, and relays the message so that the tooltip can time its
// showing and hiding.
void CWnd::FilterToolTipMessage(MSG* pMsg) {
  if (!m_hWnd || !pMsg) return;
  UINT msg = pMsg->message;
  ThreadTips& t = Tips();
  // A key press hides the tip and forgets the tool, so the next mouse message adds it afresh.
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    CancelToolTips(TRUE);
    return;
  }
  if (!IsMouseMessage(msg)) return;
  // Only messages of this window's own family.
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return;

  // The tooltip is made at first need. If it has died, with its owner for instance, the record of
  // its tool is dropped too, since a new tooltip knows no tools.
  if (!t.tip || !::IsWindow(t.tip)) {
    t = ThreadTips{};
    // Owned by the top-level window, so it goes with it and never takes
    // the activation from it.
    HWND owner = ::GetAncestor(m_hWnd, GA_ROOT);
    t.tip = ::CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner, nullptr,
                             nullptr, nullptr);
    if (!t.tip) return;
  }

  bool nonClient = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK;
  // Non-client and wheel messages are placed by the message's own screen point; other mouse
  // messages are converted from the target's client coordinates, and the target may be a child of
  // this window.
  POINT screen = pMsg->pt;
  if (!nonClient && msg != WM_MOUSEWHEEL) {
    // Client messages carry the point in the target's coordinates.
    screen = {GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    ::ClientToScreen(pMsg->hwnd, &screen);
  }
  POINT client = screen;
  ::ScreenToClient(m_hWnd, &client);

  NV_TOOLHIT hit{};
  INT_PTR code = OnToolHitTest(CPoint(client), &hit);
  if (code == -1) {
    FreeHitText(hit);
    if (t.toolHwnd) DropTool(t);
    return;
  }
  // A hit test may leave the window out; it then means this one.
  if (!hit.hwnd) hit.hwnd = m_hWnd;
  if (hit.hwnd != t.toolHwnd || hit.uId != t.toolId) {
    DropTool(t);
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    // The messages are relayed by hand below; with TTF_SUBCLASS the tooltip would also take them
    // from the window and see them twice.
    ti.uFlags = hit.uFlags & ~TTF_SUBCLASS;
    ti.hwnd = hit.hwnd;
    ti.uId = hit.uId;
    ti.rect = hit.rect;
    ti.lpszText = hit.lpszText;  // copied by the tooltip
    // The tool is recorded only once the tooltip has accepted it. After a refusal toolHwnd stays
    // null, nothing is relayed, and the next mouse message tries again.
    if (::SendMessage(t.tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti))) {
      t.toolHwnd = hit.hwnd;
      t.toolId = hit.uId;
      t.owner = this;
    }
  }
  // Freed after TTM_ADDTOOL has read the text, and also when the tool has not changed, since the
  // hit test produces a text each time.
  FreeHitText(hit);
  if (!t.toolHwnd) return;

  // The relay goes in the coordinates of the window the tool lives in.
  HWND area = (hit.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(hit.uId) : hit.hwnd;
  MSG relay = *pMsg;
  relay.hwnd = area;
  POINT at = screen;
  ::ScreenToClient(area, &at);
  relay.lParam = MAKELPARAM(at.x, at.y);
  // The non-client messages run in the same order as the client ones, so an offset converts them:
  // WM_NCLBUTTONDOWN, 0xA1, less 0xA0 plus 0x200 is 0x201, WM_LBUTTONDOWN. The tooltip understands
  // the client messages.
  if (nonClient) relay.message = msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  relay.pt = screen;
  ::SendMessage(t.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

HWND NvGetThreadToolTip() {
  const ThreadTips& t = Tips();
  return t.tip != nullptr && ::IsWindow(t.tip) ? t.tip : nullptr;
}

// Hides the tip. With bKeys the tool is taken out as well; without it the tool stays, and the
// tooltip still knows what the mouse is over.
void PASCAL CWnd::CancelToolTips(BOOL bKeys) {
  ThreadTips& t = Tips();
  if (!t.tip || !::IsWindow(t.tip)) return;
  ::SendMessage(t.tip, TTM_POP, 0, 0);
  if (bKeys) DropTool(t);
}

void CWnd::WinHelp(DWORD_PTR, UINT) {}
void CWnd::HtmlHelp(DWORD_PTR, UINT) {}
void CWnd::NotifyWinEvent(DWORD, LONG, LONG) {}

// ---------------------------------------------------------------- USER bits
void CWnd::GetWindowText(CString& s) const {
  // The reported length can be larger than the text that is then copied; ReleaseBuffer measures
  // the string again up to its terminator.
  int n = ::GetWindowTextLength(m_hWnd);
  if (n <= 0) {
    s.Empty();
    return;
  }
  ::GetWindowText(m_hWnd, s.GetBuffer(n + 1), n + 1);
  s.ReleaseBuffer();
}
int CWnd::GetDlgItemText(int nID, CString& s) const {
  HWND h = ::GetDlgItem(m_hWnd, nID);
  s.Empty();
  if (!h) return 0;
  CWnd tmp(h);
  tmp.GetWindowText(s);
  tmp.m_hWnd = nullptr;
  return s.GetLength();
}
// The rectangle is passed as two points, and null stands for the screen. Mapping both in one call
// lets the system keep left and right in order for mirrored windows.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
// Returns 0 when no button of the group is checked, so 0 should not be used as a button's id.
int CWnd::GetCheckedRadioButton(int first, int last) {
  for (int id = first; id <= last; ++id) {
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  }
  return 0;
}
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::GetScrollRange(int nBar, LPINT a, LPINT b) const { ::GetScrollRange(m_hWnd, nBar, a, b); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL r) { return ::SetScrollPos(m_hWnd, nBar, nPos, r); }
void CWnd::SetScrollRange(int nBar, int a, int b, BOOL r) { ::SetScrollRange(m_hWnd, nBar, a, b, r); }
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
BOOL CWnd::EnableScrollBar(int f, UINT a) { return ::EnableScrollBar(m_hWnd, static_cast<UINT>(f), a); }
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO si, BOOL r) { return ::SetScrollInfo(m_hWnd, nBar, si, r) != 0; }
// Overwrites the size and mask in the caller's structure; fields outside the mask are not filled
// in.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO si, UINT mask) {
  si->cbSize = sizeof(SCROLLINFO);
  si->fMask = mask;
  return ::GetScrollInfo(m_hWnd, nBar, si);
}
// The last position the thumb can reach, which is less than the maximum when there is a page size:
// a range of 0 to 99 with a page of 10 gives 99 - 9 = 90. A page of 0 takes nothing off, and a
// page larger than the range gives nMin.
int CWnd::GetScrollLimit(int nBar) {
  SCROLLINFO si{};
  if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE)) return 0;
  int limit = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
  return std::max(limit, si.nMin);
}
BOOL CWnd::OpenClipboard() { return ::OpenClipboard(m_hWnd); }
CWnd* PASCAL CWnd::GetClipboardOwner() { return FromHandle(::GetClipboardOwner()); }
CWnd* PASCAL CWnd::GetOpenClipboardWindow() { return FromHandle(::GetOpenClipboardWindow()); }
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}
BOOL CWnd::TrackMouseEvent(DWORD dwFlags, DWORD dwHoverTime) {
  TRACKMOUSEEVENT t{sizeof(t), dwFlags, m_hWnd, dwHoverTime};
  return ::TrackMouseEvent(&t);
}

// ----------------------------------------------------------------- window DCs
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  // A cleared m_hWnd records that painting never began, so the destructor makes no EndPaint call.
  if (!Attach(::BeginPaint(m_hWnd, &m_ps))) m_hWnd = nullptr;
}
CPaintDC::~CPaintDC() {
  if (m_hWnd) {
    // EndPaint gives the DC back to the system, so the base class must no longer hold it when its
    // own destructor runs.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
  }
}
// A null window gives a DC for the whole screen. m_hWnd is then null on success too, which is why
// the destructor tests m_hDC instead.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (!Attach(::GetDC(m_hWnd))) m_hWnd = nullptr;
}
CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
// Covers the whole window with its frame and caption, with the origin at the window's corner.
// Release follows the same rule as in CClientDC.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  if (!Attach(::GetWindowDC(m_hWnd))) m_hWnd = nullptr;
}
CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }
int CDC::ExcludeUpdateRgn(CWnd* pWnd) { return pWnd ? ::ExcludeUpdateRgn(m_hDC, pWnd->m_hWnd) : ERROR; }

// Control bars: state every bar shares, the registry state of bars, and the
// layout rectangle and stretch rules that dock bar rows arrange bars by.
#include <cstdlib>
#include <cstring>

#include <win/assert.h>
#include <win/binding.h>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockbar.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitdocksite.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kitregistry.h"
#include "kitslider.h"
#include "kitstartup.h"
#include "kittabhost.h"
#include "kitvisualmanager.h"

// ---------------------------------------------------------------- base bar

CString CKitBaseControlBar::FormatStateKey(LPCTSTR lpszPath, LPCTSTR lpszPrefix, int nIndex, UINT uiID) {
  // Index 12 gives "path" + "prefix-12", and with uiID 31 "prefix-12-1f": the index is decimal,
  // the id hexadecimal. Loading and saving share this function, and a changed format would no
  // longer find states saved before.
  CString key;
  if (uiID == (UINT)-1)
    key.Format("%s%s-%d", lpszPath, lpszPrefix, nIndex);
  else
    key.Format("%s%s-%d-%x", lpszPath, lpszPrefix, nIndex, uiID);
  return key;
}

// By now the derived parts of the object are gone, so messages sent during this destruction reach
// base handlers only. A derived class that needs its own handlers must destroy the window in its
// own destructor, as CKitControlBar does.
CKitBaseControlBar::~CKitBaseControlBar() {
  if (GetSafeHwnd()) DestroyWindow();
}

// The listed messages take a detour through handlers that every bar shares; each handler decides
// whether the class's message map runs before, after or instead of the shared work. Everything
// else goes the usual way.
LRESULT CKitBaseControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_NOTIFY:
    case WM_COMMAND: return OnControlMessage(message, wParam, lParam);
    case WM_PAINT: return OnPaintMessage(wParam, lParam);
    case WM_ERASEBKGND: return OnEraseBkgndMessage(wParam, lParam);
    case WM_SIZE: return OnSizeMessage(wParam, lParam);
    case WM_SETTINGCHANGE: return OnSettingChangeMessage(wParam, lParam);
    case WM_IDLEUPDATECMDUI: return OnIdleUpdateCmdUIMessage(wParam, lParam);
    case WM_HELPHITTEST: return OnHelpHitTestMessage(wParam, lParam);
    case WM_INITDIALOG: return OnInitDialogMessage(wParam, lParam);
    case WM_SETICON: return OnSetIconMessage(wParam, lParam);
    case WM_DESTROY: return OnDestroyMessage(wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CKitBaseControlBar::OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A bar that handles the message in its own map keeps it from the owner. Only what is left over
  // travels on, and the owner's answer becomes the result.
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  CWnd* owner = GetOwner();
  // With no live owner, or with the bar as its own owner, forwarding would fail or send the
  // message round in circles, so the default procedure ends it here.
  if (owner == nullptr || owner == this || !owner->GetSafeHwnd()) return DefWindowProc(message, wParam, lParam);
  result = owner->SendMessage(message, wParam, lParam);
  // A tip whose text the owner left empty asks the bar's own procedure.
  auto* tip = message == WM_NOTIFY ? reinterpret_cast<NMTTDISPINFO*>(lParam) : nullptr;
  // The order of the tests matters: lpszText may be null, the callback marker or a resource id
  // instead of a pointer, and only after all three are ruled out may its first character be read.
  // A text given by hinst counts as filled in.
  if (tip != nullptr && (tip->hdr.code == TTN_NEEDTEXTA || tip->hdr.code == TTN_NEEDTEXTW) &&
      tip->hinst == nullptr &&
      (tip->lpszText == nullptr ||
       (tip->lpszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(tip->lpszText) && *tip->lpszText == '\0')))
    return DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CKitBaseControlBar::OnPaintMessage(WPARAM wParam, LPARAM lParam) {
  // A bar class's own handler in its message map comes first.
  LRESULT result = 0;
  if (OnWndMsg(WM_PAINT, wParam, lParam, &result)) return result;
  // A hidden bar is not drawn, but the message still goes to the default procedure, which
  // validates the region. Without that Windows would keep sending WM_PAINT.
  if (!(GetStyle() & WS_VISIBLE)) return CWnd::WindowProc(WM_PAINT, wParam, lParam);
  CPaintDC dc(this);
  DoPaint(&dc);
  return 0;
}

LRESULT CKitBaseControlBar::OnEraseBkgndMessage(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(WM_ERASEBKGND, wParam, lParam, &result)) return result;
  // Reporting the background as erased is right because DoPaint fills the client area itself;
  // erasing here as well would add flicker.
  return TRUE;
}

LRESULT CKitBaseControlBar::OnSizeMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(WM_SIZE, wParam, lParam);
  // The row hears of the new size only after the bar's own handling of WM_SIZE is finished, so it
  // works with a bar that has already settled.
  if (m_pDockBarRow != nullptr) m_pDockBarRow->OnResizeControlBar(this);
  return result;
}

LRESULT CKitBaseControlBar::OnSettingChangeMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(WM_SETTINGCHANGE, wParam, lParam);
  globalData.UpdateScreenRect();
  return result;
}

LRESULT CKitBaseControlBar::OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(WM_IDLEUPDATECMDUI, wParam, lParam, &result)) return result;
  // A bar inside a hidden dock bar still carries WS_VISIBLE itself, so both styles are tested.
  // Command states are not updated for a bar that cannot be seen.
  const BOOL shown = (GetStyle() & WS_VISIBLE) != 0 &&
                     (m_pParentDockBar == nullptr || (m_pParentDockBar->GetStyle() & WS_VISIBLE) != 0);
  if (shown) {
    CWnd* owner = GetOwner();
    // An owner that is a frame routes the updates; otherwise the bar's parent frame does. Without
    // either, this round is skipped.
    CFrameWnd* target =
        owner != nullptr && owner->IsFrameWnd() ? static_cast<CFrameWnd*>(owner) : KitGetParentFrame(this);
    if (target != nullptr) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  }
  return 0;
}

LRESULT CKitBaseControlBar::OnHelpHitTestMessage(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(WM_HELPHITTEST, wParam, lParam, &result)) return result;
  NV_TOOLHIT hit{};
  const INT_PTR tool = OnToolHitTest(CPoint(lParam), &hit);
  // The hit test may hand over a text allocated for the tip. Only the tool's id is wanted here, so
  // the text is freed, except for the callback marker, which is no allocation.
  if (hit.lpszText != nullptr && hit.lpszText != LPSTR_TEXTCALLBACK) free(hit.lpszText);
  // A tool under the point wins over the bar itself: tool 32 gives 0x10020, while a bar with
  // control id 32 and no tool hit gives 0x50020. A bar without an id gives 0.
  if (tool != -1) return 0x10000 + tool;
  const int id = GetDlgCtrlID();
  return id != 0 ? 0x50000 + id : 0;
}

LRESULT CKitBaseControlBar::OnInitDialogMessage(WPARAM wParam, LPARAM lParam) {
  CWnd::WindowProc(WM_INITDIALOG, wParam, lParam);
  // The controls get their initial data from the template's resource first; only if that succeeds
  // does UpdateData(FALSE) fill them from the members.
  return ExecuteDlgInit(m_lpszDialogTemplate) && UpdateData(FALSE);
}

LRESULT CKitBaseControlBar::OnSetIconMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(WM_SETICON, wParam, lParam);
  // A tab shows its bar's small icon.
  HWND hWndTab = nullptr;
  if (CKitTabStrip* tabs = IsTabbed() ? GetParentTabWnd(hWndTab) : nullptr) {
    const int iTab = tabs->GetTabFromHwnd(hWndTab);
    // The icon is asked back from the window instead of being taken from lParam, because the
    // message may have set the big icon; the tab then simply gets the unchanged small one again.
    if (iTab >= 0) tabs->SetTabHicon(iTab, reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_SMALL)));
  }
  return result;
}

LRESULT CKitBaseControlBar::OnDestroyMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(WM_DESTROY, wParam, lParam);
  // Nothing may keep a bar that is going: the next layout pass, or the
  // frame's own teardown, would reach it through its row or a list.
  if (CKitDockBar* dockBar = m_pParentDockBar) {
    dockBar->RemoveControlBar(this);
    NV_ASSERT(dockBar->GetControlBarList().Find(this) == nullptr, "a bar stands once in its dock bar's list");
    m_pParentDockBar = nullptr;
    m_pDockBarRow = nullptr;
  }
  // This also covers bars that stand in no dock bar, such as floating ones, which the manager may
  // still list.
  if (CKitDockManager* manager = GetDockSiteManager()) manager->ForgetControlBar(this);
  return result;
}

void CKitBaseControlBar::DoPaint(CDC* pDC) {
  CRect client, clip;
  GetClientRect(client);
  pDC->GetClipBox(clip);
  CKitDockingLook::GetInstance()->OnFillBarBackground(pDC, this, client, clip, FALSE);
}

BOOL CKitBaseControlBar::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Shift+F1 help takes the next click itself.
  CFrameWnd* top = GetTopLevelFrame();
  if (top != nullptr && top->m_bHelpMode) return FALSE;
  // The message climbs from the owner through its parent frames until one of them takes it. Only
  // when none does is it treated as the bar's own keyboard input, so frame accelerators come
  // before navigation between controls.
  for (CWnd* owner = GetOwner(); owner != nullptr && owner->GetSafeHwnd() != nullptr; owner = owner->GetParentFrame()) {
    if (owner->PreTranslateMessage(pMsg)) return TRUE;
  }
  return PreTranslateInput(pMsg);
}

BOOL CKitBaseControlBar::IsVisible() const {
  if (!IsTabbed()) {
    // While a layout is being restored the windows do not yet show what was saved, so the recorded
    // state answers for them.
    if (CKitDockManager::m_bRestoringLayout) return GetRecentVisibleState();
    return GetSafeHwnd() != nullptr && (GetStyle() & WS_VISIBLE) != 0;
  }
  // A tab is seen through its tab window: only the active tab's window
  // shows, yet every tab the strip shows counts as visible.
  HWND hWndTab = nullptr;
  CKitTabStrip* tabs = GetParentTabWnd(hWndTab);
  if (tabs == nullptr || !tabs->GetTabStripWnd()->IsWindowVisible()) return FALSE;
  const int iTab = tabs->GetTabFromHwnd(hWndTab);
  // The strip may no longer know the window, which gives a negative index; such a bar counts as
  // hidden.
  if (iTab < 0 || iTab >= tabs->GetTabsNum()) return FALSE;
  return tabs->IsTabVisible(iTab);
}

BOOL CKitBaseControlBar::s_bDockSiteOptional = FALSE;

// Looking for a missing dock site has a lasting side effect: if the parent is a host that needs
// none, s_bDockSiteOptional turns TRUE for all bars and is not reset here. InsertControlBar and
// AdjustDockingLayoutRect then report success without a manager.
CFrameWnd* CKitBaseControlBar::GetDockSiteFrameWnd() const {
  if (m_pDockSite == nullptr && GetSafeHwnd()) {
    CWnd* parent = GetParent();
    if (KitIsDockSiteFreeHost(parent)) s_bDockSiteOptional = TRUE;
  }
  return m_pDockSite;
}

CKitDockManager* CKitBaseControlBar::GetDockSiteManager() const {
  return globalUtils.GetDockManager(GetDockSiteFrameWnd());
}

BOOL CKitBaseControlBar::AddControlBar(CKitBaseControlBar* pBar) {
  CKitDockManager* manager = GetDockSiteManager();
  return manager != nullptr ? manager->AddControlBar(pBar, TRUE) : FALSE;
}

BOOL CKitBaseControlBar::InsertControlBar(CKitBaseControlBar* pBar, CKitBaseControlBar* pTarget, BOOL bAfter) {
  CKitDockManager* manager = GetDockSiteManager();
  if (manager == nullptr) return s_bDockSiteOptional;
  return manager->InsertControlBar(pBar, pTarget, bAfter);
}

void CKitBaseControlBar::RemoveControlBarFromDockManager(CKitBaseControlBar* pBar, BOOL bDestroy, BOOL bAdjustLayout,
                                                         BOOL bAutoHide) {
  if (CKitDockManager* manager = GetDockSiteManager())
    manager->RemoveControlBarFromDockManager(pBar, bDestroy, bAdjustLayout, bAutoHide);
}

// TRUE only says that a dock manager was found and asked; whether the bar really docked has to be
// read from the bar.
BOOL CKitBaseControlBar::DockToParentFrame(BOOL bUseDockSite) {
  CFrameWnd* frame = bUseDockSite ? GetDockSiteFrameWnd() : KitGetParentFrame(this);
  CKitDockManager* manager = globalUtils.GetDockManager(frame);
  if (manager == nullptr) return FALSE;
  manager->DockControlBar(this, 0, nullptr);
  return TRUE;
}

CKitBaseControlBar* CKitBaseControlBar::ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                                            CRuntimeClass* pRTCBarType) {
  CKitDockManager* manager = GetDockSiteManager();
  return manager != nullptr ? manager->ControlBarFromPoint(point, nSensitivity, bExactBar, pRTCBarType) : nullptr;
}

BOOL CKitBaseControlBar::AdjustDockingLayoutRect(CRect& rect, DWORD dwAlignment) {
  CKitDockManager* manager = GetDockSiteManager();
  if (manager == nullptr) return s_bDockSiteOptional;
  return manager->ApplyMaxDockSize(rect, dwAlignment);
}

// Alignment comes first and visibility second, in both directions; a change on one side has to be
// made on the other too. Loading shows or hides nothing: the flag waits in m_bRecentVisible.
void CKitBaseControlBar::Serialize(CArchive& ar) {
  CWnd::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_dwBarStyle & CBRS_ALIGN_ANY);
    ar << static_cast<int>(IsVisible());
  } else {
    DWORD alignment = 0;
    int visible = 0;
    ar >> alignment;
    ar >> visible;
    m_dwBarStyle |= alignment & CBRS_ALIGN_ANY;
    m_bRecentVisible = visible;
  }
}

// A mode of 0 on the bar means it has no choice of its own and follows the mode shared by all dock
// managers.
int CKitBaseControlBar::GetDockMode() const {
  return m_nBarDockMode != 0 ? m_nBarDockMode : CKitDockManager::m_nDockMode;
}

// A stretched bar asks for 32767 along its length, far more than a frame offers, and for nothing
// across. The plain bar has no size of its own; classes with content have to supply one.
CSize CKitBaseControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (!bStretch) return CSize(0, 0);
  return bHorz ? CSize(32767, 0) : CSize(0, 32767);
}

// Only members are copied. The style is assigned directly and no window is touched, so the caller
// still has to place and show the bar.
void CKitBaseControlBar::CopyState(CKitBaseControlBar* pOrgBar) {
  ASSERT(pOrgBar != nullptr);
  if (pOrgBar == nullptr) return;
  m_dwAllowedAlignment = pOrgBar->GetEnabledAlignment();
  m_bRecentVisible = pOrgBar->GetRecentVisibleState();
  m_bRestoredFromRegistry = pOrgBar->IsRestoredFromRegistry();
  m_pDockSite = pOrgBar->GetDockSiteFrameWnd();
  m_rectRowPlan = pOrgBar->GetRowPlanRect();
  m_bIsDialogControl = pOrgBar->IsDialogControl();
  m_dwBarStyle = pOrgBar->GetBarStyle();
  m_dwControlBarStyle = pOrgBar->GetControlBarStyle();
}

// An index of -1 stands for the bar's control id, or 0 while it has no window. A state saved with
// the window and loaded before it exists would therefore use different keys, unless an explicit
// index is given.
static int IndexOrId(const CWnd* bar, int nIndex) {
  return nIndex == -1 ? (bar->GetSafeHwnd() ? bar->GetDlgCtrlID() : 0) : nIndex;
}

BOOL CKitBaseControlBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CString key = FormatStateKey(MakeRegistryPath("KitBaseControlBars", lpszProfileName), "KitBaseControlBar",
                               IndexOrId(this, nIndex), uiID);
  // The read's result is ignored: an opened key without the value still counts as loaded and marks
  // the bar as restored. A key that cannot be opened leaves the mark alone.
  if (!KitLoadRegistryState(key, [this](CKitRegistry& reg) {
        reg.Read("IsVisible", m_bRecentVisible);
        return TRUE;
      }))
    return FALSE;
  m_bRestoredFromRegistry = TRUE;
  return TRUE;
}

BOOL CKitBaseControlBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CString key = FormatStateKey(MakeRegistryPath("KitBaseControlBars", lpszProfileName), "KitBaseControlBar",
                               IndexOrId(this, nIndex), uiID);
  // A visibility that did not reach the registry makes the save a failure.
  return KitSaveRegistryState(key, [this](CKitRegistry& reg) { return reg.Write("IsVisible", IsVisible()); });
}

// The walk starts at the parent and passes through any windows between, so a tab deep inside a
// floating group finds the same frame as a bar standing directly in it.
CWnd* CKitBaseControlBar::GetParentMiniFrame(BOOL /*bNoAssert*/) const {
  if (!GetSafeHwnd()) return nullptr;
  for (CWnd* wnd = GetParent(); wnd != nullptr; wnd = wnd->GetParent()) {
    if (wnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) return wnd;
  }
  return nullptr;
}

// The rectangle is in client coordinates of the mini frame, else of the dock site, else of the
// parent. With a deferred batch the caller must go on with the returned handle, since
// DeferWindowPos may give back a different one.
HDWP CKitBaseControlBar::MoveWindow(CRect& rect, BOOL bRepaint, HDWP hdwp) {
  if (!GetSafeHwnd()) return hdwp;
  CRect current;
  GetWindowRect(current);
  CWnd* layoutWnd = GetParentMiniFrame(TRUE);
  if (layoutWnd == nullptr) layoutWnd = m_pDockSite != nullptr ? m_pDockSite : GetParent();
  if (layoutWnd != nullptr) layoutWnd->ScreenToClient(current);
  // An unchanged place ends the call early, which spares a repaint and a slot in the batch.
  if (current == rect) return hdwp;
  if (hdwp == nullptr) {
    CWnd::MoveWindow(rect, bRepaint);
    return nullptr;
  }
  return ::DeferWindowPos(hdwp, GetSafeHwnd(), nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                          SWP_NOACTIVATE | SWP_NOZORDER);
}

HDWP CKitBaseControlBar::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags,
                                      HDWP hdwp) {
  if (hdwp == nullptr) {
    CWnd::SetWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags);
    return nullptr;
  }
  HDWP next = ::DeferWindowPos(hdwp, GetSafeHwnd(), pWndInsertAfter ? pWndInsertAfter->GetSafeHwnd() : nullptr, x,
                               y, cx, cy, nFlags);
  if (next != nullptr) return next;
  TRACE("DeferWindowPos failed: %u\n", static_cast<unsigned>(::GetLastError()));
  CWnd::SetWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags);
  return hdwp;
}

void CKitBaseControlBar::AdjustDockingLayout(HDWP hdwp) {
  // A floating bar concerns only its own frame; the dock site's layout does not depend on it and
  // is left alone.
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE))) {
    mini->RecalcLayout();
    return;
  }
  // Through the frame: the room its bars leave goes to its client area (the
  // view) at once, not at the frame's next resize.
  if (CKitDockSite* site = KitDockSiteOf(m_pDockSite); site != nullptr && site->AdjustDockingLayoutOfSite(hdwp)) return;
  // The manager is the way out when the dock site has no site object or that object declined the
  // layout.
  if (CKitDockManager* manager = globalUtils.GetDockManager(m_pDockSite)) manager->AdjustDockingLayout(hdwp);
}

BOOL CKitBaseControlBar::CreateEx(DWORD dwStyleEx, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwControlBarStyle,
                                  CCreateContext* pContext) {
  // Set before the window exists, because messages sent during creation already run the bar's
  // handlers, which may ask for it.
  m_bIsDialogControl = pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CDialog));
  if (m_bVerifyUniqueId && pParentWnd != nullptr && globalUtils.GetDockManager(pParentWnd) == nullptr) {
    if (CKitDockManager* manager = globalUtils.GetDockManager(KitGetParentFrame(pParentWnd))) {
      // A duplicate id is only traced and creation goes on. It matters later, since menus and
      // saved states tell bars apart by that id.
      if (manager->FindControlBarById(nID, TRUE) != nullptr) TRACE("Control bar id %u is used twice\n", nID);
    }
  }
  // The bar keeps the full style, bar bits included, and has it before creation so that handlers
  // called meanwhile see the right alignment and borders.
  SetBarStyle(GetBarStyle() | dwStyle);
  m_dwControlBarStyle = dwControlBarStyle;
  // The window itself knows nothing of bar bits: only window styles reach it.
  const DWORD windowStyle = dwStyle & (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  if (m_lpszDialogTemplate != nullptr) {
    if (!CreateDialogBar(lpszClassName, lpszWindowName, windowStyle, pParentWnd, nID)) return FALSE;
  } else if (!CWnd::CreateEx(dwStyleEx, lpszClassName, lpszWindowName, windowStyle | WS_CHILD, rect, pParentWnd, nID,
                             pContext)) {
    return FALSE;
  }
  // A parent that is a frame is itself the dock site. For any other parent, such as a dialog or a
  // view, it is the frame around that parent.
  if (pParentWnd != nullptr && pParentWnd->IsFrameWnd())
    m_pDockSite = static_cast<CFrameWnd*>(pParentWnd);
  else
    m_pDockSite = KitGetParentFrame(pParentWnd);
  m_bIsDialogControl = pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CDialog));
  return TRUE;
}

namespace {

// More rows than any dock bar holds.
constexpr int kMaxRecentRowIndex = 255;

// A dialog bar's procedure: the bar's object handles every message,
// WM_INITDIALOG included (it sets the focus itself).
INT_PTR CALLBACK DialogBarProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

BOOL CKitBaseControlBar::CreateDialogBar(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                                         CWnd* pParentWnd, UINT nID) {
  // A window made from a dialog template does not pass a class's PreCreateWindow by itself, so a
  // CREATESTRUCT is filled in by hand to let it refuse. Of its changes only the one to the parent
  // window has an effect below.
  CREATESTRUCT cs{};
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle | WS_CHILD;
  cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
  cs.hInstance = AfxGetInstanceHandle();
  cs.hwndParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
  if (!PreCreateWindow(cs)) return FALSE;
  HINSTANCE inst = AfxGetResourceHandle();
  // The template is sought in the current resource module and then in the program's own module.
  // inst has to follow the hit, because both the loading and the window creation use it.
  HRSRC res = ::FindResource(inst, m_lpszDialogTemplate, RT_DIALOG);
  if (res == nullptr) {
    inst = AfxGetInstanceHandle();
    res = ::FindResource(inst, m_lpszDialogTemplate, RT_DIALOG);
  }
  HGLOBAL data = res != nullptr ? ::LoadResource(inst, res) : nullptr;
  auto* tmpl = data != nullptr ? static_cast<LPCDLGTEMPLATE>(::LockResource(data)) : nullptr;
  if (tmpl == nullptr) return FALSE;
  HWND hWnd = nullptr;
  // The flag covers just the creation call, and the braces end the hook right after it, so windows
  // created later are not caught by it.
  m_bInCreate = true;
  {
    nv::ScopedCreationHook hook(HookForCreation());
    hWnd = ::CreateDialogIndirectParam(inst, tmpl, cs.hwndParent, &DialogBarProc, 0);
  }
  m_bInCreate = false;
  if (hWnd == nullptr) {
    // If the window was attached and then died during creation, the stale handle is cleared;
    // otherwise GetSafeHwnd would go on reporting a window and the destructor would try to destroy
    // it.
    if (m_hWnd != nullptr && !::IsWindow(m_hWnd)) m_hWnd = nullptr;
    return FALSE;
  }
  // The template may describe a captioned popup. As a bar it has to be a child without a caption,
  // and it becomes visible here only if the caller asked for it.
  ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD | (dwStyle & WS_VISIBLE));
  ::SetClassLongPtr(hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(::GetSysColorBrush(COLOR_BTNFACE)));
  // The creation call takes no child id, so it is set afterwards; lookups by id and the saved
  // state's key depend on it.
  SetDlgCtrlID(static_cast<int>(nID));
  CRect window;
  GetWindowRect(window);
  // The window size is measured after the style change, and so describes the bar as it stands in
  // its parent.
  m_sizeDialog = window.Size();
  return TRUE;
}

// The first place that is responsible for the bar handles the request: its mini frame, its dock
// bar, its tab strip and at last the plain window. bDelay puts off the layout, for callers that
// change several bars and lay out once.
void CKitBaseControlBar::ShowControlBar(BOOL bShow, BOOL bDelay, BOOL bActivate) {
  if (!GetSafeHwnd()) return;
  CWnd* mini = GetParentMiniFrame(TRUE);
  if (mini != nullptr && !IsTabbed()) {
    ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    mini->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    // Posted, not sent: the check may do away with the frame, and must not do so while this call
    // is still working inside it.
    mini->PostMessage(KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
    return;
  }
  // The dock bar can answer FALSE, and the bar is then handled as a tab or a plain window below.
  if (m_pParentDockBar != nullptr && m_pParentDockBar->ShowControlBar(this, bShow, bDelay, bActivate)) return;
  // A tab shows and hides on its strip; its tabbed bar goes with its last
  // shown tab and comes back with the first.
  HWND hWndTab = nullptr;
  if (CKitTabStrip* tabs = IsTabbed() ? GetParentTabWnd(hWndTab) : nullptr) {
    CKitDockingControlBar* tabbed = GetParentTabbedBar();
    if (CKitTabHost* host = tabbed != nullptr ? tabbed->GetTabHost() : nullptr) {
      host->ShowTab(this, bShow, bDelay, bActivate);
      return;
    }
    const int iTab = tabs->GetTabFromHwnd(hWndTab);
    if (iTab >= 0) {
      tabs->ShowTab(iTab, bShow, !bDelay);
      return;
    }
  }
  ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  if (!bDelay) AdjustDockingLayout(nullptr);
}

// ---------------------------------------------------------------- control bar

CKitControlBar::CKitControlBar() { m_pMiniFrameRTC = RUNTIME_CLASS(CKitMiniFrameWnd); }

BOOL CKitControlBar::Create(LPCTSTR lpszClassName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                            DWORD dwControlBarStyle, CCreateContext* pContext) {
  return CreateEx(0, lpszClassName, "", dwStyle, rect, pParentWnd, nID, dwControlBarStyle, pContext);
}

BOOL CKitControlBar::CreateEx(DWORD dwStyleEx, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                              const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwControlBarStyle,
                              CCreateContext* pContext) {
  // Callers may pass no class name; the bar then gets a window class registered for it under a
  // fixed name.
  CString className = lpszClassName != nullptr ? CString(lpszClassName) : globalData.RegisterWindowClass("KitControlBar");
  m_nID = nID;
  if (!CKitBaseControlBar::CreateEx(dwStyleEx, className, lpszWindowName, dwStyle | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                    rect, pParentWnd, nID, dwControlBarStyle, pContext))
    return FALSE;
  // The starting rectangle, turned into screen coordinates, seeds the recent places. Docked places
  // are filled only while empty, so ones loaded earlier survive; the floating place is replaced by
  // any rectangle that is not empty.
  CRect screen(rect);
  if (pParentWnd != nullptr) pParentWnd->ClientToScreen(screen);
  if (m_recentDockInfo.m_recentMiniFrameInfo.m_rectDockedRect.IsRectEmpty())
    m_recentDockInfo.m_recentMiniFrameInfo.m_rectDockedRect = screen;
  if (m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect.IsRectEmpty())
    m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect = screen;
  if (!screen.IsRectEmpty()) m_recentDockInfo.m_rectRecentFloatingRect = screen;
  UpdateLayoutRect();
  if (CanFloat() && (m_dwControlBarStyle & BAR_STYLE_FLOAT)) m_dragFrame.Init(this);
  return TRUE;
}

CKitControlBar::~CKitControlBar() {
  // The window goes while the bar is whole: its row still knows it as a bar.
  if (GetSafeHwnd()) DestroyWindow();
  // A count without a buffer would mean that AllocElements was bypassed; the two always change
  // together there.
  ASSERT(m_nElementCount == 0 || m_pElements != nullptr);
  free(m_pElements);
}

BOOL CKitControlBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CString key = FormatStateKey(MakeRegistryPath("ZIDControlBars", lpszProfileName), "KitControlBar",
                               IndexOrId(this, nIndex), uiID);
  const BOOL opened = KitLoadRegistryState(key, [this](CKitRegistry& reg) {
    int id = 0;
    // The id is replaced only if the value was read, so an incomplete key does not reset it to 0.
    if (reg.Read("ID", id)) m_nID = static_cast<UINT>(id);
    reg.Read("RectRecentFloat", m_recentDockInfo.m_rectRecentFloatingRect);
    if (reg.Read("RectRecentDocked", m_rectSavedDocked))
      m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect = m_rectSavedDocked;
    reg.Read("RecentFrameAlignment", m_recentDockInfo.m_dwRecentAlignmentToFrame);
    // A row index past any layout a person builds (a damaged or hand-edited
    // value) would have the dock bar add rows until it existed, or fail to
    // find a negative one: the bar keeps the row it has.
    int row = 0;
    // 0 and 255 are taken, -1 and 256 are dropped.
    if (reg.Read("RecentRowIndex", row) && row >= 0 && row <= kMaxRecentRowIndex)
      m_recentDockInfo.m_nRecentRowIndex = row;
    reg.Read("IsFloating", m_bRecentFloatingState);
    reg.Read("MRUWidth", m_nMRUWidth);
    reg.Read("PinState", m_bPinState);
    return TRUE;
  });
  // When the bar's own key cannot be opened the base part is not tried either, and the bar stays
  // unmarked as restored.
  if (!opened) return FALSE;
  return CKitBaseControlBar::LoadState(lpszProfileName, nIndex, uiID);
}

BOOL CKitControlBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  CString key = FormatStateKey(MakeRegistryPath("ZIDControlBars", lpszProfileName), "KitControlBar",
                               IndexOrId(this, nIndex), uiID);
  const BOOL written = KitSaveRegistryState(key, [this](CKitRegistry& reg) {
    // The recent place is brought up to date just before writing; otherwise the registry would get
    // the place of the last drag or float, not where the bar stands now.
    RefreshRecentPlace();
    BOOL ok = reg.Write("ID", static_cast<DWORD>(m_nID));
    // The write stands left of && on purpose: with ok first, one failure would skip all writes
    // that follow.
    ok = reg.Write("RectRecentFloat", m_recentDockInfo.m_rectRecentFloatingRect) && ok;
    ok = reg.Write("RectRecentDocked", m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect) && ok;
    ok = reg.Write("RecentFrameAlignment", m_recentDockInfo.m_dwRecentAlignmentToFrame) && ok;
    ok = reg.Write("RecentRowIndex", m_recentDockInfo.m_nRecentRowIndex) && ok;
    ok = reg.Write("IsFloating", IsFloating()) && ok;
    ok = reg.Write("MRUWidth", m_nMRUWidth) && ok;
    ok = reg.Write("PinState", m_bPinState) && ok;
    return ok;
  });
  // Every value is written even when one fails; any failure fails the save.
  const BOOL base = CKitBaseControlBar::SaveState(lpszProfileName, nIndex, uiID);
  return written && base;
}

// In a dock bar row the bar only refreshes its layout rectangle and the row does the placing. In a
// mini frame it passes the request on only as a direct child, so a bar nested deeper leaves the
// frame alone.
void CKitControlBar::RecalcLayout() {
  if (m_pDockBarRow != nullptr) {
    UpdateLayoutRect();
    return;
  }
  auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  if (mini != nullptr && GetParent() == mini) mini->RecalcLayout();
}

// While the bar floats, only the floating rectangle changes and the docked place keeps its last
// value; while docked it is the reverse. That way the bar can return to either place.
void CKitControlBar::RefreshRecentPlace() {
  if (IsFloating()) {
    if (CWnd* miniFrame = GetParentMiniFrame(TRUE)) miniFrame->GetWindowRect(m_recentDockInfo.m_rectRecentFloatingRect);
    return;
  }
  StoreRecentDockedRect();
  if (m_pParentDockBar != nullptr) {
    m_recentDockInfo.m_dwRecentAlignmentToFrame = m_pParentDockBar->GetCurrentAlignment();
    m_recentDockInfo.m_nRecentRowIndex = m_pParentDockBar->GetRowIndex(m_pDockBarRow);
  }
}

void CKitControlBar::StoreRecentDockedRect() {
  if (!GetSafeHwnd()) return;
  CRect rect;
  GetWindowRect(rect);
  // The rectangle is kept relative to the dock bar, or to the dock site without one, so it stays
  // valid when the frame moves on the screen. RestoreDockState turns it back into screen
  // coordinates with ClientToScreen.
  CWnd* relative = m_pParentDockBar != nullptr ? static_cast<CWnd*>(m_pParentDockBar) : m_pDockSite;
  if (relative != nullptr && relative->GetSafeHwnd()) relative->ScreenToClient(rect);
  m_recentDockInfo.m_recentSliderInfo.m_rectDockedRect = rect;
}

void CKitControlBar::CopyControlBarState(CKitControlBar* pOrgBar) {
  ASSERT(pOrgBar != nullptr);
  if (pOrgBar == nullptr) return;
  CopyState(pOrgBar);
  m_bGroupStart = pOrgBar->m_bGroupStart;
  m_bGroupEnd = pOrgBar->m_bGroupEnd;
  m_bGroupActive = pOrgBar->m_bGroupActive;
  m_sizeMin = pOrgBar->m_sizeMin;
  // This assignment is more than a copy of fields: the record takes its own references on the
  // containers it points at.
  m_recentDockInfo = pOrgBar->m_recentDockInfo;
  m_rectSavedDocked = pOrgBar->m_rectSavedDocked;
  m_bRecentFloatingState = pOrgBar->m_bRecentFloatingState;
}

void CKitControlBar::GetBarName(CString& strName) const {
  ASSERT(GetSafeHwnd() != nullptr);
  strName.Empty();
  if (GetSafeHwnd()) GetWindowText(strName);
}

void CKitControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

// Shrinks the rectangle in three steps: edge lines, borders, gripper. The borders are named for a
// horizontal bar and turn with it. Left and right 3 with top and bottom 1 make (0, 0, 100, 30)
// into (3, 1, 97, 29), and for a vertical bar (0, 0, 30, 100) into (1, 3, 29, 97).
void CKitControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  const DWORD style = GetBarStyle();
  // A floating or tabbed bar has its edges drawn by what surrounds it, so it gives up no pixels
  // for lines of its own.
  if (!IsFloating() && !IsTabbed()) {
    if (style & CBRS_BORDER_LEFT) rect.left += 1;
    if (style & CBRS_BORDER_TOP) rect.top += 1;
    if (style & CBRS_BORDER_RIGHT) rect.right -= 1;
    if (style & CBRS_BORDER_BOTTOM) rect.bottom -= 1;
  }
  if (bHorz) {
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
  } else {
    rect.left += m_cyTopBorder;
    rect.top += m_cxLeftBorder;
    rect.right -= m_cyBottomBorder;
    rect.bottom -= m_cxRightBorder;
  }
  // Comparing both bits at once means: gripper set and not floating. The strip of 7 pixels lies at
  // the start of the bar, which is the top when vertical and the right end when a horizontal bar
  // runs right to left.
  if ((style & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER) {
    constexpr int kGripper = 7;
    if (!bHorz)
      rect.top += kGripper;
    else if (GetSafeHwnd() && (GetExStyle() & WS_EX_LAYOUTRTL))
      rect.right -= kGripper;
    else
      rect.left += kGripper;
  }
}

// Replaces the element buffer with a zeroed one; old contents are not carried over. The new block
// is obtained before the old is freed, so a failed allocation returns FALSE with buffer and count
// as they were. Zero elements just free the buffer. The elements are raw bytes: no constructor or
// destructor runs.
BOOL CKitControlBar::AllocElements(int nElements, int cbElement) {
  ASSERT(nElements >= 0 && cbElement >= 0);
  BYTE* fresh = nullptr;
  if (nElements > 0 && cbElement > 0) {
    fresh = static_cast<BYTE*>(calloc(static_cast<size_t>(nElements), static_cast<size_t>(cbElement)));
    if (fresh == nullptr) return FALSE;
  }
  free(m_pElements);
  m_pElements = fresh;
  m_nElementCount = fresh != nullptr ? nElements : 0;
  return TRUE;
}

// The layout rectangle is the place and size the bar would like: its current corner with its own
// fixed size. The window may be smaller when the row is crowded, and GetAvailableExpandSize
// measures that difference.
void CKitControlBar::UpdateLayoutRect() {
  if (!GetSafeHwnd()) return;
  CSize size = CalcFixedLayout(FALSE, IsHorizontal());
  UpdateLayoutRectWithOffset(size.cx, size.cy);
}

// dx and dy are the full width and height, not amounts added to the present size: with 120 and 26,
// a window at (200, 100) yields (200, 100, 320, 126) before the change to the parent's
// coordinates.
void CKitControlBar::UpdateLayoutRectWithOffset(int dx, int dy) {
  if (!GetSafeHwnd()) return;
  CRect rect;
  GetWindowRect(rect);
  rect.right = rect.left + dx;
  rect.bottom = rect.top + dy;
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
  m_rectLayout = rect;
}

void CKitControlBar::OffsetLayoutRect(int dx, int dy) {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  // In a mirrored parent x grows to the left, so a move to the right on the screen lowers the
  // client coordinate.
  if (IsHorizontal() && parent != nullptr && (parent->GetExStyle() & WS_EX_LAYOUTRTL)) dx = -dx;
  m_rectLayout.OffsetRect(dx, dy);
}

void CKitControlBar::GetLayoutRectScreen(CRect& rect) const {
  rect = m_rectLayout;
  if (CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr) parent->ClientToScreen(rect);
}

// With bMap the rectangle comes in the bar's own client coordinates; without it, it must already
// be in those of the parent, which is how m_rectLayout is kept.
void CKitControlBar::SetLayoutRect(CRect rect, BOOL bMap) {
  if (bMap && GetSafeHwnd()) {
    if (CWnd* parent = GetParent()) MapWindowPoints(parent, rect);
  }
  m_rectLayout = rect;
}

// Moves the bar across its dock bar, as when whole rows shift: sideways for left and right
// alignment, up or down for top and bottom. An offset of 26 on a top-aligned bar lowers it by 26.
BOOL CKitControlBar::MoveByAlignment(DWORD dwAlignment, int nOffset) {
  if (!GetSafeHwnd()) return FALSE;
  CRect rect;
  GetWindowRect(rect);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
  int dx = 0, dy = 0;
  if (dwAlignment & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT))
    dx = nOffset;
  else if (dwAlignment & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM))
    dy = nOffset;
  rect.OffsetRect(dx, dy);
  // The layout rectangle moves by the same amount, or the next layout would pull the bar back to
  // where it was.
  m_rectLayout.OffsetRect(dx, dy);
  return CWnd::SetWindowPos(nullptr, rect.left, rect.top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Says whether the point lies before the bar along its dock bar, to the left or, in a vertical
// one, above. Without bScreen the point has to be in the dock bar's client coordinates. A bar that
// is not docked answers TRUE.
BOOL CKitControlBar::IsLeftOfLayout(CPoint pt, BOOL bScreen) const {
  if (m_pParentDockBar == nullptr || !GetSafeHwnd()) return TRUE;
  CRect rect;
  GetWindowRect(rect);
  if (!bScreen) m_pParentDockBar->ScreenToClient(rect);
  return m_pParentDockBar->IsHorizontal() ? pt.x < rect.left : pt.y < rect.top;
}

// Alone in the first or last row means that taking this bar out would only remove an edge row and
// change no other bar's neighbours.
BOOL CKitControlBar::IsAloneInEdgeRow() const {
  if (m_pParentDockBar == nullptr || m_pDockBarRow == nullptr) return FALSE;
  const CObList& rows = m_pParentDockBar->m_lstDockBarRows;
  if (rows.IsEmpty()) return FALSE;
  if (!m_pParentDockBar->IsFirstOrLastRow(m_pDockBarRow)) return FALSE;
  return m_pDockBarRow->GetControlBarList().GetCount() == 1;
}

int CKitControlBar::GetAvailableExpandSize() const {
  if (!GetSafeHwnd()) return 0;
  CRect rect;
  GetWindowRect(rect);
  // A bar that wants 200 and has 150 can grow by 50; one that has 200 or more can grow by 0, so
  // the result is not negative.
  if (IsHorizontal()) return rect.Width() >= m_rectLayout.Width() ? 0 : m_rectLayout.Width() - rect.Width();
  return rect.Height() >= m_rectLayout.Height() ? 0 : m_rectLayout.Height() - rect.Height();
}

// Tells how far the bar can shrink: 150 wide with a minimum of 40 gives 110. Below its minimum the
// result is negative, and StretchBar relies on that.
int CKitControlBar::GetAvailableStretchSize() const {
  if (!GetSafeHwnd()) return 0;
  CRect rect;
  GetWindowRect(rect);
  CSize minSize;
  GetMinSize(minSize);
  return IsHorizontal() ? rect.Width() - minSize.cx : rect.Height() - minSize.cy;
}

// Grows or shrinks the bar along its length within its limits and returns the change really made,
// so that the caller can spread the rest over other bars. The move is made at once and does not
// join the caller's batch.
int CKitControlBar::StretchBar(int nStretchSize, HDWP& /*hdwp*/) {
  if (!GetSafeHwnd()) return 0;
  if (nStretchSize <= 0) {
    const int room = GetAvailableStretchSize();
    // With 30 to spare, a request of -50 becomes -30. A bar 10 under its minimum has a room of
    // -10, so even a request of 0 turns into a growth of 10 back to the minimum.
    if (-nStretchSize > room) nStretchSize = -room;
  } else {
    const int room = GetAvailableExpandSize();
    if (room == 0) return 0;
    if (nStretchSize > room) nStretchSize = room;
  }
  CRect rect;
  GetWindowRect(rect);
  if (IsHorizontal())
    rect.right += nStretchSize;
  else
    rect.bottom += nStretchSize;
  OnBeforeStretch(nStretchSize);
  // The test stands after OnBeforeStretch, so that hook also runs for a change of nothing, while
  // OnAfterStretch runs only after a real move.
  if (nStretchSize == 0) return 0;
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
  CWnd::MoveWindow(rect, TRUE);
  OnAfterStretch(nStretchSize);
  return nStretchSize;
}

// Moves the bar to a screen rectangle and returns the change in size against the old window. The
// caller's rectangle is widened in place to the minimum size, unless bNoMinimum is set, so the
// caller sees the final bounds.
CSize CKitControlBar::ResizeToRect(CRect& rect, BOOL bNoMinimum) {
  if (!GetSafeHwnd()) return CSize(0, 0);
  CRect window;
  GetWindowRect(window);
  if (!bNoMinimum) {
    CSize minSize;
    GetMinSize(minSize);
    // Example with a minimum of 50 and a window from 100 to 200: dragging the left edge to 180
    // leaves 20, the right edge has not moved, so left becomes 150. Stretching rightward from
    // there instead would push the fixed edge to 230.
    if (rect.Width() < minSize.cx) {
      // Keep the edge that stays put: the right one only when the left moved
      // and the right did not.
      if (rect.right == window.right && rect.left != window.left)
        rect.left = window.right - minSize.cx;
      else
        rect.right = rect.left + minSize.cx;
    }
    if (rect.Height() < minSize.cy) {
      if (rect.bottom == window.bottom && rect.top != window.top)
        rect.top = window.bottom - minSize.cy;
      else
        rect.bottom = rect.top + minSize.cy;
    }
  }
  const CSize change(rect.Width() - window.Width(), rect.Height() - window.Height());
  // A copy is converted for the move, so the caller's rectangle stays in screen coordinates.
  CRect placed = rect;
  if (CWnd* parent = GetParent()) parent->ScreenToClient(placed);
  CWnd::MoveWindow(placed, TRUE);
  return change;
}

// Computes the change ResizeToRect would report, without moving anything. Too small a rectangle
// grows at its right and bottom here whichever edge moved, which does not matter for a size.
// Without a window the whole size counts as change.
CSize CKitControlBar::CalcSizeDelta(CRect rect) {
  CSize minSize;
  GetMinSize(minSize);
  if (rect.Width() < minSize.cx) rect.right = rect.left + minSize.cx;
  if (rect.Height() < minSize.cy) rect.bottom = rect.top + minSize.cy;
  CRect window(0, 0, 0, 0);
  if (GetSafeHwnd()) GetWindowRect(window);
  return CSize(rect.Width() - window.Width(), rect.Height() - window.Height());
}

void CKitControlBar::OnNcDestroy() {
  // Has to come before the base handler, after which the window handle, and with it the control
  // id, is no longer available.
  CKitMiniFrameWnd::ForgetFloatingBar(static_cast<UINT>(GetDlgCtrlID()), GetSafeHwnd());
  // A frame that is going itself (it has left the frames' list) lets its
  // bars go with it.
  auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  if (mini != nullptr && CKitMiniFrameWnd::GetFrameWindows().Find(mini->GetSafeHwnd()) != nullptr)
    mini->RemoveControlBar(this, FALSE, FALSE);
  // Last on purpose: the base call detaches the handle and may delete the object, so nothing may
  // touch the bar after it.
  CKitBaseControlBar::OnNcDestroy();
}

void CKitControlBar::OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct) {
  CKitBaseControlBar::OnStyleChanged(nStyleType, lpStyleStruct);
  if (nStyleType != GWL_EXSTYLE || lpStyleStruct == nullptr) return;
  // The exclusive or leaves only the bits that changed, so other extended styles coming or going
  // cause no move.
  if (((lpStyleStruct->styleOld ^ lpStyleStruct->styleNew) & WS_EX_LAYOUTRTL) == 0) return;
  if (m_pParentDockBar == nullptr || !IsHorizontal()) return;
  // Mirroring changes where the same coordinates lie, so the horizontal bar is put back on its
  // layout rectangle.
  CWnd::SetWindowPos(nullptr, m_rectLayout.left, m_rectLayout.top, m_rectLayout.Width(), m_rectLayout.Height(),
                     SWP_NOZORDER);
}

// Gives the bar the fixed size of its current direction, for use after its content has changed.
// bRecalc also makes the neighbours and the frame follow; without it a caller can change several
// bars and lay out once.
void CKitControlBar::ApplyFixedSize(BOOL bRecalc) {
  if (!GetSafeHwnd()) return;
  // In a rebar's band the rebar sizes the bar.
  if (auto* parent = DYNAMIC_DOWNCAST(CKitBaseControlBar, GetParent()); parent != nullptr && parent->IsReBar()) return;
  CSize size = CalcFixedLayout(FALSE, IsHorizontal());
  CRect rect;
  GetWindowRect(rect);
  // An equal size is skipped, because each resize would reach the row through OnSizeMessage and
  // start work there for nothing.
  if (rect.Size() != size)
    CWnd::SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (IsDocked()) {
    UpdateLayoutRect();
    if (bRecalc) {
      // The row makes room for the new size first, and the frame is laid out afterwards with the
      // row's final shape.
      if (m_pDockBarRow != nullptr) m_pDockBarRow->FitBars(this);
      if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
    }
  }
}

// ---------------------------------------------------------------- recent dock information

namespace {

// A record that points at a container holds one reference on it.
void HoldContainer(CKitBarContainer* container) {
  if (container != nullptr) container->AddRef();
}

// Gives back one reference. A container already marked as released only needs its count lowered.
// Otherwise the last reference also has the manager clear away its empty containers.
void DropContainer(CKitBarContainer* container) {
  if (container == nullptr) return;
  if (container->IsReleased()) {
    container->Release();
    return;
  }
  // The manager is read beforehand, because the container may not outlive Release.
  CKitBarContainerManager* manager = container->GetContainerManager();
  if (container->Release() < 1 && manager != nullptr) manager->ReleaseEmptyContainers();
}

}  // namespace

// Assignment drops whatever containers the record held before, so both pointers must already be
// null when this runs.
CKitRecentContainerInfo::CKitRecentContainerInfo(const CKitRecentContainerInfo& other) { *this = other; }

CKitRecentContainerInfo::~CKitRecentContainerInfo() {
  CKitBarContainer* bar = m_pRecentBarContainer;
  CKitBarContainer* tab = m_pRecentTabContainer;
  // The pointers are cleared before the drops, since dropping can set the manager to work and
  // nothing should then find containers through this record.
  m_pRecentBarContainer = m_pRecentTabContainer = nullptr;
  DropContainer(bar);
  DropContainer(tab);
}

CKitRecentContainerInfo& CKitRecentContainerInfo::operator=(const CKitRecentContainerInfo& other) {
  if (this == &other) return *this;
  // New containers are held first and old ones dropped last, when the record is complete again. A
  // container that stands in both records thus keeps its count throughout, and any cleaning the
  // drops start sees a consistent record.
  HoldContainer(other.m_pRecentBarContainer);
  HoldContainer(other.m_pRecentTabContainer);
  CKitBarContainer* oldBar = m_pRecentBarContainer;
  CKitBarContainer* oldTab = m_pRecentTabContainer;
  m_pRecentBarContainer = other.m_pRecentBarContainer;
  m_pRecentTabContainer = other.m_pRecentTabContainer;
  m_rectDockedRect = other.m_rectDockedRect;
  m_nRecentPercent = other.m_nRecentPercent;
  m_bIsRecentLeftBar = other.m_bIsRecentLeftBar;
  m_nRecentTabIndex = other.m_nRecentTabIndex;
  m_lstRecentListOfBars.RemoveAll();
  for (POSITION pos = other.m_lstRecentListOfBars.GetHeadPosition(); pos != nullptr;)
    m_lstRecentListOfBars.AddTail(other.m_lstRecentListOfBars.GetNext(pos));
  DropContainer(oldBar);
  DropContainer(oldTab);
  return *this;
}

void CKitRecentContainerInfo::SetInfo(const CKitRecentContainerInfo& other) { *this = other; }

// Records where a bar stands. The container goes to the tab pointer when a tabbed bar is given and
// to the bar pointer otherwise, and the other one becomes null. Side and percent are taken from
// the tabbed bar if there is one, since that is what the container arranges.
void CKitRecentContainerInfo::StoreDockInfo(CKitBarContainer* pContainer, CKitDockingControlBar* pBar,
                                            CKitDockingControlBar* pTabbedBar) {
  CKitDockingControlBar* subject = pTabbedBar != nullptr ? pTabbedBar : pBar;
  if (pContainer != nullptr) {
    // The reference is taken before the old ones go. If the record already holds this container
    // with the last reference, the count runs 1, 2, 1; dropping first would reach 0 and lose it.
    pContainer->AddRef();
    m_bIsRecentLeftBar = pContainer->IsLeftBar(subject);
  }
  CKitBarContainer* oldBar = m_pRecentBarContainer;
  CKitBarContainer* oldTab = m_pRecentTabContainer;
  m_pRecentBarContainer = m_pRecentTabContainer = nullptr;
  DropContainer(oldBar);
  DropContainer(oldTab);
  // This is a rectangle on the screen. CKitRecentDockInfo::StoreDockInfo converts it afterwards to
  // client coordinates of the mini frame or the dock site.
  if (pBar != nullptr && pBar->GetSafeHwnd()) pBar->GetWindowRect(m_rectDockedRect);
  (pTabbedBar != nullptr ? m_pRecentTabContainer : m_pRecentBarContainer) = pContainer;
  if (pTabbedBar == nullptr) m_nRecentTabIndex = -1;
  if (subject != nullptr) m_nRecentPercent = subject->GetLastPercent();
}

// Files the bar's place under one of two records: the mini frame's when the bar floats, the
// slider's when it is docked by a slider. The other record is left alone, so the bar remembers one
// place of each kind. A bar that is not a docking control bar stores nothing here.
void CKitRecentDockInfo::StoreDockInfo(CKitBarContainer* pContainer, CKitDockingControlBar* pTabbedBar) {
  auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pBar);
  if (bar == nullptr) return;
  CKitSlider* slider = pTabbedBar != nullptr ? pTabbedBar->GetDefaultSlider() : bar->GetDefaultSlider();
  if (auto* mini = static_cast<CKitMiniFrameWnd*>(bar->GetParentMiniFrame(TRUE))) {
    // Only the handle is kept, and the earlier frame may be gone by now, so it is checked before a
    // message is posted to it.
    const HWND previous = m_hRecentMiniFrame != nullptr && ::IsWindow(m_hRecentMiniFrame) ? m_hRecentMiniFrame : nullptr;
    m_hRecentMiniFrame = mini->GetSafeHwnd();
    m_recentMiniFrameInfo.StoreDockInfo(pContainer, bar, pTabbedBar);
    if (pTabbedBar != nullptr) m_recentMiniFrameInfo.m_nRecentTabIndex = m_nRecentTabIndex;
    mini->ScreenToClient(m_recentMiniFrameInfo.m_rectDockedRect);
    mini->GetWindowRect(m_rectRecentFloatingRect);
    // The frame the bar floated in before may hold nothing now.
    if (previous != nullptr) ::PostMessage(previous, KitMSG_CHECKEMPTYMINIFRAME, 0, 0);
  } else if (slider != nullptr) {
    m_recentSliderInfo.StoreDockInfo(pContainer, bar, pTabbedBar);
    // The tab index is set after the call because StoreDockInfo handles only the case without
    // tabs, where it resets the index to -1.
    if (pTabbedBar != nullptr) m_recentSliderInfo.m_nRecentTabIndex = m_nRecentTabIndex;
    if (CFrameWnd* site = bar->GetDockSiteFrameWnd()) site->ScreenToClient(m_recentSliderInfo.m_rectDockedRect);
    m_hRecentDefaultSlider = slider->GetSafeHwnd();
    m_dwRecentAlignmentToFrame = slider->GetCurrentAlignment();
  } else {
    // Neither floating nor on a slider: the remembered frame is dropped, and passing null releases
    // the containers held for it.
    m_hRecentMiniFrame = nullptr;
    m_recentMiniFrameInfo.StoreDockInfo(nullptr, bar, nullptr);
  }
}

// m_pBar is not copied, so the record goes on describing its own bar. The two nested records
// manage their container references in their own assignment.
CKitRecentDockInfo& CKitRecentDockInfo::operator=(const CKitRecentDockInfo& other) {
  if (this == &other) return *this;
  m_rectRecentFloatingRect = other.m_rectRecentFloatingRect;
  m_dwRecentAlignmentToFrame = other.m_dwRecentAlignmentToFrame;
  m_nRecentRowIndex = other.m_nRecentRowIndex;
  m_pRecentDockBar = other.m_pRecentDockBar;
  m_pRecentDockBarRow = other.m_pRecentDockBarRow;
  m_nRecentTabIndex = other.m_nRecentTabIndex;
  m_hRecentDefaultSlider = other.m_hRecentDefaultSlider;
  m_hRecentMiniFrame = other.m_hRecentMiniFrame;
  m_recentSliderInfo = other.m_recentSliderInfo;
  m_recentMiniFrameInfo = other.m_recentMiniFrameInfo;
  return *this;
}

// Takes over one half, the docked or the floating place, and leaves the other as it was. The dock
// bar, row and tab index are not touched in either case.
void CKitRecentDockInfo::SetInfo(BOOL bDocked, const CKitRecentDockInfo& other) {
  if (bDocked) {
    m_dwRecentAlignmentToFrame = other.m_dwRecentAlignmentToFrame;
    m_hRecentDefaultSlider = other.m_hRecentDefaultSlider;
    m_recentSliderInfo.SetInfo(other.m_recentSliderInfo);
  } else {
    m_rectRecentFloatingRect = other.m_rectRecentFloatingRect;
    m_hRecentMiniFrame = other.m_hRecentMiniFrame;
    m_recentMiniFrameInfo.SetInfo(other.m_recentMiniFrameInfo);
  }
}

void CKitRecentDockInfo::SaveListOfRecentBars(const CList<HWND, HWND>& list, BOOL bDocked) {
  // The list passed in must not be this record's own, because that one is emptied before the
  // copying starts.
  CList<HWND, HWND>& mine = Record(bDocked).m_lstRecentListOfBars;
  mine.RemoveAll();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) mine.AddTail(list.GetNext(pos));
}

CKitSlider* CKitRecentDockInfo::GetRecentDefaultSlider() const {
  if (m_hRecentDefaultSlider == nullptr || !::IsWindow(m_hRecentDefaultSlider)) return nullptr;
  // The slider is remembered by handle, since it may be destroyed in the meantime. Windows can
  // also reuse a handle for another window, so the object behind it has to prove to be a slider.
  return DYNAMIC_DOWNCAST(CKitSlider, CWnd::FromHandlePermanent(m_hRecentDefaultSlider));
}

// ---------------------------------------------------------------- docking

void CKitControlBar::AttachToDockBar(CKitDockBar* pDockBar, int nDockMethod) {
  ASSERT(pDockBar != nullptr);
  // The old dock bar lets go first, while m_pParentDockBar still names it. One bar must not stand
  // in the rows of two dock bars.
  if (m_pParentDockBar != nullptr && m_pParentDockBar != pDockBar) m_pParentDockBar->RemoveControlBar(this);
  m_pParentDockBar = pDockBar;
  // The pointer is already set when the parent changes. OnAfterChangeParent clears it only if the
  // new parent is no dock bar, so it survives this move.
  if (GetSafeHwnd() && GetParent() != pDockBar) MoveToParent(pDockBar, nDockMethod);
  m_dwBarStyle = (m_dwBarStyle & ~CBRS_FLOATING) | CBRS_BORDER_ANY;
  SetBarAlignment(pDockBar->GetCurrentAlignment());
}

// Takes the bar out of its mini frame, if it has one, and then changes the window's parent. With
// null for the new parent only the first part happens, and the window stays a child of the frame
// until the dock bar takes it.
void CKitControlBar::MoveToParent(CWnd* pNewParent, int nDockMethod) {
  auto* mini = static_cast<CKitMiniFrameWnd*>(GetParentMiniFrame(TRUE));
  CWnd* oldParent = GetParent();
  OnBeforeChangeParent(pNewParent, FALSE);
  // Docking by mouse takes the bar out of its frame before the dock bar
  // takes it in, and the bar's window stays in the frame until then: a
  // frame the bar has left already and keeps hidden for the drag's end is
  // not left a second time (that would destroy it while the drag goes on).
  if (mini != nullptr && mini->GetSafeHwnd() == m_hwndMiniFrameToDestroy) mini = nullptr;
  if (mini != nullptr) {
    // A frame left during a mouse drag is hidden and not destroyed, since the drag still depends
    // on it; EndDrag destroys it later. Only one frame can be kept, so a second one is left in the
    // ordinary way.
    const BOOL keep = nDockMethod == DOCK_BY_MOUSE && m_hwndMiniFrameToDestroy == nullptr;
    mini->RemoveControlBar(this, FALSE, keep);
    if (keep) {
      mini->ShowWindow(SW_HIDE);
      m_hwndMiniFrameToDestroy = mini->GetSafeHwnd();
    }
    // The frame's own drag ends; it no longer holds the bar.
    if (nDockMethod == DOCK_BY_MOUSE) mini->SendMessage(WM_LBUTTONUP, 0, 0);
  }
  // The test spares a change of parent when the window already stands where it should.
  if (pNewParent != nullptr && GetSafeHwnd() && GetParent() != pNewParent) SetParent(pNewParent);
  OnAfterChangeParent(oldParent);
}

// TRUE means two different things. For a docked bar it says that the bar has been pulled far
// enough out to float, and pDockBar stays null. For a floating bar it says that a dock bar is near
// enough, and pDockBar names it.
BOOL CKitControlBar::CheckDockingPosition(int nSensitivity, CKitDockBar*& pDockBar) {
  pDockBar = nullptr;
  if (m_pParentDockBar == nullptr || !m_pParentDockBar->GetSafeHwnd())
    return IsDocked() ? FALSE : CheckFloatingDockPosition(nSensitivity, pDockBar);
  CPoint pt;
  ::GetCursorPos(&pt);
  CRect layout, dock, inter;
  GetLayoutRectScreen(layout);
  m_pParentDockBar->GetWindowRect(dock);
  // The layout rectangle follows the drag even where the window cannot, so it shows how far the
  // bar was pulled. Once it no longer touches the dock bar, the bar leaves wherever the cursor is.
  if (!inter.IntersectRect(layout, dock)) return TRUE;
  // Only the ends along the dock bar are measured; moves across it are covered by the test above.
  // With a sensitivity of 15 the limit is 30: a bar sticking out by 30 stays, one sticking out by
  // 31 may leave.
  const int threshold = 2 * nSensitivity;
  bool out;
  if (m_pParentDockBar->IsHorizontal())
    out = (layout.left < dock.left && dock.left - layout.left > threshold) ||
          (layout.right > dock.right && layout.right - dock.right > threshold);
  else
    out = (layout.top < dock.top && dock.top - layout.top > threshold) ||
          (layout.bottom > dock.bottom && layout.bottom - dock.bottom > threshold);
  // As long as the cursor is still over the dock bar, a long bar may hang out at one end without
  // being torn off.
  return out && !dock.PtInRect(pt);
}

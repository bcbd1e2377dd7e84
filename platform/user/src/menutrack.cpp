// The menu loop: popups shown by TrackPopupMenu(Ex), the menu bar of a
// top-level window (mouse and Alt/F10 navigation), the system menu, and the
// keyboard part of DefWindowProc that starts them.
//
// The loop runs on the calling thread. It takes every message itself: mouse
// and keyboard input drive the menu (the pointer is captured by a hidden
// window of the loop, so clicks anywhere come here), everything else is
// dispatched as usual. Each message first passes the WH_MSGFILTER hooks with
// MSGF_MENU, and the owner hears WM_ENTERIDLE when the queue runs dry.
#include <algorithm>
#include <atomic>
#include <mutex>

#include <win/userhooks.h>

#include "menu_internal.h"

namespace nv {

namespace {
std::atomic<void (*)()> g_menuOpening{nullptr};
}  // namespace

void SetMenuHooks(const MenuHooks& hooks) { g_menuOpening = hooks.opening; }

}  // namespace nv

namespace nv::user {

namespace {

constexpr UINT kGetHMenu = 0x01E1;  // MN_GETHMENU
// The two slots are 4 bytes apart and together fill the 8 extra bytes that RegisterMenuClass
// reserves, so moving either one means changing cbWndExtra too.
constexpr int kMenuExtraMenu = 0;
constexpr int kMenuExtraOwner = 4;

struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  int sel = -1;
};

// State of one run of the loop, kept on the stack of the function that calls TrackMenu. Handlers
// end the loop by setting `ended`; Execute also fills the cmd fields, which TrackMenu turns into a
// message once everything is closed. The system menu sets neither popupCall nor bar.
struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  bool popupCall = false;  // TrackPopupMenu (not the bar)
  bool bar = false;
  HMENU barMenu = nullptr;
  int barSel = -1;
  std::vector<Level> levels;
  bool ended = false;
  bool chosen = false;
  UINT cmd = 0;
  HMENU cmdMenu = nullptr;
  int cmdIndex = -1;
  bool sysCmd = false;
  HWND capture = nullptr;
  POINT lastMouse{-100000, -100000};
  RECT exclude{};
  bool hasExclude = false;
  bool notify() const { return !(flags & TPM_NONOTIFY); }
};

// The innermost running loop of this thread, null when there is none. EndMenu reaches the loop
// through it, and MenuSysCommand and TrackPopupMenuEx use it to refuse a second one.
thread_local Tracker* t_tracker = nullptr;
thread_local bool t_menuKey = false;  // Alt went down alone
thread_local bool t_f10Key = false;

// Serves the popups and also the hidden capture window, which is created with a null menu and so
// has nothing to draw.
LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      SetWindowLongPtr(hwnd, kMenuExtraMenu, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return DefWindowProc(hwnd, msg, wp, lp);
    }
    case kGetHMenu:
      return GetWindowLongPtr(hwnd, kMenuExtraMenu);
    case WM_MOUSEACTIVATE:
      // Clicking a popup must not take activation away from the owner, whose caption would
      // otherwise turn inactive.
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtr(hwnd, kMenuExtraMenu));
      HWND owner = reinterpret_cast<HWND>(GetWindowLongPtr(hwnd, kMenuExtraOwner));
      if (dc && menu) {
        RECT c;
        GetClientRect(hwnd, &c);
        DrawPopup(menu, owner, dc, c);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

bool IsMouseMsg(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMsg(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

RECT MonitorRectAt(POINT pt) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfo(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

void Notify(Tracker& t, UINT msg, WPARAM wp, LPARAM lp) {
  if (t.notify() && IsWindow(t.owner)) SendMessage(t.owner, msg, wp, lp);
}

// Tells the owner which item is highlighted. An item that opens a sub-menu is named by its
// position, other items by their command id, so the receiver needs MF_POPUP to tell the two apart.
void NotifySelect(Tracker& t, HMENU menu, int index, bool mouse) {
  if (!t.notify()) return;
  MenuItem it;
  if (!GetItemCopy(menu, index, &it)) return;
  UINT flags = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE |
               (it.type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR));
  if (it.sub) flags |= MF_POPUP;
  if (mouse) flags |= MF_MOUSESELECT;
  if (IsSystemMenu(menu)) flags |= MF_SYSMENU;
  UINT item = it.sub ? static_cast<UINT>(index) : it.id;
  SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
}

void RedrawPopupItem(const Tracker& t, const Level& l, int index) {
  if (index < 0 || !IsWindow(l.wnd)) return;
  HDC dc = GetDC(l.wnd);
  if (!dc) return;
  DrawMenuItem(l.menu, t.owner, dc, index, false, true);
  ReleaseDC(l.wnd, dc);
}

// Closes popups from the deepest up until `level` of them remain: 0 closes them all, l + 1 keeps
// level l.
void CloseFrom(Tracker& t, size_t level) {
  while (t.levels.size() > level) {
    // The level is copied and popped before its window is destroyed and the owner is told, so code
    // that runs inside those calls finds a stack without the closing popup.
    Level l = t.levels.back();
    t.levels.pop_back();
    if (l.sel >= 0) SetItemHilite(l.menu, l.sel, false);
    SetShownIn(l.menu, nullptr);
    if (IsWindow(l.wnd)) DestroyWindow(l.wnd);
    Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu),
           MAKELPARAM(0, IsSystemMenu(l.menu) ? MF_SYSMENU : 0));
  }
}

// Moves the highlight within one popup. Separators and positions that do not exist count as -1, no
// selection. Deeper popups stay open; closing them is up to the caller.
void Select(Tracker& t, size_t level, int index, bool mouse) {
  if (level >= t.levels.size()) return;
  Level& l = t.levels[level];
  MenuItem it;
  if (index >= 0 && (!GetItemCopy(l.menu, index, &it) || (it.type & MFT_SEPARATOR))) index = -1;
  if (l.sel == index) return;
  int old = l.sel;
  if (old >= 0) {
    SetItemHilite(l.menu, old, false);
    RedrawPopupItem(t, l, old);
  }
  l.sel = index;
  if (index >= 0) {
    SetItemHilite(l.menu, index, true);
    RedrawPopupItem(t, t.levels[level], index);
    NotifySelect(t, t.levels[level].menu, index, mouse);
  }
}

void SelectBar(Tracker& t, int index, bool mouse) {
  if (!t.bar || index == t.barSel) return;
  if (t.barSel >= 0) SetItemHilite(t.barMenu, t.barSel, false);
  t.barSel = index;
  if (index >= 0) SetItemHilite(t.barMenu, index, true);
  RedrawMenuBar(t.owner);
  if (index >= 0) NotifySelect(t, t.barMenu, index, mouse);
}

// Places a popup of `size`: at (x, y) per the alignment flags, kept on the
// monitor, flipped away from the edge it would cross.
POINT PlacePopup(const Tracker& t, SIZE size, int x, int y, UINT flags) {
  if (flags & TPM_CENTERALIGN)
    x -= size.cx / 2;
  else if (flags & TPM_RIGHTALIGN)
    x -= size.cx;
  if (flags & TPM_BOTTOMALIGN)
    y -= size.cy;
  else if (flags & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  RECT mon = MonitorRectAt(POINT{x, y});
  // With a right edge of 1920, a left-aligned popup 200 wide at x 1900 would end at 2100, so it
  // moves to 1700 and opens to the left of the point. A right-aligned or centred one is pushed
  // back to 1720 instead.
  if (x + size.cx > mon.right) x = (flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN)) ? mon.right - size.cx : x - size.cx;
  if (x < mon.left) x = mon.left;
  if (y + size.cy > mon.bottom) y = (flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) ? mon.bottom - size.cy : y - size.cy;
  if (y < mon.top) y = mon.top;
  if (t.hasExclude) {
    RECT pr{x, y, x + size.cx, y + size.cy}, overlap;
    if (IntersectRect(&overlap, &pr, &t.exclude)) {
      // TPM_VERTICAL keeps the column and moves the popup below the excluded rectangle, or above
      // it when there is no room. Otherwise the popup goes to the right of it, or to the left.
      if (flags & TPM_VERTICAL) {
        y = t.exclude.bottom + size.cy <= mon.bottom ? t.exclude.bottom : t.exclude.top - size.cy;
      } else {
        x = t.exclude.right + size.cx <= mon.right ? t.exclude.right : t.exclude.left - size.cx;
      }
    }
  }
  return POINT{x, y};
}

// Opens `menu` as the next level; (x, y) and flags place it.
bool OpenPopup(Tracker& t, HMENU menu, int parentIndex, int x, int y, UINT flags) {
  bool sys = IsSystemMenu(menu);
  if (sys) UpdateSystemMenu(t.owner, menu);
  // The owner may fill, change or destroy the menu while it handles this message, so the menu is
  // checked and measured only afterwards. The low word is the position in the parent, the high
  // word marks a system menu.
  Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(parentIndex, sys ? 1 : 0));
  if (t.ended || !IsMenu(menu)) return false;
  SIZE size = LayoutPopup(menu, t.owner);
  POINT at = PlacePopup(t, size, x, y, flags);
  RegisterMenuClass();
  HWND w = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, NV_MENU_CLASS, "", WS_POPUP | WS_CLIPSIBLINGS, at.x, at.y,
                          size.cx, size.cy, t.owner, nullptr, nullptr, menu);
  if (!w) return false;
  // The owner must be stored before the window is shown, because WM_PAINT reads it back for
  // DrawPopup.
  SetWindowLongPtr(w, kMenuExtraOwner, reinterpret_cast<LONG_PTR>(t.owner));
  SetShownIn(menu, w);
  t.levels.push_back(Level{menu, w, -1});
  ShowWindow(w, SW_SHOWNA);
  UpdateWindow(w);
  return true;
}

// Searches from `from` in the direction of `step`, wrapping round, and returns the first item that
// is not a separator, or -1. Disabled items count. Pass -1 with step 1 to start at the first item,
// the item count with step -1 to start at the last.
int FirstSelectable(HMENU menu, int from, int step) {
  int n = ItemCount(menu);
  if (n <= 0) return -1;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the remainder positive: with 5 items, from 0 and step -1, the first try is
    // (-1 % 5 + 5) % 5 = 4. The last try is `from` itself, so a lone item is found again.
    int i = ((from + step * (k + 1)) % n + n) % n;
    MenuItem it;
    if (GetItemCopy(menu, i, &it) && !(it.type & MFT_SEPARATOR)) return i;
  }
  return -1;
}

// Opens the sub-menu of the selected item of `level`.
void OpenSub(Tracker& t, size_t level, bool selectFirst) {
  if (level >= t.levels.size()) return;
  CloseFrom(t, level + 1);
  // A copy, because OpenPopup appends to t.levels and may move its elements.
  Level l = t.levels[level];
  MenuItem it;
  if (l.sel < 0 || !GetItemCopy(l.menu, l.sel, &it) || !it.sub || (it.state & (MF_GRAYED | MF_DISABLED))) return;
  RECT wr;
  GetWindowRect(l.wnd, &wr);
  int border = Metrics().border;
  SIZE size = LayoutPopup(it.sub, t.owner);
  int x = wr.left + it.rect.right - border;
  int y = wr.top + it.rect.top - border;
  RECT mon = MonitorRectAt(POINT{x, y});
  // At the right edge of the monitor the sub-menu goes to the left side of its parent. PlacePopup
  // would only shift it by its own width, which lays it over the parent.
  if (x + size.cx > mon.right) x = wr.left + it.rect.left + border - size.cx;
  if (!OpenPopup(t, it.sub, l.sel, x, y, TPM_LEFTALIGN | TPM_TOPALIGN)) return;
  if (selectFirst) Select(t, t.levels.size() - 1, FirstSelectable(it.sub, -1, 1), false);
}

void OpenBarPopup(Tracker& t, bool selectFirst) {
  CloseFrom(t, 0);
  MenuItem it;
  if (t.barSel < 0 || !GetItemCopy(t.barMenu, t.barSel, &it) || !it.sub || (it.state & (MF_GRAYED | MF_DISABLED)))
    return;
  RECT item;
  if (!GetMenuItemRect(t.owner, t.barMenu, static_cast<UINT>(t.barSel), &item)) return;
  SIZE size = LayoutPopup(it.sub, t.owner);
  RECT mon = MonitorRectAt(POINT{item.left, item.bottom});
  int y = item.bottom;
  if (y + size.cy > mon.bottom) y = item.top - size.cy;
  if (!OpenPopup(t, it.sub, t.barSel, item.left, y, TPM_LEFTALIGN | TPM_TOPALIGN)) return;
  if (selectFirst) Select(t, 0, FirstSelectable(it.sub, -1, 1), false);
}

// Only records the choice and ends the loop; TrackMenu posts the message once the popups are gone.
// Sub-menu parents, separators and disabled items are ignored, which leaves the menu open.
void Execute(Tracker& t, HMENU menu, int index) {
  MenuItem it;
  if (!GetItemCopy(menu, index, &it) || it.sub || (it.type & MFT_SEPARATOR) || (it.state & (MF_GRAYED | MF_DISABLED)))
    return;
  t.chosen = true;
  t.cmd = it.id;
  t.cmdMenu = menu;
  t.cmdIndex = index;
  t.sysCmd = IsSystemMenu(menu);
  t.ended = true;
}

// An item chosen by its mnemonic or by WM_MENUCHAR: opened or executed.
void Activate(Tracker& t, HMENU menu, int index) {
  MenuItem it;
  if (!GetItemCopy(menu, index, &it)) return;
  if (t.levels.empty() && t.bar && menu == t.barMenu) {
    SelectBar(t, index, false);
    if (it.sub)
      OpenBarPopup(t, true);
    else
      Execute(t, menu, index);
    return;
  }
  size_t level = t.levels.size() - 1;
  Select(t, level, index, false);
  if (it.sub)
    OpenSub(t, level, true);
  else
    Execute(t, menu, index);
}

// Looks a typed character up in the deepest popup, or in the bar when none is open. One match
// activates the item, several only move the highlight, and none asks the owner through
// WM_MENUCHAR.
void Mnemonic(Tracker& t, WPARAM ch) {
  HMENU menu = t.levels.empty() ? t.barMenu : t.levels.back().menu;
  int cur = t.levels.empty() ? t.barSel : t.levels.back().sel;
  if (!menu) return;
  char up = static_cast<char>(ch);
  if (up >= 'a' && up <= 'z') up = static_cast<char>(up - 'a' + 'A');
  int n = ItemCount(menu);
  std::vector<int> hits;
  for (int k = 0; k < n; ++k) {
    // The search starts after the current item: with 4 items and item 1 selected the order is 2,
    // 3, 0, 1. Typing the same letter again therefore walks through the items that share it.
    int i = (cur + 1 + k) % n;
    MenuItem it;
    if (!GetItemCopy(menu, i, &it) || (it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP))) continue;
    // `up` holds only the low byte, so without the range test a character such as 0x141 would be
    // cut to 0x41 and match 'A'.
    if (ch < 0x80 && MnemonicOf(it.text) == up) hits.push_back(i);
  }
  if (hits.size() == 1) {
    Activate(t, menu, hits[0]);
    return;
  }
  if (hits.size() > 1) {
    if (t.levels.empty())
      SelectBar(t, hits[0], false);
    else
      Select(t, t.levels.size() - 1, hits[0], false);
    return;
  }
  LRESULT r = 0;
  if (t.notify() && IsWindow(t.owner)) {
    UINT kind = (t.levels.empty() ? 0 : MF_POPUP) | (IsSystemMenu(menu) ? MF_SYSMENU : 0);
    r = SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(ch), kind), reinterpret_cast<LPARAM>(menu));
  }
  // The high word of the reply names the action, the low word the item position. When the owner is
  // not asked, r stays 0 and the default case beeps.
  switch (HIWORD(r)) {
    case MNC_CLOSE:
      t.ended = true;
      break;
    case MNC_EXECUTE:
      Activate(t, menu, LOWORD(r));
      break;
    case MNC_SELECT:
      if (t.levels.empty())
        SelectBar(t, LOWORD(r), false);
      else
        Select(t, t.levels.size() - 1, LOWORD(r), false);
      break;
    default:
      MessageBeep(0);
      break;
  }
}

void MoveBar(Tracker& t, int step) {
  if (!t.bar) return;
  bool wasOpen = !t.levels.empty();
  int next = FirstSelectable(t.barMenu, t.barSel, step);
  if (next < 0) return;
  CloseFrom(t, 0);
  SelectBar(t, next, false);
  if (wasOpen) OpenBarPopup(t, true);
}

void HandleKey(Tracker& t, const MSG& msg) {
  if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
    // Characters below the space are dropped: Escape and Enter have already acted as key presses
    // and would only beep here as unknown mnemonics.
    if (msg.wParam >= ' ') Mnemonic(t, msg.wParam);
    return;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  // Characters for the mnemonics.
  TranslateMessage(&msg);
  size_t top = t.levels.empty() ? 0 : t.levels.size() - 1;
  switch (msg.wParam) {
    case VK_MENU:
    case VK_F10:
      t.ended = true;
      break;
    case VK_ESCAPE:
      // Escape backs out one step at a time: a sub-menu first, then the popup of a bar, whose item
      // stays highlighted, and at last the loop. Without a bar the root popup ends it.
      if (t.levels.size() > 1 || (t.bar && t.levels.size() == 1))
        CloseFrom(t, t.levels.size() - 1);
      else
        t.ended = true;
      break;
    case VK_UP:
    case VK_DOWN: {
      int step = msg.wParam == VK_DOWN ? 1 : -1;
      if (t.levels.empty()) {
        if (t.bar && t.barSel >= 0) OpenBarPopup(t, true);
        break;
      }
      // Up with nothing selected starts from 0, so that it wraps to the last item. Starting from
      // -1 would land one too early: with 5 items on 3 instead of 4.
      Select(t, top,
             FirstSelectable(t.levels[top].menu, t.levels[top].sel < 0 && step < 0 ? 0 : t.levels[top].sel, step),
             false);
      break;
    }
    case VK_HOME:
    case VK_END:
      if (!t.levels.empty()) {
        bool home = msg.wParam == VK_HOME;
        int n = ItemCount(t.levels[top].menu);
        Select(t, top, FirstSelectable(t.levels[top].menu, home ? -1 : n, home ? 1 : -1), false);
      }
      break;
    case VK_LEFT:
      if (t.levels.size() >= 2)
        CloseFrom(t, t.levels.size() - 1);
      else
        MoveBar(t, -1);
      break;
    case VK_RIGHT: {
      MenuItem it;
      if (!t.levels.empty() && t.levels[top].sel >= 0 && GetItemCopy(t.levels[top].menu, t.levels[top].sel, &it) &&
          it.sub && !(it.state & (MF_GRAYED | MF_DISABLED))) {
        OpenSub(t, top, true);
        break;
      }
      MoveBar(t, 1);
      break;
    }
    case VK_RETURN:
      if (t.levels.empty()) {
        if (t.bar && t.barSel >= 0) Activate(t, t.barMenu, t.barSel);
      } else if (t.levels[top].sel >= 0) {
        Activate(t, t.levels[top].menu, t.levels[top].sel);
      }
      break;
  }
}

void HandleMouse(Tracker& t, const MSG& msg) {
  POINT pt = msg.pt;
  int level = -1, item = -1;
  // The deepest popup is tested first, because a sub-menu overlaps its parent and must win there.
  for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i) {
    RECT wr;
    if (!GetWindowRect(t.levels[static_cast<size_t>(i)].wnd, &wr) || !PtInRect(&wr, pt)) continue;
    level = i;
    POINT c{pt.x - wr.left, pt.y - wr.top};
    item = PopupItemFromPoint(t.levels[static_cast<size_t>(i)].menu, c);
    break;
  }
  int barItem = (t.bar && level < 0) ? MenuBarItemFromPoint(t.owner, pt) : -1;
  const UINT m = msg.message;
  const bool down = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
                    m == WM_RBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
                    m == WM_NCLBUTTONDBLCLK || m == WM_NCRBUTTONDBLCLK;
  const bool leftUp = m == WM_LBUTTONUP || m == WM_NCLBUTTONUP;
  const bool rightUp = m == WM_RBUTTONUP || m == WM_NCRBUTTONUP;
  if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) {
    // Move messages also come when windows appear or vanish under a resting pointer. Acting on
    // them would take the selection away from someone who is using the keyboard.
    if (pt.x == t.lastMouse.x && pt.y == t.lastMouse.y) return;
    t.lastMouse = pt;
    if (level >= 0) {
      size_t l = static_cast<size_t>(level);
      if (item != t.levels[l].sel) {
        CloseFrom(t, l + 1);
        Select(t, l, item, true);
        MenuItem it;
        if (item >= 0 && GetItemCopy(t.levels[l].menu, item, &it) && it.sub) OpenSub(t, l, false);
      }
    } else if (barItem >= 0 && !t.levels.empty() && barItem != t.barSel) {
      SelectBar(t, barItem, true);
      OpenBarPopup(t, false);
    } else if (level < 0 && !t.levels.empty()) {
      // Off the menus: a leaf item loses its highlight, an open sub-menu's parent keeps it.
      size_t last = t.levels.size() - 1;
      Select(t, last, -1, true);
    }
    return;
  }
  if (down) {
    if (level >= 0) {
      size_t l = static_cast<size_t>(level);
      Select(t, l, item, true);
      MenuItem it;
      // Opens the sub-menu only if nothing is open beneath this level, so a click on a parent
      // whose sub-menu already shows does not close and reopen it.
      if (item >= 0 && GetItemCopy(t.levels[l].menu, item, &it) && it.sub && t.levels.size() == l + 1)
        OpenSub(t, l, false);
    } else if (barItem >= 0) {
      if (barItem == t.barSel && !t.levels.empty()) {
        t.ended = true;
      } else {
        SelectBar(t, barItem, true);
        OpenBarPopup(t, false);
      }
    } else {
      // A press outside every menu dismisses them.
      t.ended = true;
    }
    return;
  }
  // Commands run on release, so one can press on the bar, drag to an item and let go. Right
  // releases count only in popups opened with TPM_RIGHTBUTTON. A release off the items leaves the
  // menu open.
  if (leftUp || (rightUp && (t.flags & TPM_RIGHTBUTTON) && !t.bar)) {
    if (level >= 0 && item >= 0) Execute(t, t.levels[static_cast<size_t>(level)].menu, item);
  }
}

// The loop. Returns the chosen command (0 for none).
UINT RunMenuLoop(Tracker& t) {
  // Saved and restored for nested loops, which TPM_RECURSE permits; EndMenu then reaches only the
  // innermost.
  Tracker* outer = t_tracker;
  t_tracker = &t;
  bool idleSent = false;
  while (!t.ended) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_ENTERIDLE goes out once per dry spell. The queue is looked at again before waiting,
      // because the owner may have posted something while handling it.
      if (!idleSent && t.notify() && IsWindow(t.owner)) {
        HWND top = t.levels.empty() ? nullptr : t.levels.back().wnd;
        SendMessage(t.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(top));
        idleSent = true;
        continue;
      }
      if (t.ended) break;
      WaitMessage();
      idleSent = false;
      continue;
    }
    idleSent = false;
    if (msg.message == WM_QUIT) {
      // Posted again, since this loop has taken it from the queue and the program's own message
      // loop still needs it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      t.ended = true;
      break;
    }
    if (CallMsgFilter(&msg, MSGF_MENU)) continue;
    if (IsMouseMsg(msg.message) && msg.message != WM_MOUSEWHEEL && msg.message != WM_MOUSEHWHEEL) {
      HandleMouse(t, msg);
    } else if (IsKeyMsg(msg.message)) {
      HandleKey(t, msg);
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Without the capture, clicks outside the menu would no longer arrive here to dismiss it, so
    // losing it ends the loop.
    if (!IsWindow(t.owner) || GetCapture() != t.capture) t.ended = true;
  }
  t_tracker = outer;
  return t.chosen ? t.cmd : 0;
}

// Sets up, runs and tears down a loop; `open` opens what the loop starts with.
template <class Open>
UINT TrackMenu(Tracker& t, HMENU initMenu, Open open) {
  if (auto opening = g_menuOpening.load()) opening();
  Notify(t, WM_ENTERMENULOOP, t.popupCall ? TRUE : FALSE, 0);
  Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(initMenu), 0);
  RegisterMenuClass();
  t.capture = CreateWindowEx(0, NV_MENU_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (t.capture) {
    SetCapture(t.capture);
    // The lock covers only this assignment and is released at the end of the block, before open()
    // and the loop send messages to the owner.
    Guard g(Lock());
    CurrentQueue()->captureKind = 2;
  }
  POINT cursor;
  GetCursorPos(&cursor);
  t.lastMouse = cursor;
  if (!t.ended) open();
  if (t.popupCall && t.levels.empty()) t.ended = true;  // nothing to show
  UINT cmd = RunMenuLoop(t);
  CloseFrom(t, 0);
  if (t.bar && t.barSel >= 0) {
    SetItemHilite(t.barMenu, t.barSel, false);
    t.barSel = -1;
    if (IsWindow(t.owner)) RedrawMenuBar(t.owner);
  }
  if (t.capture) {
    // Another window may have taken the capture already, which is one way the loop ends; it must
    // not lose it here.
    if (GetCapture() == t.capture) ReleaseCapture();
    DestroyWindow(t.capture);
  }
  Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  Notify(t, WM_EXITMENULOOP, t.popupCall ? TRUE : FALSE, 0);
  // The command is posted, not sent, and only after the teardown, so the owner handles it later
  // from its message queue, when this menu is gone from the screen.
  if (t.chosen && !(t.flags & TPM_RETURNCMD) && IsWindow(t.owner)) {
    if (t.sysCmd) {
      PostMessage(t.owner, WM_SYSCOMMAND, t.cmd, MAKELPARAM(t.lastMouse.x, t.lastMouse.y));
    } else {
      MENUINFO mi{};
      mi.cbSize = sizeof mi;
      mi.fMask = MIM_STYLE;
      if (GetMenuInfo(t.cmdMenu, &mi) && (mi.dwStyle & MNS_NOTIFYBYPOS))
        PostMessage(t.owner, WM_MENUCOMMAND, static_cast<WPARAM>(t.cmdIndex), reinterpret_cast<LPARAM>(t.cmdMenu));
      else
        PostMessage(t.owner, WM_COMMAND, MAKEWPARAM(t.cmd, 0), 0);
    }
  }
  return cmd;
}

HWND TopOf(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  return top ? top : hwnd;
}

// The system menu of a window, opened below its caption icon.
void TrackSystemMenu(HWND hwnd, bool mouse) {
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT adj{0, 0, 0, 0};
  // Growing an empty rectangle by the frame without its caption gives the border width: a left of
  // -4 means a frame of 4. The popup then opens 4 pixels in from the left and 4 plus the caption
  // height down.
  AdjustWindowRectEx(&adj, static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & ~static_cast<DWORD>(WS_CAPTION), FALSE,
                     static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
  int frame = -adj.left;
  Tracker t;
  t.owner = hwnd;
  t.flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON;
  int x = wr.left + frame, y = wr.top + frame + Metric(SM_CYCAPTION);
  TrackMenu(t, sys, [&] {
    if (OpenPopup(t, sys, 0, x, y, t.flags) && !mouse) Select(t, 0, FirstSelectable(sys, -1, 1), false);
  });
}

// With openPopup false, as for Alt or F10 alone, the item is only highlighted, and Down, Up or
// Enter opens it. A popup opened by mouse starts without a highlighted item.
void TrackBarFrom(HWND hwnd, int item, bool openPopup, bool mouse) {
  HMENU bar = GetMenu(hwnd);
  if (!bar || item < 0) return;
  Tracker t;
  t.owner = hwnd;
  t.flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON;
  t.bar = true;
  t.barMenu = bar;
  TrackMenu(t, bar, [&] {
    SelectBar(t, item, mouse);
    if (openPopup) OpenBarPopup(t, !mouse);
  });
}

}  // namespace

void RegisterMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = MenuWndProc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = NV_MENU_CLASS;
    RegisterClass(&wc);
    Guard g(Lock());
    // Windows programs know the menu window class by the atom 32768, so it replaces the one
    // RegisterClass assigned.
    if (WndClass* c = FindClassLocked(NV_MENU_CLASS, nullptr)) c->atom = 32768;
  });
}

// Returns true when the key is used up. A lone Alt or F10 is armed as it goes down and starts the
// menu as it comes up, so a key pressed in between can still cancel it.
bool MenuDefKey(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Bit 29 of lParam, Alt held, appears here as 0x2000, and bit 30, key already down before, as
  // 0x4000.
  const WORD keyFlags = HIWORD(lp);
  switch (msg) {
    case WM_SYSKEYDOWN:
      if (keyFlags & 0x2000) {  // Alt is down
        // An automatic repeat of Alt clears the flag as well, so a key held down for a while does
        // not open the bar.
        t_menuKey = wp == VK_MENU && !(keyFlags & 0x4000);
      } else {
        t_menuKey = false;
      }
      // Shift+F10 asks the window for its context menu, from the keyboard
      // (the position -1, -1), and opens no menu bar.
      if (wp == VK_F10 && !(keyFlags & 0x2000) && (GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        t_f10Key = false;
        // Held down, the key repeats: the menu is asked for once.
        if (!(keyFlags & 0x4000))
          SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return true;
      }
      t_f10Key = wp == VK_F10;
      return false;
    case WM_KEYDOWN:
      t_menuKey = false;
      t_f10Key = false;
      return false;
    case WM_SYSKEYUP:
    case WM_KEYUP: {
      // The Application key asks for the context menu as it comes up.
      if (msg == WM_KEYUP && wp == VK_APPS) {
        t_menuKey = false;
        t_f10Key = false;
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return true;
      }
      bool start = (wp == VK_MENU && t_menuKey) || (wp == VK_F10 && t_f10Key);
      // Cleared before the message goes out, because SC_KEYMENU can run a whole menu loop before
      // SendMessage returns.
      t_menuKey = false;
      t_f10Key = false;
      if (!start) return false;
      HWND top = TopOf(hwnd);
      SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    }
    case WM_SYSCHAR: {
      t_menuKey = false;
      if (!(keyFlags & 0x2000)) return true;
      if (wp == VK_TAB || wp == VK_ESCAPE || wp == VK_RETURN) return true;
      HWND top = TopOf(hwnd);
      // Alt+Space in a child window is handed to its parent rather than straight to the top-level
      // window, so the windows in between get to handle it.
      if (wp == ' ' && top != hwnd && (GetWindowLong(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
        SendMessage(GetParent(hwnd), WM_SYSCHAR, wp, lp);
        return true;
      }
      SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return true;
    }
  }
  return false;
}

void MenuKeyWentDown(int vk) {
  // A key that an accelerator takes never reaches DefWindowProc, yet Alt
  // was not pressed alone: Alt+F7 must not open the menu bar when Alt comes up.
  if (vk != VK_MENU && vk != VK_LMENU && vk != VK_RMENU) t_menuKey = false;
  if (vk != VK_F10) t_f10Key = false;
}

void MenuSysCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  if (t_tracker) return;  // one menu loop per thread
  HWND top = TopOf(hwnd);
  // The low four bits can carry a hit-test code: 0xF093 splits into SC_MOUSEMENU, 0xF090, and 3,
  // which is HTSYSMENU.
  const UINT cmd = static_cast<UINT>(wp & 0xFFF0);
  const bool child = (GetWindowLong(top, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  if (child) return;
  // A disabled window takes no input, its menus included: while a modal
  // dialog is on its way up, keys left in the queue reach the disabled
  // owner, and an Alt among them must not open the owner's menu bar.
  if (!IsWindowEnabled(top)) return;
  if (cmd == SC_MOUSEMENU) {
    if ((wp & 0x000F) == HTSYSMENU) {
      TrackSystemMenu(top, true);
      return;
    }
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    int item = MenuBarItemFromPoint(top, pt);
    if (item >= 0) TrackBarFrom(top, item, true, true);
    return;
  }
  // SC_KEYMENU: lParam is the character typed with Alt (0 for Alt or F10 alone).
  WPARAM ch = static_cast<WPARAM>(lp & 0xFFFF);
  if (ch == ' ') {
    TrackSystemMenu(top, false);
    return;
  }
  HMENU bar = GetMenu(top);
  if (!bar) {
    if (ch) MessageBeep(0);
    return;
  }
  if (!ch) {
    int first = FirstSelectable(bar, -1, 1);
    if (first >= 0) TrackBarFrom(top, first, false, false);
    return;
  }
  char up = static_cast<char>(ch);
  if (up >= 'a' && up <= 'z') up = static_cast<char>(up - 'a' + 'A');
  int n = ItemCount(bar);
  // Unlike in Mnemonic, the first match wins and is opened at once, even if other items share the
  // letter.
  for (int i = 0; i < n; ++i) {
    MenuItem it;
    if (GetItemCopy(bar, i, &it) && !(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) &&
        MnemonicOf(it.text) == up) {
      TrackBarFrom(top, i, true, false);
      return;
    }
  }
  LRESULT r = SendMessage(top, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(ch), 0), reinterpret_cast<LPARAM>(bar));
  // MNC_EXECUTE opens the popup of the returned item, MNC_SELECT only highlights it, and MNC_CLOSE
  // ends without a sound.
  if (HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT)
    TrackBarFrom(top, LOWORD(r), HIWORD(r) == MNC_EXECUTE, false);
  else if (HIWORD(r) != MNC_CLOSE)
    MessageBeep(0);
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
  // The loop reads the calling thread's queue, so the owner must belong to this thread. An invalid
  // window gives thread id 0.
  if (!tid || tid != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_tracker && !(uFlags & TPM_RECURSE)) {
    SetLastError(1402);  // ERROR_INVALID_CURSOR_HANDLE stands in for "menu already active"
    return FALSE;
  }
  if (lptpm && lptpm->cbSize != sizeof(TPMPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Tracker t;
  t.owner = hwnd;
  t.flags = uFlags;
  t.popupCall = true;
  if (lptpm) {
    t.exclude = lptpm->rcExclude;
    t.hasExclude = !IsRectEmpty(&lptpm->rcExclude);
  }
  UINT cmd = TrackMenu(t, hMenu, [&] { OpenPopup(t, hMenu, 0, x, y, uFlags); });
  // With TPM_RETURNCMD the result is the chosen id, 0 for none, and no command is posted. Without
  // it the result is TRUE even if the user chose nothing.
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL WINAPI EndMenu() {
  if (!t_tracker) return FALSE;
  t_tracker->ended = true;
  // Wakes the loop if it is asleep in WaitMessage, so that it notices `ended` at once.
  PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0);
  return TRUE;
}

}  // extern "C"

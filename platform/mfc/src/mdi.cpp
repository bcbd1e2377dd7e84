// The MDICLIENT window class, its default frame and child processing, and
// the MDI frame and child classes on top of it.
#include <mfc/app.h>
#include <mfc/doc.h>
#include <mfc/mdi.h>
#include <mfc/view.h>
#include <win/menu.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Also the offset of the "More Windows" entry: listed children use offsets 0 to 8 from
// idFirstChild, that entry uses 9. RefreshWindowMenu and DefFrameProc both rely on this range.
constexpr int kMaxListed = 9;  // children named in the Window menu

// What one MDICLIENT window knows about its children. It is made at WM_NCCREATE and dropped at
// WM_NCDESTROY. A child's place in `children` gives its window id, its digit in the Window menu
// and its turn in next/previous order.
struct ClientState {
  HMENU windowMenu = nullptr;
  // Base for both the children's window ids and the commands of the Window menu list, so command
  // idFirstChild + 2 means the third child.
  UINT idFirstChild = AFX_IDM_FIRST_MDICHILD;
  std::vector<HWND> children;  // creation order: the Window menu's order
  HWND active = nullptr;
  // One flag for the whole client, not one per child: it says whether the active child is shown
  // maximized and whether the next active one takes that over.
  bool maximized = false;
  std::unordered_map<HWND, RECT> restore;  // where maximized children go back to
};

// Clients belong to the thread that made them.
std::unordered_map<HWND, ClientState>& Clients() {
  // Being thread-local, the map needs no lock, but a client looked up from another thread is not
  // found and counts as having no state.
  static thread_local std::unordered_map<HWND, ClientState> clients;
  return clients;
}

// The pointer survives other clients being added or removed, since unordered_map keeps its
// elements in place, but it dies with this client's WM_NCDESTROY. Look it up again after a call
// that may have destroyed the client.
ClientState* StateOf(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}

// Rebuilds the list at the end of the Window menu from `children`. It can be called at any time:
// the old list is recognized by its command ids and removed first, and an empty `children` leaves
// the menu without a list.
void RefreshWindowMenu(HWND client, ClientState& st) {
  HMENU menu = st.windowMenu;
  if (!menu || !::IsMenu(menu)) return;
  // Take out the list and the separator before it, then write it anew.
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
    // Walking backwards keeps the positions still to be visited valid while items are deleted.
    // GetMenuItemID gives 0 for a separator, which is how one is told apart here.
    UINT id = ::GetMenuItemID(menu, i);
    if (id >= st.idFirstChild && id <= st.idFirstChild + kMaxListed) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      // Only a separator that has just become the last item goes with the list. With Cascade,
      // Tile, separator, 1, 2, deleting "2" leaves "1" last and nothing more happens; deleting "1"
      // leaves the separator last, and it goes too.
      if (i > 0 && i - 1 == ::GetMenuItemCount(menu) - 1 && ::GetMenuItemID(menu, i - 1) == 0) {
        ::DeleteMenu(menu, static_cast<UINT>(i - 1), MF_BYPOSITION);
        // Position i - 1 is gone as well, so the loop must step over it.
        --i;
      }
    }
  }
  // Counted again after the deletions. A separator still at the end is dropped, so that the one
  // appended below does not end up next to it.
  int count = ::GetMenuItemCount(menu);
  if (count > 0 && ::GetMenuItemID(menu, count - 1) == 0) ::DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION);
  if (st.children.empty()) return;
  ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  int n = 0;
  for (HWND child : st.children) {
    // With ten or more children the tenth turn adds "More Windows" and stops, so the list has at
    // most ten entries.
    if (n == kMaxListed) {
      ::AppendMenu(menu, MF_STRING, st.idFirstChild + kMaxListed, "&More Windows...");
      break;
    }
    char title[256] = {0};
    ::GetWindowText(child, title, sizeof(title));
    // Large enough for the ampersand, one digit, a space and the 255 characters a title can have
    // here. The digit stays single because n + 1 is at most 9.
    char item[300];
    snprintf(item, sizeof(item), "&%d %s", n + 1, title);
    ::AppendMenu(menu, MF_STRING | (child == st.active ? MF_CHECKED : MF_UNCHECKED), st.idFirstChild + n, item);
    ++n;
  }
  (void)client;
}

// Makes window ids match list positions again after a child is added or removed: if the second of
// three goes, the third moves from idFirstChild + 2 to idFirstChild + 1.
void Renumber(ClientState& st) {
  UINT id = st.idFirstChild;
  for (HWND child : st.children) ::SetWindowLong(child, GWL_ID, static_cast<LONG>(id++));
}

// A maximized child's client area covers the MDI client's; its caption and
// borders lie outside, out of sight.
void FillClient(HWND client, HWND child) {
  // Only the size is used, as a client rectangle starts at 0,0.
  RECT rc;
  ::GetClientRect(client, &rc);
  RECT window, inside;
  ::GetWindowRect(child, &window);
  ::GetClientRect(child, &inside);
  ::MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&inside), 2);
  // Both rectangles are in screen coordinates here, so the differences are the thickness of the
  // frame on each side. With 4-pixel borders and 24 pixels above the client area, an 800 by 600
  // client puts the child at -4,-24 with a size of 808 by 628.
  const int left = inside.left - window.left, top = inside.top - window.top;
  const int right = window.right - inside.right, bottom = window.bottom - inside.bottom;
  ::SetWindowPos(child, HWND_TOP, -left, -top, rc.right + left + right, rc.bottom + top + bottom, SWP_NOACTIVATE);
}

// Sets the style bit and the size directly instead of going through ShowWindow. Calling it again
// for a child that is already maximized just fits it to the client anew.
void Maximize(HWND client, ClientState& st, HWND child) {
  if (!child) return;
  // The rectangle is saved only on the way from normal to maximized. Saving it on a second call
  // would replace the place to go back to with the maximized one.
  if (!(::GetWindowLong(child, GWL_STYLE) & WS_MAXIMIZE)) {
    // SetWindowPos takes a child's position relative to its parent, so the screen rectangle is
    // converted before it is kept.
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    st.restore[child] = r;
    ::SetWindowLong(child, GWL_STYLE, ::GetWindowLong(child, GWL_STYLE) | WS_MAXIMIZE);
  }
  st.maximized = true;
  FillClient(client, child);
}

// Undoes Maximize. A child without a saved rectangle loses the style but keeps its present
// position and size.
void Restore(ClientState& st, HWND child) {
  if (!child) return;
  ::SetWindowLong(child, GWL_STYLE, ::GetWindowLong(child, GWL_STYLE) & ~WS_MAXIMIZE);
  auto it = st.restore.find(child);
  if (it != st.restore.end()) {
    // Refers into the map entry, so the entry may be erased only after SetWindowPos has used it.
    const RECT& r = it->second;
    ::SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    st.restore.erase(it);
  }
  st.maximized = false;
}

// The one place that changes the active child. It hands over the maximized state, tells the old
// child and then the new one, raises the new one and rewrites the menu. A null child means that
// none is active any more.
void Activate(HWND client, ClientState& st, HWND child) {
  // Also ends the loop when a child answers its activation by sending WM_MDIACTIVATE back to the
  // client for itself.
  if (child == st.active) return;
  HWND old = st.active;
  // Set before any message goes out, because handlers ask for the active child: CMDIChildWnd's
  // WM_MDIACTIVATE handler updates the frame title through MDIGetActive.
  st.active = child;
  // A maximized child hands its state on to the next active one.
  if (st.maximized && old && child) {
    // Restore clears the client's maximized flag and Maximize sets it again, so the flag is true
    // once both have run.
    Restore(st, old);
    Maximize(client, st, child);
  }
  // In both WM_MDIACTIVATE messages wParam is the child losing activation and lParam the one
  // gaining it. Each receiver compares them with its own handle to learn which side it is on.
  if (old && ::IsWindow(old)) {
    ::SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child) {
    ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  RefreshWindowMenu(client, st);
}

// Neighbour of `from` in creation order, wrapping at both ends: with three children, previous of
// index 0 is (0 + 3 - 1) % 3 = 2. A handle not in the list counts as index 0, and a single child
// is its own neighbour.
HWND NextOf(const ClientState& st, HWND from, bool prev) {
  if (st.children.empty()) return nullptr;
  auto it = std::find(st.children.begin(), st.children.end(), from);
  size_t i = it == st.children.end() ? 0 : static_cast<size_t>(it - st.children.begin());
  size_t n = st.children.size();
  return st.children[prev ? (i + n - 1) % n : (i + 1) % n];
}

// Cascades or tiles the children that are visible and not minimized. The maximized child is
// restored first so that it takes part as a normal window.
void Arrange(HWND client, ClientState& st, UINT msg, WPARAM how) {
  if (st.maximized) Restore(st, st.active);
  std::vector<HWND> shown;
  for (HWND h : st.children) {
    if (!::IsWindowVisible(h) || ::IsIconic(h)) continue;
    if ((how & MDITILE_SKIPDISABLED) && !::IsWindowEnabled(h)) continue;
    shown.push_back(h);
  }
  if (shown.empty()) return;
  RECT rc;
  ::GetClientRect(client, &rc);
  int w = rc.right, h = rc.bottom;
  int n = static_cast<int>(shown.size());
  if (msg == WM_MDICASCADE) {
    // Each window is two thirds of the client in both directions and sits 24 pixels further right
    // and down than the one before.
    const int step = 24;
    for (int i = 0; i < n; ++i) {
      ::SetWindowPos(shown[i], nullptr, i * step, i * step, std::max(w * 2 / 3, 1), std::max(h * 2 / 3, 1),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else if (msg == WM_MDITILE) {
    // Horizontal tiling stacks full-width rows, the other kind sets full-height columns side by
    // side. Each size is the difference of two rounded edges, so no gap is left: height 100 for
    // three rows gives tops 0, 33, 66 and heights 33, 33, 34.
    bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    for (int i = 0; i < n; ++i) {
      if (horizontal) {
        ::SetWindowPos(shown[i], nullptr, 0, h * i / n, w, h * (i + 1) / n - h * i / n, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        ::SetWindowPos(shown[i], nullptr, w * i / n, 0, w * (i + 1) / n - w * i / n, h, SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
}

// Window procedure of the MDICLIENT class. Messages that arrive before WM_NCCREATE or after
// WM_NCDESTROY find no state and get default processing.
LRESULT CALLBACK MdiClientProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
  ClientState* st = StateOf(hWnd);
  switch (msg) {
    case WM_NCCREATE: {
      // The state has to exist before creation goes on, as the MDI messages below depend on it.
      // Without a CLIENTCREATESTRUCT the defaults stay: no Window menu, and AFX_IDM_FIRST_MDICHILD
      // as the first id.
      ClientState fresh;
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      if (auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams)) {
        fresh.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
        if (ccs->idFirstChild) fresh.idFirstChild = ccs->idFirstChild;
      }
      Clients()[hWnd] = std::move(fresh);
      return ::DefWindowProc(hWnd, msg, wp, lp);
    }
    case WM_NCDESTROY:
      Clients().erase(hWnd);
      return ::DefWindowProc(hWnd, msg, wp, lp);
    default:
      break;
  }
  if (!st) return ::DefWindowProc(hWnd, msg, wp, lp);
  switch (msg) {
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<MDICREATESTRUCT*>(lp);
      if (!mcs) return 0;
      // A child is forced to be a visible child window whatever the caller asked for. WS_MAXIMIZE
      // is held back so that Maximize can record the normal rectangle first.
      DWORD style = (mcs->style | WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE) & ~WS_POPUP;
      style &= ~WS_MAXIMIZE;
      // Default positions step by 24 pixels and start over after eight children: with 9 children
      // present, 9 % 8 = 1 puts the next one at 24.
      int x = mcs->x == CW_USEDEFAULT ? static_cast<int>(st->children.size() % 8) * 24 : mcs->x;
      int y = mcs->y == CW_USEDEFAULT ? static_cast<int>(st->children.size() % 8) * 24 : mcs->y;
      RECT rc;
      ::GetClientRect(hWnd, &rc);
      // A size that is unset, zero or negative becomes two thirds of the client, but at least 100
      // wide and 80 high, so that a tiny or not yet sized client still gives a usable window.
      int cx = mcs->cx == CW_USEDEFAULT || mcs->cx <= 0 ? std::max<int>(rc.right * 2 / 3, 100) : mcs->cx;
      int cy = mcs->cy == CW_USEDEFAULT || mcs->cy <= 0 ? std::max<int>(rc.bottom * 2 / 3, 80) : mcs->cy;
      // The child joins `children` only after it is created, so until then a WM_MDIACTIVATE for it
      // is ignored. `mcs` goes along as the creation parameter, from which CMDIChildWnd::OnCreate
      // takes its context.
      UINT id = st->idFirstChild + static_cast<UINT>(st->children.size());
      HWND child = ::CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle ? mcs->szTitle : "", style, x, y, cx,
                                    cy, hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                    static_cast<HINSTANCE>(mcs->hOwner), mcs);
      st = StateOf(hWnd);  // creation may have run anything
      if (!child || !st) return 0;
      st->children.push_back(child);
      Renumber(*st);
      // A new child opens maximized if the client is in that state already or the caller asked for
      // it.
      bool maximize = st->maximized || (mcs->style & WS_MAXIMIZE);
      Activate(hWnd, *st, child);
      if (maximize) Maximize(hWnd, *st, child);
      // Needed even though Activate refreshes too: a child that is already the active one makes
      // Activate return early.
      RefreshWindowMenu(hWnd, *st);
      return reinterpret_cast<LRESULT>(child);
    }
    // Moves activation to a neighbour, takes the child off the books and destroys its window last,
    // so that its destruction messages find a client that no longer lists it.
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(wp);
      auto it = std::find(st->children.begin(), st->children.end(), child);
      if (it == st->children.end()) return 0;
      if (st->active == child) {
        // The size check matters because NextOf would return the child itself if it were the only
        // one.
        HWND next = st->children.size() > 1 ? NextOf(*st, child, true) : nullptr;
        bool wasMax = st->maximized;
        Activate(hWnd, *st, next);
        // With no child left the flag is cleared, so the next child created does not open
        // maximized on its account.
        if (!next) st->maximized = false;
        else if (wasMax) Maximize(hWnd, *st, next);
      }
      // Searched again because Activate has sent messages whose handlers may have changed the
      // vector since `it` was found.
      st->children.erase(std::find(st->children.begin(), st->children.end(), child));
      st->restore.erase(child);
      Renumber(*st);
      RefreshWindowMenu(hWnd, *st);
      ::DestroyWindow(child);
      return 0;
    }
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wp);
      // Null and windows that are not children of this client are ignored, so MDIActivate(nullptr)
      // does nothing.
      if (std::find(st->children.begin(), st->children.end(), child) != st->children.end()) Activate(hWnd, *st, child);
      return 0;
    }
    case WM_MDIGETACTIVE:
      // The second result, through lParam, is optional. It is false when no child is active,
      // whatever the flag says.
      if (lp) *reinterpret_cast<BOOL*>(lp) = st->maximized && st->active;
      return reinterpret_cast<LRESULT>(st->active);
    case WM_MDINEXT: {
      // A null wParam means to start from the active child; a nonzero lParam goes backwards.
      HWND from = wp ? reinterpret_cast<HWND>(wp) : st->active;
      HWND next = NextOf(*st, from, lp != 0);
      if (next && next != st->active) Activate(hWnd, *st, next);
      return 0;
    }
    case WM_MDIMAXIMIZE:
      Maximize(hWnd, *st, reinterpret_cast<HWND>(wp));
      return 0;
    case WM_MDIRESTORE:
      Restore(*st, reinterpret_cast<HWND>(wp));
      return 0;
    case WM_MDITILE:
    case WM_MDICASCADE:
      Arrange(hWnd, *st, msg, wp);
      return TRUE;
    case WM_MDIICONARRANGE:
      return 0;
    case WM_MDISETMENU: {
      HWND frame = ::GetParent(hWnd);
      // The previous menu bar is the return value, so it must be read before SetMenu. A null
      // wParam keeps the bar and a null lParam keeps the current Window menu.
      HMENU old = ::GetMenu(frame);
      if (wp) ::SetMenu(frame, reinterpret_cast<HMENU>(wp));
      if (lp) {
        // The list leaves the old Window menu before going to the new one.
        HMENU keep = st->windowMenu;
        // RefreshWindowMenu only removes the list when there are no children, so the vector is set
        // aside for one call and then put back. The refresh after this block writes the list into
        // the new menu.
        std::vector<HWND> children = std::move(st->children);
        st->children.clear();
        RefreshWindowMenu(hWnd, *st);
        st->children = std::move(children);
        st->windowMenu = reinterpret_cast<HMENU>(lp);
        (void)keep;
      }
      RefreshWindowMenu(hWnd, *st);
      return reinterpret_cast<LRESULT>(old);
    }
    // For changed titles: rewrites the list and returns the frame's menu bar.
    case WM_MDIREFRESHMENU:
      RefreshWindowMenu(hWnd, *st);
      return reinterpret_cast<LRESULT>(::GetMenu(::GetParent(hWnd)));
    case WM_SIZE:
      // The maximized child has to follow each new client size, since its rectangle was computed
      // from the old one.
      if (st->maximized && st->active) FillClient(hWnd, st->active);
      return ::DefWindowProc(hWnd, msg, wp, lp);
    default:
      return ::DefWindowProc(hWnd, msg, wp, lp);
  }
}

HWND ClientOfChild(HWND child) { return ::GetParent(child); }

}  // namespace

// May be called before each client is made: a class that is already registered counts as success,
// whether found beforehand or reported by RegisterClass.
BOOL WINAPI NvRegisterMdiClientClass() {
  WNDCLASS existing{};
  if (::GetClassInfo(nullptr, "MDICLIENT", &existing)) return TRUE;
  WNDCLASS wc{};
  wc.lpfnWndProc = MdiClientProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "MDICLIENT";
  wc.style = CS_GLOBALCLASS;
  return ::RegisterClass(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Default processing for an MDI frame. It handles the Window menu's child list, system commands
// meant for a maximized child, and the client's size and focus; other messages go on to
// DefWindowProc. hClient may be null while the frame is being built.
LRESULT WINAPI DefFrameProc(HWND hWnd, HWND hClient, UINT msg, WPARAM wp, LPARAM lp) {
  ClientState* st = hClient ? StateOf(hClient) : nullptr;
  switch (msg) {
    case WM_COMMAND:
      // A zero lParam means the command came from a menu or an accelerator; notifications from
      // controls carry the control's handle there.
      if (st && lp == 0) {
        UINT id = LOWORD(wp);
        // A maximized child's system menu lives with the frame: its
        // commands go on to the child as system commands.
        if (id >= 0xF000 && st->active && ::IsWindow(st->active) && ::IsZoomed(st->active)) {
          ::SendMessage(st->active, WM_SYSCOMMAND, id, 0);
          return 0;
        }
        if (id >= st->idFirstChild && id <= st->idFirstChild + kMaxListed) {
          // "More Windows..." has no chooser here: it brings the next
          // window past the listed nine forward.
          size_t i = id - st->idFirstChild;
          // The list may have changed since the menu was written, so the index is checked. The
          // command counts as handled even if that child is gone.
          if (i < st->children.size()) {
            ::SendMessage(hClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(st->children[i]), 0);
          }
          return 0;
        }
      }
      break;
    case WM_SIZE:
      if (hClient && ::IsWindow(hClient)) {
        ::MoveWindow(hClient, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      }
      return 0;
    case WM_SETFOCUS:
      // The frame does not keep the focus itself: it goes to the active child or, without one, to
      // the client.
      if (hClient && ::IsWindow(hClient)) {
        ::SetFocus(st && st->active ? st->active : hClient);
        return 0;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProc(hWnd, msg, wp, lp);
}

// Default processing for an MDI child. Activation, closing and the sizing system commands are
// turned into messages to the client, which keeps the list, the active child and the maximized
// state in one place.
LRESULT WINAPI DefMDIChildProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
  HWND client = ClientOfChild(hWnd);
  switch (msg) {
    case WM_CHILDACTIVATE:
    case WM_MOUSEACTIVATE:
      if (client) ::SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
      return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    case WM_CLOSE:
      // Closing goes through WM_MDIDESTROY, so that the client activates a neighbour and updates
      // its list before the window is destroyed.
      if (client) ::SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
      return 0;
    case WM_SIZE: {
      // Maximized or restored by itself (a placement, ShowWindow): the
      // client keeps its state in step.
      ClientState* st = client ? StateOf(client) : nullptr;
      if (st && wp == SIZE_MAXIMIZED) {
        st->maximized = true;
      } else if (st && wp == SIZE_RESTORED && st->active == hWnd) {
        st->maximized = false;
      }
      return ::DefWindowProc(hWnd, msg, wp, lp);
    }
    case WM_GETMINMAXINFO: {
      // Maximized, the child's client area covers the MDI client's.
      LRESULT result = ::DefWindowProc(hWnd, msg, wp, lp);
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      if (client && mmi) {
        // AdjustWindowRectEx grows the client's rectangle by the child's frame. An 800 by 600
        // client with 4-pixel borders and a 20-pixel caption becomes -4,-24 to 804,604, so the
        // position is -4,-24 and the size 808 by 628.
        RECT rc;
        ::GetClientRect(client, &rc);
        ::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLong(hWnd, GWL_EXSTYLE)));
        mmi->ptMaxPosition = POINT{rc.left, rc.top};
        mmi->ptMaxSize = POINT{rc.right - rc.left, rc.bottom - rc.top};
        // The tracking limit is raised if need be, as it would otherwise cap the maximized size.
        mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
        mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
      }
      return result;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND value itself, so they are masked off
      // before comparing.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: ::SendMessage(hWnd, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE: ::SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_RESTORE: ::SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_NEXTWINDOW: ::SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_PREVWINDOW: ::SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 1); return 0;
        default: break;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProc(hWnd, msg, wp, lp);
}

// Turns Ctrl+F4 into closing the active child, and Ctrl+F6 or Ctrl+Tab into moving to the next
// one, or to the previous one with Shift. TRUE means the key is used up and must not be
// dispatched.
BOOL WINAPI TranslateMDISysAccel(HWND hClient, LPMSG msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  ClientState* st = StateOf(hClient);
  if (!st || !st->active) return FALSE;
  // Ctrl must be down and Alt up, so combinations with Alt are left to others.
  if (!(::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000)) return FALSE;
  UINT cmd = 0;
  if (msg->wParam == VK_F4) cmd = SC_CLOSE;
  else if (msg->wParam == VK_F6 || msg->wParam == VK_TAB)
    cmd = (::GetKeyState(VK_SHIFT) & 0x8000) ? SC_PREVWINDOW : SC_NEXTWINDOW;
  if (!cmd) return FALSE;
  ::SendMessage(st->active, WM_SYSCOMMAND, cmd, 0);
  return TRUE;
}

// ============================================================= CMDIFrameWnd
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

// Knows the Window menu by its commands, not its title: the popup nearest the right end that
// directly holds an id from AFX_IDM_WINDOW_FIRST to AFX_IDM_WINDOW_LAST. Null if there is none.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  if (!hMenuBar) return nullptr;
  int n = ::GetMenuItemCount(hMenuBar);
  for (int i = n - 1; i >= 0; --i) {
    HMENU sub = ::GetSubMenu(hMenuBar, i);
    if (!sub) continue;
    int m = ::GetMenuItemCount(sub);
    for (int j = 0; j < m; ++j) {
      UINT id = ::GetMenuItemID(sub, j);
      if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST) return sub;
    }
  }
  return nullptr;
}

// The Window menu is looked up in the frame's present menu bar, so that bar must be attached
// before the client is created.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
  CMenu* windowMenu = CMenu::FromHandle(GetWindowMenuPopup(::GetMenu(m_hWnd)));
  return CreateClient(lpcs, windowMenu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
  if (!NvRegisterMdiClientClass()) return FALSE;
  // A local is enough: MdiClientProc copies both values during WM_NCCREATE, inside the
  // CreateWindowEx call.
  CLIENTCREATESTRUCT ccs{pWindowMenu ? pWindowMenu->m_hMenu : nullptr, AFX_IDM_FIRST_MDICHILD};
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                     0, 0, rc.right, rc.bottom, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                     AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

// Messages without a handler end in DefFrameProc rather than the plain default, which is what
// makes the Window menu list and the client's resizing work.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// The client fills in pbMaximized itself. The result is null without a client, without an active
// child, or when the active window has no permanent CMDIChildWnd object.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (!m_hWndMDIClient) {
    if (pbMaximized) *pbMaximized = FALSE;
    return nullptr;
  }
  HWND h = reinterpret_cast<HWND>(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                reinterpret_cast<LPARAM>(pbMaximized)));
  return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h));
}

void CMDIFrameWnd::MDIActivate(CWnd* p) {
  ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(p ? p->m_hWnd : nullptr), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
// A null window is passed on as a null handle, which the client ignores here and in MDIRestore.
void CMDIFrameWnd::MDIMaximize(CWnd* p) {
  ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(p ? p->m_hWnd : nullptr), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* p) {
  ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(p ? p->m_hWnd : nullptr), 0);
}
void CMDIFrameWnd::MDITile(int nType) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0); }
void CMDIFrameWnd::MDICascade(int nType) {
  ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}
void CMDIFrameWnd::MDIIconArrange() { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
// A null argument leaves that menu as it is. Returns the menu bar the frame had before.
HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu) {
  return reinterpret_cast<HMENU>(::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hFrameMenu),
                                               reinterpret_cast<LPARAM>(hWindowMenu)));
}
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
  return CMenu::FromHandle(MDISetMenu(pFrameMenu ? pFrameMenu->m_hMenu : nullptr,
                                      pWindowMenu ? pWindowMenu->m_hMenu : nullptr));
}

// Falls back to the frame itself when no child is active, so the result is not null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active child (its view, document, template and itself) first.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Only keyboard messages can match an accelerator, so the rest skip the lookups.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The active child's table, the window keys, then the frame's own table.
  if (CMDIChildWnd* child = MDIGetActive()) {
    HACCEL accel = child->GetDefaultAccelerator();
    // The child's keys are translated for the frame window, so their commands arrive at the frame
    // and reach the child through OnCmdMsg, as menu commands do.
    if (accel && ::TranslateAccelerator(m_hWnd, accel, pMsg)) return TRUE;
    if (::TranslateMDISysAccel(m_hWndMDIClient, pMsg)) return TRUE;
  }
  return m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  m_nIdleFlags &= ~idleMenu;
  // An active child decides which menu is shown; only without one does the frame put up the given
  // menu or its default.
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->OnUpdateFrameMenu(TRUE, child, hMenuAlt);
    return;
  }
  HMENU menu = hMenuAlt ? hMenuAlt : m_hMenuDefault;
  MDISetMenu(menu, GetWindowMenuPopup(menu));
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  m_nIdleFlags &= ~idleTitle;
  if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE)) return;
  // The frame's title follows the active child's document. With no child or no document, null is
  // passed on in place of a document title.
  CMDIChildWnd* child = MDIGetActive();
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  if (bAddToTitle && doc) UpdateFrameTitleForDocument(doc->GetTitle());
  else UpdateFrameTitleForDocument(nullptr);
}

// FALSE for any other id reports the command as not handled, so routing can go on.
BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); return TRUE;
    case ID_WINDOW_CASCADE: MDICascade(); return TRUE;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); return TRUE;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); return TRUE;
    default: return FALSE;
  }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// Opens another frame on the active child's document through that document's template. It does
// nothing if the child, the document or the template is missing.
void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* active = MDIGetActive();
  CDocument* doc = active ? active->GetActiveDocument() : nullptr;
  CDocTemplate* t = doc ? doc->GetDocTemplate() : nullptr;
  if (!t) return;
  // The new frame is built first and gets its initial update second; a frame that could not be
  // made is not updated.
  if (CFrameWnd* frame = t->CreateNewFrame(doc, active)) t->InitialUpdateFrame(frame, doc);
}

// ============================================================= CMDIChildWnd
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMsg)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
  return CFrameWnd::PreCreateWindow(cs);
}

// Creates the window by sending WM_MDICREATE to the frame's client instead of calling
// CreateWindowEx. Fails if the object already has a window or no MDI frame with a client can be
// found; a null parent means the application's main window.
BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  if (m_hWnd) return FALSE;
  if (!pParentWnd) pParentWnd = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (!pParentWnd || !pParentWnd->m_hWndMDIClient) return FALSE;
  CREATESTRUCT cs{};
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle | WS_CHILD);
  cs.x = rect.left;
  cs.y = rect.top;
  // The left edge alone decides: if it is CW_USEDEFAULT, width and height are left to the client
  // as well.
  bool placed = rect.left != CW_USEDEFAULT;
  cs.cx = placed ? rect.right - rect.left : CW_USEDEFAULT;
  cs.cy = placed ? rect.bottom - rect.top : CW_USEDEFAULT;
  cs.hwndParent = pParentWnd->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  // PreCreateWindow may change the structure, so the values for the client are copied from it only
  // afterwards.
  if (!PreCreateWindow(cs)) return FALSE;
  m_strTitle = lpszWindowName;
  MDICREATESTRUCT mcs{};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  // Maximizing waits until the window exists; MDIMaximize does it at the end.
  mcs.style = static_cast<DWORD>(cs.style) & ~(WS_MAXIMIZE | WS_VISIBLE);
  // The context travels inside the MDICREATESTRUCT and is read back in OnCreate.
  mcs.lParam = reinterpret_cast<LPARAM>(pContext);
  HWND h;
  m_bInCreate = true;
  {
    // The inner block ends the hook's life as soon as the client's answer is in, before
    // m_bInCreate is cleared.
    nv::ScopedCreationHook hook(HookForCreation());
    h = reinterpret_cast<HWND>(::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0,
                                             reinterpret_cast<LPARAM>(&mcs)));
  }
  m_bInCreate = false;
  if (!h) {
    m_hWnd = nullptr;
    return FALSE;
  }
  if (dwStyle & WS_MAXIMIZE) MDIMaximize();
  return TRUE;
}

// Takes title, icon, menu and keys from one resource id, creates the window and then puts up its
// menu. A context with a multi-document template supplies that template's shared menu and keys
// instead.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  m_strTitle.Empty();
  CString s;
  if (s.LoadString(nIDResource)) {
    // Only the part before the first line break is the title: "Chart\nData" gives "Chart".
    int nl = s.Find('\n');
    m_strTitle = nl < 0 ? s : s.Left(nl);
  }
  HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icon);
  // Create assigns to m_strTitle from the pointer it receives, so it is given the text of a
  // separate string.
  CString title = m_strTitle;
  if (!Create(cls, title, dwDefaultStyle | WS_VISIBLE, rectDefault, dynamic_cast<CMDIFrameWnd*>(pParentWnd),
              pContext)) {
    return FALSE;
  }
  // The template's menu and keys, or this id's own.
  auto* t = pContext ? dynamic_cast<CMultiDocTemplate*>(pContext->m_pNewDocTemplate) : nullptr;
  if (t) {
    // The child was already activated inside Create, before these handles were set, so its menu
    // could not be shown then. The OnUpdateFrameMenu call at the end makes up for it.
    SetHandles(t->m_hMenuShared, t->m_hAccelTable);
  } else {
    m_hMenuShared = m_hMenuLoaded = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    LoadAccelTable(MAKEINTRESOURCE(nIDResource));
  }
  // With a context the initial update is left to the caller, as OnWindowNew does with
  // InitialUpdateFrame.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  // The menu of the child that just became active is its own now.
  OnUpdateFrameMenu(TRUE, this, nullptr);
  return TRUE;
}

// Default processing comes first, and its -1 stops creation. A failure of OnCreateHelper becomes
// -1 too, which makes the WM_MDICREATE sent by Create return null.
int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (Default() == -1) return -1;
  m_bWindowMade = TRUE;
  // The client passes the MDICREATESTRUCT on as the creation parameter, so the context is one step
  // further in, in its lParam.
  auto* mcs = static_cast<MDICREATESTRUCT*>(lpcs->lpCreateParams);
  auto* context = mcs ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
  return OnCreateHelper(lpcs, context) ? 0 : -1;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}

// The frame is two levels up: the child's parent is the client, and the client's parent is the
// frame. Null if that window has no permanent CMDIFrameWnd object.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  HWND client = ::GetParent(m_hWnd);
  return client ? dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(client))) : nullptr;
}

CWnd* CMDIChildWnd::GetMessageBar() {
  CMDIFrameWnd* frame = GetMDIFrame();
  return frame != nullptr ? frame->GetMessageBar() : nullptr;
}

void CMDIChildWnd::SetHandles(HMENU hMenu, HACCEL hAccel) {
  m_hMenuShared = hMenu;
  // Shared with the template: this frame does not free them.
  m_hAccelTable = hAccel;
  m_bSharedAccel = TRUE;
}

// Goes through the client so that its list and activation stay right. TRUE only says that there
// was a window to destroy.
BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  MDIDestroy();
  return TRUE;
}

void CMDIChildWnd::MDIDestroy() {
  HWND client = ::GetParent(m_hWnd);
  // Without client state on this thread nobody would act on WM_MDIDESTROY, so the window is
  // destroyed directly.
  if (client && StateOf(client)) {
    ::SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
  } else {
    ::DestroyWindow(m_hWnd);
  }
}
void CMDIChildWnd::MDIActivate() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
  ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  // -1 means to leave the show state alone, except that a hidden child is shown normally.
  if (nCmdShow == -1 && !IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  MDIActivate();
}

// Three cases: an activated child puts up the given menu or its own; when the last child goes, the
// frame's default returns; when another child takes over, the menu is left for that child to set.
// The menu bar is redrawn in all three.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) return;
  if (!hMenuAlt && bActive) hMenuAlt = m_hMenuShared;
  if (hMenuAlt && bActive) {
    frame->MDISetMenu(hMenuAlt, frame->GetWindowMenuPopup(hMenuAlt));
  } else if (!bActive && !pActivateWnd) {
    // The last child went: the frame's own menu comes back.
    frame->MDISetMenu(frame->m_hMenuDefault, frame->GetWindowMenuPopup(frame->m_hMenuDefault));
  }
  ::DrawMenuBar(frame->m_hWnd);
}

// Both the child losing activation and the one gaining it get this message; comparing lParam with
// its own handle tells each which it is.
LRESULT CMDIChildWnd::OnMDIActivateMsg(WPARAM wParam, LPARAM lParam) {
  HWND activated = reinterpret_cast<HWND>(lParam);
  BOOL bActivate = activated == m_hWnd;
  CWnd* other = CWnd::FromHandlePermanent(bActivate ? reinterpret_cast<HWND>(wParam) : activated);
  // In a switch from A to B, A skips this and B sets its menu, so the bar changes once. A null
  // lParam means that no child follows, and the frame's menu comes back.
  if (bActivate || !activated) OnUpdateFrameMenu(bActivate, bActivate ? this : other, nullptr);
  if (CView* view = GetActiveView()) view->OnActivateView(bActivate, view, view);
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
  return 0;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  m_nIdleFlags &= ~idleTitle;
  if (m_hWnd && (GetStyle() & FWS_ADDTOTITLE)) {
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc) {
      CString title = doc->GetTitle();
      CString old;
      GetWindowText(old);
      // Setting the text only when it differs saves rewriting the Window menu, whose list shows
      // the window titles, on each update.
      if (old != title) {
        SetWindowText(title);
        ::SendMessage(::GetParent(m_hWnd), WM_MDIREFRESHMENU, 0, 0);
      }
    }
  }
  // The frame's own title depends on the active child's document, so it is updated even if this
  // child's caption did not change.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(bAddToTitle);
}

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

// The "ComboBox" class: simple, drop-down (editable) and drop-down list
// combo boxes, owner-drawn and sorted, with item data, CB_* and CBN_*.
//
// The list of a drop-down kind is a popup of its own ("ComboLBox") placed
// under the combo box's window rectangle; it works the same while the combo
// box itself is hidden (a toolbar that paints its own field drops the list of
// a hidden combo box).
#include <algorithm>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Runs a combo box as a small hub between its owner, an optional edit and a list window that
// stores the items and the selection. Messages enter through ComboBoxProc and a dispatch table.
// Item requests are passed on to the list, and changes come back as edit and list notifications
// that are translated into CBN_* codes. The per-window ComboState is shared by all handlers. Drop
// and Close are the two ends of the open state, and UpdateField copies the list's selection into
// the field. Notifications can destroy the window, so the open and close paths test it again
// before they go on.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

struct ComboState {
  // Null for a drop-down list, which paints its field itself. Many handlers test this pointer
  // instead of the style to tell the two cases apart.
  HWND edit = nullptr;
  HWND list = nullptr;
  HFONT font = nullptr;
  int fieldItemHeight = 13;  // height of the selection field's item
  int droppedHeight = 100;   // height of the open list
  // A minimum for the open list's width. At 0 the combo box's own width decides.
  int droppedWidth = 0;
  bool dropped = false;
  bool focus = false;
  bool extendedUI = false;
  // Set when a mouse press opens the list and cleared in Close. The button is drawn pushed while
  // both this and dropped are set, so opening by key leaves it raised.
  bool buttonDown = false;
  // True while the control itself writes to the edit, so that EditCommand does not take the change
  // for typing.
  bool settingText = false;
  // True while the control resizes its own window, so that OnWindowPosChanging lets the size
  // through untouched.
  bool inPos = false;
  // The selection when the list opened, or -1 for none. Close compares with it to detect a change
  // and restores it on a cancel that reverts.
  int selAtDrop = -1;
};

// The kind is a two-bit number, not a set of flags: simple is 1, drop-down 2 and drop-down list 3.
// Compare it for equality, because a bit test for simple would also match a drop-down list.
UINT Kind(DWORD st) { return st & 3; }
bool HasEdit(DWORD st) { return Kind(st) == CBS_SIMPLE || Kind(st) == CBS_DROPDOWN; }
bool OwnerDrawn(DWORD st) { return (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// FieldRect takes 3 pixels off the top and the bottom, which leaves the item height plus 2. An
// item height of 13 gives a field 21 high with 15 inside.
int FieldHeight(ComboState* s) { return s->fieldItemHeight + 8; }

RECT ClientRectOf(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// Empty for the simple kind, so no point can hit it. With a client width of 100, a scroll bar
// width of 17 and a field height of 21, the button is (81, 2) to (98, 19).
RECT ButtonRect(HWND hwnd, ComboState* s) {
  RECT c = ClientRectOf(hwnd);
  if (Kind(StyleOf(hwnd)) == CBS_SIMPLE) return RECT{};
  int h = std::min<int>(c.bottom, FieldHeight(s));
  return RECT{c.right - 2 - GetSystemMetrics(SM_CXVSCROLL), 2, c.right - 2, h - 2};
}

RECT FieldRect(HWND hwnd, ComboState* s) {
  RECT c = ClientRectOf(hwnd);
  int h = std::min<int>(c.bottom, FieldHeight(s));
  RECT b = ButtonRect(hwnd, s);
  RECT f{3, 3, (Kind(StyleOf(hwnd)) == CBS_SIMPLE ? c.right : b.left) - 1, h - 3};
  // In a window narrower than the button the right edge would fall left of the left edge. The
  // field then gets zero width instead of a negative one.
  if (f.right < f.left) f.right = f.left;
  return f;
}

// Places the child windows from the current client size and field height, so it has to run after
// either changes. A drop-down list window is left alone here, since Drop positions it at each
// opening.
void Layout(HWND hwnd, ComboState* s) {
  DWORD st = StyleOf(hwnd);
  RECT f = FieldRect(hwnd, s);
  if (s->edit)
    SetWindowPos(s->edit, nullptr, f.left, f.top, f.right - f.left, f.bottom - f.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Kind(st) == CBS_SIMPLE && s->list) {
    RECT c = ClientRectOf(hwnd);
    int top = FieldHeight(s);
    SetWindowPos(s->list, nullptr, 0, top, c.right, std::max<LONG>(0, c.bottom - top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Without a list the answer is CB_ERR, which is -1 like LB_ERR. Callers can therefore test for a
// negative result without caring which of the two happened.
LRESULT ToList(ComboState* s, UINT msg, WPARAM wp, LPARAM lp) { return s->list ? SendMessage(s->list, msg, wp, lp) : CB_ERR; }

std::string ItemText(ComboState* s, int i) {
  LRESULT n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return std::string();
  // A list without strings answers LB_GETTEXT with the item's data value, so the buffer has room
  // for one pointer-sized value besides the text and its terminator. A text of 5 characters gets
  // 14 bytes in a 64-bit build.
  std::string t(static_cast<size_t>(n) + sizeof(ULONG_PTR) + 1, '\0');
  LRESULT got = ToList(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  // Cuts the spare room off again, down to the length the list reported. An error becomes an empty
  // string.
  t.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return t;
}

bool ListHasStrings(HWND hwnd) {
  DWORD st = StyleOf(hwnd);
  return !OwnerDrawn(st) || (st & CBS_HASSTRINGS);
}

// The field shows the selected item: the edit gets its text, a drop-down
// list repaints.
void UpdateField(HWND hwnd, ComboState* s) {
  int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
  if (s->edit) {
    // The edit is emptied when nothing is selected or when the items are owner-drawn data without
    // strings.
    std::string t = sel >= 0 && ListHasStrings(hwnd) ? ItemText(s, sel) : std::string();
    // Writing to the edit raises EN_UPDATE and EN_CHANGE. Without the flag EditCommand would
    // search the list for the new text, possibly select another item with the same beginning, and
    // report an edit to the owner.
    s->settingText = true;
    SetWindowText(s->edit, t.c_str());
    if (s->focus) SendMessage(s->edit, EM_SETSEL, 0, -1);
    s->settingText = false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Works out the open list's screen rectangle: under the window, or above it when there is no room
// below but enough above.
RECT DropRect(HWND hwnd, ComboState* s) {
  RECT w;
  GetWindowRect(hwnd, &w);
  int width = std::max<int>(w.right - w.left, s->droppedWidth);
  int height = s->droppedHeight;
  DWORD st = StyleOf(hwnd);
  if (!(st & CBS_NOINTEGRALHEIGHT) && !(st & CBS_OWNERDRAWVARIABLE) && s->list) {
    // The list is no taller than its items need (at least one item's room).
    int ih = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0, 0));
    int n = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
    if (ih > 0) {
      // The 2 extra pixels are the popup's border. With items 13 high and a dropped height of 100,
      // seven whole items fit, giving 93. Three items need only 41, and an empty list keeps room
      // for one, 15.
      int need = std::max(n, 1) * ih + 2;
      int fit = std::max(1, (height - 2) / ih) * ih + 2;
      height = std::min(need, fit);
    }
  }
  RECT r{w.left, w.bottom, w.left + width, w.bottom + height};
  // The primary screen's size serves as a fallback if the monitor cannot be queried.
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HMONITOR mon = MonitorFromRect(&w, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof mi, {}, {}, 0};
  if (mon && GetMonitorInfo(mon, &mi)) screen = mi.rcMonitor;
  // Moving up by the list's height plus the window's puts the list's bottom on the window's top
  // edge. For a window from 700 to 721, a list of 93 and a screen ending at 768, the list moves
  // from 721 up to 607. If there is no room above either, it stays below.
  if (r.bottom > screen.bottom && w.top - height >= screen.top) OffsetRect(&r, 0, -(height + (w.bottom - w.top)));
  return r;
}

void Drop(HWND hwnd, ComboState* s, bool byMouse) {
  if (s->dropped || Kind(StyleOf(hwnd)) == CBS_SIMPLE || !s->list) return;
  // Sent before the list is measured, so that an owner that fills the list in its handler gets a
  // height that fits the new items.
  Notify(hwnd, CBN_DROPDOWN);
  // The handler may have destroyed the window or opened the list itself. The window test comes
  // first because the state must not be read once the window is gone.
  if (!IsWindow(hwnd) || s->dropped) return;
  s->selAtDrop = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
  RECT r = DropRect(hwnd, s);
  SetWindowPos(s->list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (s->selAtDrop >= 0) ToList(s, LB_SETCARETINDEX, static_cast<WPARAM>(s->selAtDrop), 0);
  s->dropped = true;
  ToList(s, NV_LB_SETDROPPED, TRUE, byMouse ? 1 : 0);
  // With the capture the list also receives mouse messages from outside its rectangle, which it
  // needs in order to notice a click elsewhere.
  SetCapture(s->list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Ends the open state. With accept the current selection stands. Without it, revertOnCancel
// decides whether the selection returns to the one at opening or stays where it was moved. The
// owner hears CBN_SELENDOK or CBN_SELENDCANCEL first, then CBN_CLOSEUP, and CBN_SELCHANGE last if
// an accepted selection differs.
void Close(HWND hwnd, ComboState* s, bool accept, bool revertOnCancel) {
  if (!s->dropped) return;

  // Cleared before any message goes out, so that a nested Close, from a notification handler for
  // instance, returns at the test above.
  s->dropped = false;
  s->buttonDown = false;
  ToList(s, NV_LB_SETDROPPED, FALSE, 0);
  // The capture is released only if the list still holds it. Another window may have taken it
  // meanwhile.
  if (GetCapture() == s->list) ReleaseCapture();
  int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
  if (accept) {
    Notify(hwnd, CBN_SELENDOK);
  } else {
    if (revertOnCancel && sel != s->selAtDrop) {
      // A saved value of -1 clears the selection, which restores the state of a list opened with
      // nothing selected.
      ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->selAtDrop), 0);
      sel = s->selAtDrop;
    }
    Notify(hwnd, CBN_SELENDCANCEL);
  }
  if (!IsWindow(hwnd)) return;
  ShowWindow(s->list, SW_HIDE);
  Notify(hwnd, CBN_CLOSEUP);
  if (!IsWindow(hwnd)) return;
  if (accept && sel != s->selAtDrop) {
    // The field is brought up to date before CBN_SELCHANGE, so that a handler that reads the
    // control's text gets the new item.
    UpdateField(hwnd, s);
    Notify(hwnd, CBN_SELCHANGE);
  } else if (accept) {
    // Even with the same selection the edit is rewritten, since its text may only have been the
    // beginning of the selected item.
    UpdateField(hwnd, s);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void EnterFocus(HWND hwnd, ComboState* s) {
  // Focus can pass between the combo box, its edit and its list. The flag makes the owner see that
  // as one stay, with a single CBN_SETFOCUS.
  if (s->focus) return;
  s->focus = true;
  if (s->edit) SendMessage(s->edit, EM_SETSEL, 0, -1);
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, CBN_SETFOCUS);
}

void LeaveFocus(HWND hwnd, ComboState* s) {
  if (!s->focus) return;
  // Closes as a cancel but keeps the list's selection where it is.
  if (s->dropped) Close(hwnd, s, false, false);
  s->focus = false;
  // A start of -1 removes the edit's selection, so no highlighted text stays behind.
  if (s->edit) SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, CBN_KILLFOCUS);
}

// The test of f also matters for missing children: a null focus would otherwise equal a null edit
// or list and count as owned.
bool OwnsFocus(HWND hwnd, ComboState* s, HWND f) { return f && (f == hwnd || f == s->edit || f == s->list); }

void PaintField(HWND hwnd, ComboState* s, HDC hdc) {
  DWORD st = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  RECT f = FieldRect(hwnd, s);
  HBRUSH bg = ControlBrush(hwnd, hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  // Read after ControlBrush, since the owner's answer to the colour message may have set a text
  // colour in this device context.
  COLORREF text = GetTextColor(hdc);
  FillRect(hdc, &f, bg);
  // The edit window draws its own text, so only the background around it is needed.
  if (s->edit) return;
  int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
  // While the list is open the highlight belongs to the item in the list, not to the field.
  bool hilite = s->focus && !s->dropped;
  if (OwnerDrawn(st)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    // With no selection -1 becomes the largest unsigned value. The owner still gets the message,
    // so that it can draw an empty field, with item data 0.
    dis.itemID = static_cast<UINT>(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (hilite ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = f;
    dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
    HWND parent = NotifyTarget(hwnd);
    if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (hilite) FillRect(hdc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (sel >= 0) {
    std::string t = ItemText(s, sel);
    HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
    SetBkMode(hdc, TRANSPARENT);
    // Disabled grey wins over the highlight colour, which wins over the colour the owner chose.
    SetTextColor(hdc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : hilite ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    RECT tr = f;
    tr.left += 1;
    DrawText(hdc, t.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    SelectObject(hdc, old);
  }
  if (hilite && ShowFocusCues(hwnd)) DrawFocusRect(hdc, &f);
}

void Paint(HWND hwnd, ComboState* s, HDC hdc) {
  DWORD st = StyleOf(hwnd);
  RECT c = ClientRectOf(hwnd);
  RECT frame{0, 0, c.right, std::min<LONG>(c.bottom, FieldHeight(s))};
  HBRUSH face = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  // OnEraseBkgnd erases nothing, so the area under a simple combo box's field has to be filled
  // here wherever the list does not cover it.
  if (Kind(st) == CBS_SIMPLE && c.bottom > frame.bottom) {
    RECT below{0, frame.bottom, c.right, c.bottom};
    FillRect(hdc, &below, face);
  }
  DrawEdge(hdc, &frame, EDGE_SUNKEN, BF_RECT);
  RECT inner = frame;
  InflateRect(&inner, -2, -2);
  HBRUSH bg = ControlBrush(hwnd, hdc, IsWindowEnabled(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  // The sunken edge takes the outer 2 pixels and the field starts at 3. This one-pixel ring fills
  // the gap in the field's colour.
  FrameRect(hdc, &inner, bg);
  PaintField(hwnd, s, hdc);
  if (Kind(st) != CBS_SIMPLE) {
    RECT b = ButtonRect(hwnd, s);
    UINT state = DFCS_SCROLLCOMBOBOX | (s->dropped && s->buttonDown ? DFCS_PUSHED | DFCS_FLAT : 0) |
                 (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE);
    DrawFrameControl(hdc, &b, DFC_SCROLL, state);
  }
}

// Keys that work the list: moves the selection; F4 and Alt+arrows drop or close.
bool HandleKey(HWND hwnd, ComboState* s, UINT msg, WPARAM vk) {
  DWORD st = StyleOf(hwnd);
  // Other Alt combinations return false, so that they reach the default handling and menus keep
  // working. A true result anywhere in this function means that the key is used up.
  if (msg == WM_SYSKEYDOWN) {
    if (vk == VK_DOWN || vk == VK_UP) {
      if (s->dropped) Close(hwnd, s, true, false);
      else Drop(hwnd, s, false);
      return true;
    }
    return false;
  }
  switch (vk) {
    case VK_F4:
      if (s->dropped) Close(hwnd, s, true, false);
      else Drop(hwnd, s, false);
      return true;
    case VK_RETURN:
      if (s->dropped) {
        Close(hwnd, s, true, false);
        return true;
      }
      // With the list closed Enter is not used here, and the same holds for Escape below.
      return false;
    case VK_ESCAPE:
      if (s->dropped) {
        Close(hwnd, s, false, true);
        return true;
      }
      return false;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      if (Kind(st) == CBS_SIMPLE && !s->list) return false;
      // In the extended interface Down opens a closed list instead of moving the selection.
      if (s->extendedUI && !s->dropped && vk == VK_DOWN && Kind(st) != CBS_SIMPLE) {
        Drop(hwnd, s, false);
        return true;
      }
      // With the list closed Home and End move the caret in the edit. Once it is open they move
      // through the items.
      if (s->edit && (vk == VK_HOME || vk == VK_END) && !s->dropped) return false;
      if (ToList(s, LB_GETCURSEL, 0, 0) < 0 && s->edit && (vk == VK_UP || vk == VK_DOWN)) {
        // Typed text that matches no item: start from the closest one.
        std::string t = WindowText(s->edit);
        int i = static_cast<int>(ToList(s, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str())));
        if (i >= 0) {
          ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          UpdateField(hwnd, s);
          Notify(hwnd, CBN_SELCHANGE);
          return true;
        }
      }
      // The list moves its own selection. The resulting LBN_SELCHANGE comes back through
      // ListCommand, which updates the field and tells the owner.
      SendMessage(s->list, WM_KEYDOWN, vk, 0);
      return true;
  }
  return false;
}


// The edit of an editable combo box passes the keys that work the list to it.
LRESULT CALLBACK ComboEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HWND combo = GetParent(hwnd);
  ComboState* s = combo ? StateOf<ComboState>(combo) : nullptr;
  if (s && s->edit == hwnd) {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (HandleKey(combo, s, msg, wp)) return 0;
        break;
      case WM_CHAR:
        if ((wp == '\r' || wp == 0x1B) && !s->dropped) break;
        if (wp == '\r' || wp == 0x1B) return 0;
        break;
      case WM_GETDLGCODE: {
        // Arrows are claimed so that a dialog does not use them to move between controls. Enter
        // and Escape are claimed below only while the list is open, so that they close the list
        // and not the dialog.
        LRESULT code = CallWindowProc(EditProc, hwnd, msg, wp, lp) | DLGC_WANTARROWS;
        if (auto* m = reinterpret_cast<MSG*>(lp)) {
          if (s->dropped && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        }
        return code;
      }
      case WM_MOUSEWHEEL:
        // The combo box decides whether the wheel scrolls the open list or steps the selection of
        // a closed one.
        return SendMessage(combo, msg, wp, lp);
    }
  }
  return CallWindowProc(EditProc, hwnd, msg, wp, lp);
}

void Create(HWND hwnd, ComboState* s, CREATESTRUCT* cs) {
  // Taken from the creation parameters and not from the window, because OnNcCreate has already
  // removed the scroll-bar bits from the window's style.
  DWORD st = static_cast<DWORD>(cs->style);
  HINSTANCE inst = cs->hInstance;
  s->fieldItemHeight = FontHeight(s->font);
  if (OwnerDrawn(st)) {
    // The owner measures the selection field (item -1) and the items.
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mis.itemID = static_cast<UINT>(-1);
    mis.itemHeight = static_cast<UINT>(s->fieldItemHeight);
    HWND parent = NotifyTarget(hwnd);
    if (parent) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // Keeps an owner's answer within 1 to 255, the range that OnSetItemHeight accepts too.
    s->fieldItemHeight = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
  }
  // The two owner-draw bits have the same values in the CBS_ and LBS_ families and can be copied.
  // The styles below differ in value and are translated one by one.
  DWORD ls = LBS_NOTIFY | LBS_COMBOBOX | (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
  if (st & CBS_SORT) ls |= LBS_SORT;
  if (st & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
  if (st & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
  if (st & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
  if (st & WS_VSCROLL) ls |= WS_VSCROLL;
  if (Kind(st) == CBS_SIMPLE) {
    s->list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTBOX, nullptr, ls | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kListId)), inst, nullptr);
  } else {
    // A popup's menu parameter names a menu, not an id: the drop-down has none.
    // The list has no owner: owned windows go before their owner's window,
    // and the dialog around the combo box still reads its items and
    // selection while it is being destroyed. The combo box destroys its list.
    s->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLBOX, nullptr,
                             ls | WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
  }
  // The popup has neither parent nor owner, so this message is what ties it to the combo box.
  if (s->list) SendMessage(s->list, NV_LB_SETCOMBO, reinterpret_cast<WPARAM>(hwnd), 0);
  if (HasEdit(st)) {
    DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT;
    if (st & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
    if (st & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (st & CBS_LOWERCASE) es |= ES_LOWERCASE;
    if (st & WS_DISABLED) es |= WS_DISABLED;
    s->edit = CreateWindowEx(0, WC_EDIT, nullptr, es, 0, 0, 0, 0, hwnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)), inst, nullptr);
    if (s->edit) {
      // ComboEditProc passes the rest on to EditProc by name, so the previous procedure need not
      // be saved.
      SetWindowLongPtr(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
    }
  }
  // A creation height of 120 with a field of 21 leaves 99 for the list. If the height given covers
  // just the field, the list still gets one item and its border.
  if (Kind(st) != CBS_SIMPLE) s->droppedHeight = std::max(cs->cy - FieldHeight(s), s->fieldItemHeight + 2);
}

// Sets the window's height to the field's, keeping its width: the window of
// a drop-down kind is only ever as tall as its field.
void FitToField(HWND hwnd, ComboState* s) {
  RECT w;
  GetWindowRect(hwnd, &w);
  // Marks the resize as the control's own, so that its height is not taken for a request to change
  // the list's.
  s->inPos = true;
  SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s->inPos = false;
}

// ------------------------------------------------------------------ window messages

// Scroll-bar styles belong to the list; the combo box itself has none.
LRESULT OnNcCreate(HWND hwnd, ComboState*, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = StyleOf(hwnd);
  if (st & (WS_VSCROLL | WS_HSCROLL)) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(st & ~(WS_VSCROLL | WS_HSCROLL)));
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnCreate(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM lp) {
  DWORD st = StyleOf(hwnd);
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
  // Has to come before the resize, because it sets the field's item height, which an owner may
  // choose.
  Create(hwnd, s, cs);
  if (Kind(st) != CBS_SIMPLE) {
    // The window keeps the height of the field; the height it was given
    // becomes the height of the open list.
    s->inPos = true;
    SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s->inPos = false;
  }
  Layout(hwnd, s);
  return 0;
}

LRESULT OnDestroy(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM) {
  // The list of the simple kind is a child window and goes with its parent. The popup has to be
  // destroyed here.
  if (s->list && Kind(StyleOf(hwnd)) != CBS_SIMPLE) {
    HWND list = s->list;
    // Cleared first, so that requests arriving during the teardown find no list and get CB_ERR
    // instead of reaching a window that is going away.
    s->list = nullptr;
    if (GetCapture() == list) ReleaseCapture();
    // Items with data are reported deleted while the combo box still exists.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    DestroyWindow(list);
  }
  return 0;
}

LRESULT OnWindowPosChanging(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
  if (pos && !(pos->flags & SWP_NOSIZE) && Kind(StyleOf(hwnd)) != CBS_SIMPLE && !s->inPos) {
    if (pos->cy != FieldHeight(s)) {
      // A taller request sets the height of the open list, and the window itself stays at the
      // field's height. With a field of 21, asking for 150 stores 129. A request smaller than the
      // field is corrected but leaves the list's height alone.
      if (pos->cy > FieldHeight(s)) s->droppedHeight = pos->cy - FieldHeight(s);
      pos->cy = FieldHeight(s);
    }
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnSize(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM) {
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT OnPaint(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Reports the background as erased. Paint covers the whole client area, so erasing first would
// only flicker.
LRESULT OnEraseBkgnd(HWND, ComboState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  DWORD st = StyleOf(hwnd);
  s->font = reinterpret_cast<HFONT>(wp);
  if (s->edit) SendMessage(s->edit, WM_SETFONT, wp, FALSE);
  if (s->list) SendMessage(s->list, WM_SETFONT, wp, FALSE);
  // An owner-drawn field keeps the height its owner gave it, whatever the font.
  if (!OwnerDrawn(st)) {
    s->fieldItemHeight = FontHeight(s->font);
    if (Kind(st) != CBS_SIMPLE) FitToField(hwnd, s);
  }
  Layout(hwnd, s);
  if (lp) InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT OnGetFont(HWND, ComboState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnEnable(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM) {
  if (s->edit) EnableWindow(s->edit, wp != 0);
  if (s->list) EnableWindow(s->list, wp != 0);
  // A disabled combo box must not keep an open list that holds the mouse capture.
  if (!wp && s->dropped) Close(hwnd, s, false, false);
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT OnGetDlgCode(HWND, ComboState* s, UINT, WPARAM, LPARAM lp) {
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (auto* m = reinterpret_cast<MSG*>(lp)) {
    if (s->dropped && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
      code |= DLGC_WANTMESSAGE;
  }
  return code;
}

LRESULT OnSetFocus(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM) {
  // EnterFocus is not called here in this case: the edit's EN_SETFOCUS leads to it through
  // EditCommand.
  if (s->edit) SetFocus(s->edit);
  else EnterFocus(hwnd, s);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM) {
  // wp is the window that receives the focus. A move to the control's own edit or list does not
  // count as leaving.
  if (!OwnsFocus(hwnd, s, reinterpret_cast<HWND>(wp))) LeaveFocus(hwnd, s);
  return 0;
}

// A press on the button (or anywhere on a drop-down list's field) opens or
// closes the list.
LRESULT OnLButtonDown(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM lp) {
  DWORD st = StyleOf(hwnd);
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (!OwnsFocus(hwnd, s, GetFocus())) SetFocus(s->edit ? s->edit : hwnd);
  RECT b = ButtonRect(hwnd, s);
  bool onButton = PtInRect(&b, pt) != 0;
  if (Kind(st) == CBS_DROPDOWNLIST || onButton) {
    if (s->dropped) {
      // A second press cancels and brings back the selection from before the list was opened.
      Close(hwnd, s, false, true);
    } else if (Kind(st) != CBS_SIMPLE) {
      // Set before Drop, so that the repaint it requests shows the button pushed.
      s->buttonDown = true;
      Drop(hwnd, s, true);
    }
  }
  return 0;
}

LRESULT OnMouseWheel(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->dropped) return ToList(s, msg, wp, lp);
  // A closed list moves one item for each wheel message, whatever the size of the turn. Turning
  // away from the user goes up.
  HandleKey(hwnd, s, WM_KEYDOWN, GET_WHEEL_DELTA_WPARAM(wp) > 0 ? VK_UP : VK_DOWN);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (HandleKey(hwnd, s, msg, wp)) return 0;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnChar(HWND, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  // Typed characters go to the list when there is no edit to take them, so that it can search by
  // them. Enter and Escape are no search text and are dropped.
  if (!s->edit && s->list) {
    if (wp == '\r' || wp == 0x1B) return 0;
    SendMessage(s->list, WM_CHAR, wp, lp);
  }
  return 0;
}

// The colours the edit and the list ask for are the parent's to give.
LRESULT OnCtlColor(HWND hwnd, ComboState*, UINT msg, WPARAM wp, LPARAM lp) {
  HWND parent = NotifyTarget(hwnd);
  LRESULT r = parent ? SendMessage(parent, msg, wp, lp) : 0;
  // A zero answer means that the parent gave no brush, so the default colours apply.
  return r ? r : DefWindowProc(hwnd, msg, wp, lp);
}

void EditCommand(HWND hwnd, ComboState* s, WORD code) {
  switch (code) {
    case EN_SETFOCUS: EnterFocus(hwnd, s); break;
    case EN_KILLFOCUS:
      // EN_KILLFOCUS does not say where the focus went, so the current focus window is asked for.
      if (!OwnsFocus(hwnd, s, GetFocus())) LeaveFocus(hwnd, s);
      break;
    case EN_UPDATE:
      if (!s->settingText) Notify(hwnd, CBN_EDITUPDATE);
      break;
    case EN_CHANGE:
      if (!s->settingText) {
        // Typing selects the first item that begins with the text.
        std::string t = WindowText(s->edit);
        int i = t.empty() ? -1
                          : static_cast<int>(ToList(s, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(t.c_str())));
        // The index is -1 when the text is empty or matches nothing, and this clears the
        // selection. The edit's text is left as typed, because UpdateField is not called.
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        if (i >= 0) ToList(s, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
        Notify(hwnd, CBN_EDITCHANGE);
      }
      break;
  }
}

void ListCommand(HWND hwnd, ComboState* s, WORD code) {
  switch (code) {
    case LBN_SELCHANGE:
      // Updated before the owner is told, so that its handler reads the new text.
      UpdateField(hwnd, s);
      Notify(hwnd, CBN_SELCHANGE);
      break;
    case LBN_DBLCLK:
      Notify(hwnd, CBN_DBLCLK);
      break;
  }
}

// Notifications of the combo box's own edit and list.
LRESULT OnCommand(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  HWND from = reinterpret_cast<HWND>(lp);
  // Menu and accelerator commands arrive with a null window. Without the first test they would
  // match the missing edit of a drop-down list.
  if (from && from == s->edit) {
    EditCommand(hwnd, s, HIWORD(wp));
    return 0;
  }
  if (from && from == s->list) {
    ListCommand(hwnd, s, HIWORD(wp));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A nonzero wp accepts the selection, and zero cancels and reverts it.
LRESULT OnCloseList(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM) {
  Close(hwnd, s, wp != 0, true);
  return 0;
}

LRESULT OnSetText(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->edit) {
    // The owner's own text change is not reported back to it as typing, and the list's selection
    // stays as it was.
    s->settingText = true;
    SetWindowText(s->edit, TextParam(lp).c_str());
    s->settingText = false;
    DefWindowProc(hwnd, msg, wp, lp);
    return TRUE;
  }
  std::string t = TextParam(lp);
  // Without an edit the text can only be that of an item. The whole text has to match, and
  // otherwise the call fails and the selection stays.
  int i = static_cast<int>(ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str())));
  if (i < 0) return CB_ERR;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  UpdateField(hwnd, s);
  return TRUE;
}

// WM_GETTEXT and WM_GETTEXTLENGTH: the edit's text, or the selected item's.
LRESULT OnGetText(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM lp) {
  std::string t;
  if (s->edit) {
    t = WindowText(s->edit);
  } else {
    int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
    if (sel >= 0 && ListHasStrings(hwnd)) t = ItemText(s, sel);
  }
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
  return CopyOut(t, reinterpret_cast<char*>(lp), wp);
}

// ------------------------------------------------------------------ CB_*

// The CB_ messages that are the list's own LB_ message under another name;
// the parameters the list does not read are passed on as 0.
enum class Pass { kNone, kWParam, kBoth };
template <UINT kListMsg, Pass kPass = Pass::kBoth>
LRESULT ForwardToList(HWND, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  // Nothing here refreshes the field. Deleting, clearing and selecting therefore have handlers of
  // their own.
  return ToList(s, kListMsg, kPass != Pass::kNone ? wp : 0, kPass == Pass::kBoth ? lp : 0);
}

LRESULT OnDeleteString(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  // Read before the deletion, which can change the selection. If item 2 is selected and item 2 is
  // deleted, the field is updated from what is then selected. Deleting another item just repaints.
  int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
  LRESULT r = ToList(s, LB_DELETESTRING, wp, lp);
  if (r >= 0 && static_cast<int>(wp) == sel) UpdateField(hwnd, s);
  else if (r >= 0) InvalidateRect(hwnd, nullptr, FALSE);
  return r;
}

LRESULT OnResetContent(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM) {
  ToList(s, LB_RESETCONTENT, 0, 0);
  // The flag keeps the clearing of the edit from being reported as an edit by the user.
  if (s->edit) {
    s->settingText = true;
    SetWindowText(s->edit, "");
    s->settingText = false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return CB_OKAY;
}

LRESULT OnSetTopIndex(HWND, ComboState* s, UINT, WPARAM wp, LPARAM) {
  // The list's success value is not passed on: success is reported as 0.
  return ToList(s, LB_SETTOPINDEX, wp, 0) < 0 ? CB_ERR : 0;
}

LRESULT OnSetHorizontalExtent(HWND, ComboState* s, UINT, WPARAM wp, LPARAM) {
  ToList(s, LB_SETHORIZONTALEXTENT, wp, 0);
  return 0;
}

// Filling the list with file names is not supported, so the request fails for any argument.
LRESULT OnDir(HWND, ComboState*, UINT, WPARAM, LPARAM) { return CB_ERR; }

LRESULT OnSetCurSel(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM) {
  LRESULT r = ToList(s, LB_SETCURSEL, wp, 0);
  if (r >= 0) ToList(s, LB_SETTOPINDEX, wp, 0);
  // Runs even when the list reports an error, because an index of -1 clears the selection and the
  // field has to become empty too. The owner gets no CBN_SELCHANGE for a selection made by
  // message.
  UpdateField(hwnd, s);
  return r;
}

LRESULT OnSelectString(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  // Matches by the beginning of the text, searching from the item given in wp. The selection is
  // untouched if nothing is found.
  int i = static_cast<int>(ToList(s, LB_FINDSTRING, wp, lp));
  if (i < 0) return CB_ERR;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  UpdateField(hwnd, s);
  return i;
}

LRESULT OnShowDropDown(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM) {
  if (wp) Drop(hwnd, s, false);
  else Close(hwnd, s, false, false);
  return TRUE;
}

LRESULT OnGetDroppedState(HWND, ComboState* s, UINT, WPARAM, LPARAM) { return s->dropped ? TRUE : FALSE; }

LRESULT OnGetDroppedControlRect(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM lp) {
  if (lp) {
    RECT* r = reinterpret_cast<RECT*>(lp);
    // For the simple kind this is the list's own rectangle. For the others it runs from the top of
    // the field to the bottom of the list at its full dropped height, whether or not it is open.
    if (Kind(StyleOf(hwnd)) == CBS_SIMPLE && s->list) GetWindowRect(s->list, r);
    else {
      RECT w;
      GetWindowRect(hwnd, &w);
      *r = RECT{w.left, w.top, w.left + std::max<int>(w.right - w.left, s->droppedWidth), w.bottom + s->droppedHeight};
    }
  }
  return TRUE;
}

// Item -1 is the selection field, which the combo box sizes itself.
LRESULT OnSetItemHeight(HWND hwnd, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  int h = static_cast<int>(lp);
  if (h <= 0 || h > 255) return CB_ERR;
  // Narrowing to int recognises -1 whether the caller passed it as a 32-bit or as a full 64-bit
  // value.
  if (static_cast<int>(static_cast<LONG_PTR>(wp)) == -1) {
    s->fieldItemHeight = h;
    // The window has to take its new height before Layout, which places the edit from the client
    // size.
    if (Kind(StyleOf(hwnd)) != CBS_SIMPLE) FitToField(hwnd, s);
    Layout(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  return ToList(s, LB_SETITEMHEIGHT, wp, lp);
}

LRESULT OnGetItemHeight(HWND, ComboState* s, UINT, WPARAM wp, LPARAM) {
  if (static_cast<int>(static_cast<LONG_PTR>(wp)) == -1) return s->fieldItemHeight;
  return ToList(s, LB_GETITEMHEIGHT, wp, 0);
}

LRESULT OnSetExtendedUI(HWND, ComboState* s, UINT, WPARAM wp, LPARAM) {
  s->extendedUI = wp != 0;
  return CB_OKAY;
}

LRESULT OnGetExtendedUI(HWND, ComboState* s, UINT, WPARAM, LPARAM) { return s->extendedUI ? TRUE : FALSE; }

// CB_SETDROPPEDWIDTH answers as CB_GETDROPPEDWIDTH does, with the new width.
LRESULT OnDroppedWidth(HWND hwnd, ComboState* s, UINT msg, WPARAM wp, LPARAM) {
  if (msg == CB_SETDROPPEDWIDTH) s->droppedWidth = static_cast<int>(wp);
  RECT w;
  GetWindowRect(hwnd, &w);
  // The answer is never less than the window's width. For a window of 120, a set width of 80
  // answers 120 and one of 200 answers 200.
  return std::max<int>(s->droppedWidth, w.right - w.left);
}

LRESULT OnLimitText(HWND, ComboState* s, UINT, WPARAM wp, LPARAM) {
  if (!s->edit) return CB_ERR;
  SendMessage(s->edit, EM_LIMITTEXT, wp, 0);
  return TRUE;
}

LRESULT OnGetEditSel(HWND, ComboState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!s->edit) return CB_ERR;
  return SendMessage(s->edit, EM_GETSEL, wp, lp);
}

LRESULT OnSetEditSel(HWND, ComboState* s, UINT, WPARAM, LPARAM lp) {
  if (!s->edit) return CB_ERR;
  // Each half is widened as a signed number, so that 0xFFFF arrives as -1. A start of 0 with an
  // end of -1 thus selects the whole text.
  SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
              static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lp))));
  return TRUE;
}

LRESULT OnGetComboBoxInfo(HWND hwnd, ComboState* s, UINT, WPARAM, LPARAM lp) {
  auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
  if (!info) return FALSE;
  info->rcItem = FieldRect(hwnd, s);
  info->rcButton = ButtonRect(hwnd, s);
  info->stateButton = Kind(StyleOf(hwnd)) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE
                                                        : (s->dropped && s->buttonDown ? STATE_SYSTEM_PRESSED : 0);
  info->hwndCombo = hwnd;
  // A drop-down list has no separate item window, so the combo box names itself.
  info->hwndItem = s->edit ? s->edit : hwnd;
  info->hwndList = s->list;
  return TRUE;
}

// Some handlers serve several messages, such as OnGetText and OnDroppedWidth, and tell them apart
// by the msg argument.
constexpr auto kComboBoxMap = MakeMessageMap<ComboState>({
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_WINDOWPOSCHANGING, OnWindowPosChanging},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_ENABLE, OnEnable},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SYSKEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_CTLCOLOREDIT, OnCtlColor},
    {WM_CTLCOLORLISTBOX, OnCtlColor},
    {WM_CTLCOLORSTATIC, OnCtlColor},
    {WM_COMMAND, OnCommand},
    {NV_CB_CLOSELIST, OnCloseList},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetText},
    {CB_ADDSTRING, ForwardToList<LB_ADDSTRING>},
    {CB_INSERTSTRING, ForwardToList<LB_INSERTSTRING>},
    {CB_DELETESTRING, OnDeleteString},
    {CB_RESETCONTENT, OnResetContent},
    {CB_GETCOUNT, ForwardToList<LB_GETCOUNT, Pass::kNone>},
    {CB_GETCURSEL, ForwardToList<LB_GETCURSEL, Pass::kNone>},
    {CB_GETLBTEXT, ForwardToList<LB_GETTEXT>},
    {CB_GETLBTEXTLEN, ForwardToList<LB_GETTEXTLEN>},
    {CB_GETITEMDATA, ForwardToList<LB_GETITEMDATA>},
    {CB_SETITEMDATA, ForwardToList<LB_SETITEMDATA>},
    {CB_FINDSTRING, ForwardToList<LB_FINDSTRING>},
    {CB_FINDSTRINGEXACT, ForwardToList<LB_FINDSTRINGEXACT>},
    {CB_GETTOPINDEX, ForwardToList<LB_GETTOPINDEX, Pass::kNone>},
    {CB_SETTOPINDEX, OnSetTopIndex},
    {CB_SETHORIZONTALEXTENT, OnSetHorizontalExtent},
    {CB_GETHORIZONTALEXTENT, ForwardToList<LB_GETHORIZONTALEXTENT, Pass::kNone>},
    {CB_INITSTORAGE, ForwardToList<LB_INITSTORAGE>},
    {CB_SETLOCALE, ForwardToList<LB_SETLOCALE, Pass::kWParam>},
    {CB_GETLOCALE, ForwardToList<LB_GETLOCALE, Pass::kNone>},
    {CB_DIR, OnDir},
    {CB_SETCURSEL, OnSetCurSel},
    {CB_SELECTSTRING, OnSelectString},
    {CB_SHOWDROPDOWN, OnShowDropDown},
    {CB_GETDROPPEDSTATE, OnGetDroppedState},
    {CB_GETDROPPEDCONTROLRECT, OnGetDroppedControlRect},
    {CB_SETITEMHEIGHT, OnSetItemHeight},
    {CB_GETITEMHEIGHT, OnGetItemHeight},
    {CB_SETEXTENDEDUI, OnSetExtendedUI},
    {CB_GETEXTENDEDUI, OnGetExtendedUI},
    {CB_SETDROPPEDWIDTH, OnDroppedWidth},
    {CB_GETDROPPEDWIDTH, OnDroppedWidth},
    {CB_LIMITTEXT, OnLimitText},
    {CB_GETEDITSEL, OnGetEditSel},
    {CB_SETEDITSEL, OnSetEditSel},
    {CB_GETCOMBOBOXINFO, OnGetComboBoxInfo},
});

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ComboState* s = Lifecycle<ComboState>(hwnd, msg);
  // Without state there is nothing for the handlers to work on, so the message gets the default
  // treatment.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kComboBoxMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

extern "C" BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  // Rejects a null structure or a dead window up front. The rectangles and handles are then filled
  // in by OnGetComboBoxInfo inside the window's own procedure.
  if (!pcbi || !IsWindow(hwndCombo)) return FALSE;
  return static_cast<BOOL>(SendMessage(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)));
}

// The "ListBox" class (single, multiple and extended selection, sorting,
// owner-draw fixed and variable, item data, tab stops, horizontal extent, the
// check list), and "ComboLBox", the same list serving as a combo box's
// drop-down.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// One row. The selected flag counts only in multiple and extended selection lists, since single
// selection lives in ListState::cursel; height is used only with LBS_OWNERDRAWVARIABLE. In a list
// without strings, data holds the value the item was added with and text stays empty.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;
  UINT check = BST_UNCHECKED;
  bool checkEnabled = true;
};

// Width in pixels of the check box strip at the left of each row. PaintItem and OnCheckBox both
// use it, so drawing and clicking stay in step.
constexpr int kCheckArea = 16;

// All that a list keeps between messages. The indexes top, caret, anchor and cursel refer to items
// by position, so each insert or delete has to go through ShiftIndexes, and top has to be kept
// within MaxTop.
struct ListState {
  std::vector<Item> items;
  // Index of the first row shown; vertical scrolling moves by whole items and never by pixels.
  int top = 0;
  // The row the keyboard acts on, or -1. It is separate from the selection: in a multiple
  // selection list it can rest on a row that is not selected.
  int caret = -1;
  // The fixed end of a Shift or drag range in extended selection, or -1 before one is set.
  int anchor = -1;
  int cursel = -1;  // single-selection lists
  // Height of each row unless the list is of variable height. It is also the height suggested in
  // WM_MEASUREITEM.
  int itemHeight = 16;
  // Width in pixels that can be scrolled through; 0 means the rows are as wide as the client area.
  int hExtent = 0;
  int xOffset = 0;
  int columnWidth = 0;
  HFONT font = nullptr;
  bool focus = false;
  bool tracking = false;      // left button held over the list
  bool hadVScroll = false;    // created with WS_VSCROLL
  bool hadHScroll = false;
  // SetScrollInfo can show or hide a bar, which resizes the client area and leads back through
  // OnSize to UpdateScroll; this flag stops that recursion.
  bool inScrollUpdate = false;
  // Set while FitIntegralHeight resizes the window, so that the WM_SIZE this causes does not
  // resize it again.
  bool inSize = false;
  UINT checkStyle = 0;
  std::vector<int> tabs;      // pixels
  LCID locale = 0;
  // A combo box's drop-down.
  HWND combo = nullptr;
  bool dropped = false;
  bool downInField = false;   // the press that opened it began on the combo's field
  // Typing to find an item.
  std::string typed;
  DWORD typedAt = 0;
};

DWORD Style(HWND h) { return StyleOf(h); }
bool Multi(DWORD st) { return (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDraw(DWORD st) { return (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS stores no text, so adding, finding, sorting and
// reading work on the item data instead.
bool HasStrings(DWORD st) { return !OwnerDraw(st) || (st & LBS_HASSTRINGS); }
bool Variable(DWORD st) { return (st & LBS_OWNERDRAWVARIABLE) != 0; }

int Count(ListState* s) { return static_cast<int>(s->items.size()); }
bool Valid(ListState* s, int i) { return i >= 0 && i < Count(s); }

// Where owner-draw messages and notifications go: the list's parent, or for a
// combo box's list the combo box's parent (speaking for the combo box).
HWND OwnerWindow(HWND hwnd, ListState* s) { return s->combo ? NotifyTarget(s->combo) : NotifyTarget(hwnd); }
UINT OwnerCtlType(ListState* s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }
HWND OwnerItemWindow(HWND hwnd, ListState* s) { return s->combo ? s->combo : hwnd; }
UINT OwnerCtlId(HWND hwnd, ListState* s) { return static_cast<UINT>(GetDlgCtrlID(OwnerItemWindow(hwnd, s))); }

// A combo box's list reports to the combo box under its own control id, and a list of its own
// reports to its parent. LBS_NOTIFY is not checked here; callers that care test it first.
void NotifyList(HWND hwnd, ListState* s, int code) {
  if (s->combo) {
    SendMessage(s->combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(hwnd));
    return;
  }
  Notify(hwnd, code);
}

// LBS_NOTIFY governs only what a standalone list tells its parent; the combo box is told in any
// case.
void NotifySelChange(HWND hwnd, ListState* s) {
  if ((Style(hwnd) & LBS_NOTIFY) || s->combo) NotifyList(hwnd, s, LBN_SELCHANGE);
}

RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// At least 1, because the other geometry code divides by heights or counts on each row moving it
// forward. An invalid index gets the fixed height.
int HeightOf(HWND hwnd, ListState* s, int i) {
  if (Variable(Style(hwnd)) && Valid(s, i)) return std::max(1, s->items[static_cast<size_t>(i)].height);
  return std::max(1, s->itemHeight);
}

// The item's rectangle in client coordinates (may lie outside the client area).
RECT ItemRect(HWND hwnd, ListState* s, int i) {
  RECT c = Client(hwnd);
  int y = 0;
  // Rows of differing height are added up from the top row, downwards or upwards. With top = 2 and
  // heights 10, 20, 30, item 2 starts at y = 0 and item 0 at -30.
  if (Variable(Style(hwnd))) {
    if (i >= s->top)
      for (int k = s->top; k < i; ++k) y += HeightOf(hwnd, s, k);
    else
      for (int k = i; k < s->top; ++k) y -= HeightOf(hwnd, s, k);
  } else {
    y = (i - s->top) * s->itemHeight;
  }
  // Rows reach over the whole horizontal extent and slide left with the scroll position: a client
  // width of 100, an extent of 250 and an offset of 40 give -40 to 210.
  int right = std::max<int>(c.right, s->hExtent);
  return RECT{-s->xOffset, y, right - s->xOffset, y + HeightOf(hwnd, s, i)};
}

// Items that fit wholly from the top index.
int PageItems(HWND hwnd, ListState* s) {
  int h = Client(hwnd).bottom;
  // A client height of 100 with 16 pixel rows gives 6. The result is at least 1 even when not one
  // row fits, so paging and scrolling still move.
  if (!Variable(Style(hwnd))) return std::max(1, h / std::max(1, s->itemHeight));
  // With variable heights the answer depends on the current top row, so it changes as the list
  // scrolls.
  int n = 0, y = 0;
  for (int k = s->top; k < Count(s); ++k) {
    y += HeightOf(hwnd, s, k);
    if (y > h) break;
    ++n;
  }
  return std::max(1, n);
}

// Gives the nearest row even when the point misses, and says so in outside: the row just above the
// top for a point above the list, the last row for one below all items, 0 for an empty list. Drag
// selection relies on this to reach rows out of view. A point beside the client area still yields
// the row at its height.
int ItemFromPoint(HWND hwnd, ListState* s, POINT pt, bool* outside) {
  RECT c = Client(hwnd);
  *outside = !PtInRect(&c, pt);
  if (Count(s) == 0) {
    *outside = true;
    return 0;
  }
  if (pt.y < 0) {
    *outside = true;
    return std::max(0, s->top - 1);
  }
  int y = 0;
  for (int k = s->top; k < Count(s); ++k) {
    int h = HeightOf(hwnd, s, k);
    if (pt.y < y + h) return k;
    y += h;
  }
  *outside = true;
  return Count(s) - 1;
}

void UpdateScroll(HWND hwnd, ListState* s) {
  if (s->inScrollUpdate) return;
  s->inScrollUpdate = true;
  DWORD st = Style(hwnd);
  // With LBS_DISABLENOSCROLL a bar that is not needed is greyed and not hidden.
  UINT keep = (st & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  // The style as it was at creation decides, because Windows drops WS_VSCROLL from the window
  // while the bar is hidden.
  if (s->hadVScroll) {
    // Positions are item indexes. For 100 items and a page of 6 the range is 0 to 99 and the last
    // thumb position is 99 - 6 + 1 = 94, the same as MaxTop.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, Count(s) - 1),
                  static_cast<UINT>(PageItems(hwnd, s)), s->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (s->hadHScroll) {
    RECT c = Client(hwnd);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, s->hExtent - 1),
                  static_cast<UINT>(std::max<LONG>(c.right, 1)), s->xOffset, 0};
    // When the extent fits the client area the range is made empty, so that there is nothing to
    // scroll.
    if (s->hExtent <= c.right) si.nMax = 0;
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
  s->inScrollUpdate = false;
}

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void InvalidateItem(HWND hwnd, ListState* s, int i) {
  if (!Valid(s, i)) return;
  RECT r = ItemRect(hwnd, s, i);
  InvalidateRect(hwnd, &r, TRUE);
}

// The largest top index that still fills the view. With four rows of 30 in a height of 100 the
// walk up from the end fits three, stops at row 0 and gives 1.
int MaxTop(HWND hwnd, ListState* s) {
  if (!Variable(Style(hwnd))) return std::max(0, Count(s) - PageItems(hwnd, s));
  int h = Client(hwnd).bottom, y = 0, k = Count(s) - 1;
  for (; k >= 0; --k) {
    y += HeightOf(hwnd, s, k);
    if (y > h) break;
  }
  // When the last row alone is taller than the view the walk stops at once and k + 1 would be one
  // past the end; the clamp brings it back to the last row. An empty list gives 0.
  return std::clamp(k + 1, 0, std::max(0, Count(s) - 1));
}

// The one way to scroll vertically. Any value may be passed, since it is clamped here, and nothing
// is repainted when the top does not change.
void SetTop(HWND hwnd, ListState* s, int top) {
  top = std::clamp(top, 0, MaxTop(hwnd, s));
  if (top == s->top) return;
  s->top = top;
  Invalidate(hwnd);
  UpdateScroll(hwnd, s);
}

// Scrolls no further than needed: a row above the view becomes the top row, one below it the last
// that fits wholly. Row 20 with a page of 6 gives a top of 15.
void EnsureVisible(HWND hwnd, ListState* s, int i) {
  if (!Valid(s, i)) return;
  if (i < s->top) {
    SetTop(hwnd, s, i);
    return;
  }
  int page = PageItems(hwnd, s);
  if (i >= s->top + page) {
    if (!Variable(Style(hwnd))) {
      SetTop(hwnd, s, i - page + 1);
    } else {
      int h = Client(hwnd).bottom, y = 0, k = i;
      for (; k >= 0; --k) {
        y += HeightOf(hwnd, s, k);
        if (y > h) break;
      }
      // If row i alone is taller than the view, k stops at i and k + 1 would scroll past it; the
      // minimum keeps i as the top row.
      SetTop(hwnd, s, std::min(k + 1, i));
    }
  }
}

bool IsSelected(HWND hwnd, ListState* s, int i) {
  if (!Valid(s, i)) return false;
  return Multi(Style(hwnd)) ? s->items[static_cast<size_t>(i)].selected : s->cursel == i;
}

// Takes -1 for no caret: InvalidateItem ignores indexes that are not valid, so neither call needs
// a test.
void SetCaret(HWND hwnd, ListState* s, int i) {
  if (s->caret == i) return;
  InvalidateItem(hwnd, s, s->caret);
  s->caret = i;
  InvalidateItem(hwnd, s, s->caret);
}

// Single selection: select i (or nothing for -1).
void SelectSingle(HWND hwnd, ListState* s, int i) {
  // Nobody is notified from here. Whether a change is reported depends on where it came from, so
  // the message handlers send LBN_SELCHANGE themselves.
  if (s->cursel != i) {
    InvalidateItem(hwnd, s, s->cursel);
    s->cursel = i;
    InvalidateItem(hwnd, s, i);
  }
  // Clearing the selection leaves the caret where it was, so the keyboard goes on from the same
  // row.
  if (i >= 0) SetCaret(hwnd, s, i);
}

// The ends may come in either order and may lie outside the list; they are clipped. Only rows
// whose state really changes are repainted, and in an empty list the loop never runs.
void SelectRange(HWND hwnd, ListState* s, int first, int last, bool on) {
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, Count(s) - 1);
  for (int k = first; k <= last; ++k) {
    Item& it = s->items[static_cast<size_t>(k)];
    if (it.selected != on) {
      it.selected = on;
      InvalidateItem(hwnd, s, k);
    }
  }
}

// Selection after an index was inserted or removed.
void ShiftIndexes(ListState* s, int at, int delta) {
  // An index of 5 becomes 6 after an insert at 2, 4 after a delete at 2, and -1 when item 5 itself
  // is deleted. An index of -1 stays as it is.
  auto shift = [&](int& v) {
    if (v < 0) return;
    if (delta > 0 && v >= at) v += delta;
    else if (delta < 0) {
      if (v == at) v = -1;
      else if (v > at) v += delta;
    }
  };
  shift(s->cursel);
  int caret = s->caret;
  shift(s->caret);
  // The caret, unlike the selection, survives the deletion of its row: it passes to the row that
  // moved up, or to the new last one. Deleting row 4 of five leaves it on 3, and deleting the only
  // row gives -1. This needs the item to be erased already, since Count must be the new count.
  if (delta < 0 && caret == at) s->caret = std::min(at, Count(s) - 1);
  shift(s->anchor);
}

// Measures item i, or with i = -1 the fixed height of every item (asked as item 0).
void MeasureItem(HWND hwnd, ListState* s, int i) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = OwnerCtlType(s);
  mis.CtlID = OwnerCtlId(hwnd, s);
  mis.itemID = static_cast<UINT>(i < 0 ? 0 : i);
  mis.itemWidth = static_cast<UINT>(Client(hwnd).right);
  // The present height goes in as a suggestion, so a parent that does not answer leaves it as it
  // was.
  mis.itemHeight = static_cast<UINT>(s->itemHeight);
  mis.itemData = Valid(s, i) ? s->items[static_cast<size_t>(i)].data : 0;
  HWND owner = OwnerWindow(hwnd, s);
  if (owner) SendMessage(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // Keeps the answer to 1 through 255, the same limits OnSetItemHeight accepts.
  int h = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
  if (Valid(s, i)) s->items[static_cast<size_t>(i)].height = h;
  else s->itemHeight = h;
}

void DeleteItemNotify(HWND hwnd, ListState* s, int i) {
  const Item& it = s->items[static_cast<size_t>(i)];
  // WM_DELETEITEM goes out for owner-drawn lists, and otherwise only for items that carry data, so
  // a plain text list can be emptied without a message for each row.
  if (!OwnerDraw(Style(hwnd)) && !it.data) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = OwnerCtlType(s);
  dis.CtlID = OwnerCtlId(hwnd, s);
  dis.itemID = static_cast<UINT>(i);
  dis.hwndItem = OwnerItemWindow(hwnd, s);
  dis.itemData = it.data;
  HWND owner = OwnerWindow(hwnd, s);
  if (owner) SendMessage(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Sorted position for a new item: after every item that does not sort after it.
int SortedPosition(HWND hwnd, ListState* s, const Item& item) {
  DWORD st = Style(hwnd);
  // A binary search, so the items must already be in order. Adding b to a, b, b, c looks at index
  // 2 (equal, go right), then at 3 (greater), and ends at 3, after its equals.
  int lo = 0, hi = Count(s);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int cmp;
    if (HasStrings(st)) {
      cmp = CompareNoCase(item.text, s->items[static_cast<size_t>(mid)].text);
    } else {
      // Without strings only the owner knows the order. The new item is not in the list yet and is
      // passed with the id -1; with no owner everything compares equal and the item goes to the
      // end.
      COMPAREITEMSTRUCT cis{};
      cis.CtlType = OwnerCtlType(s);
      cis.CtlID = OwnerCtlId(hwnd, s);
      cis.hwndItem = OwnerItemWindow(hwnd, s);
      cis.itemID1 = static_cast<UINT>(-1);
      cis.itemData1 = item.data;
      cis.itemID2 = static_cast<UINT>(mid);
      cis.itemData2 = s->items[static_cast<size_t>(mid)].data;
      cis.dwLocaleId = s->locale;
      HWND owner = OwnerWindow(hwnd, s);
      cmp = owner ? static_cast<int>(SendMessage(owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))) : 0;
    }
    if (cmp < 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// Returns the index the item ended up at. When sorted is set the index passed in is ignored, and
// otherwise an index outside the list means append. No notification is sent and the selection
// stays on the same items.
int Insert(HWND hwnd, ListState* s, int index, LPARAM lp, bool sorted) {
  DWORD st = Style(hwnd);
  Item item;
  // With strings lp points to the text and the data starts as 0; without them lp is itself the
  // data.
  if (HasStrings(st)) item.text = TextParam(lp);
  else item.data = static_cast<ULONG_PTR>(lp);
  if (sorted) index = SortedPosition(hwnd, s, item);
  else if (index < 0 || index > Count(s)) index = Count(s);
  s->items.insert(s->items.begin() + index, item);
  ShiftIndexes(s, index, 1);
  // Only now, because MeasureItem stores the height in the item at this index and so needs it in
  // the list.
  if (Variable(st)) MeasureItem(hwnd, s, index);
  Invalidate(hwnd);
  UpdateScroll(hwnd, s);
  return index;
}

// Returns the number of items left, or LB_ERR.
int Delete(HWND hwnd, ListState* s, int index) {
  if (!Valid(s, index)) return LB_ERR;
  // The owner is told while the item is still in place, so it can read it or release what its data
  // refers to.
  DeleteItemNotify(hwnd, s, index);
  if (!Valid(s, index)) return LB_ERR;  // the owner changed the list meanwhile
  s->items.erase(s->items.begin() + index);
  ShiftIndexes(s, index, -1);
  // Fewer items can lower the furthest top: ten rows with a page of 6 allow 4, nine rows only 3.
  s->top = std::clamp(s->top, 0, MaxTop(hwnd, s));
  Invalidate(hwnd);
  UpdateScroll(hwnd, s);
  return Count(s);
}

// The owner hears of every item before the list is emptied, and afterwards no row is selected,
// holds the caret or serves as anchor.
void Reset(HWND hwnd, ListState* s) {
  for (int i = 0; i < Count(s); ++i) DeleteItemNotify(hwnd, s, i);
  s->items.clear();
  s->top = 0;
  s->caret = s->anchor = s->cursel = -1;
  s->xOffset = 0;
  Invalidate(hwnd);
  UpdateScroll(hwnd, s);
}

// Searches from the item after start, wraps round and tries start itself last: with five items and
// start 3 the order is 4, 0, 1, 2, 3. A start outside the list counts as -1, which begins at item
// 0.
int Find(HWND hwnd, ListState* s, int start, LPARAM lp, bool exact) {
  int n = Count(s);
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  DWORD st = Style(hwnd);
  std::string text = HasStrings(st) ? TextParam(lp) : std::string();
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = s->items[static_cast<size_t>(i)];
    bool match;
    // Without strings the value itself is compared, so the exact flag makes no difference.
    if (!HasStrings(st)) match = it.data == static_cast<ULONG_PTR>(lp);
    else if (exact) match = CompareNoCase(it.text, text) == 0;
    else match = StartsWithNoCase(it.text, text);
    if (match) return i;
  }
  return LB_ERR;
}

void DrawItemText(HWND hwnd, ListState* s, HDC hdc, const Item& it, RECT r) {
  DWORD st = Style(hwnd);
  int x = r.left + 2;
  int y = r.top + ((r.bottom - r.top) - FontHeight(s->font)) / 2;
  if (st & LBS_USETABSTOPS) {
    std::vector<int> tabs = s->tabs;
    // With no stops set, one is assumed at eight average character widths.
    if (tabs.empty()) tabs.push_back(FontAverageWidth(s->font) * 8);
    // TabbedTextOut paints no background beyond its text, so the row is first filled with the
    // background colour by an empty opaque output.
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    // The last argument makes the stops count from the start of the text, so the columns move
    // along when the list is scrolled sideways.
    TabbedTextOut(hdc, x, y, it.text.c_str(), static_cast<int>(it.text.size()), static_cast<int>(tabs.size()),
                  tabs.data(), x);
  } else {
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &r, it.text.c_str(), static_cast<UINT>(it.text.size()), nullptr);
  }
}

// Also called with i = -1 for an empty owner-drawn list that has the focus. It may leave other
// colours in the device context, which Paint puts back after each row.
void PaintItem(HWND hwnd, ListState* s, HDC hdc, int i, HBRUSH bg, COLORREF textColor, COLORREF bkColor) {
  DWORD st = Style(hwnd);
  RECT r = ItemRect(hwnd, s, i);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  // A combo box's list never shows a focus mark on its rows.
  bool focusItem = s->focus && s->caret == i && !s->combo;
  // The check box is drawn by the list even when the row is owner-drawn; r.left then moves past
  // the strip, so the owner or the text gets only the rest.
  if (s->checkStyle && Valid(s, i)) {
    const Item& it = s->items[static_cast<size_t>(i)];
    RECT area{r.left, r.top, r.left + kCheckArea, r.bottom};
    FillRect(hdc, &area, bg);
    int box = 13;
    // The box is 13 pixels square and centred in the row: in a row of 16 it starts one pixel below
    // the top.
    RECT b{area.left + 1, area.top + ((area.bottom - area.top) - box) / 2, area.left + 1 + box, 0};
    b.bottom = b.top + box;
    UINT state = (it.check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK) |
                 (it.check ? DFCS_CHECKED : 0) | ((enabled && it.checkEnabled) ? 0 : DFCS_INACTIVE) | DFCS_FLAT;
    DrawFrameControl(hdc, &b, DFC_BUTTON, state);
    r.left += kCheckArea;
  }
  bool selected = IsSelected(hwnd, s, i);
  if (OwnerDraw(st)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = OwnerCtlType(s);
    dis.CtlID = OwnerCtlId(hwnd, s);
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focusItem ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = OwnerItemWindow(hwnd, s);
    dis.hDC = hdc;
    dis.rcItem = r;
    dis.itemData = Valid(s, i) ? s->items[static_cast<size_t>(i)].data : 0;
    // For the empty list the owner is asked to draw the focus alone, with the item id -1.
    if (!Valid(s, i)) {
      dis.itemID = static_cast<UINT>(-1);
      dis.itemAction = ODA_FOCUS;
    }
    HWND owner = OwnerWindow(hwnd, s);
    if (owner) SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (!Valid(s, i)) return;
  if (selected) {
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
  } else {
    SetTextColor(hdc, enabled ? textColor : GetSysColor(COLOR_GRAYTEXT));
    SetBkColor(hdc, bkColor);
  }
  DrawItemText(hwnd, s, hdc, s->items[static_cast<size_t>(i)], r);
  if (focusItem && ShowFocusCues(hwnd)) DrawFocusRect(hdc, &r);
}

void Paint(HWND hwnd, ListState* s, HDC hdc) {
  RECT c = Client(hwnd);
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  // For a drop-down the combo box is passed as the control, so its parent chooses the colours for
  // the list as well.
  HBRUSH bg = s->combo ? ControlBrush(s->combo, hdc, WM_CTLCOLORLISTBOX) : ControlBrush(hwnd, hdc, WM_CTLCOLORLISTBOX);
  // Read after ControlBrush, since the parent sets the colours of the device context while it
  // handles the colour message.
  COLORREF textColor = GetTextColor(hdc), bkColor = GetBkColor(hdc);
  FillRect(hdc, &c, bg);
  if (Count(s) == 0) {
    if (s->focus && OwnerDraw(Style(hwnd))) PaintItem(hwnd, s, hdc, -1, bg, textColor, bkColor);
    else if (s->focus && !s->combo && ShowFocusCues(hwnd)) {
      RECT f{0, 0, c.right, std::max(1, s->itemHeight)};
      DrawFocusRect(hdc, &f);
    }
  }
  for (int i = s->top; i < Count(s); ++i) {
    RECT r = ItemRect(hwnd, s, i);
    // The first row that starts below the client area ends the loop, so the cost depends on what
    // is visible and not on the length of the list.
    if (r.top >= c.bottom) break;
    PaintItem(hwnd, s, hdc, i, bg, textColor, bkColor);
    SetTextColor(hdc, textColor);
    SetBkColor(hdc, bkColor);
  }
  SelectObject(hdc, oldFont);
}

// Steps through unchecked and checked, and with a 3-state style also indeterminate, then starts
// over: 0, 1, 2, 0. A disabled check stays as it is and sends nothing. The caller must pass a
// valid index.
void ToggleCheck(HWND hwnd, ListState* s, int i) {
  Item& it = s->items[static_cast<size_t>(i)];
  if (!it.checkEnabled) return;
  UINT max = (s->checkStyle == BS_AUTO3STATE || s->checkStyle == BS_3STATE) ? 3 : 2;
  it.check = (it.check + 1) % max;
  InvalidateItem(hwnd, s, i);
  NotifyList(hwnd, s, CLBN_CHKCHANGE);
}

bool OnCheckBox(HWND hwnd, ListState* s, POINT pt, int* item) {
  if (!s->checkStyle) return false;
  bool outside;
  int i = ItemFromPoint(hwnd, s, pt, &outside);
  if (outside || !Valid(s, i)) return false;
  // The strip starts at the row's left edge, which includes the horizontal scroll offset, so it
  // follows the drawn box.
  RECT r = ItemRect(hwnd, s, i);
  *item = i;
  return pt.x >= r.left && pt.x < r.left + kCheckArea;
}

// A click or a caret move by the keyboard: the selection follows the
// selection model of the style and the modifier keys.
void SelectByUser(HWND hwnd, ListState* s, int i, bool shift, bool ctrl, bool keyboard) {
  DWORD st = Style(hwnd);
  // With LBS_NOSEL the caret still moves, but nothing is selected or scrolled.
  if (!Valid(s, i) || (st & LBS_NOSEL)) {
    if (Valid(s, i)) SetCaret(hwnd, s, i);
    return;
  }
  if (!Multi(st)) {
    SelectSingle(hwnd, s, i);
  } else if (st & LBS_EXTENDEDSEL) {
    // The range runs from the anchor, which stays put: with the anchor at 3, Shift to row 6
    // selects 3 to 6, and a later Shift to row 1 selects 1 to 3. Ctrl together with Shift adds the
    // range to what is already selected.
    if (shift) {
      if (s->anchor < 0) s->anchor = i;
      if (!ctrl) SelectRange(hwnd, s, 0, Count(s) - 1, false);
      SelectRange(hwnd, s, s->anchor, i, true);
    } else if (ctrl) {
      // Ctrl with a key only moves the caret; Ctrl with a click toggles the row and makes it the
      // anchor.
      if (!keyboard) {
        SelectRange(hwnd, s, i, i, !s->items[static_cast<size_t>(i)].selected);
        s->anchor = i;
      }
    } else {
      // Everything is cleared first, so a plain click or arrow key leaves exactly one row
      // selected.
      SelectRange(hwnd, s, 0, Count(s) - 1, false);
      SelectRange(hwnd, s, i, i, true);
      s->anchor = i;
    }
    SetCaret(hwnd, s, i);
  } else {  // LBS_MULTIPLESEL: clicks toggle, keys move the caret only
    if (!keyboard) SelectRange(hwnd, s, i, i, !s->items[static_cast<size_t>(i)].selected);
    s->anchor = i;
    SetCaret(hwnd, s, i);
  }
  EnsureVisible(hwnd, s, i);
}

void KeyDown(HWND hwnd, ListState* s, WPARAM vk) {
  DWORD st = Style(hwnd);
  if ((st & LBS_WANTKEYBOARDINPUT) && !s->combo) {
    HWND owner = OwnerWindow(hwnd, s);
    LRESULT r = owner ? SendMessage(owner, WM_VKEYTOITEM, MAKEWPARAM(vk, static_cast<WORD>(s->caret)),
                                    reinterpret_cast<LPARAM>(hwnd))
                      : -1;
    // The owner's answer decides: -2 means it has dealt with the key, an index of 0 or more
    // selects that row, and -1 lets the normal handling below go on.
    if (r == -2) return;
    if (r >= 0) {
      SelectByUser(hwnd, s, static_cast<int>(r), false, false, true);
      NotifySelChange(hwnd, s);
      return;
    }
  }
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = Count(s);
  // Without a caret, single selection starts from the selected row and multiple selection from row
  // 0.
  int cur = s->caret >= 0 ? s->caret : (Multi(st) ? 0 : s->cursel);
  int page = PageItems(hwnd, s);
  // Stays negative when no row is to be moved to, which the test after the switch rejects.
  int target = -2;
  switch (vk) {
    case VK_UP: target = cur < 0 ? 0 : std::max(cur - 1, 0); break;
    case VK_DOWN: target = cur < 0 ? 0 : std::min(cur + 1, n - 1); break;
    // Paging moves by one row less than a page, so one row stays in sight: with a page of 6, Page
    // Down takes row 10 to 15. A page of a single row gives a step of 0.
    case VK_PRIOR: target = std::max((cur < 0 ? 0 : cur) - (page - 1), 0); break;
    case VK_NEXT: target = std::min((cur < 0 ? 0 : cur) + (page - 1), n - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_LEFT:
    case VK_RIGHT:
      if (s->hExtent > 0) {
        // Sent as a scroll message so that the limits and the repaint in Scroll apply to the keys
        // too.
        SendMessage(hwnd, WM_HSCROLL, vk == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
      }
      return;
    case VK_SPACE:
      if (!Valid(s, s->caret)) return;
      // With check boxes the space bar changes the check and leaves the selection alone.
      if (s->checkStyle) {
        ToggleCheck(hwnd, s, s->caret);
        return;
      }
      if (st & LBS_MULTIPLESEL) {
        SelectRange(hwnd, s, s->caret, s->caret, !s->items[static_cast<size_t>(s->caret)].selected);
        NotifySelChange(hwnd, s);
      } else if (st & LBS_EXTENDEDSEL) {
        SelectByUser(hwnd, s, s->caret, shift, ctrl && !shift ? false : ctrl, false);
        NotifySelChange(hwnd, s);
      }
      return;
    default:
      return;
  }
  // In an empty list End and Page Down yield -1, so they are caught here.
  if (n == 0 || target < 0 || target >= n) return;
  int before = s->cursel;
  SelectByUser(hwnd, s, target, shift, ctrl, true);
  // A single selection list reports only a real change, such as not at Up on the first row; the
  // multiple kinds report after every caret key.
  if (Multi(st) || before != s->cursel) NotifySelChange(hwnd, s);
}

void CharTyped(HWND hwnd, ListState* s, WPARAM ch) {
  DWORD st = Style(hwnd);
  // Without strings there is nothing to search, so the owner may name the row through
  // WM_CHARTOITEM; a negative answer does nothing.
  if (!HasStrings(st)) {
    if ((st & LBS_WANTKEYBOARDINPUT) && !s->combo) {
      HWND owner = OwnerWindow(hwnd, s);
      LRESULT r = owner ? SendMessage(owner, WM_CHARTOITEM, MAKEWPARAM(ch, static_cast<WORD>(s->caret)),
                                      reinterpret_cast<LPARAM>(hwnd))
                        : -1;
      if (r >= 0) {
        SelectByUser(hwnd, s, static_cast<int>(r), false, false, true);
        NotifySelChange(hwnd, s);
      }
    }
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  // In multiple selection lists the space bar belongs to KeyDown, so it is not taken as typed
  // text.
  if (ch == ' ' && Multi(st)) return;
  DWORD now = GetTickCount();
  // A pause of more than a second starts a new word. The unsigned subtraction stays right when the
  // tick count wraps: 5 minus 0xFFFFFFFB is 10.
  if (now - s->typedAt > 1000) s->typed.clear();
  s->typedAt = now;
  s->typed.push_back(static_cast<char>(ch));
  // A repeated first letter steps through the items that start with it.
  int start = s->caret;
  // Find begins after its start, so one less lets the caret's own row match again while the word
  // grows. With the caret on 4 the search starts at 3 and tries row 4 first.
  if (s->typed.size() > 1) start = s->caret - 1;
  int found = Find(hwnd, s, start, reinterpret_cast<LPARAM>(s->typed.c_str()), false);
  // When the longer text matches nothing, only the last letter is kept and the search goes on past
  // the caret. With ball and bell, typing b selects ball; a second b finds no bb and moves on to
  // bell.
  if (found < 0 && s->typed.size() > 1) {
    s->typed.erase(0, s->typed.size() - 1);
    found = Find(hwnd, s, s->caret, reinterpret_cast<LPARAM>(s->typed.c_str()), false);
  }
  if (found < 0) return;
  int before = s->cursel;
  SelectByUser(hwnd, s, found, false, false, true);
  if (Multi(st) || before != s->cursel) NotifySelChange(hwnd, s);
}

void Scroll(HWND hwnd, ListState* s, bool vert, int code) {
  if (vert) {
    int page = PageItems(hwnd, s);
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    switch (code) {
      case SB_LINEUP: SetTop(hwnd, s, s->top - 1); break;
      case SB_LINEDOWN: SetTop(hwnd, s, s->top + 1); break;
      case SB_PAGEUP: SetTop(hwnd, s, s->top - page); break;
      case SB_PAGEDOWN: SetTop(hwnd, s, s->top + page); break;
      case SB_TOP: SetTop(hwnd, s, 0); break;
      // Count is past the last possible top; SetTop brings it down to MaxTop.
      case SB_BOTTOM: SetTop(hwnd, s, Count(s)); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        // The thumb position is asked for because the message itself carries only 16 bits, too few
        // for a list of more than 65535 items.
        GetScrollInfo(hwnd, SB_VERT, &si);
        SetTop(hwnd, s, si.nTrackPos);
        break;
    }
    return;
  }
  RECT c = Client(hwnd);
  // The offset is in pixels and ends where the right edge of the extent meets that of the client
  // area: an extent of 250 in a width of 100 allows 0 to 150.
  int maxX = std::max(0, s->hExtent - static_cast<int>(c.right));
  int x = s->xOffset;
  int step = FontAverageWidth(s->font);
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  switch (code) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= c.right; break;
    case SB_PAGERIGHT: x += c.right; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = maxX; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      GetScrollInfo(hwnd, SB_HORZ, &si);
      x = si.nTrackPos;
      break;
    default: return;
  }
  x = std::clamp(x, 0, maxX);
  if (x != s->xOffset) {
    s->xOffset = x;
    Invalidate(hwnd);
    UpdateScroll(hwnd, s);
  }
}

// Shrinks the window so that no row at the bottom is cut off, unless the style forbids it, the
// heights vary or the list belongs to a combo box.
void FitIntegralHeight(HWND hwnd, ListState* s) {
  DWORD st = Style(hwnd);
  if ((st & LBS_NOINTEGRALHEIGHT) || Variable(st) || s->inSize || s->combo) return;
  RECT c = Client(hwnd);
  int h = std::max(1, s->itemHeight);
  // A client height of 100 with 16 pixel rows leaves 4 over, and the window becomes 4 pixels
  // shorter. A height of one row or less is left alone, so the list never shrinks to nothing.
  int extra = c.bottom % h;
  if (extra == 0 || c.bottom <= h) return;
  RECT w;
  GetWindowRect(hwnd, &w);
  s->inSize = true;
  SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  s->inSize = false;
}

// The drop-down's mouse: it holds the capture while open, follows the
// pointer, and closes on a release over an item or a press outside.
bool DroppedMouse(HWND hwnd, ListState* s, UINT msg, LPARAM lp) {
  // Returns true when the message is used up; the ordinary mouse handlers then stop at once.
  // Messages it does not know return false.
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT c = Client(hwnd);
  bool inside = PtInRect(&c, pt) != 0;
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (!inside) return true;
      bool outside;
      int i = ItemFromPoint(hwnd, s, pt, &outside);
      // The row under the pointer becomes the selected one without a button being pressed and
      // without a notification.
      if (!outside && Valid(s, i) && i != s->cursel) {
        SelectSingle(hwnd, s, i);
        s->downInField = false;
      }
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (!inside) {
        POINT screen = pt;
        ClientToScreen(hwnd, &screen);
        RECT w;
        GetWindowRect(hwnd, &w);
        // Tested against the whole window, because a press outside the client area can still be on
        // the list's own scroll bar or border. Only a press beyond the window closes the list.
        if (!PtInRect(&w, screen)) {
          SendMessage(s->combo, NV_CB_CLOSELIST, FALSE, 0);
          return true;
        }
      }
      return true;
    case WM_LBUTTONUP: {
      // The release that ends the press on the combo box's field comes in here as well; it must
      // not close the list that this press has just opened.
      if (s->downInField && !inside) {
        s->downInField = false;
        return true;
      }
      if (!inside) return true;
      bool outside;
      int i = ItemFromPoint(hwnd, s, pt, &outside);
      if (!outside && Valid(s, i)) SelectSingle(hwnd, s, i);
      // TRUE marks a choice, where the other closings pass FALSE. A release inside the list but
      // below its last row also closes it, with the selection as it stands.
      SendMessage(s->combo, NV_CB_CLOSELIST, TRUE, 0);
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------------ window messages

LRESULT OnCreate(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  DWORD st = Style(hwnd);
  // The bar styles are noted now, because they can vanish from the window as soon as UpdateScroll
  // hides a bar.
  s->hadVScroll = (st & WS_VSCROLL) != 0;
  s->hadHScroll = (st & WS_HSCROLL) != 0;
  s->itemHeight = FontHeight(s->font);
  // Fixed owner-drawn lists ask for their one height here; variable ones ask for each item as
  // Insert adds it.
  if (OwnerDraw(st) && !Variable(st)) MeasureItem(hwnd, s, -1);
  UpdateScroll(hwnd, s);
  return 0;
}

LRESULT OnDestroy(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  // The owner gets its WM_DELETEITEM messages here, while the window and its items still exist.
  for (int i = 0; i < Count(s); ++i) DeleteItemNotify(hwnd, s, i);
  s->items.clear();
  return 0;
}

LRESULT OnSize(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  // Comes first because it may change the height again, and the steps after it should work with
  // the final size.
  FitIntegralHeight(hwnd, s);
  // A taller window shows more rows and so lowers the furthest top; without the clamp, empty space
  // would remain below the last item.
  s->top = std::clamp(s->top, 0, MaxTop(hwnd, s));
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
  return 0;
}

LRESULT OnPaint(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

LRESULT OnEraseBkgnd(HWND, ListState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  // Owner-drawn rows keep the height their owner gave. With check boxes a row is at least 14
  // pixels high, to hold the 13 pixel box.
  if (!OwnerDraw(Style(hwnd))) s->itemHeight = std::max(FontHeight(s->font), s->checkStyle ? 14 : 1);
  FitIntegralHeight(hwnd, s);
  UpdateScroll(hwnd, s);
  if (lp) Invalidate(hwnd);
  return 0;
}

LRESULT OnGetFont(HWND, ListState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnEnable(HWND hwnd, ListState*, UINT, WPARAM, LPARAM) {
  Invalidate(hwnd);
  return 0;
}

// Without these a dialog would use the arrow keys to move between controls, and the list would
// never see them.
LRESULT OnGetDlgCode(HWND, ListState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// Focus in and out: the caret's item (or the empty list's focus rectangle)
// repaints, and a list of its own tells its parent.
LRESULT OnFocus(HWND hwnd, ListState* s, UINT msg, WPARAM, LPARAM) {
  s->focus = msg == WM_SETFOCUS;
  InvalidateItem(hwnd, s, s->caret < 0 ? 0 : s->caret);
  if (Count(s) == 0) Invalidate(hwnd);
  if (!s->combo) NotifyList(hwnd, s, s->focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT OnLButtonDown(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->dropped && DroppedMouse(hwnd, s, msg, lp)) return 0;
  DWORD st = Style(hwnd);
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (!s->combo) SetFocus(hwnd);
  int box = -1;
  // A click on the box selects the row and toggles its check, ignoring Shift and Ctrl. It starts
  // no drag, so the selection is reported here and not on release.
  if (OnCheckBox(hwnd, s, pt, &box)) {
    int before = s->cursel;
    SelectByUser(hwnd, s, box, false, false, false);
    ToggleCheck(hwnd, s, box);
    if (Multi(st) || before != s->cursel) NotifySelChange(hwnd, s);
    return 0;
  }
  bool outside;
  int i = ItemFromPoint(hwnd, s, pt, &outside);
  if (outside && msg == WM_LBUTTONDOWN) {
    if (Count(s) == 0 || pt.y >= 0) {
      // Below the last item: nothing to select.
      if (pt.y >= ItemRect(hwnd, s, Count(s) - 1).bottom) return 0;
    }
  }
  if (Valid(s, i))
    SelectByUser(hwnd, s, i, (wp & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0,
                 (wp & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0, false);
  // A double-click ends here without tracking, so the release that follows it sends no selection
  // change.
  if (msg == WM_LBUTTONDBLCLK) {
    if (st & LBS_NOTIFY || s->combo) NotifyList(hwnd, s, LBN_DBLCLK);
    return 0;
  }
  // From here on the list follows the pointer, and LBN_SELCHANGE waits until OnLButtonUp.
  s->tracking = true;
  SetCapture(hwnd);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, ListState* s, UINT msg, WPARAM, LPARAM lp) {
  if (s->dropped && DroppedMouse(hwnd, s, msg, lp)) return 0;
  if (!s->tracking || GetCapture() != hwnd) return 0;
  DWORD st = Style(hwnd);
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT c = Client(hwnd);
  // Beyond the top or bottom edge each mouse message scrolls by one row, and ItemFromPoint then
  // gives the row nearest to the pointer.
  if (pt.y < 0) SetTop(hwnd, s, s->top - 1);
  else if (pt.y >= c.bottom) SetTop(hwnd, s, s->top + 1);
  bool outside;
  int i = ItemFromPoint(hwnd, s, pt, &outside);
  if (!Valid(s, i) || i == s->caret) return 0;
  if (!Multi(st)) SelectSingle(hwnd, s, i);
  else if (st & LBS_EXTENDEDSEL) {
    if (s->anchor < 0) s->anchor = i;
    // The whole range is built anew from the anchor at each step, so rows drop out again when the
    // pointer comes back. In an LBS_MULTIPLESEL list dragging changes nothing.
    SelectRange(hwnd, s, 0, Count(s) - 1, false);
    SelectRange(hwnd, s, s->anchor, i, true);
    SetCaret(hwnd, s, i);
  }
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, ListState* s, UINT msg, WPARAM, LPARAM lp) {
  if (s->dropped && DroppedMouse(hwnd, s, msg, lp)) return 0;
  if (!s->tracking) return 0;
  s->tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  // Sent after each click or drag, even if it ended on the row that was selected before.
  if (Count(s) > 0) NotifySelChange(hwnd, s);
  return 0;
}

LRESULT OnRButtonDown(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->dropped && DroppedMouse(hwnd, s, msg, lp)) return 0;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnCaptureChanged(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  // The drag ends without a notification when the capture goes elsewhere. In the normal release
  // OnLButtonUp has already cleared the flag.
  s->tracking = false;
  if (s->dropped && reinterpret_cast<HWND>(lp) != hwnd) {
    // Something else took the mouse: the drop-down closes as cancelled.
    SendMessage(s->combo, NV_CB_CLOSELIST, FALSE, 0);
  }
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  KeyDown(hwnd, s, wp);
  return 0;
}

LRESULT OnChar(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  CharTyped(hwnd, s, wp);
  return 0;
}

LRESULT OnScroll(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM) {
  Scroll(hwnd, s, msg == WM_VSCROLL, LOWORD(wp));
  return 0;
}

LRESULT OnMouseWheel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int delta = GET_WHEEL_DELTA_WPARAM(wp);
  // Stands if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // One notch is a delta of 120: with 3 lines a turn away from the user moves the top up by 3, and
  // the opposite turn moves it down by 3. SetTop keeps the result in range.
  SetTop(hwnd, s, s->top - delta * static_cast<int>(lines) / WHEEL_DELTA);
  return 0;
}

LRESULT OnSetRedraw(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
  // The bars are brought up to date once drawing is turned on again.
  if (wp) UpdateScroll(hwnd, s);
  return r;
}

// ------------------------------------------------------------------ items

LRESULT OnAddString(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  // The index -1 appends; with LBS_SORT the sorted position is used instead.
  return Insert(hwnd, s, -1, lp, (Style(hwnd) & LBS_SORT) != 0);
}

LRESULT OnInsertString(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(static_cast<LONG_PTR>(wp));
  // Both -1 and the current count append. Inserting at a given place never sorts, even in an
  // LBS_SORT list.
  if (i < -1 || i > Count(s)) return LB_ERR;
  return Insert(hwnd, s, i, lp, false);
}

LRESULT OnDeleteString(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  return Delete(hwnd, s, static_cast<int>(wp));
}

LRESULT OnResetContent(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  Reset(hwnd, s);
  return 0;
}

LRESULT OnGetCount(HWND, ListState* s, UINT, WPARAM, LPARAM) { return Count(s); }

// The buffer's size is not passed, so the caller must provide at least the length from
// LB_GETTEXTLEN plus one for the terminator. Without strings the item data is copied, and its size
// in bytes returned.
LRESULT OnGetText(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i) || !lp) return LB_ERR;
  const Item& it = s->items[static_cast<size_t>(i)];
  if (!HasStrings(Style(hwnd))) {
    memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
    return sizeof it.data;
  }
  memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
  return static_cast<LRESULT>(it.text.size());
}

LRESULT OnGetTextLen(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  return HasStrings(Style(hwnd)) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size())
                                 : sizeof(ULONG_PTR);
}

// LB_ERR is -1, so an item whose data is -1 cannot be told from a bad index by the result.
LRESULT OnGetItemData(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  return static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data);
}

LRESULT OnSetItemData(HWND, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  s->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
  return LB_OKAY;
}

LRESULT OnFindString(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  // The cast through LONG_PTR keeps a start of -1 negative.
  return Find(hwnd, s, static_cast<int>(static_cast<LONG_PTR>(wp)), lp, msg == LB_FINDSTRINGEXACT);
}

// Matches the beginning of the text. In multiple selection lists the found row is added to the
// selection; in both cases no notification is sent.
LRESULT OnSelectString(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = Find(hwnd, s, static_cast<int>(static_cast<LONG_PTR>(wp)), lp, false);
  if (i < 0) return LB_ERR;
  if (Multi(Style(hwnd))) {
    SelectRange(hwnd, s, i, i, true);
    SetCaret(hwnd, s, i);
  } else {
    SelectSingle(hwnd, s, i);
  }
  EnsureVisible(hwnd, s, i);
  return i;
}

// ------------------------------------------------------------------ selection

LRESULT OnSetCurSel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  if (Multi(Style(hwnd))) return LB_ERR;
  int i = static_cast<int>(static_cast<LONG_PTR>(wp));
  // Clearing the selection returns LB_ERR even though it succeeded, as Windows itself does.
  if (i == -1) {
    SelectSingle(hwnd, s, -1);
    return LB_ERR;
  }
  if (!Valid(s, i)) return LB_ERR;
  SelectSingle(hwnd, s, i);
  s->anchor = i;
  EnsureVisible(hwnd, s, i);
  return i;
}

LRESULT OnGetCurSel(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  // Multiple selection lists have no single current row, so the caret is reported.
  if (Multi(Style(hwnd))) return Valid(s, s->caret) ? s->caret : LB_ERR;
  return Valid(s, s->cursel) ? s->cursel : LB_ERR;
}

// Here lp is the index and wp the new state, and an index of -1 means all items. Only selecting
// one row moves the caret and the anchor; deselecting leaves them.
LRESULT OnSetSel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Multi(Style(hwnd))) return LB_ERR;
  int i = static_cast<int>(lp);
  if (i == -1) {
    SelectRange(hwnd, s, 0, Count(s) - 1, wp != 0);
    return 0;
  }
  if (!Valid(s, i)) return LB_ERR;
  SelectRange(hwnd, s, i, i, wp != 0);
  if (wp) {
    SetCaret(hwnd, s, i);
    s->anchor = i;
  }
  return 0;
}

LRESULT OnGetSel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  return IsSelected(hwnd, s, i) ? 1 : 0;
}

LRESULT OnGetSelCount(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  if (!Multi(Style(hwnd))) return LB_ERR;
  return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
}

// Writes at most max indexes in ascending order and returns how many were written; a null buffer
// gives 0.
LRESULT OnGetSelItems(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Multi(Style(hwnd))) return LB_ERR;
  auto* out = reinterpret_cast<int*>(lp);
  int max = static_cast<int>(wp), n = 0;
  for (int i = 0; i < Count(s) && n < max && out; ++i)
    if (s->items[static_cast<size_t>(i)].selected) out[n++] = i;
  return n;
}

LRESULT OnSelItemRange(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Multi(Style(hwnd))) return LB_ERR;
  // Both ends share one parameter, so they cannot exceed 65535; OnSelItemRangeEx takes full-size
  // indexes.
  SelectRange(hwnd, s, LOWORD(lp), HIWORD(lp), wp != 0);
  return 0;
}

LRESULT OnSelItemRangeEx(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Multi(Style(hwnd))) return LB_ERR;
  int first = static_cast<int>(wp), last = static_cast<int>(lp);
  // The order of the ends carries the meaning: 2, 5 selects rows 2 to 5, while 5, 2 deselects
  // them.
  if (first <= last) SelectRange(hwnd, s, first, last, true);
  else SelectRange(hwnd, s, last, first, false);
  return 0;
}

LRESULT OnSetAnchorIndex(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  // -1 is accepted and removes the anchor; the next Shift selection then sets a new one.
  if (!Valid(s, i) && i != -1) return LB_ERR;
  s->anchor = i;
  return 0;
}

LRESULT OnGetAnchorIndex(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->anchor; }

LRESULT OnSetCaretIndex(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  SetCaret(hwnd, s, i);
  // A nonzero lp moves the caret without scrolling to it.
  if (!lp) EnsureVisible(hwnd, s, i);
  return 0;
}

LRESULT OnGetCaretIndex(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  // A single selection list without a caret gives its selected row.
  return Multi(Style(hwnd)) ? s->caret : (s->caret >= 0 ? s->caret : s->cursel);
}

// ------------------------------------------------------------------ geometry

LRESULT OnGetTopIndex(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->top; }

LRESULT OnSetTopIndex(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  // Index 0 is accepted in an empty list, which is already at the top.
  if (!Valid(s, i) && !(i == 0 && Count(s) == 0)) return LB_ERR;
  SetTop(hwnd, s, i);
  return 0;
}

LRESULT OnGetItemRect(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r || (!Valid(s, i) && !(i == 0 && Count(s) == 0))) return LB_ERR;
  *r = ItemRect(hwnd, s, i);
  RECT c = Client(hwnd);
  // The caller gets the row's full width counted from 0, whatever the horizontal scroll position
  // is.
  r->left = 0;
  r->right = std::max<LONG>(c.right, s->hExtent);
  return 0;
}

LRESULT OnItemFromPoint(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  bool outside;
  int i = ItemFromPoint(hwnd, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, &outside);
  // The low word holds the nearest row and the high word is 1 when the point misses it, so both
  // parts have to be looked at.
  return MAKELONG(static_cast<WORD>(i), outside ? 1 : 0);
}

LRESULT OnSetItemHeight(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int h = LOWORD(lp);
  if (h <= 0 || h > 255) return LB_ERR;
  // A variable list sets the height of the one row in wp; otherwise wp is ignored and all rows
  // change, after which the window may be refitted.
  if (Variable(Style(hwnd))) {
    int i = static_cast<int>(wp);
    if (!Valid(s, i)) return LB_ERR;
    s->items[static_cast<size_t>(i)].height = h;
  } else {
    s->itemHeight = h;
    FitIntegralHeight(hwnd, s);
  }
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
  return 0;
}

LRESULT OnGetItemHeight(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  if (Variable(Style(hwnd))) {
    int i = static_cast<int>(wp);
    // An empty variable list answers with the default height; a bad index in a list with items is
    // an error.
    if (!Valid(s, i)) return Count(s) == 0 ? s->itemHeight : LB_ERR;
    return HeightOf(hwnd, s, i);
  }
  return s->itemHeight;
}

LRESULT OnSetHorizontalExtent(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  s->hExtent = static_cast<int>(wp);
  // A smaller extent can leave the offset too far right, so it is pulled back to the new limit.
  s->xOffset = std::clamp(s->xOffset, 0, std::max(0, s->hExtent - static_cast<int>(Client(hwnd).right)));
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
  return 0;
}

LRESULT OnGetHorizontalExtent(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->hExtent; }

LRESULT OnSetColumnWidth(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  s->columnWidth = static_cast<int>(wp);
  return 0;
}

LRESULT OnSetTabStops(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  // The old stops always go. A count of 0 leaves none, and DrawItemText falls back to its default
  // spacing.
  s->tabs.clear();
  int n = static_cast<int>(wp);
  auto* in = reinterpret_cast<const int*>(lp);
  int unit = FontAverageWidth(s->font);
  // Tab stops come in dialog template units (a quarter of the average width).
  if (n == 1 && in) {
    // A single value is a spacing to repeat: 32 units with an average width of 6 give 48, 96, 144
    // and so on, 32 stops in all.
    for (int k = 1; k <= 32; ++k) s->tabs.push_back(in[0] * unit * k / 4);
  } else {
    for (int k = 0; k < n && in; ++k) s->tabs.push_back(in[k] * unit / 4);
  }
  Invalidate(hwnd);
  return TRUE;
}

LRESULT OnSetLocale(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  LCID old = s->locale;
  // Only WM_COMPAREITEM uses this, as the locale passed to the owner.
  s->locale = static_cast<LCID>(wp);
  return old;
}

LRESULT OnGetLocale(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->locale; }

LRESULT OnInitStorage(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  // wp is the number of items about to be added, on top of those present; reserving changes no
  // index and no count.
  s->items.reserve(s->items.size() + wp);
  return static_cast<LRESULT>(s->items.capacity());
}

LRESULT OnGetListBoxInfo(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) { return PageItems(hwnd, s); }

// Owner-data lists and the directory listings are not offered.
LRESULT OnUnsupported(HWND, ListState*, UINT, WPARAM, LPARAM) { return LB_ERR; }

// ------------------------------------------------------------------ check list

LRESULT OnSetCheckStyle(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  UINT style = static_cast<UINT>(wp);
  if (style != 0 && style != BS_CHECKBOX && style != BS_AUTOCHECKBOX && style != BS_3STATE && style != BS_AUTO3STATE)
    return FALSE;
  // Style 0 turns the check boxes off; the items keep their check state.
  s->checkStyle = style;
  if (!OwnerDraw(Style(hwnd))) s->itemHeight = std::max(s->itemHeight, style ? 14 : 1);
  Invalidate(hwnd);
  return TRUE;
}

LRESULT OnGetCheckStyle(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->checkStyle; }

LRESULT OnSetCheck(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  UINT v = static_cast<UINT>(lp);
  // Anything beyond the three known states counts as checked, so 7 is stored as 1. Setting a check
  // from the program sends no CLBN_CHKCHANGE.
  if (v > BST_INDETERMINATE) v = BST_CHECKED;
  s->items[static_cast<size_t>(i)].check = v;
  InvalidateItem(hwnd, s, i);
  return 0;
}

LRESULT OnGetCheck(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  return s->items[static_cast<size_t>(i)].check;
}

LRESULT OnEnableCheck(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  // A disabled check cannot be toggled by mouse or space bar, but LB_NV_SETCHECK still changes it.
  s->items[static_cast<size_t>(i)].checkEnabled = lp != 0;
  InvalidateItem(hwnd, s, i);
  return 0;
}

LRESULT OnIsCheckEnabled(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return LB_ERR;
  return s->items[static_cast<size_t>(i)].checkEnabled ? 1 : 0;
}

LRESULT OnCheckFromPoint(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  bool outside;
  int i = ItemFromPoint(hwnd, s, pt, &outside);
  // 0xFFFF in the low word means no row is there; otherwise the high word tells whether the point
  // is on the check box strip.
  if (outside || !Valid(s, i)) return MAKELONG(0xFFFF, 0);
  int box = -1;
  bool on = OnCheckBox(hwnd, s, pt, &box);
  return MAKELONG(static_cast<WORD>(i), on ? 1 : 0);
}

// ------------------------------------------------------------------ the combo box's list

LRESULT OnSetCombo(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  s->combo = reinterpret_cast<HWND>(wp);
  // A combo box's list has no owner to ask while it is made: the combo
  // box's parent measures its items now.
  DWORD st = Style(hwnd);
  if (s->combo && OwnerDraw(st) && !Variable(st)) MeasureItem(hwnd, s, -1);
  return 0;
}

LRESULT OnSetDropped(HWND, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  s->dropped = wp != 0;
  s->downInField = lp != 0;
  // A drag begun before the list opened or closed must not go on in the new state.
  s->tracking = false;
  return 0;
}

// Several messages share a handler, such as both scroll directions, gaining and losing the focus,
// and the two ways of finding a string; those handlers tell them apart by msg.
constexpr auto kListBoxMap = MakeMessageMap<ListState>({
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_ENABLE, OnEnable},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_RBUTTONDOWN, OnRButtonDown},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_VSCROLL, OnScroll},
    {WM_HSCROLL, OnScroll},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_SETREDRAW, OnSetRedraw},
    {LB_ADDSTRING, OnAddString},
    {LB_INSERTSTRING, OnInsertString},
    {LB_DELETESTRING, OnDeleteString},
    {LB_RESETCONTENT, OnResetContent},
    {LB_GETCOUNT, OnGetCount},
    {LB_GETTEXT, OnGetText},
    {LB_GETTEXTLEN, OnGetTextLen},
    {LB_GETITEMDATA, OnGetItemData},
    {LB_SETITEMDATA, OnSetItemData},
    {LB_FINDSTRING, OnFindString},
    {LB_FINDSTRINGEXACT, OnFindString},
    {LB_SELECTSTRING, OnSelectString},
    {LB_SETCURSEL, OnSetCurSel},
    {LB_GETCURSEL, OnGetCurSel},
    {LB_SETSEL, OnSetSel},
    {LB_GETSEL, OnGetSel},
    {LB_GETSELCOUNT, OnGetSelCount},
    {LB_GETSELITEMS, OnGetSelItems},
    {LB_SELITEMRANGE, OnSelItemRange},
    {LB_SELITEMRANGEEX, OnSelItemRangeEx},
    {LB_SETANCHORINDEX, OnSetAnchorIndex},
    {LB_GETANCHORINDEX, OnGetAnchorIndex},
    {LB_SETCARETINDEX, OnSetCaretIndex},
    {LB_GETCARETINDEX, OnGetCaretIndex},
    {LB_GETTOPINDEX, OnGetTopIndex},
    {LB_SETTOPINDEX, OnSetTopIndex},
    {LB_GETITEMRECT, OnGetItemRect},
    {LB_ITEMFROMPOINT, OnItemFromPoint},
    {LB_SETITEMHEIGHT, OnSetItemHeight},
    {LB_GETITEMHEIGHT, OnGetItemHeight},
    {LB_SETHORIZONTALEXTENT, OnSetHorizontalExtent},
    {LB_GETHORIZONTALEXTENT, OnGetHorizontalExtent},
    {LB_SETCOLUMNWIDTH, OnSetColumnWidth},
    {LB_SETTABSTOPS, OnSetTabStops},
    {LB_SETLOCALE, OnSetLocale},
    {LB_GETLOCALE, OnGetLocale},
    {LB_INITSTORAGE, OnInitStorage},
    {LB_GETLISTBOXINFO, OnGetListBoxInfo},
    {LB_SETCOUNT, OnUnsupported},
    {LB_DIR, OnUnsupported},
    {LB_ADDFILE, OnUnsupported},
    {LB_NV_SETCHECKSTYLE, OnSetCheckStyle},
    {LB_NV_GETCHECKSTYLE, OnGetCheckStyle},
    {LB_NV_SETCHECK, OnSetCheck},
    {LB_NV_GETCHECK, OnGetCheck},
    {LB_NV_ENABLECHECK, OnEnableCheck},
    {LB_NV_ISCHECKENABLED, OnIsCheckEnabled},
    {LB_NV_CHECKFROMPOINT, OnCheckFromPoint},
    {NV_LB_SETCOMBO, OnSetCombo},
    {NV_LB_SETDROPPED, OnSetDropped},
});

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ListState* s = Lifecycle<ListState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kListBoxMap.Dispatch(hwnd, s, msg, wp, lp);
}

// Answers the messages in which a drop-down differs from a list of its own and leaves the rest to
// ListBoxProc, so both window classes use the same state and handlers.
LRESULT CALLBACK ComboLBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // The drop-down never takes the activation from the window of its combo box.
      return MA_NOACTIVATE;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
  }
  return ListBoxProc(hwnd, msg, wp, lp);
}

}  // namespace nv::controls

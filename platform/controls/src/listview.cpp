// The list-view control in report form: rows of items and sub-items under a
// header control, a selection kept as index ranges, a focused item, keys,
// type-ahead, in-place label editing, scrolling by rows, and custom draw.
//
// With LVS_OWNERDATA the control stores nothing per row: it knows the count
// and the selection ranges and asks the parent for every cell it paints
// (LVN_GETDISPINFO), after telling it which rows are about to be asked for
// (LVN_ODCACHEHINT). Rows are painted only where the update region needs
// them, so a list of millions costs what its visible page costs.
//
// Every index a caller passes is checked against the count first; an index
// past the end, a column that does not exist, or a sub-item past the columns
// is refused and changes nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <win/commctrl_listview.h>
#include <win/commctrl_tooltip.h>

#include "controls_internal.h"
#include "message_map.h"
#include "notify.h"
#include "range_set.h"

namespace nv::controls {

namespace {

// Added on both sides of the text: SetColumnWidth and FitEdit add it twice to a measured width,
// and DrawCell deflates the text rectangle by it. The three have to use the same value, or an
// autosized column would cut its widest text short with an ellipsis.
constexpr int kTextPad = 6;       // space left and right of a cell's text
constexpr int kTypeAheadMs = 1000;  // a pause longer than this starts a new search
constexpr size_t kCellChars = 1024; // buffer offered to the parent per cell

// One value in a row. The image here counts for sub-items only; the image of column 0 is
// Item::image, which is where CellOf and SetItem look for it.
struct Cell {
  std::string text;
  bool callback = false;  // the parent supplies the text
  int image = I_IMAGENONE;
};

// A row of a list that stores its items. Selection and focus are kept out of it, in ListState, so
// inserting or deleting a row has to shift those indices separately.
struct Item {
  std::vector<Cell> cells;  // one per column that has been given a value
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;  // bits other than selection and focus
  int indent = 0;
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int image = -1;
};

// Everything one list window knows. Several fields hold row indices (sel, focus, anchor, editItem,
// the hint range), and code that inserts, removes or truncates rows has to move or drop them along
// with the rows. For the single indices -1 means none. The state goes away with the window, so
// after any notification the code checks IsWindow before touching it again.
struct ListState {
  HWND header = nullptr;
  std::vector<Column> columns;
  std::vector<Item> items;  // empty with LVS_OWNERDATA
  int ownerCount = 0;       // the count with LVS_OWNERDATA
  // Selected rows as ranges, so selecting a million adjacent rows is one entry. It is the only
  // record of selection; Item::state never carries that bit.
  RangeSet sel;
  int focus = -1;
  // The fixed end of a Shift selection. A plain or Ctrl click moves it, while a Shift click leaves
  // it where it is.
  int anchor = -1;
  // Kept by UpdateScroll between 0 and count minus a page, so the last page is shown full whenever
  // there are enough rows.
  int top = 0;   // first row shown
  int xOff = 0;  // pixels scrolled to the right
  int itemHeight = 16;
  int headerHeight = 0;
  HFONT font = nullptr;
  HIMAGELIST normalImages = nullptr, smallImages = nullptr, stateImages = nullptr;
  DWORD ex = 0;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  bool focused = false;
  // Label edit.
  HWND edit = nullptr;
  // Moves with its row when rows above it are inserted or deleted, so the text ends up in the item
  // whose edit was begun.
  int editItem = -1;
  // Set while EndEdit runs. The parent's handler may take the focus away from the editor, which
  // calls EndEdit again; the flag turns that inner call into nothing.
  bool ending = false;
  int pendingEdit = -1;  // item whose label a slow second click will edit
  // Type-ahead.
  std::string typed;
  DWORD typedAt = 0;
  // The rows the parent was last told to prepare.
  int hintFrom = -1, hintTo = -1;
  // While a paint runs: the header's column rectangles (unscrolled), read
  // once instead of once per row and cell.
  std::vector<RECT> paintColumns;
  // Switches ColumnRect from asking the header to reading paintColumns.
  bool painting = false;
  // LVS_EX_INFOTIP: the tip over the cell under the mouse.
  HWND tip = nullptr;
  int tipItem = -1, tipSub = 0;
  // Lives in the state because the tooltip is handed a pointer to it, which must outlast the
  // notification that filled it.
  std::string tipText;
};

// Read from the window style at each call. The style decides where the count and the cells come
// from, so code that indexes `items` has to test it first.
bool OwnerData(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDATA) != 0; }
int Count(HWND hwnd, ListState* s) {
  return OwnerData(hwnd) ? s->ownerCount : static_cast<int>(s->items.size());
}
bool ValidItem(HWND hwnd, ListState* s, int i) { return i >= 0 && i < Count(hwnd, s); }
int ColumnCount(ListState* s) { return static_cast<int>(s->columns.size()); }
// A sub-item exists when its column does; a list without columns still has
// its items' labels.
bool ValidSub(ListState* s, int sub) { return sub >= 0 && sub < std::max(1, ColumnCount(s)); }

// The whole client area, header included; the rows begin at RowsTop.
RECT Client(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}
int RowsTop(ListState* s) { return s->headerHeight; }
// Zero when the window is lower than its header. PageRows rounds its quotient down but gives at
// least 1, and ShownRows rounds up: with 100 pixels and 16-pixel rows a page is 6 rows and 7 are
// shown, the last one cut off.
int RowsHeight(HWND hwnd, ListState* s) { return std::max(0, static_cast<int>(Client(hwnd).bottom) - RowsTop(s)); }
// Rows wholly visible.
int PageRows(HWND hwnd, ListState* s) { return std::max(1, RowsHeight(hwnd, s) / s->itemHeight); }
// Rows at least partly visible.
int ShownRows(HWND hwnd, ListState* s) { return (RowsHeight(hwnd, s) + s->itemHeight - 1) / s->itemHeight; }
// A client coordinate, also for rows out of view: rows above the top one get a y above the
// header's lower edge, possibly negative, so callers clip.
int RowTop(ListState* s, int i) { return RowsTop(s) + (i - s->top) * s->itemHeight; }

COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT ? GetSysColor(sys) : c; }

// ------------------------------------------------------------------ columns
RECT ColumnRect(ListState* s, int col) {
  // Returns left and right in client coordinates with the scroll offset taken off; top and bottom
  // stay 0 for the caller to fill. A column the header cannot answer for gives an empty rectangle,
  // which painting skips and hit testing never matches.
  RECT r{};
  if (s->painting) {
    // A handler may add columns while the paint runs. They are not in the cached list yet and so
    // come out empty until the next paint.
    if (col < 0 || static_cast<size_t>(col) >= s->paintColumns.size()) return RECT{};
    r = s->paintColumns[static_cast<size_t>(col)];
    return RECT{r.left - s->xOff, 0, r.right - s->xOff, 0};
  }
  if (!s->header || !SendMessage(s->header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r)))
    return RECT{};
  return RECT{r.left - s->xOff, 0, r.right - s->xOff, 0};
}

// The right edge of the rightmost column, not a sum. The user can drag columns into another order,
// so the last index need not be the rightmost, and every column is looked at. The offset
// ColumnRect took off is added back, which makes the result independent of scrolling.
int TotalWidth(ListState* s) {
  int w = 0;
  for (int c = 0; c < ColumnCount(s); ++c) {
    RECT r = ColumnRect(s, c);
    w = std::max<int>(w, r.right + s->xOff);
  }
  return w;
}

// Both sizes stay 0 without a small image list, so callers can add the width without asking first.
int SmallImageWidth(ListState* s, int* cy = nullptr) {
  int cx = 0, h = 0;
  if (s->smallImages) ImageList_GetIconSize(s->smallImages, &cx, &h);
  if (cy) *cy = h;
  return cx;
}

// Measures with the font the rows are drawn in. The old font goes back before the DC is released,
// so the list's font is not left selected in it.
int TextWidth(HWND hwnd, HFONT font, const std::string& text) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(font));
  SIZE sz{};
  GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return sz.cx;
}

// ------------------------------------------------------------------ notifications
LRESULT NotifyCode(HWND hwnd, UINT code) {
  NMHDR hdr{};
  return SendNotification(hwnd, &hdr, code);
}

// For a press on empty space callers pass -1 as item and sub-item. GetKeyState has its high bit
// set while a key is down, which makes the value negative.
LRESULT NotifyItemActivate(HWND hwnd, UINT code, int item, int sub, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= LVKF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= LVKF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) nm.uKeyFlags |= LVKF_ALT;
  return SendNotification(hwnd, &nm.hdr, code);
}

// Gives 0 for owner data and for an index outside the list, so a notice about item -1 can be built
// without a special case.
LPARAM ParamOf(HWND hwnd, ListState* s, int i) {
  return !OwnerData(hwnd) && ValidItem(hwnd, s, i) ? s->items[static_cast<size_t>(i)].param : 0;
}

// Item -1 means every row. Callers pass only the selection and focus bits as the two states.
void NotifyItemChanged(HWND hwnd, ListState* s, int i, UINT oldState, UINT newState) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = ParamOf(hwnd, s, i);
  SendNotification(hwnd, &nm.hdr, LVN_ITEMCHANGED);
}

void NotifyOdStateChanged(HWND hwnd, int from, int to, UINT oldState, UINT newState) {
  NMLVODSTATECHANGE nm{};
  nm.iFrom = from;
  nm.iTo = to;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  SendNotification(hwnd, &nm.hdr, LVN_ODSTATECHANGED);
}

// What the parent says a cell shows. `text` and `image` say what to ask.
struct CellValue {
  std::string text;
  int image = I_IMAGENONE;
};

// Asks for one cell with LVN_GETDISPINFO. Image starts as I_IMAGENONE, so a parent that leaves it
// alone gets no picture. The handler may do anything, even destroy the list, so callers that go on
// using the window check it afterwards.
CellValue AskParent(HWND hwnd, ListState* s, int i, int sub, bool text, bool image) {
  CellValue v;
  char buf[kCellChars];
  buf[0] = 0;
  NMLVDISPINFOA nm{};
  nm.item.mask = (text ? LVIF_TEXT : 0) | (image ? LVIF_IMAGE : 0);
  nm.item.iItem = i;
  nm.item.iSubItem = sub;
  nm.item.pszText = buf;
  nm.item.cchTextMax = static_cast<int>(sizeof buf);
  nm.item.lParam = ParamOf(hwnd, s, i);
  nm.item.iImage = I_IMAGENONE;
  SendNotification(hwnd, &nm.hdr, LVN_GETDISPINFOA);
  // The parent may copy into the buffer or point at its own text.
  if (text && nm.item.pszText && nm.item.pszText != LPSTR_TEXTCALLBACK) {
    const char* p = nm.item.pszText;
    // The offered buffer is read with a limit in case the parent filled it without a terminator.
    // Text the parent points at itself has no known size and must end in a zero.
    size_t n = p == buf ? strnlen(buf, sizeof buf) : strlen(p);
    v.text.assign(p, n);
  }
  if (image) v.image = nm.item.iImage;
  return v;
}

bool WantsImage(ListState* s, int sub) { return sub == 0 ? s->smallImages != nullptr : (s->ex & LVS_EX_SUBITEMIMAGES) != 0; }

// The one source of a cell's text and image, used by painting, editing, searching, measuring, tips
// and LVM_GETITEM. In a stored list the row must be valid, as `items` is indexed without a check;
// a column the row has no cell for reads as empty text and no image.
CellValue CellOf(HWND hwnd, ListState* s, int i, int sub) {
  if (OwnerData(hwnd)) return AskParent(hwnd, s, i, sub, true, WantsImage(s, sub));
  const Item& it = s->items[static_cast<size_t>(i)];
  CellValue v;
  const Cell* c = static_cast<size_t>(sub) < it.cells.size() ? &it.cells[static_cast<size_t>(sub)] : nullptr;
  int image = sub == 0 ? it.image : (c ? c->image : I_IMAGENONE);
  bool askText = c && c->callback;
  // The parent is asked for an image only if it would be drawn. Otherwise I_IMAGECALLBACK itself
  // stays in the result; it is negative, so DrawCell draws nothing for it.
  bool askImage = image == I_IMAGECALLBACK && WantsImage(s, sub);
  if (askText || askImage) {
    CellValue asked = AskParent(hwnd, s, i, sub, askText, askImage);
    if (askText) v.text = asked.text;
    if (askImage) image = asked.image;
  }
  if (c && !c->callback) v.text = c->text;
  v.image = image;
  return v;
}

// ------------------------------------------------------------------ scrolling
void InvalidateRows(HWND hwnd, ListState* s, int first, int last) {
  // Callers may pass a range far wider than the window, such as "from here to the count". It is
  // cut to the rows shown: with top 10 and 7 rows shown, 12 to 5000 becomes 12 to 16.
  int from = std::max(first, s->top);
  int to = std::min(last, s->top + ShownRows(hwnd, s) - 1);
  if (from > to) return;
  RECT c = Client(hwnd);
  RECT r{0, RowTop(s, from), c.right, std::min<LONG>(c.bottom, RowTop(s, to + 1))};
  InvalidateRect(hwnd, &r, TRUE);
}

void InvalidateAllRows(HWND hwnd, ListState* s) {
  RECT c = Client(hwnd);
  c.top = RowsTop(s);
  InvalidateRect(hwnd, &c, TRUE);
}

// Asks the header how high it wants to be and puts it over the rows, shifted left by the scroll
// offset. The resulting headerHeight is where the rows begin, so scroll ranges computed before
// this call may be out of date.
void PlaceHeader(HWND hwnd, ListState* s) {
  if (!s->header) return;
  RECT c = Client(hwnd);
  bool hidden = (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) != 0;
  RECT area{0, 0, c.right, c.bottom};
  WINDOWPOS wp{};
  HDLAYOUT layout{&area, &wp};
  SendMessage(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  s->headerHeight = hidden ? 0 : wp.cy;
  // Wide enough that the header still covers the window when scrolled fully right. With a
  // 300-pixel client, 500 pixels of columns and an offset of 100, the header starts at -100 and is
  // 800 wide, reaching well past the right edge.
  int width = std::max<int>(c.right + s->xOff, TotalWidth(s) + c.right);
  SetWindowPos(s->header, nullptr, -s->xOff, 0, width, wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

// Brings `top` and `xOff` into range and sets both scroll bars to match. Code that changes the
// count, the row height, the size or a column calls it, and SetTop and SetXOff store the wish
// first and let this clamp it.
void UpdateScroll(HWND hwnd, ListState* s) {
  int count = Count(hwnd, s);
  int page = PageRows(hwnd, s);
  // With 100 rows and a page of 6 the largest top is 94, showing rows 94 to 99. A list shorter
  // than a page stays at 0.
  s->top = std::clamp(s->top, 0, std::max(0, count - page));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(page), s->top, 0};
  // When everything fits, an empty range removes the scroll bar.
  if (count <= page) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  int cw = Client(hwnd).right;
  int total = TotalWidth(s);
  s->xOff = std::clamp(s->xOff, 0, std::max(0, total - cw));
  SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1), static_cast<UINT>(std::max(cw, 0)), s->xOff, 0};
  if (total <= cw) sh.nMax = 0, sh.nPage = 0;
  SetScrollInfo(hwnd, SB_HORZ, &sh, TRUE);
}

// The first pass clamps xOff, which PlaceHeader needs for the header's position.
void Relayout(HWND hwnd, ListState* s) {
  UpdateScroll(hwnd, s);
  PlaceHeader(hwnd, s);
  UpdateScroll(hwnd, s);  // the header's height changes the page
}

void EndEdit(HWND hwnd, ListState* s, bool commit);

// Shows `top` as the first row, moving the pixels already drawn and asking
// only for the rows that come into view.
void SetTop(HWND hwnd, ListState* s, int top) {
  int old = s->top;
  // UpdateScroll clamps the new value, so callers may pass a row before the first or past the
  // last. The comparison below is made after that, and scrolling at either end repaints nothing.
  s->top = top;
  UpdateScroll(hwnd, s);
  if (s->top == old) return;
  // The editor is a child window that would stay where it is while its row moves away, so the edit
  // is committed first.
  if (s->edit) EndEdit(hwnd, s, true);
  RECT area = Client(hwnd);
  area.top = RowsTop(s);
  // Positive moves the picture down. Going from row 10 to row 12 with 16-pixel rows gives -32: the
  // rows move up and two new ones are painted at the bottom.
  int dy = (old - s->top) * s->itemHeight;
  // A move of the whole area or more leaves no drawn pixel to reuse.
  if (std::abs(dy) < area.bottom - area.top)
    ScrollWindowEx(hwnd, 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
  else
    InvalidateRect(hwnd, &area, TRUE);
}

// The horizontal counterpart of SetTop. It repaints all rows, since the header has to be moved as
// well and each cell's place depends on the offset.
void SetXOff(HWND hwnd, ListState* s, int x) {
  int old = s->xOff;
  s->xOff = x;
  UpdateScroll(hwnd, s);
  if (s->xOff == old) return;
  if (s->edit) EndEdit(hwnd, s, true);
  PlaceHeader(hwnd, s);
  InvalidateAllRows(hwnd, s);
}

// Scrolls as little as needed: a row above the page becomes the first, a row below it the last.
// With top 0 and a page of 6, row 8 gives top 3, which shows rows 3 to 8.
bool EnsureVisible(HWND hwnd, ListState* s, int i, bool partialOk) {
  if (!ValidItem(hwnd, s, i)) return false;
  int page = PageRows(hwnd, s);
  if (i < s->top) {
    SetTop(hwnd, s, i);
  } else if (i >= s->top + page) {
    // With partialOk a row cut off by the lower edge counts as visible already.
    if (partialOk && i < s->top + ShownRows(hwnd, s)) return true;
    SetTop(hwnd, s, i - page + 1);
  }
  return true;
}

// ------------------------------------------------------------------ selection
UINT StateOfItem(HWND hwnd, ListState* s, int i) {
  // Puts together what is stored in three places: the range set, the focus index and the item's
  // other bits. Owner-data rows have only the first two.
  UINT st = 0;
  if (s->sel.contains(i)) st |= LVIS_SELECTED;
  if (i == s->focus) st |= LVIS_FOCUSED;
  if (!OwnerData(hwnd) && ValidItem(hwnd, s, i)) st |= s->items[static_cast<size_t>(i)].state;
  return st;
}

// Indices in `a` that are not in `b`, by one pass over both.
RangeSet Difference(const RangeSet& a, const RangeSet& b) {
  // An example: `a` is 2-9 and `b` is 4-5 and 8-12. The walk adds 2-3, goes on at 6, adds 6-7,
  // goes on at 13 and stops, as that is past 9.
  RangeSet out;
  auto j = b.begin();
  const auto bEnd = b.end();
  for (const RangeSet::Range& r : a) {
    // Wider than int because the code steps to one past a range's last index, which would overflow
    // if that were the largest int.
    int64_t from = r.first;
    while (j != bEnd && j->last < from) ++j;
    // A second iterator looks ahead while `j` stays put, because one range of `b` may also cut
    // into the next range of `a`.
    auto k = j;
    while (from <= r.last) {
      if (k == bEnd || k->first > r.last) {
        out.add(static_cast<int>(from), r.last);
        break;
      }
      if (k->first > from) out.add(static_cast<int>(from), k->first - 1);
      from = static_cast<int64_t>(k->last) + 1;
      ++k;
    }
  }
  return out;
}

// Makes `sel` and `focus` the selection and the focused item, telling the
// parent what changed and repainting the rows that did. Owned lists report
// each item; owner-data lists report single rows as LVN_ITEMCHANGED, runs of
// rows as LVN_ODSTATECHANGED, and a change scattered over many runs as one
// LVN_ITEMCHANGED for item -1 (every row).
void Commit(HWND hwnd, ListState* s, RangeSet sel, int focus) {
  // Both differences are taken before the old selection is moved away below.
  RangeSet removed = Difference(s->sel, sel);
  RangeSet added = Difference(sel, s->sel);
  int oldFocus = s->focus;
  if (removed.empty() && added.empty() && oldFocus == focus) return;
  // The state is complete before the first notice goes out, so a handler that asks the list for
  // its selection or focus gets the new answer. The old set is kept to fill in each notice's old
  // state.
  RangeSet old = std::move(s->sel);
  s->sel = std::move(sel);
  s->focus = focus;
  // Repaint the visible rows whose look changed.
  int first = s->top, last = std::min(Count(hwnd, s) - 1, s->top + ShownRows(hwnd, s));
  // Walks the visible rows instead of the changed ranges, which may cover millions of rows out of
  // sight.
  for (int i = first; i <= last; ++i)
    if (removed.contains(i) || added.contains(i) || i == oldFocus || i == focus) InvalidateRows(hwnd, s, i, i);

  auto before = [&](int i) {
    UINT st = 0;
    if (old.contains(i)) st |= LVIS_SELECTED;
    if (i == oldFocus) st |= LVIS_FOCUSED;
    return st;
  };
  auto after = [&](int i) { return (StateOfItem(hwnd, s, i) & (LVIS_SELECTED | LVIS_FOCUSED)); };
  if (!OwnerData(hwnd)) {
    // Selection and focus changes are merged into one set, so a row that both loses the selection
    // and gains the focus is reported once, with both bits. Moving from row 3 to row 7 sends two
    // notices, each going between none and selected plus focused.
    RangeSet changed = removed;
    for (const auto& r : added) changed.add(r.first, r.last);
    if (oldFocus >= 0 && oldFocus != focus) changed.add(oldFocus, oldFocus);
    if (focus >= 0 && oldFocus != focus) changed.add(focus, focus);
    for (const auto& r : changed)
      for (int i = r.first; i <= r.last && IsWindow(hwnd); ++i) NotifyItemChanged(hwnd, s, i, before(i), after(i));
    return;
  }
  // Rows already reported singly. Those notices carried the focus bit as well, so the loop at the
  // end skips them; a run reported by LVN_ODSTATECHANGED says nothing of the focus, so a focus
  // inside it still gets its own notice.
  RangeSet told;
  auto report = [&](const RangeSet& set, UINT oldSel, UINT newSel) {
    if (set.empty()) return;
    // The size counts ranges, not rows: 10-5000 is one run, while rows 3 and 7 alone are two.
    if (set.size() > 1) {
      NotifyItemChanged(hwnd, s, -1, oldSel, newSel);
      return;
    }
    const auto& r = set.front();
    if (r.first == r.last) {
      NotifyItemChanged(hwnd, s, r.first, before(r.first), after(r.first));
      told.add(r.first, r.first);
    } else {
      NotifyOdStateChanged(hwnd, r.first, r.last, oldSel, newSel);
    }
  };
  // What was deselected is reported before what was selected.
  report(removed, LVIS_SELECTED, 0);
  if (IsWindow(hwnd)) report(added, 0, LVIS_SELECTED);
  for (int f : {oldFocus, focus})
    if (f >= 0 && oldFocus != focus && !told.contains(f) && IsWindow(hwnd)) {
      NotifyItemChanged(hwnd, s, f, before(f), after(f));
      told.add(f, f);
    }
}

// The ends may come in either order. A negative first gives the empty set.
RangeSet Only(int first, int last) {
  RangeSet r;
  if (first >= 0) r.add(std::min(first, last), std::max(first, last));
  return r;
}

bool SingleSel(HWND hwnd) { return (StyleOf(hwnd) & LVS_SINGLESEL) != 0; }

// Makes row `i` selected or not and `focus` the focused item, when no other
// row's selection changes: the selection is edited in place and only the
// rows involved are repainted and reported, in the order Commit reports
// them. Flipping rows one by one in a selection of a million rows scattered
// over half a million ranges costs a few ranges per row this way, not a copy
// and a comparison of the whole selection.
void CommitRow(HWND hwnd, ListState* s, int i, bool select, int focus) {
  // The old state is read before the edit, because no copy of the old selection is kept as Commit
  // keeps one.
  bool was = s->sel.contains(i);
  int oldFocus = s->focus;
  bool selChanged = was != select;
  bool focusChanged = oldFocus != focus;
  if (!selChanged && !focusChanged) return;
  if (selChanged) {
    if (select)
      s->sel.add(i, i);
    else
      s->sel.remove(i, i);
  }
  s->focus = focus;
  // Only row i's selection changed, so the others' is what it was.
  auto before = [&](int r) {
    bool sel = r == i ? was : s->sel.contains(r);
    return (sel ? static_cast<UINT>(LVIS_SELECTED) : 0u) | (r == oldFocus ? static_cast<UINT>(LVIS_FOCUSED) : 0u);
  };
  // At most three entries: the row itself, the row losing the focus and the row gaining it. A row
  // may stand here twice, and the notice loop below skips repeats.
  int rows[3];
  int n = 0;
  if (selChanged) rows[n++] = i;
  if (focusChanged) {
    if (oldFocus >= 0) rows[n++] = oldFocus;
    if (focus >= 0) rows[n++] = focus;
  }
  for (int k = 0; k < n; ++k) InvalidateRows(hwnd, s, rows[k], rows[k]);
  // Owned lists report by index; owner data the selection first, then the focus.
  if (!OwnerData(hwnd)) std::sort(rows, rows + n);
  for (int k = 0; k < n; ++k) {
    if (std::find(rows, rows + k, rows[k]) != rows + k) continue;
    if (!IsWindow(hwnd)) return;
    NotifyItemChanged(hwnd, s, rows[k], before(rows[k]), StateOfItem(hwnd, s, rows[k]) & (LVIS_SELECTED | LVIS_FOCUSED));
  }
}

// LVM_SETITEMSTATE: item -1 stands for every item.
bool SetItemState(HWND hwnd, ListState* s, int i, UINT state, UINT mask) {
  // Only bits in the mask change. Selection and focus go through Commit or CommitRow, which notify
  // and repaint; the other bits are written to the stored item directly and only repainted.
  // Owner-data lists have no place for those other bits and ignore them.
  int count = Count(hwnd, s);
  if (i != -1 && !ValidItem(hwnd, s, i)) return false;
  int focus = s->focus;
  if (i == -1) {
    // Selecting all is ignored in a single-selection list, while clearing all works in both kinds.
    bool selectAll = (mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && !SingleSel(hwnd);
    bool clearAll = (mask & LVIS_SELECTED) && !(state & LVIS_SELECTED);
    RangeSet all = count > 0 ? Only(0, count - 1) : RangeSet{};
    // Only the focus can be taken from every item; no two items hold it.
    if ((mask & LVIS_FOCUSED) && !(state & LVIS_FOCUSED)) focus = -1;
    if (OwnerData(hwnd)) {
      // One notice for every row, as the parent keeps no rows either: the
      // states given, as if every row had had the opposite ones.
      bool changed = focus != s->focus || (selectAll && !(s->sel == all)) || (clearAll && !s->sel.empty());
      if (selectAll) s->sel = std::move(all);
      if (clearAll) s->sel.clear();
      s->focus = focus;
      if (!changed) return true;
      InvalidateAllRows(hwnd, s);
      UINT bits = mask & (LVIS_SELECTED | LVIS_FOCUSED);
      NotifyItemChanged(hwnd, s, -1, ~state & bits, state & bits);
      return true;
    }
    // Replaces just the masked bits in every stored item. The selection is then handed to Commit,
    // which reports each row that changed.
    UINT other = mask & ~static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED);
    for (Item& it : s->items) it.state = (it.state & ~other) | (state & other);
    if (other) InvalidateAllRows(hwnd, s);
    RangeSet sel = selectAll ? std::move(all) : clearAll ? RangeSet{} : s->sel;
    Commit(hwnd, s, std::move(sel), focus);
    return true;
  }
  if (mask & LVIS_FOCUSED) {
    if (state & LVIS_FOCUSED)
      focus = i;
    else if (focus == i)
      focus = -1;
  }
  UINT other = mask & ~static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED);
  if (other && !OwnerData(hwnd)) {
    Item& it = s->items[static_cast<size_t>(i)];
    UINT was = it.state;
    it.state = (it.state & ~other) | (state & other);
    if (was != it.state) InvalidateRows(hwnd, s, i, i);
  }
  // When the mask leaves the selection alone, the row's present state is passed on, so CommitRow
  // sees a change of focus only.
  bool select = (mask & LVIS_SELECTED) ? (state & LVIS_SELECTED) != 0 : s->sel.contains(i);
  if (select && (mask & LVIS_SELECTED) && SingleSel(hwnd)) {
    // Selecting in a single-selection list clears the others.
    Commit(hwnd, s, Only(i, i), focus);
    return true;
  }
  CommitRow(hwnd, s, i, select, focus);
  return true;
}

// Selects as a click or an arrow key does: `extend` from the anchor (Shift),
// `toggle` one item keeping the rest (Ctrl), otherwise the item alone.
void SelectFrom(HWND hwnd, ListState* s, int i, bool extend, bool toggle) {
  if (!ValidItem(hwnd, s, i)) return;
  // A single-selection list treats Shift and Ctrl clicks as plain ones.
  if (SingleSel(hwnd)) extend = toggle = false;
  RangeSet sel;
  if (extend) {
    // Without an anchor the range starts at the focused row, or at row 0 if there is none. The
    // anchor is then stored, so repeated Shift clicks pivot on it: from anchor 4, row 8 gives 4-8
    // and then row 2 gives 2-4.
    int anchor = ValidItem(hwnd, s, s->anchor) ? s->anchor : (s->focus >= 0 ? s->focus : 0);
    s->anchor = anchor;
    // Ctrl with Shift adds the range to what is already selected; Shift alone replaces it.
    if (toggle) sel = s->sel;
    sel.add(std::min(anchor, i), std::max(anchor, i));
  } else if (toggle) {
    s->anchor = i;
    // Goes through CommitRow so that flipping one row does not copy the whole selection.
    CommitRow(hwnd, s, i, !s->sel.contains(i), i);
    return;
  } else {
    sel.add(i, i);
    s->anchor = i;
  }
  Commit(hwnd, s, std::move(sel), i);
}

// ------------------------------------------------------------------ painting
struct Colors {
  COLORREF text;
  COLORREF bk;  // CLR_NONE: leave the background
};

// Draws one cell's image and text in `r` (already in list coordinates).
void DrawCell(HWND hwnd, ListState* s, HDC hdc, int i, int col, const RECT& cell, const Colors& colors, bool selectedLook,
              const Colors& selColors) {
  // Fetched before anything is drawn, as this may call the parent, which may destroy the window.
  CellValue v = CellOf(hwnd, s, i, col);
  if (!IsWindow(hwnd)) return;
  RECT r = cell;
  bool fullRow = (s->ex & LVS_EX_FULLROWSELECT) != 0;
  // Without full-row selection only the label of column 0 shows it.
  bool lit = selectedLook && (fullRow || col == 0);
  Colors use = lit ? selColors : colors;
  // Full-row selection fills the whole cell here. A lit label without full-row selection is filled
  // further down instead, once the icon's width is known.
  if (use.bk != CLR_NONE && (!lit || fullRow)) {
    HBRUSH b = CreateSolidBrush(use.bk);
    FillRect(hdc, &r, b);
    DeleteObject(b);
  }
  HIMAGELIST images = s->smallImages;
  int cy = 0;
  int cx = SmallImageWidth(s, &cy);
  bool showsImage = images && (col == 0 || (s->ex & LVS_EX_SUBITEMIMAGES));
  // Column 0 leaves room for an icon even when the item has none, which keeps the labels aligned.
  // Other columns give up the space only for an image they have.
  if (showsImage && (col == 0 || v.image >= 0)) {
    if (v.image >= 0 && v.image < ImageList_GetImageCount(images))
      ImageList_Draw(images, v.image, hdc, r.left + 2, r.top + (s->itemHeight - cy) / 2, ILD_NORMAL);
    // The text, the label highlight, the hit test and SubItemRect all begin at the icon's width
    // plus 2, so a change here has to be made there too.
    r.left += cx + 2;
  }
  if (lit && !fullRow && use.bk != CLR_NONE) {
    RECT label = r;
    // The highlight is as wide as the text and its padding, but stops at the column's edge.
    label.right = std::min<LONG>(r.right, r.left + TextWidth(hwnd, s->font, v.text) + 2 * kTextPad);
    HBRUSH b = CreateSolidBrush(use.bk);
    FillRect(hdc, &label, b);
    DeleteObject(b);
  }
  if (v.text.empty()) return;
  const Column* c = col < ColumnCount(s) ? &s->columns[static_cast<size_t>(col)] : nullptr;
  int just = c ? (c->fmt & LVCFMT_JUSTIFYMASK) : LVCFMT_LEFT;
  UINT align = just == LVCFMT_RIGHT ? DT_RIGHT : just == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  InflateRect(&r, -kTextPad, 0);
  SetTextColor(hdc, use.text);
  DrawText(hdc, v.text.c_str(), static_cast<int>(v.text.size()), &r,
           align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd, DWORD stage) {
  cd->nmcd.dwDrawStage = stage;
  return SendNotification(hwnd, &cd->nmcd.hdr, NM_CUSTOMDRAW);
}

// Draws a row in order: the item's custom-draw question, the cells from column 0 up, grid lines,
// focus rectangle, then the post-paint notice. `pre` is the parent's answer for the whole paint
// and decides whether it is asked about rows at all. Any notice may end the window, so each is
// followed by a check before the state is used again.
void PaintRow(HWND hwnd, ListState* s, HDC hdc, int i, LRESULT pre, const RECT& clip) {
  RECT c = Client(hwnd);
  int y = RowTop(s, i);
  int total = TotalWidth(s);
  RECT row{-s->xOff, y, std::max<LONG>(c.right, total - s->xOff), y + s->itemHeight};
  bool selected = s->sel.contains(i);
  // A list without the focus hides its selection unless LVS_SHOWSELALWAYS is set. The custom-draw
  // state below still says selected, as it uses the real selection.
  bool shown = selected && (s->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
  HFONT font = DrawingFont(s->font);
  // A default text background becomes CLR_NONE: the cell is not filled and keeps the background
  // PaintRows laid down.
  Colors normal{Resolve(s->text, COLOR_WINDOWTEXT), s->textBk == CLR_DEFAULT ? static_cast<COLORREF>(CLR_NONE) : s->textBk};
  Colors selColors{GetSysColor(s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT),
                   GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_3DFACE)};
  if (!IsWindowEnabled(hwnd)) normal.text = GetSysColor(COLOR_GRAYTEXT);

  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = hdc;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
  cd.nmcd.lItemlParam = ParamOf(hwnd, s, i);
  UINT itemState = (selected ? CDIS_SELECTED : 0) | (i == s->focus && s->focused ? CDIS_FOCUS : 0);
  LRESULT itemAnswer = 0;
  if (pre & CDRF_NOTIFYITEMDRAW) {
    SelectObject(hdc, font);
    cd.nmcd.rc = row;
    cd.nmcd.uItemState = itemState;
    cd.clrText = normal.text;
    // The handler is shown a real colour in place of CLR_NONE. Whatever stands in the structure
    // afterwards is used as the row's fill.
    cd.clrTextBk = normal.bk == CLR_NONE ? Resolve(s->bk, COLOR_WINDOW) : normal.bk;
    itemAnswer = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT);
    if (!IsWindow(hwnd) || (itemAnswer & CDRF_SKIPDEFAULT)) return;
    normal = {cd.clrText, cd.clrTextBk};
    // A handler that takes the selected state away draws the row as plain.
    if (!(cd.nmcd.uItemState & CDIS_SELECTED)) shown = false;
    // CDRF_NEWFONT means the handler selected its own font into the DC, so it is read back from
    // there and selected again for each cell.
    if (itemAnswer & CDRF_NEWFONT) font = static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
  }
  int cols = std::max(1, ColumnCount(s));
  for (int col = 0; col < cols; ++col) {
    RECT cell = ColumnCount(s) ? ColumnRect(s, col) : RECT{-s->xOff, 0, c.right, 0};
    cell.top = y;
    cell.bottom = y + s->itemHeight;
    // Cells of no width or outside the clip are left before their text is fetched, so an
    // owner-data parent is not asked for columns scrolled out of sight.
    if (cell.right <= cell.left || cell.right <= clip.left || cell.left >= clip.right) continue;
    Colors colors = normal;
    HFONT cellFont = font;
    // Selected anew for each cell, since the handler may have put a different font in for the cell
    // before.
    SelectObject(hdc, font);
    if ((pre & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYSUBITEMDRAW)) {
      cd.nmcd.rc = cell;
      cd.nmcd.uItemState = itemState;
      cd.iSubItem = col;
      cd.clrText = normal.text;
      cd.clrTextBk = normal.bk;
      LRESULT a = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
      if (!IsWindow(hwnd)) return;
      if (a & CDRF_SKIPDEFAULT) continue;
      colors = {cd.clrText, cd.clrTextBk};
      if (a & CDRF_NEWFONT) cellFont = static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
      // Back to 0 so that the item's post-paint notice does not carry the last column's number.
      cd.iSubItem = 0;
    }
    SelectObject(hdc, cellFont);
    // Saving the DC keeps the clip to this cell: IntersectClipRect can only shrink the region, and
    // without the restore the next cell would be clipped away.
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, cell.left, cell.top, cell.right, cell.bottom);
    DrawCell(hwnd, s, hdc, i, col, cell, colors, shown, selColors);
    if (!IsWindow(hwnd)) return;
    RestoreDC(hdc, saved);
  }
  if (s->ex & LVS_EX_GRIDLINES) {
    HBRUSH grid = GetSysColorBrush(COLOR_3DLIGHT);
    RECT h{row.left, row.bottom - 1, row.right, row.bottom};
    FillRect(hdc, &h, grid);
    for (int col = 0; col < ColumnCount(s); ++col) {
      RECT cell = ColumnRect(s, col);
      RECT v{cell.right - 1, row.top, cell.right, row.bottom};
      FillRect(hdc, &v, grid);
    }
  }
  if (i == s->focus && s->focused && ShowFocusCues(hwnd)) {
    RECT f = row;
    if (!(s->ex & LVS_EX_FULLROWSELECT) && ColumnCount(s)) {
      RECT c0 = ColumnRect(s, 0);
      f.left = c0.left;
      f.right = c0.right;
    }
    DrawFocusRect(hdc, &f);
  }
  if ((pre & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
    cd.nmcd.rc = row;
    cd.nmcd.uItemState = itemState;
    CustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT);
  }
}

// Tells an owner-data parent which rows the coming paint will ask for,
// unless it was told already: one notice per page shown.
void CacheHint(HWND hwnd, ListState* s) {
  // The hint covers the whole page shown even if one row is about to be painted, so small repaints
  // on the same page send nothing more. Scrolling from rows 0-20 to 1-21 sends a new one, because
  // 21 lies past the last hint.
  int count = Count(hwnd, s);
  if (!OwnerData(hwnd) || count == 0) return;
  int from = std::min(s->top, count - 1);
  int to = std::min(count - 1, s->top + ShownRows(hwnd, s) - 1);
  if (from < 0 || to < from) return;
  // The reset values -1 and -1 fail the second test for any real row, so resetting forces a new
  // hint.
  if (from >= s->hintFrom && to <= s->hintTo) return;
  s->hintFrom = from;
  s->hintTo = to;
  NMLVCACHEHINT nm{};
  nm.iFrom = from;
  nm.iTo = to;
  SendNotification(hwnd, &nm.hdr, LVN_ODCACHEHINT);
}

void PaintRows(HWND hwnd, ListState* s, HDC hdc);

void Paint(HWND hwnd, ListState* s, HDC hdc) {
  // Filled while `painting` is still false, so ColumnRect asks the header here. The offset is
  // added back to store unscrolled positions, which ColumnRect scrolls again on each read.
  s->paintColumns.resize(static_cast<size_t>(ColumnCount(s)));
  for (int col = 0; col < ColumnCount(s); ++col) {
    RECT r = ColumnRect(s, col);
    s->paintColumns[static_cast<size_t>(col)] = RECT{r.left + s->xOff, 0, r.right + s->xOff, 0};
  }
  s->painting = true;
  PaintRows(hwnd, s, hdc);
  // A handler may have destroyed the window (and its state) while painting.
  if (IsWindow(hwnd)) s->painting = false;
}

void PaintRows(HWND hwnd, ListState* s, HDC hdc) {
  RECT c = Client(hwnd);
  RECT clip{};
  // An empty clip ends the paint before the parent is told or asked anything.
  if (GetClipBox(hdc, &clip) == NULLREGION) return;
  clip.top = std::max<LONG>(clip.top, RowsTop(s));
  if (clip.top >= clip.bottom) return;
  // Keeps rows and custom drawing off the header's strip.
  IntersectClipRect(hdc, 0, RowsTop(s), c.right, c.bottom);
  HBRUSH bk = CreateSolidBrush(Resolve(s->bk, COLOR_WINDOW));
  FillRect(hdc, &clip, bk);
  DeleteObject(bk);
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);

  int count = Count(hwnd, s);
  int first = s->top + (clip.top - RowsTop(s)) / s->itemHeight;
  // The clip's bottom is exclusive, hence the minus 1. With rows starting at 20, 16 pixels high,
  // top 10 and a clip from 52 to 84, the rows are 12 and 13; without it row 14 would be included.
  int last = std::min(count - 1, s->top + (clip.bottom - 1 - RowsTop(s)) / s->itemHeight);
  // Sent ahead of the first custom-draw notice, so the parent can have the rows ready before any
  // handler or cell needs them.
  if (first <= last) CacheHint(hwnd, s);

  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = hdc;
  cd.nmcd.rc = c;
  LRESULT pre = CustomDraw(hwnd, &cd, CDDS_PREPAINT);
  if (!IsWindow(hwnd)) return;
  if (!(pre & CDRF_SKIPDEFAULT)) {
    // The update region may be rows apart (a focus moving from row 0 to row
    // 3): rows between them keep their pixels and are not asked for.
    for (int i = first; i <= last && IsWindow(hwnd); ++i) {
      RECT band{clip.left, RowTop(s, i), clip.right, RowTop(s, i + 1)};
      if (RectVisible(hdc, &band)) PaintRow(hwnd, s, hdc, i, pre, clip);
    }
  }
  if (!IsWindow(hwnd)) return;
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.rc = c;
    cd.nmcd.dwItemSpec = 0;
    CustomDraw(hwnd, &cd, CDDS_POSTPAINT);
  }
  SelectObject(hdc, oldFont);
}

void SetItemHeight(HWND hwnd, ListState* s) {
  int cy = 0;
  SmallImageWidth(s, &cy);
  // High enough for the font plus 2, the icon plus 1, and never below 14: a 13-pixel font with
  // 16-pixel icons gives 17. Never being 0 matters, because page sizes, hit tests and scrolling
  // divide by it.
  int h = std::max({FontHeight(s->font) + 2, cy + 1, 14});
  if (h != s->itemHeight) {
    s->itemHeight = h;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// ------------------------------------------------------------------ hit testing
int HitTest(HWND hwnd, ListState* s, LVHITTESTINFO* info, bool subItems) {
  // Finds the row by dividing the y distance by the row height and the column by the header's
  // rectangles. A point outside the client area or on the header gets only direction flags, which
  // may combine, for example above and to the left.
  RECT c = Client(hwnd);
  POINT pt = info->pt;
  info->flags = 0;
  info->iItem = -1;
  info->iSubItem = 0;
  if (pt.x < 0) info->flags |= LVHT_TOLEFT;
  if (pt.x >= c.right) info->flags |= LVHT_TORIGHT;
  if (pt.y < RowsTop(s)) info->flags |= LVHT_ABOVE;
  if (pt.y >= c.bottom) info->flags |= LVHT_BELOW;
  if (info->flags) return -1;
  int i = s->top + (pt.y - RowsTop(s)) / s->itemHeight;
  if (!ValidItem(hwnd, s, i)) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  int col = -1;
  for (int k = 0; k < ColumnCount(s); ++k) {
    RECT r = ColumnRect(s, k);
    if (pt.x >= r.left && pt.x < r.right) col = k;
  }
  if (ColumnCount(s) == 0) col = 0;
  bool fullRow = (s->ex & LVS_EX_FULLROWSELECT) != 0;
  if (col < 0 || (col > 0 && !fullRow && !subItems)) {
    // Reached beside the columns, or in a later column when only item hits are wanted without
    // full-row selection. A sub-item test still returns -1 but fills in the row, with -1 as its
    // column.
    info->flags = LVHT_NOWHERE;
    if (!subItems) return -1;
    info->iItem = i;
    info->iSubItem = col;
    return col < 0 ? -1 : i;
  }
  RECT r = ColumnCount(s) ? ColumnRect(s, col) : RECT{0, 0, c.right, 0};
  int cx = SmallImageWidth(s);
  bool hasImage = s->smallImages && (col == 0 || (s->ex & LVS_EX_SUBITEMIMAGES));
  // The icon zone ends where DrawCell starts the text.
  info->flags = hasImage && pt.x < r.left + cx + 2 ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  info->iItem = i;
  info->iSubItem = subItems ? col : 0;
  return i;
}

int HitAt(HWND hwnd, ListState* s, LPARAM lp, LVHITTESTINFO* info) {
  *info = LVHITTESTINFO{};
  // The halves are sign-extended, since a point left of or above the window comes as a large
  // unsigned word: 0xFFFF is -1.
  info->pt = {static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
  // Mouse presses use the sub-item test, so one in any column hits the row, with or without
  // full-row selection, and the caller learns which column it was.
  return HitTest(hwnd, s, info, true) >= 0 && ((info->flags & LVHT_ONITEM) || (s->ex & LVS_EX_FULLROWSELECT))
             ? info->iItem
             : -1;
}

// Rectangles of an item (LVIR_*) and of its sub-items.
bool SubItemRect(HWND hwnd, ListState* s, int i, int sub, int code, RECT* out) {
  // The row does not have to be in view. A row scrolled away gives a rectangle outside the client
  // area.
  if (!ValidItem(hwnd, s, i) || !ValidSub(s, sub)) return false;
  RECT c = Client(hwnd);
  int y = RowTop(s, i);
  RECT cell = ColumnCount(s) ? ColumnRect(s, sub) : RECT{-s->xOff, 0, c.right, 0};
  cell.top = y;
  cell.bottom = y + s->itemHeight;
  int cx = SmallImageWidth(s);
  bool hasImage = s->smallImages && (sub == 0 || (s->ex & LVS_EX_SUBITEMIMAGES));
  RECT icon{cell.left, cell.top, hasImage ? cell.left + cx + 2 : cell.left, cell.bottom};
  switch (code) {
    case LVIR_BOUNDS:
    case LVIR_SELECTBOUNDS:
      *out = cell;
      return true;
    case LVIR_ICON:
      *out = icon;
      return true;
    // In a column narrower than its icon the right edge is held at the icon's, which gives an
    // empty label, not an inverted one.
    case LVIR_LABEL:
      *out = RECT{icon.right, cell.top, std::max(icon.right, cell.right), cell.bottom};
      return true;
    default:
      return false;
  }
}

bool ItemRect(HWND hwnd, ListState* s, int i, int code, RECT* out) {
  if (!ValidItem(hwnd, s, i)) return false;
  // Bounds run over all columns. Select bounds do so only with full-row selection, and otherwise
  // mean column 0's cell.
  if (code == LVIR_BOUNDS || (code == LVIR_SELECTBOUNDS && (s->ex & LVS_EX_FULLROWSELECT))) {
    RECT c = Client(hwnd);
    int y = RowTop(s, i);
    int right = ColumnCount(s) ? TotalWidth(s) - s->xOff : c.right;
    *out = RECT{-s->xOff, y, right, y + s->itemHeight};
    return true;
  }
  if (code == LVIR_SELECTBOUNDS) code = LVIR_BOUNDS;
  return SubItemRect(hwnd, s, i, 0, code, out);
}

// ------------------------------------------------------------------ label edit
// The editor's own procedure: every editor is of the one edit class, so it
// outlives the edit it served and still sees the editor's last messages.
WNDPROC g_editClassProc = nullptr;

LRESULT CALLBACK EditRelayProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  // The list is found through the parent window. Once the list no longer names this window as its
  // editor, each message goes straight to the edit class; this is how the messages of its
  // destruction get through without ending the edit twice.
  HWND list = GetParent(edit);
  ListState* s = list ? StateOf<ListState>(list) : nullptr;
  WNDPROC base = g_editClassProc ? g_editClassProc : DefWindowProc;
  if (!s || s->edit != edit) return CallWindowProc(base, edit, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE:
      // In a dialog Enter and Escape would otherwise press the default or the cancel button and
      // never reach the editor.
      return CallWindowProc(base, edit, msg, wp, lp) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        // Enter commits and Escape cancels. EndEdit destroys this window, so nothing is passed on
        // to the class procedure afterwards.
        EndEdit(list, s, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == '\r' || wp == 27) return 0;  // handled on the key-down
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProc(base, edit, msg, wp, lp);
      // The edit class handles the message first, while its window still exists. Losing the focus
      // commits the text, as Enter does.
      if (IsWindow(list) && s->edit == edit) EndEdit(list, s, true);
      return r;
    }
    default:
      break;
  }
  return CallWindowProc(base, edit, msg, wp, lp);
}

std::string ItemText(HWND hwnd, ListState* s, int i, int sub) { return CellOf(hwnd, s, i, sub).text; }

// Widens the editor to its text; a window that refuses the new size keeps
// its own.
void FitEdit(HWND hwnd, ListState* s) {
  if (!s->edit) return;
  RECT r{};
  GetWindowRect(s->edit, &r);
  // The 4 is room beyond the text and its padding. With a label 100 wide starting at 20, text of
  // 150 and a client width of 300, the result is 166: at least the label's width and at most the
  // 280 left in the window.
  int want = TextWidth(hwnd, s->font, WindowText(s->edit)) + 2 * kTextPad + 4;
  RECT label{};
  SubItemRect(hwnd, s, s->editItem, 0, LVIR_LABEL, &label);
  want = std::max<int>(want, label.right - label.left);
  want = std::min<int>(want, Client(hwnd).right - label.left);
  if (want != r.right - r.left)
    SetWindowPos(s->edit, nullptr, 0, 0, want, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND EditLabel(HWND hwnd, ListState* s, int i) {
  // One editor at a time: the running edit is committed before the next one begins.
  if (s->edit) EndEdit(hwnd, s, true);
  if (!ValidItem(hwnd, s, i)) return nullptr;
  // The edited item becomes the selected and focused one, as a click on it
  // would make it: the parent finds the item whose label ends by the selection.
  SelectFrom(hwnd, s, i, false, false);
  // SelectFrom has notified the parent, which may have deleted the row or the whole window.
  if (!IsWindow(hwnd) || !ValidItem(hwnd, s, i)) return nullptr;
  EnsureVisible(hwnd, s, i, false);
  // Read after the selection change and the scroll, so the text and the label's place are the ones
  // now shown.
  std::string text = ItemText(hwnd, s, i, 0);
  RECT label{};
  SubItemRect(hwnd, s, i, 0, LVIR_LABEL, &label);
  // Created without WS_VISIBLE and shown only after the parent has agreed, so a refused edit is
  // not seen.
  HWND edit = CreateWindowEx(0, WC_EDIT, text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, label.left,
                             label.top, std::max<int>(label.right - label.left, 20), s->itemHeight + 2, hwnd, nullptr,
                             nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
  // Set before the parent is asked: LVM_GETEDITCONTROL answers from this field, and the relay
  // procedure acts only for the window named here.
  s->edit = edit;
  s->editItem = i;
  g_editClassProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditRelayProc)));
  // The parent may refuse, and may subclass the editor it finds through
  // LVM_GETEDITCONTROL while it is asked.
  NMLVDISPINFOA nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  nm.item.iItem = i;
  nm.item.pszText = text.data();
  nm.item.cchTextMax = static_cast<int>(text.size() + 1);
  nm.item.lParam = ParamOf(hwnd, s, i);
  nm.item.state = StateOfItem(hwnd, s, i);
  LRESULT refused = SendNotification(hwnd, &nm.hdr, LVN_BEGINLABELEDITA);
  if (!IsWindow(hwnd)) return nullptr;
  // The handler may itself have ended this edit or begun another one. The window is destroyed here
  // only if it is still the current editor; otherwise EndEdit has already done it.
  if (refused || s->edit != edit || !ValidItem(hwnd, s, i)) {
    if (s->edit == edit) {
      s->edit = nullptr;
      s->editItem = -1;
      DestroyWindow(edit);
    }
    return nullptr;
  }
  FitEdit(hwnd, s);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  return edit;
}

void EndEdit(HWND hwnd, ListState* s, bool commit) {
  // Finishes the edit for Enter, Escape, lost focus, scrolling, a new click or a removed row. The
  // order counts: read the text, ask the parent, store, clear the fields, then destroy the window.
  if (!s->edit || s->ending) return;
  s->ending = true;
  HWND edit = s->edit;
  int i = s->editItem;
  // Noted before the notice and the destruction, both of which can move the focus. Only if the
  // editor had it does the list take it back at the end.
  bool hadFocus = GetFocus() == edit;
  std::string text = WindowText(edit);
  NMLVDISPINFOA nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM;
  nm.item.iItem = i;
  nm.item.pszText = commit ? text.data() : nullptr;  // null: the edit was cancelled
  nm.item.cchTextMax = commit ? static_cast<int>(text.size() + 1) : 0;
  nm.item.lParam = ParamOf(hwnd, s, i);
  bool valid = ValidItem(hwnd, s, i);
  LRESULT accept = valid ? SendNotification(hwnd, &nm.hdr, LVN_ENDLABELEDITA) : 0;
  if (!IsWindow(hwnd)) return;
  // Stored only if the parent answers nonzero. An owner-data parent keeps the text itself, and a
  // cell whose text the parent supplies stays that way.
  if (commit && accept && ValidItem(hwnd, s, i) && !OwnerData(hwnd)) {
    Item& it = s->items[static_cast<size_t>(i)];
    if (it.cells.empty()) it.cells.resize(1);
    if (!it.cells[0].callback) it.cells[0].text = text;
  }
  // Cleared before DestroyWindow, so the WM_KILLFOCUS that the destruction may cause does not come
  // back here.
  s->edit = nullptr;
  s->editItem = -1;
  s->ending = false;
  if (IsWindow(edit)) DestroyWindow(edit);
  if (ValidItem(hwnd, s, i)) InvalidateRows(hwnd, s, i, i);
  if (hadFocus) SetFocus(hwnd);
}

// ------------------------------------------------------------------ keys
int FindText(HWND hwnd, ListState* s, int start, const std::string& text, bool partial, bool wrap) {
  // Returns the row or -1. With 5 rows, start 3 and wrapping, the order is 3, 4, 0, 1, 2; without
  // wrapping the search stops after 4. A start outside the list becomes 0, so stepping on from the
  // last row begins again at the top.
  int count = Count(hwnd, s);
  if (count == 0) return -1;
  if (start < 0 || start >= count) start = 0;
  if (OwnerData(hwnd)) {
    NMLVFINDITEMA nm{};
    nm.iStart = start;
    nm.lvfi.flags = LVFI_STRING | (partial ? LVFI_PARTIAL : 0) | (wrap ? LVFI_WRAP : 0);
    nm.lvfi.psz = text.c_str();
    // Owner data is one question to the parent, not a walk over every row. An answer outside the
    // count is taken as not found.
    LRESULT r = SendNotification(hwnd, &nm.hdr, LVN_ODFINDITEMA);
    return r >= 0 && r < Count(hwnd, s) ? static_cast<int>(r) : -1;
  }
  for (int n = 0; n < count; ++n) {
    int i = start + n;
    if (i >= count) {
      if (!wrap) break;
      i -= count;
    }
    std::string t = ItemText(hwnd, s, i, 0);
    if (partial ? StartsWithNoCase(t, text) : CompareNoCase(t, text) == 0) return i;
  }
  return -1;
}

void TypeAhead(HWND hwnd, ListState* s, char ch) {
  DWORD now = GetTickCount();
  if (s->typed.empty() && ch == ' ') return;  // space selects; it starts no search
  // Unsigned subtraction stays right when the tick count wraps round to 0.
  if (now - s->typedAt > static_cast<DWORD>(kTypeAheadMs)) s->typed.clear();
  s->typedAt = now;
  s->typed += ch;
  // The same key again steps through the items that begin with it.
  bool repeat = s->typed.find_first_not_of(s->typed[0]) == std::string::npos;
  std::string search = repeat ? s->typed.substr(0, 1) : s->typed;
  // A longer prefix starts at the focused row itself, so it stays put while it still matches:
  // typing "a" goes to "apple" and "ap" remains there. Pressing "a" again makes "aa", which is
  // searched as "a" from the next row on.
  int start = s->typed.size() == 1 || repeat ? s->focus + 1 : std::max(0, s->focus);
  int found = FindText(hwnd, s, start, search, true, true);
  if (found < 0) return;
  SelectFrom(hwnd, s, found, false, false);
  EnsureVisible(hwnd, s, found, false);
}

// The navigation keys only compute a target row, which the end of the method clamps, selects and
// scrolls to. The other keys act at once and return, so left, right and Enter work in an empty
// list too.
void KeyDown(HWND hwnd, ListState* s, WPARAM vk) {
  int count = Count(hwnd, s);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int page = PageRows(hwnd, s);
  int f = s->focus;
  int to = -1;
  switch (vk) {
    case VK_UP: to = f < 0 ? 0 : f - 1; break;
    case VK_DOWN: to = f < 0 ? 0 : f + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR: {
      // First to the top of the page, then a page further.
      to = f <= s->top ? f - (page - 1) : s->top;
      break;
    }
    case VK_NEXT: {
      int bottom = s->top + page - 1;
      to = f >= bottom ? f + (page - 1) : bottom;
      break;
    }
    case VK_SPACE:
      if (!ValidItem(hwnd, s, f)) return;
      if (ctrl)
        SelectFrom(hwnd, s, f, false, true);
      else
        SelectFrom(hwnd, s, f, shift, false);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      SetXOff(hwnd, s, s->xOff + (vk == VK_LEFT ? -1 : 1) * FontAverageWidth(s->font) * 2);
      return;
    case VK_F2:
      if ((StyleOf(hwnd) & LVS_EDITLABELS) && ValidItem(hwnd, s, f)) EditLabel(hwnd, s, f);
      return;
    case VK_RETURN:
      NotifyCode(hwnd, NM_RETURN);
      return;
    default:
      return;
  }
  // Needed before the clamp, whose upper bound would be -1 in an empty list.
  if (count == 0) return;
  // Takes care of Up on the first row, Down on the last and pages past either end.
  to = std::clamp(to, 0, count - 1);
  if (ctrl && !shift) {
    // The row's own selection is passed back unchanged, so Ctrl with an arrow moves the focus and
    // leaves the selection as it was.
    CommitRow(hwnd, s, to, s->sel.contains(to), to);  // the focus moves alone
  } else {
    SelectFrom(hwnd, s, to, shift, false);
  }
  EnsureVisible(hwnd, s, to, false);
}

// ------------------------------------------------------------------ columns
int HeaderFormat(int fmt) { return (fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING; }

// The header keeps width, order and title, and `columns` keeps format and image, so both need the
// same number of entries at the same indices. An index past the end appends; a missing width
// becomes 50.
int InsertColumn(HWND hwnd, ListState* s, int index, const LVCOLUMNA* col) {
  if (!col || index < 0) return -1;
  index = std::min(index, ColumnCount(s));
  HDITEMA hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH;
  hd.fmt = HeaderFormat((col->mask & LVCF_FMT) ? col->fmt : LVCFMT_LEFT);
  hd.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 50;
  if (col->mask & LVCF_TEXT) {
    hd.mask |= HDI_TEXT;
    hd.pszText = col->pszText;
  }
  if (col->mask & LVCF_ORDER) {
    hd.mask |= HDI_ORDER;
    hd.iOrder = col->iOrder;
  }
  // The header goes first: if it refuses, the list's own column array has not been touched and the
  // two still agree.
  if (SendMessage(s->header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd)) < 0) return -1;
  Column c;
  c.fmt = (col->mask & LVCF_FMT) ? col->fmt : LVCFMT_LEFT;
  if (col->mask & LVCF_IMAGE) c.image = col->iImage;
  s->columns.insert(s->columns.begin() + index, c);
  // Sub-items follow their columns.
  if (index > 0)
    for (Item& it : s->items)
      if (static_cast<size_t>(index) < it.cells.size()) it.cells.insert(it.cells.begin() + index, Cell{});
  Relayout(hwnd, s);
  InvalidateAllRows(hwnd, s);
  return index;
}

// Later cells move down one place with their columns. The checks come first, as `erase` needs an
// index that exists.
bool DeleteColumn(HWND hwnd, ListState* s, int index) {
  if (index < 0 || index >= ColumnCount(s)) return false;
  SendMessage(s->header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
  s->columns.erase(s->columns.begin() + index);
  for (Item& it : s->items)
    if (static_cast<size_t>(index) < it.cells.size()) it.cells.erase(it.cells.begin() + index);
  Relayout(hwnd, s);
  InvalidateAllRows(hwnd, s);
  return true;
}

int ColumnWidth(ListState* s, int index) {
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  return SendMessage(s->header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd)) ? hd.cxy : 0;
}

// Takes a width in pixels or one of the two autosize codes, which measure the cells first.
// OnNotify lays the list out again when the header reports the change.
bool SetColumnWidth(HWND hwnd, ListState* s, int index, int cx) {
  if (index < 0 || index >= ColumnCount(s)) return false;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int want = 0;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      char buf[256] = {};
      HDITEMA hd{};
      hd.mask = HDI_TEXT;
      hd.pszText = buf;
      hd.cchTextMax = sizeof buf;
      SendMessage(s->header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
      // Starts from the title, and the rows can only widen it. A title of 40 gives 40 + 12 + 6 =
      // 58; a widest cell of 70 raises it to 82, and a 16-pixel icon in column 0 to 100.
      want = TextWidth(hwnd, s->font, buf) + 2 * kTextPad + 6;
    }
    // Owner data has no rows to measure but the ones shown.
    int count = Count(hwnd, s);
    int from = OwnerData(hwnd) ? s->top : 0;
    int to = OwnerData(hwnd) ? std::min(count, s->top + ShownRows(hwnd, s)) : count;
    // Each row is fetched and measured, and cells with callback text ask the parent, so this costs
    // time in proportion to the rows walked.
    for (int i = from; i < to; ++i) want = std::max(want, TextWidth(hwnd, s->font, ItemText(hwnd, s, i, index)) + 2 * kTextPad);
    if (index == 0 && s->smallImages) want += SmallImageWidth(s) + 2;
    cx = want;
  }
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = std::max(0, cx);
  return SendMessage(s->header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd)) != 0;
}

// ------------------------------------------------------------------ items
void SetCell(Item& it, int sub, const char* text) {
  // Grows the row up to this column, and the cells skipped over stay empty. The caller has checked
  // that the column exists.
  if (it.cells.size() <= static_cast<size_t>(sub)) it.cells.resize(static_cast<size_t>(sub) + 1);
  Cell& c = it.cells[static_cast<size_t>(sub)];
  // LPSTR_TEXTCALLBACK is a marker, not a pointer to text, so it is compared and never read. Any
  // other text ends the callback state.
  c.callback = text == LPSTR_TEXTCALLBACK;
  c.text = c.callback ? std::string() : TextParam(reinterpret_cast<LPARAM>(text));
}

int InsertItem(HWND hwnd, ListState* s, const LVITEMA* lv) {
  // Refused for owner data, which has no rows to insert, and for a sub-item, since a row is made
  // through its column 0. An index past the end appends.
  if (!lv || OwnerData(hwnd) || lv->iSubItem != 0 || lv->iItem < 0) return -1;
  int at = std::min(lv->iItem, Count(hwnd, s));
  Item it;
  if (lv->mask & LVIF_TEXT) SetCell(it, 0, lv->pszText);
  if (lv->mask & LVIF_IMAGE) it.image = lv->iImage;
  if (lv->mask & LVIF_PARAM) it.param = lv->lParam;
  if (lv->mask & LVIF_INDENT) it.indent = lv->iIndent;
  UINT state = (lv->mask & LVIF_STATE) ? (lv->state & lv->stateMask) : 0;
  // Selection and focus are held back until the row exists, then set through SetItemState, which
  // notifies the parent and keeps single selection single.
  it.state = state & ~static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED);
  s->items.insert(s->items.begin() + at, std::move(it));
  // Every stored index at or after the new row moves up by one: inserting at 3 turns focus 5 into
  // 6. The value -1 is below any position and stays.
  s->sel.shift(at, 1);
  if (s->focus >= at) ++s->focus;
  if (s->anchor >= at) ++s->anchor;
  if (s->editItem >= at) ++s->editItem;
  UpdateScroll(hwnd, s);
  // The rows from here down have all moved, so all of them are repainted.
  InvalidateRows(hwnd, s, at, Count(hwnd, s));
  NMLISTVIEW nm{};
  nm.iItem = at;
  nm.lParam = s->items[static_cast<size_t>(at)].param;
  SendNotification(hwnd, &nm.hdr, LVN_INSERTITEM);
  // The insert handler may have destroyed the list or deleted the row again.
  if (IsWindow(hwnd) && (state & (LVIS_SELECTED | LVIS_FOCUSED)) && ValidItem(hwnd, s, at))
    SetItemState(hwnd, s, at, state, state & (LVIS_SELECTED | LVIS_FOCUSED));
  return at;
}

void ForgetRow(ListState* s, int i) {
  // Closes the gap a removed row leaves in the stored indices: those after it move down, and one
  // naming the row itself becomes -1. The cache hint is dropped because the same index now means
  // another row.
  s->sel.shift(i, -1);
  if (s->focus == i) s->focus = -1;
  else if (s->focus > i) --s->focus;
  if (s->anchor == i) s->anchor = -1;
  else if (s->anchor > i) --s->anchor;
  s->hintFrom = s->hintTo = -1;
}

bool DeleteItem(HWND hwnd, ListState* s, int i) {
  if (!ValidItem(hwnd, s, i)) return false;
  // Ended while the row still exists, so the parent gets its end-of-edit notice with the right
  // item.
  if (s->editItem == i) EndEdit(hwnd, s, false);
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.lParam = ParamOf(hwnd, s, i);
  // Sent before the row goes, so the parent can still read it, for example to free what lParam
  // points to.
  SendNotification(hwnd, &nm.hdr, LVN_DELETEITEM);
  // The handler may have deleted rows itself, so the index is checked again before the erase.
  if (!IsWindow(hwnd) || !ValidItem(hwnd, s, i)) return false;
  if (OwnerData(hwnd))
    --s->ownerCount;
  else
    s->items.erase(s->items.begin() + i);
  if (s->editItem > i) --s->editItem;
  ForgetRow(s, i);
  UpdateScroll(hwnd, s);
  // Runs one row past the new last one, which clears the place the old last row held.
  InvalidateRows(hwnd, s, i, Count(hwnd, s));
  return true;
}

bool DeleteAll(HWND hwnd, ListState* s) {
  if (s->edit) EndEdit(hwnd, s, false);
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // A nonzero answer means the parent wants no LVN_DELETEITEM for each row.
  bool quiet = SendNotification(hwnd, &nm.hdr, LVN_DELETEALLITEMS) != 0;
  if (!IsWindow(hwnd)) return false;
  if (!OwnerData(hwnd) && !quiet) {
    // The count is read again on each turn, because a handler may change the list.
    for (int i = 0; i < Count(hwnd, s) && IsWindow(hwnd); ++i) {
      NMLISTVIEW d{};
      d.iItem = i;
      d.lParam = s->items[static_cast<size_t>(i)].param;
      SendNotification(hwnd, &d.hdr, LVN_DELETEITEM);
    }
    if (!IsWindow(hwnd)) return false;
  }
  s->items.clear();
  s->ownerCount = 0;
  s->sel.clear();
  s->focus = s->anchor = -1;
  s->top = 0;
  s->hintFrom = s->hintTo = -1;
  UpdateScroll(hwnd, s);
  InvalidateAllRows(hwnd, s);
  return true;
}

// LVM_SETITEMCOUNT for owner data. With LVSICF_NOINVALIDATEALL only rows
// that appeared or went away are repainted; the rows above keep their pixels.
// The list never scrolls on its own when the count changes, beyond keeping
// the first row shown inside the new count.
void SetOwnerCount(HWND hwnd, ListState* s, int n, DWORD flags) {
  n = std::max(0, n);
  int old = s->ownerCount;
  // Done before the count falls: EndEdit tells the parent only about a row that is still valid.
  if (s->editItem >= n) EndEdit(hwnd, s, false);
  s->ownerCount = n;
  // Selected rows past the new count are dropped, so they do not come back selected when the list
  // grows again.
  s->sel.clip(n);
  if (s->focus >= n) s->focus = -1;
  if (s->anchor >= n) s->anchor = -1;
  int oldTop = s->top;
  UpdateScroll(hwnd, s);
  // Pixels can stay only if the first row shown did not move. Shrinking may pull it up, and then
  // everything is repainted.
  if ((flags & LVSICF_NOINVALIDATEALL) && s->top == oldTop) {
    // The cache hint stays valid for the rows that remain.
    if (s->hintTo >= n) s->hintTo = n - 1;
    // Growing from 100 to 103 covers the new rows, and shrinking from 103 to 100 the place they
    // leave. InvalidateRows cuts either range to what is visible.
    InvalidateRows(hwnd, s, std::min(old, n), std::max(old, n));
  } else {
    s->hintFrom = s->hintTo = -1;
    InvalidateAllRows(hwnd, s);
  }
}

// Fills only the fields named in the mask. Text is copied into the caller's buffer, cut to its
// size; without a usable buffer the text is skipped and the rest still filled.
BOOL GetItem(HWND hwnd, ListState* s, LVITEMA* lv) {
  if (!lv || !ValidItem(hwnd, s, lv->iItem) || !ValidSub(s, lv->iSubItem)) return FALSE;
  int i = lv->iItem;
  if (lv->mask & (LVIF_TEXT | LVIF_IMAGE)) {
    CellValue v = CellOf(hwnd, s, i, lv->iSubItem);
    if ((lv->mask & LVIF_TEXT) && lv->pszText && lv->pszText != LPSTR_TEXTCALLBACK && lv->cchTextMax > 0)
      CopyOut(v.text, lv->pszText, static_cast<size_t>(lv->cchTextMax));
    if (lv->mask & LVIF_IMAGE) lv->iImage = v.image;
  }
  if (lv->mask & LVIF_STATE) lv->state = StateOfItem(hwnd, s, i) & lv->stateMask;
  if (lv->mask & LVIF_PARAM) lv->lParam = ParamOf(hwnd, s, i);
  if ((lv->mask & LVIF_INDENT) && !OwnerData(hwnd)) lv->iIndent = s->items[static_cast<size_t>(i)].indent;
  return TRUE;
}

// Text and image may go to any column, while param, indent and state belong to the row and are
// taken with sub-item 0 only. For owner data the stored fields are passed over, but selection and
// focus still apply.
BOOL SetItem(HWND hwnd, ListState* s, const LVITEMA* lv) {
  if (!lv || !ValidItem(hwnd, s, lv->iItem) || !ValidSub(s, lv->iSubItem)) return FALSE;
  int i = lv->iItem;
  if (!OwnerData(hwnd)) {
    Item& it = s->items[static_cast<size_t>(i)];
    if (lv->mask & LVIF_TEXT) SetCell(it, lv->iSubItem, lv->pszText);
    if (lv->mask & LVIF_IMAGE) {
      if (lv->iSubItem == 0) {
        it.image = lv->iImage;
      } else {
        if (it.cells.size() <= static_cast<size_t>(lv->iSubItem)) it.cells.resize(static_cast<size_t>(lv->iSubItem) + 1);
        it.cells[static_cast<size_t>(lv->iSubItem)].image = lv->iImage;
      }
    }
    if (lv->iSubItem == 0) {
      if (lv->mask & LVIF_PARAM) it.param = lv->lParam;
      if (lv->mask & LVIF_INDENT) it.indent = lv->iIndent;
    }
  }
  InvalidateRows(hwnd, s, i, i);
  if ((lv->mask & LVIF_STATE) && lv->iSubItem == 0) SetItemState(hwnd, s, i, lv->state, lv->stateMask);
  return TRUE;
}

// Looks strictly after `start`, or strictly before it with LVNI_ABOVE, so passing each answer back
// in walks all matches. Start -1 means from the first row. With rows 2 and 5 selected, -1 gives 2,
// 2 gives 5 and 5 gives -1.
int GetNextItem(HWND hwnd, ListState* s, int start, UINT flags) {
  int count = Count(hwnd, s);
  if (start < -1 || start >= count) return -1;
  bool up = (flags & LVNI_ABOVE) != 0;
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) {
    UINT st = StateOfItem(hwnd, s, i);
    if ((want & LVNI_SELECTED) && !(st & LVIS_SELECTED)) return false;
    if ((want & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) return false;
    if ((want & LVNI_CUT) && !(st & LVIS_CUT)) return false;
    if ((want & LVNI_DROPHILITED) && !(st & LVIS_DROPHILITED)) return false;
    return true;
  };
  if (up) {
    for (int i = start - 1; i >= 0; --i)
      if (matches(i)) return i;
    return -1;
  }
  // Focus alone or selection alone is answered without visiting rows, which keeps the usual loops
  // over a huge list cheap.
  if (want == LVNI_FOCUSED) return s->focus > start ? s->focus : -1;
  if (want == LVNI_SELECTED) return s->sel.next(start + 1);
  // A selection of a million rows is walked by its ranges.
  for (int i = want & LVNI_SELECTED ? s->sel.next(start + 1) : start + 1; i >= 0 && i < count;
       i = want & LVNI_SELECTED ? s->sel.next(i + 1) : i + 1)
    if (matches(i)) return i;
  return -1;
}

// ------------------------------------------------------------------ window messages

// ------------------------------------------------------------------ info tips
// With LVS_EX_INFOTIP one tool covers the cell under the mouse and the parent
// words its tip (LVN_GETINFOTIP, offered the cell's text). Moving to another
// cell first takes the tool away, so the tip's own schedule sees a new tool
// and pops and re-arms as it would between tools.
constexpr UINT_PTR kTipTool = 1;

// The window and the id together name the tool, so each message about it must carry the same pair.
// The default empty rectangle covers nothing, and the callback text makes the tip ask TipNotify
// when it is about to show.
TTTOOLINFOA TipTool(HWND hwnd, RECT r = {}) {
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = kTipTool;
  ti.rect = r;
  ti.lpszText = LPSTR_TEXTCALLBACK;
  return ti;
}

// Makes the tooltip window once; later calls return at once. The tool starts with an empty
// rectangle until the mouse is over a cell.
void MakeTip(HWND hwnd, ListState* s) {
  if (s->tip || !(s->ex & LVS_EX_INFOTIP)) return;
  s->tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, hwnd, nullptr,
                          nullptr, nullptr);
  if (!s->tip) return;
  s->tipItem = -1;
  TTTOOLINFOA ti = TipTool(hwnd);
  SendMessage(s->tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

// The tooltip does not see the list's mouse messages by itself, so each one is packed up and
// passed on. Its delay and hiding run on them.
void RelayToTip(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!s->tip || !IsWindow(s->tip)) return;
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  SendMessage(s->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// Points the tool at the cell under `pt` (none: -1).
void AimTip(HWND hwnd, ListState* s, int item, int sub, RECT cell, UINT msg, WPARAM wp, LPARAM lp) {
  // Nothing is done while the mouse stays within one cell; otherwise every move would start the
  // tip's delay again.
  if (item == s->tipItem && (item < 0 || sub == s->tipSub)) return;
  TTTOOLINFOA none = TipTool(hwnd);
  SendMessage(s->tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&none));
  // Relayed while the tool covers nothing, so the tooltip notices that the mouse left it.
  // OnMouseMove relays the same message again once the new rectangle is set, and that counts as
  // entering.
  if (s->tipItem >= 0) RelayToTip(hwnd, s, msg, wp, lp);
  s->tipItem = item;
  s->tipSub = sub;
  if (item >= 0) {
    TTTOOLINFOA ti = TipTool(hwnd, cell);
    SendMessage(s->tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

LRESULT OnMouseMove(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!s->tip || !IsWindow(s->tip)) return 0;
  LVHITTESTINFO info{};
  info.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int i = HitTest(hwnd, s, &info, true);
  RECT cell{};
  // Between or beside the cells the tip is aimed at nothing, which hides it.
  if (i < 0 || !SubItemRect(hwnd, s, i, info.iSubItem, LVIR_BOUNDS, &cell)) i = -1;
  // Sub-item 0's bounds are the whole row; its tool is column 0's cell.
  if (i >= 0 && info.iSubItem == 0 && ColumnCount(s)) {
    RECT c0 = ColumnRect(s, 0);
    cell.left = c0.left;
    cell.right = c0.right;
  }
  AimTip(hwnd, s, i, info.iSubItem, cell, msg, wp, lp);
  // A request for WM_MOUSELEAVE is used up when the message comes, so it is renewed on each move.
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&tme);
  RelayToTip(hwnd, s, msg, wp, lp);
  return 0;
}

LRESULT OnGetToolTips(HWND, ListState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->tip); }

LRESULT OnMouseLeave(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->tip && IsWindow(s->tip)) {
    AimTip(hwnd, s, -1, 0, RECT{}, msg, wp, lp);
    RelayToTip(hwnd, s, msg, wp, lp);
  }
  return 0;
}

// The tip asks for its text: the cell's own, as the parent rewords it. An
// empty answer shows no tip.
LRESULT TipNotify(HWND hwnd, ListState* s, NMHDR* hdr) {
  if (hdr->code != TTN_NEEDTEXTA) return 0;
  auto* di = reinterpret_cast<NMTTDISPINFOA*>(hdr);
  s->tipText.clear();
  // Uses the cell AimTip last pointed at. The row may have been deleted since, hence the check;
  // the tip then gets empty text.
  int i = s->tipItem, sub = s->tipSub;
  if (ValidItem(hwnd, s, i) && ValidSub(s, sub)) {
    std::vector<char> buf(kCellChars);
    CopyOut(CellOf(hwnd, s, i, sub).text, buf.data(), buf.size());
    if (!IsWindow(hwnd)) return 0;
    NMLVGETINFOTIPA tip{};
    tip.pszText = buf.data();
    tip.cchTextMax = static_cast<int>(buf.size());
    tip.iItem = i;
    tip.iSubItem = sub;
    tip.lParam = ParamOf(hwnd, s, i);
    SendNotification(hwnd, &tip.hdr, LVN_GETINFOTIPA);
    if (!IsWindow(hwnd)) return 0;
    // The parent may have written into the buffer or put its own pointer there. Either way, no
    // more than the buffer's size is read.
    if (tip.pszText) s->tipText.assign(tip.pszText, strnlen(tip.pszText, buf.size()));
  }
  di->lpszText = s->tipText.data();
  return 0;
}

LRESULT OnCreate(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  // Clipping the children keeps the rows from being painted over the header and the label editor.
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) | WS_CLIPCHILDREN));
  DWORD st = StyleOf(hwnd);
  DWORD hs = WS_CHILD | HDS_HORZ | ((st & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  s->header = CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
  // Returning -1 makes the window's creation fail, so code that runs later can count on the
  // header.
  if (!s->header) return -1;
  // The height comes first, since the layout divides by it to find the page.
  SetItemHeight(hwnd, s);
  Relayout(hwnd, s);
  return 0;
}

LRESULT OnDestroy(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  // Child windows are destroyed after this message. Forgetting the editor here keeps its last
  // WM_KILLFOCUS from starting EndEdit on a list that is going away.
  s->edit = nullptr;
  if (s->tip && IsWindow(s->tip)) DestroyWindow(s->tip);
  s->tip = nullptr;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnSize(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) {
  Relayout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

// LVS_NOSORTHEADER can change at run time and is passed on to the header as the absence of button
// style. The layout is redone because LVS_NOCOLUMNHEADER may have changed too.
LRESULT OnStyleChanged(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  if (wp == static_cast<WPARAM>(GWL_STYLE) && s->header) {
    DWORD hs = static_cast<DWORD>(GetWindowLong(s->header, GWL_STYLE));
    hs = (StyleOf(hwnd) & LVS_NOSORTHEADER) ? hs & ~static_cast<DWORD>(HDS_BUTTONS) : hs | HDS_BUTTONS;
    SetWindowLong(s->header, GWL_STYLE, static_cast<LONG>(hs));
    Relayout(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 0;
}

LRESULT OnPaint(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Claims the background is erased. PaintRows fills it together with the rows, which avoids a flash
// between the two.
LRESULT OnEraseBkgnd(HWND, ListState*, UINT, WPARAM, LPARAM) { return 1; }

// The font sets the row height and the header's height, so both are worked out again before the
// repaint.
LRESULT OnSetFont(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  if (s->header) SendMessage(s->header, WM_SETFONT, wp, lp);
  SetItemHeight(hwnd, s);
  Relayout(hwnd, s);
  if (lp) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnGetFont(HWND, ListState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

// Asks a dialog to leave the arrow keys and characters to the list, for moving and type-ahead.
LRESULT OnGetDlgCode(HWND, ListState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// Selection colours and the focus rectangle depend on the focus, so all rows are repainted. The
// parent hears of it last.
LRESULT OnFocus(HWND hwnd, ListState* s, UINT msg, WPARAM, LPARAM) {
  s->focused = msg == WM_SETFOCUS;
  InvalidateAllRows(hwnd, s);
  NotifyCode(hwnd, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

LRESULT OnLButtonDown(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  RelayToTip(hwnd, s, msg, wp, lp);  // a click pops the tip
  // Any new press calls off a label edit still waiting for its timer; this is how a double click
  // opens the item and not the editor.
  KillTimer(hwnd, kTimerId);
  int pending = s->pendingEdit;
  s->pendingEdit = -1;
  if (s->edit) EndEdit(hwnd, s, true);
  // Taken before SetFocus, so a click that merely brings the focus to the list does not count as
  // the second click on a label.
  bool hadFocus = GetFocus() == hwnd;
  if (!hadFocus) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  LVHITTESTINFO info{};
  int i = HitAt(hwnd, s, lp, &info);
  POINT pt = info.pt;
  if (msg == WM_LBUTTONDBLCLK) {
    // The first press of the pair has already set the selection, so only the notice remains.
    NotifyItemActivate(hwnd, NM_DBLCLK, i, i >= 0 ? info.iSubItem : -1, pt);
    return 0;
  }
  bool shift = (wp & MK_SHIFT) != 0, ctrl = (wp & MK_CONTROL) != 0;
  if (i >= 0) {
    // Worked out before SelectFrom, after which it would be true for a first click as well.
    bool second = hadFocus && !shift && !ctrl && s->sel.contains(i) && s->focus == i && s->sel.count() == 1;
    SelectFrom(hwnd, s, i, shift, ctrl);
    (void)pending;
    // A second, slow click on the label of the one selected item edits it.
    if (second && (StyleOf(hwnd) & LVS_EDITLABELS) && (info.flags & LVHT_ONITEMLABEL) && info.iSubItem == 0) {
      s->pendingEdit = i;
      // Waits for the double-click time, because until then the press may still turn out to be
      // half of a double click. OnTimer opens the editor.
      SetTimer(hwnd, kTimerId, GetDoubleClickTime(), nullptr);
    }
  } else if (!shift && !ctrl) {
    // A plain click on empty space clears the selection and keeps the focused row. With Shift or
    // Ctrl held it changes nothing.
    Commit(hwnd, s, RangeSet{}, s->focus);
  }
  if (IsWindow(hwnd)) NotifyItemActivate(hwnd, NM_CLICK, i, i >= 0 ? info.iSubItem : -1, pt);
  return 0;
}

LRESULT OnRButtonDown(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  RelayToTip(hwnd, s, msg, wp, lp);
  if (s->edit) EndEdit(hwnd, s, true);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  LVHITTESTINFO info{};
  int i = HitAt(hwnd, s, lp, &info);
  // A right click inside the selection keeps it, so a menu can act on all selected rows. On
  // another row it selects that row alone.
  if (i >= 0 && !s->sel.contains(i)) SelectFrom(hwnd, s, i, false, false);
  if (!IsWindow(hwnd)) return 0;
  // A nonzero answer means the parent has dealt with the click, and no context menu is asked for.
  // Otherwise WM_CONTEXTMENU is sent with the point in screen coordinates.
  if (NotifyItemActivate(hwnd, NM_RCLICK, i, i >= 0 ? info.iSubItem : -1, info.pt) == 0 && IsWindow(hwnd)) {
    POINT pt = info.pt;
    ClientToScreen(hwnd, &pt);
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
  }
  return 0;
}

// Kept from DefWindowProc, which would send another WM_CONTEXTMENU on release, after the one the
// press has sent.
LRESULT OnRButtonUp(HWND, ListState*, UINT, WPARAM, LPARAM) { return 0; }

LRESULT OnTimer(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp != kTimerId) return DefWindowProc(hwnd, msg, wp, lp);
  KillTimer(hwnd, kTimerId);
  int i = s->pendingEdit;
  s->pendingEdit = -1;
  // The rows may have changed during the wait, and -1 is not valid either, so a late timer does
  // nothing.
  if (ValidItem(hwnd, s, i)) EditLabel(hwnd, s, i);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(wp);
  // The parent sees the key before the list acts on it, so its handler still finds the old focus
  // and selection.
  SendNotification(hwnd, &nm.hdr, LVN_KEYDOWN);
  if (IsWindow(hwnd)) KeyDown(hwnd, s, wp);
  return 0;
}

LRESULT OnChar(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  // Leaves out control characters and DEL, which would otherwise become part of the search text.
  if (wp >= 0x20 && wp != 0x7F) TypeAhead(hwnd, s, static_cast<char>(wp));
  return 0;
}

// Works in rows: a line is 1, a page is PageRows. SetTop clamps the target.
LRESULT OnVScroll(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int page = PageRows(hwnd, s);
  int target = 0;
  if (ScrollRequestTarget(hwnd, SB_VERT, LOWORD(wp), s->top, 1, page, Count(hwnd, s), &target)) SetTop(hwnd, s, target);
  return 0;
}

// Works in pixels. A line is two average characters, the same step the left and right keys take.
LRESULT OnHScroll(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int page = Client(hwnd).right;
  int line = FontAverageWidth(s->font) * 2;
  int target = 0;
  if (ScrollRequestTarget(hwnd, SB_HORZ, LOWORD(wp), s->xOff, line, page, TotalWidth(s), &target)) SetXOff(hwnd, s, target);
  return 0;
}

LRESULT OnMouseWheel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int delta = GET_WHEEL_DELTA_WPARAM(wp);
  // One notch forward is a delta of 120, which lowers top by 3 rows; turning back raises it by 3.
  SetTop(hwnd, s, s->top - delta * 3 / WHEEL_DELTA);
  return 0;
}

LRESULT OnCommand(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  // EN_CHANGE comes as the user types, and the editor grows or shrinks with its text.
  if (s->edit && reinterpret_cast<HWND>(lp) == s->edit && HIWORD(wp) == EN_CHANGE) FitEdit(hwnd, s);
  return 0;
}

// The header's notices: the list acts on them, then passes them to its own
// parent, whose answer stands (it may refuse a track or a drag).
LRESULT OnNotify(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  // The tooltip is a child of this window's making and reports here too; its requests are answered
  // at once and not passed on.
  if (hdr && s->tip && hdr->hwndFrom == s->tip) return TipNotify(hwnd, s, hdr);
  if (!hdr || hdr->hwndFrom != s->header || !s->header) return 0;
  UINT code = hdr->code;
  // Turned into the list's own LVN_COLUMNCLICK, with the column in iSubItem. The header's notice
  // is still forwarded below.
  if (code == HDN_ITEMCLICKA && !(StyleOf(hwnd) & LVS_NOSORTHEADER)) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = reinterpret_cast<NMHEADERA*>(lp)->iItem;
    SendNotification(hwnd, &nm.hdr, LVN_COLUMNCLICK);
    if (!IsWindow(hwnd)) return 0;
  }
  if (code == HDN_BEGINTRACKA || code == HDN_BEGINDRAG) {
    // The columns are about to move under the editor, so the edit is committed before the drag
    // begins.
    if (s->edit) EndEdit(hwnd, s, true);
  }
  HWND target = NotifyTarget(hwnd);
  LRESULT r = target ? SendMessage(target, WM_NOTIFY, hdr->idFrom, lp) : 0;
  if (!IsWindow(hwnd)) return r;
  if (code == HDN_ITEMCHANGEDA || code == HDN_ENDDRAG || code == HDN_TRACKA) {
    // A column moved or changed width: everything right of it moves.
    UpdateScroll(hwnd, s);
    PlaceHeader(hwnd, s);
    InvalidateAllRows(hwnd, s);
  }
  return r;
}

// ------------------------------------------------------------------ LVM_*

LRESULT OnGetBkColor(HWND, ListState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(Resolve(s->bk, COLOR_WINDOW)); }
LRESULT OnSetBkColor(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  s->bk = static_cast<COLORREF>(lp);
  InvalidateAllRows(hwnd, s);
  return TRUE;
}
LRESULT OnGetTextColor(HWND, ListState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(Resolve(s->text, COLOR_WINDOWTEXT)); }
LRESULT OnSetTextColor(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  s->text = static_cast<COLORREF>(lp);
  InvalidateAllRows(hwnd, s);
  return TRUE;
}
LRESULT OnGetTextBkColor(HWND, ListState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->textBk); }
LRESULT OnSetTextBkColor(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  s->textBk = static_cast<COLORREF>(lp);
  InvalidateAllRows(hwnd, s);
  return TRUE;
}

LRESULT OnGetImageList(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  HIMAGELIST l = wp == LVSIL_SMALL ? s->smallImages : wp == LVSIL_STATE ? s->stateImages : wp == LVSIL_NORMAL ? s->normalImages : nullptr;
  return reinterpret_cast<LRESULT>(l);
}

// Row height follows the small icons, so the scroll range is computed again. The old list goes
// back to the caller; this control only keeps the handle. An unknown kind returns 0 and changes
// nothing.
LRESULT OnSetImageList(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  HIMAGELIST* slot = wp == LVSIL_SMALL ? &s->smallImages : wp == LVSIL_STATE ? &s->stateImages : wp == LVSIL_NORMAL ? &s->normalImages : nullptr;
  if (!slot) return 0;
  HIMAGELIST old = *slot;
  *slot = reinterpret_cast<HIMAGELIST>(lp);
  SetItemHeight(hwnd, s);
  UpdateScroll(hwnd, s);
  InvalidateAllRows(hwnd, s);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetItemCount(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) { return Count(hwnd, s); }

LRESULT OnGetItem(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) { return GetItem(hwnd, s, reinterpret_cast<LVITEMA*>(lp)); }
LRESULT OnSetItem(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) { return SetItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lp)); }
LRESULT OnInsertItem(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  return InsertItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lp));
}
LRESULT OnDeleteItem(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) { return DeleteItem(hwnd, s, static_cast<int>(wp)); }
LRESULT OnDeleteAllItems(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) { return DeleteAll(hwnd, s); }

LRESULT OnGetNextItem(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  return GetNextItem(hwnd, s, static_cast<int>(wp), LOWORD(lp));
}

LRESULT OnFindItem(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* fi = reinterpret_cast<const LVFINDINFOA*>(lp);
  if (!fi) return -1;
  // The caller gives the row to start after, so -1 starts at row 0.
  int start = static_cast<int>(wp) + 1;
  bool wrap = (fi->flags & LVFI_WRAP) != 0;
  // LVFI_PARTIAL alone counts as a text search as well. Text takes precedence over LVFI_PARAM,
  // which is served only where the list stores the values.
  if (fi->flags & (LVFI_STRING | LVFI_PARTIAL)) {
    if (!fi->psz) return -1;
    return FindText(hwnd, s, start, fi->psz, (fi->flags & LVFI_PARTIAL) != 0, wrap);
  }
  if ((fi->flags & LVFI_PARAM) && !OwnerData(hwnd)) {
    int count = Count(hwnd, s);
    for (int n = 0; n < count; ++n) {
      int i = start + n;
      if (i >= count) {
        if (!wrap) break;
        i -= count;
      }
      if (s->items[static_cast<size_t>(i)].param == fi->lParam) return i;
    }
  }
  return -1;
}

LRESULT OnGetItemRect(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  // The caller puts the LVIR code into `left` of the same rectangle that receives the answer.
  return r && ItemRect(hwnd, s, static_cast<int>(wp), r->left, r);
}

LRESULT OnGetSubItemRect(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r) return FALSE;
  // The input travels in the output rectangle, with the sub-item in `top` and the code in `left`,
  // so both are read out before it is written.
  int sub = r->top, code = r->left;
  // Sub-item 0's bounds are the whole row's, as callers of old expect.
  if (sub == 0 && code == LVIR_BOUNDS) return ItemRect(hwnd, s, static_cast<int>(wp), LVIR_BOUNDS, r);
  return SubItemRect(hwnd, s, static_cast<int>(wp), sub, code, r);
}

LRESULT OnGetStringWidth(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM lp) {
  auto* text = reinterpret_cast<const char*>(lp);
  return text ? TextWidth(hwnd, s->font, text) : 0;
}

LRESULT OnHitTest(HWND hwnd, ListState* s, UINT msg, WPARAM, LPARAM lp) {
  auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
  return info ? HitTest(hwnd, s, info, msg == LVM_SUBITEMHITTEST) : -1;
}

LRESULT OnEnsureVisible(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  return EnsureVisible(hwnd, s, static_cast<int>(wp), LOWORD(lp) != 0);
}

LRESULT OnScroll(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int dx = static_cast<int>(wp), dy = static_cast<int>(lp);
  // The vertical distance comes in pixels, but the list moves by whole rows. With 17-pixel rows 40
  // gives 2, and 5 or -5 would give 0 and is raised to one row in its direction.
  int rows = dy / s->itemHeight;
  if (rows == 0 && dy != 0) rows = dy > 0 ? 1 : -1;
  if (rows) SetTop(hwnd, s, s->top + rows);
  if (dx) SetXOff(hwnd, s, s->xOff + dx);
  return TRUE;
}

LRESULT OnRedrawItems(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int first = static_cast<int>(wp), last = static_cast<int>(lp);
  if (first < 0 || last < first) return FALSE;
  // The last row may lie past the end and is cut to the count.
  InvalidateRows(hwnd, s, first, std::min(last, Count(hwnd, s) - 1));
  return TRUE;
}

LRESULT OnEditLabel(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (i == -1) {  // ends the edit in progress
    if (s->edit) EndEdit(hwnd, s, false);
    return 0;
  }
  return reinterpret_cast<LRESULT>(EditLabel(hwnd, s, i));
}

LRESULT OnGetEditControl(HWND, ListState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->edit); }

LRESULT OnGetColumn(HWND, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* col = reinterpret_cast<LVCOLUMNA*>(lp);
  int i = static_cast<int>(wp);
  if (!col || i < 0 || i >= ColumnCount(s)) return FALSE;
  HDITEMA hd{};
  // Width, order and title are asked of the header; format and image come from the list's own
  // column. The caller's text buffer is handed to the header directly.
  hd.mask = HDI_WIDTH | HDI_ORDER | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0);
  hd.pszText = col->pszText;
  hd.cchTextMax = col->cchTextMax;
  if (!SendMessage(s->header, HDM_GETITEMA, wp, reinterpret_cast<LPARAM>(&hd))) return FALSE;
  if (col->mask & LVCF_FMT) col->fmt = s->columns[static_cast<size_t>(i)].fmt;
  if (col->mask & LVCF_WIDTH) col->cx = hd.cxy;
  if (col->mask & LVCF_SUBITEM) col->iSubItem = i;
  if (col->mask & LVCF_IMAGE) col->iImage = s->columns[static_cast<size_t>(i)].image;
  if (col->mask & LVCF_ORDER) col->iOrder = hd.iOrder;
  return TRUE;
}

LRESULT OnSetColumn(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
  int i = static_cast<int>(wp);
  if (!col || i < 0 || i >= ColumnCount(s)) return FALSE;
  HDITEMA hd{};
  // The column keeps the full format, for LVM_GETCOLUMN to return, while the header receives the
  // alignment only.
  if (col->mask & LVCF_FMT) {
    s->columns[static_cast<size_t>(i)].fmt = col->fmt;
    hd.mask |= HDI_FORMAT;
    hd.fmt = HeaderFormat(col->fmt);
  }
  if (col->mask & LVCF_IMAGE) s->columns[static_cast<size_t>(i)].image = col->iImage;
  if (col->mask & LVCF_WIDTH) {
    hd.mask |= HDI_WIDTH;
    hd.cxy = col->cx;
  }
  if (col->mask & LVCF_TEXT) {
    hd.mask |= HDI_TEXT;
    hd.pszText = col->pszText;
  }
  if (col->mask & LVCF_ORDER) {
    hd.mask |= HDI_ORDER;
    hd.iOrder = col->iOrder;
  }
  // An image alone concerns no header field, so nothing is sent then.
  if (hd.mask && !SendMessage(s->header, HDM_SETITEMA, wp, reinterpret_cast<LPARAM>(&hd))) return FALSE;
  InvalidateAllRows(hwnd, s);
  return TRUE;
}

LRESULT OnInsertColumn(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  return InsertColumn(hwnd, s, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
}
LRESULT OnDeleteColumn(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM) { return DeleteColumn(hwnd, s, static_cast<int>(wp)); }
LRESULT OnGetColumnWidth(HWND, ListState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  return i >= 0 && i < ColumnCount(s) ? ColumnWidth(s, i) : 0;
}
LRESULT OnSetColumnWidth(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  // The width is the low word, sign-extended, so the autosize codes, which are negative, come
  // through: 0xFFFF is -1 again.
  return SetColumnWidth(hwnd, s, static_cast<int>(wp), static_cast<SHORT>(LOWORD(lp)));
}
LRESULT OnGetHeader(HWND, ListState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->header); }
LRESULT OnGetTopIndex(HWND, ListState* s, UINT, WPARAM, LPARAM) { return s->top; }
LRESULT OnGetCountPerPage(HWND hwnd, ListState* s, UINT, WPARAM, LPARAM) { return PageRows(hwnd, s); }

// The item comes in wParam, and the structure's own iItem and mask are not looked at. The
// stateMask alone says which bits to change.
LRESULT OnSetItemState(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* lv = reinterpret_cast<const LVITEMA*>(lp);
  return lv && SetItemState(hwnd, s, static_cast<int>(wp), lv->state, lv->stateMask);
}

LRESULT OnGetItemState(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  int i = static_cast<int>(wp);
  // An index outside the list reads as no state at all, and `lp` picks the bits wanted.
  return ValidItem(hwnd, s, i) ? StateOfItem(hwnd, s, i) & static_cast<UINT>(lp) : 0;
}

LRESULT OnGetItemText(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* lv = reinterpret_cast<LVITEMA*>(lp);
  int i = static_cast<int>(wp);
  if (!lv || !ValidItem(hwnd, s, i) || !ValidSub(s, lv->iSubItem)) return 0;
  // Without a buffer there is nothing to copy, and the parent is not asked for the text in vain.
  if (!lv->pszText || lv->cchTextMax <= 0) return 0;
  return CopyOut(ItemText(hwnd, s, i, lv->iSubItem), lv->pszText, static_cast<size_t>(lv->cchTextMax));
}

LRESULT OnSetItemText(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* lv = reinterpret_cast<const LVITEMA*>(lp);
  int i = static_cast<int>(wp);
  if (!lv || OwnerData(hwnd) || !ValidItem(hwnd, s, i) || !ValidSub(s, lv->iSubItem)) return FALSE;
  SetCell(s->items[static_cast<size_t>(i)], lv->iSubItem, lv->pszText);
  InvalidateRows(hwnd, s, i, i);
  return TRUE;
}

LRESULT OnSetItemCount(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!OwnerData(hwnd)) return TRUE;  // a hint of how many will come: nothing to prepare
  if (static_cast<int>(wp) < 0) return FALSE;
  SetOwnerCount(hwnd, s, static_cast<int>(wp), static_cast<DWORD>(lp));
  return TRUE;
}

LRESULT OnGetSelectedCount(HWND, ListState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->sel.count()); }

LRESULT OnSetExtendedStyle(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  DWORD old = s->ex;
  // A zero mask means all bits: the new value replaces the old one whole. With a mask, 0x21 under
  // mask 0x20 and value 0 becomes 0x01.
  DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
  s->ex = (s->ex & ~mask) | (static_cast<DWORD>(lp) & mask);
  if (s->header) {
    DWORD hs = static_cast<DWORD>(GetWindowLong(s->header, GWL_STYLE));
    // Dragging columns is the header's work, so the list's bit is carried over as a header style.
    hs = (s->ex & LVS_EX_HEADERDRAGDROP) ? hs | HDS_DRAGDROP : hs & ~static_cast<DWORD>(HDS_DRAGDROP);
    SetWindowLong(s->header, GWL_STYLE, static_cast<LONG>(hs));
  }
  MakeTip(hwnd, s);
  InvalidateAllRows(hwnd, s);
  return static_cast<LRESULT>(old);
}

LRESULT OnGetExtendedStyle(HWND, ListState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->ex); }

// The order lives in the header alone. Painting, hit tests and the total width read it through the
// column rectangles, so a repaint is enough.
LRESULT OnSetColumnOrderArray(HWND hwnd, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!SendMessage(s->header, HDM_SETORDERARRAY, wp, lp)) return FALSE;
  InvalidateAllRows(hwnd, s);
  return TRUE;
}

LRESULT OnGetColumnOrderArray(HWND, ListState* s, UINT, WPARAM wp, LPARAM lp) {
  return SendMessage(s->header, HDM_GETORDERARRAY, wp, lp);
}

// Binds each message to its handler. Where two messages share one, as with the focus pair, both
// button presses and both hit tests, the handler tells them apart by `msg`.
constexpr auto kListViewMap = MakeMessageMap<ListState>({
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_SIZE, OnSize},
    {WM_STYLECHANGED, OnStyleChanged},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_RBUTTONDOWN, OnRButtonDown},
    {WM_RBUTTONUP, OnRButtonUp},
    {WM_TIMER, OnTimer},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_VSCROLL, OnVScroll},
    {WM_HSCROLL, OnHScroll},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_MOUSELEAVE, OnMouseLeave},
    {WM_COMMAND, OnCommand},
    {WM_NOTIFY, OnNotify},
    {LVM_GETBKCOLOR, OnGetBkColor},
    {LVM_SETBKCOLOR, OnSetBkColor},
    {LVM_GETTEXTCOLOR, OnGetTextColor},
    {LVM_SETTEXTCOLOR, OnSetTextColor},
    {LVM_GETTEXTBKCOLOR, OnGetTextBkColor},
    {LVM_SETTEXTBKCOLOR, OnSetTextBkColor},
    {LVM_GETIMAGELIST, OnGetImageList},
    {LVM_SETIMAGELIST, OnSetImageList},
    {LVM_GETITEMCOUNT, OnGetItemCount},
    {LVM_GETITEMA, OnGetItem},
    {LVM_SETITEMA, OnSetItem},
    {LVM_INSERTITEMA, OnInsertItem},
    {LVM_DELETEITEM, OnDeleteItem},
    {LVM_DELETEALLITEMS, OnDeleteAllItems},
    {LVM_GETNEXTITEM, OnGetNextItem},
    {LVM_FINDITEMA, OnFindItem},
    {LVM_GETITEMRECT, OnGetItemRect},
    {LVM_GETSTRINGWIDTHA, OnGetStringWidth},
    {LVM_HITTEST, OnHitTest},
    {LVM_SUBITEMHITTEST, OnHitTest},
    {LVM_ENSUREVISIBLE, OnEnsureVisible},
    {LVM_SCROLL, OnScroll},
    {LVM_REDRAWITEMS, OnRedrawItems},
    {LVM_EDITLABELA, OnEditLabel},
    {LVM_GETEDITCONTROL, OnGetEditControl},
    {LVM_GETCOLUMNA, OnGetColumn},
    {LVM_SETCOLUMNA, OnSetColumn},
    {LVM_INSERTCOLUMNA, OnInsertColumn},
    {LVM_DELETECOLUMN, OnDeleteColumn},
    {LVM_GETCOLUMNWIDTH, OnGetColumnWidth},
    {LVM_SETCOLUMNWIDTH, OnSetColumnWidth},
    {LVM_GETHEADER, OnGetHeader},
    {LVM_GETTOOLTIPS, OnGetToolTips},
    {LVM_GETTOPINDEX, OnGetTopIndex},
    {LVM_GETCOUNTPERPAGE, OnGetCountPerPage},
    {LVM_SETITEMSTATE, OnSetItemState},
    {LVM_GETITEMSTATE, OnGetItemState},
    {LVM_GETITEMTEXTA, OnGetItemText},
    {LVM_SETITEMTEXTA, OnSetItemText},
    {LVM_SETITEMCOUNT, OnSetItemCount},
    {LVM_GETSELECTEDCOUNT, OnGetSelectedCount},
    {LVM_SETEXTENDEDLISTVIEWSTYLE, OnSetExtendedStyle},
    {LVM_GETEXTENDEDLISTVIEWSTYLE, OnGetExtendedStyle},
    {LVM_GETSUBITEMRECT, OnGetSubItemRect},
    {LVM_SETCOLUMNORDERARRAY, OnSetColumnOrderArray},
    {LVM_GETCOLUMNORDERARRAY, OnGetColumnOrderArray},
});

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Lifecycle supplies the window's ListState. Without one, the message gets the default handling,
  // so handlers can rely on a state that is not null.
  ListState* s = Lifecycle<ListState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kListViewMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

extern "C" {
NVAPI void WINAPI InitCommonControls(void) { NvRegisterControlClasses(); }
NVAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  // Only the structure's size is checked. Which classes the caller names makes no difference: all
  // are registered, as InitCommonControls does.
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  NvRegisterControlClasses();
  return TRUE;
}
}

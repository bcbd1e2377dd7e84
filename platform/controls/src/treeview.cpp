// The tree-view control: a hierarchy of labelled items with optional images,
// expand buttons and connecting lines, one selected item (the caret), and
// WM_NOTIFY notifications to the parent.
//
// Items are nodes linked to their parent and siblings. An HTREEITEM is not
// the node's address but a serial number the control hands out once and
// never again: a handle kept past its item's deletion names nothing, even
// when a new item lands at the old address, so every message given it fails
// instead of acting on a stranger.
//
// Fields given as LPSTR_TEXTCALLBACK / I_IMAGECALLBACK / I_CHILDRENCALLBACK
// live with the parent, which is asked for them (TVN_GETDISPINFO) when they
// are drawn or measured; writes to them go back to it (TVN_SETDISPINFO).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <win/commctrl_customdraw.h>
#include <win/commctrl_tooltip.h>
#include <win/commctrl_tree.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Siblings form a doubly linked list that runs from the parent's `first` to its `last`, with null
// at both ends. The links own nothing: `TreeState::live` holds each item, and a node is freed only
// in DeleteTree or the TreeState destructor.
struct Node {
  // Stays 0 for the invisible root, which is never entered in `live`. Handles start at 1, so a
  // null handle can't name an item.
  uintptr_t id = 0;  // the item's handle
  std::string text;
  bool textCallback = false;
  // Reset to -1 whenever the text or the font changes. For a callback label it keeps the last
  // measured width, which ContentWidth uses instead of asking the parent again.
  int width = -1;  // label width in pixels; -1 until measured
  int image = 0;
  int selImage = 0;
  int children = 0;  // cChildren the caller gave (1: shows a button before any child exists)
  LPARAM param = 0;
  // The TVIS_SELECTED bit must agree with `TreeState::caret`, so only Select and Delete change it;
  // ApplyItem masks it out of what callers send.
  UINT state = 0;
  Node* parent = nullptr;
  Node* first = nullptr;
  Node* last = nullptr;
  Node* next = nullptr;
  Node* prev = nullptr;
};

// What the rows' widths depend on besides their labels.
struct WidthInputs {
  int indent = 0, imageCx = 0;
  bool rootLines = false, noHScroll = false;
  // Lets OnSetItem check in one comparison that nothing but the label has changed since the rows
  // were last measured.
  bool operator==(const WidthInputs&) const = default;
};

// All the state of one tree window. Notifications to the parent can re-enter the control and
// change it, so code that sends one keeps an item's id and looks the node up again afterwards.
struct TreeState {
  Node root;  // the invisible parent of the top-level items
  // Owns the nodes and is the one way from a handle to a node. The root is not in it, so its size
  // is the item count.
  std::unordered_map<uintptr_t, Node*> live;
  uintptr_t nextId = 1;
  // Null or a node in `live`. Delete moves or clears it before the branch around it is freed,
  // since DeleteTree itself doesn't look at it.
  Node* caret = nullptr;
  Node* hot = nullptr;
  // UpdateScroll clamps this to the range that still fills a page, so setting it directly must be
  // followed by that call.
  int top = 0;  // index of the first visible row shown
  int xOff = 0;  // pixels scrolled to the right
  int contentWidth = 0;
  // What contentWidth was last measured by, row by row (UpdateHScroll): a
  // new label adjusts it on its own only while all of this still holds.
  // `exact` goes when a callback label is measured at another width or its
  // answer is kept for good: the range only ever widens for those.
  struct {
    // Set by UpdateHScroll after measuring the shown rows, and dropped by DisplayOf and LabelWidth
    // when a width it counted may have shrunk.
    bool exact = false;
    WidthInputs by;
  } measured;
  HWND tip = nullptr;      // the tooltip that shows labels cut off by the edge
  bool ownTip = false;     // created here, so destroyed here
  uintptr_t tipItem = 0;   // the item the tip currently stands for
  // A member, not a local, because the tooltip reads the text through a pointer after TipNotify
  // has returned.
  std::string tipText;
  int indent = 19;
  // Used as a divisor for rows and hit tests; SetItemHeight keeps it at 16 or more.
  int itemHeight = 16;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  COLORREF insertMark = 0;
  bool focused = false;
  bool deletingAll = false;
  // Labels are measured on a memory DC of the tree's own: a label changes
  // far more often than it is drawn, and measuring needs no window DC.
  HDC measure = nullptr;
  // Frees the nodes through the map, so the shape of the tree doesn't matter, and sends no
  // TVN_DELETEITEM. The font and the image list are left alone, as they belong to whoever set
  // them.
  ~TreeState() {
    for (auto& [id, n] : live) delete n;
    if (measure) DeleteDC(measure);
  }
};

HTREEITEM Handle(const Node* n) { return n ? reinterpret_cast<HTREEITEM>(n->id) : nullptr; }

// Null, stale and unknown handles all give null. TVI_ROOT is not an entry either, so callers that
// accept it test for it first.
Node* Find(TreeState* s, HTREEITEM h) {
  if (!h) return nullptr;
  auto it = s->live.find(reinterpret_cast<uintptr_t>(h));
  return it != s->live.end() ? it->second : nullptr;
}

// The node of a handle taken before a notification, if it still lives.
Node* Alive(TreeState* s, uintptr_t id) {
  auto it = s->live.find(id);
  return it != s->live.end() ? it->second : nullptr;
}

// Counts the ancestors below the invisible root: a top-level item has depth 0 and its child depth
// 1. The root is recognised by its own null parent.
int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent) ++d;
  return d;
}

// I_CHILDRENCALLBACK is negative, so it needs its own test. Such an item counts as having children
// without asking the parent, which lets it be expanded; PaintRow asks for the real answer before
// it draws a button.
bool HasChildren(const Node* n) { return n->first || n->children > 0 || n->children == I_CHILDRENCALLBACK; }
bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Whether every ancestor is expanded, so the item has a row.
bool Shown(const Node* n) {
  // Stops short of the root, whose expanded bit is never set; testing it would hide the whole
  // tree.
  for (const Node* p = n->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

// The next row in display order: the first child of an expanded item, else the next sibling of the
// item or of its nearest ancestor that has one. If B is the last child of A and C follows A, then
// B climbs to A and answers C. The item itself must be shown.
Node* NextVisible(const Node* n) {
  if (n->first && Expanded(n)) return n->first;
  for (const Node* c = n; c && c->parent; c = c->parent)
    if (c->next) return c->next;
  return nullptr;
}

// Follows the last children down through expanded items, so a collapsed or childless item answers
// itself.
Node* LastVisibleUnder(Node* n) {
  while (n->last && Expanded(n)) n = n->last;
  return n;
}

// The reverse of NextVisible: the bottom row of the previous sibling's branch, or the parent when
// there is no such sibling. The first top-level item has the root as parent and so answers null.
Node* PrevVisible(const Node* n) {
  if (n->prev) return LastVisibleUnder(n->prev);
  return n->parent && n->parent->parent ? n->parent : nullptr;
}

// The visible rows from the top of the tree.
template <class F>
void ForEachRow(TreeState* s, F f) {
  // The callback answers false to stop. The walk reads the node's links after each call, so the
  // callback must not delete items; that is why Paint first collects handles and only then
  // notifies the parent.
  int row = 0;
  for (Node* n = s->root.first; n; n = NextVisible(n))
    if (!f(n, row++)) return;
}

// Walks from the top, so the cost grows with the row number. An item inside a collapsed branch, or
// a null target, gives -1.
int RowOf(TreeState* s, const Node* target) {
  int found = -1;
  ForEachRow(s, [&](Node* n, int row) {
    if (n == target) found = row;
    return found < 0;
  });
  return found;
}

// Null for a negative row and for one past the end, so callers can pass the result of row
// arithmetic unchecked.
Node* NodeAtRow(TreeState* s, int want) {
  Node* found = nullptr;
  if (want < 0) return nullptr;
  ForEachRow(s, [&](Node* n, int row) {
    if (row == want) found = n;
    return !found;
  });
  return found;
}

int RowCount(TreeState* s) {
  int count = 0;
  ForEachRow(s, [&](Node*, int) {
    ++count;
    return true;
  });
  return count;
}

RECT Client(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// Counts whole rows only: a height of 100 with rows of 16 gives 6. It is at least 1, so paging
// still moves in a window lower than one row.
int PageRows(HWND hwnd, TreeState* s) { return std::max<int>(1, Client(hwnd).bottom / s->itemHeight); }

// Top-level items get a cell of their own to the left only if there is also something to draw in
// it, lines or buttons.
bool RootLines(HWND hwnd) {
  DWORD st = StyleOf(hwnd);
  return (st & TVS_LINESATROOT) && (st & (TVS_HASLINES | TVS_HASBUTTONS));
}

// Geometry of one row.
struct RowLayout {
  RECT row{};
  int buttonX = -1;  // centre of the button cell; -1 without one
  RECT icon{};       // empty without an image list
  RECT label{};
};

// Width and height are both 0 without an image list, which Layout takes as no icon cell.
int ImageWidth(TreeState* s, int* cy = nullptr) {
  int cx = 0, h = 0;
  if (s->images) ImageList_GetIconSize(s->images, &cx, &h);
  if (cy) *cy = h;
  return cx;
}

WidthInputs WidthInputsNow(HWND hwnd, TreeState* s) {
  return {s->indent, ImageWidth(s), RootLines(hwnd), (StyleOf(hwnd) & TVS_NOHSCROLL) != 0};
}

int TextWidth(HWND hwnd, TreeState* s, const std::string& text) {
  // The memory DC is made on first use and kept until the state is destroyed. If it can't be made,
  // the window's DC serves for this one call and is released below.
  if (!s->measure) s->measure = CreateCompatibleDC(nullptr);
  HDC hdc = s->measure ? s->measure : GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  SIZE sz{};
  GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
  // Puts the old font back so the kept DC doesn't hold on to a font its owner may want to delete.
  SelectObject(hdc, old);
  if (hdc != s->measure) ReleaseDC(hwnd, hdc);
  return sz.cx;
}

// Sends synchronously, so by the time it returns the parent may have deleted items or destroyed
// the window. Without a target the result is 0, which callers read as no veto and no special
// drawing.
void SendNotify(HWND hwnd, NMHDR* hdr, UINT code, LRESULT* result = nullptr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  LRESULT r = 0;
  if (HWND target = NotifyTarget(hwnd)) r = SendMessage(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
  if (result) *result = r;
}

// What an item shows: its own fields, and the parent's answers for the
// fields it keeps by callback.
struct Display {
  std::string text;
  int image = 0;
  int selImage = 0;
  int children = 0;
};

// Asks the parent only for fields that are both wanted and kept by callback, in a single
// notification; if there are none, nothing is sent. A callback field left out of `want` comes back
// as its raw callback value.
Display DisplayOf(HWND hwnd, TreeState* s, Node* n, UINT want = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE) {
  Display d{n->text, n->image, n->selImage, n->children};
  UINT ask = 0;
  if ((want & TVIF_TEXT) && n->textCallback) ask |= TVIF_TEXT;
  if ((want & TVIF_IMAGE) && n->image == I_IMAGECALLBACK) ask |= TVIF_IMAGE;
  if ((want & TVIF_SELECTEDIMAGE) && n->selImage == I_IMAGECALLBACK) ask |= TVIF_SELECTEDIMAGE;
  if ((want & TVIF_CHILDREN) && n->children == I_CHILDRENCALLBACK) ask |= TVIF_CHILDREN;
  if (!ask) return d;
  // The parent may fill this buffer or point pszText at a string of its own; both are handled
  // below.
  char buf[1024] = {};
  NMTVDISPINFOA di{};
  di.item.mask = ask;
  di.item.hItem = Handle(n);
  di.item.state = n->state;
  di.item.lParam = n->param;
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof buf;
  uintptr_t id = n->id;
  SendNotify(hwnd, &di.hdr, TVN_GETDISPINFOA);
  if (ask & TVIF_TEXT) {
    const char* t = di.item.pszText;
    // The length is bounded because the parent may fill the buffer to the end without a
    // terminator.
    if (t == buf) d.text.assign(buf, strnlen(buf, sizeof buf));
    else if (t && t != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(t)) d.text = t;
    else d.text.clear();
  }
  if (ask & TVIF_IMAGE) d.image = di.item.iImage;
  if (ask & TVIF_SELECTEDIMAGE) d.selImage = di.item.iSelectedImage;
  if (ask & TVIF_CHILDREN) d.children = di.item.cChildren;
  // TVIF_DI_SETITEM: the parent hands the values over for good.
  if ((di.item.mask & TVIF_DI_SETITEM) && (n = Alive(s, id))) {
    // The text becomes the item's own, so its width must be measured afresh, and the sideways
    // range may have counted a wider answer.
    if (ask & TVIF_TEXT) n->text = d.text, n->textCallback = false, n->width = -1, s->measured.exact = false;
    if (ask & TVIF_IMAGE) n->image = d.image;
    if (ask & TVIF_SELECTEDIMAGE) n->selImage = d.selImage;
    if (ask & TVIF_CHILDREN) n->children = d.children;
  }
  return d;
}

// The label width; a callback label is measured each time (the parent's
// text may change between two asks), an own label once.
int LabelWidth(HWND hwnd, TreeState* s, Node* n, const std::string* shown = nullptr) {
  // An own label is measured once and then served from the node until ApplyItem or OnSetFont
  // resets the width.
  if (n->width >= 0 && !n->textCallback) return n->width;
  const uintptr_t id = n->id;  // the parent may delete the item while it answers
  // A caller that already has the text passes it in `shown`. That spares a second question to the
  // parent and keeps the measured text the same as the drawn one.
  int w = TextWidth(hwnd, s, shown ? *shown : DisplayOf(hwnd, s, n, TVIF_TEXT).text);
  if (Node* again = Alive(s, id)) {
    // A callback label measured anew may no longer be as wide as the
    // sideways range counts it.
    if (again->textCallback && again->width != w) s->measured.exact = false;
    again->width = w;
  }
  return w;
}

// Turns a row index into client coordinates, with both scroll offsets applied, so rows above `top`
// get a negative y. Unless `shown` is given, measuring a callback label here sends
// TVN_GETDISPINFO.
RowLayout Layout(HWND hwnd, TreeState* s, Node* n, int row, const std::string* shown = nullptr) {
  RowLayout l;
  RECT c = Client(hwnd);
  int y = (row - s->top) * s->itemHeight;
  l.row = {0, y, c.right, y + s->itemHeight};
  int level = Depth(n) + (RootLines(hwnd) ? 1 : 0);
  int x = level * s->indent - s->xOff;
  // With an indent of 19 and no sideways scrolling, level 1 starts at x 19 and its button is
  // centred at 19 - 9 = 10. At level 0 there is no cell to the left, so no button.
  if (level > 0) l.buttonX = x - s->indent / 2;
  int cx = ImageWidth(s);
  if (cx > 0) {
    l.icon = {x, y, x + cx, y + s->itemHeight};
    x += cx + 3;
  }
  // The 4 extra pixels are the margin around the text: PaintRow starts drawing 2 pixels in.
  l.label = {x, y, x + LabelWidth(hwnd, s, n, shown) + 4, y + s->itemHeight};
  return l;
}

LRESULT NotifySimple(HWND hwnd, UINT code) {
  NMHDR hdr{};
  LRESULT r = 0;
  SendNotify(hwnd, &hdr, code, &r);
  return r;
}

// Copies the stored fields without asking the parent, so an image kept by callback shows as
// I_IMAGECALLBACK. The text is not included, and the mask says so.
void FillItem(const Node* n, TVITEM* it) {
  it->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it->hItem = Handle(n);
  it->state = n ? n->state : 0;
  it->stateMask = 0xFFFF;
  it->lParam = n ? n->param : 0;
  it->iImage = n ? n->image : 0;
  it->iSelectedImage = n ? n->selImage : 0;
}

// A missing item leaves its half of the structure zeroed, with a null handle. Select and Expand
// take a nonzero answer to the "changing" codes as a veto; for the other codes the answer is
// ignored.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, const Node* oldItem, const Node* newItem) {
  NMTREEVIEW nm{};
  nm.action = action;
  if (oldItem) FillItem(oldItem, &nm.itemOld);
  if (newItem) FillItem(newItem, &nm.itemNew);
  LRESULT r = 0;
  SendNotify(hwnd, &nm.hdr, code, &r);
  return r;
}

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Where a shown row ends, with a label of the given width.
int RowRight(HWND hwnd, TreeState* s, const Node* n, int labelWidth) {
  // Must follow the same arithmetic as Layout, only without the scroll offset. At depth 1 with
  // root lines, an indent of 19, icons 16 wide and a label of 50, the row ends at 2 * 19 + 19 + 50
  // + 4 = 111.
  const int cx = ImageWidth(s);
  return (Depth(n) + (RootLines(hwnd) ? 1 : 0)) * s->indent + (cx > 0 ? cx + 3 : 0) + labelWidth + 4;
}

// The widest row as far as it is known: own labels are measured, callback
// labels count once they have been drawn (asking the parent for every row
// of a long tree to size a scroll bar would defeat the callbacks).
int ContentWidth(HWND hwnd, TreeState* s) {
  int widest = 0;
  ForEachRow(s, [&](Node* n, int) {
    // A callback label that was never drawn still has width -1 and counts as 0; Paint widens the
    // range once it has been measured.
    int w = n->textCallback ? std::max(0, n->width) : LabelWidth(hwnd, s, n);
    widest = std::max(widest, RowRight(hwnd, s, n, w));
    return true;
  });
  return widest;
}

// Measures every shown row again, so its cost grows with the tree; OnSetItem avoids it where it
// can. It is the one place that marks the measurement exact.
void UpdateHScroll(HWND hwnd, TreeState* s) {
  s->contentWidth = ContentWidth(hwnd, s);
  s->measured = {true, WidthInputsNow(hwnd, s)};
  int view = Client(hwnd).right;
  int oldOff = s->xOff;
  s->xOff = std::clamp(s->xOff, 0, std::max(0, s->contentWidth - view));
  // The range is inclusive, hence the 1 taken off. With content 300 wide and a view of 200, nMax
  // is 299 and the page 200, so the bar stops at 100, the same limit the clamp above uses.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s->contentWidth - 1),
                static_cast<UINT>(std::max(0, view)), s->xOff, 0};
  // An empty range takes the bar away when everything fits or the style forbids it.
  if (s->contentWidth <= view || (StyleOf(hwnd) & TVS_NOHSCROLL)) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  if (oldOff != s->xOff) InvalidateRect(hwnd, nullptr, TRUE);
}

void UpdateScroll(HWND hwnd, TreeState* s) {
  int rows = RowCount(s);
  int page = PageRows(hwnd, s);
  // The last page stays full: 20 rows with 6 to a page allow a top of at most 14. When rows
  // disappear, this pulls the view back up.
  s->top = std::clamp(s->top, 0, std::max(0, rows - page));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1), static_cast<UINT>(page), s->top, 0};
  if (rows <= page) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  // Done after the vertical bar, because that bar coming or going changes the client width the
  // sideways range is computed from.
  UpdateHScroll(hwnd, s);
}

void SetLeft(HWND hwnd, TreeState* s, int x) {
  int view = Client(hwnd).right;
  // Relies on contentWidth as last measured, so scrolling sideways doesn't measure the rows again.
  x = std::clamp(x, 0, std::max(0, s->contentWidth - view));
  if (x == s->xOff) return;
  s->xOff = x;
  SetScrollPos(hwnd, SB_HORZ, x, TRUE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// To be called after anything that adds, removes, shows or hides rows: it brings the row count,
// both scroll bars and the picture up to date.
void Changed(HWND hwnd, TreeState* s) {
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
}

void SetTop(HWND hwnd, TreeState* s, int top) {
  int old = s->top;
  // Any value may be passed, since UpdateScroll clamps it. The comparison comes after the clamp,
  // so scrolling up from row 0 causes no repaint.
  s->top = top;
  UpdateScroll(hwnd, s);
  if (s->top != old) Invalidate(hwnd);
}

// Scrolls no further than needed. With 6 rows to a page and a top of 2, row 10 moves the top to 10
// - 6 + 1 = 5, so it becomes the last full row. An item without a row is ignored.
void ScrollIntoView(HWND hwnd, TreeState* s, const Node* n) {
  int row = RowOf(s, n);
  if (row < 0) return;
  int page = PageRows(hwnd, s);
  if (row < s->top) SetTop(hwnd, s, row);
  else if (row >= s->top + page) SetTop(hwnd, s, row - page + 1);
}

// Moves the caret; answers false when the parent vetoed the change.
bool Select(HWND hwnd, TreeState* s, Node* n, UINT action) {
  // Selecting the caret again sends no notifications and only scrolls it into view.
  if (n == s->caret) {
    if (n) ScrollIntoView(hwnd, s, n);
    return true;
  }
  Node* old = s->caret;
  // The ids are taken before the notification, because afterwards the pointers may name freed
  // nodes.
  uintptr_t oldId = old ? old->id : 0, newId = n ? n->id : 0;
  if (NotifyTree(hwnd, TVN_SELCHANGING, action, old, n)) return false;
  // The parent may have deleted either item while it was told.
  old = old ? Alive(s, oldId) : nullptr;
  // If the parent deleted the new item while it was asked, the selection stays as it then is and
  // the call fails.
  if (n && !(n = Alive(s, newId))) return false;
  // Both flags and the caret change before TVN_SELCHANGED goes out, so a parent that queries the
  // tree from its handler sees the new selection.
  if (old) old->state &= ~TVIS_SELECTED;
  s->caret = n;
  if (n) n->state |= TVIS_SELECTED;
  NotifyTree(hwnd, TVN_SELCHANGED, action, old, n);
  if (n && (n = Alive(s, newId))) ScrollIntoView(hwnd, s, n);
  Invalidate(hwnd);
  return true;
}

// An item counts as inside itself, and everything is inside the root. Delete relies on both to
// learn whether the caret goes with the branch.
bool Inside(const Node* n, const Node* ancestor) {
  for (const Node* p = n; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Answers true only if the state really changed: false for an item already in the wanted state,
// one without children, a veto, or an item deleted while the parent was asked.
bool Expand(HWND hwnd, TreeState* s, Node* n, UINT code, bool notify = true) {
  // The low two bits tell collapse, expand and toggle apart; any further flags are dropped.
  code &= 0x3;
  if (code == TVE_TOGGLE) code = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  bool open = code == TVE_EXPAND;
  if (code != TVE_EXPAND && code != TVE_COLLAPSE) return false;
  if (open == Expanded(n)) return false;
  if (!HasChildren(n)) return false;
  UINT action = open ? TVE_EXPAND : TVE_COLLAPSE;
  uintptr_t id = n->id;
  if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, action, nullptr, n)) return false;
  // A parent often adds or removes children while it handles TVN_ITEMEXPANDING, and it may delete
  // the item itself.
  if (!(n = Alive(s, id))) return false;
  if (open)
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else
    n->state &= ~TVIS_EXPANDED;
  // A collapsed branch cannot keep the caret hidden inside it.
  if (!open && s->caret && s->caret != n && Inside(s->caret, n)) Select(hwnd, s, n, TVC_UNKNOWN);
  // Looked up again because moving the caret out of the branch sends notifications of its own.
  if (notify && (n = Alive(s, id))) NotifyTree(hwnd, TVN_ITEMEXPANDED, action, nullptr, n);
  // Children inserted during TVN_ITEMEXPANDING had no row yet, so Insert skipped its own update
  // for them; this one counts them.
  Changed(hwnd, s);
  return true;
}

// A null `after` puts the node first; otherwise `after` must be a child of `parent`. The
// neighbours' links, or the parent's `first` and `last` at the ends, are mended here.
void Link(Node* parent, Node* after, Node* n) {
  n->parent = parent;
  n->prev = after;
  n->next = after ? after->next : parent->first;
  if (n->next)
    n->next->prev = n;
  else
    parent->last = n;
  if (after)
    after->next = n;
  else
    parent->first = n;
}

// Takes the node and its whole branch out of the sibling list. The node's parent and its own
// children are left as they are.
void Unlink(Node* n) {
  Node* parent = n->parent;
  if (n->prev)
    n->prev->next = n->next;
  else
    parent->first = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    parent->last = n->prev;
  n->next = n->prev = nullptr;
}

// Stores only the fields named in the mask. It neither redraws nor updates the scroll bars; that
// is the caller's part.
void ApplyItem(Node* n, const TVITEM& it) {
  if (it.mask & TVIF_TEXT) {
    n->textCallback = it.pszText == LPSTR_TEXTCALLBACK;
    // A null pointer or a resource id gives an empty label. The callback marker is no address
    // either, so it must be ruled out before the pointer is read.
    n->text = it.pszText && !n->textCallback && !IS_INTRESOURCE(it.pszText) ? it.pszText : "";
    n->width = -1;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->param = it.lParam;
  if (it.mask & TVIF_CHILDREN) n->children = it.cChildren;
  if (it.mask & TVIF_STATE) {
    // The selection belongs to the caret; everything else is the caller's.
    UINT mask = it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    // Only the bits in the mask change: a stateMask of TVIS_EXPANDED with a state of 0 collapses
    // the item and leaves the rest. No expand notification is sent on this way.
    n->state = (n->state & ~mask) | (it.state & mask);
  }
}

HTREEITEM Insert(HWND hwnd, TreeState* s, const TVINSERTSTRUCT* is) {
  if (!is) return nullptr;
  Node* parent = &s->root;
  if (is->hParent && is->hParent != TVI_ROOT) {
    parent = Find(s, is->hParent);
    // An unknown parent fails the insertion before a node exists, so there is nothing to undo.
    if (!parent) return nullptr;
  }
  Node* after = nullptr;
  HTREEITEM where = is->hInsertAfter;
  auto n = std::make_unique<Node>();
  ApplyItem(n.get(), is->item);
  n->state &= ~static_cast<UINT>(TVIS_SELECTED);
  if (where == TVI_FIRST) {
    after = nullptr;
  } else if (where == TVI_LAST || where == nullptr || where == TVI_ROOT) {
    after = parent->last;
  } else if (where == TVI_SORT) {
    after = nullptr;
    // Stops at the first sibling that sorts later, so the place is right only if the siblings are
    // already in order. Between "a" and "c", a new "b" goes after "a"; an equal label goes after
    // the ones already there. Callback labels compare as empty.
    for (Node* c = parent->first; c && CompareNoCase(c->text, n->text) <= 0; c = c->next) after = c;
  } else {
    after = Find(s, where);
    // An item that is not a child of this parent puts the new one last.
    if (!after || after->parent != parent) after = parent->last;
  }
  Node* raw = n.release();
  // From here on the node belongs to `live`. It is entered there before any notification can go
  // out, so its handle is valid from the start.
  raw->id = s->nextId++;
  s->live.emplace(raw->id, raw);
  Link(parent, after, raw);
  // An item inside a collapsed branch has no row, so filling such a branch costs no measuring or
  // repainting.
  if (Shown(raw)) Changed(hwnd, s);
  return Handle(raw);
}

void DeleteTree(HWND hwnd, TreeState* s, Node* n) {
  while (n->first) DeleteTree(hwnd, s, n->first);
  // The root itself is never freed; passing it just empties the tree.
  if (n == &s->root) return;
  // Children go before their parent, and each node is still linked and findable while its
  // notification is out. The item's lParam goes along, so the parent can release what it keeps
  // there.
  NotifyTree(hwnd, TVN_DELETEITEM, TVC_UNKNOWN, n, nullptr);
  // Clears the other places that remember the item, before its memory is freed.
  if (s->hot == n) s->hot = nullptr;
  if (s->tipItem == n->id) s->tipItem = 0;
  Unlink(n);
  s->live.erase(n->id);
  delete n;
}

bool Delete(HWND hwnd, TreeState* s, HTREEITEM h) {
  // A null handle means the same as TVI_ROOT here: delete everything.
  Node* n = (h == TVI_ROOT || h == nullptr) ? &s->root : Find(s, h);
  if (!n) return false;
  // The caret has to leave the branch first, while its node still exists to be named in the
  // notifications.
  if (s->caret && Inside(s->caret, n)) {
    Node* heir = nullptr;
    // The heir is the next sibling, else the previous one, else the parent unless that is the
    // root. Emptying the whole tree has no heir.
    if (n != &s->root) heir = n->next ? n->next : n->prev ? n->prev : (n->parent != &s->root ? n->parent : nullptr);
    if (heir) {
      Select(hwnd, s, heir, TVC_UNKNOWN);
    }
    if (s->caret && Inside(s->caret, n)) {  // no heir, or the parent refused
      s->caret->state &= ~TVIS_SELECTED;
      // The node is kept for the notification only; the caret is already null when the parent
      // hears of it. There is no TVN_SELCHANGING, as this change can't be refused.
      Node* old = s->caret;
      s->caret = nullptr;
      NotifyTree(hwnd, TVN_SELCHANGED, TVC_UNKNOWN, old, nullptr);
    }
  }
  // The handle is looked up again because the selection notifications may have led the parent to
  // delete the item already. The root needs no lookup and has none.
  if (n == &s->root || (n = Find(s, h))) DeleteTree(hwnd, s, n);
  Changed(hwnd, s);
  return true;
}

BOOL GetItem(TreeState* s, TVITEM* it) {
  if (!it) return FALSE;
  Node* n = Find(s, it->hItem);
  if (!n) return FALSE;
  // A callback label is reported as the callback marker, without asking the parent. An own label
  // is copied only into a buffer with a positive size.
  if (it->mask & TVIF_TEXT) {
    if (n->textCallback)
      it->pszText = LPSTR_TEXTCALLBACK;
    else if (it->pszText && it->pszText != LPSTR_TEXTCALLBACK && it->cchTextMax > 0)
      CopyOut(n->text, it->pszText, static_cast<size_t>(it->cchTextMax));
  }
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_PARAM) it->lParam = n->param;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  // An item with real children reports 1 whatever count the caller once gave; a callback is
  // reported as such.
  if (it->mask & TVIF_CHILDREN) it->cChildren = n->first && n->children != I_CHILDRENCALLBACK ? 1 : n->children;
  return TRUE;
}

Node* GetNext(TreeState* s, UINT code, HTREEITEM h) {
  // These codes need no item, so they are settled before the handle is looked up; TVGN_CHILD joins
  // them only for the root.
  switch (code) {
    case TVGN_ROOT:
      return s->root.first;
    case TVGN_CARET:
      return s->caret;
    case TVGN_FIRSTVISIBLE:
      return NodeAtRow(s, s->top);
    case TVGN_CHILD:
      if (h == nullptr || h == TVI_ROOT) return s->root.first;
      break;
    default:
      break;
  }
  Node* n = Find(s, h);
  if (!n) return nullptr;
  switch (code) {
    case TVGN_NEXT:
      return n->next;
    case TVGN_PREVIOUS:
      return n->prev;
    case TVGN_PARENT:
      // The invisible root must not leak out, so a top-level item has no parent.
      return n->parent != &s->root ? n->parent : nullptr;
    case TVGN_CHILD:
      return n->first;
    case TVGN_NEXTVISIBLE:
      // NextVisible and PrevVisible presume an item with a row; one inside a collapsed branch
      // therefore has no visible neighbours.
      return Shown(n) ? NextVisible(n) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
      return Shown(n) ? PrevVisible(n) : nullptr;
    default:
      return nullptr;
  }
}

BOOL ItemRect(HWND hwnd, TreeState* s, bool textOnly, RECT* r) {
  if (!r) return FALSE;
  HTREEITEM item;
  // The caller passes the item's handle in the first bytes of the very rectangle that receives the
  // answer, so it must be read before anything is written. On failure the rectangle is left
  // untouched.
  std::memcpy(&item, r, sizeof item);
  Node* n = Find(s, item);
  if (!n) return FALSE;
  int row = RowOf(s, n);
  // An item inside a collapsed branch has no rectangle, though one scrolled out of view does.
  if (row < 0) return FALSE;
  RowLayout l = Layout(hwnd, s, n, row);
  *r = textOnly ? l.label : l.row;
  return TRUE;
}

Node* HitTest(HWND hwnd, TreeState* s, TVHITTESTINFO* info) {
  RECT c = Client(hwnd);
  POINT pt = info->pt;
  info->hItem = nullptr;
  info->flags = 0;
  if (pt.x < 0) info->flags |= TVHT_TOLEFT;
  if (pt.x >= c.right) info->flags |= TVHT_TORIGHT;
  if (pt.y < 0) info->flags |= TVHT_ABOVE;
  if (pt.y >= c.bottom) info->flags |= TVHT_BELOW;
  // A point outside the client area gets only its directions, which may combine, such as above and
  // to the left.
  if (info->flags) return nullptr;
  // With a top of 2 and rows of 16, y 40 falls in row 2 + 40 / 16 = 4.
  int row = s->top + pt.y / s->itemHeight;
  Node* n = NodeAtRow(s, row);
  if (!n) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  RowLayout l = Layout(hwnd, s, n, row);
  info->hItem = Handle(n);
  bool buttons = (StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(n) && l.buttonX >= 0;
  // The whole cell reacts, not just the small box drawn in it: centred at 10 with an indent of 19,
  // it takes x from 1 to 18. It is tested first so that a click there never selects.
  if (buttons && pt.x >= l.buttonX - s->indent / 2 && pt.x < l.buttonX + s->indent / 2)
    info->flags = TVHT_ONITEMBUTTON;
  else if (l.icon.right > l.icon.left && pt.x >= l.icon.left && pt.x < l.icon.right)
    info->flags = TVHT_ONITEMICON;
  else if (pt.x >= l.label.left && pt.x < l.label.right)
    info->flags = TVHT_ONITEMLABEL;
  else if (pt.x >= l.label.right)
    info->flags = TVHT_ONITEMRIGHT;
  else
    info->flags = TVHT_ONITEMINDENT;
  return n;
}

// ------------------------------------------------------------------ painting
void DrawDottedV(HDC hdc, int x, int y0, int y1, COLORREF c) {
  // Starts on a pixel where x + y is even, so dots drawn row by row join without a gap or a
  // double. At x 10 and y0 5 the first dot is at y 6.
  for (int y = y0 + ((y0 ^ x) & 1); y < y1; y += 2) SetPixel(hdc, x, y, c);
}
void DrawDottedH(HDC hdc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 ^ y) & 1); x < x1; x += 2) SetPixel(hdc, x, y, c);
}

// Answers the parent's CDRF flags. Colours the parent changes come back in the same structure.
LRESULT CustomDraw(HWND hwnd, NMTVCUSTOMDRAW* cd, DWORD stage) {
  cd->nmcd.dwDrawStage = stage;
  LRESULT r = 0;
  SendNotify(hwnd, &cd->nmcd.hdr, NM_CUSTOMDRAW, &r);
  return r;
}

// Draws one row; answers false when the tree went away meanwhile.
bool PaintRow(HWND hwnd, TreeState* s, HDC hdc, Node* n, int row, LRESULT pre) {
  DWORD st = StyleOf(hwnd);
  uintptr_t id = n->id;
  Display d = DisplayOf(hwnd, s, n, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN);
  if (!IsWindow(hwnd)) return false;
  // A row whose item was deleted while the parent answered is just skipped; the painting of the
  // others goes on.
  if (!(n = Alive(s, id))) return true;
  RowLayout l = Layout(hwnd, s, n, row, &d.text);
  int half = s->itemHeight / 2;
  int midY = l.row.top + half;
  COLORREF lineColor = GetSysColor(COLOR_GRAYTEXT);
  bool hasChildren = n->first || d.children > 0;
  if ((st & TVS_HASLINES) && l.buttonX >= 0) {
    int x = l.buttonX;
    // This item's own connector, and the vertical line to its next sibling.
    DrawDottedH(hdc, x, l.icon.right > l.icon.left ? l.icon.left : l.label.left, midY, lineColor);
    bool firstAtRoot = n->parent == &s->root && !n->prev;
    // The very first item has nothing above it, so its line starts at the middle of the row. A
    // last sibling's line ends there, as nothing follows below.
    DrawDottedV(hdc, x, firstAtRoot ? midY : l.row.top, n->next ? l.row.bottom : midY + 1, lineColor);
    // Lines passing through for ancestors that have later siblings.
    int ax = x - s->indent;
    // Each step goes one ancestor up and one indent left. At depth 2 with root lines and an indent
    // of 19, the item's button is at 48, its parent's line at 29 and the top-level one at 10.
    for (Node* a = n->parent; a && a != &s->root && ax >= -s->indent; a = a->parent, ax -= s->indent)
      if (a->next) DrawDottedV(hdc, ax, l.row.top, l.row.bottom, lineColor);
  }
  if ((st & TVS_HASBUTTONS) && l.buttonX >= 0 && hasChildren) {
    // A box of 9 by 9 pixels centred on the button point, as the right and bottom edges are
    // exclusive. The upright stroke is added only while the item is collapsed.
    RECT b{l.buttonX - 4, midY - 4, l.buttonX + 5, midY + 5};
    FillRect(hdc, &b, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(hdc, &b, GetSysColorBrush(COLOR_GRAYTEXT));
    RECT minus{l.buttonX - 2, midY, l.buttonX + 3, midY + 1};
    FillRect(hdc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!Expanded(n)) {
      RECT plus{l.buttonX, midY - 2, l.buttonX + 1, midY + 3};
      FillRect(hdc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  bool selected = n == s->caret;
  // Without the focus the selection shows only with TVS_SHOWSELALWAYS, and then in the button-face
  // colour instead of the highlight.
  bool showSel = selected && (s->focused || (st & TVS_SHOWSELALWAYS));
  COLORREF window = GetSysColor(COLOR_WINDOW);
  COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  COLORREF bk = window;
  if (showSel) {
    bk = GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_3DFACE);
    if (s->focused) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (n == s->hot && (st & TVS_TRACKSELECT) && IsWindowEnabled(hwnd)) {
    text = GetSysColor(COLOR_HOTLIGHT);
  }
  HFONT font = DrawingFont(s->font);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.hdc = hdc;
  cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(Handle(n));
  cd.nmcd.lItemlParam = n->param;
  cd.iLevel = Depth(n);
  UINT itemState = (selected ? CDIS_SELECTED : 0) | (selected && s->focused ? CDIS_FOCUS : 0) |
                   (n == s->hot ? CDIS_HOT : 0);
  LRESULT answer = 0;
  if (pre & CDRF_NOTIFYITEMDRAW) {
    // The parent sees the tree's font in the DC and may select another one in its place.
    SelectObject(hdc, font);
    cd.nmcd.rc = l.row;
    cd.nmcd.uItemState = itemState;
    cd.clrText = text;
    cd.clrTextBk = bk;
    answer = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT);
    if (!IsWindow(hwnd)) return false;
    if (!(n = Alive(s, id)) || (answer & CDRF_SKIPDEFAULT)) return true;
    text = cd.clrText;
    bk = cd.clrTextBk;
    // With CDRF_NEWFONT the parent has left its own font in the DC. It is taken over here because
    // the selection further down would otherwise put the tree's font back.
    if (answer & CDRF_NEWFONT) font = static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
  }
  if (s->images && l.icon.right > l.icon.left) {
    int cy = 0;
    ImageWidth(s, &cy);
    int img = selected ? d.selImage : d.image;
    // An index outside the list draws nothing, but the icon cell keeps its space and the label
    // doesn't move.
    if (img >= 0 && img < ImageList_GetImageCount(s->images))
      ImageList_Draw(s->images, img, hdc, l.icon.left, l.icon.top + (s->itemHeight - cy) / 2, ILD_NORMAL);
  }
  // Paint has already filled the client area with the window colour, so only a different
  // background needs drawing.
  if (bk != window && bk != CLR_NONE) {
    HBRUSH b = CreateSolidBrush(bk);
    FillRect(hdc, &l.label, b);
    DeleteObject(b);
  }
  SelectObject(hdc, font);
  SetTextColor(hdc, text);
  RECT tr = l.label;
  tr.left += 2;
  DrawText(hdc, d.text.c_str(), static_cast<int>(d.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  if (selected && s->focused && ShowFocusCues(hwnd)) DrawFocusRect(hdc, &l.label);
  if ((pre & CDRF_NOTIFYITEMDRAW) && (answer & CDRF_NOTIFYPOSTPAINT)) {
    cd.nmcd.rc = l.row;
    cd.nmcd.uItemState = itemState;
    CustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT);
    if (!IsWindow(hwnd)) return false;
  }
  return true;
}

void Paint(HWND hwnd, TreeState* s, HDC hdc) {
  RECT c = Client(hwnd);
  FillRect(hdc, &c, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  // The rows go by handle: the parent's answers while they are drawn may
  // delete items.
  std::vector<std::pair<uintptr_t, int>> rows;
  // One more than the whole rows, to cover the partly visible row at the bottom.
  int pageRows = PageRows(hwnd, s) + 1;
  ForEachRow(s, [&](Node* n, int row) {
    if (row < s->top) return true;
    if (row >= s->top + pageRows) return false;
    rows.push_back({n->id, row});
    return true;
  });
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.hdc = hdc;
  cd.nmcd.rc = c;
  LRESULT pre = CustomDraw(hwnd, &cd, CDDS_PREPAINT);
  if (!IsWindow(hwnd)) return;
  // Starts from the known width and only grows, so the range is worked out again only if a row
  // just measured reaches past it.
  int widest = s->contentWidth;
  if (!(pre & CDRF_SKIPDEFAULT)) {
    for (auto [id, row] : rows) {
      Node* n = Alive(s, id);
      if (!n) continue;
      if (!PaintRow(hwnd, s, hdc, n, row, pre)) return;
      if ((n = Alive(s, id)) && n->width >= 0) {
        widest = std::max(widest, RowRight(hwnd, s, n, n->width));
      }
    }
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.rc = c;
    cd.nmcd.dwItemSpec = 0;
    CustomDraw(hwnd, &cd, CDDS_POSTPAINT);
    if (!IsWindow(hwnd)) return;
  }
  SelectObject(hdc, oldFont);
  // A callback label drawn for the first time may widen the tree.
  if (widest > s->contentWidth) UpdateHScroll(hwnd, s);
}

void SetItemHeight(TreeState* s) {
  int cy = 0;
  ImageWidth(s, &cy);
  // Room for the taller of font and image, with a minimum of 16. A font height of 13 with images
  // of 32 gives max(15, 33, 16) = 33.
  s->itemHeight = std::max({FontHeight(s->font) + 2, cy + 1, 16});
}

// ------------------------------------------------------------------ input
void KeyDown(HWND hwnd, TreeState* s, WPARAM vk) {
  Node* c = s->caret;
  Node* to = nullptr;
  switch (vk) {
    case VK_UP:
      // Without a caret, the arrow keys start at the first item.
      to = c ? PrevVisible(c) : s->root.first;
      break;
    case VK_DOWN:
      to = c ? NextVisible(c) : s->root.first;
      break;
    case VK_HOME:
      to = s->root.first;
      break;
    case VK_END:
      to = s->root.last ? LastVisibleUnder(s->root.last) : nullptr;
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      int row = c ? RowOf(s, c) : 0;
      int page = std::max(1, PageRows(hwnd, s) - 1);
      // A page step is one row short of a page, so one row stays in view: with 6 rows to a page,
      // Page Down from row 0 goes to row 5. In an empty tree this gives -1, for which NodeAtRow
      // answers null.
      row = vk == VK_PRIOR ? std::max(0, row - page) : std::min(RowCount(s) - 1, row + page);
      to = NodeAtRow(s, row);
      break;
    }
    case VK_LEFT:
      if (!c) return;
      // Left first closes an open item, and only from a closed or childless one does it move to
      // the parent. Right mirrors this: it opens first, then goes to the first child.
      if (Expanded(c) && HasChildren(c))
        Expand(hwnd, s, c, TVE_COLLAPSE);
      else if (c->parent != &s->root)
        to = c->parent;
      break;
    case VK_RIGHT:
      if (!c) return;
      if (!Expanded(c) && HasChildren(c))
        Expand(hwnd, s, c, TVE_EXPAND);
      else if (c->first)
        to = c->first;
      break;
    case VK_ADD:
      if (c) Expand(hwnd, s, c, TVE_EXPAND);
      return;
    case VK_SUBTRACT:
      if (c) Expand(hwnd, s, c, TVE_COLLAPSE);
      return;
    case VK_RETURN:
      NotifySimple(hwnd, NM_RETURN);
      return;
    default:
      return;
  }
  if (to) Select(hwnd, s, to, TVC_BYKEYBOARD);
}

void VScroll(HWND hwnd, TreeState* s, int code) {
  int page = PageRows(hwnd, s);
  int target = 0;
  if (ScrollRequestTarget(hwnd, SB_VERT, code, s->top, 1, page, RowCount(s), &target)) SetTop(hwnd, s, target);
}

Node* HitAt(HWND hwnd, TreeState* s, LPARAM lp, UINT* flags) {
  TVHITTESTINFO info{};
  // The casts through SHORT keep coordinates negative when the point is left of or above the
  // window.
  info.pt = {static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
  Node* n = HitTest(hwnd, s, &info);
  *flags = info.flags;
  return n;
}

// ------------------------------------------------------------------ tooltip
// One tool covers the label under the mouse when the label runs past the
// edge of the window (with TVS_INFOTIP: any label, its text the parent's).
// Moving to another item first takes the tool away, so the tip's own
// schedule sees a new tool and pops and re-arms as it would between tools.
constexpr UINT_PTR kTipTool = 1;

// The tooltip finds a tool by its window and id, so each message about the tool can be built
// afresh from these. The default empty rectangle contains no point, which serves as "no tool
// here".
TTTOOLINFOA TipTool(HWND hwnd, RECT r = {}) {
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = kTipTool;
  ti.rect = r;
  ti.lpszText = LPSTR_TEXTCALLBACK;
  return ti;
}

void AttachTip(HWND hwnd, TreeState* s, HWND tip) {
  s->tip = tip;
  s->tipItem = 0;
  if (!tip) return;
  // The tool starts with the empty rectangle and without TTF_SUBCLASS: the tree relays the mouse
  // messages itself, after it has set the rectangle.
  TTTOOLINFOA ti = TipTool(hwnd);
  SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void RelayToTip(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  SendMessage(s->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

void TrackTip(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!s->tip || !IsWindow(s->tip)) return;
  if (msg == WM_MOUSEMOVE) {
    TVHITTESTINFO info{};
    info.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    Node* n = HitTest(hwnd, s, &info);
    uintptr_t want = 0;
    RECT label{};
    if (n && (info.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
      RowLayout l = Layout(hwnd, s, n, RowOf(s, n));
      // Without TVS_INFOTIP a label gets a tip only if it is cut off at the right or left edge of
      // the window.
      if ((StyleOf(hwnd) & TVS_INFOTIP) || l.label.right > Client(hwnd).right || l.label.left < 0) {
        want = n->id;
        label = l.label;
      }
    }
    if (want != s->tipItem) {
      TTTOOLINFOA none = TipTool(hwnd);
      SendMessage(s->tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&none));
      // The tooltip ignores a move within the same tool, and the tree has only one. Relaying while
      // the rectangle is empty makes it see the mouse leave; the relay at the end then finds the
      // tool at its new place.
      if (s->tipItem) RelayToTip(hwnd, s, msg, wp, lp);
      s->tipItem = want;
      if (want) {
        TTTOOLINFOA ti = TipTool(hwnd, label);
        SendMessage(s->tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
      }
    }
    // Windows reports a leave once per request, so the request is renewed with each move.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&tme);
  }
  RelayToTip(hwnd, s, msg, wp, lp);
}

// The tip's questions: its text, and where it goes (over the label, so the
// cut-off text seems to run on).
LRESULT TipNotify(HWND hwnd, TreeState* s, NMHDR* hdr) {
  Node* n = Alive(s, s->tipItem);
  if (hdr->code == TTN_NEEDTEXTA) {
    auto* di = reinterpret_cast<NMTTDISPINFOA*>(hdr);
    // If the item is gone the text is empty, and the tooltip shows nothing for an empty text.
    s->tipText = n ? DisplayOf(hwnd, s, n, TVIF_TEXT).text : std::string();
    // Looked up again, since asking for the label may have led the parent to delete the item.
    if (n && (StyleOf(hwnd) & TVS_INFOTIP) && (n = Alive(s, s->tipItem))) {
      std::vector<char> buf(1024);
      CopyOut(s->tipText, buf.data(), buf.size());
      NMTVGETINFOTIPA tip{};
      tip.pszText = buf.data();
      tip.cchTextMax = static_cast<int>(buf.size());
      tip.hItem = Handle(n);
      tip.lParam = n->param;
      SendNotify(hwnd, &tip.hdr, TVN_GETINFOTIPA);
      // The parent may have pointed pszText elsewhere or set it to null; null means no tip. The
      // length is bounded in case there is no terminator.
      s->tipText = tip.pszText ? std::string(tip.pszText, strnlen(tip.pszText, buf.size())) : std::string();
    }
    di->lpszText = s->tipText.data();
    return 0;
  }
  if (hdr->code == TTN_SHOW && n && !(StyleOf(hwnd) & TVS_INFOTIP)) {
    RowLayout l = Layout(hwnd, s, n, RowOf(s, n));
    POINT at{l.label.left, l.label.top};
    ClientToScreen(hwnd, &at);
    SetWindowPos(hdr->hwndFrom, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // A nonzero answer tells the tooltip to keep the position just set instead of its own place
    // below the mouse.
    return TRUE;
  }
  return 0;
}

// ------------------------------------------------------------------ window messages

LRESULT OnCreate(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM) {
  s->insertMark = GetSysColor(COLOR_WINDOWTEXT);
  // Comes before UpdateScroll, which divides by the row height.
  SetItemHeight(s);
  UpdateScroll(hwnd, s);
  if (!(StyleOf(hwnd) & TVS_NOTOOLTIPS)) {
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, hwnd,
                              nullptr, nullptr, nullptr);
    s->ownTip = tip != nullptr;
    AttachTip(hwnd, s, tip);
  }
  return 0;
}

LRESULT OnDestroy(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  // A tip handed in through TVM_SETTOOLTIPS belongs to the caller and is left alone.
  if (s->ownTip && s->tip && IsWindow(s->tip)) DestroyWindow(s->tip);
  s->tip = nullptr;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnNotify(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  if (hdr && s->tip && hdr->hwndFrom == s->tip) return TipNotify(hwnd, s, hdr);
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnMouseLeave(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->tip && IsWindow(s->tip)) {
    // Forgetting the item makes the next move over the same label set the rectangle again.
    s->tipItem = 0;
    TTTOOLINFOA none = TipTool(hwnd);
    SendMessage(s->tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&none));
    RelayToTip(hwnd, s, msg, wp, lp);
  }
  return 0;
}

LRESULT OnGetToolTips(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->tip); }

// The tree takes the new tip for its labels; the old one is handed back,
// and is the caller's from now on.
LRESULT OnSetToolTips(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  HWND old = s->tip;
  if (old && IsWindow(old)) {
    // Takes the tree's tool out of the old tip, which may live on in the caller's hands.
    TTTOOLINFOA ti = TipTool(hwnd);
    SendMessage(old, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
  s->ownTip = false;
  AttachTip(hwnd, s, reinterpret_cast<HWND>(wp));
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnHScroll(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  int page = std::max(1, static_cast<int>(Client(hwnd).right));
  int line = s->indent;
  int target = 0;
  if (ScrollRequestTarget(hwnd, SB_HORZ, LOWORD(wp), s->xOff, line, page, s->contentWidth, &target)) SetLeft(hwnd, s, target);
  return 0;
}

LRESULT OnSize(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM) {
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
  return 0;
}

LRESULT OnPaint(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Paint fills the whole client area itself, so erasing first would only flicker.
LRESULT OnEraseBkgnd(HWND, TreeState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  for (auto& [id, n] : s->live) n->width = -1;  // measured in the old font
  SetItemHeight(s);
  UpdateScroll(hwnd, s);
  if (lp) Invalidate(hwnd);
  return 0;
}

LRESULT OnGetFont(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnEnable(HWND hwnd, TreeState*, UINT, WPARAM, LPARAM) {
  Invalidate(hwnd);
  return 0;
}

LRESULT OnGetDlgCode(HWND, TreeState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT OnFocus(HWND hwnd, TreeState* s, UINT msg, WPARAM, LPARAM) {
  // Serves both WM_SETFOCUS and WM_KILLFOCUS. The repaint is needed because the selection's
  // colours depend on the focus.
  s->focused = msg == WM_SETFOCUS;
  Invalidate(hwnd);
  NotifySimple(hwnd, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

// The parent hears of every click and may destroy the tree while it does, so
// the window is checked again after each notification.
LRESULT OnLButtonDown(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  // The press is relayed first, so a tip on display goes away before anything else happens.
  TrackTip(hwnd, s, msg, wp, lp);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  UINT flags = 0;
  Node* n = HitAt(hwnd, s, lp, &flags);
  if (msg == WM_LBUTTONDBLCLK) {
    // A nonzero answer means the parent has dealt with the double click, and the item isn't
    // toggled.
    if (NotifySimple(hwnd, NM_DBLCLK) != 0 || !IsWindow(hwnd)) return 0;
    n = HitAt(hwnd, s, lp, &flags);  // the parent may have changed the tree
    if (n && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) Expand(hwnd, s, n, TVE_TOGGLE);
    return 0;
  }
  if (n && (flags & TVHT_ONITEMBUTTON)) {
    Expand(hwnd, s, n, TVE_TOGGLE);
  } else if (n && (flags & TVHT_ONITEM)) {
    Select(hwnd, s, n, TVC_BYMOUSE);
  }
  if (IsWindow(hwnd)) NotifySimple(hwnd, NM_CLICK);
  return 0;
}

LRESULT OnRButtonDown(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  TrackTip(hwnd, s, msg, wp, lp);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  // A nonzero answer to NM_RCLICK suppresses the context menu request, which carries screen
  // coordinates.
  if (NotifySimple(hwnd, NM_RCLICK) == 0 && IsWindow(hwnd)) {
    POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
    ClientToScreen(hwnd, &pt);
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
  }
  return 0;
}

// The menu request went out on the press.
LRESULT OnRButtonUp(HWND, TreeState*, UINT, WPARAM, LPARAM) { return 0; }

LRESULT OnMouseMove(HWND hwnd, TreeState* s, UINT msg, WPARAM wp, LPARAM lp) {
  TrackTip(hwnd, s, msg, wp, lp);
  if (!IsWindow(hwnd) || !(StyleOf(hwnd) & TVS_TRACKSELECT)) return 0;
  UINT flags = 0;
  Node* n = HitAt(hwnd, s, lp, &flags);
  // Only the icon and label area makes an item hot, not its button, its indent or the space to its
  // right.
  if (!(flags & TVHT_ONITEM)) n = nullptr;
  if (n != s->hot) {
    s->hot = n;
    Invalidate(hwnd);
  }
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  KeyDown(hwnd, s, wp);
  return 0;
}

LRESULT OnVScroll(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  VScroll(hwnd, s, LOWORD(wp));
  return 0;
}

LRESULT OnMouseWheel(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  int delta = GET_WHEEL_DELTA_WPARAM(wp);
  // One notch of 120 moves three rows, a half notch of 60 one row by integer division; a positive
  // delta scrolls up. SetTop clamps the result.
  SetTop(hwnd, s, s->top - delta * 3 / WHEEL_DELTA);
  return 0;
}

// ------------------------------------------------------------------ TVM_*

LRESULT OnInsertItem(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  return reinterpret_cast<LRESULT>(Insert(hwnd, s, reinterpret_cast<const TVINSERTSTRUCT*>(lp)));
}

LRESULT OnDeleteItem(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  return Delete(hwnd, s, reinterpret_cast<HTREEITEM>(lp));
}

LRESULT OnExpand(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  Node* n = Find(s, reinterpret_cast<HTREEITEM>(lp));
  return n ? Expand(hwnd, s, n, static_cast<UINT>(wp)) : FALSE;
}

LRESULT OnGetItemRect(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  return ItemRect(hwnd, s, wp != 0, reinterpret_cast<RECT*>(lp));
}

LRESULT OnGetCount(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->live.size()); }

LRESULT OnGetIndent(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return s->indent; }

LRESULT OnSetIndent(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM) {
  s->indent = std::max(8, static_cast<int>(wp));
  Invalidate(hwnd);
  return TRUE;
}

LRESULT OnGetImageList(HWND, TreeState* s, UINT, WPARAM wp, LPARAM) {
  return wp == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(s->images) : 0;
}

LRESULT OnSetImageList(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  if (wp != TVSIL_NORMAL) return 0;
  // The old list goes back to the caller; the tree destroys neither.
  HIMAGELIST old = s->images;
  s->images = reinterpret_cast<HIMAGELIST>(lp);
  SetItemHeight(s);
  Changed(hwnd, s);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetNextItem(HWND, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  return reinterpret_cast<LRESULT>(Handle(GetNext(s, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp))));
}

LRESULT OnSelectItem(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  if ((wp & 0xFF) != TVGN_CARET) return FALSE;
  HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
  Node* n = h ? Find(s, h) : nullptr;
  // A null handle clears the selection, while an unknown one fails and leaves it as it is.
  if (h && !n) return FALSE;
  // Selecting an item in a collapsed branch opens the branch.
  if (n)
    for (Node* p = n->parent; p && p != &s->root; p = p->parent)
      if (!Expanded(p)) Expand(hwnd, s, p, TVE_EXPAND);
  return Select(hwnd, s, n, TVC_UNKNOWN);
}

LRESULT OnGetItem(HWND, TreeState* s, UINT, WPARAM, LPARAM lp) { return GetItem(s, reinterpret_cast<TVITEM*>(lp)); }

LRESULT OnSetItem(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  auto* it = reinterpret_cast<const TVITEM*>(lp);
  Node* n = it ? Find(s, it->hItem) : nullptr;
  if (!n) return FALSE;
  // A value for a field the parent keeps goes to the parent; the field
  // stays a callback. Anything else (including a new callback) is stored.
  TVITEM own = *it;
  UINT theirs = 0;
  // For an item with a callback label and an own image, setting both sends the text to the parent
  // and stores the image here.
  if ((own.mask & TVIF_TEXT) && n->textCallback && own.pszText != LPSTR_TEXTCALLBACK) theirs |= TVIF_TEXT;
  if ((own.mask & TVIF_IMAGE) && n->image == I_IMAGECALLBACK && own.iImage != I_IMAGECALLBACK) theirs |= TVIF_IMAGE;
  if ((own.mask & TVIF_SELECTEDIMAGE) && n->selImage == I_IMAGECALLBACK && own.iSelectedImage != I_IMAGECALLBACK)
    theirs |= TVIF_SELECTEDIMAGE;
  if ((own.mask & TVIF_CHILDREN) && n->children == I_CHILDRENCALLBACK && own.cChildren != I_CHILDRENCALLBACK)
    theirs |= TVIF_CHILDREN;
  own.mask &= ~theirs;
  // A new label of its own on an item is the common change (a pane of
  // values rewritten many times a second): the rows stay as they are, and
  // the sideways extent changes only if the row was or becomes the widest.
  const bool labelOnly = !theirs && (own.mask & ~static_cast<UINT>(TVIF_HANDLE)) == TVIF_TEXT &&
                         !n->textCallback && own.pszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(own.pszText);
  if (labelOnly) {
    const char* text = own.pszText ? own.pszText : "";
    if (n->text == text) return TRUE;
    // Must be read before ApplyItem, which resets the width to -1.
    const int oldWidth = n->width;
    ApplyItem(n, own);
    if (!Shown(n)) return TRUE;  // no row: nothing to measure or draw
    // Comparing one row against contentWidth is sound only if that width was exact and nothing
    // else it depends on has changed since.
    const bool measuredStill = s->measured.exact && s->measured.by == WidthInputsNow(hwnd, s);
    if (oldWidth >= 0 && measuredStill) {
      const int oldRight = RowRight(hwnd, s, n, oldWidth);
      const int newRight = RowRight(hwnd, s, n, LabelWidth(hwnd, s, n));
      // With a content width of 200, a row going from 150 to 180 needs nothing. One going to 210
      // widens the range, and one going from 200 to 170 needs all rows measured, as another may
      // now be the widest.
      if (newRight > s->contentWidth || (oldRight >= s->contentWidth && newRight < oldRight)) UpdateHScroll(hwnd, s);
    } else {
      UpdateHScroll(hwnd, s);
    }
    Invalidate(hwnd);
    return TRUE;
  }
  ApplyItem(n, own);
  if (theirs) {
    uintptr_t id = n->id;
    NMTVDISPINFOA di{};
    di.item = *it;
    // Names only the fields the parent keeps, so it doesn't take the ones stored here for its own.
    di.item.mask = theirs | TVIF_HANDLE | TVIF_PARAM;
    di.item.hItem = Handle(n);
    di.item.lParam = n->param;
    SendNotify(hwnd, &di.hdr, TVN_SETDISPINFOA);
    if (!IsWindow(hwnd)) return TRUE;
    // The parent's text has probably changed with this, so the width measured for the old one no
    // longer counts.
    if ((n = Alive(s, id))) n->width = -1;
  }
  Changed(hwnd, s);
  return TRUE;
}

LRESULT OnHitTest(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
  return info ? reinterpret_cast<LRESULT>(Handle(HitTest(hwnd, s, info))) : 0;
}

LRESULT OnEnsureVisible(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  Node* n = Find(s, reinterpret_cast<HTREEITEM>(lp));
  if (!n) return FALSE;
  for (Node* p = n->parent; p && p != &s->root; p = p->parent)
    if (!Expanded(p)) Expand(hwnd, s, p, TVE_EXPAND);
  // If the parent refused to open an ancestor, the item has no row and this does nothing.
  ScrollIntoView(hwnd, s, n);
  return TRUE;
}

LRESULT OnSetInsertMarkColor(HWND, TreeState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->insertMark;
  s->insertMark = static_cast<COLORREF>(lp);
  return static_cast<LRESULT>(old);
}

LRESULT OnGetInsertMarkColor(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->insertMark); }

// Where one handler serves several messages, such as OnFocus and OnLButtonDown, it tells them
// apart by the message number.
constexpr auto kTreeViewMap = MakeMessageMap<TreeState>({
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_NOTIFY, OnNotify},
    {WM_MOUSELEAVE, OnMouseLeave},
    {WM_HSCROLL, OnHScroll},
    {TVM_GETTOOLTIPS, OnGetToolTips},
    {TVM_SETTOOLTIPS, OnSetToolTips},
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
    {WM_RBUTTONDOWN, OnRButtonDown},
    {WM_RBUTTONUP, OnRButtonUp},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_KEYDOWN, OnKeyDown},
    {WM_VSCROLL, OnVScroll},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {TVM_INSERTITEM, OnInsertItem},
    {TVM_DELETEITEM, OnDeleteItem},
    {TVM_EXPAND, OnExpand},
    {TVM_GETITEMRECT, OnGetItemRect},
    {TVM_GETCOUNT, OnGetCount},
    {TVM_GETINDENT, OnGetIndent},
    {TVM_SETINDENT, OnSetIndent},
    {TVM_GETIMAGELIST, OnGetImageList},
    {TVM_SETIMAGELIST, OnSetImageList},
    {TVM_GETNEXTITEM, OnGetNextItem},
    {TVM_SELECTITEM, OnSelectItem},
    {TVM_GETITEM, OnGetItem},
    {TVM_SETITEM, OnSetItem},
    {TVM_HITTEST, OnHitTest},
    {TVM_ENSUREVISIBLE, OnEnsureVisible},
    {TVM_SETINSERTMARKCOLOR, OnSetInsertMarkColor},
    {TVM_GETINSERTMARKCOLOR, OnGetInsertMarkColor},
});

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TreeState* s = Lifecycle<TreeState>(hwnd, msg);
  // Without state the message gets the default handling, so the handlers in the map can use `s`
  // untested.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kTreeViewMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

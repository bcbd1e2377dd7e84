// The tree-view control: a hierarchy of labelled items with optional images,
// expand buttons and connecting lines, one selected item (the caret), and
// WM_NOTIFY notifications to the parent.
//
// Items are nodes linked to their parent and siblings; an HTREEITEM is the
// node's address. Every handle a caller passes is checked against the set of
// live nodes first, so a stale or made-up handle is refused, never followed.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include <win/commctrl_tree.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

struct Node {
  std::string text;
  int image = 0;
  int selImage = 0;
  int children = 0;  // cChildren the caller gave (1: shows a button before any child exists)
  LPARAM param = 0;
  UINT state = 0;
  Node* parent = nullptr;
  Node* first = nullptr;
  Node* last = nullptr;
  Node* next = nullptr;
  Node* prev = nullptr;
};

struct TreeState {
  Node root;  // the invisible parent of the top-level items
  std::unordered_set<Node*> live;
  Node* caret = nullptr;
  Node* hot = nullptr;
  int top = 0;  // index of the first visible row shown
  int indent = 19;
  int itemHeight = 16;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  COLORREF insertMark = 0;
  bool focused = false;
  bool deletingAll = false;
  ~TreeState() {
    for (Node* n : live) delete n;
  }
};

HTREEITEM Handle(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

Node* Find(TreeState* s, HTREEITEM h) {
  Node* n = reinterpret_cast<Node*>(h);
  return n && s->live.count(n) ? n : nullptr;
}

int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent) ++d;
  return d;
}

bool HasChildren(const Node* n) { return n->first || n->children > 0 || n->children == I_CHILDRENCALLBACK; }
bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Whether every ancestor is expanded, so the item has a row.
bool Shown(const Node* n) {
  for (const Node* p = n->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

Node* NextVisible(const Node* n) {
  if (n->first && Expanded(n)) return n->first;
  for (const Node* c = n; c && c->parent; c = c->parent)
    if (c->next) return c->next;
  return nullptr;
}

Node* LastVisibleUnder(Node* n) {
  while (n->last && Expanded(n)) n = n->last;
  return n;
}

Node* PrevVisible(const Node* n) {
  if (n->prev) return LastVisibleUnder(n->prev);
  return n->parent && n->parent->parent ? n->parent : nullptr;
}

// The visible rows from the top of the tree.
template <class F>
void ForEachRow(TreeState* s, F f) {
  int row = 0;
  for (Node* n = s->root.first; n; n = NextVisible(n))
    if (!f(n, row++)) return;
}

int RowOf(TreeState* s, const Node* target) {
  int found = -1;
  ForEachRow(s, [&](Node* n, int row) {
    if (n == target) found = row;
    return found < 0;
  });
  return found;
}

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

int PageRows(HWND hwnd, TreeState* s) { return std::max<int>(1, Client(hwnd).bottom / s->itemHeight); }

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

int ImageWidth(TreeState* s, int* cy = nullptr) {
  int cx = 0, h = 0;
  if (s->images) ImageList_GetIconSize(s->images, &cx, &h);
  if (cy) *cy = h;
  return cx;
}

int TextWidth(HWND hwnd, TreeState* s, const std::string& text) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  SIZE sz{};
  GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return sz.cx;
}

RowLayout Layout(HWND hwnd, TreeState* s, const Node* n, int row) {
  RowLayout l;
  RECT c = Client(hwnd);
  int y = (row - s->top) * s->itemHeight;
  l.row = {0, y, c.right, y + s->itemHeight};
  int level = Depth(n) + (RootLines(hwnd) ? 1 : 0);
  int x = level * s->indent;
  if (level > 0) l.buttonX = x - s->indent / 2;
  int cx = ImageWidth(s);
  if (cx > 0) {
    l.icon = {x, y, x + cx, y + s->itemHeight};
    x += cx + 3;
  }
  l.label = {x, y, x + TextWidth(hwnd, s, n->text) + 4, y + s->itemHeight};
  return l;
}

void SendNotify(HWND hwnd, NMHDR* hdr, UINT code, LRESULT* result = nullptr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  LRESULT r = 0;
  if (HWND target = NotifyTarget(hwnd)) r = SendMessage(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
  if (result) *result = r;
}

LRESULT NotifySimple(HWND hwnd, UINT code) {
  NMHDR hdr{};
  LRESULT r = 0;
  SendNotify(hwnd, &hdr, code, &r);
  return r;
}

void FillItem(const Node* n, TVITEM* it) {
  it->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it->hItem = Handle(const_cast<Node*>(n));
  it->state = n ? n->state : 0;
  it->stateMask = 0xFFFF;
  it->lParam = n ? n->param : 0;
  it->iImage = n ? n->image : 0;
  it->iSelectedImage = n ? n->selImage : 0;
}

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

void UpdateScroll(HWND hwnd, TreeState* s) {
  int rows = RowCount(s);
  int page = PageRows(hwnd, s);
  s->top = std::clamp(s->top, 0, std::max(0, rows - page));
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1), static_cast<UINT>(page), s->top, 0};
  if (rows <= page) si.nMax = 0, si.nPage = 0;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Changed(HWND hwnd, TreeState* s) {
  UpdateScroll(hwnd, s);
  Invalidate(hwnd);
}

void SetTop(HWND hwnd, TreeState* s, int top) {
  int old = s->top;
  s->top = top;
  UpdateScroll(hwnd, s);
  if (s->top != old) Invalidate(hwnd);
}

void ScrollIntoView(HWND hwnd, TreeState* s, const Node* n) {
  int row = RowOf(s, n);
  if (row < 0) return;
  int page = PageRows(hwnd, s);
  if (row < s->top) SetTop(hwnd, s, row);
  else if (row >= s->top + page) SetTop(hwnd, s, row - page + 1);
}

// Moves the caret; answers false when the parent vetoed the change.
bool Select(HWND hwnd, TreeState* s, Node* n, UINT action) {
  if (n == s->caret) {
    if (n) ScrollIntoView(hwnd, s, n);
    return true;
  }
  Node* old = s->caret;
  if (NotifyTree(hwnd, TVN_SELCHANGING, action, old, n)) return false;
  // The parent may have deleted either item while it was told.
  if (old && !s->live.count(old)) old = nullptr;
  if (n && !s->live.count(n)) return false;
  if (old) old->state &= ~TVIS_SELECTED;
  s->caret = n;
  if (n) n->state |= TVIS_SELECTED;
  NotifyTree(hwnd, TVN_SELCHANGED, action, old, n);
  if (n && s->live.count(n)) ScrollIntoView(hwnd, s, n);
  Invalidate(hwnd);
  return true;
}

bool Inside(const Node* n, const Node* ancestor) {
  for (const Node* p = n; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

bool Expand(HWND hwnd, TreeState* s, Node* n, UINT code, bool notify = true) {
  code &= 0x3;
  if (code == TVE_TOGGLE) code = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  bool open = code == TVE_EXPAND;
  if (code != TVE_EXPAND && code != TVE_COLLAPSE) return false;
  if (open == Expanded(n)) return false;
  if (!HasChildren(n)) return false;
  UINT action = open ? TVE_EXPAND : TVE_COLLAPSE;
  if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, action, nullptr, n)) return false;
  if (!s->live.count(n)) return false;
  if (open)
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else
    n->state &= ~TVIS_EXPANDED;
  // A collapsed branch cannot keep the caret hidden inside it.
  if (!open && s->caret && s->caret != n && Inside(s->caret, n)) Select(hwnd, s, n, TVC_UNKNOWN);
  if (notify) NotifyTree(hwnd, TVN_ITEMEXPANDED, action, nullptr, n);
  Changed(hwnd, s);
  return true;
}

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

void ApplyItem(Node* n, const TVITEM& it) {
  if (it.mask & TVIF_TEXT) n->text = it.pszText && !IS_INTRESOURCE(it.pszText) ? it.pszText : "";
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->param = it.lParam;
  if (it.mask & TVIF_CHILDREN) n->children = it.cChildren;
  if (it.mask & TVIF_STATE) {
    // The selection belongs to the caret; everything else is the caller's.
    UINT mask = it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    n->state = (n->state & ~mask) | (it.state & mask);
  }
}

HTREEITEM Insert(HWND hwnd, TreeState* s, const TVINSERTSTRUCT* is) {
  if (!is) return nullptr;
  Node* parent = &s->root;
  if (is->hParent && is->hParent != TVI_ROOT) {
    parent = Find(s, is->hParent);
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
    for (Node* c = parent->first; c && CompareNoCase(c->text, n->text) <= 0; c = c->next) after = c;
  } else {
    after = Find(s, where);
    // An item that is not a child of this parent puts the new one last.
    if (!after || after->parent != parent) after = parent->last;
  }
  Node* raw = n.release();
  s->live.insert(raw);
  Link(parent, after, raw);
  if (Shown(raw)) Changed(hwnd, s);
  return Handle(raw);
}

void DeleteTree(HWND hwnd, TreeState* s, Node* n) {
  while (n->first) DeleteTree(hwnd, s, n->first);
  if (n == &s->root) return;
  NotifyTree(hwnd, TVN_DELETEITEM, TVC_UNKNOWN, n, nullptr);
  if (s->hot == n) s->hot = nullptr;
  Unlink(n);
  s->live.erase(n);
  delete n;
}

bool Delete(HWND hwnd, TreeState* s, HTREEITEM h) {
  Node* n = (h == TVI_ROOT || h == nullptr) ? &s->root : Find(s, h);
  if (!n) return false;
  if (s->caret && Inside(s->caret, n)) {
    Node* heir = nullptr;
    if (n != &s->root) heir = n->next ? n->next : n->prev ? n->prev : (n->parent != &s->root ? n->parent : nullptr);
    if (heir) {
      Select(hwnd, s, heir, TVC_UNKNOWN);
    }
    if (s->caret && Inside(s->caret, n)) {  // no heir, or the parent refused
      s->caret->state &= ~TVIS_SELECTED;
      Node* old = s->caret;
      s->caret = nullptr;
      NotifyTree(hwnd, TVN_SELCHANGED, TVC_UNKNOWN, old, nullptr);
    }
  }
  if (s->live.count(n) || n == &s->root) DeleteTree(hwnd, s, n);
  Changed(hwnd, s);
  return true;
}

BOOL GetItem(TreeState* s, TVITEM* it) {
  if (!it) return FALSE;
  Node* n = Find(s, it->hItem);
  if (!n) return FALSE;
  if (it->mask & TVIF_TEXT) {
    if (it->pszText && it->cchTextMax > 0) CopyOut(n->text, it->pszText, static_cast<size_t>(it->cchTextMax));
  }
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_PARAM) it->lParam = n->param;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  if (it->mask & TVIF_CHILDREN) it->cChildren = n->first ? 1 : n->children;
  return TRUE;
}

Node* GetNext(TreeState* s, UINT code, HTREEITEM h) {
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
      return n->parent != &s->root ? n->parent : nullptr;
    case TVGN_CHILD:
      return n->first;
    case TVGN_NEXTVISIBLE:
      return Shown(n) ? NextVisible(n) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
      return Shown(n) ? PrevVisible(n) : nullptr;
    default:
      return nullptr;
  }
}

BOOL ItemRect(HWND hwnd, TreeState* s, bool textOnly, RECT* r) {
  if (!r) return FALSE;
  Node* n = Find(s, *reinterpret_cast<HTREEITEM*>(r));
  if (!n) return FALSE;
  int row = RowOf(s, n);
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
  if (info->flags) return nullptr;
  int row = s->top + pt.y / s->itemHeight;
  Node* n = NodeAtRow(s, row);
  if (!n) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  RowLayout l = Layout(hwnd, s, n, row);
  info->hItem = Handle(n);
  bool buttons = (StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(n) && l.buttonX >= 0;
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
  for (int y = y0 + ((y0 ^ x) & 1); y < y1; y += 2) SetPixel(hdc, x, y, c);
}
void DrawDottedH(HDC hdc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 ^ y) & 1); x < x1; x += 2) SetPixel(hdc, x, y, c);
}

void Paint(HWND hwnd, TreeState* s, HDC hdc) {
  RECT c = Client(hwnd);
  DWORD st = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  FillRect(hdc, &c, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  COLORREF lineColor = GetSysColor(COLOR_GRAYTEXT);
  int half = s->itemHeight / 2;
  int pageRows = PageRows(hwnd, s) + 1;
  ForEachRow(s, [&](Node* n, int row) {
    if (row < s->top) return true;
    if (row >= s->top + pageRows) return false;
    RowLayout l = Layout(hwnd, s, n, row);
    int midY = l.row.top + half;
    if ((st & TVS_HASLINES) && l.buttonX >= 0) {
      int x = l.buttonX;
      // This item's own connector, and the vertical line to its next sibling.
      DrawDottedH(hdc, x, l.icon.right > l.icon.left ? l.icon.left : l.label.left, midY, lineColor);
      bool firstAtRoot = n->parent == &s->root && !n->prev;
      DrawDottedV(hdc, x, firstAtRoot ? midY : l.row.top, n->next ? l.row.bottom : midY + 1, lineColor);
      // Lines passing through for ancestors that have later siblings.
      int ax = x - s->indent;
      for (Node* a = n->parent; a && a != &s->root && ax >= 0; a = a->parent, ax -= s->indent)
        if (a->next) DrawDottedV(hdc, ax, l.row.top, l.row.bottom, lineColor);
    }
    if ((st & TVS_HASBUTTONS) && l.buttonX >= 0 && HasChildren(n)) {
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
    if (s->images && l.icon.right > l.icon.left) {
      int cy = 0;
      ImageWidth(s, &cy);
      int img = selected ? n->selImage : n->image;
      if (img >= 0 && img < ImageList_GetImageCount(s->images))
        ImageList_Draw(s->images, img, hdc, l.icon.left, l.icon.top + (s->itemHeight - cy) / 2, ILD_NORMAL);
    }
    bool showSel = selected && (s->focused || (st & TVS_SHOWSELALWAYS));
    COLORREF text = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (showSel) {
      int bg = s->focused ? COLOR_HIGHLIGHT : COLOR_3DFACE;
      FillRect(hdc, &l.label, GetSysColorBrush(bg));
      if (s->focused) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (n == s->hot && (st & TVS_TRACKSELECT) && enabled) {
      text = GetSysColor(COLOR_HOTLIGHT);
    }
    SetTextColor(hdc, text);
    RECT tr = l.label;
    tr.left += 2;
    DrawText(hdc, n->text.c_str(), static_cast<int>(n->text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (selected && s->focused && ShowFocusCues(hwnd)) DrawFocusRect(hdc, &l.label);
    return true;
  });
  SelectObject(hdc, oldFont);
}

void SetItemHeight(TreeState* s) {
  int cy = 0;
  ImageWidth(s, &cy);
  s->itemHeight = std::max({FontHeight(s->font) + 2, cy + 1, 16});
}

// ------------------------------------------------------------------ input
void KeyDown(HWND hwnd, TreeState* s, WPARAM vk) {
  Node* c = s->caret;
  Node* to = nullptr;
  switch (vk) {
    case VK_UP:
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
      row = vk == VK_PRIOR ? std::max(0, row - page) : std::min(RowCount(s) - 1, row + page);
      to = NodeAtRow(s, row);
      break;
    }
    case VK_LEFT:
      if (!c) return;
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
  switch (code) {
    case SB_LINEUP: SetTop(hwnd, s, s->top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, s, s->top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, s, s->top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, s, s->top + page); break;
    case SB_TOP: SetTop(hwnd, s, 0); break;
    case SB_BOTTOM: SetTop(hwnd, s, RowCount(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_VERT, &si);
      SetTop(hwnd, s, si.nTrackPos);
      break;
    }
    default: break;
  }
}

Node* HitAt(HWND hwnd, TreeState* s, LPARAM lp, UINT* flags) {
  TVHITTESTINFO info{};
  info.pt = {static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
  Node* n = HitTest(hwnd, s, &info);
  *flags = info.flags;
  return n;
}

// ------------------------------------------------------------------ window messages

LRESULT OnCreate(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM) {
  s->insertMark = GetSysColor(COLOR_WINDOWTEXT);
  SetItemHeight(s);
  UpdateScroll(hwnd, s);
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

LRESULT OnEraseBkgnd(HWND, TreeState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, TreeState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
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
  s->focused = msg == WM_SETFOCUS;
  Invalidate(hwnd);
  NotifySimple(hwnd, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

// The parent hears of every click and may destroy the tree while it does, so
// the window is checked again after each notification.
LRESULT OnLButtonDown(HWND hwnd, TreeState* s, UINT msg, WPARAM, LPARAM lp) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  UINT flags = 0;
  Node* n = HitAt(hwnd, s, lp, &flags);
  if (msg == WM_LBUTTONDBLCLK) {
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

LRESULT OnRButtonDown(HWND hwnd, TreeState*, UINT, WPARAM, LPARAM lp) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;
  if (NotifySimple(hwnd, NM_RCLICK) == 0 && IsWindow(hwnd)) {
    POINT pt{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
    ClientToScreen(hwnd, &pt);
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
  }
  return 0;
}

// The menu request went out on the press.
LRESULT OnRButtonUp(HWND, TreeState*, UINT, WPARAM, LPARAM) { return 0; }

LRESULT OnMouseMove(HWND hwnd, TreeState* s, UINT, WPARAM, LPARAM lp) {
  if (!(StyleOf(hwnd) & TVS_TRACKSELECT)) return 0;
  UINT flags = 0;
  Node* n = HitAt(hwnd, s, lp, &flags);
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
  ApplyItem(n, *it);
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
  ScrollIntoView(hwnd, s, n);
  return TRUE;
}

LRESULT OnSetInsertMarkColor(HWND, TreeState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->insertMark;
  s->insertMark = static_cast<COLORREF>(lp);
  return static_cast<LRESULT>(old);
}

LRESULT OnGetInsertMarkColor(HWND, TreeState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->insertMark); }

constexpr auto kTreeViewMap = MakeMessageMap<TreeState>({
    {WM_CREATE, OnCreate},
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
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kTreeViewMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

// The header control: column headings laid out by a ColumnLayout, clicked,
// resized by their dividers and reordered by dragging, each step told to the
// parent by WM_NOTIFY (HDN_*), owner-drawn items by WM_DRAWITEM.
#include <algorithm>
#include <string>
#include <vector>

#include <win/commctrl_header.h>

#include "column_layout.h"
#include "controls_internal.h"
#include "message_map.h"
#include "notify.h"

namespace nv::controls {

namespace {

// One heading's own data. Its width and display position are not here but in HeaderState::layout
// under the same index, so the items vector and the layout must gain and lose entries together.
struct HeaderItem {
  std::string text;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
  int image = 0;
};

// A press starts in kPressed, or in kTracking when it lands on a divider; kPressed turns into
// kDragging once the pointer has moved far enough. The release or a lost capture leads back to
// kIdle.
enum class Mode { kIdle, kPressed, kDragging, kTracking };

// Everything the window keeps between messages. The fields from mode down describe one mouse
// gesture and have meaning only while mode is not kIdle, except that OnLButtonUp still reads press
// and trackWidth just after EndMode.
struct HeaderState {
  ColumnLayout layout;
  std::vector<HeaderItem> items;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  Mode mode = Mode::kIdle;
  int item = -1;       // pressed, dragged or tracked item
  POINT press{};       // where the press began
  int dragX = 0;       // current pointer x while dragging
  int trackStart = 0;  // width when tracking began
  int trackWidth = 0;  // width the pointer asks for
};

bool Valid(HeaderState* s, int i) { return i >= 0 && i < static_cast<int>(s->items.size()); }

// Three pixels of room above and below the font. With a 13 pixel font the header is 19 pixels
// high, which OnLayout hands to the parent.
int HeaderHeight(HeaderState* s) { return FontHeight(s->font) + 6; }

RECT ItemRect(HWND hwnd, HeaderState* s, int i) {
  RECT c{};
  GetClientRect(hwnd, &c);
  return RECT{s->layout.left(i), 0, s->layout.right(i), c.bottom};
}

// Fills every field but the text, and ignores the mask; OnGetItem picks out what the caller asked
// for. The index must be valid, since items is read without a check.
void FillItem(HeaderState* s, int i, HDITEMA* it) {
  it->cxy = s->layout.width(i);
  it->fmt = s->items[static_cast<size_t>(i)].fmt;
  it->lParam = s->items[static_cast<size_t>(i)].param;
  it->iImage = s->items[static_cast<size_t>(i)].image;
  it->iOrder = s->layout.positionOf(i);
}

// Sends one HDN_* code and returns the parent's answer; the callers treat nonzero as a refusal
// where the code can be refused. The parent may destroy the window or delete items while it
// handles this, so callers test IsWindow and Valid again before going on.
LRESULT NotifyItem(HWND hwnd, UINT code, int item, HDITEMA* pitem, int button = 0) {
  NMHEADERA nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = pitem;
  return SendNotification(hwnd, &nm.hdr, code);
}

// Applies the fields of `it` that its mask names, asking the parent first;
// false when the parent refused or the index is stale.
bool SetItem(HWND hwnd, HeaderState* s, int i, const HDITEMA& it) {
  if (!Valid(s, i)) return false;
  // The parent gets a copy, so whatever it writes into the structure is dropped and the caller's
  // values are the ones applied.
  HDITEMA ask = it;
  if (NotifyItem(hwnd, HDN_ITEMCHANGINGA, i, &ask)) return false;
  // IsWindow comes first, so that s is not read when the handler has destroyed the window.
  if (!IsWindow(hwnd) || !Valid(s, i)) return false;
  // The reference is taken only after the notification, because an insert or delete by the parent
  // could move the vector's storage.
  HeaderItem& h = s->items[static_cast<size_t>(i)];
  if (it.mask & HDI_WIDTH) s->layout.setWidth(i, it.cxy);
  if (it.mask & HDI_TEXT) h.text = TextParam(reinterpret_cast<LPARAM>(it.pszText));
  if (it.mask & HDI_FORMAT) h.fmt = it.fmt;
  if (it.mask & HDI_LPARAM) h.param = it.lParam;
  if (it.mask & HDI_IMAGE) h.image = it.iImage;
  if (it.mask & HDI_ORDER) s->layout.move(i, it.iOrder);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Nothing in s is touched after this last notification, so the parent is free to destroy the
  // window in it.
  HDITEMA told = it;
  NotifyItem(hwnd, HDN_ITEMCHANGEDA, i, &told);
  return true;
}

// Goes through SetItem, so the parent is asked and can refuse the width. Negative widths become 0,
// which hides the column in Paint.
void SetWidth(HWND hwnd, HeaderState* s, int i, int cx) {
  HDITEMA it{};
  it.mask = HDI_WIDTH;
  it.cxy = std::max(0, cx);
  SetItem(hwnd, s, i, it);
}

// ------------------------------------------------------------------ painting
void Paint(HWND hwnd, HeaderState* s, HDC hdc) {
  RECT c{};
  GetClientRect(hwnd, &c);
  FillRect(hdc, &c, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  bool buttons = (StyleOf(hwnd) & HDS_BUTTONS) != 0;
  HWND parent = NotifyTarget(hwnd);
  // Walks the items in display order, left to right, so i is an item index and not a position.
  for (int i : s->layout.order()) {
    RECT r = ItemRect(hwnd, s, i);
    // A column of zero width draws nothing, and the parent gets no WM_DRAWITEM for it.
    if (r.right <= r.left) continue;
    const HeaderItem& h = s->items[static_cast<size_t>(i)];
    // Only HDS_BUTTONS headers show a sunken item; without that style a press changes nothing in
    // the drawing here, although the click is still reported.
    bool pressed = buttons && s->mode == Mode::kPressed && s->item == i;
    // The dragged heading follows the pointer by the distance moved since the press: pressed at x
    // = 120 with the pointer now at 150, it is drawn 30 pixels to the right. The layout itself
    // stays unchanged until the release.
    if (s->mode == Mode::kDragging && s->item == i) OffsetRect(&r, s->dragX - s->press.x, 0);
    if (h.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_HEADER;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      // Unlike the sunken edge, this state does not depend on HDS_BUTTONS, so an owner-drawn item
      // learns of the press in either case.
      dis.itemState = (s->mode == Mode::kPressed && s->item == i) ? ODS_SELECTED : 0;
      dis.hwndItem = hwnd;
      dis.hDC = hdc;
      dis.rcItem = r;
      dis.itemData = static_cast<ULONG_PTR>(h.param);
      if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    RECT e = r;
    DrawEdge(hdc, &e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (pressed ? BF_FLAT : 0));
    // Text is drawn even when the format lacks HDF_STRING, as long as there is some.
    if (h.fmt & HDF_STRING || !h.text.empty()) {
      RECT t = r;
      // The text keeps 6 pixels from both sides: an item from 0 to 100 gives it 6 to 94, and 7 to
      // 95 while pressed, when it also drops by one pixel.
      InflateRect(&t, -6, 0);
      if (pressed) OffsetRect(&t, 1, 1);
      UINT align = (h.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                   : (h.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
      DrawText(hdc, h.text.c_str(), static_cast<int>(h.text.size()), &t,
               align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  SelectObject(hdc, oldFont);
}

// Fills in flags and iItem and also returns the item. Outside the client area the flags say on
// which sides the point lies and can combine, as (-1, -1) gives HHT_TOLEFT with HHT_ABOVE; the
// item is then -1.
int HitTest(HWND hwnd, HeaderState* s, HDHITTESTINFO* info) {
  RECT c{};
  GetClientRect(hwnd, &c);
  POINT pt = info->pt;
  info->flags = 0;
  info->iItem = -1;
  if (pt.x < 0) info->flags |= HHT_TOLEFT;
  if (pt.x >= c.right) info->flags |= HHT_TORIGHT;
  if (pt.y < 0) info->flags |= HHT_ABOVE;
  if (pt.y >= c.bottom) info->flags |= HHT_BELOW;
  if (info->flags) return -1;
  // Dividers are tried before columns, otherwise a point near an edge would count as the heading
  // under it and no resize could start.
  int d = s->layout.dividerAt(pt.x);
  if (d >= 0) {
    // A divider whose column has shrunk to nothing is reported as HHT_ONDIVOPENED, so a hidden
    // column can still be caught and pulled open.
    info->flags = s->layout.width(d) == 0 ? HHT_ONDIVOPENED : HHT_ONDIVIDER;
    info->iItem = d;
    return d;
  }
  int i = s->layout.columnAt(pt.x);
  info->flags = i >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
  info->iItem = i;
  return i;
}

HDHITTESTINFO HitAt(HWND hwnd, HeaderState* s, LPARAM lp) {
  HDHITTESTINFO info{};
  // The casts to SHORT keep the sign: while the mouse is captured the pointer can be left of or
  // above the window, and 0xFFFF has to read as -1.
  info.pt = {static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
  HitTest(hwnd, s, &info);
  return info;
}

// The mode is reset before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged
// then finds kIdle and does nothing. The other gesture fields keep their values for OnLButtonUp.
void EndMode(HWND hwnd, HeaderState* s) {
  s->mode = Mode::kIdle;
  s->item = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
}

// ------------------------------------------------------------------ messages

LRESULT OnPaint(HWND hwnd, HeaderState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Paint fills the whole client area itself, so erasing beforehand would only add flicker.
LRESULT OnEraseBkgnd(HWND, HeaderState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  if (lp) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnGetFont(HWND, HeaderState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnSetCursor(HWND hwnd, HeaderState* s, UINT msg, WPARAM wp, LPARAM lp) {
  POINT pt{};
  // WM_SETCURSOR carries no position, so the pointer is asked for and turned into client
  // coordinates.
  GetCursorPos(&pt);
  ScreenToClient(hwnd, &pt);
  HDHITTESTINFO info{};
  info.pt = pt;
  HitTest(hwnd, s, &info);
  if (s->mode == Mode::kTracking || (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED))) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// Serves both the single press and the double-click. On a divider a double-click is only reported;
// on a heading it is reported and then handled as a press too, so its release can send
// HDN_ITEMCLICKA as well.
LRESULT OnLButtonDown(HWND hwnd, HeaderState* s, UINT msg, WPARAM, LPARAM lp) {
  HDHITTESTINFO info = HitAt(hwnd, s, lp);
  if (info.iItem < 0) return 0;
  if (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) {
    if (msg == WM_LBUTTONDBLCLK) {
      NotifyItem(hwnd, HDN_DIVIDERDBLCLICKA, info.iItem, nullptr);
      return 0;
    }
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    it.cxy = s->layout.width(info.iItem);
    // A nonzero answer to HDN_BEGINTRACKA keeps the resize from starting.
    if (NotifyItem(hwnd, HDN_BEGINTRACKA, info.iItem, &it) || !IsWindow(hwnd) || !Valid(s, info.iItem)) return 0;
    s->mode = Mode::kTracking;
    s->item = info.iItem;
    s->press = info.pt;
    // The width is read again here, since the parent may have changed it while handling
    // HDN_BEGINTRACKA.
    s->trackStart = s->trackWidth = s->layout.width(info.iItem);
    SetCapture(hwnd);
    return 0;
  }
  if (msg == WM_LBUTTONDBLCLK) NotifyItem(hwnd, HDN_ITEMDBLCLICKA, info.iItem, nullptr);
  if (!IsWindow(hwnd) || !Valid(s, info.iItem)) return 0;
  s->mode = Mode::kPressed;
  s->item = info.iItem;
  s->press = info.pt;
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  int x = static_cast<SHORT>(LOWORD(lp));
  if (s->mode == Mode::kTracking) {
    // The width changes by the distance from the press: 60 wide, pressed at x = 100, the pointer
    // at 115 asks for 75, and at 30 for -10, which becomes 0.
    int cx = std::max(0, s->trackStart + x - s->press.x);
    if (cx == s->trackWidth) return 0;
    s->trackWidth = cx;
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    it.cxy = cx;
    // The index is copied because the notification can end the gesture and set s->item to -1.
    int item = s->item;
    if (NotifyItem(hwnd, HDN_TRACKA, item, &it)) {  // the parent ends the track
      if (IsWindow(hwnd)) EndMode(hwnd, s);
      return 0;
    }
    // With HDS_FULLDRAG the column is resized while the divider moves; otherwise the width is
    // applied only by OnLButtonUp.
    if (IsWindow(hwnd) && (StyleOf(hwnd) & HDS_FULLDRAG)) SetWidth(hwnd, s, item, cx);
    return 0;
  }
  // A move of up to 4 pixels still counts as a click, so a slightly unsteady hand does not start a
  // drag.
  if (s->mode == Mode::kPressed && (StyleOf(hwnd) & HDS_DRAGDROP) && std::abs(x - s->press.x) > 4) {
    if (NotifyItem(hwnd, HDN_BEGINDRAG, s->item, nullptr)) return 0;  // refused: stays a press
    // If the capture was lost during the notification, OnCaptureChanged has set the item to -1,
    // and this test stops the drag from starting.
    if (!IsWindow(hwnd) || !Valid(s, s->item)) return 0;
    s->mode = Mode::kDragging;
  }
  if (s->mode == Mode::kDragging) {
    s->dragX = x;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  int x = static_cast<SHORT>(LOWORD(lp));
  // Mode and item are saved first, because EndMode clears both.
  Mode mode = s->mode;
  int item = s->item;
  EndMode(hwnd, s);
  if (!Valid(s, item)) return 0;
  if (mode == Mode::kTracking) {
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    it.cxy = s->trackWidth;
    NotifyItem(hwnd, HDN_ENDTRACKA, item, &it);
    // HDN_ENDTRACKA cannot refuse the width, but SetWidth asks again through HDN_ITEMCHANGINGA and
    // there the parent can. A column already at that width, as after a live resize, is left alone.
    if (IsWindow(hwnd) && Valid(s, item) && s->layout.width(item) != s->trackWidth) SetWidth(hwnd, s, item, s->trackWidth);
  } else if (mode == Mode::kDragging) {
    // The dragged item's centre decides where it lands.
    int centre = s->layout.left(item) + s->layout.width(item) / 2 + x - s->press.x;
    int pos = s->layout.dropPosition(centre);
    HDITEMA it{};
    it.mask = HDI_ORDER;
    it.iOrder = pos;
    // The move is applied straight to the layout, so a drag reports HDN_ENDDRAG but no
    // HDN_ITEMCHANGINGA or HDN_ITEMCHANGEDA.
    if (NotifyItem(hwnd, HDN_ENDDRAG, item, &it) == 0 && IsWindow(hwnd) && Valid(s, item)) {
      s->layout.move(item, pos);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  } else if (mode == Mode::kPressed) {
    HDHITTESTINFO info = HitAt(hwnd, s, lp);
    // A click counts only when the button is released over the heading it was pressed on; a
    // release on a divider or another item is dropped silently.
    if (info.iItem == item && (info.flags & HHT_ONHEADER)) NotifyItem(hwnd, HDN_ITEMCLICKA, item, nullptr);
  }
  return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  // Another window took the mouse, so the gesture is abandoned without telling the parent. Widths
  // already applied by a live resize stay.
  if (reinterpret_cast<HWND>(lp) != hwnd && s->mode != Mode::kIdle) {
    s->mode = Mode::kIdle;
    s->item = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return 0;
}

// ------------------------------------------------------------------ HDM_*

LRESULT OnGetItemCount(HWND, HeaderState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->items.size()); }

LRESULT OnInsertItem(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<const HDITEMA*>(lp);
  if (!it) return -1;
  int n = static_cast<int>(s->items.size());
  // Out-of-range indexes are pulled in, so an index past the end appends.
  int index = std::clamp(static_cast<int>(wp), 0, n);
  HeaderItem h;
  if (it->mask & HDI_TEXT) h.text = TextParam(reinterpret_cast<LPARAM>(it->pszText));
  if (it->mask & HDI_FORMAT) h.fmt = it->fmt;
  if (it->mask & HDI_LPARAM) h.param = it->lParam;
  if (it->mask & HDI_IMAGE) h.image = it->iImage;
  // Without HDI_ORDER the new heading takes the display position of the item now at that index.
  // With the display order {2, 0, 1}, inserting at index 0 asks for position 1. This must be read
  // before the insert shifts the indexes.
  int pos = (it->mask & HDI_ORDER) ? it->iOrder : s->layout.positionOf(index) >= 0 ? s->layout.positionOf(index) : n;
  s->items.insert(s->items.begin() + index, h);
  s->layout.insert(index, (it->mask & HDI_WIDTH) ? it->cxy : 0, pos);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

LRESULT OnDeleteItem(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM) {
  int i = static_cast<int>(wp);
  if (!Valid(s, i)) return FALSE;
  // A gesture refers to its item by index, and the erase would make that index stale, so it is
  // ended first.
  if (s->mode != Mode::kIdle) EndMode(hwnd, s);
  s->items.erase(s->items.begin() + i);
  s->layout.erase(i);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetItem(HWND, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<HDITEMA*>(lp);
  int i = static_cast<int>(wp);
  if (!it || !Valid(s, i)) return FALSE;
  const HeaderItem& h = s->items[static_cast<size_t>(i)];
  UINT mask = it->mask;
  HDITEMA full{};
  FillItem(s, i, &full);
  if (mask & HDI_WIDTH) it->cxy = full.cxy;
  if (mask & HDI_FORMAT) it->fmt = full.fmt;
  if (mask & HDI_LPARAM) it->lParam = full.lParam;
  if (mask & HDI_IMAGE) it->iImage = full.iImage;
  if (mask & HDI_ORDER) it->iOrder = full.iOrder;
  // Text goes only into a buffer the caller supplied with a size above zero; without one it is
  // skipped and the call still returns TRUE.
  if ((mask & HDI_TEXT) && it->pszText && it->cchTextMax > 0)
    CopyOut(h.text, it->pszText, static_cast<size_t>(it->cchTextMax));
  return TRUE;
}

LRESULT OnSetItem(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<const HDITEMA*>(lp);
  return it && SetItem(hwnd, s, static_cast<int>(wp), *it);
}

// Moves no window itself: it fills in the WINDOWPOS for the caller and takes the header's strip
// off the rectangle. From a rectangle of 0, 0, 300, 200 and a height of 19 the header gets 300 by
// 19, and the rectangle's top becomes 19. An HDS_HIDDEN header takes no height.
LRESULT OnLayout(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  auto* l = reinterpret_cast<HDLAYOUT*>(lp);
  if (!l || !l->prc || !l->pwpos) return FALSE;
  RECT* r = l->prc;
  int cy = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : HeaderHeight(s);
  *l->pwpos = WINDOWPOS{};
  l->pwpos->hwnd = hwnd;
  l->pwpos->x = r->left;
  l->pwpos->y = r->top;
  l->pwpos->cx = r->right - r->left;
  l->pwpos->cy = cy;
  l->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
  r->top += cy;
  return TRUE;
}

LRESULT OnHitTest(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
  return info ? HitTest(hwnd, s, info) : -1;
}

LRESULT OnGetItemRect(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  int i = static_cast<int>(wp);
  if (!r || !Valid(s, i)) return FALSE;
  *r = ItemRect(hwnd, s, i);
  return TRUE;
}

LRESULT OnSetImageList(HWND hwnd, HeaderState* s, UINT, WPARAM, LPARAM lp) {
  HIMAGELIST old = s->images;
  s->images = reinterpret_cast<HIMAGELIST>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetImageList(HWND, HeaderState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->images); }

LRESULT OnOrderToIndex(HWND, HeaderState* s, UINT, WPARAM wp, LPARAM) {
  int pos = static_cast<int>(wp);
  if (pos < 0 || pos >= s->layout.size()) return -1;
  return s->layout.order()[static_cast<size_t>(pos)];
}

// The count must match the number of columns exactly, so the caller's array is neither overrun nor
// left partly filled.
LRESULT OnGetOrderArray(HWND, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* out = reinterpret_cast<int*>(lp);
  if (!out || static_cast<int>(wp) != s->layout.size()) return FALSE;
  std::copy(s->layout.order().begin(), s->layout.order().end(), out);
  return TRUE;
}

LRESULT OnSetOrderArray(HWND hwnd, HeaderState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* in = reinterpret_cast<const int*>(lp);
  if (!in || static_cast<int>(wp) != s->layout.size()) return FALSE;
  // The layout decides whether the array is acceptable; when it declines, nothing is repainted and
  // the caller gets FALSE.
  if (!s->layout.setOrder(std::vector<int>(in, in + wp))) return FALSE;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// WM_PRINTCLIENT shares the handler of WM_PAINT, and the double-click that of the press; those
// handlers look at msg to tell them apart.
constexpr auto kHeaderMap = MakeMessageMap<HeaderState>({
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_SETCURSOR, OnSetCursor},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {HDM_GETITEMCOUNT, OnGetItemCount},
    {HDM_INSERTITEMA, OnInsertItem},
    {HDM_DELETEITEM, OnDeleteItem},
    {HDM_GETITEMA, OnGetItem},
    {HDM_SETITEMA, OnSetItem},
    {HDM_LAYOUT, OnLayout},
    {HDM_HITTEST, OnHitTest},
    {HDM_GETITEMRECT, OnGetItemRect},
    {HDM_SETIMAGELIST, OnSetImageList},
    {HDM_GETIMAGELIST, OnGetImageList},
    {HDM_ORDERTOINDEX, OnOrderToIndex},
    {HDM_GETORDERARRAY, OnGetOrderArray},
    {HDM_SETORDERARRAY, OnSetOrderArray},
});

}  // namespace

// Without a state there is nothing for the handlers to work on, so such messages get the default
// treatment.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HeaderState* s = Lifecycle<HeaderState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kHeaderMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

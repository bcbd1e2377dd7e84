// The tab control: a row (or rows, TCS_MULTILINE) of labelled tabs over a
// display area, one of them selected. The user's choice is offered to the
// parent first (TCN_SELCHANGING may refuse it); the program's is not.
#include <algorithm>
#include <string>
#include <vector>

#include <win/commctrl_tab.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Implements a tab strip as a list of tabs whose rectangles are computed once by Layout and then
// reused for painting, hit testing and queries. TabProc fetches the window's state and hands each
// message to a handler through kTabMap. Handlers that change the tabs, the font or the size must
// run Layout before the next paint, or the stored rectangles go stale. Mouse and keyboard choices
// go through UserSelect, which asks the parent first, while OnSetCurSel sets the selection
// directly.
constexpr int kPadX = 6;      // space either side of a label
constexpr int kMinTab = 40;
constexpr int kBorder = 2;    // frame of the display area

// Text, image, param and state come from the program through Apply; rect and row belong to Layout,
// which overwrites them on every pass.
struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{};  // laid out
  int row = 0;
};

// cur and focus are indexes into tabs, or -1 for none, so every insertion or removal has to adjust
// them. A fixedWidth of 0 means each tab is sized by its label.
struct TabState {
  std::vector<Tab> tabs;
  int cur = -1;
  int focus = -1;
  int rows = 1;
  int tabHeight = 0;
  int fixedWidth = 0;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  bool focused = false;
};

int TextWidth(HFONT font, const std::string& s) {
  // A memory device context allows measuring outside a paint. The font comes from DrawingFont, as
  // in Paint, so measured and drawn widths agree.
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(font));
  SIZE sz{};
  GetTextExtentPoint32(hdc, s.c_str(), static_cast<int>(s.size()), &sz);
  // The font is taken out again before the context is deleted, because a GDI object should not
  // stay selected in a context being destroyed.
  SelectObject(hdc, old);
  DeleteDC(hdc);
  return sz.cx;
}

// Places every tab: left to right, and in multi-line mode onto a new row
// when the next tab would pass the right edge.
void Layout(HWND hwnd, TabState* s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  s->tabHeight = FontHeight(s->font) + 6;
  bool multi = (StyleOf(hwnd) & TCS_MULTILINE) != 0;
  int x = kBorder, row = 0;
  for (Tab& t : s->tabs) {
    // A 10 pixel label needs 10 + 12 = 22 and is raised to the minimum of 40; a 50 pixel label
    // gets 62. A fixed width bypasses both the measurement and the minimum.
    int w = s->fixedWidth ? s->fixedWidth : std::max(kMinTab, TextWidth(s->font, t.text) + 2 * kPadX);
    // With a client width of 200 the limit is 198: tabs of 80 start at 2 and 82, and a third at
    // 162 would end at 242, so it moves to the next row. The x > kBorder test keeps a tab wider
    // than the control in the row it starts, instead of leaving an empty row before it.
    if (multi && x > kBorder && x + w > client.right - kBorder) {
      ++row;
      x = kBorder;
    }
    t.row = row;
    t.rect = RECT{x, 0, x + w, 0};
    x += w;
  }
  // An empty control still reserves one row, so the display area doesn't move when the first tab
  // arrives.
  s->rows = s->tabs.empty() ? 1 : row + 1;
  // Rows stack from the top; the last row sits on the display area.
  for (Tab& t : s->tabs) {
    // With a tab height of 22, row 1 spans 24 to 46, and 46 is also what StripHeight gives for two
    // rows, so the last row meets the display area.
    t.rect.top = kBorder + t.row * s->tabHeight;
    t.rect.bottom = t.rect.top + s->tabHeight;
  }
}

int StripHeight(const TabState* s) { return kBorder + s->rows * s->tabHeight; }

// The index is compared as unsigned, so a -1 sent by a program becomes a huge value and fails the
// same single test.
bool Valid(const TabState* s, WPARAM i) { return static_cast<size_t>(i) < s->tabs.size(); }

LRESULT SendNotify(HWND hwnd, UINT code) {
  NMHDR nm{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  HWND target = NotifyTarget(hwnd);
  // The parent's answer is passed back. With no parent to ask the result is 0, which UserSelect
  // takes as consent.
  return target ? SendMessage(target, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// The user picks a tab: the parent may refuse.
void UserSelect(HWND hwnd, TabState* s, int i) {
  // Callers may pass an index outside the list: Left on the first tab gives -1 and is dropped
  // here. Choosing the current tab again sends no notification either.
  if (i < 0 || i >= static_cast<int>(s->tabs.size()) || i == s->cur) return;
  // Sent while cur still holds the old tab, so a parent that asks for the selection sees the one
  // being left; TCN_SELCHANGE follows once cur is the new one.
  if (SendNotify(hwnd, TCN_SELCHANGING)) return;
  s->cur = s->focus = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  SendNotify(hwnd, TCN_SELCHANGE);
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two neighbours
// belongs to just one. The test uses the stored rectangles, not the enlarged one Paint draws for
// the selected tab.
int HitTest(const TabState* s, POINT pt) {
  for (size_t i = 0; i < s->tabs.size(); ++i)
    if (PtInRect(&s->tabs[i].rect, pt)) return static_cast<int>(i);
  return -1;
}

void Paint(HWND hwnd, TabState* s, HDC hdc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_3DFACE));
  RECT body = client;
  body.top = StripHeight(s);
  DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  for (size_t i = 0; i < s->tabs.size(); ++i) {
    const Tab& t = s->tabs[i];
    RECT r = t.rect;
    bool sel = static_cast<int>(i) == s->cur;
    // The selected tab grows on a copy: 2 to 62 is drawn as 0 to 64, two pixels higher. The extra
    // pixel at the bottom covers the top edge of the display area, so the tab looks joined to it.
    if (sel) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    // No bottom edge is drawn, which leaves each tab open towards the display area.
    DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    DrawText(hdc, t.text.c_str(), static_cast<int>(t.text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (sel && s->focused && ShowFocusCues(hwnd)) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(hdc, &f);
    }
  }
  SelectObject(hdc, oldFont);
}

LRESULT OnCreate(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM) {
  // Sets the tab height at once, so OnAdjustRect can give proper results before any tab exists.
  Layout(hwnd, s);
  return 0;
}
LRESULT OnSize(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM) {
  // The client width decides where rows break, so a resize can change both the row count and the
  // strip height.
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}
LRESULT OnPaint(HWND hwnd, TabState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}
// Paint fills the whole client area, so a separate erase would only add flicker.
LRESULT OnEraseBkgnd(HWND, TabState*, UINT, WPARAM, LPARAM) { return 1; }
LRESULT OnSetFont(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  // Both the tab height and the label widths depend on the font.
  Layout(hwnd, s);
  if (lp) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}
LRESULT OnGetFont(HWND, TabState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }
LRESULT OnFocus(HWND hwnd, TabState* s, UINT msg, WPARAM, LPARAM) {
  // Handles both gaining and losing the focus; the message tells which.
  s->focused = msg == WM_SETFOCUS;
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}
// Asks the dialog manager to leave the arrow keys to this control, where OnKeyDown uses them to
// change tabs.
LRESULT OnGetDlgCode(HWND, TabState*, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }
LRESULT OnLButtonDown(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM lp) {
  int i = HitTest(s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  if (i < 0) return 0;
  // Focus is taken before the selection changes, and only by a press on a tab; a press elsewhere
  // has already returned.
  if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
  UserSelect(hwnd, s, i);
  return 0;
}
LRESULT OnKeyDown(HWND hwnd, TabState* s, UINT msg, WPARAM wp, LPARAM lp) {
  NMTCKEYDOWN nk{};
  nk.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TCN_KEYDOWN};
  nk.wVKey = static_cast<WORD>(wp);
  nk.flags = static_cast<UINT>(HIWORD(lp));
  if (HWND target = NotifyTarget(hwnd)) SendMessage(target, WM_NOTIFY, nk.hdr.idFrom, reinterpret_cast<LPARAM>(&nk));
  // Counted after the parent has seen the key, so tabs it added or removed in response are
  // included.
  int n = static_cast<int>(s->tabs.size());
  switch (wp) {
    case VK_LEFT: UserSelect(hwnd, s, s->cur - 1); return 0;
    // With no selection cur is -1, so Right picks the first tab while Left gives -2 and is
    // ignored. End on an empty control gives -1 and is ignored too.
    case VK_RIGHT: UserSelect(hwnd, s, s->cur + 1); return 0;
    case VK_HOME: UserSelect(hwnd, s, 0); return 0;
    case VK_END: UserSelect(hwnd, s, n - 1); return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

void Apply(Tab& t, const TCITEM* it) {
  // Only fields named in the mask are touched. A text pointer of -1 is the marker for text
  // supplied on demand, not an address, so it must not be read.
  if ((it->mask & TCIF_TEXT) && it->pszText && it->pszText != reinterpret_cast<LPSTR>(-1)) t.text = it->pszText;
  if (it->mask & TCIF_IMAGE) t.image = it->iImage;
  if (it->mask & TCIF_PARAM) t.param = it->lParam;
  // Bits outside dwStateMask survive: state 5 with mask 3 and new value 2 gives 4 | 2 = 6.
  if (it->mask & TCIF_STATE) t.state = (t.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

LRESULT OnInsertItem(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<const TCITEM*>(lp);
  if (!it) return -1;
  // An index past the end appends: 9 with three tabs becomes 3. A value that turns negative as an
  // int inserts at the front.
  int i = std::clamp(static_cast<int>(wp), 0, static_cast<int>(s->tabs.size()));
  Tab t;
  Apply(t, it);
  s->tabs.insert(s->tabs.begin() + i, t);
  // Keeps the same tab selected when one goes in at or before it: with tab 1 selected, inserting
  // at 1 moves the selection to 2.
  if (s->cur >= i) ++s->cur;
  if (s->focus >= i) ++s->focus;
  // The first tab is selected on its own; later ones never change the choice.
  if (s->cur < 0) s->cur = s->focus = 0;
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return i;
}
LRESULT OnDeleteItem(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM) {
  if (!Valid(s, wp)) return FALSE;
  int i = static_cast<int>(wp);
  s->tabs.erase(s->tabs.begin() + i);
  // Deleting tab 0 turns index 2 into 1; deleting tab 2 itself turns it into -1. The selection
  // then stays empty until a tab is chosen or inserted, and the parent isn't told.
  auto shift = [&](int& v) {
    if (v == i) v = -1;
    else if (v > i) --v;
  };
  shift(s->cur);
  shift(s->focus);
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}
LRESULT OnDeleteAll(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM) {
  s->tabs.clear();
  s->cur = s->focus = -1;
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}
LRESULT OnGetItem(HWND, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<TCITEM*>(lp);
  if (!it || !Valid(s, wp)) return FALSE;
  const Tab& t = s->tabs[wp];
  // A zero or negative buffer size is passed on as 0, so it can't turn into a huge unsigned
  // length.
  if (it->mask & TCIF_TEXT) CopyOut(t.text, it->pszText, it->cchTextMax > 0 ? static_cast<size_t>(it->cchTextMax) : 0);
  if (it->mask & TCIF_IMAGE) it->iImage = t.image;
  if (it->mask & TCIF_PARAM) it->lParam = t.param;
  if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
  return TRUE;
}
LRESULT OnSetItem(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* it = reinterpret_cast<const TCITEM*>(lp);
  if (!it || !Valid(s, wp)) return FALSE;
  Apply(s->tabs[wp], it);
  // New text may change the tab's width and with it the place of every later tab.
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}
LRESULT OnGetItemCount(HWND, TabState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->tabs.size()); }
LRESULT OnGetItemRect(HWND, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r || !Valid(s, wp)) return FALSE;
  *r = s->tabs[wp].rect;
  return TRUE;
}
LRESULT OnGetCurSel(HWND, TabState* s, UINT, WPARAM, LPARAM) { return s->cur; }
// Sends no notification, unlike UserSelect. The result is the previous index, so -1 can mean
// either a rejected index or that nothing was selected before.
LRESULT OnSetCurSel(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM) {
  if (!Valid(s, wp)) return -1;
  int old = s->cur;
  s->cur = s->focus = static_cast<int>(wp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}
LRESULT OnGetCurFocus(HWND, TabState* s, UINT, WPARAM, LPARAM) { return s->focus; }
LRESULT OnSetCurFocus(HWND hwnd, TabState* s, UINT, WPARAM wp, LPARAM) {
  if (!Valid(s, wp)) return 0;
  // Without buttons the focus is the selection, with all the notifications
  // of a user's choice.
  UserSelect(hwnd, s, static_cast<int>(wp));
  return 0;
}
LRESULT OnAdjustRect(HWND, TabState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r) return 0;
  int strip = StripHeight(s);
  // The two directions undo each other. With one row of height 22 the strip is 24, so a window
  // rectangle of 0, 0, 200, 100 becomes the display rectangle 2, 26, 198, 98, and converting that
  // with wp set gives the first one back.
  if (wp) {  // display rectangle -> window rectangle
    r->left -= kBorder, r->right += kBorder, r->bottom += kBorder, r->top -= strip + kBorder;
  } else {
    r->left += kBorder, r->right -= kBorder, r->bottom -= kBorder, r->top += strip + kBorder;
  }
  return 0;
}
LRESULT OnSetImageList(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM lp) {
  HIMAGELIST old = s->images;
  s->images = reinterpret_cast<HIMAGELIST>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The previous list is returned, not destroyed, so its lifetime stays with the caller.
  return reinterpret_cast<LRESULT>(old);
}
LRESULT OnGetImageList(HWND, TabState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->images); }
LRESULT OnGetRowCount(HWND, TabState* s, UINT, WPARAM, LPARAM) { return s->rows; }
LRESULT OnSetItemSize(HWND hwnd, TabState* s, UINT, WPARAM, LPARAM lp) {
  // Packs the old width low and the old height high, and must be taken before Layout runs. The
  // width in lp counts only with TCS_FIXEDWIDTH, where 0 returns to sizing by label; the height
  // always comes from the font.
  LRESULT old = MAKELPARAM(s->fixedWidth, s->tabHeight);
  if (StyleOf(hwnd) & TCS_FIXEDWIDTH) s->fixedWidth = LOWORD(lp);
  Layout(hwnd, s);
  return old;
}
LRESULT OnHitTest(HWND, TabState* s, UINT, WPARAM, LPARAM lp) {
  auto* h = reinterpret_cast<TCHITTESTINFO*>(lp);
  if (!h) return -1;
  int i = HitTest(s, h->pt);
  // A hit is reported as on the label wherever in the tab the point lies.
  h->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
  return i;
}

// Handlers share one signature, so a new message needs a function of that form and a row here. A
// double click is handled as a press, so the second of two quick clicks still selects a tab.
constexpr auto kTabMap = MakeMessageMap<TabState>({
    {WM_CREATE, OnCreate},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_KEYDOWN, OnKeyDown},
    {TCM_INSERTITEM, OnInsertItem},
    {TCM_DELETEITEM, OnDeleteItem},
    {TCM_DELETEALLITEMS, OnDeleteAll},
    {TCM_GETITEM, OnGetItem},
    {TCM_SETITEM, OnSetItem},
    {TCM_GETITEMCOUNT, OnGetItemCount},
    {TCM_GETITEMRECT, OnGetItemRect},
    {TCM_GETCURSEL, OnGetCurSel},
    {TCM_SETCURSEL, OnSetCurSel},
    {TCM_GETCURFOCUS, OnGetCurFocus},
    {TCM_SETCURFOCUS, OnSetCurFocus},
    {TCM_ADJUSTRECT, OnAdjustRect},
    {TCM_SETIMAGELIST, OnSetImageList},
    {TCM_GETIMAGELIST, OnGetImageList},
    {TCM_GETROWCOUNT, OnGetRowCount},
    {TCM_SETITEMSIZE, OnSetItemSize},
    {TCM_HITTEST, OnHitTest},
});

}  // namespace

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TabState* s = Lifecycle<TabState>(hwnd, msg);
  // Without state there is nothing for the handlers to work on, so the message gets default
  // handling.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kTabMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

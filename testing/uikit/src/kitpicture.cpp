// The picture check.
#include "kitpicture.h"

#include <win/displaytest.h>
#include <win/gdisurface.h>
#include <win/usertest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace kit {

namespace {

// ------------------------------------------------------------ the surface
// The pixels of a top-level window's surface.
class Surface {
 public:
  // Each failed step returns before bits_ is set, and Ok() then answers false. GetObject fills a
  // whole DIBSECTION only for a DIB section, so the size check turns away bitmaps whose pixels
  // cannot be read directly. The pixels are not copied: the object is good only while the window
  // keeps that bitmap.
  explicit Surface(HWND top) {
    HBITMAP bm = nullptr;
    if (!NvUserGetWindowSurface(top, &bm, nullptr, nullptr) || !bm) return;
    DIBSECTION ds{};
    if (GetObject(bm, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32) return;
    bits_ = static_cast<const uint32_t*>(ds.dsBm.bmBits);
    w_ = ds.dsBm.bmWidth;
    h_ = ds.dsBm.bmHeight;
    bottomUp_ = ds.dsBmih.biHeight > 0;
  }
  bool Ok() const { return bits_ != nullptr; }
  RECT Bounds() const { return RECT{0, 0, w_, h_}; }
  // There is no range check here, so callers clip to Bounds() first. In a bottom-up bitmap of
  // height 100, y 0 is read from row 99. The mask drops the top byte, which is not part of the
  // colour.
  uint32_t At(int x, int y) const {
    const int row = bottomUp_ ? h_ - 1 - y : y;
    return bits_[static_cast<size_t>(row) * w_ + x] & 0xFFFFFF;
  }

 private:
  const uint32_t* bits_ = nullptr;
  int w_ = 0, h_ = 0;
  bool bottomUp_ = false;
};

// What stands out from an area's own background: the pixels far from its
// most frequent colour, and in how many rows and columns they lie.
struct Ink {
  int pixels = 0, rows = 0, cols = 0;
};

// The result is the largest difference in a single channel, not the sum. Black and 0x300000 are 48
// apart, just enough to count as ink, while black and 0x2F2F2F are 47 apart and do not.
int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return d;
}

// Grey text on a grey face differs from it by about a third of the range;
// the faintest edges of smoothed letters are not counted.
constexpr int kInkContrast = 48;

// The ink of an area, leaving out the rectangles in `covered` (what other
// windows lay over it).
Ink InkIn(const Surface& s, RECT area, const std::vector<RECT>& covered = {}) {
  Ink ink;
  RECT b = s.Bounds();
  // The clipping is what keeps the reads in At inside the bitmap. An area wholly off the surface
  // returns zero ink.
  if (!IntersectRect(&area, &area, &b)) return ink;
  const auto shown = [&](int x, int y) {
    const POINT p{x, y};
    return std::none_of(covered.begin(), covered.end(), [&](const RECT& c) { return PtInRect(&c, p) != FALSE; });
  };
  // The first pass counts colours to find the background, the second measures every shown pixel
  // against it. Both must skip the covered parts, or another window's colour could be chosen as
  // the background.
  std::unordered_map<uint32_t, int> counts;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (shown(x, y)) ++counts[s.At(x, y)];
  uint32_t ground = 0;
  int most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, ground = colour;
  std::vector<bool> cols(static_cast<size_t>(area.right - area.left), false);
  for (int y = area.top; y < area.bottom; ++y) {
    bool row = false;
    for (int x = area.left; x < area.right; ++x) {
      if (!shown(x, y) || Distance(s.At(x, y), ground) < kInkContrast) continue;
      ++ink.pixels;
      row = true;
      cols[static_cast<size_t>(x - area.left)] = true;
    }
    ink.rows += row;
  }
  ink.cols = static_cast<int>(std::count(cols.begin(), cols.end(), true));
  return ink;
}

// Letters: a few pixels over more than one row or column (a lone dot
// counts, a one-pixel line does not once the area leaves frames out).
bool ShowsText(const Ink& ink, int minRows = 1) { return ink.pixels >= 3 && ink.rows >= minRows && (ink.rows >= 2 || ink.cols >= 2); }

// ------------------------------------------------------------ the windows
std::string ClassOf(HWND hwnd) {
  char cls[64] = {};
  GetClassName(hwnd, cls, sizeof cls);
  return cls;
}

// Window class names do not depend on case, so "BUTTON" and "Button" must match.
bool Is(const std::string& cls, const char* name) { return strcasecmp(cls.c_str(), name) == 0; }

std::string TextOf(HWND hwnd) {
  const int n = GetWindowTextLength(hwnd);
  if (n <= 0) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(hwnd, text.data(), n + 1);
  // The reported length can be more than what is copied, so the string is cut at the terminator
  // actually written.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string Describe(HWND hwnd) {
  char buf[48];
  std::snprintf(buf, sizeof buf, " %d", GetDlgCtrlID(hwnd));
  std::string text = TextOf(hwnd);
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return ClassOf(hwnd) + buf + " \"" + text + "\"";
}

// A window's client rectangle in its surface's coordinates.
RECT ClientOnSurface(HWND hwnd) {
  // GetClientRect starts at 0,0, so adding the client origin on the surface is all the conversion
  // needed.
  POINT co{};
  NvUserGetWindowSurface(hwnd, nullptr, &co, nullptr);
  RECT c{};
  GetClientRect(hwnd, &c);
  OffsetRect(&c, co.x, co.y);
  return c;
}

// What of a rectangle (surface coordinates) the window's ancestors let show.
RECT Visible(HWND hwnd, RECT r) {
  // GetParent gives the owner for a popup, and an owner does not clip. The WS_CHILD test on the
  // lower window of each pair ends the walk there. The window's own client area is not applied, so
  // callers pass areas already inside it.
  for (HWND p = GetParent(hwnd); p && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD); hwnd = p, p = GetParent(p)) {
    RECT pc = ClientOnSurface(p);
    if (!IntersectRect(&r, &r, &pc)) return RECT{};
  }
  return r;
}

// A window that lets what lies below it show through: a group box, a frame
// or line drawn by a static.
bool SeeThrough(HWND hwnd) {
  if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) return true;
  const std::string cls = ClassOf(hwnd);
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if (strcasecmp(cls.c_str(), "Button") == 0) return (style & BS_TYPEMASK) == BS_GROUPBOX;
  if (strcasecmp(cls.c_str(), "Static") == 0) {
    switch (style & SS_TYPEMASK) {
      case SS_BLACKFRAME:
      case SS_GRAYFRAME:
      case SS_WHITEFRAME:
      case SS_ETCHEDHORZ:
      case SS_ETCHEDVERT:
      case SS_ETCHEDFRAME: return true;
    }
  }
  return false;
}

// The windows above hwnd (its siblings above it, and its ancestors'
// siblings above them) that lie over `area` (surface coordinates), with
// their rectangles there.
std::vector<std::pair<HWND, RECT>> Covering(HWND hwnd, const RECT& area) {
  std::vector<std::pair<HWND, RECT>> over;
  // Each round looks at the siblings above one window, then moves up to its parent, since a
  // sibling of an ancestor can cover it as well. The nearest level comes first in the list, and
  // its first entry is the one a fault names.
  for (HWND x = hwnd; x && (GetWindowLong(x, GWL_STYLE) & WS_CHILD); x = GetParent(x)) {
    for (HWND s = GetWindow(x, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV)) {
      if (!IsWindowVisible(s) || SeeThrough(s)) continue;
      POINT wo{};
      NvUserGetWindowSurface(s, nullptr, nullptr, &wo);
      RECT w{};
      GetWindowRect(s, &w);
      // The rectangle is in screen coordinates. The shift moves its corner to the window's origin
      // on the surface and keeps its size.
      OffsetRect(&w, wo.x - w.left, wo.y - w.top);
      RECT part;
      if (IntersectRect(&part, &w, &area)) over.emplace_back(s, part);
    }
  }
  return over;
}

HFONT FontOf(HWND hwnd) {
  auto f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  // A control that was never given a font answers WM_GETFONT with null, so a stock font stands in
  // for measuring.
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The box a text needs with the window's font, laid out in `width` pixels.
SIZE Needed(HWND hwnd, const std::string& text, UINT format, int width) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  // DT_CALCRECT draws nothing and resizes the rectangle instead: with word breaks the height grows
  // within the width, on a single line the width grows. That is why single-line callers may pass
  // width 0.
  RECT r{0, 0, std::max(width, 1), 0};
  DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int LineHeight(HWND hwnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm.tmHeight;
}

std::string SizeText(int cx, int cy) { return std::to_string(cx) + "x" + std::to_string(cy); }

// Judges one window at a time by its class, asking two things where they apply: that the text left
// ink on the surface, and that its measured size fits the room. It holds references, so the
// surface and the fault list must outlive it.
class Checker {
 public:
  Checker(const Surface& s, Faults& faults) : s_(s), faults_(faults) {}

  void Window(HWND hwnd) {
    const std::string cls = ClassOf(hwnd);
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (Is(cls, "Button")) Button(hwnd, style);
    else if (Is(cls, "Static")) Label(hwnd, style);
    else if (Is(cls, "Edit")) Edit(hwnd, style);
    else if (Is(cls, "ComboBox")) Combo(hwnd, style);
    else if (Is(cls, "ListBox")) List(hwnd, style);
    else if (Is(cls, WC_TABCONTROL)) Tabs(hwnd);
    else if (Is(cls, WC_TREEVIEW)) Tree(hwnd);
  }

 private:
  void Fault(HWND hwnd, const std::string& what) { faults_.push_back(Describe(hwnd) + ": " + what); }

  // The text's pixels in `area` (client coordinates of hwnd).
  void NeedInk(HWND hwnd, RECT area, const std::string& what, int minRows = 1) {
    // The area arrives in client coordinates and must be moved onto the surface before it is
    // clipped, compared with other windows and read.
    RECT c = ClientOnSurface(hwnd);
    OffsetRect(&area, c.left, c.top);
    RECT shown = Visible(hwnd, area);
    if (IsRectEmpty(&shown)) return;  // out of view: nothing to ask of it
    const auto over = Covering(hwnd, shown);
    std::vector<RECT> covered;
    long coveredArea = 0;
    for (const auto& [w, r] : over) {
      covered.push_back(r);
      coveredArea += (r.right - r.left) * (r.bottom - r.top);
    }
    const long shownArea = (shown.right - shown.left) * (shown.bottom - shown.top);
    // Half covered is already a fault: of a shown 100x20 area, 2000 pixels, a 50x20 window takes
    // 1000, and twice that reaches 2000. Below half, the covered parts are left out and the rest
    // must still show text.
    if (!over.empty() && coveredArea * 2 >= shownArea) {
      Fault(hwnd, what + " covered by " + Describe(over.front().first));
      return;
    }
    const Ink ink = InkIn(s_, shown, covered);
    if (!ShowsText(ink, minRows)) Fault(hwnd, what + " not shown (" + std::to_string(ink.pixels) + " text pixels)");
  }

  void NeedFit(HWND hwnd, SIZE need, int cx, int cy, const std::string& text) {
    if (need.cx <= cx && need.cy <= cy) return;
    Fault(hwnd, "text \"" + text + "\" needs " + SizeText(need.cx, need.cy) + ", has " + SizeText(cx, cy));
  }

  void Button(HWND hwnd, DWORD style) {
    const UINT type = style & BS_TYPEMASK;
    const std::string text = TextOf(hwnd);
    // A picture may be announced by a style bit or set later by message, so both are asked. Such
    // buttons and owner-drawn ones are not judged, as their look does not depend on the window
    // text.
    const bool image = (style & (BS_BITMAP | BS_ICON)) || SendMessage(hwnd, BM_GETIMAGE, IMAGE_BITMAP, 0) ||
                       SendMessage(hwnd, BM_GETIMAGE, IMAGE_ICON, 0);
    if (type == BS_OWNERDRAW || image) return;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
    if (text.empty() && push) {
      // Nothing tells the user what it does.
      Fault(hwnd, "a button without a label");
      return;
    }
    if (text.empty()) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    const bool multi = (style & BS_MULTILINE) != 0;
    const UINT format = multi ? DT_WORDBREAK : DT_SINGLELINE;
    if (type == BS_GROUPBOX) {
      const int h = LineHeight(hwnd);
      // The frame's top line runs through this strip, and a line two rows high would pass as text
      // under the usual minimum. Asking for three rows means that letters have to be there.
      NeedInk(hwnd, RECT{c.left + 6, c.top, c.right - 6, c.top + h}, "label", 3);
      const SIZE need = Needed(hwnd, text, DT_SINGLELINE, 0);
      NeedFit(hwnd, need, c.right - c.left - 16, h, text);
      return;
    }
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                       type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (check && !(style & BS_PUSHLIKE)) {
      // The box, then the label.
      RECT label = c;
      // The box takes 17 pixels on the side away from the text, so a control 100 wide leaves 83
      // for its label. Without this the box itself would count as ink and hide a missing label.
      if (style & BS_LEFTTEXT) label.right -= 17;
      else label.left += 17;
      NeedInk(hwnd, label, "label");
      const SIZE need = Needed(hwnd, text, format, label.right - label.left);
      NeedFit(hwnd, need, label.right - label.left, label.bottom - label.top, text);
      return;
    }
    // A push button's face inside its frame, clear of the focus rectangle.
    RECT face = c;
    InflateRect(&face, -5, -5);
    // On a low button nothing is left after taking 5 from each side. A height of 10 gives an empty
    // face, and the band used instead covers rows 4 and 5.
    if (IsRectEmpty(&face)) face = RECT{c.left + 3, (c.top + c.bottom) / 2 - 1, c.right - 3, (c.top + c.bottom) / 2 + 1};
    NeedInk(hwnd, face, "label");
    RECT inside = c;
    InflateRect(&inside, -3, -2);
    const SIZE need = Needed(hwnd, text, format, inside.right - inside.left);
    NeedFit(hwnd, need, inside.right - inside.left, inside.bottom - inside.top, text);
  }

  void Label(HWND hwnd, DWORD style) {
    const UINT type = style & SS_TYPEMASK;
    // The remaining static types show icons, bitmaps, frames or owner-drawn content, where the
    // window text says nothing about the picture.
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
      return;
    const std::string text = TextOf(hwnd);
    if (text.empty()) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    // The sunken edge would otherwise count as ink and let an empty label pass.
    if (style & SS_SUNKEN) InflateRect(&c, -1, -1);
    NeedInk(hwnd, c, "text");
    if (style & SS_ELLIPSISMASK) return;  // shortened on purpose
    UINT format = DT_EXPANDTABS;
    if (type == SS_SIMPLE) format = DT_SINGLELINE;
    else if (type != SS_LEFTNOWORDWRAP) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // SS_CENTERIMAGE puts the text on one line, so word breaking must go, or a label that is too
    // wide would be measured as several short lines.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE;
    const SIZE need = Needed(hwnd, text, format, c.right - c.left);
    NeedFit(hwnd, need, c.right - c.left, c.bottom - c.top, text);
  }

  void Edit(HWND hwnd, DWORD style) {
    const std::string text = TextOf(hwnd);
    if (text.empty()) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    InflateRect(&c, -1, -1);
    NeedInk(hwnd, c, "text");
    // Text the user can edit may scroll, so for it the ink check is enough. A password field shows
    // other characters than its text, so measuring the text would mean nothing.
    if (!(style & ES_READONLY) || (style & ES_PASSWORD)) return;
    // A read-only edit is for reading: all of it shows.
    RECT format{};
    // The text is laid out in the formatting rectangle, which can be smaller than the client area,
    // so the fit is measured against that.
    SendMessage(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const int width = format.right - format.left, height = format.bottom - format.top;
    if (!(style & ES_MULTILINE)) {
      NeedFit(hwnd, Needed(hwnd, text, DT_SINGLELINE | DT_NOPREFIX, 0), width, height, text);
      return;
    }
    // With ES_AUTOHSCROLL a long line runs on sideways instead of wrapping, so it must be measured
    // at its full width.
    const bool wraps = !(style & ES_AUTOHSCROLL);
    const SIZE need =
        Needed(hwnd, text, DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK | DT_EDITCONTROL : 0), width);
    NeedFit(hwnd, need, width, height, text);
  }

  void Combo(HWND hwnd, DWORD) {
    const std::string text = TextOf(hwnd);
    if (text.empty()) return;
    RECT c{};
    GetClientRect(hwnd, &c);
    // The border and the drop-down arrow are left out, since the arrow alone would count as ink.
    // With a scroll bar width of 17, a client 120 wide is read from 3 to 100.
    RECT box{c.left + 3, c.top + 3, c.right - GetSystemMetrics(SM_CXVSCROLL) - 3, c.bottom - 3};
    // Only the closed box: a list shown below it belongs to the list.
    const int h = static_cast<int>(SendMessage(hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // An item height of 15 stops the box at 18 below the top. An error answer is negative and
    // leaves the box as it was.
    if (h > 0) box.bottom = std::min<LONG>(box.bottom, c.top + h + 3);
    NeedInk(hwnd, box, "selection");
  }

  void List(HWND hwnd, DWORD style) {
    // An owner-drawn list without LBS_HASSTRINGS holds values instead of strings, so LB_GETTEXT
    // would not return text to look for.
    const bool strings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
    if (!strings) return;
    const int count = static_cast<int>(SendMessage(hwnd, LB_GETCOUNT, 0, 0));
    const bool checks = SendMessage(hwnd, LB_NV_GETCHECKSTYLE, 0, 0) != 0;
    RECT c{};
    GetClientRect(hwnd, &c);
    // The walk starts at the first item scrolled into view and ends at the first one below the
    // client area, so items out of sight are not asked for ink. An empty list has count 0 and the
    // loop does not run.
    for (int i = static_cast<int>(SendMessage(hwnd, LB_GETTOPINDEX, 0, 0)); i >= 0 && i < count; ++i) {
      RECT r{};
      if (SendMessage(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) break;
      if (r.top >= c.bottom) break;
      const int len = static_cast<int>(SendMessage(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
      if (len <= 0) continue;
      std::string text(static_cast<size_t>(len) + 1, '\0');
      SendMessage(hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      text.resize(std::strlen(text.c_str()));
      if (checks) {
        // The label starts where the item's check box ends.
        int x = r.left;
        // The probe runs along the middle of the item, where it meets the check box if there is
        // one.
        const int y = (r.top + r.bottom) / 2;
        while (x < r.right && HIWORD(SendMessage(hwnd, LB_NV_CHECKFROMPOINT, 0, MAKELPARAM(x, y))) != 0) ++x;
        r.left = x;
      }
      RECT inner = r;
      InflateRect(&inner, 0, -1);
      // Visible clips to the ancestors only, so the list's own lower edge has to be applied here
      // for an item that is partly shown.
      inner.bottom = std::min(inner.bottom, c.bottom);
      NeedInk(hwnd, inner, "item " + std::to_string(i) + " \"" + text + "\"");
    }
  }

  void Tabs(HWND hwnd) {
    const int count = TabCtrl_GetItemCount(hwnd);
    for (int i = 0; i < count; ++i) {
      char buf[128] = {};
      TCITEM it{};
      it.mask = TCIF_TEXT;
      it.pszText = buf;
      // The size includes the terminator, so a longer title is cut at 127 characters, which
      // affects only the wording of a fault.
      it.cchTextMax = sizeof buf;
      SendMessage(hwnd, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
      if (!buf[0]) continue;
      RECT r{};
      if (!TabCtrl_GetItemRect(hwnd, i, &r)) continue;
      // The tab's border is left out so that its lines are not taken for letters.
      InflateRect(&r, -3, -3);
      NeedInk(hwnd, r, std::string("tab \"") + buf + "\"");
    }
  }

  void Tree(HWND hwnd) {
    RECT c{};
    GetClientRect(hwnd, &c);
    for (HTREEITEM item = TreeView_GetFirstVisible(hwnd); item; item = TreeView_GetNextVisible(hwnd, item)) {
      char buf[128] = {};
      TVITEM it{};
      it.mask = TVIF_TEXT;
      it.hItem = item;
      it.pszText = buf;
      it.cchTextMax = sizeof buf;
      TreeView_GetItem(hwnd, &it);
      RECT r{};
      // TRUE asks for the rectangle of the text alone, so the item's icon and expand button do not
      // count as ink.
      if (!TreeView_GetItemRect(hwnd, item, &r, TRUE)) continue;
      // The next "visible" item is the next one whose parents are expanded, even far below the
      // window, so the position has to end the walk.
      if (r.top >= c.bottom) break;
      if (!buf[0]) continue;
      NeedInk(hwnd, r, std::string("item \"") + buf + "\"");
    }
  }

  const Surface& s_;
  Faults& faults_;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
  // EnumChildWindows also visits the children of children, so this one callback gathers the whole
  // tree below the window.
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> Descendants(HWND hwnd) {
  std::vector<HWND> all;
  EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&all));
  return all;
}

// The title of a sheet's page `index`: its tab's text.
std::string PageTitle(HWND sheet, int index) {
  char buf[128] = {};
  TCITEM it{};
  it.mask = TCIF_TEXT;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessage(PropSheet_GetTabControl(sheet), TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  return buf;
}

// A page that shows one colour only: nothing of it was painted over the
// sheet's background.
void CheckPageShows(HWND page, const Surface& s, Faults& faults) {
  if (!page || !IsWindowVisible(page)) {
    faults.push_back("no page is shown");
    return;
  }
  // Contrast decides here too: a page whose colours all lie less than 48 from its commonest one
  // counts as bare.
  const Ink ink = InkIn(s, Visible(page, ClientOnSurface(page)));
  if (ink.pixels == 0) faults.push_back("the page is bare: one colour where its controls should be");
}

void Prefix(Faults& faults, size_t from, const std::string& prefix) {
  // Starting at `from` leaves the faults of earlier pages alone, which already carry their own
  // prefix.
  for (size_t i = from; i < faults.size(); ++i) faults[i] = prefix + faults[i];
}

// ------------------------------------------------------------ templates
INT_PTR CALLBACK BareProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(hwnd, msg, wp, lp); }

const char* HostClass() {
  // The static is initialised once, so the class is registered on the first call and later calls
  // just return its name.
  static const char* name = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = HostProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "KitPictureHost";
    RegisterClass(&wc);
    return "KitPictureHost";
  }();
  return name;
}

// The style of a template (either form) and where it lies.
DWORD* StyleField(std::vector<unsigned char>& t) {
  if (t.size() < 16) return nullptr;
  // An extended template starts with the words 1 and 0xFFFF and has its style at byte 12, a plain
  // one at byte 0. The 16-byte minimum covers the four bytes read at 12. The pointer leads into
  // the vector, so writing through it changes the template, and it is lost if the vector
  // reallocates.
  const bool ex = t[0] == 1 && t[1] == 0 && t[2] == 0xFF && t[3] == 0xFF;
  return reinterpret_cast<DWORD*>(t.data() + (ex ? 12 : 0));
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR lp) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(lp);
  // A numeric id has no string to copy, so 101 is listed as "#101", the form TemplateWindow turns
  // back into an id.
  names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name));
  return TRUE;
}

// With KIT_PICTURE_DIR naming a folder, each picture checked is saved there
// for a look by eye, named by its window's title and a number.
void SaveForReview(HWND top) {
  const char* dir = std::getenv("KIT_PICTURE_DIR");
  if (!dir || !*dir) return;
  static int count = 0;
  std::string name = TextOf(top);
  // Spaces, slashes and colons in a title would upset the path, so "Page: One" is saved as
  // "Page--One". The running number keeps equal titles apart within one run.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  char number[16];
  std::snprintf(number, sizeof number, "%03d-", ++count);
  nv::test::SaveWindowPng(top, (std::string(dir) + "/" + number + name + ".png").c_str());
}

}  // namespace

Faults CheckPicture(HWND window) {
  // Pending paint messages are handled first, otherwise the surface could still lack what the
  // controls are about to draw.
  nv::test::RunUntilIdle();
  Faults faults;
  // The surface belongs to the top-level window, so a check on a child reads from its root's
  // picture.
  HWND top = GetAncestor(window, GA_ROOT);
  const Surface s(top);
  if (!s.Ok()) {
    faults.push_back("the window has no picture on the display");
    return faults;
  }
  SaveForReview(top);
  Checker check(s, faults);
  // The window itself is not among its descendants and needs its own check. Hidden windows are
  // skipped, and so are the children of hidden ones, for which IsWindowVisible is also false.
  if (IsWindowVisible(window)) check.Window(window);
  for (HWND child : Descendants(window))
    if (IsWindowVisible(child)) check.Window(child);
  return faults;
}

Faults CheckSheetPictures(HWND sheet, int* pages) {
  Faults faults;
  HWND tab = PropSheet_GetTabControl(sheet);
  const int count = tab ? TabCtrl_GetItemCount(tab) : 0;
  if (pages) *pages = count;
  if (count == 0) {
    faults.push_back("the sheet has no pages");
    return faults;
  }
  for (int i = 0; i < count; ++i) {
    const size_t from = faults.size();
    PropSheet_SetCurSel(sheet, nullptr, i);
    // As it opens, after the whole sheet painted again, and after the tab
    // control under the page painted again alone.
    const char* const after[] = {"", " (after a full redraw)", " (after the tab control repainted)"};
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 1) RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      if (pass == 2) RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      Faults found = CheckPicture(sheet);
      // The surface is taken again after CheckPicture has let the painting finish, as the redraw
      // may have changed the picture.
      const Surface s(GetAncestor(sheet, GA_ROOT));
      CheckPageShows(PropSheet_GetCurrentPageHwnd(sheet), s, found);
      // A later look reports only what the earlier ones did not.
      for (const std::string& f : found) {
        bool known = false;
        // The test is "starts with", since a stored fault may carry a suffix. One found in the
        // second pass as "X (after a full redraw)" still matches plain "X" in the third and is not
        // added again.
        for (size_t k = from; k < faults.size() && !known; ++k) known = faults[k].rfind(f, 0) == 0;
        if (!known) faults.push_back(f + after[pass]);
      }
    }
    // The page title goes in front only after all three passes, because the comparison above needs
    // the stored faults to begin with their own text.
    Prefix(faults, from, "page \"" + PageTitle(sheet, i) + "\": ");
  }
  // The sheet is left on its first page, whichever page was checked last.
  PropSheet_SetCurSel(sheet, nullptr, 0);
  nv::test::RunUntilIdle();
  return faults;
}

std::vector<std::string> DialogTemplates(HMODULE module) {
  std::vector<std::string> names;
  EnumResourceNames(module, RT_DIALOG, CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

TemplateWindow::TemplateWindow(HMODULE module, const std::string& name) {
  LPCSTR res = name.c_str();
  // "#101" is turned back into the numeric id 101. Other names are looked up as strings.
  if (!name.empty() && name[0] == '#') res = MAKEINTRESOURCE(std::atoi(name.c_str() + 1));
  HRSRC found = FindResource(module, res, RT_DIALOG);
  const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
  if (!data) {
    why_ = "no such template";
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Resource memory is not meant for writing, and the style has to be changed, so the template is
  // edited in a copy.
  copy_.assign(bytes, bytes + SizeofResource(module, found));
  DWORD* style = StyleField(copy_);
  if (!style) {
    why_ = "template too short";
    return;
  }
  // Both bits are compared, so a template with WS_POPUP as well as WS_CHILD is treated as a window
  // of its own and gets no host.
  const bool child = (*style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  if (child) {
    // Shown as a sheet shows a page: without its caption, inside a window.
    *style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_POPUP);
    *style |= WS_CHILD | WS_VISIBLE | DS_CONTROL;
    host_ = CreateWindowEx(0, HostClass(), name.c_str(), WS_POPUP | WS_BORDER, 20, 20, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
  } else {
    *style &= ~static_cast<DWORD>(WS_CHILD);
  }
  // For a template that is not a child, host_ is expected to be null, which makes the dialog a
  // top-level window.
  dialog_ = CreateDialogIndirectParam(module, reinterpret_cast<LPCDLGTEMPLATE>(copy_.data()), host_, BareProc, 0);
  if (!dialog_) {
    why_ = "the template could not be made into a dialog (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  if (host_) {
    RECT r{};
    GetWindowRect(dialog_, &r);
    // The host was created at a provisional 100x100. The dialog's outer size is taken as the
    // host's client size and the border added, so that nothing of the page is cut off.
    RECT frame{0, 0, r.right - r.left, r.bottom - r.top};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, 0);
    SetWindowPos(host_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The template may place the page anywhere, so it is moved to the corner of the host that was
    // just sized to fit it.
    SetWindowPos(dialog_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog_, SW_SHOW);
    ShowWindow(host_, SW_SHOW);
  } else {
    ShowWindow(dialog_, SW_SHOW);
  }
  nv::test::RunUntilIdle();
}

TemplateWindow::~TemplateWindow() {
  // Destroying the host would take its child along, so the dialog goes first, and each handle is
  // tested in case its window is already gone.
  if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
  if (host_ && IsWindow(host_)) DestroyWindow(host_);
  nv::test::RunUntilIdle();
}

}  // namespace kit

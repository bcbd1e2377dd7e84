// DefWindowProc, and the standard cursors and icons.
#include <win/gdisurface.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "user_internal.h"
#include "xproc.h"

// WM_NOTIFYFORMAT answers.
#define NFR_ANSI 1
#define NFR_UNICODE 2
// OnWindowPosChanged reads these two in WINDOWPOS flags: each one that is set holds back the
// WM_SIZE or the WM_MOVE it would otherwise send, though SWP_STATECHANGED still forces the
// WM_SIZE.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

namespace nv::user {

namespace {

// Draws a cursor or icon shape into a 32x32 image with a mask: the shape
// function marks each pixel as 0 transparent, 1 black, 2 white, 3 colour.
HICON MakeImage(bool icon, POINT hot, COLORREF colour, int (*shape)(int x, int y)) {
  const int n = 32;
  uint32_t* px = nullptr;
  HBITMAP color = NvGdiCreateDib32(n, n, &px);
  if (!color) return nullptr;
  BYTE maskBits[32 * 4];
  // The mask holds one bit per pixel, 4 bytes per row. It starts all ones, which is transparent
  // everywhere, and each pixel the shape draws clears its own bit.
  memset(maskBits, 0xFF, sizeof maskBits);
  // A COLORREF keeps red in the low byte and the DIB keeps blue there, so the two change places:
  // RGB(248, 200, 0) is 0x00C8F8 and becomes 0xF8C800.
  uint32_t c = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int v = shape(x, y);
      uint32_t p = 0;
      if (v) {
        // The leftmost pixel of a byte is its high bit: x = 10 falls in byte 1 of the row and
        // clears 0x80 >> 2, that is 0x20.
        maskBits[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        p = v == 1 ? 0x000000 : v == 2 ? 0xFFFFFF : c;
      }
      px[y * n + x] = p;
    }
  }
  HBITMAP mask = CreateBitmap(n, n, 1, 1, maskBits);
  ICONINFO ii{icon ? TRUE : FALSE, static_cast<DWORD>(hot.x), static_cast<DWORD>(hot.y), mask, color};
  HICON h = CreateIconIndirect(&ii);
  // Both bitmaps belong to this function and go whether or not the icon was made; the caller gets
  // only the icon handle, null on failure.
  DeleteObject(mask);
  DeleteObject(color);
  return h;
}

int ArrowShape(int x, int y) {
  if (y > 18 || x > y) {
    // The tail.
    if (y >= 12 && y <= 20 && x >= 4 + (y - 12) / 2 && x <= 6 + (y - 12) / 2) return x == 4 + (y - 12) / 2 ? 1 : 2;
    return 0;
  }
  // The head fills columns 0 to y of rows 0 to 18, black on its edges and white within: row 5 is
  // black at 0, white from 1 to 4 and black at 5.
  if (x == 0 || x == y || y == 18) return 1;
  return x < y ? 2 : 0;
}
int IBeamShape(int x, int y) { return (x == 8 && y >= 2 && y <= 18) || ((y == 2 || y == 18) && x >= 5 && x <= 11) ? 1 : 0; }
int CrossShape(int x, int y) { return (x == 15 && y >= 4 && y <= 27) || (y == 15 && x >= 4 && x <= 27) ? 1 : 0; }
int WaitShape(int x, int y) {
  if (y < 4 || y > 27 || x < 8 || x > 23) return 0;
  // The hourglass is widest at rows 4 and 27 and narrowest in the middle: row 4 gives half 23 and
  // inset 0, so columns 8 to 23; rows 15 and 16 give half 12 and inset 5, so columns 13 to 18.
  int half = y < 16 ? 27 - y : y - 4;
  int inset = (23 - half) / 2;
  if (x < 8 + inset || x > 23 - inset) return 0;
  return (x == 8 + inset || x == 23 - inset || y == 4 || y == 27) ? 1 : 2;
}
int UpArrowShape(int x, int y) {
  // The head grows by one pixel on each side per row from its tip at (15, 0): row 3 covers columns
  // 12 to 18. From row 12 on only the shaft is left.
  if (y < 12) return (x >= 15 - y && x <= 15 + y) ? ((x == 15 - y || x == 15 + y) ? 1 : 2) : 0;
  return (x >= 13 && x <= 17 && y <= 28) ? ((x == 13 || x == 17 || y == 28) ? 1 : 2) : 0;
}
int SizeWEShape(int x, int y) { return (y == 15 && x >= 4 && x <= 27) || (std::abs(y - 15) <= 4 - std::min(x - 4, 27 - x) && (x < 9 || x > 22)) ? 1 : 0; }
// Swapping the coordinates turns the horizontal arrow into the vertical one, so a change to
// SizeWEShape also changes this shape and SizeAllShape.
int SizeNSShape(int x, int y) { return SizeWEShape(y, x); }
int SizeNWSEShape(int x, int y) { return (x == y && x >= 6 && x <= 25) || ((x < 11 && y < 11) && (x == 6 || y == 6)) || ((x > 20 && y > 20) && (x == 25 || y == 25)) ? 1 : 0; }
// Mirrors the other diagonal left to right. Its line runs from 6 to 25, which 31 - x maps onto
// itself, so both cursors keep the same hot spot.
int SizeNESWShape(int x, int y) { return SizeNWSEShape(31 - x, y); }
int SizeAllShape(int x, int y) { return SizeWEShape(x, y) || SizeNSShape(x, y) ? 1 : 0; }
int NoShape(int x, int y) {
  int dx = x - 15, dy = y - 15, d = dx * dx + dy * dy;
  // Squared distances spare a square root: 100 to 144 is a ring between radius 10 and 12. The
  // slash is tested only inside the ring and is three pixels wide.
  if (d >= 100 && d <= 144) return 1;
  if (d < 100 && std::abs(dx - dy) <= 1) return 1;
  return 0;
}
int HandShape(int x, int y) {
  // The finger is tested before the palm, so where the two overlap, in rows 10 to 14, the finger's
  // outline stays visible on the hand.
  if (x >= 6 && x <= 9 && y >= 0 && y <= 14) return (x == 6 || x == 9 || y == 0) ? 1 : 2;
  if (x >= 3 && x <= 20 && y >= 10 && y <= 24) return (x == 3 || x == 20 || y == 24) ? 1 : 2;
  return 0;
}
int HelpShape(int x, int y) {
  // The arrow wins over the question mark where it has a pixel. The mark is the part of a ring
  // around (22, 8) down to row 9, with a stem and a dot below it.
  if (int a = ArrowShape(x, y)) return a;
  int dx = x - 22, dy = y - 8;
  return (dx * dx + dy * dy >= 16 && dx * dx + dy * dy <= 25 && dy <= 1) || (x == 22 && y >= 13 && y <= 16) ||
                 (x == 22 && y == 19)
             ? 1
             : 0;
}

// The message icons: a face in the icon's colour with an outline, and a
// glyph on it that says what kind of message it is, so that a box can be
// told apart at a glance (and without telling the colours apart).
int DiscFace(int x, int y) {
  int dx = x - 15, dy = y - 15, d = dx * dx + dy * dy;
  if (d > 210) return 0;
  if (d > 172) return 1;
  // Only the inside of the disc answers 3. The icon functions test for exactly that before they
  // lay a glyph on it, so a glyph can't break the outline or spill outside the disc.
  return 3;
}

// Whether (x, y) is a '#' of a glyph whose rows start at (left, top).
template <size_t N>
bool InGlyph(const std::array<const char*, N>& rows, int left, int top, int x, int y) {
  // The row test has to come first, since y - top indexes the array. Columns are checked against
  // the length of the row itself, so a point right of the glyph is simply not part of it.
  if (y < top || y >= top + static_cast<int>(N) || x < left) return false;
  const char* row = rows[static_cast<size_t>(y - top)];
  const size_t i = static_cast<size_t>(x - left);
  return i < strlen(row) && row[i] == '#';
}

// Drawn at (10, 8), its 11 columns and 15 rows cover x 10 to 20 and y 8 to 22, centred on the
// disc's middle at (15, 15). A change of size needs a new position in QuestionIcon.
constexpr std::array<const char*, 15> kQuestionGlyph = {
    "...#####...",
    "..#######..",
    ".###...###.",
    ".###...###.",
    ".......###.",
    "......###..",
    ".....###...",
    "....###....",
    "....###....",
    "....###....",
    "...........",
    "...........",
    "....###....",
    "....###....",
    "....###....",
};

// Seven columns wide and drawn at (12, 8), so it covers x 12 to 18 and is centred on column 15
// like the disc.
constexpr std::array<const char*, 15> kInformationGlyph = {
    "..###..",
    "..###..",
    "..###..",
    ".......",
    ".......",
    ".####..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    ".#####.",
    ".#####.",
};

// Five columns wide and drawn at (13, 12), low in the triangle where there is room for it: x 13 to
// 17, y 12 to 25.
constexpr std::array<const char*, 14> kExclamationGlyph = {
    ".###.",
    ".###.",
    ".###.",
    ".###.",
    ".###.",
    ".###.",
    ".###.",
    "..#..",
    "..#..",
    ".....",
    ".....",
    ".###.",
    ".###.",
    ".###.",
};

// Error: a white cross of two thick strokes on a red disc.
int ErrorIcon(int x, int y) {
  int face = DiscFace(x, y);
  int dx = x - 15, dy = y - 15;
  // The strokes are the two diagonals through the centre, each three pixels wide in a row, cut off
  // 7 pixels from the centre in both directions.
  bool cross = std::abs(dx) <= 7 && std::abs(dy) <= 7 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
  return face == 3 && cross ? 2 : face;
}

// Question: a white question mark on a blue disc.
int QuestionIcon(int x, int y) {
  int face = DiscFace(x, y);
  return face == 3 && InGlyph(kQuestionGlyph, 10, 8, x, y) ? 2 : face;
}

// Information: a white "i" on a blue disc.
int InformationIcon(int x, int y) {
  int face = DiscFace(x, y);
  return face == 3 && InGlyph(kInformationGlyph, 12, 8, x, y) ? 2 : face;
}

// Warning: a black exclamation mark on a yellow triangle with a black edge.
int WarningIcon(int x, int y) {
  if (y < 1 || y > 29) return 0;
  // Half the triangle's width at row y: from a point at the top to 15 at the base.
  const int half2 = (y - 1) * 30 / 28;  // twice the half width, in whole pixels
  // The distance from column 15 is doubled too, to compare with half2. Row 15 gives half2 = 15:
  // dx2 up to 16 is inside, columns 7 to 23, and dx2 above 12 is edge, columns 7, 8, 22 and 23.
  const int dx2 = std::abs(2 * x - 30);
  if (dx2 > half2 + 1) return 0;
  if (y >= 28 || dx2 > half2 - 3) return 1;
  return InGlyph(kExclamationGlyph, 13, 12, x, y) ? 1 : 3;
}
int ApplicationIcon(int x, int y) {
  // A small window: a black frame, a title bar in the icon's colour in rows 5 to 8 and white
  // below.
  if (x < 2 || x > 29 || y < 4 || y > 27) return 0;
  if (x == 2 || x == 29 || y == 4 || y == 27) return 1;
  if (y < 9) return 3;
  return 2;
}

// The shared images, both maps under m. Nothing removes an entry, so a handle once given out stays
// the answer for the same request as long as the process runs.
struct ImageCache {
  std::mutex m;
  std::map<std::pair<HINSTANCE, std::string>, HICON> loaded;
  std::map<uintptr_t, HICON> standard;
};

ImageCache& Cache() {
  // Never deleted, so that a lookup made while static objects are being destroyed at exit still
  // finds the maps and the mutex.
  static ImageCache* c = new ImageCache;
  return *c;
}

// The same number names different images for icons and cursors: 32513 is the error icon but the
// I-beam cursor. Numbers that StandardImage lets through without a case here get the application
// icon or the arrow.
HICON MakeStandard(uintptr_t id, bool icon) {
  if (icon) {
    switch (id) {
      case 32513: return MakeImage(true, {16, 16}, RGB(192, 0, 0), ErrorIcon);        // hand/error
      case 32514: return MakeImage(true, {16, 16}, RGB(0, 64, 192), QuestionIcon);    // question
      case 32515: return MakeImage(true, {16, 16}, RGB(248, 200, 0), WarningIcon);    // exclamation
      case 32516: return MakeImage(true, {16, 16}, RGB(0, 96, 192), InformationIcon); // asterisk
      default: return MakeImage(true, {16, 16}, RGB(0, 0, 128), ApplicationIcon);
    }
  }
  switch (id) {
    case 32513: return MakeImage(false, {8, 10}, 0, IBeamShape);
    case 32514: return MakeImage(false, {15, 15}, 0, WaitShape);
    case 32515: return MakeImage(false, {15, 15}, 0, CrossShape);
    case 32516: return MakeImage(false, {15, 0}, 0, UpArrowShape);
    case 32640:
    case 32646: return MakeImage(false, {15, 15}, 0, SizeAllShape);
    case 32642: return MakeImage(false, {15, 15}, 0, SizeNWSEShape);
    case 32643: return MakeImage(false, {15, 15}, 0, SizeNESWShape);
    case 32644: return MakeImage(false, {15, 15}, 0, SizeWEShape);
    case 32645: return MakeImage(false, {15, 15}, 0, SizeNSShape);
    case 32648: return MakeImage(false, {15, 15}, 0, NoShape);
    // The hot spot lies on the tip of the finger, which covers columns 6 to 9 from row 0.
    case 32649: return MakeImage(false, {7, 0}, 0, HandShape);
    case 32651: return MakeImage(false, {0, 0}, 0, HelpShape);
    default: return MakeImage(false, {0, 0}, 0, ArrowShape);
  }
}

HICON StandardImage(LPCSTR id, bool icon) {
  uintptr_t v = reinterpret_cast<uintptr_t>(id);
  // A string can't name a system image. The test also keeps v within 16 bits, which the key below
  // relies on.
  if (!IS_INTRESOURCE(id)) return nullptr;
  ImageCache& c = Cache();
  std::lock_guard<std::mutex> lock(c.m);
  // Bit 16 is free in a 16-bit number and keeps icons apart from cursors: 32513 is 0x7F01 as a
  // cursor and 0x17F01 as an icon.
  uintptr_t key = v | (icon ? 0x10000 : 0);
  auto it = c.standard.find(key);
  if (it != c.standard.end()) return it->second;
  bool known = icon ? (v >= 32512 && v <= 32518) : ((v >= 32512 && v <= 32516) || (v >= 32640 && v <= 32651));
  if (!known) return nullptr;
  // Made with the lock still held, so two threads asking for the same number at once can't each
  // make an image.
  HICON h = MakeStandard(v, icon);
  c.standard[key] = h;
  return h;
}

// Looks in the module's cached images, then in the module itself, then among the standard ones.
// Without a module only the standard ones are tried.
HICON LoadShared(HINSTANCE inst, LPCSTR name, bool icon) {
  if (!inst) return StandardImage(name, icon);
  ImageCache& c = Cache();
  // A number becomes text so that both kinds of name fit one map: 100 gives "#100", and the string
  // "#100" shares that entry.
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
  {
    std::lock_guard<std::mutex> lock(c.m);
    auto it = c.loaded.find({inst, key});
    if (it != c.loaded.end()) return it->second;
  }
  // The lock is released before the load: StandardImage takes the same mutex, which is not
  // recursive, and would deadlock if it were still held.
  HICON h = static_cast<HICON>(LoadImage(inst, name, icon ? IMAGE_ICON : IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  // A module without the image gets the standard one if the number names one. That answer is not
  // stored under the module, so the next call tries the module again.
  if (!h) return StandardImage(name, icon);
  std::lock_guard<std::mutex> lock(c.m);
  c.loaded[{inst, key}] = h;
  return h;
}

HBRUSH ClassBrush(HBRUSH b) {
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  // A class may give a system colour's index plus one in place of a brush: COLOR_WINDOW is 5, so
  // the value 6 gives the brush of index 5. The offset keeps index 0 apart from null, which means
  // no brush and passes through.
  if (v && v <= NV_SYSCOLOR_COUNT) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

// Sets the DC's text and background colours to go with the brush it returns. Types without a
// branch of their own get the window text on the 3D face colour. The brush is the system's, so the
// caller must not delete it.
LRESULT ControlColor(HDC hdc, int type) {
  if (type == 5) {  // scroll bar
    SetTextColor(hdc, GetSysColor(COLOR_3DFACE));
    SetBkColor(hdc, GetSysColor(COLOR_3DHILIGHT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  }
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  if (type == 1 || type == 2) {  // edit, list box
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  SetBkColor(hdc, GetSysColor(COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
}

int CopyText(const std::string& s, LPSTR buf, size_t size) {
  if (!buf || size == 0) return 0;
  // One byte is kept for the terminator. A cut inside a UTF-8 character moves back to its start:
  // "aé" is 3 bytes, and a buffer of 3 leaves n = 2, which falls on the second byte of "é", so
  // only "a" is copied and 1 returned.
  size_t n = std::min(s.size(), size - 1);
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  memcpy(buf, s.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

// Sets the stored text and the surface's title together. Null or a number in place of a string
// clears the text, and a window that no longer exists is left alone.
void SetText(HWND hwnd, LPCSTR text) {
  std::string t = text && !IS_INTRESOURCE(text) ? text : "";
  bool published = false;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    w->text = t;
    if (w->surface) w->surface->SetTitle(t.c_str());
    // The flag is read while the guard protects the window; the publishing itself waits until the
    // guard is gone.
    published = (w->flags & kPublished) != 0;
  }
  // Other processes find windows by title.
  if (published) xproc::Publish(hwnd);
}

// WS_POPUP rules out a child even when WS_CHILD is set as well, so both bits are compared.
bool IsChildHwnd(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD; }

// ------------------------------------------------------------------ DefWindowProc's handlers
//
// One handler per message (or per family of messages that share one
// answer), looked up in a table sorted when it is compiled; a message the
// table does not name is answered with 0.

LRESULT OnNcCreate(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hWnd, cs->lpszName);
  // Zero would make the creation of the window fail, so the answer is TRUE with or without a name.
  return TRUE;
}

LRESULT OnNcCalcSize(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) { return DefNcCalcSize(hWnd, wParam, lParam); }

LRESULT OnNcHitTest(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  // The macros extend the sign, which screen points left of or above the primary monitor need: a
  // low word of 0xFFF6 is -10, not 65526.
  return DefNcHitTest(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT OnNcPaint(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  // A wParam of 1 stands for the whole frame and is no region handle; it is passed on as null,
  // just like 0.
  DefNcPaint(hWnd, wParam > 1 ? reinterpret_cast<HRGN>(wParam) : nullptr, IsActiveFrame(hWnd));
  return 0;
}

LRESULT OnNcActivate(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  bool visible;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return TRUE;
    // The state is recorded even when nothing is painted now, so it is also kept for a hidden
    // window.
    if (wParam) w->flags |= kNcActive;
    else w->flags &= ~kNcActive;
    // Equal window and client rectangles mean there is no frame to repaint.
    visible = ReallyVisibleLocked(w) && !EqualRect(&w->wnd, &w->client);
  }
  // An lParam of -1 asks for the change of state without painting. The drawing is done after the
  // guard has gone.
  if (visible && lParam != -1) DefNcPaint(hWnd, nullptr, wParam != 0);
  return TRUE;
}

LRESULT OnNcLButtonDown(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  return DefNcLButtonDown(hWnd, wParam, lParam);
}

LRESULT OnNcLButtonDblClk(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  return DefNcLButtonDblClk(hWnd, wParam, lParam);
}

// A right click asks for the context menu.
LRESULT OnRButtonUp(HWND hWnd, UINT Msg, WPARAM, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // WM_RBUTTONUP carries client coordinates and WM_NCRBUTTONUP screen coordinates. WM_CONTEXTMENU
  // wants screen coordinates, so only the first is converted.
  if (Msg == WM_RBUTTONUP) ClientToScreen(hWnd, &pt);
  SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(pt.x, pt.y));
  return 0;
}

// Messages a child leaves to its parent.
LRESULT PassToParent(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A parent that leaves the message to DefWindowProc comes through here again, so it climbs until
  // some window handles it or a window that is not a child answers 0.
  if (IsChildHwnd(hWnd)) return SendMessage(GetParent(hWnd), Msg, wParam, lParam);
  return 0;
}

// A context menu a child does not show is asked of its parent for the child:
// each window up the chain names the child it came through, so a parent
// sees its own direct child (and can look under the point itself).
LRESULT PassContextMenuToParent(HWND hWnd, UINT Msg, WPARAM, LPARAM lParam) {
  if (IsChildHwnd(hWnd)) return SendMessage(GetParent(hWnd), Msg, reinterpret_cast<WPARAM>(hWnd), lParam);
  return 0;
}

LRESULT OnSetCursor(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  if (IsChildHwnd(hWnd)) {
    // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE, so without the cast its case
    // below would never match.
    int hit = static_cast<SHORT>(LOWORD(lParam));
    // The parent gets the first say, and a non-zero answer from it is final. On a sizing border
    // the child decides alone, since the arrow depends on its own edge.
    if (hit < HTSIZEFIRST || hit > HTSIZELAST) {
      HWND parent = GetParent(hWnd);
      if (parent && parent != GetDesktopWindow() && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    }
  }
  int hit = static_cast<SHORT>(LOWORD(lParam));
  UINT mouse = HIWORD(lParam);
  switch (hit) {
    case HTERROR:
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
        // A click on a window a modal popup disabled brings the popup forward.
        HWND owner = GetAncestor(reinterpret_cast<HWND>(wParam), GA_ROOTOWNER);
        // GetLastActivePopup gives back the owner itself when it has no popup, hence the
        // comparison. A popup that is disabled in its turn is not brought forward.
        HWND popup = owner ? GetLastActivePopup(owner) : nullptr;
        if (popup && popup != owner && IsWindowEnabled(popup)) SetForegroundWindow(popup);
      }
      return 0;
    case HTCLIENT: {
      // wParam is the window under the pointer, not always hWnd: when a child has asked its
      // parent, the parent's default handling still sets the child's class cursor. Without a class
      // cursor the current one stays and the answer is FALSE.
      HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(reinterpret_cast<HWND>(wParam), GCLP_HCURSOR));
      if (c) {
        SetCursor(c);
        return TRUE;
      }
      return FALSE;
    }
    case HTLEFT:
    case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return TRUE;
    case HTTOP:
    case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); return TRUE;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

LRESULT OnMouseActivate(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  if (IsChildHwnd(hWnd)) {
    // The parent decides first. Its default answers are both non-zero, so a child goes on to its
    // own answer only when a parent returned 0 itself.
    LRESULT r = SendMessage(GetParent(hWnd), WM_MOUSEACTIVATE, wParam, lParam);
    if (r) return r;
  }
  return (HIWORD(lParam) == WM_LBUTTONDOWN && LOWORD(lParam) == HTCAPTION) ? MA_NOACTIVATE : MA_ACTIVATE;
}

LRESULT OnActivate(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  // The low word alone is the activation state; the high word tells whether the window is
  // minimized. A minimized window doesn't take the focus.
  if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) SetFocus(hWnd);
  return 0;
}

LRESULT OnSetText(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  SetText(hWnd, reinterpret_cast<LPCSTR>(lParam));
  // WS_CAPTION is two bits, one of them WS_BORDER, so a plain non-zero test would also take a
  // window that has only a border.
  if ((GetWindowLong(hWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION && IsWindowVisible(hWnd))
    DefNcPaint(hWnd, nullptr, IsActiveFrame(hWnd));
  return TRUE;
}

LRESULT OnGetText(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return 0;
  // The copy is made under the lock, so the text can't change halfway. wParam is the buffer's size
  // with room for the terminator, which the returned length leaves out.
  return CopyText(w->text, reinterpret_cast<LPSTR>(lParam), wParam);
}

LRESULT OnGetTextLength(HWND hWnd, UINT, WPARAM, LPARAM) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  // The length is in bytes without the terminator, so a caller needs a buffer one byte larger.
  return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

LRESULT OnPaint(HWND hWnd, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is nothing to draw: they validate the update
  // region, and without that WM_PAINT would come again and again.
  HDC hdc = BeginPaint(hWnd, &ps);
  if (hdc && IsIconic(hWnd)) {
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtr(hWnd, GCLP_HICON));
    if (icon) DrawIcon(hdc, 0, 0, icon);
  }
  EndPaint(hWnd, &ps);
  return 0;
}

LRESULT OnSyncPaint(HWND hWnd, UINT, WPARAM, LPARAM) {
  RedrawWindow(hWnd, nullptr, nullptr, RDW_ERASENOW | RDW_ERASE | RDW_ALLCHILDREN);
  return 0;
}

// WM_ERASEBKGND and WM_ICONERASEBKGND: the class brush, when there is one.
LRESULT OnEraseBkgnd(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  HBRUSH brush = ClassBrush(reinterpret_cast<HBRUSH>(GetClassLongPtr(hWnd, GCLP_HBRBACKGROUND)));
  // Zero reports the background as not erased, which leaves the erasing to the window's own
  // painting; 1 after the fill reports it done.
  if (!brush) return 0;
  RECT r;
  GetClientRect(hWnd, &r);
  FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
  return 1;
}

// WM_CTLCOLORMSGBOX ... WM_CTLCOLORSTATIC follow one another in the order of
// the CTLCOLOR_ types, so the message names the type.
LRESULT OnCtlColorType(HWND, UINT Msg, WPARAM wParam, LPARAM) {
  return ControlColor(reinterpret_cast<HDC>(wParam), static_cast<int>(Msg - WM_CTLCOLORMSGBOX));
}

LRESULT OnCtlColor(HWND, UINT, WPARAM wParam, LPARAM lParam) {
  // This message carries the type in lParam's high word, where the separate messages carry it in
  // their number.
  return ControlColor(reinterpret_cast<HDC>(wParam), HIWORD(lParam));
}

LRESULT OnClose(HWND hWnd, UINT, WPARAM, LPARAM) {
  // Closing means destroying by default, so a program that wants to ask first must handle WM_CLOSE
  // and not pass it on.
  DestroyWindow(hWnd);
  return 0;
}

LRESULT OnSysCommand(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) { return DefSysCommand(hWnd, wParam, lParam); }

// Keys the menu bar may want (Alt, F10, mnemonics).
LRESULT OnMenuKey(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  MenuDefKey(hWnd, Msg, wParam, lParam);
  return 0;
}

// Alt+F4 closes the top-level window, unless its class has no close.
LRESULT OnSysKeyDown(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  MenuDefKey(hWnd, Msg, wParam, lParam);
  // 0x2000 in the high word is bit 29 of lParam, set while Alt is held. F10 also arrives as
  // WM_SYSKEYDOWN, but without that bit.
  if ((HIWORD(lParam) & 0x2000) && wParam == VK_F4) {
    HWND top = GetAncestor(hWnd, GA_ROOT);
    if (!(GetClassLong(top, GCL_STYLE) & CS_NOCLOSE)) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return 0;
}

// A sizable or top-level window stays within its tracking limits.
LRESULT OnWindowPosChanging(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
  DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  if (wp && !(wp->flags & SWP_NOSIZE) && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) &&
      !(style & WS_MINIMIZE)) {
    // The limits are applied to the WINDOWPOS in place, so whoever sent the message sees the
    // corrected size.
    MINMAXINFO mmi;
    GetMinMaxInfo(hWnd, &mmi);
    // A maximized window may be larger than the tracking maximum, so only the minimum is applied
    // to it.
    if (!(style & WS_MAXIMIZE)) {
      wp->cx = std::min<int>(wp->cx, mmi.ptMaxTrackSize.x);
      wp->cy = std::min<int>(wp->cy, mmi.ptMaxTrackSize.y);
    }
    // The minimum comes last and wins if the limits cross: with a maximum of 100 and a minimum of
    // 120, a width of 90 ends as 120.
    wp->cx = std::max<int>(wp->cx, mmi.ptMinTrackSize.x);
    wp->cy = std::max<int>(wp->cy, mmi.ptMinTrackSize.y);
  }
  return 0;
}

// The move and size a window learns of after SetWindowPos.
LRESULT OnWindowPosChanged(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
  if (!wp) return 0;
  RECT client;
  DWORD style;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return 0;
    // Copied under the lock because the messages below are sent without it, and a handler may
    // move, resize or destroy the window.
    client = w->client;
    style = w->style;
    // The same condition as for WM_SIZE below, and set before it is sent, so the flag already
    // holds while the window's handler runs. The two conditions must stay alike.
    if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) w->flags |= kSizeSent;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
    if (style & WS_MINIMIZE) SendMessage(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
    else
      SendMessage(hWnd, WM_SIZE, (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                  MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
  return 0;
}

// An owned popup follows its owner being shown or hidden (lParam non-zero).
LRESULT OnShowWindow(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  // Zero means the window itself is being shown or hidden by a direct call, and there is nothing
  // to follow.
  if (!lParam) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  // A window already in the wanted state is left alone, as is one without an owner; the others are
  // shown without being activated.
  if ((style & WS_VISIBLE) && wParam) return 0;
  if (!(style & WS_VISIBLE) && !wParam) return 0;
  if (!GetWindow(hWnd, GW_OWNER)) return 0;
  ShowWindow(hWnd, wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  return 0;
}

LRESULT OnSetRedraw(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  bool frameStale = false;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return 0;
    if (wParam) {
      // Only a window that this handler hid gets WS_VISIBLE back. Turning redraw on for a window
      // that was hidden anyway doesn't show it.
      if (w->flags & kRedrawOff) {
        w->style |= WS_VISIBLE;
        w->flags &= ~kRedrawOff;
      }
      // Taken and cleared in one step under the lock, so the frame is repainted once; the repaint
      // itself waits until the guard is gone.
      frameStale = (w->flags & kFrameStale) != 0;
      w->flags &= ~kFrameStale;
    } else if (w->style & WS_VISIBLE) {
      // Drawing stops: the window counts as hidden, its pixels stay on the screen.
      InvalidateLocked(w, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
      w->style &= ~WS_VISIBLE;
      w->flags |= kRedrawOff;
    }
  }
  // The frame changed meanwhile (a list that grew a scroll bar while it was
  // filled): the caller repaints its client area, the frame is ours.
  if (frameStale) {
    // An empty rectangle and not null: null would invalidate the whole client area, while this
    // adds nothing to it and leaves RDW_FRAME to do the work.
    const RECT none{};
    RedrawWindow(hWnd, &none, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
  }
  return 0;
}

LRESULT OnCancelMode(HWND hWnd, UINT, WPARAM, LPARAM) {
  // Only a capture held by this window is released; another window's drag is not disturbed.
  if (GetCapture() == hWnd) ReleaseCapture();
  return 0;
}

LRESULT OnGetIcon(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return 0;
  switch (wParam) {
    case ICON_BIG: return reinterpret_cast<LRESULT>(w->iconBig);
    case ICON_SMALL: return reinterpret_cast<LRESULT>(w->iconSmall);
    // Falls back to the big icon when there is no small one, while ICON_SMALL answers null in that
    // case.
    case ICON_SMALL2: return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : w->iconBig);
  }
  return 0;
}

LRESULT OnSetIcon(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return 0;
  HICON n = reinterpret_cast<HICON>(lParam);
  HICON old;
  // Any value but ICON_BIG sets the small icon. The former handle is returned and not destroyed,
  // so it stays with the caller; a null lParam removes the icon.
  if (wParam == ICON_BIG) {
    old = w->iconBig;
    w->iconBig = n;
  } else {
    old = w->iconSmall;
    w->iconSmall = n;
  }
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnPrint(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hWnd)) return 0;
  HDC hdc = reinterpret_cast<HDC>(wParam);
  if (lParam & PRF_ERASEBKGND) SendMessage(hWnd, WM_ERASEBKGND, wParam, 0);
  if (lParam & PRF_CLIENT) SendMessage(hWnd, WM_PRINTCLIENT, wParam, lParam);
  if (lParam & PRF_CHILDREN) {
    for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      RECT r;
      GetWindowRect(c, &r);
      // Turns the child's screen rectangle into this window's client coordinates, which are what
      // the DC is drawing in.
      MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
      POINT old;
      // A child draws from its own (0, 0), so the origin moves to its place: for a child at (10,
      // 20) by that much. Grandchildren add their offset to it, and putting back the old origin
      // keeps one child's offset out of the next.
      OffsetViewportOrgEx(hdc, r.left, r.top, &old);
      SendMessage(c, WM_PRINT, wParam, lParam);
      SetViewportOrgEx(hdc, old.x, old.y, nullptr);
    }
  }
  return 0;
}

// Queries whose default answer is "yes, go ahead".
LRESULT AnswerTrue(HWND, UINT, WPARAM, LPARAM) { return 1; }

// Asks for notifications in their ANSI form, which fits a window procedure that takes its text as
// char strings.
LRESULT OnNotifyFormat(HWND, UINT, WPARAM, LPARAM) { return NFR_ANSI; }

// A list box's owner that does not handle its keys lets the list box do so.
LRESULT OnKeyToItem(HWND, UINT, WPARAM, LPARAM) { return -1; }

using DefHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct DefEntry {
  UINT msg;
  DefHandler handler;
};

// The order here is free, since the table is sorted during compilation. A new message needs one
// line here and a handler with the DefHandler signature.
constexpr DefEntry kDefEntries[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_NCCALCSIZE, OnNcCalcSize},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_NCPAINT, OnNcPaint},
    {WM_NCACTIVATE, OnNcActivate},
    {WM_NCLBUTTONDOWN, OnNcLButtonDown},
    {WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk},
    {WM_NCRBUTTONUP, OnRButtonUp},
    {WM_RBUTTONUP, OnRButtonUp},
    {WM_CONTEXTMENU, PassContextMenuToParent},
    {WM_MOUSEWHEEL, PassToParent},
    {WM_MOUSEHWHEEL, PassToParent},
    {WM_APPCOMMAND, PassToParent},
    {WM_HELP, PassToParent},
    {WM_SETCURSOR, OnSetCursor},
    {WM_MOUSEACTIVATE, OnMouseActivate},
    {WM_ACTIVATE, OnActivate},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_PAINT, OnPaint},
    {WM_SYNCPAINT, OnSyncPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_ICONERASEBKGND, OnEraseBkgnd},
    {WM_CTLCOLORMSGBOX, OnCtlColorType},
    {WM_CTLCOLOREDIT, OnCtlColorType},
    {WM_CTLCOLORLISTBOX, OnCtlColorType},
    {WM_CTLCOLORBTN, OnCtlColorType},
    {WM_CTLCOLORDLG, OnCtlColorType},
    {WM_CTLCOLORSCROLLBAR, OnCtlColorType},
    {WM_CTLCOLORSTATIC, OnCtlColorType},
    {WM_CTLCOLOR, OnCtlColor},
    {WM_CLOSE, OnClose},
    {WM_SYSCOMMAND, OnSysCommand},
    {WM_KEYDOWN, OnMenuKey},
    {WM_KEYUP, OnMenuKey},
    {WM_SYSKEYUP, OnMenuKey},
    {WM_SYSCHAR, OnMenuKey},
    {WM_SYSKEYDOWN, OnSysKeyDown},
    {WM_WINDOWPOSCHANGING, OnWindowPosChanging},
    {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
    {WM_SHOWWINDOW, OnShowWindow},
    {WM_SETREDRAW, OnSetRedraw},
    {WM_CANCELMODE, OnCancelMode},
    {WM_GETICON, OnGetIcon},
    {WM_SETICON, OnSetIcon},
    {WM_PRINT, OnPrint},
    {WM_QUERYOPEN, AnswerTrue},
    {WM_QUERYENDSESSION, AnswerTrue},
    {WM_NOTIFYFORMAT, OnNotifyFormat},
    {WM_VKEYTOITEM, OnKeyToItem},
    {WM_CHARTOITEM, OnKeyToItem},
};

constexpr size_t kDefCount = sizeof kDefEntries / sizeof kDefEntries[0];

// The table sorted by message, checked for a message named twice (the
// second handler would never run).
consteval std::array<DefEntry, kDefCount> SortedDefEntries() {
  std::array<DefEntry, kDefCount> a{};
  for (size_t i = 0; i < kDefCount; ++i) a[i] = kDefEntries[i];
  std::sort(a.begin(), a.end(), [](const DefEntry& x, const DefEntry& y) { return x.msg < y.msg; });
  // After sorting, two entries for one message are neighbours. A throw reached in a consteval
  // function is a compile error, so a duplicate stops the build.
  for (size_t i = 1; i < kDefCount; ++i)
    if (a[i - 1].msg == a[i].msg) throw "two handlers for one message";
  return a;
}

constexpr std::array<DefEntry, kDefCount> kDefMap = SortedDefEntries();

DefHandler FindDefHandler(UINT msg) {
  // The search gives the first entry not below msg, which may be the next larger message or the
  // end, so the caller's message is compared again before its handler is used.
  auto it = std::lower_bound(kDefMap.begin(), kDefMap.end(), msg,
                             [](const DefEntry& e, UINT m) { return e.msg < m; });
  return it != kDefMap.end() && it->msg == msg ? it->handler : nullptr;
}

}  // namespace

// Gives the rest of the module a system cursor without setting the last error; null when id is a
// string or not a known number.
HCURSOR StandardCursor(LPCSTR id) { return StandardImage(id, false); }

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

// The handle is shared: the same request gets the same cursor again, so a caller must not destroy
// it. The same holds for LoadIcon.
HCURSOR WINAPI LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
  HCURSOR h = LoadShared(hInstance, lpCursorName, false);
  if (!h) SetLastError(ERROR_FILE_NOT_FOUND);
  return h;
}

HICON WINAPI LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) {
  HICON h = LoadShared(hInstance, lpIconName, true);
  if (!h) SetLastError(ERROR_FILE_NOT_FOUND);
  return h;
}

HBITMAP WINAPI LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  if (!hInstance) {
    // The system's bitmaps: the menu check mark.
    if (lpBitmapName != MAKEINTRESOURCE(OBM_CHECK)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    int cx = GetSystemMetrics(SM_CXMENUCHECK), cy = GetSystemMetrics(SM_CYMENUCHECK);
    HDC mem = CreateCompatibleDC(nullptr);
    // A new monochrome bitmap on each call, the size of a menu check mark. Unlike cursors and
    // icons it isn't cached, so the caller owns it and deletes it.
    HBITMAP bm = CreateBitmap(cx, cy, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT r{0, 0, cx, cy};
    DrawFrameControl(mem, &r, DFC_MENU, DFCS_MENUCHECK);
    // The bitmap has to leave the DC before it is handed out, since a bitmap can be selected into
    // only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bm;
  }
  return static_cast<HBITMAP>(LoadImage(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// WM_DROPFILES, WM_GETDLGCODE and every message without a handler answer 0.
LRESULT WINAPI DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DefHandler h = FindDefHandler(Msg);
  return h ? h(hWnd, Msg, wParam, lParam) : 0;
}

}  // extern "C"

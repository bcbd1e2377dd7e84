// The "Edit" class: single- and multi-line edits, password, read-only,
// number-only and case-folding edits, the text limit, selection and caret,
// clipboard commands, one level of undo, EN_* notifications, the context
// menu and scrolling.
//
// Positions are byte offsets into the UTF-8 text (the platform's characters
// are bytes); the caret never stops inside a multi-byte sequence. A line
// break is "\r\n" (a lone "\n" breaks too).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <win/utf.h>

#include "controls_internal.h"
#include "message_map.h"
#include "services.h"

namespace nv::controls {

namespace {

// Implements an edit control as one EditState per window, with message handlers that change it and
// a painter that draws from it. EditProc fetches the state and dispatches through kEditMap;
// typing, pasting and deleting all end in ReplaceSel, while caret and selection moves go through
// SetSel. The line table is derived from the text, so a change to text, font, width or margins
// must run Relayout before anything converts between positions and points, scrolls or paints.
// Notifications are sent synchronously to the parent in the middle of these steps.
constexpr int kDefaultLimit = 30000;
constexpr int kMaxLimit = 0x7FFFFFFE;

// Offsets into the text, with end exclusive. A hard break leaves end < next, while a soft wrap has
// end == next. "ab\r\ncd" gives {0,2,4} and {4,6,6}.
struct Line {
  int start;
  int end;   // without the line break
  int next;  // start of the following line
};

// Made and freed by Lifecycle together with the window. The fields from firstLine on describe the
// view; lines is a cache that is stale from the moment the text changes until Relayout runs.
struct EditState {
  std::string text;
  // The end of the selection that stays put while caret moves; it may lie on either side of the
  // caret, and equal values mean no selection.
  int anchor = 0;
  int caret = 0;
  // In bytes. It holds back typed, pasted and replaced text, but SetText does not apply it.
  int limit = kDefaultLimit;
  bool modified = false;
  char password = 0;
  // Undo: the state before the last change (a run of typing counts as one).
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  // True after a typed character, so that the next one keeps the undo snapshot already taken.
  // Anything that should be its own undo step clears it first.
  bool typingRun = false;
  int firstLine = 0;  // multi-line: top line shown
  int xOffset = 0;    // pixels scrolled to the left
  int leftMargin = 1, rightMargin = 1;
  // Used as given while haveFormat is set; the margins then have no effect.
  RECT format{};      // EM_SETRECT
  bool haveFormat = false;
  HFONT font = nullptr;
  bool focus = false;
  bool tracking = false;
  // Taken from the creation styles; they decide which bars UpdateScrollBars maintains.
  bool hadVScroll = false, hadHScroll = false;
  // Set while UpdateScrollBars works, so that a nested call arriving through a message does
  // nothing.
  bool inScroll = false;
  std::vector<Line> lines;
  std::vector<int> tabs;
  int lineHeight = 13;
};

bool IsMulti(DWORD st) { return (st & ES_MULTILINE) != 0; }
int Len(EditState* s) { return static_cast<int>(s->text.size()); }
int SelMin(EditState* s) { return std::min(s->anchor, s->caret); }
int SelMax(EditState* s) { return std::max(s->anchor, s->caret); }

// True for ASCII and for the first byte of a multi-byte sequence; bytes 0x80 to 0xBF are
// continuations.
bool IsLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// Moves one character on, counting "\r\n" as one. In "é\r\n", whose bytes are C3 A9 0D 0A, the
// steps run 0, 2, 4. At or past the end it returns the length, so loops on it must test their
// bound.
int NextPos(EditState* s, int p) {
  if (p >= Len(s)) return Len(s);
  if (s->text[static_cast<size_t>(p)] == '\r' && p + 1 < Len(s) && s->text[static_cast<size_t>(p) + 1] == '\n') return p + 2;
  ++p;
  while (p < Len(s) && !IsLead(static_cast<unsigned char>(s->text[static_cast<size_t>(p)]))) ++p;
  return p;
}

// The mirror of NextPos: in the same "é\r\n" it goes 4, 2, 0, and it stays at 0.
int PrevPos(EditState* s, int p) {
  if (p <= 0) return 0;
  if (p >= 2 && s->text[static_cast<size_t>(p) - 1] == '\n' && s->text[static_cast<size_t>(p) - 2] == '\r') return p - 2;
  --p;
  while (p > 0 && !IsLead(static_cast<unsigned char>(s->text[static_cast<size_t>(p)]))) --p;
  return p;
}

// Brings an arbitrary offset into range and back to the start of the character it falls in, so
// offset 1 in "é" becomes 0. Offsets that come from messages pass through here by way of SetSel.
int Snap(EditState* s, int p) {
  p = std::clamp(p, 0, Len(s));
  while (p > 0 && p < Len(s) && !IsLead(static_cast<unsigned char>(s->text[static_cast<size_t>(p)]))) --p;
  // Never between the two bytes of a line break.
  if (p > 0 && p < Len(s) && s->text[static_cast<size_t>(p)] == '\n' && s->text[static_cast<size_t>(p) - 1] == '\r') --p;
  return p;
}

// Bytes from 0x80 up count as word characters, so a word with accented letters is not cut in the
// middle of a sequence.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// ------------------------------------------------------------------ measuring

struct Measure {
  // A memory DC with the edit's font selected, for measuring outside of painting. The font is read
  // once, at construction, and the old object is put back before the DC is deleted.
  HDC hdc;
  HGDIOBJ old;
  explicit Measure(EditState* s) {
    hdc = CreateCompatibleDC(nullptr);
    old = SelectObject(hdc, DrawingFont(s->font));
  }
  ~Measure() {
    SelectObject(hdc, old);
    DeleteDC(hdc);
  }
};

// What is shown for text[from, to): the text, or as many password characters
// as it has characters.
std::string Shown(EditState* s, int from, int to) {
  if (!s->password) return s->text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  std::string r;
  // One mask character per NextPos step, not per byte, so "é" shows a single one and widths match
  // what is drawn.
  for (int p = from; p < to; p = NextPos(s, p)) r.push_back(s->password);
  return r;
}

// Measures the text as shown, so a password is measured by its mask. Callers pass the start of a
// line as `from` when they need an x position, because a tab's width depends on what stands before
// it.
int Width(EditState* s, HDC hdc, int from, int to) {
  if (to <= from) return 0;
  std::string t = Shown(s, from, to);
  if (!s->tabs.empty() || t.find('\t') != std::string::npos) {
    std::vector<int> tabs = s->tabs;
    // Without tab stops of its own the edit uses one every eight average characters; Paint uses
    // the same default, so drawing and measuring agree.
    if (tabs.empty()) tabs.push_back(FontAverageWidth(s->font) * 8);
    return LOWORD(GetTabbedTextExtent(hdc, t.c_str(), static_cast<int>(t.size()), static_cast<int>(tabs.size()),
                                      tabs.data()));
  }
  SIZE sz{};
  GetTextExtentPoint32(hdc, t.c_str(), static_cast<int>(t.size()), &sz);
  return sz.cx;
}

// The rectangle that text is laid out in, in client coordinates. It is computed afresh from the
// client area on each call unless EM_SETRECT fixed it.
RECT FormatRect(HWND hwnd, EditState* s) {
  if (s->haveFormat) return s->format;
  RECT r;
  GetClientRect(hwnd, &r);
  r.left += s->leftMargin;
  r.right -= s->rightMargin;
  if (!IsMulti(StyleOf(hwnd))) {
    // One line, centred in a client area taller than a line.
    int h = r.bottom - r.top;
    // With a client height of 21 and a line of 13 the top moves down by (21 - 13) / 2 = 4.
    if (h > s->lineHeight) r.top += (h - s->lineHeight) / 2;
    // A height of 14 with a line of 13 gives an offset of 0, which this raises to 1.
    if (r.top < 1 && h > s->lineHeight) r.top = 1;
  }
  // Keeps the rectangle at least one pixel high and wide, even in a window sized to nothing.
  r.bottom = std::max(r.bottom, r.top + 1);
  r.right = std::max(r.right, r.left + 1);
  return r;
}

// Rebuilds the line table from scratch. It leaves at least one line even for empty text, and the
// functions that index s->lines rely on that.
void Relayout(HWND hwnd, EditState* s) {
  s->lines.clear();
  DWORD st = StyleOf(hwnd);
  if (!IsMulti(st)) {
    s->lines.push_back({0, Len(s), Len(s)});
    return;
  }
  // Text wraps only when the control has no way to scroll sideways.
  bool wrap = !(st & ES_AUTOHSCROLL) && !(st & WS_HSCROLL);
  Measure m(s);
  int width = FormatRect(hwnd, s).right - FormatRect(hwnd, s).left;
  int p = 0;
  const int n = Len(s);
  for (;;) {
    int brk = p;
    while (brk < n && s->text[static_cast<size_t>(brk)] != '\n' &&
           !(s->text[static_cast<size_t>(brk)] == '\r' && brk + 1 < n && s->text[static_cast<size_t>(brk) + 1] == '\n'))
      ++brk;
    // The scan stops at '\r' only when '\n' follows, so a '\r' here means a two-byte break, and
    // otherwise the break is one byte.
    int next = brk >= n ? n : (s->text[static_cast<size_t>(brk)] == '\r' ? brk + 2 : brk + 1);
    if (!wrap || Width(s, m.hdc, p, brk) <= width) {
      s->lines.push_back({p, brk, next});
    } else {
      // Word wrap: break after the last blank that fits, else where the width ends.
      int start = p;
      while (start < brk) {
        // fit is the end of the last character within the width, and lastBlank the position after
        // the last blank within it. With room for four equal characters, "ab cde" gets fit 4 and
        // lastBlank 3, so the lines are {0,3,3} and {3,6,6}.
        int fit = start, lastBlank = -1;
        for (int q = start; q < brk; q = NextPos(s, q)) {
          int nq = NextPos(s, q);
          if (Width(s, m.hdc, start, nq) > width) break;
          fit = nq;
          if (s->text[static_cast<size_t>(q)] == ' ' || s->text[static_cast<size_t>(q)] == '\t') lastBlank = nq;
        }
        // The rest of the paragraph fits, so this last piece takes over the hard break through
        // next.
        if (fit >= brk) {
          s->lines.push_back({start, brk, next});
          start = brk;
          break;
        }
        // When not even one character fits, one is taken anyway; otherwise start would not advance
        // and the loop would not end.
        int cut = lastBlank > start ? lastBlank : (fit > start ? fit : NextPos(s, start));
        s->lines.push_back({start, cut, cut});
        start = cut;
      }
      // Reached when a character wider than the control ended the paragraph: its line was stored
      // as a soft wrap, so the hard break still has to be added to it.
      if (start == brk && (s->lines.empty() || s->lines.back().next != next)) {
        if (s->lines.empty() || s->lines.back().end != brk) s->lines.push_back({brk, brk, next});
        else s->lines.back().next = next;
      }
    }
    if (brk >= n) break;
    p = next;
    // Text that ends in a break gets an empty last line, which gives the caret a place after the
    // break.
    if (p >= n) {
      s->lines.push_back({n, n, n});
      break;
    }
  }
  if (s->lines.empty()) s->lines.push_back({0, 0, 0});
}

int LineOf(EditState* s, int pos) {
  for (size_t i = 0; i < s->lines.size(); ++i) {
    const Line& l = s->lines[i];
    if (pos < l.next || i + 1 == s->lines.size()) return static_cast<int>(i);
    // A position at a soft wrap belongs to the next line.
  }
  return 0;
}

// Counts whole lines only, and at least one, so that paging makes progress in a very low control.
int VisibleLines(HWND hwnd, EditState* s) {
  RECT f = FormatRect(hwnd, s);
  return std::max(1, static_cast<int>((f.bottom - f.top) / std::max(1, s->lineHeight)));
}

// Client position of a text position (top-left of the character cell).
POINT PosToPoint(HWND hwnd, EditState* s, int pos) {
  // The point can lie outside the format rectangle when the position is scrolled out of view;
  // ScrollToCaret uses that to measure how far to move.
  RECT f = FormatRect(hwnd, s);
  int li = LineOf(s, pos);
  const Line& l = s->lines[static_cast<size_t>(li)];
  Measure m(s);
  // A position within a line break is placed at the visible end of its line.
  int x = Width(s, m.hdc, l.start, std::min(pos, l.end));
  DWORD st = StyleOf(hwnd);
  int lineWidth = Width(s, m.hdc, l.start, l.end);
  int room = f.right - f.left;
  // Alignment applies only while the line is narrower than the rectangle; a longer line starts at
  // the left edge and scrolls.
  if ((st & 3) == ES_CENTER && lineWidth < room) x += (room - lineWidth) / 2;
  else if ((st & 3) == ES_RIGHT && lineWidth < room) x += room - lineWidth;
  int y = IsMulti(st) ? (li - s->firstLine) * s->lineHeight : 0;
  return POINT{f.left + x - s->xOffset, f.top + y};
}

int PointToPos(HWND hwnd, EditState* s, POINT pt) {
  RECT f = FormatRect(hwnd, s);
  int li = 0;
  if (IsMulti(StyleOf(hwnd))) {
    int dy = pt.y - f.top;
    // Rounds down for points above the rectangle too: with 13-pixel lines, dy -1 and -13 give one
    // line up and -14 gives two. Plain division would turn -1 into 0, and dragging just above the
    // top would not scroll.
    li = s->firstLine + (dy < 0 ? -1 - (-dy - 1) / s->lineHeight : dy / s->lineHeight);
    li = std::clamp(li, 0, static_cast<int>(s->lines.size()) - 1);
  }
  const Line& l = s->lines[static_cast<size_t>(li)];
  Measure m(s);
  POINT origin = PosToPoint(hwnd, s, l.start);
  int x = pt.x - origin.x;
  int best = l.start;
  int prevW = 0;
  for (int p = l.start; p < l.end; p = NextPos(s, p)) {
    int np = NextPos(s, p);
    int w = Width(s, m.hdc, l.start, np);
    // Each character is split at its middle. If it covers x 10 to 18, a point left of 14 gives the
    // position before it and 14 or more the one after.
    if (x < (prevW + w) / 2) return p;
    prevW = w;
    best = np;
  }
  return std::min(best, l.end);
}

// ------------------------------------------------------------------ display

void UpdateScrollBars(HWND hwnd, EditState* s) {
  if (s->inScroll) return;
  s->inScroll = true;
  if (s->hadVScroll && IsMulti(StyleOf(hwnd))) {
    // SIF_DISABLENOSCROLL greys a bar that is not needed instead of hiding it, so the client
    // width, and with it the wrapping, does not change here.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  std::max(0, static_cast<int>(s->lines.size()) - 1), static_cast<UINT>(VisibleLines(hwnd, s)),
                  s->firstLine, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (s->hadHScroll) {
    Measure m(s);
    int widest = 0;
    for (const Line& l : s->lines) widest = std::max(widest, Width(s, m.hdc, l.start, l.end));
    RECT f = FormatRect(hwnd, s);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, widest,
                  static_cast<UINT>(f.right - f.left), s->xOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
  s->inScroll = false;
}

// The system caret is shared by the thread's windows, so an edit without the focus must leave it
// alone.
void PlaceCaret(HWND hwnd, EditState* s) {
  if (!s->focus) return;
  POINT p = PosToPoint(hwnd, s, s->caret);
  SetCaretPos(p.x, p.y);
}

void Redraw(HWND hwnd, EditState* s) {
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd, s);
}

// Scrolls so that the caret shows; true when the view moved.
bool ScrollToCaret(HWND hwnd, EditState* s) {
  DWORD st = StyleOf(hwnd);
  RECT f = FormatRect(hwnd, s);
  bool moved = false;
  if (IsMulti(st)) {
    int li = LineOf(s, s->caret);
    int vis = VisibleLines(hwnd, s);
    int first = s->firstLine;
    if (li < first) first = li;
    else if (li >= first + vis) first = li - vis + 1;
    if (first != s->firstLine) {
      s->firstLine = first;
      moved = true;
      Notify(hwnd, EN_VSCROLL);
    }
  }
  if ((st & ES_AUTOHSCROLL) || (st & WS_HSCROLL)) {
    POINT p = PosToPoint(hwnd, s, s->caret);
    int room = f.right - f.left;
    // PosToPoint has already subtracted xOffset, so it is added back to get a value that does not
    // depend on the scroll position.
    int x = p.x - f.left + s->xOffset;  // caret x in text space
    int off = s->xOffset;
    // Jumps a third of the width beyond what is needed, so that typing at the edge does not scroll
    // on each character. With room 90, offset 0 and the caret at 100, the offset becomes 100 - 90
    // + 1 + 30 = 41.
    if (x < off) off = std::max(0, x - room / 3);
    else if (x >= off + room) off = x - room + 1 + room / 3;
    if (!IsMulti(st)) {
      // Keep no blank space at the right end of a scrolled single line.
      Measure m(s);
      int total = Width(s, m.hdc, 0, Len(s));
      // If the text in that example is 120 wide, the offset is held to 120 - 90 + 1 = 31; the
      // extra pixel leaves room for the caret at the end.
      off = std::min(off, std::max(0, total - room + 1));
    }
    off = std::max(off, 0);
    if (off != s->xOffset) {
      s->xOffset = off;
      moved = true;
      Notify(hwnd, EN_HSCROLL);
    }
  }
  if (moved) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars(hwnd, s);
  }
  // Runs even when the view stayed put, because callers rely on it to move the caret after a
  // change of position.
  PlaceCaret(hwnd, s);
  return moved;
}

void Paint(HWND hwnd, EditState* s, HDC hdc) {
  DWORD st = StyleOf(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  bool readOnly = (st & ES_READONLY) != 0;
  // Must come before the colours are read: the parent sets them in the DC while it answers.
  // Read-only and disabled edits ask for the static control's colours.
  HBRUSH bg = ControlBrush(hwnd, hdc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  COLORREF text = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  COLORREF back = GetBkColor(hdc);
  RECT c;
  GetClientRect(hwnd, &c);
  // Covers the whole client area, since OnEraseBkgnd leaves the background to this step.
  FillRect(hdc, &c, bg);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  RECT f = FormatRect(hwnd, s);
  HRGN clip = CreateRectRgn(f.left, f.top, f.right, f.bottom);
  if (!IsMulti(st)) {
    // The single line may run above and below the format rectangle's clip.
    SetRectRgn(clip, f.left, c.top, f.right, c.bottom);
  }
  // Intersects with the clip region already in the DC, so painting stays within the update region.
  // The DC keeps its own copy, which is why the region can be deleted at once.
  ExtSelectClipRgn(hdc, clip, RGN_AND);
  DeleteObject(clip);
  bool showSel = s->focus || (st & ES_NOHIDESEL);
  int selA = SelMin(s), selB = SelMax(s);
  int firstLine = IsMulti(st) ? s->firstLine : 0;
  // One line more than fits entirely, to draw the partly visible one at the bottom.
  int vis = IsMulti(st) ? VisibleLines(hwnd, s) + 1 : 1;
  std::vector<int> tabs = s->tabs;
  if (tabs.empty()) tabs.push_back(FontAverageWidth(s->font) * 8);
  for (int li = firstLine; li < static_cast<int>(s->lines.size()) && li < firstLine + vis; ++li) {
    const Line& l = s->lines[static_cast<size_t>(li)];
    POINT origin = PosToPoint(hwnd, s, l.start);
    // Three runs: before, inside and after the selection.
    int cuts[4] = {l.start, std::clamp(selA, l.start, l.end), std::clamp(selB, l.start, l.end), l.end};
    // With no selection to show, the middle and last runs become empty and the first takes the
    // whole line. Otherwise a line from 0 to 10 with 3 to 6 selected is cut at 0, 3, 6 and 10.
    if (!showSel || selA == selB) cuts[1] = cuts[2] = l.end;
    Measure m(s);
    for (int run = 0; run < 3; ++run) {
      int a = cuts[run], b = cuts[run + 1];
      if (b <= a) continue;
      bool sel = run == 1;
      int x = origin.x + Width(s, m.hdc, l.start, a);
      std::string t = Shown(s, a, b);
      SetTextColor(hdc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      SetBkColor(hdc, sel ? GetSysColor(COLOR_HIGHLIGHT) : back);
      SetBkMode(hdc, sel ? OPAQUE : TRANSPARENT);
      // Tab stops are counted from the start of the line, not of the run, so text does not shift
      // when a selection splits the line.
      TabbedTextOut(hdc, x, origin.y, t.c_str(), static_cast<int>(t.size()), static_cast<int>(tabs.size()),
                    tabs.data(), origin.x);
    }
  }
  SelectClipRgn(hdc, nullptr);
  SelectObject(hdc, old);
}

// ------------------------------------------------------------------ changing the text

void SaveUndo(EditState* s) {
  // Copies the whole text together with the selection, replacing the previous snapshot; this is
  // why there is a single level of undo.
  s->undoText = s->text;
  s->undoAnchor = s->anchor;
  s->undoCaret = s->caret;
  s->canUndo = true;
}

// Works byte by byte, so the length, and thus the offsets, stay the same.
std::string Fold(DWORD st, std::string t) {
  if (st & ES_UPPERCASE)
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  else if (st & ES_LOWERCASE)
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// Multi-line edits keep "\r\n" breaks; single-line ones keep the text to its
// first line.
std::string Normalize(DWORD st, const std::string& in) {
  if (!IsMulti(st)) {
    size_t cut = in.find_first_of("\r\n");
    return cut == std::string::npos ? in : in.substr(0, cut);
  }
  // Turns a lone '\n' into "\r\n" and copies everything else: "a\nb\r\nc" becomes "a\r\nb\r\nc".
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += "\r\n";
    else out.push_back(in[i]);
  }
  return out;
}

// Cuts text to at most `room` bytes without splitting a character.
std::string FitRoom(std::string t, int room) {
  // The room is negative when the text already exceeds the limit, which counts as no room.
  if (room <= 0) return std::string();
  if (static_cast<int>(t.size()) <= room) return t;
  size_t n = static_cast<size_t>(room);
  while (n > 0 && !IsLead(static_cast<unsigned char>(t[n]))) --n;
  // Does not leave half a line break behind: "ab\r\n" cut to 3 bytes would end in '\r', so it
  // becomes "ab".
  if (n > 0 && t[n - 1] == '\r') --n;
  t.resize(n);
  return t;
}

// Replaces the selection. Returns false when nothing changed.
bool ReplaceSel(HWND hwnd, EditState* s, const std::string& input, bool undoable, bool honorLimit, bool notify) {
  DWORD st = StyleOf(hwnd);
  // Comes before the limit check, because normalizing can make the text longer.
  std::string ins = Fold(st, Normalize(st, input));
  int a = SelMin(s), b = SelMax(s);
  bool truncated = false;
  if (honorLimit) {
    // The selected bytes are about to go, so they count as free: limit 10, length 9 and a
    // selection of 3 leave 10 - 6 = 4.
    int room = s->limit - (Len(s) - (b - a));
    std::string fit = FitRoom(ins, room);
    truncated = fit.size() < ins.size();
    ins = fit;
  }
  if (ins.empty() && a == b) {
    if (truncated) Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  // Within a run of typing the snapshot from its first character is kept. A change that cannot be
  // undone drops the snapshot, since restoring it would discard that change as well.
  if (undoable && !s->typingRun) SaveUndo(s);
  else if (!undoable) s->canUndo = false;
  s->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), ins);
  s->anchor = s->caret = a + static_cast<int>(ins.size());
  s->modified = true;
  Relayout(hwnd, s);
  // EN_UPDATE goes out after the layout but before the redraw, EN_CHANGE once the view is up to
  // date.
  if (notify) Notify(hwnd, EN_UPDATE);
  Redraw(hwnd, s);
  ScrollToCaret(hwnd, s);
  UpdateScrollBars(hwnd, s);
  if (notify) Notify(hwnd, EN_CHANGE);
  if (truncated) Notify(hwnd, EN_MAXTEXT);
  return true;
}

// The common way to move the caret or selection. Both ends are snapped first; if nothing changes
// it returns early, and a run of typing goes on.
void SetSel(HWND hwnd, EditState* s, int anchor, int caret) {
  anchor = Snap(s, anchor);
  caret = Snap(s, caret);
  if (anchor == s->anchor && caret == s->caret) return;
  int oldA = SelMin(s), oldB = SelMax(s);
  s->anchor = anchor;
  s->caret = caret;
  // After a caret move the next typed character starts a new undo step.
  s->typingRun = false;
  // Moving a bare caret needs no repaint; this is for a highlight that appears, changes or goes
  // away.
  if (oldA != oldB || anchor != caret) InvalidateRect(hwnd, nullptr, TRUE);
  ScrollToCaret(hwnd, s);
}

// Replaces everything and resets selection, scrolling, undo and the modified flag. It sends no
// notifications: OnSetText adds them, while creation stays silent.
void SetText(HWND hwnd, EditState* s, const std::string& t) {
  DWORD st = StyleOf(hwnd);
  s->text = Fold(st, Normalize(st, t));
  s->anchor = s->caret = 0;
  s->firstLine = 0;
  s->xOffset = 0;
  s->canUndo = false;
  s->typingRun = false;
  s->modified = false;
  Relayout(hwnd, s);
  UpdateScrollBars(hwnd, s);
  Redraw(hwnd, s);
}

// ------------------------------------------------------------------ commands

void Copy(HWND hwnd, EditState* s) {
  // An empty selection leaves the clipboard as it was. Password text is refused on the style bit,
  // not on the mask character.
  if (SelMin(s) == SelMax(s) || (StyleOf(hwnd) & ES_PASSWORD)) return;
  ClipboardSetText(hwnd, s->text.substr(static_cast<size_t>(SelMin(s)), static_cast<size_t>(SelMax(s) - SelMin(s))));
}

void Clear(HWND hwnd, EditState* s) {
  if (SelMin(s) == SelMax(s)) return;
  // Ends the run so that the deletion takes its own undo snapshot.
  s->typingRun = false;
  ReplaceSel(hwnd, s, std::string(), true, false, true);
}

void Paste(HWND hwnd, EditState* s) {
  std::string t;
  if (!ClipboardGetText(hwnd, &t)) return;
  s->typingRun = false;
  ReplaceSel(hwnd, s, t, true, true, true);
}

void Undo(HWND hwnd, EditState* s) {
  if (!s->canUndo) return;
  // Swapping instead of copying keeps the undone state as the new snapshot, so a second undo
  // brings the change back.
  std::swap(s->text, s->undoText);
  std::swap(s->anchor, s->undoAnchor);
  std::swap(s->caret, s->undoCaret);
  s->typingRun = false;
  s->modified = true;
  Relayout(hwnd, s);
  Notify(hwnd, EN_UPDATE);
  Redraw(hwnd, s);
  ScrollToCaret(hwnd, s);
  UpdateScrollBars(hwnd, s);
  Notify(hwnd, EN_CHANGE);
}

// Skips blanks and punctuation to the left, then the word before them: in "foo bar" position 7
// goes to 4, and 4 goes to 0.
int WordLeft(EditState* s, int p) {
  while (p > 0 && !IsWordChar(s->text[static_cast<size_t>(p) - 1])) p = PrevPos(s, p);
  while (p > 0 && IsWordChar(s->text[static_cast<size_t>(p) - 1])) --p;
  return Snap(s, p);
}

// Goes past the rest of the word and what separates it from the next one: in "foo  bar" position 0
// goes to 5.
int WordRight(EditState* s, int p) {
  while (p < Len(s) && IsWordChar(s->text[static_cast<size_t>(p)])) ++p;
  while (p < Len(s) && !IsWordChar(s->text[static_cast<size_t>(p)]) && s->text[static_cast<size_t>(p)] != '\r') p = NextPos(s, p);
  return Snap(s, p);
}

void MoveCaret(HWND hwnd, EditState* s, int pos, bool extend) { SetSel(hwnd, s, extend ? s->anchor : pos, pos); }

void KeyDown(HWND hwnd, EditState* s, WPARAM vk) {
  DWORD st = StyleOf(hwnd);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool readOnly = (st & ES_READONLY) != 0;
  // Moves by way of pixels: it takes the caret's point, shifts it by whole lines and looks up the
  // position there, so the column follows the x coordinate and not the byte count.
  auto lineMove = [&](int delta) {
    if (!IsMulti(st)) return;
    POINT p = PosToPoint(hwnd, s, s->caret);
    p.y += delta * s->lineHeight;
    // Scroll first when the target line is out of view.
    int li = std::clamp(LineOf(s, s->caret) + delta, 0, static_cast<int>(s->lines.size()) - 1);
    int vis = VisibleLines(hwnd, s);
    if (li < s->firstLine || li >= s->firstLine + vis) {
      int oldFirst = s->firstLine;
      s->firstLine = std::clamp(li < s->firstLine ? li : li - vis + 1, 0, std::max(0, static_cast<int>(s->lines.size()) - 1));
      p.y -= (s->firstLine - oldFirst) * s->lineHeight;
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateScrollBars(hwnd, s);
    }
    MoveCaret(hwnd, s, PointToPos(hwnd, s, p), shift);
  };
  switch (vk) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses a selection to the edge on its side and does
      // not step further.
      if (!shift && SelMin(s) != SelMax(s)) MoveCaret(hwnd, s, SelMin(s), false);
      else MoveCaret(hwnd, s, ctrl ? WordLeft(s, s->caret) : PrevPos(s, s->caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && SelMin(s) != SelMax(s)) MoveCaret(hwnd, s, SelMax(s), false);
      else MoveCaret(hwnd, s, ctrl ? WordRight(s, s->caret) : NextPos(s, s->caret), shift);
      break;
    case VK_UP: lineMove(-1); break;
    case VK_DOWN: lineMove(1); break;
    case VK_PRIOR: lineMove(-VisibleLines(hwnd, s)); break;
    case VK_NEXT: lineMove(VisibleLines(hwnd, s)); break;
    case VK_HOME:
      MoveCaret(hwnd, s, (ctrl || !IsMulti(st)) ? 0 : s->lines[static_cast<size_t>(LineOf(s, s->caret))].start, shift);
      break;
    case VK_END:
      MoveCaret(hwnd, s, (ctrl || !IsMulti(st)) ? Len(s) : s->lines[static_cast<size_t>(LineOf(s, s->caret))].end, shift);
      break;
    case VK_DELETE:
      if (readOnly) break;
      if (shift) {
        // Shift+Delete cuts, through the message so that a subclass sees it.
        SendMessage(hwnd, WM_CUT, 0, 0);
        break;
      }
      s->typingRun = false;
      if (SelMin(s) == SelMax(s)) {
        int to = ctrl ? WordRight(s, s->caret) : NextPos(s, s->caret);
        if (to == s->caret) break;
        // Stretches the selection over what is to be deleted, and ReplaceSel then removes it.
        // Since the snapshot is taken after this, undo brings the text back selected.
        s->anchor = to;
      }
      ReplaceSel(hwnd, s, std::string(), true, false, true);
      break;
    case VK_INSERT:
      if (ctrl) SendMessage(hwnd, WM_COPY, 0, 0);
      else if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
      break;
  }
}

void CharTyped(HWND hwnd, EditState* s, WPARAM wp) {
  DWORD st = StyleOf(hwnd);
  bool readOnly = (st & ES_READONLY) != 0;
  unsigned ch = static_cast<unsigned>(wp);
  switch (ch) {
    case 0x01:  // Ctrl+A
      SetSel(hwnd, s, 0, Len(s));
      return;
    // The clipboard keys and undo send the edit its own messages, so that a
    // subclass that checks pasted or cut text sees every way in.
    case 0x03:  // Ctrl+C
      SendMessage(hwnd, WM_COPY, 0, 0);
      return;
    case 0x16:  // Ctrl+V
      SendMessage(hwnd, WM_PASTE, 0, 0);
      return;
    case 0x18:  // Ctrl+X
      SendMessage(hwnd, WM_CUT, 0, 0);
      return;
    case 0x1A:  // Ctrl+Z
      // WM_UNDO itself does not look at ES_READONLY, so the check is made here.
      if (!readOnly) SendMessage(hwnd, WM_UNDO, 0, 0);
      return;
    case 0x08:  // Backspace
    case 0x7F:  // Ctrl+Backspace
      if (readOnly) return;
      s->typingRun = false;
      if (SelMin(s) == SelMax(s)) {
        int from = ch == 0x7F ? WordLeft(s, s->caret) : PrevPos(s, s->caret);
        // The caret is at the start of the text and there is nothing to delete.
        if (from == s->caret) return;
        s->anchor = from;
      }
      ReplaceSel(hwnd, s, std::string(), true, false, true);
      return;
    case '\r':
    case '\n':
      if (readOnly || !IsMulti(st)) return;
      // Cleared before the break is inserted and not set afterwards, so Enter is an undo step of
      // its own and the next character begins another.
      s->typingRun = false;
      ReplaceSel(hwnd, s, "\r\n", true, true, true);
      return;
    case '\t':
      if (readOnly || !IsMulti(st)) return;
      break;
    default:
      if (ch < 0x20) return;
      break;
  }
  if (readOnly) {
    Beep();
    return;
  }
  // Filters typed characters alone; pasted text does not come through here.
  if ((st & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
    Beep();
    return;
  }
  // WM_CHAR carries one character; above 0x7F it is a code point to encode.
  std::string t;
  nv::utf::AppendUtf8(t, static_cast<char32_t>(ch));
  if (!IsMulti(st) && !(st & ES_AUTOHSCROLL)) {
    // Without horizontal scrolling the text must fit the control.
    std::string after = s->text;
    after.replace(static_cast<size_t>(SelMin(s)), static_cast<size_t>(SelMax(s) - SelMin(s)), Fold(st, t));
    // A scratch state with the text as it would become, so that Width can measure it with the same
    // font and mask before the real text is touched.
    EditState probe;
    probe.text = after;
    probe.font = s->font;
    probe.password = s->password;
    Measure m(&probe);
    RECT f = FormatRect(hwnd, s);
    if (Width(&probe, m.hdc, 0, static_cast<int>(after.size())) > f.right - f.left) {
      Beep();
      Notify(hwnd, EN_MAXTEXT);
      return;
    }
  }
  bool run = s->typingRun;
  // False means that the limit left no room and nothing was selected; ReplaceSel has then already
  // sent EN_MAXTEXT.
  if (!ReplaceSel(hwnd, s, t, true, true, true)) {
    Beep();
    return;
  }
  (void)run;
  // Set after the insertion, so the first character takes the snapshot and later ones keep it:
  // typing "abc" and undoing once removes all three.
  s->typingRun = true;
}

void ContextMenu(HWND hwnd, EditState* s, POINT screen) {
  DWORD st = StyleOf(hwnd);
  bool readOnly = (st & ES_READONLY) != 0;
  bool hasSel = SelMin(s) != SelMax(s);
  // The coordinates -1, -1 mean that the menu was opened from the keyboard, so it is placed at the
  // caret.
  if (screen.x == -1 && screen.y == -1) {
    POINT p = PosToPoint(hwnd, s, s->caret);
    ClientToScreen(hwnd, &p);
    screen = p;
  }
  if (GetFocus() != hwnd) SetFocus(hwnd);
  EditMenuState ms;
  ms.canUndo = s->canUndo && !readOnly;
  ms.canCut = hasSel && !readOnly && !(st & ES_PASSWORD);
  ms.canCopy = hasSel && !(st & ES_PASSWORD);
  ms.canPaste = !readOnly && ClipboardHasText();
  ms.canDelete = hasSel && !readOnly;
  ms.canSelectAll = Len(s) > 0 && !(SelMin(s) == 0 && SelMax(s) == Len(s));
  // The menu answers with a message number, which is sent to the window itself, so a subclass sees
  // menu commands just like keys.
  UINT cmd = ShowEditMenu(hwnd, screen, ms);
  switch (cmd) {
    case WM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      SendMessage(hwnd, cmd, 0, 0);
      break;
    case EM_SETSEL:
      SendMessage(hwnd, EM_SETSEL, 0, -1);
      break;
  }
}

// Handles both directions. Besides the SB_* codes it takes -1, an internal code that moves by
// `lines` (lines down, or average characters to the right) for the wheel and EM_LINESCROLL.
void Scroll(HWND hwnd, EditState* s, bool vert, int code, int lines = 0) {
  DWORD st = StyleOf(hwnd);
  if (vert) {
    if (!IsMulti(st)) return;
    int vis = VisibleLines(hwnd, s);
    int first = s->firstLine;
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    switch (code) {
      case SB_LINEUP: --first; break;
      case SB_LINEDOWN: ++first; break;
      case SB_PAGEUP: first -= vis; break;
      case SB_PAGEDOWN: first += vis; break;
      case SB_TOP: first = 0; break;
      case SB_BOTTOM: first = static_cast<int>(s->lines.size()); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        GetScrollInfo(hwnd, SB_VERT, &si);
        first = si.nTrackPos;
        break;
      case -1: first += lines; break;
      default: return;
    }
    // Stops with the last line at the bottom: 20 lines with 5 visible allow at most 15, so
    // SB_BOTTOM's 20 becomes 15.
    first = std::clamp(first, 0, std::max(0, static_cast<int>(s->lines.size()) - vis));
    // A request that hits the end changes nothing and so sends no notification.
    if (first != s->firstLine) {
      s->firstLine = first;
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateScrollBars(hwnd, s);
      PlaceCaret(hwnd, s);
      Notify(hwnd, EN_VSCROLL);
    }
    return;
  }
  RECT f = FormatRect(hwnd, s);
  int room = f.right - f.left;
  Measure m(s);
  int widest = 0;
  for (const Line& l : s->lines) widest = std::max(widest, Width(s, m.hdc, l.start, l.end));
  int x = s->xOffset;
  int step = FontAverageWidth(s->font);
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  switch (code) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= room; break;
    case SB_PAGERIGHT: x += room; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = widest; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      GetScrollInfo(hwnd, SB_HORZ, &si);
      x = si.nTrackPos;
      break;
    case -1: x += lines * step; break;
    default: return;
  }
  // The extra pixel keeps the caret visible after the last character: a widest line of 200 in a
  // room of 90 allows 111, which puts the end of the text at pixel 89.
  x = std::clamp(x, 0, std::max(0, widest - room + 1));
  if (x != s->xOffset) {
    s->xOffset = x;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars(hwnd, s);
    PlaceCaret(hwnd, s);
    Notify(hwnd, EN_HSCROLL);
  }
}

LRESULT DlgCode(HWND hwnd, LPARAM lp) {
  DWORD st = StyleOf(hwnd);
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!IsMulti(st)) return code;
  code |= DLGC_WANTALLKEYS;
  // The dialog passes the message it is asking about, or null for a general query. VK_TAB,
  // VK_ESCAPE and VK_RETURN equal the matching character codes, so one test serves both WM_KEYDOWN
  // and WM_CHAR.
  if (auto* msg = reinterpret_cast<MSG*>(lp)) {
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
      // Tab, Escape and (without ES_WANTRETURN) Enter still work the dialog.
      if (msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) code &= ~DLGC_WANTALLKEYS;
      if (msg->wParam == VK_ESCAPE) code &= ~DLGC_WANTALLKEYS;
      if (msg->wParam == VK_RETURN && !(st & ES_WANTRETURN)) code &= ~DLGC_WANTALLKEYS;
    }
  }
  return code;
}

int LineIndex(HWND hwnd, EditState* s, int line) {
  (void)hwnd;
  // A negative line means the one with the caret; a line past the end gives -1.
  if (line < 0) line = LineOf(s, s->caret);
  if (line >= static_cast<int>(s->lines.size())) return -1;
  return s->lines[static_cast<size_t>(line)].start;
}

// ------------------------------------------------------------------ window messages

LRESULT OnNcCreate(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
  if (cs->style & ES_PASSWORD) s->password = '*';
  if (cs->style & ES_MULTILINE) {
    // Multi-line edits have no password form; a centred or right-aligned
    // multi-line edit wraps.
    s->password = 0;
  } else if (cs->style & ES_NUMBER) {
    // Nothing more to do: ES_NUMBER filters typed characters.
  }
  s->hadVScroll = (cs->style & WS_VSCROLL) != 0;
  s->hadHScroll = (cs->style & WS_HSCROLL) != 0;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnCreate(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  // Needed before SetText, whose scroll-bar update and layout use the line height.
  s->lineHeight = FontHeight(s->font);
  auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
  // The name can be null or an ordinal instead of a pointer, and is then taken as empty.
  std::string t = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
  SetText(hwnd, s, t);
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
  return 0;
}

LRESULT OnSize(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  Relayout(hwnd, s);
  // A wider window can wrap into fewer lines, which may leave the old top line past the end.
  s->firstLine = std::clamp(s->firstLine, 0, std::max(0, static_cast<int>(s->lines.size()) - 1));
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd, s);
  return 0;
}

LRESULT OnPaint(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Claims the background as erased, which avoids a flash between erasing and painting.
LRESULT OnEraseBkgnd(HWND, EditState*, UINT, WPARAM, LPARAM) { return 1; }

LRESULT OnSetFont(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  s->lineHeight = FontHeight(s->font);
  int avg = FontAverageWidth(s->font);
  // Setting a font resets both margins to half an average character: 7 pixels give 3.
  s->leftMargin = s->rightMargin = std::max(1, avg / 2);
  Relayout(hwnd, s);
  UpdateScrollBars(hwnd, s);
  if (s->focus) {
    // A caret's height is fixed when it is created, so a new font needs a new caret.
    DestroyCaret();
    CreateCaret(hwnd, nullptr, 1, s->lineHeight);
    PlaceCaret(hwnd, s);
    ShowCaret(hwnd);
  }
  if (lp) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnGetFont(HWND, EditState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnSetText(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  SetText(hwnd, s, TextParam(lp));
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  return TRUE;
}

LRESULT OnGetText(HWND, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  return CopyOut(s->text, reinterpret_cast<char*>(lp), wp);
}

LRESULT OnGetTextLength(HWND, EditState* s, UINT, WPARAM, LPARAM) { return Len(s); }

LRESULT OnEnable(HWND hwnd, EditState*, UINT, WPARAM, LPARAM) {
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnGetDlgCode(HWND hwnd, EditState*, UINT, WPARAM, LPARAM lp) { return DlgCode(hwnd, lp); }

LRESULT OnSetFocus(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  // Set before PlaceCaret, which does nothing without the focus.
  s->focus = true;
  CreateCaret(hwnd, nullptr, 1, s->lineHeight);
  PlaceCaret(hwnd, s);
  ShowCaret(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  s->focus = false;
  s->tracking = false;
  DestroyCaret();
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_KILLFOCUS);
  return 0;
}

LRESULT OnLButtonDown(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  SetFocus(hwnd);
  // Handlers that run during SetFocus may send the focus elsewhere; the click then starts no
  // selection.
  if (GetFocus() != hwnd) return 0;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int pos = PointToPos(hwnd, s, pt);
  SetSel(hwnd, s, (wp & MK_SHIFT) ? s->anchor : pos, pos);
  s->tracking = true;
  SetCapture(hwnd);
  return 0;
}

// A double click selects the word under the pointer.
LRESULT OnLButtonDblClk(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int pos = PointToPos(hwnd, s, pt);
  // Grows in both directions from the clicked position: 4 in "ab cd" gives 3 to 5. With no word
  // character on either side the selection stays empty.
  int a = pos, b = pos;
  while (a > 0 && IsWordChar(s->text[static_cast<size_t>(a) - 1])) --a;
  while (b < Len(s) && IsWordChar(s->text[static_cast<size_t>(b)])) ++b;
  SetSel(hwnd, s, Snap(s, a), Snap(s, b));
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  if (s->tracking && GetCapture() == hwnd) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // The anchor stays where the button went down. Points outside the window are allowed during
    // capture, and SetSel then scrolls towards them.
    SetSel(hwnd, s, s->anchor, PointToPos(hwnd, s, pt));
  }
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (s->tracking) {
    // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this window.
    s->tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return 0;
}

LRESULT OnCaptureChanged(HWND, EditState* s, UINT, WPARAM, LPARAM) {
  s->tracking = false;
  return 0;
}

LRESULT OnContextMenu(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  ContextMenu(hwnd, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  KeyDown(hwnd, s, wp);
  return 0;
}

LRESULT OnChar(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  CharTyped(hwnd, s, wp);
  return 0;
}

LRESULT OnScroll(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM) {
  Scroll(hwnd, s, msg == WM_VSCROLL, LOWORD(wp));
  return 0;
}

// A single-line edit leaves the wheel to its parent.
LRESULT OnMouseWheel(HWND hwnd, EditState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsMulti(StyleOf(hwnd))) return DefWindowProc(hwnd, msg, wp, lp);
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // Rolling away from the user is positive and must scroll up, hence the sign: one notch of 120
  // with 3 lines gives -3, and half a notch -180 / 120 = -1.
  Scroll(hwnd, s, true, -1, -GET_WHEEL_DELTA_WPARAM(wp) * static_cast<int>(lines) / WHEEL_DELTA);
  return 0;
}

// ------------------------------------------------------------------ clipboard and undo

LRESULT OnCut(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (StyleOf(hwnd) & ES_READONLY) return 0;
  Copy(hwnd, s);
  Clear(hwnd, s);
  return 0;
}

LRESULT OnCopy(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  Copy(hwnd, s);
  return 0;
}

LRESULT OnPaste(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (!(StyleOf(hwnd) & ES_READONLY)) Paste(hwnd, s);
  return 0;
}

LRESULT OnClear(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (!(StyleOf(hwnd) & ES_READONLY)) Clear(hwnd, s);
  return 0;
}

LRESULT OnUndo(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (!s->canUndo) return FALSE;
  Undo(hwnd, s);
  return TRUE;
}

LRESULT OnCanUndo(HWND, EditState* s, UINT, WPARAM, LPARAM) { return s->canUndo ? TRUE : FALSE; }

LRESULT OnEmptyUndoBuffer(HWND, EditState* s, UINT, WPARAM, LPARAM) {
  s->canUndo = false;
  s->typingRun = false;
  s->undoText.clear();
  return 0;
}

// ------------------------------------------------------------------ text and selection

LRESULT OnGetSel(HWND, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  int a = SelMin(s), b = SelMax(s);
  if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(a);
  if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(b);
  // The packed result holds 16 bits per end and stops at 0xFFFF; the full values go out through
  // the two pointers.
  return MAKELONG(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
}

LRESULT OnSetSel(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  int a = static_cast<int>(static_cast<LONG_PTR>(wp)), b = static_cast<int>(static_cast<LONG_PTR>(lp));
  // A start of -1 drops the selection and leaves the caret in place. An end of -1 means the end of
  // the text, so 0 and -1 select everything with the caret last.
  if (a == -1) {
    SetSel(hwnd, s, s->caret, s->caret);
    return 0;
  }
  if (b == -1) b = Len(s);
  if (a < -1) a = Len(s);
  SetSel(hwnd, s, std::min(a, Len(s)), std::min(b < 0 ? Len(s) : b, Len(s)));
  return 0;
}

LRESULT OnReplaceSel(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  // Makes the replacement its own undo step even in the middle of typing; wParam decides whether
  // it can be undone at all.
  s->typingRun = false;
  ReplaceSel(hwnd, s, TextParam(lp), wp != 0, true, true);
  return 0;
}

LRESULT OnLimitText(HWND, EditState* s, UINT, WPARAM wp, LPARAM) {
  int n = static_cast<int>(wp);
  // Zero lifts the limit as far as it goes. Text already longer than a new limit is not cut.
  s->limit = n <= 0 ? kMaxLimit : n;
  return 0;
}

LRESULT OnGetLimitText(HWND, EditState* s, UINT, WPARAM, LPARAM) { return s->limit; }

LRESULT OnGetModify(HWND, EditState* s, UINT, WPARAM, LPARAM) { return s->modified ? TRUE : FALSE; }

LRESULT OnSetModify(HWND, EditState* s, UINT, WPARAM wp, LPARAM) {
  s->modified = wp != 0;
  return 0;
}

// ------------------------------------------------------------------ lines

LRESULT OnGetLineCount(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  return IsMulti(StyleOf(hwnd)) ? static_cast<LRESULT>(s->lines.size()) : 1;
}

LRESULT OnLineIndex(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  if (!IsMulti(StyleOf(hwnd))) return static_cast<int>(static_cast<LONG_PTR>(wp)) > 0 ? -1 : 0;
  return LineIndex(hwnd, s, static_cast<int>(static_cast<LONG_PTR>(wp)));
}

LRESULT OnLineLength(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  int pos = static_cast<int>(static_cast<LONG_PTR>(wp));
  if (!IsMulti(StyleOf(hwnd))) return Len(s);
  if (pos < 0) {
    // The characters of the caret's line(s) that are not selected.
    if (SelMin(s) == SelMax(s)) return 0;
    const Line& a = s->lines[static_cast<size_t>(LineOf(s, SelMin(s)))];
    const Line& b = s->lines[static_cast<size_t>(LineOf(s, SelMax(s)))];
    // Adds what lies before the selection on its first line to what lies after it on its last:
    // "hello world" with 2 to 5 selected gives 2 + (11 - 5) = 8.
    return (SelMin(s) - a.start) + (b.end - std::min(SelMax(s), b.end));
  }
  if (pos > Len(s)) return 0;
  const Line& l = s->lines[static_cast<size_t>(LineOf(s, pos))];
  return l.end - l.start;
}

LRESULT OnLineFromChar(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  if (!IsMulti(StyleOf(hwnd))) return 0;
  int pos = static_cast<int>(static_cast<LONG_PTR>(wp));
  if (pos < 0) pos = SelMin(s);
  return LineOf(s, std::min(pos, Len(s)));
}

LRESULT OnGetLine(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  int line = IsMulti(StyleOf(hwnd)) ? static_cast<int>(wp) : 0;
  auto* buf = reinterpret_cast<char*>(lp);
  if (!buf || line < 0 || line >= static_cast<int>(s->lines.size())) return 0;
  WORD room;
  // The caller puts the buffer's size in its first two bytes, and the text then overwrites them.
  // It is read with memcpy because a char buffer need not be aligned for a WORD.
  memcpy(&room, buf, sizeof room);
  const Line& l = s->lines[static_cast<size_t>(line)];
  int n = std::min(l.end - l.start, static_cast<int>(room));
  memcpy(buf, s->text.data() + l.start, static_cast<size_t>(n));
  // A line that fills the buffer gets no terminator, so callers have to go by the returned count.
  if (n < room) buf[n] = 0;
  return n;
}

LRESULT OnGetFirstVisibleLine(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  if (IsMulti(StyleOf(hwnd))) return s->firstLine;
  // For a single line the answer is the first visible character, not a line number.
  return PointToPos(hwnd, s, POINT{FormatRect(hwnd, s).left, FormatRect(hwnd, s).top});
}

LRESULT OnLineScroll(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!IsMulti(StyleOf(hwnd))) return FALSE;
  if (static_cast<int>(lp)) Scroll(hwnd, s, true, -1, static_cast<int>(lp));
  if (static_cast<int>(wp)) Scroll(hwnd, s, false, -1, static_cast<int>(wp));
  return TRUE;
}

LRESULT OnEmScroll(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  if (!IsMulti(StyleOf(hwnd))) return FALSE;
  int before = s->firstLine;
  Scroll(hwnd, s, true, static_cast<int>(wp));
  // Reports the lines really moved, which may be fewer than asked for near either end.
  return MAKELONG(static_cast<WORD>(s->firstLine - before), TRUE);
}

LRESULT OnScrollCaret(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM) {
  ScrollToCaret(hwnd, s);
  return TRUE;
}

// ------------------------------------------------------------------ styles and layout

LRESULT OnSetReadOnly(HWND hwnd, EditState*, UINT, WPARAM wp, LPARAM) {
  DWORD st = StyleOf(hwnd);
  DWORD ns = wp ? (st | ES_READONLY) : (st & ~ES_READONLY);
  if (ns != st) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetPasswordChar(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  DWORD st = StyleOf(hwnd);
  if (IsMulti(st)) return 0;
  s->password = static_cast<char>(wp);
  // The style bit and the character change together: Shown goes by the character, while Copy and
  // the context menu go by the bit.
  DWORD ns = wp ? (st | ES_PASSWORD) : (st & ~ES_PASSWORD);
  if (ns != st) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
  Relayout(hwnd, s);
  Redraw(hwnd, s);
  return 0;
}

LRESULT OnGetPasswordChar(HWND, EditState* s, UINT, WPARAM, LPARAM) {
  return static_cast<unsigned char>(s->password);
}

LRESULT OnSetMargins(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  int avg = FontAverageWidth(s->font);
  // The flags in wParam choose which margin changes; EC_USEFONTINFO stands for half an average
  // character of the current font.
  if (wp & EC_LEFTMARGIN) s->leftMargin = LOWORD(lp) == EC_USEFONTINFO ? std::max(1, avg / 2) : LOWORD(lp);
  if (wp & EC_RIGHTMARGIN) s->rightMargin = HIWORD(lp) == EC_USEFONTINFO ? std::max(1, avg / 2) : HIWORD(lp);
  Relayout(hwnd, s);
  Redraw(hwnd, s);
  return 0;
}

LRESULT OnGetMargins(HWND, EditState* s, UINT, WPARAM, LPARAM) { return MAKELONG(s->leftMargin, s->rightMargin); }

LRESULT OnGetRect(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  if (lp) *reinterpret_cast<RECT*>(lp) = FormatRect(hwnd, s);
  return 0;
}

// EM_SETRECT and EM_SETRECTNP: the same rectangle, with or without a redraw.
LRESULT OnSetRect(HWND hwnd, EditState* s, UINT msg, WPARAM, LPARAM lp) {
  // A null rectangle goes back to the one computed from the client area and the margins.
  if (lp) {
    s->format = *reinterpret_cast<RECT*>(lp);
    s->haveFormat = true;
  } else {
    s->haveFormat = false;
  }
  Relayout(hwnd, s);
  if (msg == EM_SETRECT) Redraw(hwnd, s);
  return 0;
}

LRESULT OnPosFromChar(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM) {
  int pos = static_cast<int>(wp);
  // The position just after the last character is valid, since the caret can stand there.
  if (pos < 0 || pos > Len(s)) return -1;
  POINT p = PosToPoint(hwnd, s, pos);
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LRESULT OnCharFromPos(HWND hwnd, EditState* s, UINT, WPARAM, LPARAM lp) {
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int pos = PointToPos(hwnd, s, pt);
  return MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(LineOf(s, pos)));
}

LRESULT OnSetTabStops(HWND hwnd, EditState* s, UINT, WPARAM wp, LPARAM lp) {
  s->tabs.clear();
  int n = static_cast<int>(wp);
  auto* in = reinterpret_cast<const int*>(lp);
  int unit = FontAverageWidth(s->font);
  if (n == 1 && in) {
    // One value is repeated as evenly spaced stops. Stops come in quarters of an average
    // character, so 32 with a width of 6 gives 48, 96, 144 and so on.
    for (int k = 1; k <= 32; ++k) s->tabs.push_back(in[0] * unit * k / 4);
  } else {
    for (int k = 0; k < n && in; ++k) s->tabs.push_back(in[k] * unit / 4);
  }
  Relayout(hwnd, s);
  Redraw(hwnd, s);
  return TRUE;
}

// Local memory handles, the thumb and word-break procedures are not offered.
LRESULT OnNotOffered(HWND, EditState*, UINT, WPARAM, LPARAM) { return 0; }

// Some handlers serve two messages and tell them apart by msg, such as OnPaint, OnScroll and
// OnSetRect, so a new entry that shares one must fit those tests.
constexpr auto kEditMap = MakeMessageMap<EditState>({
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_ENABLE, OnEnable},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_CONTEXTMENU, OnContextMenu},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_VSCROLL, OnScroll},
    {WM_HSCROLL, OnScroll},
    {WM_MOUSEWHEEL, OnMouseWheel},
    {WM_CUT, OnCut},
    {WM_COPY, OnCopy},
    {WM_PASTE, OnPaste},
    {WM_CLEAR, OnClear},
    {WM_UNDO, OnUndo},
    {EM_UNDO, OnUndo},
    {EM_CANUNDO, OnCanUndo},
    {EM_EMPTYUNDOBUFFER, OnEmptyUndoBuffer},
    {EM_GETSEL, OnGetSel},
    {EM_SETSEL, OnSetSel},
    {EM_REPLACESEL, OnReplaceSel},
    {EM_LIMITTEXT, OnLimitText},
    {EM_GETLIMITTEXT, OnGetLimitText},
    {EM_GETMODIFY, OnGetModify},
    {EM_SETMODIFY, OnSetModify},
    {EM_GETLINECOUNT, OnGetLineCount},
    {EM_LINEINDEX, OnLineIndex},
    {EM_LINELENGTH, OnLineLength},
    {EM_LINEFROMCHAR, OnLineFromChar},
    {EM_GETLINE, OnGetLine},
    {EM_GETFIRSTVISIBLELINE, OnGetFirstVisibleLine},
    {EM_LINESCROLL, OnLineScroll},
    {EM_SCROLL, OnEmScroll},
    {EM_SCROLLCARET, OnScrollCaret},
    {EM_SETREADONLY, OnSetReadOnly},
    {EM_SETPASSWORDCHAR, OnSetPasswordChar},
    {EM_GETPASSWORDCHAR, OnGetPasswordChar},
    {EM_SETMARGINS, OnSetMargins},
    {EM_GETMARGINS, OnGetMargins},
    {EM_GETRECT, OnGetRect},
    {EM_SETRECT, OnSetRect},
    {EM_SETRECTNP, OnSetRect},
    {EM_POSFROMCHAR, OnPosFromChar},
    {EM_CHARFROMPOS, OnCharFromPos},
    {EM_SETTABSTOPS, OnSetTabStops},
    {EM_FMTLINES, OnNotOffered},
    {EM_SETHANDLE, OnNotOffered},
    {EM_GETHANDLE, OnNotOffered},
    {EM_GETTHUMB, OnNotOffered},
    {EM_SETWORDBREAKPROC, OnNotOffered},
    {EM_GETWORDBREAKPROC, OnNotOffered},
});

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  EditState* s = Lifecycle<EditState>(hwnd, msg);
  // On WM_NCDESTROY the state has just been deleted and s is null, so the default procedure still
  // gets the message and no handler touches freed state.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kEditMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

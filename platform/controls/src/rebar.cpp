// The rebar: bands in rows, each band a header (gripper and text) and a
// child window. Bands keep what their owner set (RB_GETBANDINFO gives back
// exactly that, so a layout saved from it and restored reproduces itself);
// where a band ends up on screen is the layout's business, computed from
// those values and the bar's width by a plain function.
#include <algorithm>
#include <string>
#include <vector>

#include <win/commctrl_rebar.h>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Shared by HeaderWidth, GripperAt, Paint and OnHitTest, so the reserved room, the drag zone and
// the text start move together when this changes.
constexpr int kGripper = 10;   // gripper width with its gap
// TextWidth adds this only when there is text, so a band without text pays nothing for it.
constexpr int kTextGap = 4;
constexpr int kBandGap = 2;    // between bands and rows with RBS_BANDBORDERS
constexpr int kChildEdge = 2;  // above and below a child with RBBS_CHILDEDGE

struct Band {
  REBARBANDINFOA info{};  // as set; lpText points into `text`
  // The band's own copy, made by Apply, so the caller's buffer need not outlive the message.
  std::string text;
  RECT rect{};            // laid out
  int row = -1;           // -1 hidden
};

// ------------------------------------------------------------------ layout
struct BandSpec {
  bool visible = true;
  bool breakBefore = false;
  // Stays at minWidth: wantWidth is ignored and leftover room is not given to it.
  bool fixed = false;
  int minWidth = 0;   // header plus the child's minimum
  int wantWidth = 0;  // what the band asks for
  int height = 0;
};
struct Placed {
  RECT rect{};
  int row = -1;
};
struct RebarLayout {
  // One entry per spec, at the same index; a hidden band keeps the default row of -1 and an empty
  // rect.
  std::vector<Placed> bands;
  int rows = 0;
  int height = 0;
};

// Lays the bands out in a bar `width` wide: a band starts a row when it asks
// to (a break) or when its minimum no longer fits beside the bands before
// it; in each row the last band takes what is left, and bands past the
// width give back room from the right down to their minimums.
RebarLayout LayBands(const std::vector<BandSpec>& specs, int width, bool varHeight, bool borders) {
  RebarLayout out;
  out.bands.resize(specs.size());
  std::vector<std::vector<size_t>> rows;
  // Sum of the minimum widths and gaps in the row being filled. Rows are broken by minimums and
  // not by wanted widths, so a wide request alone never pushes a band to the next row.
  int used = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    const BandSpec& b = specs[i];
    if (!b.visible) continue;
    int gap = borders ? kBandGap : 0;
    // With borders, width 300 and minimums 100, 100 and 120, the second band fits (100 + 2 + 100 =
    // 202) and the third does not (202 + 2 + 120 = 324), so it opens a row. The test on `used`
    // keeps a band from breaking away from a row that has taken no width yet.
    if (rows.empty() || b.breakBefore || (used > 0 && used + gap + b.minWidth > width)) {
      rows.emplace_back();
      used = 0;
    } else if (!rows.back().empty()) {
      used += gap;
    }
    rows.back().push_back(i);
    used += b.minWidth;
  }
  // Without varHeight every row gets the height of the tallest visible band in the whole bar, not
  // just in its own row.
  int uniform = 0;
  for (const BandSpec& b : specs)
    if (b.visible) uniform = std::max(uniform, b.height);
  int y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    int h = 0;
    for (size_t i : row) h = std::max(h, specs[i].height);
    if (!varHeight) h = uniform;
    int gap = borders ? kBandGap : 0;
    std::vector<int> w(row.size());
    int total = 0;
    for (size_t k = 0; k < row.size(); ++k) {
      const BandSpec& b = specs[row[k]];
      // Starting at or above the minimum keeps the amount a band can give back in the next loop
      // from going negative; for a fixed band it is zero.
      w[k] = b.fixed ? b.minWidth : std::max(b.minWidth, b.wantWidth);
      total += w[k] + (k ? gap : 0);
    }
    // Width 300, no gaps, minimums 50 and 60, wants 200 and 180: the total of 380 is 80 over, the
    // right band gives all 80 and ends at 100, the left keeps 200. If the minimums alone exceed
    // the width, the row stays wider than the bar.
    for (size_t k = row.size(); k-- > 0 && total > width;) {
      int give = std::min(total - width, w[k] - specs[row[k]].minWidth);
      w[k] -= give;
      total -= give;
    }
    // A fixed band at the end of the row leaves the rest of the row empty instead.
    if (total < width && !specs[row.back()].fixed) w.back() += width - total;
    int x = 0;
    for (size_t k = 0; k < row.size(); ++k) {
      out.bands[row[k]].rect = RECT{x, y, x + w[k], y + h};
      out.bands[row[k]].row = static_cast<int>(r);
      x += w[k] + gap;
    }
    // The gap goes between rows only, so the total height ends at the bottom of the last row.
    y += h + (r + 1 < rows.size() ? gap : 0);
  }
  out.rows = static_cast<int>(rows.size());
  out.height = y;
  return out;
}

// ------------------------------------------------------------------ window
struct RebarState {
  std::vector<Band> bands;
  // Set by RB_SETPARENT; while null, Target falls back to NotifyTarget.
  HWND notify = nullptr;
  HFONT font = nullptr;
  int rows = 0;
  int height = 0;
  // True while Layout runs. Resizing the bar sends WM_SIZE back into it, and this flag turns that
  // nested call away.
  bool laying = false;
  // A gripper drag.
  int drag = -1;
  // Distance from the dragged band's left edge to the point where the mouse went down.
  int grabX = 0;
  COLORREF back = CLR_NONE, text = CLR_NONE;
};

HWND Target(HWND hwnd, RebarState* s) { return s->notify ? s->notify : NotifyTarget(hwnd); }

// Reads the style and not `row`, so the count is right even before the next layout has assigned
// rows.
int VisibleCount(const RebarState* s) {
  int n = 0;
  for (const Band& b : s->bands) n += !(b.info.fStyle & RBBS_HIDDEN);
  return n;
}

// RBBS_NOGRIPPER wins over RBBS_GRIPPERALWAYS. Otherwise the answer depends on the other bands: a
// lone visible band has nothing to be dragged against, so showing or hiding one band can change
// the header width of another.
bool HasGripper(const RebarState* s, const Band& b) {
  UINT st = b.info.fStyle;
  if (st & RBBS_NOGRIPPER) return false;
  if (st & RBBS_GRIPPERALWAYS) return true;
  return !(st & RBBS_FIXEDSIZE) && VisibleCount(s) > 1;
}

int TextWidth(HFONT font, const std::string& t) {
  if (t.empty()) return 0;
  // A memory DC is enough for measuring, so no window is needed. The old font must be selected
  // back before the DC is deleted.
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(font));
  SIZE sz{};
  GetTextExtentPoint32(hdc, t.c_str(), static_cast<int>(t.size()), &sz);
  SelectObject(hdc, old);
  DeleteDC(hdc);
  return sz.cx + kTextGap;
}

int HeaderWidth(const RebarState* s, const Band& b) {
  // A header size given by the owner replaces the computed one entirely, gripper and text
  // included. Otherwise a gripper and a text 40 pixels wide make 10 + 40 + 4 = 54, and a band with
  // neither gets 2.
  if (b.info.fMask & RBBIM_HEADERSIZE) return static_cast<int>(b.info.cxHeader);
  return (HasGripper(s, b) ? kGripper : 2) + TextWidth(s->font, b.text);
}

NMHDR Hdr(HWND hwnd, UINT code) { return NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code}; }

void Layout(HWND hwnd, RebarState* s);

void PlaceChildren(HWND hwnd, RebarState* s) {
  for (const Band& b : s->bands) {
    HWND c = b.info.hwndChild;
    // The band keeps only a handle, and the owner may have destroyed the window since.
    if (!c || !IsWindow(c)) continue;
    if (b.row < 0) {
      ShowWindow(c, SW_HIDE);
      continue;
    }
    int edge = (b.info.fStyle & RBBS_CHILDEDGE) ? kChildEdge : 0;
    int left = b.rect.left + HeaderWidth(s, b);
    // In a band 30 high with a child edge, 26 remain; a child with a minimum height of 20 is
    // centred in them and starts 2 + 3 = 5 below the band's top.
    int avail = b.rect.bottom - b.rect.top - 2 * edge;
    int h = (b.info.fStyle & RBBS_VARIABLEHEIGHT) ? avail : std::min<int>(avail, static_cast<int>(b.info.cyMinChild));
    int top = b.rect.top + edge + (avail - h) / 2;
    // A header wider than the band would give a negative width, hence the floor of zero.
    // SWP_SHOWWINDOW brings back a child that was hidden along with its band.
    SetWindowPos(c, nullptr, left, top, std::max<int>(0, b.rect.right - left), h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    (void)hwnd;
  }
}

// Lays the bands out for the bar's current width; answers whether the
// bar's own size then had to change (its width may change with it).
bool LayOnce(HWND hwnd, RebarState* s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  std::vector<BandSpec> specs;
  // Measured once for all bands, since they share the bar's font.
  int textH = FontHeight(s->font);
  for (const Band& b : s->bands) {
    BandSpec sp;
    sp.visible = !(b.info.fStyle & RBBS_HIDDEN);
    sp.breakBefore = (b.info.fStyle & RBBS_BREAK) != 0;
    sp.fixed = (b.info.fStyle & RBBS_FIXEDSIZE) != 0;
    int header = HeaderWidth(s, b);
    // The header counts towards the minimum, so squeezing a band never cuts into its gripper, text
    // or the child's minimum width.
    sp.minWidth = header + static_cast<int>(b.info.cxMinChild);
    sp.wantWidth = static_cast<int>(b.info.cx);
    int edge = (b.info.fStyle & RBBS_CHILDEDGE) ? 2 * kChildEdge : 0;
    // The taller of the child with its edges and the text with a little padding; a band with
    // neither asks for no height.
    sp.height = std::max(static_cast<int>(b.info.cyMinChild) + edge, b.text.empty() ? 0 : textH + 4);
    specs.push_back(sp);
  }
  RebarLayout l = LayBands(specs, client.right, (style & RBS_VARHEIGHT) != 0, (style & RBS_BANDBORDERS) != 0);
  for (size_t i = 0; i < s->bands.size(); ++i) {
    s->bands[i].rect = l.bands[i].rect;
    s->bands[i].row = l.bands[i].row;
  }
  s->rows = l.rows;
  s->height = l.height;
  PlaceChildren(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The bar takes the height of its rows (and the parent's top and width)
  // unless told to keep what it was given.
  if (style & CCS_NORESIZE) return false;
  // GetWindowRect answers in screen coordinates while SetWindowPos takes a child's position in its
  // parent's, so the rectangle is mapped before it is compared or reused.
  RECT w{};
  GetWindowRect(hwnd, &w);
  HWND parent = GetParent(hwnd);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
  int x = w.left, y = w.top, cx = w.right - w.left;
  if (!(style & CCS_NOPARENTALIGN) && parent) {
    RECT pc{};
    GetClientRect(parent, &pc);
    x = 0;
    cx = pc.right;
    if (!(style & CCS_NOMOVEY)) y = (style & CCS_BOTTOM) == CCS_BOTTOM ? pc.bottom - s->height : 0;
  }
  // The rows need client height, so the non-client part is added: rows of 40 in a window 34 high
  // with a client area of 30 give 44.
  int cy = s->height + (w.bottom - w.top) - client.bottom;
  // Nothing to change ends the passes in Layout and spares a needless resize.
  if (x == w.left && y == w.top && cx == w.right - w.left && cy == w.bottom - w.top) return false;
  SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT after{};
  GetClientRect(hwnd, &after);
  // Only a changed width calls for another pass, because LayBands never looks at the bar's height.
  return after.right != client.right;
}

void Layout(HWND hwnd, RebarState* s) {
  // The running pass already reads the new size through its own GetClientRect, so a nested call
  // has nothing to add.
  if (s->laying) return;
  s->laying = true;
  // Compared after all passes, so the owner hears of a height change once and not for each
  // intermediate height.
  int old = s->height;
  // A new width can change the rows, and so the height, once more.
  for (int pass = 0; pass < 3 && LayOnce(hwnd, s); ++pass) {
  }
  // Cleared before the notification goes out; otherwise band messages sent by the owner's handler
  // would change bands without laying them out.
  s->laying = false;
  if (s->height != old) {
    NMHDR nm = Hdr(hwnd, RBN_HEIGHTCHANGE);
    if (HWND t = Target(hwnd, s)) SendMessage(t, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
}

// Copies the fields a mask names from `in` into the band.
bool Apply(Band& b, const REBARBANDINFOA* in) {
  // Structures that end before cyChild are accepted, and later fields are read only when cbSize
  // covers them. The test comes before any write, so a refused call leaves the band as it was.
  if (!in || in->cbSize < offsetof(REBARBANDINFOA, cyChild)) return false;
  UINT m = in->fMask;
  REBARBANDINFOA& i = b.info;
  if (m & RBBIM_STYLE) i.fStyle = in->fStyle;
  if (m & RBBIM_COLORS) i.clrFore = in->clrFore, i.clrBack = in->clrBack;
  // A null pointer with RBBIM_TEXT set clears the text.
  if (m & RBBIM_TEXT) b.text = in->lpText ? in->lpText : "";
  if (m & RBBIM_IMAGE) i.iImage = in->iImage;
  if (m & RBBIM_CHILD) {
    // The replaced child is hidden here because later layouts no longer know it. It is not
    // destroyed; it still belongs to the owner.
    if (i.hwndChild && i.hwndChild != in->hwndChild && IsWindow(i.hwndChild)) ShowWindow(i.hwndChild, SW_HIDE);
    i.hwndChild = in->hwndChild;
  }
  if (m & RBBIM_CHILDSIZE) {
    i.cxMinChild = in->cxMinChild;
    i.cyMinChild = in->cyMinChild;
    if (in->cbSize >= sizeof(REBARBANDINFOA) - sizeof(UINT) * 5) {
      i.cyChild = in->cyChild;
      i.cyMaxChild = in->cyMaxChild;
      i.cyIntegral = in->cyIntegral;
    }
  }
  if (m & RBBIM_SIZE) i.cx = in->cx;
  if (m & RBBIM_BACKGROUND) i.hbmBack = in->hbmBack;
  if (m & RBBIM_ID) i.wID = in->wID;
  if (in->cbSize >= sizeof(REBARBANDINFOA)) {
    if (m & RBBIM_IDEALSIZE) i.cxIdeal = in->cxIdeal;
    if (m & RBBIM_LPARAM) i.lParam = in->lParam;
    if (m & RBBIM_HEADERSIZE) i.cxHeader = in->cxHeader;
  }
  // Remembers that the owner chose a header size, which HeaderWidth tests. The bit is only ever
  // added, so a later call with a different mask keeps the earlier choice.
  i.fMask |= m & RBBIM_HEADERSIZE;
  return true;
}

// The counterpart of Apply. It relies on the caller having checked cbSize and the pointer.
void Fill(const Band& b, REBARBANDINFOA* out) {
  UINT m = out->fMask;
  const REBARBANDINFOA& i = b.info;
  if (m & RBBIM_STYLE) out->fStyle = i.fStyle;
  if (m & RBBIM_COLORS) out->clrFore = i.clrFore, out->clrBack = i.clrBack;
  if ((m & RBBIM_TEXT) && out->lpText) CopyOut(b.text, out->lpText, out->cch);
  if (m & RBBIM_IMAGE) out->iImage = i.iImage;
  if (m & RBBIM_CHILD) out->hwndChild = i.hwndChild;
  if (m & RBBIM_CHILDSIZE) {
    out->cxMinChild = i.cxMinChild;
    out->cyMinChild = i.cyMinChild;
    if (out->cbSize >= sizeof(REBARBANDINFOA) - sizeof(UINT) * 5) {
      out->cyChild = i.cyChild;
      out->cyMaxChild = i.cyMaxChild;
      out->cyIntegral = i.cyIntegral;
    }
  }
  // The width as asked for, not the one on screen, which LayBands may have stretched or squeezed.
  if (m & RBBIM_SIZE) out->cx = i.cx;
  if (m & RBBIM_BACKGROUND) out->hbmBack = i.hbmBack;
  if (m & RBBIM_ID) out->wID = i.wID;
  if (out->cbSize >= sizeof(REBARBANDINFOA)) {
    if (m & RBBIM_IDEALSIZE) out->cxIdeal = i.cxIdeal;
    if (m & RBBIM_LPARAM) out->lParam = i.lParam;
    if (m & RBBIM_HEADERSIZE) out->cxHeader = i.cxHeader;
  }
}

// WPARAM is unsigned, so an index of -1 becomes a huge value and fails the one comparison.
bool Valid(const RebarState* s, WPARAM i) { return static_cast<size_t>(i) < s->bands.size(); }

int GripperAt(const RebarState* s, POINT p) {
  for (size_t i = 0; i < s->bands.size(); ++i) {
    const Band& b = s->bands[i];
    if (b.row < 0 || !HasGripper(s, b)) continue;
    RECT g = b.rect;
    // The zone that takes the mouse spans the full kGripper width and the band's whole height,
    // more than the thin mark Paint draws.
    g.right = g.left + kGripper;
    if (PtInRect(&g, p)) return static_cast<int>(i);
  }
  return -1;
}

// The result is the owner's answer, or 0 when there is nobody to ask. `band` must be a valid
// index.
LRESULT SendDrag(HWND hwnd, RebarState* s, UINT code, int band) {
  NMREBAR nm{};
  nm.hdr = Hdr(hwnd, code);
  nm.dwMask = RBBIM_ID | RBBIM_STYLE | RBBIM_LPARAM;
  nm.uBand = static_cast<UINT>(band);
  nm.fStyle = s->bands[band].info.fStyle;
  nm.wID = s->bands[band].info.wID;
  nm.lParam = s->bands[band].info.lParam;
  HWND t = Target(hwnd, s);
  return t ? SendMessage(t, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// Indices of the visible bands of a row, in order.
std::vector<int> RowBands(const RebarState* s, int row) {
  // Relies on the rows of the last layout; a band changed since then is still found in its old
  // row.
  std::vector<int> out;
  for (size_t i = 0; i < s->bands.size(); ++i)
    if (s->bands[i].row == row) out.push_back(static_cast<int>(i));
  return out;
}

// `to` is the position in the finished order, counted after the removal. Moving 0 to 2 in A B C D
// first leaves B C D and then gives B C A D.
void MoveBand(RebarState* s, int from, int to) {
  Band b = s->bands[from];
  s->bands.erase(s->bands.begin() + from);
  s->bands.insert(s->bands.begin() + to, b);
}

// The band being dragged follows the mouse: up or down into another row
// (or a new row of its own above or below the others), sideways by giving
// its left neighbour the room up to the mouse.
void DragTo(HWND hwnd, RebarState* s, POINT p) {
  int i = s->drag;
  // A reference to the slot, not to the band: once MoveBand has run it may name a different band.
  Band& b = s->bands[i];
  int row = b.row;
  // Stays the band's own row if the mouse is in the gap between two rows, so crossing a gap moves
  // nothing.
  int target = row;
  if (p.y < 0) target = -1;
  else if (p.y >= s->height) target = s->rows;
  else
    for (const Band& o : s->bands)
      if (o.row >= 0 && p.y >= o.rect.top && p.y < o.rect.bottom) target = o.row;
  if (target != row) {
    std::vector<int> mine = RowBands(s, row);
    bool alone = mine.size() == 1;
    if (alone && (target == -1 || target == s->rows)) return;  // already a row of its own
    // The band after it in its old row now begins that row.
    if (!alone && mine.front() == i) s->bands[mine[1]].info.fStyle |= RBBS_BREAK;
    // Cleared after the break was handed to the next band and before a new one is set below. Left
    // in place, it would split the target row at the dragged band.
    b.info.fStyle &= ~RBBS_BREAK;
    int dest;
    if (target == -1) {
      dest = 0;
      // The old first row must now start with a break, or it would flow up beside the band placed
      // before it.
      s->bands[RowBands(s, 0).front()].info.fStyle |= RBBS_BREAK;
    } else if (target == s->rows) {
      dest = static_cast<int>(s->bands.size()) - 1;
      b.info.fStyle |= RBBS_BREAK;
    } else {
      // Aims right behind the row's last band. Dragging 3 up to a row ending at 1 gives 2.
      // Dragging 0 down to a row ending at 3 keeps 3, because the removal has already moved that
      // last band to 2.
      dest = RowBands(s, target).back();
      if (dest < i) ++dest;
    }
    // Asks for no more than the minimum, so the band does not squeeze its new neighbours with its
    // old width; as the last of its row it can still be stretched.
    b.info.cx = 0;
    if (dest >= static_cast<int>(s->bands.size())) dest = static_cast<int>(s->bands.size()) - 1;
    MoveBand(s, i, dest);
    // The drag goes on across rows, so the index has to follow the band.
    s->drag = dest;
    // The first band never carries a break of any use; keep it clean.
    s->bands.front().info.fStyle &= ~RBBS_BREAK;
    Layout(hwnd, s);
    return;
  }
  std::vector<int> mine = RowBands(s, row);
  auto it = std::find(mine.begin(), mine.end(), i);
  // The first band of a row has no left neighbour to resize.
  if (it == mine.begin()) return;
  Band& left = s->bands[*(it - 1)];
  // With the mouse at 150, grabbed 4 into the band and the neighbour starting at 20, the neighbour
  // is asked to be 126 wide. LayBands still applies its minimum and the width of the bar.
  int want = p.x - s->grabX - left.rect.left;
  left.info.cx = static_cast<UINT>(std::max(0, want));
  Layout(hwnd, s);
}

void Paint(HWND hwnd, RebarState* s, HDC hdc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_3DFACE));
  if (!(StyleOf(hwnd) & CCS_NODIVIDER)) {
    RECT d{client.left, client.top, client.right, client.top + 2};
    DrawEdge(hdc, &d, EDGE_ETCHED, BF_TOP);
  }
  HGDIOBJ oldFont = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  bool borders = (StyleOf(hwnd) & RBS_BANDBORDERS) != 0;
  for (const Band& b : s->bands) {
    if (b.row < 0) continue;
    if (HasGripper(s, b)) {
      RECT g{b.rect.left + 2, b.rect.top + 2, b.rect.left + 5, b.rect.bottom - 2};
      DrawEdge(hdc, &g, BDR_RAISEDINNER, BF_RECT);
    }
    if (!b.text.empty()) {
      // The text starts where HeaderWidth reserved room for it: behind the gripper, or 2 in
      // without one.
      RECT t{b.rect.left + (HasGripper(s, b) ? kGripper : 2), b.rect.top, b.rect.right, b.rect.bottom};
      DrawText(hdc, b.text.c_str(), static_cast<int>(b.text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (borders) {
      // Both lines are drawn in the gaps LayBands leaves outside the band rectangles, so they do
      // not run over the children.
      RECT e{b.rect.right, b.rect.top, b.rect.right + kBandGap, b.rect.bottom};
      DrawEdge(hdc, &e, EDGE_ETCHED, BF_LEFT);
      RECT r{b.rect.left, b.rect.bottom, b.rect.right, b.rect.bottom + kBandGap};
      DrawEdge(hdc, &r, EDGE_ETCHED, BF_TOP);
    }
  }
  SelectObject(hdc, oldFont);
}

LRESULT OnCreate(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM) {
  Layout(hwnd, s);
  return 0;
}
LRESULT OnSize(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM) {
  Layout(hwnd, s);
  return 0;
}
LRESULT OnPaint(HWND hwnd, RebarState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}
// Claims the background is erased, since Paint fills the whole client area itself; erasing twice
// would flicker.
LRESULT OnEraseBkgnd(HWND, RebarState*, UINT, WPARAM, LPARAM) { return 1; }
LRESULT OnSetFont(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM) {
  s->font = reinterpret_cast<HFONT>(wp);
  // Text widths and band heights depend on the font, so a repaint alone would leave the children
  // misplaced.
  Layout(hwnd, s);
  return 0;
}
LRESULT OnGetFont(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }
// The bar passes what its children tell it on to the window it notifies.
LRESULT OnForward(HWND hwnd, RebarState* s, UINT msg, WPARAM wp, LPARAM lp) {
  HWND t = Target(hwnd, s);
  return t ? SendMessage(t, msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
}
LRESULT OnLButtonDown(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int i = GripperAt(s, p);
  if (i < 0) return 0;
  // A nonzero answer from the owner refuses the drag before any state or capture is taken.
  if (SendDrag(hwnd, s, RBN_BEGINDRAG, i)) return 0;
  s->drag = i;
  s->grabX = p.x - s->bands[i].rect.left;
  SetCapture(hwnd);
  return 0;
}
LRESULT OnMouseMove(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM lp) {
  if (s->drag >= 0) DragTo(hwnd, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  return 0;
}
void EndDrag(HWND hwnd, RebarState* s) {
  if (s->drag < 0) return;
  int i = s->drag;
  // Reset before the notification, so a nested call returns early and RBN_ENDDRAG is sent once per
  // drag.
  s->drag = -1;
  SendDrag(hwnd, s, RBN_ENDDRAG, i);
}
LRESULT OnLButtonUp(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM) {
  bool had = s->drag >= 0;
  // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED and so calls EndDrag again; by
  // then there is no drag left to end.
  EndDrag(hwnd, s);
  if (had && GetCapture() == hwnd) ReleaseCapture();
  return 0;
}
LRESULT OnCaptureChanged(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM) {
  // Ends the drag when another window takes the capture and the button release may never arrive
  // here.
  EndDrag(hwnd, s);
  return 0;
}

LRESULT OnInsertBand(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* in = reinterpret_cast<const REBARBANDINFOA*>(lp);
  Band b;
  b.info.cbSize = sizeof(REBARBANDINFOA);
  // The defaults go in before Apply, so fields the caller's mask leaves out keep them.
  b.info.clrFore = CLR_DEFAULT;
  b.info.clrBack = CLR_DEFAULT;
  b.info.iImage = -1;
  if (!Apply(b, in)) return FALSE;
  int n = static_cast<int>(s->bands.size());
  int at = static_cast<int>(wp);
  if (at < 0 || at > n) at = n;  // -1 (or past the end): at the end
  s->bands.insert(s->bands.begin() + at, b);
  // The child must belong to the bar before the layout, because PlaceChildren positions it in the
  // bar's coordinates.
  if (HWND c = b.info.hwndChild; c && IsWindow(c) && GetParent(c) != hwnd) SetParent(c, hwnd);
  Layout(hwnd, s);
  return TRUE;
}
LRESULT OnDeleteBand(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM) {
  if (!Valid(s, wp)) return FALSE;
  // Done before the erase, since the layout afterwards sees only the remaining bands. The window
  // itself is left alive for its owner.
  if (HWND c = s->bands[wp].info.hwndChild; c && IsWindow(c)) ShowWindow(c, SW_HIDE);
  s->bands.erase(s->bands.begin() + static_cast<long>(wp));
  if (s->drag == static_cast<int>(wp)) s->drag = -1;
  Layout(hwnd, s);
  return TRUE;
}
LRESULT OnGetBandCount(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return static_cast<LRESULT>(s->bands.size()); }
LRESULT OnSetBandInfo(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Valid(s, wp)) return FALSE;
  if (!Apply(s->bands[wp], reinterpret_cast<const REBARBANDINFOA*>(lp))) return FALSE;
  Layout(hwnd, s);
  return TRUE;
}
LRESULT OnGetBandInfo(HWND, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* out = reinterpret_cast<REBARBANDINFOA*>(lp);
  if (!Valid(s, wp) || !out || out->cbSize < offsetof(REBARBANDINFOA, cyChild)) return FALSE;
  Fill(s->bands[wp], out);
  return TRUE;
}
LRESULT OnShowBand(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Valid(s, wp)) return FALSE;
  UINT& st = s->bands[wp].info.fStyle;
  st = lp ? st & ~RBBS_HIDDEN : st | RBBS_HIDDEN;
  // The layout also shows or hides the child and can change the grippers of the other bands.
  Layout(hwnd, s);
  return TRUE;
}
LRESULT OnMoveBand(HWND hwnd, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  if (!Valid(s, wp) || !Valid(s, static_cast<WPARAM>(lp))) return FALSE;
  MoveBand(s, static_cast<int>(wp), static_cast<int>(lp));
  Layout(hwnd, s);
  return TRUE;
}
LRESULT OnGetRect(HWND, RebarState* s, UINT, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  // A hidden band has no place on screen, so asking for its rectangle fails.
  if (!Valid(s, wp) || !r || s->bands[wp].row < 0) return FALSE;
  *r = s->bands[wp].rect;
  return TRUE;
}
LRESULT OnGetBarHeight(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return s->height; }
LRESULT OnGetRowCount(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return s->rows; }
LRESULT OnGetRowHeight(HWND, RebarState* s, UINT, WPARAM wp, LPARAM) {
  // The argument is a band index, not a row number; the height of the band's rectangle is the
  // height of its row.
  if (!Valid(s, wp) || s->bands[wp].row < 0) return 0;
  return s->bands[wp].rect.bottom - s->bands[wp].rect.top;
}
LRESULT OnIdToIndex(HWND, RebarState* s, UINT, WPARAM wp, LPARAM) {
  // Hidden bands are found too, and with duplicate ids the first one wins.
  for (size_t i = 0; i < s->bands.size(); ++i)
    if (s->bands[i].info.wID == wp) return static_cast<LRESULT>(i);
  return -1;
}
LRESULT OnSetParent(HWND, RebarState* s, UINT, WPARAM wp, LPARAM) {
  HWND old = s->notify;
  // Passing null returns the bar to its default notification target.
  s->notify = reinterpret_cast<HWND>(wp);
  return reinterpret_cast<LRESULT>(old);
}
LRESULT OnHitTest(HWND, RebarState* s, UINT, WPARAM, LPARAM lp) {
  auto* h = reinterpret_cast<RBHITTESTINFO*>(lp);
  if (!h) return -1;
  h->flags = RBHT_NOWHERE;
  h->iBand = -1;
  for (size_t i = 0; i < s->bands.size(); ++i) {
    const Band& b = s->bands[i];
    if (b.row < 0 || !PtInRect(&b.rect, h->pt)) continue;
    h->iBand = static_cast<int>(i);
    int header = HeaderWidth(s, b);
    // For a band at 0 with a gripper and a header of 54, x = 5 is the grabber, x = 30 the caption
    // and x = 60 the client. Without a gripper the first zone is empty.
    h->flags = h->pt.x < b.rect.left + (HasGripper(s, b) ? kGripper : 0) ? RBHT_GRABBER
               : h->pt.x < b.rect.left + header                          ? RBHT_CAPTION
                                                                          : RBHT_CLIENT;
    break;
  }
  return h->iBand;
}
LRESULT OnGetBarInfo(HWND, RebarState*, UINT, WPARAM, LPARAM lp) {
  auto* ri = reinterpret_cast<REBARINFO*>(lp);
  if (ri) ri->himl = nullptr;
  return ri != nullptr;
}
LRESULT OnSetBarInfo(HWND, RebarState*, UINT, WPARAM, LPARAM lp) { return lp != 0; }
LRESULT OnSetBkColor(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->back;
  s->back = static_cast<COLORREF>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}
LRESULT OnGetBkColor(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return s->back; }
LRESULT OnSetTextColor(HWND hwnd, RebarState* s, UINT, WPARAM, LPARAM lp) {
  COLORREF old = s->text;
  s->text = static_cast<COLORREF>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}
LRESULT OnGetTextColor(HWND, RebarState* s, UINT, WPARAM, LPARAM) { return s->text; }

// Painting and printing share one handler, as do the two forwarded messages. A new handler takes
// effect only once it has an entry here.
constexpr auto kRebarMap = MakeMessageMap<RebarState>({
    {WM_CREATE, OnCreate},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_COMMAND, OnForward},
    {WM_NOTIFY, OnForward},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {RB_INSERTBANDA, OnInsertBand},
    {RB_DELETEBAND, OnDeleteBand},
    {RB_GETBARINFO, OnGetBarInfo},
    {RB_SETBARINFO, OnSetBarInfo},
    {RB_SETBANDINFOA, OnSetBandInfo},
    {RB_GETBANDINFOA, OnGetBandInfo},
    {RB_SETPARENT, OnSetParent},
    {RB_HITTEST, OnHitTest},
    {RB_GETRECT, OnGetRect},
    {RB_GETBANDCOUNT, OnGetBandCount},
    {RB_GETROWCOUNT, OnGetRowCount},
    {RB_GETROWHEIGHT, OnGetRowHeight},
    {RB_IDTOINDEX, OnIdToIndex},
    {RB_SETBKCOLOR, OnSetBkColor},
    {RB_GETBKCOLOR, OnGetBkColor},
    {RB_SETTEXTCOLOR, OnSetTextColor},
    {RB_GETTEXTCOLOR, OnGetTextColor},
    {RB_GETBARHEIGHT, OnGetBarHeight},
    {RB_SHOWBAND, OnShowBand},
    {RB_MOVEBAND, OnMoveBand},
});

}  // namespace

LRESULT CALLBACK RebarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  RebarState* s = Lifecycle<RebarState>(hwnd, msg);
  // Without state the message gets default handling, so no handler has to test `s` for null.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kRebarMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls

// The toolbar window: layout, painting and hit testing, mouse, keyboard and
// command routing, tooltips, context help and the toolbar-control messages.
#include <win/assert.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kitcmdusagecount.h"
#include "kitcustomizebutton.h"
#include "kitdockbar.h"
#include "kitdockbarrow.h"
#include "kitdockinglook.h"
#include "kitdropdowntoolbar.h"
#include "kitglobals.h"
#include "kitkeyboardlink.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitmenulinks.h"
#include "kitmenubar.h"
#include "kitmenusound.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitrebar.h"
#include "kittabhost.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"
#include "menuimages.h"

// Alt-drag needs this switch and the bar's own AllowsAltCustomization. OnLButtonDown tests both,
// and checks that the Alt key is down, at each press on a button.
BOOL CKitToolBar::m_bAltCustomization = FALSE;
// Recomputed by OnLButtonDown at each press that hits a button, and taken back by EndAltPress. It
// is static, so one press in progress is known to all toolbars.
BOOL CKitToolBar::m_bAltCustomizing = FALSE;
BOOL CKitToolBar::m_bShowTooltips = TRUE;
BOOL CKitToolBar::m_bShowShortcutKeys = TRUE;
// Non-null exactly while help mode is on. SetHelpMode uses that as its state, so turning the mode
// on twice installs one hook.
HHOOK CKitToolBar::m_hMouseHook = nullptr;
// The toolbar that the help hook last saw under the mouse. OnDestroy clears it, because the hook
// calls into this bar on the next mouse move.
CKitToolBar* CKitToolBar::m_pLastHookedToolBar = nullptr;
// At most one toolbar owns the selected button in customize mode. When the owner changes, the old
// bar's m_iSelectedButton has to be reset and repainted as well, as OnLButtonDown does.
CKitToolBar* CKitToolBar::m_pSelectedToolBar = nullptr;

namespace {

// A length that stands for "no limit". It is passed to WrapButtons and SizeToolBar to keep all
// buttons in one row, and AdjustSize reads a size equal to it as "stretch to the parent".
constexpr int kUnbounded = 32767;
// Pixels between two rows. CalcSize, WrapButtons and PositionButtons each add it per row and have
// to agree, and CalcSeparatorRect puts the line of a separator that ends a row into this gap.
constexpr int kRowGap = 5;
// Id of the timer that OnMouseMove starts when the button under the mouse changes and
// accessibility support is on. It must differ from kMouseLeaveTimer, as both timers can run on the
// same window.
constexpr UINT kAccTimer = 20;
constexpr UINT_PTR kMouseLeaveTimer = TME_LEAVE;
// Help ids of commands, as the frame's help lookup numbers them.
constexpr LRESULT kHelpCommandBase = 0x10000;

// A DC for measuring: the window's client DC, or a screen-compatible DC
// before the window exists; it holds the font of the bar's orientation.
class MeasureDC {
 public:
  // The font is part of the measurement: button sizes computed with another font would not match
  // what DoPaint draws. The previous font is kept so that the destructor can put it back.
  MeasureDC(CKitToolBar& bar, BOOL bVert) {
    if (bar.GetSafeHwnd())
      hdc_ = ::GetDC(bar.GetSafeHwnd()), wnd_ = bar.GetSafeHwnd();
    else
      hdc_ = ::CreateCompatibleDC(nullptr);
    dc_ = CDC::FromHandle(hdc_);
    old_ = bVert ? dc_->SelectObject(&globalData.fontVert) : bar.SelectDefaultFont(dc_);
  }
  // The old font goes back before the DC is given up. A DC from GetDC must be released to its
  // window while a created one must be deleted, and wnd_ records which of the two this is.
  ~MeasureDC() {
    if (old_) dc_->SelectObject(old_);
    if (wnd_)
      ::ReleaseDC(wnd_, hdc_);
    else
      ::DeleteDC(hdc_);
  }
  // A copy would release the same DC twice, so copying is ruled out.
  MeasureDC(const MeasureDC&) = delete;
  MeasureDC& operator=(const MeasureDC&) = delete;
  CDC* operator->() const { return dc_; }
  CDC* get() const { return dc_; }

 private:
  HDC hdc_ = nullptr;
  HWND wnd_ = nullptr;
  CDC* dc_ = nullptr;
  CFont* old_ = nullptr;
};

bool IsSeparator(const CKitToolbarButton* b) { return (b->m_nStyle & TBBS_SEPARATOR) != 0; }

}  // namespace

// ---------------------------------------------------------------- the chevron

void CCustomizeButton::CopyFrom(const CKitToolbarButton& src) {
  // The base part is copied for any source, the chevron's own fields only from another chevron.
  // The list of hidden buttons is left out on purpose of this list of fields: it points at buttons
  // of the source's bar, and PositionButtons fills it anew for each bar.
  CKitToolbarMenuButton::CopyFrom(src);
  if (!src.IsKindOf(RUNTIME_CLASS(CCustomizeButton))) return;
  const auto& chevron = static_cast<const CCustomizeButton&>(src);
  m_nCustomizeCmdId = chevron.m_nCustomizeCmdId;
  m_strCustomizeText = chevron.m_strCustomizeText;
  m_bZeroSize = chevron.m_bZeroSize;
  m_bExtraSize = chevron.m_bExtraSize;
  m_bAlignPopupRight = chevron.m_bAlignPopupRight;
}

void CCustomizeButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  // Null when the new parent is no toolbar, which is why CalculateSize tests the pointer before it
  // asks whether the bar floats.
  m_pParentToolBar = DYNAMIC_DOWNCAST(CKitToolBar, pWndParent);
  m_bShowText = FALSE;
  m_bZeroSize = FALSE;
}

// A chevron takes no room when CalcLayout found it unneeded (m_bZeroSize) or when its bar floats,
// since a floating bar wraps its buttons instead of hiding them. Otherwise it is the glyph plus a
// margin on both sides along the bar: a glyph 9 wide with a margin of 2 gives 13. Across the bar
// it takes the caller's default size.
SIZE CCustomizeButton::CalculateSize(CDC* /*pDC*/, const CSize& sizeDefault, BOOL bHorz) {
  if (m_bZeroSize) return CSize(0, 0);
  if (m_strText.IsEmpty()) m_strText = "Toolbar Options";
  if (m_pParentToolBar && m_pParentToolBar->IsFloating()) return CSize(0, 0);
  const int m = CKitVisualManager::GetInstance()->GetToolBarCustomizeButtonMargin();
  const CSize glyph = CMenuImages::Size();
  return bHorz ? CSize(glyph.cx + 2 * m, sizeDefault.cy) : CSize(sizeDefault.cx, glyph.cy + 2 * m);
}

void CCustomizeButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL bHorz,
                              BOOL bCustomizeMode, BOOL bHighlight, BOOL /*bDrawBorder*/,
                              BOOL /*bGrayDisabledButtons*/) {
  if (!pDC) return;
  m_bHorz = bHorz;
  // Set before FillInterior and tested after it, so the glyphs below are drawn only if the flag is
  // still set once the interior has been filled.
  m_bDefaultDraw = TRUE;
  FillInterior(pDC, rect, bHighlight || IsDroppedDown());
  const int m = CKitVisualManager::GetInstance()->GetToolBarCustomizeButtonMargin();
  const CSize g = CMenuImages::Size();
  const BOOL pushed = (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)) || IsDroppedDown();
  // Centres the glyph in its area and moves it one pixel right and down while the button is
  // pushed. An area 13 wide with a glyph 9 wide puts the glyph 2 pixels in, or 3 when pushed.
  auto glyphAt = [&](CRect area) {
    CPoint at(area.left + (area.Width() - g.cx) / 2, area.top + (area.Height() - g.cy) / 2);
    if (pushed) at.Offset(1, 1);
    return at;
  };
  if (m_bDefaultDraw) {
    // The two glyphs sit at opposite ends of the chevron, so both can show at once. The menu arrow
    // takes the bottom of a horizontal bar or the left of a vertical one, and the mark for hidden
    // buttons takes the top or the right.
    if (m_nCustomizeCmdId > 0) {
      CRect menu = rect;
      if (bHorz)
        menu.top = menu.bottom - (g.cy + 2 * m);
      else
        menu.right = menu.left + g.cx + 2 * m;
      CMenuImages::Draw(pDC, bHorz ? CMenuImages::GlyphArrowDown : CMenuImages::GlyphArrowLeft, glyphAt(menu));
    }
    if (!m_lstHiddenButtons.IsEmpty()) {
      CRect more = rect;
      if (bHorz)
        more.bottom = more.top + g.cy + 2 * m;
      else
        more.left = more.right - (g.cx + 2 * m);
      CMenuImages::Draw(pDC, bHorz ? CMenuImages::GlyphMoreButtons : CMenuImages::GlyphShowAll, glyphAt(more));
    }
  }
  if (bCustomizeMode) return;
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  // Pushed wins over highlighted, so an open chevron keeps its pressed border while the mouse is
  // on it.
  if (pushed)
    look->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonPressed);
  else if (bHighlight && !(m_nStyle & (TBBS_DISABLED | TBBS_CHECKED | TBBS_INDETERMINATE)))
    look->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonHighlighted);
}

// ---------------------------------------------------------------- sizes for layout

int CKitToolBar::GetRowHeight() const {
  // With text labels the row height is the height measured earlier. CalcMaxButtonHeight sets
  // m_bDrawTextLabels itself but only returns the height, so each caller must store the result in
  // m_nMaxBtnHeight before anything asks for a row height.
  if (m_bDrawTextLabels) {
    NV_ASSERT(m_nMaxBtnHeight > 0, "text labels measured a height");
    return m_nMaxBtnHeight;
  }
  const int h = m_bMenuMode ? (m_sizeMenuButton.cy > 0 ? m_sizeMenuButton.cy : m_sizeButton.cy) : GetButtonSize().cy;
  // A row is at least as high as a line of text, so small images do not clip the text of buttons
  // beside them.
  return std::max(h, globalData.GetTextHeight(IsHorzLayout()));
}

// The size for menu mode falls back to the ordinary button size while no menu button size is set
// (0 or less).
int CKitToolBar::GetColumnWidth() const {
  if (m_bMenuMode) return m_sizeMenuButton.cx > 0 ? m_sizeMenuButton.cx : m_sizeButton.cx;
  return GetButtonSize().cx;
}

// A bar in menu mode ignores the call. Otherwise AdjustLayout carries the flag to the buttons as
// m_bTextUnderImage and measures them again.
void CKitToolBar::EnableTextLabels(BOOL bEnable) {
  if (m_bMenuMode) return;
  m_bTextLabels = bEnable;
  AdjustLayout();
}

// Finds the tallest button that has its text under its image, and returns 0 when labels are off or
// the bar is vertical. Labels count as drawn only if they need more than the plain button height:
// with buttons 22 high, a tallest of 35 sets m_bDrawTextLabels and a tallest of 20 leaves it off.
int CKitToolBar::CalcMaxButtonHeight() {
  m_bDrawTextLabels = FALSE;
  if (!m_bTextLabels || !IsHorzLayout()) return 0;
  MeasureDC dc(*this, FALSE);
  int tallest = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (!button->m_bTextUnderImage) continue;
    // A button without text gets its default text first, or it would be measured too low and its
    // label would not fit once shown.
    if (button->m_strText.IsEmpty()) SetDefaultButtonText(button);
    tallest = std::max<int>(tallest, button->CalculateSize(dc.get(), GetButtonSize(), TRUE).cy);
  }
  m_bDrawTextLabels = tallest > GetButtonSize().cy;
  return tallest;
}

CSize CKitToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // The length -1 tells CalcLayout that no particular length was asked for, so the mode and the
  // bar's style choose one.
  return CalcLayout((bHorz ? LM_HORZ : 0) | (bStretch ? LM_STRETCH : 0), -1);
}

// Works in three steps: choose the length to wrap to from mode and style, set the row breaks with
// SizeToolBar, then measure the result with CalcSize. A bar of fixed size skips the first two and
// keeps its breaks. The row breaks are changed even without LM_COMMIT; that flag only decides
// whether the width is remembered.
CSize CKitToolBar::CalcLayout(DWORD dwMode, int nLength) {
  NV_ASSERT(!(dwMode & LM_HORZDOCK) || (dwMode & LM_HORZ), "a horizontal dock lays out horizontally");
  // The chevron has to count as present while the bar is measured. A zero size left over from the
  // last layout would hide its room.
  if (m_pCustomizeButton) m_pCustomizeButton->m_bZeroSize = FALSE;
  m_nMaxBtnHeight = CalcMaxButtonHeight();
  const DWORD style = GetBarStyle();
  if (!(style & CBRS_SIZE_FIXED)) {
    const BOOL dynamic = (style & CBRS_SIZE_DYNAMIC) != 0;
    int length;
    BOOL vert = FALSE;
    // The first match wins. The remembered width comes first, then the dock modes (one row for a
    // horizontal dock, one button per row for a vertical one), then a length given by the caller,
    // and last the remembered width of a floating bar.
    if (dynamic && (dwMode & LM_MRUWIDTH)) {
      length = m_nMRUWidth;
    } else if (dynamic && (dwMode & LM_HORZDOCK)) {
      length = kUnbounded;
    } else if (dynamic && (dwMode & LM_VERTDOCK)) {
      length = 0;
    } else if (dynamic && nLength != -1) {
      CRect inside(0, 0, 0, 0);
      CalcInsideRect(inside, (dwMode & LM_HORZ) != 0);
      vert = (dwMode & LM_LENGTHY) != 0;
      // The caller's length is that of the whole window, while SizeToolBar works on the button
      // area. The extent that CalcInsideRect gives for an empty rectangle converts between the
      // two: it is added here and subtracted from the finished size further down.
      length = nLength + (vert ? inside.Height() : inside.Width());
    } else if (dynamic && (style & CBRS_FLOATING)) {
      length = m_nMRUWidth;
    } else {
      length = (dwMode & LM_HORZ) ? kUnbounded : 0;
    }
    SizeToolBar(length, vert);
  }
  CSize size = CalcSize(!(dwMode & LM_HORZ));
  // A chevron with neither a command nor hidden buttons has nothing to offer. It is set to zero
  // size and the bar is measured again without it.
  if (m_pCustomizeButton && m_pCustomizeButton->m_nCustomizeCmdId < 1 &&
      m_pCustomizeButton->m_lstHiddenButtons.IsEmpty()) {
    m_pCustomizeButton->m_bZeroSize = TRUE;
    size = CalcSize(!(dwMode & LM_HORZ));
  }
  // Taken before the borders are put on, because the width is later handed to SizeToolBar
  // unchanged as a length of the button area.
  if ((dwMode & LM_COMMIT) && (style & CBRS_FLOATING) && (style & CBRS_SIZE_DYNAMIC) && (dwMode & LM_HORZ))
    m_nMRUWidth = size.cx;
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, (dwMode & LM_HORZ) != 0);
  size.cx -= inside.Width();
  size.cy -= inside.Height();
  const CSize base = CKitBaseControlBar::CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
  // The base class gives the least size, and for a stretched bar the length to fill. AdjustSize
  // looks for kUnbounded in the result.
  size.cx = std::max(size.cx, base.cx);
  size.cy = std::max(size.cy, base.cy);
  // The mnemonic map holds button pointers and keys taken from their texts, so it is renewed with
  // each layout, when buttons or texts may have changed.
  RebuildMnemonics();
  return size;
}

// A dwMode other than 0 makes nLength a height instead of a width. The result becomes the
// remembered width only for a bar outside a dock bar, so sizing a docked bar does not change the
// size it floats with.
CSize CKitToolBar::CalcSizeForLength(int nLength, DWORD dwMode) {
  if (m_pCustomizeButton) m_pCustomizeButton->m_bZeroSize = FALSE;
  m_nMaxBtnHeight = CalcMaxButtonHeight();
  SizeToolBar(nLength, dwMode != 0);
  const CSize size = CalcSize(!IsHorzLayout());
  if (!GetParentDockBar()) m_nMRUWidth = IsHorzLayout() ? size.cx : size.cy;
  return size;
}

// Walks the buttons as PositionButtons will place them and returns the extent they cover, starting
// one pixel in along the bar. Three buttons of 23 by 22 with a break after the second give 1 + 23
// + 23 = 47 across and 22 + 5 + 22 = 49 down. It relies on the m_bRowBreak marks set by
// WrapButtons. An empty bar is as large as one button.
CSize CKitToolBar::CalcSize(BOOL bVertDock) {
  if (m_Buttons.IsEmpty()) return GetButtonSize();
  MeasureDC dc(*this, bVertDock);
  const CSize def(GetColumnWidth(), GetRowHeight());
  CSize result = def;
  CPoint cur = bVertDock ? CPoint(0, 1) : CPoint(1, 0);
  const BOOL floating = IsFloating();
  const int count = GetCount();
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    // A floating bar shows no chevron, so a chevron in last place is not measured.
    if (floating && button == m_pCustomizeButton && index == count - 1) continue;
    CSize ask = def;
    // Buttons are asked with the plain height and then set to the common label height, so that all
    // buttons of a row are equally high.
    if (m_bDrawTextLabels) ask.cy = GetButtonSize().cy;
    CSize size = button->CalculateSize(dc.get(), ask, !bVertDock);
    if (m_bDrawTextLabels) size.cy = m_nMaxBtnHeight;
    if (!bVertDock) {
      // A separator at the start of a row, or one that ends a row, takes no width. The second kind
      // is drawn as a line in the gap between the rows.
      if (IsSeparator(button) && (cur.x == 1 || button->m_bRowBreak)) size = CSize(0, 0);
      result.cx = std::max<int>(result.cx, cur.x + size.cx);
      result.cy = std::max<int>(result.cy, cur.y + size.cy);
      cur.x += size.cx;
      if (button->m_bRowBreak) {
        cur.x = 1;
        cur.y += GetRowHeight() + kRowGap;
      }
    } else {
      result.cx = std::max<int>(result.cx, cur.x + size.cx);
      result.cy = std::max<int>(result.cy, cur.y + size.cy);
      cur.x = 0;
      cur.y += size.cy;
    }
  }
  return result;
}

// Puts a break mark on the last button of each row that is full, and returns the number of rows.
// Three buttons 23 wide at a width of 50 reach 23 and 46; the third would reach 69, so the second
// gets the break and the result is 2. All breaks up to the chevron are rewritten on each call, so
// the last call decides the layout. A null pDC or negative sizes mean the bar's own.
int CKitToolBar::WrapButtons(int nWidth, int nHeight, CDC* pDC, int nColumnWidth, int nRowHeight) {
  const BOOL vert = !IsHorzLayout();
  std::unique_ptr<MeasureDC> own;
  if (!pDC) {
    own = std::make_unique<MeasureDC>(*this, vert);
    pDC = own->get();
  }
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd()) GetClientRect(client);
  int x = 0, y = client.top, rows = 1;
  CKitToolbarButton* previous = nullptr;
  if (IsFloating()) nHeight = kUnbounded;
  if (nColumnWidth < 0) nColumnWidth = GetColumnWidth();
  if (nRowHeight < 0) nRowHeight = GetRowHeight();
  const CSize def(nColumnWidth, nRowHeight);
  // A docked horizontal bar keeps room for its chevron, so the buttons have that much less to wrap
  // in.
  if (!IsFloating() && !vert && m_pCustomizeButton) nWidth -= m_pCustomizeButton->CalculateSize(pDC, def, TRUE).cx;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    button->m_bRowBreak = FALSE;
    if (button == m_pCustomizeButton) break;
    if (!button->IsVisible()) continue;
    CSize size = button->CalculateSize(pDC, def, !vert);
    if (IsSeparator(button) && x == 0) size = CSize(0, 0);
    // A break needs a button before it to carry the mark. So the first visible button stays in the
    // first row even when it is wider than the width, and a width of 0 gives one button per row.
    // Separators do not start a row.
    if (x + size.cx > nWidth && y + size.cy < nHeight && !IsSeparator(button) && previous) {
      previous->m_bRowBreak = TRUE;
      x = 0;
      y += size.cy + kRowGap;
      ++rows;
    }
    previous = button;
    x += size.cx;
  }
  return rows;
}

// Sets the row breaks for a width, or for a height if bVert is set. For a width it keeps the
// number of rows that the length gives and looks for the narrowest width with that number, so the
// bar has no empty strip at its right. Callers measure the result with CalcSize.
void CKitToolBar::SizeToolBar(int nLength, BOOL bVert) {
  const BOOL vertBar = !IsHorzLayout();
  MeasureDC dc(*this, vertBar);
  const int column = GetColumnWidth(), row = GetRowHeight();
  if (!bVert) {
    const int rowsAtZero = WrapButtons(0, kUnbounded, dc.get(), column, row);
    const int rowsAtLength = WrapButtons(nLength, kUnbounded, dc.get(), column, row);
    // Equal counts mean that even the narrowest wrapping has as many rows as the given length, so
    // there is nothing to search for.
    if (rowsAtZero != rowsAtLength) {
      // A binary search in which high gives the wanted number of rows and low does not. For three
      // buttons 23 wide and a length of 50 it narrows from 0..50 to 45..46 and settles on 46, the
      // least width for two rows.
      int low = 0, high = nLength;
      for (;;) {
        const int mid = (low + high) / 2;
        if (WrapButtons(mid, kUnbounded, dc.get(), column, row) == rowsAtLength) {
          high = mid;
        } else if (low == mid) {
          // The last try was at mid, which gave the wrong number of rows and left its breaks on
          // the buttons. Wrapping at high once more puts the right ones back.
          WrapButtons(high, kUnbounded, dc.get(), column, row);
          break;
        } else {
          low = mid;
        }
        if (low >= high) break;
      }
    }
    WrapButtons(CalcSize(FALSE).cx, kUnbounded, dc.get(), column, row);
    return;
  }
  // A height: one row when even one row does not fit it; else the bar
  // starts as narrow as it gets (a button per row) and widens a button at a
  // time until its rows fit the height. One row fits, so the widening ends
  // at the latest when every button stands in one row.
  WrapButtons(kUnbounded, kUnbounded, dc.get(), column, row);
  CSize size = CalcSize(FALSE);
  if (size.cy < nLength) {
    const int oneRow = size.cx;
    // At least 1, so that the loop below moves on even if the button width is 0.
    const int step = std::max(1, static_cast<int>(GetButtonSize().cx));
    int width = 0;
    WrapButtons(width, kUnbounded, dc.get(), column, row);
    size = CalcSize(FALSE);
    while (size.cy > nLength && width < oneRow) {
      width += step;
      WrapButtons(width, kUnbounded, dc.get(), column, row);
      size = CalcSize(FALSE);
    }
  }
  WrapButtons(size.cx, kUnbounded, dc.get(), column, row);
}

// Turns the row breaks into rectangles for the client area as it is now, so it has to run after
// the window has its size. Along the way it decides which buttons go to the chevron, hides
// separators that would divide nothing, places the chevron and renews the tooltips. Without a
// window or buttons it does nothing.
void CKitToolBar::PositionButtons() {
  if (m_Buttons.IsEmpty() || !GetSafeHwnd()) return;
  const BOOL horz = IsHorzLayout();
  MeasureDC dc(*this, !horz);
  CRect client;
  GetClientRect(client);
  const int start = (horz ? client.left : client.top) + 1;
  int cursor = start, rowPos = client.top, rowWidth = 0;
  const CSize def(GetColumnWidth(), GetRowHeight());
  const BOOL floating = IsFloating();
  const BOOL customize = m_bCustomizeMode;
  CSize chevronRoom(0, 0);
  // The list of hidden buttons is built anew on each pass. The zero size is lifted for the
  // measurement only: with it the chevron would report no width, and buttons would be placed where
  // it may have to appear.
  if (m_pCustomizeButton && !floating && !customize) {
    m_pCustomizeButton->m_lstHiddenButtons.RemoveAll();
    const BOOL zero = m_pCustomizeButton->m_bZeroSize;
    m_pCustomizeButton->m_bZeroSize = FALSE;
    chevronRoom = m_pCustomizeButton->CalculateSize(dc.get(), horz ? CSize(def.cx, client.Height())
                                                                    : CSize(client.Width(), def.cy), horz);
    m_pCustomizeButton->m_bZeroSize = zero;
  }
  BOOL lastShownSeparator = TRUE;  // a separator never starts a row
  POSITION rowStart = m_Buttons.GetHeadPosition();
  const int count = GetCount();
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    const POSITION here = pos;
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button == m_pCustomizeButton) break;
    BOOL visible = TRUE;
    CSize size = button->CalculateSize(dc.get(), def, horz);
    if (button->m_bTextUnderImage && horz) size.cy = GetRowHeight();
    // A separator at the start of a row, or right after a separator that is shown, is hidden and
    // takes no room. Two in a row thus show as one.
    if (IsSeparator(button) && (cursor == start || lastShownSeparator)) {
      size = CSize(0, 0);
      visible = FALSE;
    }
    CRect rect = horz ? CRect(cursor, rowPos, cursor + size.cx, rowPos + size.cy)
                      : CRect(client.left, cursor, client.left + size.cx, cursor + size.cy);
    cursor += horz ? size.cx : size.cy;
    if (horz) rowWidth += size.cx;
    // A button is hidden when it would reach into the chevron's room. With a client 100 wide and a
    // chevron of 13, a button that ends at 90 is past the limit of 87.
    if (m_pCustomizeButton && !floating && !customize && visible) {
      CSize room = chevronRoom;
      // The chevron stands last in the list, so count - 2 is the button before it. If nothing is
      // hidden so far and the chevron has no command, this button may use the chevron's room,
      // because the chevron will not be needed once it fits.
      const BOOL lastBeforeChevron = index == count - 2;
      if (m_pCustomizeButton->m_nCustomizeCmdId < 1 && lastBeforeChevron &&
          m_pCustomizeButton->m_lstHiddenButtons.IsEmpty())
        room = CSize(0, 0);
      const BOOL past = horz ? rect.right > client.right - room.cx : rect.bottom > client.bottom - room.cy;
      // After the first hidden button all that follow are hidden too, even a narrow one that would
      // still fit. The buttons on the bar stay an unbroken run from the start.
      if (past || !m_pCustomizeButton->m_lstHiddenButtons.IsEmpty()) {
        visible = FALSE;
        // The hidden button's length is taken back, so later positions and the row's width count
        // only what is shown.
        cursor -= horz ? size.cx : size.cy;
        if (horz) rowWidth -= size.cx;
        m_pCustomizeButton->m_lstHiddenButtons.AddTail(button);
      }
    }
    button->Show(visible);
    // An empty rectangle keeps a hidden button out of hit testing and painting.
    button->SetRect(visible ? rect : CRect(0, 0, 0, 0));
    if (visible) lastShownSeparator = IsSeparator(button);
    // The test for null must come before GetAt, which needs a valid position. The last button
    // before the chevron ends its row as well, since the loop stops at the chevron without closing
    // one.
    const BOOL endOfRow = button->m_bRowBreak || pos == nullptr || m_Buttons.GetAt(pos) == m_pCustomizeButton;
    if (endOfRow && horz) {
      // Centres the rows of a floating bar with text labels. A client 200 wide with a row of 140
      // and a start of 1 moves the row by (200 - 140 - 1) / 2 = 29. The row was laid from the
      // left, so its visible buttons are moved afterwards, from rowStart up to the button that
      // ends the row.
      const int shift = (client.right - rowWidth - start) / 2;
      if (floating && m_bTextLabels && shift > 0) {
        for (POSITION p = rowStart; p;) {
          auto* b = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(p));
          if (!b->IsHidden()) {
            CRect r = b->Rect();
            r.OffsetRect(shift, 0);
            b->SetRect(r);
          }
          if (b == button) break;
        }
      }
      cursor = start;
      rowWidth = 0;
      rowPos += GetRowHeight() + kRowGap;
      rowStart = pos;
      lastShownSeparator = TRUE;
    }
    (void)here;
  }
  if (m_pCustomizeButton) {
    CCustomizeButton* chevron = m_pCustomizeButton;
    // The chevron is placed last, as only now is it known whether anything was hidden. It stands
    // at the far end of the bar over the full thickness of the client area.
    if ((chevron->m_nCustomizeCmdId > 0 || !chevron->m_lstHiddenButtons.IsEmpty()) && !floating && !customize) {
      const CSize size = chevron->CalculateSize(dc.get(), horz ? CSize(def.cx, client.Height())
                                                              : CSize(client.Width(), def.cy), horz);
      CRect rect;
      if (horz) {
        rect.right = client.right - 1;
        rect.left = rect.right - size.cx + 1;
        rect.top = client.top;
        rect.bottom = client.bottom;
      } else {
        rect.bottom = client.bottom - 1;
        rect.top = rect.bottom - size.cy;
        rect.left = client.left;
        rect.right = client.right;
      }
      chevron->Show(TRUE);
      chevron->SetRect(rect);
    } else {
      chevron->Show(FALSE);
      chevron->SetRect(CRect(0, 0, 0, 0));
    }
  }
  // The tooltip control keeps a rectangle per button, so it must be told after the buttons have
  // moved.
  UpdateTooltips();
}

// The entry point after a change to buttons, labels or fonts: it measures the bar, sizes the
// window, places the buttons and paints. Each step uses the result of the one before it, so the
// order matters. Before the window exists it does nothing.
void CKitToolBar::AdjustLayout() {
  if (!GetSafeHwnd()) return;
  const BOOL horz = IsHorzLayout();
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    // Comes before any measuring, because CalcMaxButtonHeight looks only at buttons with this
    // flag.
    button->m_bTextUnderImage = !IsSeparator(button) && m_bTextLabels && horz;
  }
  if (auto* rebar = DYNAMIC_DOWNCAST(CKitReBar, GetParent())) {
    // In a rebar the band takes the bar's sizes; the rebar places the bar.
    const CKitReBarCtrlView control = rebar->GetReBarCtrl();
    const int band = BandInReBar();
    NV_ASSERT(band >= 0, "a toolbar in a rebar has its band");
    if (band >= 0) {
      REBARBANDINFO info{};
      info.cbSize = sizeof(info);
      m_nMaxBtnHeight = CalcMaxButtonHeight();
      CSize size = CalcSize(FALSE);
      CRect inside(0, 0, 0, 0);
      CalcInsideRect(inside, TRUE);
      size.cx -= inside.Width();
      size.cy -= inside.Height();
      const CSize base = CKitBaseControlBar::CalcFixedLayout(FALSE, TRUE);
      size.cx = std::max(size.cx, base.cx);
      size.cy = std::max(size.cy, base.cy);
      info.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
      // The band may shrink to the width of one button, while its ideal width shows all of them.
      // Buttons that do not fit then go to the chevron.
      info.cxMinChild = static_cast<UINT>(m_sizeButton.cx);
      info.cyMinChild = static_cast<UINT>(size.cy);
      info.cxIdeal = static_cast<UINT>(size.cx);
      // SetBandInfo can make the rebar move this bar at once, which leads to OnWindowPosChanging
      // and from there back into AdjustLayout. The flag ends that circle.
      m_bSizingBand = TRUE;
      control.SetBandInfo(static_cast<UINT>(band), &info);
      m_bSizingBand = FALSE;
    }
  } else {
    AdjustSize();
  }
  PositionButtons();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// Gives the window the size its buttons need, then tells whoever holds it: the dock row, the
// floating frame or the parent frame. A bar without a parent frame is left as it is.
void CKitToolBar::AdjustSize() {
  CFrameWnd* frame = KitGetParentFrame(this);
  if (!frame || !frame->GetSafeHwnd()) return;
  CWnd* parent = GetParent();
  const BOOL horz = IsHorizontal();
  // Must come before CalcFixedLayout, which wraps a floating bar to m_nMRUWidth, the value that
  // KeepFloatingRows may raise.
  if (horz && (GetBarStyle() & CBRS_SIZE_DYNAMIC) && parent == GetParentMiniFrame(TRUE) && m_nMRUWidth < kUnbounded)
    KeepFloatingRows();
  CSize size = CalcFixedLayout(GetParentDockBar() == nullptr, horz);
  CRect parentClient;
  parent->GetClientRect(parentClient);
  // A direction that comes back as kUnbounded is stretched: it takes the parent's client length,
  // limited by m_nMaxLength if that is set.
  const BOOL stretchedX = size.cx == kUnbounded, stretchedY = size.cy == kUnbounded;
  if (stretchedX) size.cx = m_nMaxLength > 0 ? std::min<int>(m_nMaxLength, parentClient.Width()) : parentClient.Width();
  if (stretchedY) size.cy = m_nMaxLength > 0 ? std::min<int>(m_nMaxLength, parentClient.Height()) : parentClient.Height();
  CRect window;
  GetWindowRect(window);
  if (CKitTabStrip* strip = KitTabStripOf(parent); strip != nullptr && !strip->GetWindowArea().IsRectEmpty()) {
    // A tab of a tab window fills the tab window's page.
    const CRect area = strip->GetWindowArea();
    SetWindowPos(nullptr, 0, 0, area.Width(), area.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if ((horz && !stretchedY && window.Height() != size.cy) || (!horz && !stretchedX && window.Width() != size.cx) ||
             window.IsRectEmpty()) {
    if (!m_bCustomizeMode) {
      CSize minimum;
      GetMinSize(minimum);
      size.cx = std::max(size.cx, minimum.cx);
      size.cy = std::max(size.cy, minimum.cy);
    }
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateLayoutRect();
  }
  CKitDockBar* dockBar = GetParentDockBar();
  CKitDockBarRow* row = GetDockBarRow();
  if (!IsFloating() && IsVisible() && dockBar != nullptr && row != nullptr) {
    // In a row the row takes the bar's new thickness. Along the row the
    // window keeps its length: while the toolbar is customized its full
    // length becomes its layout and the row gives it the room (the bars
    // after it move on, and it grows into the row's free length).
    CRect rowRect;
    row->GetWindowRect(rowRect);
    const int across = horz ? size.cy : size.cx;
    if ((horz ? rowRect.Height() : rowRect.Width()) != across) dockBar->ResizeRow(row, across, TRUE);
    if (m_bCustomizeMode) {
      UpdateLayoutRectWithOffset(size.cx, size.cy);
      row->FitBars(this);
    }
    frame->RecalcLayout();
    return;
  }
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE)); mini != nullptr && mini == parent) {
    // A floating toolbar's frame follows its buttons: it grows when one
    // comes or text labels show, and shrinks when one goes.
    mini->SizeToBar();
    mini->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else if (!IsKindOf(RUNTIME_CLASS(CKitDropDownToolBar))) {
    // A drop-down toolbar is left out here, so a change of its size does not make the frame lay
    // out its bars again.
    frame->RecalcLayout();
  }
}

// Doubles the remembered width until the buttons fit in the rows shown now: a width of 60 is tried
// as 60, 120, 240 and so on, up to kUnbounded. SizeToolBar then finds the narrowest width with the
// same number of rows, and that width is remembered.
void CKitToolBar::KeepFloatingRows() {
  // A floating bar keeps the rows it shows: a button more, or buttons made
  // wider by their labels, widen it rather than wrap it into more rows.
  int rows = 1;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button == m_pCustomizeButton) break;
    if (button->IsVisible() && button->m_bRowBreak) ++rows;
  }
  m_nMaxBtnHeight = CalcMaxButtonHeight();
  // Starts at 1 or more, because doubling 0 would not get anywhere and the loop would not end.
  int length = std::max(m_nMRUWidth, 1);
  while (length < kUnbounded && WrapButtons(length, kUnbounded, nullptr, -1, -1) > rows)
    length = std::min(kUnbounded, length * 2);
  if (length == m_nMRUWidth) return;
  SizeToolBar(length, FALSE);
  m_nMRUWidth = CalcSize(FALSE).cx;
}

// Shares the height left over by one row between the two borders, the odd pixel going to the top:
// 31 for a row of 22 leaves 9, so 4 below and 5 above. The frame's own borders are taken off
// first, 2 pixels for each edge.
void CKitToolBar::SetHeight(int cyHeight) {
  [[maybe_unused]] const int requested = cyHeight;  // for the trace only
  const DWORD style = GetBarStyle();
  if (style & CBRS_BORDER_TOP) cyHeight -= 2;
  if (style & CBRS_BORDER_BOTTOM) cyHeight -= 2;
  const int row = GetRowHeight();
  m_cyBottomBorder = (cyHeight - row) / 2;
  m_cyTopBorder = cyHeight - row - m_cyBottomBorder;
  if (m_cyTopBorder < 0) {
    TRACE("Warning: CKitToolBar::SetHeight(%d) is smaller than button.\n", requested);
    // A height too small for the row moves the whole shortage to the bottom, so the buttons keep
    // their place at the top. A height of 20 for a row of 22 gives -1 and -1, which becomes 0
    // above and -2 below.
    m_cyBottomBorder += m_cyTopBorder;
    m_cyTopBorder = 0;
  }
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// ---------------------------------------------------------------- painting

CFont* CKitToolBar::SelectDefaultFont(CDC* pDC) {
  if (IsDialogControl()) return pDC->SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  return pDC->SelectObject(&globalData.fontRegular);
}

void CKitToolBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

// Reports the background as erased, since DoPaint fills it itself. Erasing first would only make
// the bar flicker.
BOOL CKitToolBar::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

// Draws the background, then the buttons and separators that meet the clip area, then the
// selection frame and the drop mark. The image strips share one drawing state: exactly one strip
// is begun at a time, and "current" names the one that has to be ended.
void CKitToolBar::DoPaint(CDC* pDCPaint) {
  CRect clip;
  pDCPaint->GetClipBox(clip);
  const BOOL horz = IsHorzLayout();
  CKitMemDC memDC(*pDCPaint, this);
  CDC* pDC = &memDC.GetDC();
  CKitVisualManager* look = CKitVisualManager::GetInstance();
  CKitDockingLook* barLook = CKitDockingLook::GetInstance();
  CRect client;
  GetClientRect(client);
  // A transparent toolbar shows what its parent paints behind it.
  if (GetStyle() & TBSTYLE_TRANSPARENT)
    m_Impl.DrawParentBackground(pDC);
  else
    barLook->OnFillBarBackground(pDC, this, client, clip, FALSE);
  OnFillBackground(pDC);
  pDC->SetTextColor(globalData.clrBtnText);
  pDC->SetBkMode(TRANSPARENT);

  const BOOL large = !m_bMenuMode && m_bLargeIcons;
  // A locked bar draws from its own strips, other bars from the shared ones. The large strip is
  // used only if it holds images, so a bar without large images falls back to the normal ones.
  auto pick = [&](CKitToolBarImages& own, CKitToolBarImages& shared, CKitToolBarImages& ownLarge,
                  CKitToolBarImages& sharedLarge) -> CKitToolBarImages* {
    CKitToolBarImages& big = m_bLocked ? ownLarge : sharedLarge;
    if (large && big.GetCount() > 0) return &big;
    return m_bLocked ? &own : &shared;
  };
  CKitToolBarImages* normal = pick(m_OwnImages, m_GlobalImages, m_OwnLargeImages, m_GlobalLargeImages);
  CKitToolBarImages* cold = pick(m_OwnColdImages, m_GlobalColdImages, m_OwnLargeColdImages, m_GlobalLargeColdImages);
  CKitToolBarImages* disabled =
      pick(m_OwnDisabledImages, m_GlobalDisabledImages, m_OwnLargeDisabledImages, m_GlobalLargeDisabledImages);
  CKitToolBarImages* menu = m_bLocked ? &m_OwnMenuImages : &m_GlobalMenuImages;
  CKitToolBarImages* disabledMenu = m_bLocked ? &m_OwnDisabledMenuImages : &m_GlobalDisabledMenuImages;

  const BOOL drawImages = normal->IsValid();
  const BOOL fade = look->IsFadeInactiveImage();
  const CSize dest = m_bMenuMode ? m_sizeMenuImage : GetImageSize();
  CKitToolBarImages* current = normal;
  CKitImageDrawState ds;
  if (drawImages) {
    normal->SetTransparentColor(globalData.clrBtnFace);
    // If the first strip cannot be begun, nothing has been selected into the DC or changed in the
    // visual manager yet, so leaving here needs no cleanup.
    if (!normal->BeginDraw(ds, dest, fade)) return;
  }
  CFont* oldFont = horz ? SelectDefaultFont(pDC) : pDC->SelectObject(&globalData.fontVert);
  // Cold images already show the inactive look, and fading would be applied on top of it. The
  // setting belongs to the shared visual manager, so the value saved in "fade" is put back after
  // the loop.
  if (cold->GetCount() > 0) look->SetFadeInactiveImage(FALSE);

  const BOOL customize = m_bCustomizeMode && !m_bLocked;
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    CRect rect = button->Rect();
    if (!IsSeparator(button)) {
      CRect meet;
      if (!meet.IntersectRect(rect, clip) || !pDC->RectVisible(rect)) continue;
      const BOOL highlighted = IsButtonHighlighted(index);
      const BOOL isDisabled = (button->m_nStyle & TBBS_DISABLED) && !customize;
      BOOL useDisabled = FALSE;
      CKitToolBarImages* strip = current;
      if (drawImages) {
        // A disabled button takes the disabled strip if there is one. Otherwise a button at rest,
        // neither highlighted, pressed nor dropped down, takes the cold strip, and all others take
        // the normal one. useDisabled records that the image is already grey, so DrawButton does
        // not ask for graying again.
        auto ordinary = [&](BOOL withCold) {
          if (isDisabled && disabled->GetCount() > 0) {
            useDisabled = TRUE;
            return disabled;
          }
          if (withCold && !highlighted && !(button->m_nStyle & TBBS_PRESSED) && cold->GetCount() > 0 &&
              !button->IsDroppedDown())
            return cold;
          return normal;
        };
        // A user image is drawn only with a valid index and a strip loaded. Without them the strip
        // begun last stays in use.
        if (button->m_bUserImage) {
          strip = (button->m_iUserImage >= 0 && m_pUserImages) ? m_pUserImages : current;
        } else if (m_bMenuMode) {
          if (isDisabled && disabledMenu->GetCount() > 0) {
            strip = disabledMenu;
            useDisabled = TRUE;
          } else if (menu->GetCount() > 0) {
            strip = menu;
          } else {
            strip = ordinary(FALSE);
          }
        } else {
          strip = ordinary(TRUE);
        }
        // Strips are changed only when the next button needs another one, since each change ends
        // one drawing state and begins a new one.
        if (strip != current) {
          current->EndDraw(ds);
          strip->SetTransparentColor(globalData.clrBtnFace);
          strip->BeginDraw(ds, dest, fade);
          current = strip;
        }
      }
      DrawButton(pDC, button, drawImages ? current : nullptr, highlighted, useDisabled);
    } else {
      CRect separator;
      CalcSeparatorRect(button, separator, horz);
      CRect meet;
      if (meet.IntersectRect(separator, clip) && !button->IsHidden())
        DrawSeparator(pDC, separator, horz && !button->m_bRowBreak);
    }
  }
  // Buttons may have been removed since one was selected, so an index past the end is dropped
  // before it is used.
  if (m_iSelectedButton >= GetCount()) m_iSelectedButton = -1;
  if (customize && m_pSelectedToolBar == this && m_iSelectedButton >= 0) {
    CKitToolbarButton* selected = GetButton(m_iSelectedButton);
    if (selected && selected->CanBeStored()) {
      CRect rect = selected->Rect();
      // A button that hosts a control window gets its frame one pixel higher at the top and the
      // bottom than the button itself.
      if (selected->GetHwnd()) rect.InflateRect(0, 1);
      pDC->Draw3dRect(rect, globalData.clrBtnText, globalData.clrBtnText);
      rect.DeflateRect(1, 1);
      pDC->Draw3dRect(rect, globalData.clrBtnText, globalData.clrBtnText);
    }
  }
  pDC->SelectObject(oldFont);
  if (drawImages) current->EndDraw(ds);
  look->SetFadeInactiveImage(fade);
  // Comes last, so that the drop mark lies over the buttons.
  if (m_iDropIndex >= 0) DrawDropMark(pDC);
}

BOOL CKitToolBar::DrawButton(CDC* pDC, CKitToolbarButton* pButton, CKitToolBarImages* pImages, BOOL bHighlighted,
                             BOOL bDrawDisabledImages) {
  if (!pButton->IsVisible() || pButton->IsHidden() || !pDC->RectVisible(pButton->Rect())) return TRUE;
  const BOOL customize = m_bCustomizeMode && !m_bAltCustomizing && !m_bLocked;
  pButton->OnDraw(pDC, pButton->Rect(), pImages, IsHorzLayout(), customize, bHighlighted, m_bShowHotBorder,
                  m_bGrayDisabledButtons && !bDrawDisabledImages);
  return TRUE;
}

void CKitToolBar::DrawSeparator(CDC* pDC, const CRect& rect, BOOL bHorz) {
  CKitDockingLook::GetInstance()->OnDrawSeparator(pDC, this, rect, bHorz);
}

void CKitToolBar::CalcSeparatorRect(CKitToolbarButton* pButton, CRect& rectSeparator, BOOL bHorz) {
  rectSeparator = pButton->Rect();
  // A separator that ends a row becomes a line over the full width in the gap below that row: with
  // the row's bottom at 22 it covers 22 to 27. Its button keeps its own rectangle, which is what
  // hit testing uses.
  if (pButton->m_bRowBreak && bHorz) {
    CRect client;
    GetClientRect(client);
    rectSeparator = CRect(client.left, pButton->Rect().bottom, client.right, pButton->Rect().bottom + kRowGap);
  }
}

// While a button is pressed only that button can be highlighted, even with the mouse over another
// one. In menu mode the hot button alone counts. In customize mode an unlocked bar shows no
// highlight.
BOOL CKitToolBar::IsButtonHighlighted(int nIndex) const {
  if (m_bCustomizeMode && !m_bLocked) return FALSE;
  if (m_bMenuMode) return nIndex >= 0 && nIndex == m_iHotButton;
  return nIndex >= 0 && (nIndex == m_iHotButton || nIndex == m_iPressedButton) &&
         (m_iPressedButton < 0 || nIndex == m_iPressedButton);
}

void CKitToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  *lpRect = button ? button->Rect() : CRect(0, 0, 0, 0);
}

void CKitToolBar::GetInvalidateItemRect(int nIndex, LPRECT lpRect) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  *lpRect = button ? button->GetInvalidateRect() : CRect(0, 0, 0, 0);
}

// Returns -1 for empty space as well as for a separator. The mouse code treats both alike, so a
// bar can be dragged by its separators too.
int CKitToolBar::HitTest(CPoint point) {
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button->Rect().PtInRect(point) && !button->IsHidden()) return IsSeparator(button) ? -1 : index;
  }
  return -1;
}

void CKitToolBar::OnNcCalcSize(BOOL /*bCalcValidRects*/, NCCALCSIZE_PARAMS* lpncsp) {
  // The borders and the gripper are the non-client area.
  RECT& rect = lpncsp->rgrc[0];
  m_Impl.CalcNcSize(rect);
  // A window smaller than its borders would give a client area with its edges crossed. It is made
  // empty instead.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
}

void CKitToolBar::OnNcPaint() { m_Impl.DrawNcArea(); }

// The whole window, gripper and borders included, reports itself as client area. So presses on the
// gripper arrive at OnLButtonDown like those on buttons, and there HitTest finds no button and the
// press goes on to the base class.
LRESULT CKitToolBar::OnNcHitTest(CPoint /*point*/) { return HTCLIENT; }

void CKitToolBar::OnSize(UINT nType, int cx, int cy) {
  CKitBaseToolBar::OnSize(nType, cx, cy);
  // A size change while customizing ends an open menu or a button resize, since the positions they
  // started from no longer hold.
  if (m_bCustomizeMode && !m_bLocked) OnCancelMode();
  PositionButtons();
  // A floating toolbar's frame is neither restored, minimized nor
  // maximized; it is closed only when the toolbar can be.
  if (!IsFloating()) return;
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE));
  if (mini == nullptr || !mini->GetSafeHwnd()) return;
  if (CMenu* system = mini->GetSystemMenu(FALSE); system != nullptr && system->GetSafeHmenu() != nullptr) {
    for (UINT command : {SC_RESTORE, SC_MINIMIZE, SC_MAXIMIZE}) system->DeleteMenu(command, MF_BYCOMMAND);
    if (!CanBeClosed()) system->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
}

void CKitToolBar::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  CKitBaseToolBar::OnWindowPosChanging(lpwndpos);
  // The rebar moves its bands' bars: the band learns the bar's sizes again
  // (not while the bar itself gives them, nor before it is in a band).
  if (!m_bSizingBand && BandInReBar() >= 0) AdjustLayout();
}

// Returns -1 without a window, outside a rebar, and also while the rebar has no band for this bar
// yet. OnWindowPosChanging relies on the last case to stay idle until the band is there.
int CKitToolBar::BandInReBar() const {
  auto* rebar = GetSafeHwnd() ? DYNAMIC_DOWNCAST(CKitReBar, GetParent()) : nullptr;
  if (rebar == nullptr) return -1;
  const CKitReBarCtrlView control = rebar->GetReBarCtrl();
  const UINT count = control.GetBandCount();
  for (UINT band = 0; band < count; ++band) {
    REBARBANDINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILD;
    if (control.GetBandInfo(band, &info) && info.hwndChild == GetSafeHwnd()) return static_cast<int>(band);
  }
  return -1;
}

void CKitToolBar::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CKitBaseToolBar::OnWindowPosChanged(lpwndpos);
  CRect window;
  GetWindowRect(window);
  // Redraws when the bar has grown past its last size, because the newly uncovered part has not
  // been painted. Within a rebar it redraws on each change.
  if (window.Width() > m_sizeLast.cx || window.Height() > m_sizeLast.cy ||
      DYNAMIC_DOWNCAST(CKitReBar, GetParent()) != nullptr)
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  m_sizeLast = window.Size();
}

void CKitToolBar::OnGlobalFontsChanged() {
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;)
    static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos))->OnGlobalFontsChanged();
}

void CKitToolBar::OnSettingChange(UINT uFlags, LPCSTR lpszSection) {
  CKitBaseToolBar::OnSettingChange(uFlags, lpszSection);
  if (uFlags == SPI_SETNONCLIENTMETRICS) {
    // The fonts come first: row heights and button widths are measured with them.
    globalData.UpdateFonts();
    AdjustLayout();
  }
}

HBRUSH CKitToolBar::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CKitBaseToolBar::OnCtlColor(pDC, pWnd, nCtlColor);
  if (!m_bCustomizeMode || m_bLocked || !pWnd) return brush;
  // Buttons that host a control colour it themselves while toolbars are customized.
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button->IsOwnerOf(pWnd->GetSafeHwnd())) {
      HBRUSH own = button->OnCtlColor(pDC, nCtlColor);
      return own ? own : brush;
    }
  }
  return brush;
}

// ---------------------------------------------------------------- creation and mouse

int CKitToolBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitBaseToolBar::OnCreate(lpCreateStruct) == -1) return -1;
  // The cursors every bar shares: the framework's two sizing cursors (the
  // left-right one resizes a button) and the system's move cursor.
  if (globalData.hcurSizeHorz == nullptr || globalData.hcurSizeVert == nullptr) {
    CKitLocalResource framework;
    if (globalData.hcurSizeHorz == nullptr)
      globalData.hcurSizeHorz = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(30980));
    if (globalData.hcurSizeVert == nullptr)
      globalData.hcurSizeVert = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(30981));
  }
  if (globalData.hcurSizeAll == nullptr) globalData.hcurSizeAll = ::LoadCursor(nullptr, IDC_SIZEALL);
  if (CFrameWnd* top = KitGetParentFrame(this))
    CKitToolBarImages::EnableMirroring((top->GetExStyle() & WS_EX_LAYOUTRTL) != 0);
  if (m_wndToolTip.Create(nullptr, TTS_ALWAYSTIP)) {
    m_wndToolTip.Activate(TRUE);
    // A width of -1 means that no limit was set, and the tooltip control keeps its own.
    if (globalData.nMaxToolTipWidth != -1) m_wndToolTip.SetMaxTipWidth(globalData.nMaxToolTipWidth);
  }
  // The list lets SetHelpMode reach all toolbars. OnDestroy takes the bar out again, so the list
  // holds no bar whose window is gone.
  GetAllToolbars().AddTail(this);
  if (m_penDropMark.GetSafeHandle() == nullptr) m_penDropMark.CreatePen(PS_SOLID, 1, globalData.clrBtnText);
  // Buttons are dropped on toolbars in customize mode; without OLE on the
  // thread the bar simply takes no drops.
  m_DropTarget.Register(this);
  return 0;
}

BOOL CKitToolBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_bResizingButton) {
    ::SetCursor(globalData.hcurSizeHorz);
    return TRUE;
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // In customize mode the right edge of the selected button, when it can
  // be resized (a combo or edit box), takes the resize cursor.
  if (m_bCustomizeMode && !m_bLocked && m_pSelectedToolBar == this) {
    const CKitToolbarButton* selected = GetButton(m_iSelectedButton);
    // The grip is the strip within 6 pixels of the button's right edge, and only the part inside
    // the button.
    if (selected != nullptr && selected->IsResizable() && selected->Rect().PtInRect(cursor) &&
        std::abs(cursor.x - selected->Rect().right) <= 6) {
      ::SetCursor(globalData.hcurSizeHorz);
      return TRUE;
    }
  }
  // The gripper moves the bar.
  CRect gripper;
  m_Impl.CalcGripperRect(gripper, TRUE);
  if (!gripper.IsRectEmpty() && gripper.PtInRect(cursor) && CKitPopupMenu::GetActiveMenu() == nullptr) {
    ::SetCursor(globalData.hcurSizeAll);
    return TRUE;
  }
  return CKitBaseToolBar::OnSetCursor(pWnd, nHitTest, message);
}

void CKitToolBar::OnDestroy() {
  // The drop target and the tooltip window are taken down while the bar's window still exists. The
  // static pointers and the list entry follow, so that no other toolbar or hook reaches this one
  // later.
  m_DropTarget.Revoke();
  if (m_wndToolTip.GetSafeHwnd()) m_wndToolTip.DestroyWindow();
  CKitBaseToolBar::OnDestroy();
  if (m_pSelectedToolBar == this) m_pSelectedToolBar = nullptr;
  if (m_pLastHookedToolBar == this) m_pLastHookedToolBar = nullptr;
  if (POSITION pos = GetAllToolbars().Find(this)) GetAllToolbars().RemoveAt(pos);
}

void CKitToolBar::OnResetPrompt() {
  CString name;
  if (GetSafeHwnd()) GetWindowText(name);
  name.Trim();
  CString format;
  {
    // The braces end the framework's resource scope before the message box opens. Each text falls
    // back to a literal if its string resource is missing.
    CKitLocalResource framework;
    if (name.IsEmpty() && !name.LoadString(16104)) name = "<Untitled>";
    if (!format.LoadString(16111)) format = "All your changes will be lost! Do you really want to reset the toolbar '%s'?";
  }
  CString prompt;
  prompt.Format(format, static_cast<LPCTSTR>(name));
  if (AfxMessageBox(prompt, MB_OKCANCEL | MB_ICONWARNING) == IDOK) RestoreOriginalState();
}

LRESULT CKitToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT resetPrompt = ::RegisterWindowMessage("DIRIRAREVI_RESETRPROMPT");
  if (message == resetPrompt) {
    OnResetPrompt();
    return 0;
  }
  if (message == WM_IDLEUPDATECMDUI) {
    // The target need not be a frame. For any other window the cast gives null, and OnUpdateCmdUI
    // then asks GetCommandTarget for the target itself.
    if (CWnd* target = GetCommandTarget()) {
      OnUpdateCmdUI(DYNAMIC_DOWNCAST(CFrameWnd, target), static_cast<BOOL>(wParam));
    }
    return 0;
  }
  if (message == WM_SHOWWINDOW) {
    // The base class handles the message first, so the window has changed its visibility by the
    // time the customization sheet is told.
    const LRESULT result = CKitBaseToolBar::WindowProc(message, wParam, lParam);
    // The open customization sheet keeps its check marks in step; a hidden
    // toolbar gives up the selected button.
    if (m_bCustomizeMode && !m_bLocked) {
      if (CKitCustomizeSheetLink* sheet = CKitCustomizeSheetLink::Get()) sheet->ShowToolBar(this, wParam != 0);
      if (wParam == 0 && m_pSelectedToolBar == this) {
        m_pSelectedToolBar = nullptr;
        const int old = m_iSelectedButton;
        m_iSelectedButton = -1;
        InvalidateButton(old);
      }
    }
    return result;
  }
  return CKitBaseToolBar::WindowProc(message, wParam, lParam);
}

// An owner set explicitly wins while its window exists. A handle whose window is gone is passed
// over, and the base class decides.
CWnd* CKitToolBar::GetOwner() const {
  if (m_hwndOwner && ::IsWindow(m_hwndOwner)) return CWnd::FromHandle(m_hwndOwner);
  return GetSafeHwnd() ? CKitBaseToolBar::GetOwner() : nullptr;
}

CWnd* CKitToolBar::GetCommandTarget() const {
  CWnd* owner = GetOwner();
  if (!owner || (m_bRouteCommandsViaFrame && !owner->IsFrameWnd()))
    return KitGetParentFrame(const_cast<CKitToolBar*>(this));
  return owner;
}

// Turns a command into the id of its prompt string. System commands come in steps of 16, so 0xF060
// becomes 0xEF00 + 6 = 0xEF06. The two special values are tested first, because as unsigned
// numbers they would also pass the last test. In help mode the prompt is left alone.
void CKitToolBar::ShowCommandMessageString(UINT uiCmdId) {
  if (IsHelpMode()) return;
  if (uiCmdId == (UINT)-1 || uiCmdId == (UINT)-20)
    uiCmdId = AFX_IDS_IDLEMESSAGE;
  else if (uiCmdId >= 0xF000 && uiCmdId <= 0xF1EF)
    uiCmdId = 0xEF00 + (uiCmdId - 0xF000) / 16;
  else if (uiCmdId > 0xFEFF)
    uiCmdId = 0xEF1F;
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, uiCmdId);
}

namespace {

void SendIdlePrompt(const CKitToolBar& bar) {
  if (CKitToolBar::IsHelpMode()) return;
  if (CWnd* owner = bar.GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
}

// The state changes the command target asks for, applied to one button.
class COldToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    // CCmdUI::DoUpdate reads this flag to see whether a handler has set the state. Without it, a
    // command could be enabled or disabled again by the default rule.
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CKitToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
    if (!bOn) style |= TBBS_DISABLED;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
  }
  void SetCheck(int nCheck) override {
    // Values above 2 count as checked. TBBS_CHECKBOX is added whatever the value, and it is what
    // makes ReleaseButton toggle the check when the button is clicked.
    if (nCheck > 2) nCheck = 1;
    auto* bar = static_cast<CKitToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (nCheck == 1) style |= TBBS_CHECKED;
    if (nCheck == 2) style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  void SetRadio(BOOL bOn) override {
    SetCheck(bOn ? 1 : 0);
    auto* bar = static_cast<CKitToolBar*>(m_pOther);
    if (CKitToolbarButton* button = bar->GetButton(static_cast<int>(m_nIndex))) button->SetRadio();
  }
  void SetText(LPCSTR lpszText) override {
    auto* bar = static_cast<CKitToolBar*>(m_pOther);
    CKitToolbarButton* button = bar->GetButton(static_cast<int>(m_nIndex));
    if (!button || !lpszText) return;
    CString text(lpszText);
    // Only the part before the tab is the label; the rest names the shortcut, so "Undo\tCtrl+Z"
    // counts as "Undo". The comparison matters because updates run again and again in idle time,
    // and without it each one would lay out the bar anew.
    if (text.Find('\t') >= 0) text = text.Left(text.Find('\t'));
    CString current = button->m_strText;
    if (current.Find('\t') >= 0) current = current.Left(current.Find('\t'));
    if (text == current) return;
    button->m_strText = text;
    bar->AdjustLayout();
  }
};

// Leaves out what has no command state to ask for: separators, buttons without an id, system
// commands, and ids from 0xFF00 up, which include -1.
bool SkipsCmdUI(const CKitToolbarButton* button) {
  const UINT id = button->m_nID;
  return (button->m_nStyle & TBBS_SEPARATOR) || id == 0 || (id >= 0xF000 && id <= 0xF1EF) || id >= 0xFF00;
}

}  // namespace

void CKitToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateCmdUIFrom(pTarget ? static_cast<CCmdTarget*>(pTarget) : GetCommandTarget(), bDisableIfNoHndler);
}

void CKitToolBar::UpdateCmdUIFrom(CCmdTarget* target, BOOL bDisableIfNoHndler) {
  if (!target) return;
  COldToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    CKitToolbarButton* button = GetButton(static_cast<int>(state.m_nIndex));
    // A handler may remove buttons while the loop runs, whereas m_nIndexMax was taken before it. A
    // missing button ends the update.
    if (!button) return;
    if (SkipsCmdUI(button)) continue;
    state.m_nID = button->m_nID;
    // A user tool runs without a handler of its own: it is never disabled for want of one.
    const BOOL tool = tools != nullptr && tools->IsUserToolCmd(button->m_nID);
    state.DoUpdate(target, tool ? FALSE : bDisableIfNoHndler);
  }
  UpdateDialogControls(target, bDisableIfNoHndler && m_bDisableControlsIfNoHandler);
}

// Brings one button up to date at once instead of waiting for idle time. Presses and releases use
// it, so that they act on the command's state at that moment.
void CKitToolBar::UpdateButtonCmdUI(int iButton) {
  CKitToolbarButton* button = GetButton(iButton);
  CWnd* target = GetCommandTarget();
  if (!button || !target || SkipsCmdUI(button)) return;
  COldToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndex = static_cast<UINT>(iButton);
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  state.m_nID = button->m_nID;
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, target);
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  const BOOL tool = tools != nullptr && tools->IsUserToolCmd(button->m_nID);
  // Whether a command without a handler is disabled follows the frame's m_bAutoMenuEnable. With a
  // target that is no frame, or for a user tool, the button is left enabled.
  state.DoUpdate(target, frame && !tool ? frame->m_bAutoMenuEnable : FALSE);
}

void CKitToolBar::AddCommandUsage(UINT uiCommand) {
  CCmdUsageCount::Get().AddCmd(uiCommand);
}

// A press takes one of three ways: beside the buttons it goes to the base class, in customize mode
// or with Alt held it goes to CustomizePress, and otherwise it presses the button. In the last
// case either OnClick handles it at once, or the mouse is captured and ReleaseButton finishes the
// click.
void CKitToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
  const int hit = HitTest(point);
  // The selection moves to this bar, so the former owner drops its selected button and repaints
  // it.
  if (m_bCustomizeMode && m_pSelectedToolBar != this) {
    if (m_pSelectedToolBar) {
      const int old = m_pSelectedToolBar->m_iSelectedButton;
      m_pSelectedToolBar->m_iSelectedButton = -1;
      m_pSelectedToolBar->InvalidateButton(old);
    }
    m_pSelectedToolBar = this;
  }
  if (hit < 0) {
    m_iPressedButton = -1;
    if (m_bCustomizeMode && !m_bLocked) {
      const int old = m_iSelectedButton;
      m_iSelectedButton = -1;
      InvalidateButton(old);
      UpdateWindow();
      OpenMenuButton(-1);
    }
    if (CanFloat()) ::SetCursor(globalData.hcurSizeAll);
    CKitControlBar::OnLButtonDown(nFlags, point);
    return;
  }
  // Alt counts only outside customize mode and on a bar that allows it. The high bit of the key
  // state tells that the key is down now.
  m_bAltCustomizing = m_bAltCustomization && AllowsAltCustomization() && !m_bCustomizeMode &&
                      (::GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
  if ((m_bCustomizeMode || m_bAltCustomizing) && !m_bLocked) {
    CustomizePress(nFlags, point, hit);
    return;
  }
  m_iPressedButton = hit;
  UpdateButtonCmdUI(hit);
  CKitToolbarButton* button = GetButton(hit);
  // A disabled button is not pressed; a drop-down group's button still is,
  // so that its group opens.
  if (!button || ((button->m_nStyle & TBBS_DISABLED) && !button->IsKindOf(RUNTIME_CLASS(CKitDropDownToolbarButton)))) {
    m_iPressedButton = -1;
    EndAltPress();
    return;
  }
  button->m_nStyle |= TBBS_PRESSED;
  InvalidateButton(hit);
  UpdateWindow();
  ShowCommandMessageString(button->m_nID);
  if (button->OnClick(this, FALSE)) {
    // OnClick may have removed the button from the bar. Its style is touched only if the bar still
    // holds it.
    if (ButtonToIndex(button) >= 0) button->m_nStyle &= ~TBBS_PRESSED;
    m_iPressedButton = m_iHotButton = -1;
    OpenMenuButton(-1);
    InvalidateButton(ButtonToIndex(button));
    UpdateWindow();
  } else {
    // With the capture the release arrives even when it happens outside the bar. The window that
    // had the capture before is kept, so ReleaseButton and OnCancelMode can give it back.
    m_pPrevCaptureWnd = SetCapture();
  }
  EndAltPress();
}

void CKitToolBar::EndAltPress() {
  // Alt held over a toolbar that takes no Alt-drag (a locked one): the
  // mode the press began goes again.
  if (!m_bAltCustomizing) return;
  m_bAltCustomizing = FALSE;
  SetCustomizeMode(FALSE);
  RedrawAll();
}

// Follows the mouse and keeps the hot button, the prompt, the look of a pressed button and an open
// menu in step with it. "hit" is the button under the mouse, while m_iHotButton may differ from it
// because disabled buttons and separators do not become hot.
void CKitToolBar::OnMouseMove(UINT nFlags, CPoint point) {
  if (IsInDragMode()) {
    CKitControlBar::OnMouseMove(nFlags, point);
    return;
  }
  if (m_bCustomizeMode && !m_bLocked) {
    if (m_bResizingButton) TrackResize(point);
    return;
  }
  // Moves to the same point are dropped. Code that wants the state worked out again, such as
  // ReleaseButton, first sets m_ptLastMouse to (-1, -1).
  if (point == m_ptLastMouse) return;
  m_ptLastMouse = point;
  const int oldHot = m_iHotButton;
  const int hit = HitTest(point);
  m_iHotButton = hit;
  if (CKitToolbarMenuButton* open = GetDroppedDownMenu(); open && open->IsExclusive()) {
    // While an exclusive menu is open the old hot button stays, so the mouse cannot pull the menu
    // bar to another button.
    m_iHotButton = oldHot;
    return;
  }
  if (m_bFocusTracking && hit < 0 && ::GetFocus() == GetSafeHwnd()) {
    m_iHotButton = oldHot;
    return;
  }
  CKitToolbarButton* hot = GetButton(m_iHotButton);
  if (hot && (IsSeparator(hot) || ((hot->m_nStyle & TBBS_DISABLED) && !AllowHighlightDisabled()))) m_iHotButton = -1;
  if (m_bMenuMode && m_iHotButton < 0 && hit >= 0 && hit != m_iAccHotButton && globalData.IsAccessibilitySupport()) {
    m_iAccHotButton = hit;
    SetTimer(kAccTimer, 500, nullptr);
  }
  // One leave request is enough until OnMouseLeave clears the flag again.
  if (!m_bMouseTracked) {
    m_bMouseTracked = TRUE;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), HOVER_DEFAULT};
    TrackMouse(&track);
  }
  // Compares "hit" and not the hot button, so a disabled button shows its prompt as well. While
  // one button is pressed the others show none, except in menu mode.
  if (hit != oldHot) {
    const BOOL somePressed = m_iPressedButton >= 0;
    if (hit < 0 || (!m_bMenuMode && somePressed && hit != m_iPressedButton)) {
      if ((!somePressed || (m_bMenuMode && hit < 0))) SendIdlePrompt(*this);
    } else if (CKitToolbarButton* button = GetButton(hit)) {
      ShowCommandMessageString(button->m_nID);
    }
  }
  if (m_iHotButton != oldHot) {
    BOOL invalidated = FALSE;
    if (CKitToolbarButton* pressed = GetButton(m_iPressedButton)) {
      // The pressed look follows the mouse: sliding off the button lets it up, and sliding back
      // presses it again. m_iPressedButton keeps its value throughout.
      const UINT style = m_iHotButton == m_iPressedButton ? (pressed->m_nStyle | TBBS_PRESSED)
                                                          : (pressed->m_nStyle & ~TBBS_PRESSED);
      if (style != pressed->m_nStyle) SetButtonStyle(m_iPressedButton, style);
    }
    // With a button pressed, only that one changes its look outside menu mode, so no other button
    // needs repainting.
    if (oldHot >= 0 && (m_bMenuMode || m_iPressedButton < 0 || oldHot == m_iPressedButton)) {
      InvalidateButton(oldHot);
      invalidated = TRUE;
    }
    if (m_iHotButton >= 0 && (m_bMenuMode || m_iPressedButton < 0 || m_iHotButton == m_iPressedButton)) {
      InvalidateButton(m_iHotButton);
      invalidated = TRUE;
      if (globalData.IsAccessibilitySupport() && hit != m_iAccHotButton) {
        m_iAccHotButton = hit;
        KillTimer(kAccTimer);
        auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(m_iHotButton));
        SetTimer(kAccTimer, menuButton && menuButton->IsDroppedDown() ? 1300 : 500, nullptr);
      }
    }
    // Takes an open menu along to the button now under the mouse. With no menu open this only
    // records the index.
    OpenMenuButton(m_iHotButton);
    if (invalidated) UpdateWindow();
  }
  CKitControlBar::OnMouseMove(nFlags, point);
}

void CKitToolBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bResizingButton) {
    EndResize(point, TRUE);
    if (m_bCustomizeMode) CKitControlBar::OnLButtonUp(nFlags, point);
    return;
  }
  if ((m_bCustomizeMode && !m_bLocked) || IsInDragMode()) {
    CKitControlBar::OnLButtonUp(nFlags, point);
    return;
  }
  // No button was pressed on this bar. A release over a button is ignored, while one beside the
  // buttons goes to the base class, and then the hot button is worked out for the new position.
  if (m_iPressedButton < 0) {
    if (HitTest(point) >= 0) return;
    CKitControlBar::OnLButtonUp(nFlags, point);
    m_ptLastMouse = CPoint(-1, -1);
    OnMouseMove(0, point);
    return;
  }
  ReleaseButton(point);
}

void CKitToolBar::ReleaseButton(CPoint point) {
  // The command may destroy the toolbar: what happens after it is sent
  // works from a handle and a flag kept on the stack.
  const HWND hwnd = GetSafeHwnd();
  ::ReleaseCapture();
  // The capture returns to the window that had it before the press, provided that window still
  // exists.
  if (m_pPrevCaptureWnd && ::IsWindow(m_pPrevCaptureWnd->GetSafeHwnd())) m_pPrevCaptureWnd->SetCapture();
  m_pPrevCaptureWnd = nullptr;
  const int pressed = m_iPressedButton;
  m_iHotButton = HitTest(point);
  CKitToolbarButton* button = GetButton(pressed);
  if (!button) {
    m_iPressedButton = -1;
    return;
  }
  UINT style = button->m_nStyle & ~TBBS_PRESSED;
  UINT command = 0;
  // The command runs only if the mouse is released over the button that was pressed. Its state is
  // brought up to date first, so a command that has become disabled meanwhile is not sent.
  if (m_iHotButton == pressed) {
    UpdateButtonCmdUI(pressed);
    style = button->m_nStyle & ~TBBS_PRESSED;
    if (!(style & TBBS_DISABLED)) {
      command = button->m_nID;
      if (style & TBBS_CHECKBOX) {
        // A check box loses its undecided state and then flips: unchecked becomes checked and the
        // reverse. The new style is applied after the command has run.
        style &= ~TBBS_INDETERMINATE;
        style ^= TBBS_CHECKED;
      }
    }
  }
  SendIdlePrompt(*this);
  // Cleared before the command is sent, so code that runs within it, a dialog for instance, finds
  // no button pressed or hot.
  m_iPressedButton = m_iHotButton = -1;
  // The focus goes back before the command as well, so the command works on the window the user
  // was in.
  RestoreFocus();
  if (HitTest(point) == pressed && !InterceptButtonCommand(button) && command != 0 && command != (UINT)-1) {
    InvalidateButton(pressed);
    UpdateWindow();
    AddCommandUsage(command);
    if (!button->OnClickUp()) {
      // A user tool's command starts its program; any other goes to the owner.
      CKitUserToolsLink* tools = CKitUserToolsLink::Get();
      if (tools == nullptr || !tools->InvokeTool(command)) {
        if (CWnd* owner = GetOwner()) owner->SendMessage(WM_COMMAND, command);
      }
    }
  }
  // The pointer is compared with the window found for the saved handle before any member is used.
  // The index is checked too, because the command may have removed buttons.
  if (!::IsWindow(hwnd) || CWnd::FromHandlePermanent(hwnd) != this || pressed >= GetCount()) return;
  SetButtonStyle(pressed, style);
  // Lets the command target correct the check state set just above, which was only a guess at what
  // the command would do.
  UpdateButtonCmdUI(pressed);
  InvalidateButton(pressed);
  UpdateWindow();
  m_ptLastMouse = CPoint(-1, -1);
  OnMouseMove(0, point);
}

void CKitToolBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  const int hit = HitTest(point);
  if (hit < 0) {
    CKitControlBar::OnLButtonDblClk(nFlags, point);
    return;
  }
  CKitToolbarButton* button = GetButton(hit);
  if (button) button->OnDblClk(this);
  // The system-menu icon's double click closes the child; no press follows.
  if (button && button->IsKindOf(RUNTIME_CLASS(CKitToolbarSystemMenuButton))) return;
  // The second press of a double click counts as an ordinary press, so fast repeated clicks on a
  // button are not lost.
  OnLButtonDown(nFlags, point);
}

// Abandons whatever is under way: a button resize, a press with its capture, and an open menu. No
// command is sent. Escape during a resize, a size change while customizing and the end of help
// mode all come through here.
void CKitToolBar::OnCancelMode() {
  CKitControlBar::OnCancelMode();
  if (m_bResizingButton) EndResize(CPoint(0, 0), FALSE);
  if (CKitToolbarButton* pressed = GetButton(m_iPressedButton)) {
    pressed->m_nStyle &= ~TBBS_PRESSED;
    // The capture is given up only if this bar holds it, since another window may have taken it
    // since the press.
    if (::GetCapture() == GetSafeHwnd()) {
      ::ReleaseCapture();
      if (m_pPrevCaptureWnd && ::IsWindow(m_pPrevCaptureWnd->GetSafeHwnd())) m_pPrevCaptureWnd->SetCapture();
      m_pPrevCaptureWnd = nullptr;
    }
  }
  m_iPressedButton = m_iHotButton = -1;
  OpenMenuButton(-1);
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;)
    static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos))->OnCancelMode();
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

LRESULT CKitToolBar::OnMouseLeave(WPARAM, LPARAM) {
  if (IsHelpMode()) return 0;
  if (m_bMenuMode && !m_bCustomizeMode && GetDroppedDownMenu()) return 0;
  m_bMouseTracked = FALSE;
  // The point is forgotten, so coming back at the very same place counts as a move.
  m_ptLastMouse = CPoint(-1, -1);
  if (m_iHotButton < 0) {
    ShowCommandMessageString((UINT)-1);
    return 0;
  }
  // A toolbar with the keyboard keeps its hot button; a toolbar in a tab
  // window does while the tab window or the window holding it has it.
  const HWND focus = ::GetFocus();
  if (focus != nullptr && focus == GetSafeHwnd()) return 0;
  if (CWnd* parent = GetParent(); focus != nullptr && KitTabStripOf(parent) != nullptr &&
                                  (focus == parent->GetSafeHwnd() || focus == ::GetParent(parent->GetSafeHwnd())))
    return 0;
  const int oldHot = m_iHotButton;
  m_iHotButton = -1;
  OpenMenuButton(-1);
  InvalidateButton(oldHot);
  UpdateWindow();
  auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(oldHot));
  // While the button's menu is down the idle prompt is not sent, as it would replace the prompt
  // belonging to the menu.
  if (!menuButton || !menuButton->IsDroppedDown()) SendIdlePrompt(*this);
  return 0;
}

void CKitToolBar::OnSetFocus(CWnd* pOldWnd) {
  // The window to give the keyboard back to; a toolbar in a tab window
  // leaves that to the tab window.
  if (m_bFocusTracking && pOldWnd && !pOldWnd->IsKindOf(RUNTIME_CLASS(CKitToolBar)) &&
      !DYNAMIC_DOWNCAST(CKitToolBar, pOldWnd->GetParent()) && KitTabStripOf(GetParent()) == nullptr)
    m_hwndSavedFocus = pOldWnd->GetSafeHwnd();
}

void CKitToolBar::OnKillFocus(CWnd* pNewWnd) {
  if (m_bCustomizeMode) return;
  auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, pNewWnd);
  // The focus went to a popup that one of this bar's own buttons opened, so the bar keeps its hot
  // button.
  if (popup && popup->GetParentButton() && popup->GetParentButton()->GetParentWnd() == this) return;
  ReleasePressedButton();
}

void CKitToolBar::ReleasePressedButton() {
  if (CKitToolbarButton* hot = GetButton(m_iHotButton)) {
    (void)hot;
    const int old = m_iHotButton;
    m_iDroppedDownButton = m_iHotButton = -1;
    InvalidateButton(old);
    UpdateWindow();
    SendIdlePrompt(*this);
  }
  RestoreFocus();
}

// Works once: the saved handle is cleared afterwards, so a second call does not move the focus
// again. A window that has gone in the meantime is skipped.
void CKitToolBar::RestoreFocus() {
  if (m_hwndSavedFocus && ::IsWindow(m_hwndSavedFocus)) ::SetFocus(m_hwndSavedFocus);
  m_hwndSavedFocus = nullptr;
}

void CKitToolBar::OnSysColorChange() {
  // The colours are read anew before anything is told of them, because the painting code takes
  // them from globalData.
  globalData.UpdateSysColors();
  CKitVisualManager::GetInstance()->OnUpdateSystemColors();
  for (CKitToolBarImages* strip : {&m_GlobalImages, &m_GlobalColdImages, &m_GlobalDisabledImages, &m_GlobalMenuImages,
                                   &m_GlobalDisabledMenuImages, &m_GlobalLargeImages, &m_GlobalLargeColdImages,
                                   &m_GlobalLargeDisabledImages, &m_OwnImages, &m_OwnColdImages,
                                   &m_OwnDisabledImages, &m_OwnLargeImages, &m_OwnLargeColdImages,
                                   &m_OwnLargeDisabledImages, &m_OwnMenuImages, &m_OwnDisabledMenuImages})
    strip->OnSysColorChange();
  if (m_pUserImages) m_pUserImages->OnSysColorChange();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// ---------------------------------------------------------------- keyboard and menu buttons

void CKitToolBar::RebuildMnemonics() {
  m_mapMnemonics.RemoveAll();
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (IsSeparator(button) || button->m_strText.IsEmpty()) continue;
    const int amp = button->m_strText.Find('&');
    if (amp < 0 || amp == button->m_strText.GetLength() - 1) continue;
    // The whole character after the marker, folded to upper case in ASCII.
    const unsigned char c = static_cast<unsigned char>(button->m_strText[amp + 1]);
    UINT key = c;
    // For a UTF-8 character the lead byte gives the length, and its bytes are packed into one
    // number, so the two bytes 0xC3 0xA9 become 0xC3A9. The loop also stops at the end of the
    // text, in case the sequence is cut short. Case folding is done for ASCII letters only.
    if (c >= 0x80) {
      const CString rest = button->m_strText.Mid(amp + 1);
      const int len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
      key = 0;
      for (int i = 0; i < len && i < rest.GetLength(); ++i) key = (key << 8) | static_cast<unsigned char>(rest[i]);
    } else if (c >= 'a' && c <= 'z') {
      key = c - 'a' + 'A';
    }
    m_mapMnemonics.SetAt(key, button);
  }
}

// Looks the key up in upper case, as RebuildMnemonics stores it. A button with a menu drops it;
// any other button has its command posted. FALSE tells the caller that the key means nothing to
// this bar.
BOOL CKitToolBar::ProcessMnemonic(UINT nChar) {
  CKitKeyboardLink* keyboard = CKitKeyboardLink::Get();
  UINT key = nChar;
  if (keyboard) {
    if (!keyboard->IsKeyPrintable(nChar)) return FALSE;
    key = keyboard->TranslateCharToUpper(nChar);
  } else if (nChar >= 'a' && nChar <= 'z') {
    key = nChar - 'a' + 'A';
  }
  CKitToolbarButton* button = nullptr;
  if (!m_mapMnemonics.Lookup(key, button) || !button) return FALSE;
  const CKitPopupMenu::ANIMATION_TYPE animation = CKitPopupMenu::GetAnimationType();
  // The animation type is one setting for all popups. It is switched off for menus opened by the
  // keyboard and put back right after.
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
  const BOOL dropped = DropDownMenu(button);
  CKitPopupMenu::SetAnimationType(animation);
  if (dropped) return TRUE;
  return InvokeCommand(button);
}

BOOL CKitToolBar::DropDownMenu(CKitToolbarButton* pButton) {
  auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, pButton);
  if (!menuButton || !menuButton->OnClick(this, FALSE)) return FALSE;
  // The popup gets a Home key, as if the user had pressed it after opening the menu.
  if (menuButton->m_pOpenPopup && menuButton->m_pOpenPopup->GetSafeHwnd())
    menuButton->m_pOpenPopup->SendMessage(WM_KEYDOWN, VK_HOME);
  DropDownButton(menuButton);
  return TRUE;
}

BOOL CKitToolBar::InvokeCommand(CKitToolbarButton* pButton) {
  const UINT command = pButton ? pButton->m_nID : 0;
  if (command == 0 || command == (UINT)-1) return FALSE;
  PlayMenuSound(1);
  AddCommandUsage(command);
  // The command is posted, not sent, so the handling of the key finishes before the command runs.
  if (CWnd* owner = GetOwner()) owner->PostMessage(WM_COMMAND, command);
  return TRUE;
}

BOOL CKitToolBar::DropDownPrevMenu() { return DropDownNeighbourMenu(-1); }

BOOL CKitToolBar::DropDownNextMenu() { return DropDownNeighbourMenu(1); }

// Looks for the next menu button that is not disabled and goes round at the ends: with 5 buttons
// and the menu of button 4 open, a step of 1 continues at 0. The search stops when it is back at
// the open button. TRUE with nothing changed means that there is no other menu to go to.
BOOL CKitToolBar::DropDownNeighbourMenu(int nStep) {
  int index = -1;
  CKitToolbarMenuButton* open = GetDroppedDownMenu(&index);
  if (!open || open->IsExclusive()) return FALSE;
  const int count = GetCount();
  int found = index;
  for (int at = index + nStep;; at += nStep) {
    if (at < 0) at = count - 1;
    if (at >= count) at = 0;
    if (at == index) break;
    auto* candidate = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(at));
    if (candidate && !(candidate->m_nStyle & TBBS_DISABLED)) {
      found = at;
      break;
    }
  }
  if (found == index) return TRUE;
  const CKitPopupMenu::ANIMATION_TYPE animation = CKitPopupMenu::GetAnimationType();
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
  OpenMenuButton(found);
  CKitPopupMenu::SetAnimationType(animation);
  auto* now = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(m_iDroppedDownButton));
  if (now && now->m_pOpenPopup && now->m_pOpenPopup->GetSafeHwnd()) now->m_pOpenPopup->SendMessage(WM_KEYDOWN, VK_HOME);
  return TRUE;
}

CKitToolbarMenuButton* CKitToolBar::GetDroppedDownMenu(int* pIndex) const {
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, m_Buttons.GetNext(pos));
    if (menuButton && menuButton->IsDroppedDown()) {
      if (pIndex) *pIndex = index;
      return menuButton;
    }
  }
  if (pIndex) *pIndex = -1;
  return nullptr;
}

BOOL CKitToolBar::DropDownButton(CKitToolbarButton* pButton) {
  if (CKitToolbarMenuButton* open = GetDroppedDownMenu(); open && open->IsExclusive()) return TRUE;
  if (!pButton) {
    m_iDroppedDownButton = -1;
    return TRUE;
  }
  const int index = ButtonToIndex(pButton);
  if (index < 0) return FALSE;
  // OpenMenuButton treats the index that is already down as a request to close it, so it is not
  // called for that one.
  if (index != m_iDroppedDownButton) OpenMenuButton(index);
  return TRUE;
}

// Moves the open menu to another button. Naming the button that is down already turns into -1,
// which ends the drop-down state. Outside customize mode, with no menu open, only the index is
// recorded; this is why hovering switches menus but does not open the first one.
void CKitToolBar::OpenMenuButton(int iButton) {
  if (iButton == m_iDroppedDownButton && m_iDroppedDownButton >= 0) iButton = -1;
  m_iDroppedDownButton = iButton;
  CKitToolbarMenuButton* open = GetDroppedDownMenu();
  if (!open && !m_bCustomizeMode) return;
  // An exclusive menu stays open, whichever button was asked for.
  if (open && open->IsExclusive()) return;
  if (iButton < 0 || iButton >= GetCount()) {
    m_iDroppedDownButton = -1;
    if (m_bCustomizeMode && !m_bAltCustomizing && open) open->OnCancelMode();
    return;
  }
  auto* next = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, GetButton(iButton));
  if (next != open) {
    if (open) {
      if (!m_bCustomizeMode) {
        // The hot index is taken away while the old menu closes and is put back afterwards, so
        // whatever the closing triggers finds no hot button.
        const int hot = m_iHotButton;
        m_iHotButton = -1;
        open->OnCancelMode();
        m_iHotButton = hot;
      } else {
        open->OnCancelMode();
      }
    }
    if (next && !(m_bCustomizeMode && next->IsKindOf(RUNTIME_CLASS(CKitToolbarSystemMenuButton))))
      next->OnClick(this, TRUE);
  } else if (m_bCustomizeMode && next && next->IsDroppedDown()) {
    next->OnCancelMode();
  }
  // While customizing, the button whose menu opens also becomes the selected one. A separator
  // clears the selection instead.
  if (m_bCustomizeMode) {
    const int oldHot = m_iHotButton;
    if (oldHot >= 0) InvalidateButton(oldHot);
    CKitToolbarButton* selected = GetButton(m_iDroppedDownButton);
    if (!selected) return;
    m_iSelectedButton = IsSeparator(selected) ? -1 : m_iDroppedDownButton;
    InvalidateButton(m_iSelectedButton);
  }
  // The hot button follows the dropped one, so the highlight matches the open menu when the
  // keyboard has moved it.
  if (m_iDroppedDownButton >= 0 && m_iDroppedDownButton < GetCount() && m_iDroppedDownButton != m_iHotButton) {
    InvalidateButton(m_iHotButton);
    m_iHotButton = m_iDroppedDownButton;
    InvalidateButton(m_iHotButton);
    UpdateWindow();
  }
}

// Passes a control's notification on to the owner under the button's own command id. A
// notification must carry that id and be accepted by the button. An Enter key (bAccelerator) skips
// both tests, since its message carries IDOK instead.
BOOL CKitToolBar::NotifyControlCommand(CKitToolbarButton* pButton, BOOL bAccelerator, int nNotifyCode,
                                       WPARAM wParam, LPARAM lParam) {
  if (!bAccelerator && (LOWORD(wParam) != pButton->m_nID || !pButton->NotifyCommand(nNotifyCode))) return FALSE;
  if (CWnd* owner = GetOwner())
    owner->PostMessage(WM_COMMAND, MAKEWPARAM(pButton->m_nID, nNotifyCode), lParam);
  return TRUE;
}

BOOL CKitToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_bCustomizeMode && !m_bLocked) {
    if (lParam == 0 && OnCustomizeCommand(LOWORD(wParam))) return TRUE;
    return CKitBaseToolBar::OnCommand(wParam, lParam);
  }
  HWND control = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  BOOL accelerator = FALSE;
  // A control that takes its own notifications back (a combo box's edit
  // reflects its changes) is asked first.
  if (CWnd* child = control ? CWnd::FromHandlePermanent(control) : nullptr; child && child != this) {
    if (child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  }
  // Without a control this is a key command. Cancel hands the focus back. OK is treated as if it
  // came from the control with the focus, with a notification code of 0.
  if (!control) {
    if (LOWORD(wParam) == IDCANCEL) {
      RestoreFocus();
      return TRUE;
    }
    if (LOWORD(wParam) != IDOK) return FALSE;
    control = ::GetFocus();
    code = 0;
    accelerator = TRUE;
  }
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    HWND own = button->GetHwnd();
    if (own && control && (own == control || ::IsChild(own, control))) {
      // A button's control speaks through its button alone: what the button
      // does not pass on goes no further (not on to the toolbar's owner).
      const BOOL passed = NotifyControlCommand(button, accelerator, code, wParam, lParam);
      // For the Enter key the caller learns whether the button took it. A control's own
      // notification ends here in either case.
      return accelerator ? passed : TRUE;
    }
  }
  // So do the other windows of the buttons (a combo box's own edit).
  if (!accelerator && control && ::IsChild(GetSafeHwnd(), control)) return TRUE;
  return FALSE;
}

// Escape is handled before anything else: it ends a resize, or releases the hot button and the
// focus if no menu is open. With a menu down it goes on to the base class. Escape is also kept
// from the tooltip control, which gets the other key and mouse messages listed below.
BOOL CKitToolBar::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    // Escape first abandons a button being resized.
    if (m_bResizingButton) {
      OnCancelMode();
      return TRUE;
    }
    if (!GetDroppedDownMenu()) {
      ReleasePressedButton();
      RestoreFocus();
      return TRUE;
    }
  }
  if (m_wndToolTip.GetSafeHwnd() && !(pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)) {
    switch (pMsg->message) {
      case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP:
      case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
        m_wndToolTip.RelayEvent(pMsg);
        break;
      default:
        break;
    }
  }
  return CKitBaseToolBar::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- tooltips and help

namespace {

// The command's tip: the second newline-separated part of its string.
CString CommandTip(UINT id) {
  CString text;
  if (id == 0 || id == (UINT)-1 || !text.LoadString(id)) return CString();
  const int newline = text.Find('\n');
  if (newline < 0) return CString();
  CString tip = text.Mid(newline + 1);
  if (tip.Find('\n') >= 0) tip = tip.Left(tip.Find('\n'));
  return tip;
}

// The tooltip control uses the pointer after the handler has returned, so the text must outlive
// the call. One buffer serves all toolbars and holds the latest text only.
CString& LastTooltipText() {
  static CString* text = new CString;
  return *text;
}

}  // namespace

// The tip's text comes from the frame if it supplies one, then from the command's string resource,
// or from the button's label for user tools and user images. A button for which none of these
// gives a text counts as no hit. With a null pTI only the id is returned, and no text is looked
// up.
INT_PTR CKitToolBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  if (!m_bShowTooltips) return -1;
  const INT_PTR base = CKitBaseToolBar::OnToolHitTest(point, pTI);
  if (base != -1) return base;
  auto* self = const_cast<CKitToolBar*>(this);
  const int hit = self->HitTest(point);
  CKitToolbarButton* button = GetButton(hit);
  if (!button) return -1;
  // The id -1 is turned into 0, because a result of -1 means that nothing was hit.
  const UINT id = button->m_nID == (UINT)-1 ? 0 : button->m_nID;
  if (!pTI) return id;
  CString text;
  if (!GetFrameToolTipText(button, text)) {
    const BOOL validCommand = button->m_nID != 0 && button->m_nID != (UINT)-1;
    CKitUserToolsLink* tools = CKitUserToolsLink::Get();
    if (validCommand && (!button->m_bUserImage || button->m_strText.IsEmpty()) &&
        !(tools != nullptr && tools->IsUserToolCmd(button->m_nID))) {
      text = CommandTip(button->m_nID);
    } else {
      // A user tool, like a button of an image of the user's, is named by its
      // button's text (the tool's label), its mnemonic marker left out.
      text = button->m_strText;
      text.Remove('&');
    }
  }
  if (text.IsEmpty()) return -1;
  if (id != 0 && m_bShowShortcutKeys) {
    if (CKitKeyboardLink* keyboard = CKitKeyboardLink::Get()) {
      CFrameWnd* frame = KitGetParentFrame(self);
      CFrameWnd* top = frame ? frame->GetTopLevelFrame() : nullptr;
      CString key;
      // The shortcut is looked up for the top-level frame first and for its active frame only if
      // that fails. A tip then reads like "Save (Ctrl+S)".
      if (top && (keyboard->FindDefaultAccelerator(id, key, top, TRUE) ||
                  (top->GetActiveFrame() && keyboard->FindDefaultAccelerator(id, key, top->GetActiveFrame(), FALSE))))
        text += " (" + key + ")";
    }
  }
  const CString owned = text;
  // The text is allocated with malloc and belongs to the caller, who must free it, as
  // OnNeedToolTipText does.
  pTI->lpszText = static_cast<LPSTR>(malloc(owned.GetLength() + 1));
  std::memcpy(pTI->lpszText, static_cast<LPCSTR>(owned), owned.GetLength() + 1);
  GetItemRect(hit, &pTI->rect);
  pTI->uId = id;
  pTI->hwnd = GetSafeHwnd();
  return id;
}

BOOL CKitToolBar::OnNeedToolTipText(UINT /*id*/, NMHDR* pNMH, LRESULT* pResult) {
  // The map entry covers all control ids, so requests from other tooltip windows come here too.
  // FALSE passes them on.
  if (!m_wndToolTip.GetSafeHwnd() || pNMH->hwndFrom != m_wndToolTip.GetSafeHwnd()) return FALSE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  NV_TOOLHIT ti{};
  const INT_PTR hit = OnToolHitTest(cursor, &ti);
  if (hit < 0 || !ti.lpszText || ti.lpszText == LPSTR_TEXTCALLBACK) {
    if (ti.lpszText && ti.lpszText != LPSTR_TEXTCALLBACK) free(ti.lpszText);
    return FALSE;
  }
  LastTooltipText() = ti.lpszText;
  free(ti.lpszText);
  auto* info = reinterpret_cast<NMTTDISPINFO*>(pNMH);
  info->lpszText = const_cast<LPSTR>(static_cast<LPCSTR>(LastTooltipText()));
  m_wndToolTip.SetFont(&globalData.fontRegular, FALSE);
  if (pResult) *pResult = 0;
  return TRUE;
}

// Tools are numbered by button index plus 1. m_nTooltipTools holds the highest number given out,
// so the next call can remove them all before it adds the new rectangles. The text is asked for
// when a tip is about to show, so a changed label needs no new registration. A button for which
// OnUpdateToolTip returns TRUE gets no tool from here.
void CKitToolBar::UpdateTooltips() {
  if (!m_wndToolTip.GetSafeHwnd()) return;
  for (int i = 0; i < m_nTooltipTools; ++i) m_wndToolTip.DelTool(this, static_cast<UINT_PTR>(i) + 1);
  m_nTooltipTools = 0;
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (button->m_nStyle == TBBS_SEPARATOR) continue;
    CString tip = CommandTip(button->m_nID);
    if (!button->OnUpdateToolTip(this, index, m_wndToolTip, tip)) {
      const CRect rect = button->Rect();
      m_wndToolTip.AddTool(this, LPSTR_TEXTCALLBACK, rect, static_cast<UINT_PTR>(index) + 1);
    }
    m_nTooltipTools = index + 1;
  }
}

// Help mode is the time during which the hook is installed, and the hook covers this thread only.
// Ending the mode takes the hook away first and then cancels each live toolbar, so no hot button
// or open menu is left over.
void CKitToolBar::SetHelpMode(BOOL bOn) {
  if (bOn) {
    if (m_hMouseHook) return;
    m_hMouseHook = ::SetWindowsHookEx(WH_MOUSE, HelpMouseHookProc, nullptr, ::GetCurrentThreadId());
    if (!m_hMouseHook) TRACE("%s", "CKitToolBar: Can't set mouse hook!\n");
    return;
  }
  if (m_hMouseHook) ::UnhookWindowsHookEx(m_hMouseHook);
  m_hMouseHook = nullptr;
  m_pLastHookedToolBar = nullptr;
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (bar && CWnd::FromHandlePermanent(bar->GetSafeHwnd()) == bar) bar->OnCancelMode();
  }
}

// Sends mouse moves to the toolbar under the cursor, whichever window the message was meant for,
// so buttons light up in help mode. The toolbar the mouse has left is cleared here, because
// OnMouseLeave does nothing in that mode. A result of 0 lets the message go on its way.
LRESULT CALLBACK CKitToolBar::HelpMouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode != HC_ACTION) return ::CallNextHookEx(m_hMouseHook, nCode, wParam, lParam);
  if (wParam != WM_MOUSEMOVE) return 0;
  auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
  CWnd* under = CWnd::FromHandlePermanent(::WindowFromPoint(info->pt));
  auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, under);
  if (bar) {
    CPoint client = info->pt;
    bar->ScreenToClient(&client);
    bar->OnMouseMove(0, client);
  }
  if (m_pLastHookedToolBar && m_pLastHookedToolBar != bar &&
      CWnd::FromHandlePermanent(m_pLastHookedToolBar->GetSafeHwnd()) == m_pLastHookedToolBar) {
    CKitToolBar* last = m_pLastHookedToolBar;
    last->m_bMouseTracked = FALSE;
    last->m_ptLastMouse = CPoint(-1, -1);
    if (last->m_iHotButton >= 0) {
      const int old = last->m_iHotButton;
      last->m_iHotButton = -1;
      // The mouse went into the popup that toolbar dropped: it stays open.
      auto* popup = bar != nullptr ? DYNAMIC_DOWNCAST(CKitPopupMenu, bar->GetParent()) : nullptr;
      if (popup == nullptr || popup->GetParentButtonBar() != last) {
        last->OpenMenuButton(-1);
        last->InvalidateButton(old);
        last->UpdateWindow();
      }
    }
  }
  m_pLastHookedToolBar = bar;
  return 0;
}

// Answers with the help id of the button at the point, or with -1 after a beep if there is none. A
// command 100 gives 0x10000 + 100 = 0x10064. Help mode ends only when an id was found, so the user
// can try again after a miss.
LRESULT CKitToolBar::OnHelpHitTest(WPARAM, LPARAM lParam) {
  OnCancelMode();
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  CKitToolbarButton* button = GetButton(HitTest(point));
  if (!button) {
    ::MessageBeep(static_cast<UINT>(-1));
    return -1;
  }
  if (button->OnContextHelp(this)) return -1;
  LRESULT id = button->m_nID ? static_cast<LRESULT>(kHelpCommandBase + button->m_nID) : 0;
  // A maximized child's window button stands for its system command.
  UINT command = button->m_nID;
  if (auto* child = DYNAMIC_DOWNCAST(CKitToolbarMenuButtonsButton, button)) command = child->m_nSystemCommand;
  // System commands go in steps of 16 as their prompts do: 0xF060 gives 0x1EF00 + 6 = 0x1EF06.
  if (command >= 0xF000 && command <= 0xF1EF) id = 0x1EF00 + (command - 0xF000) / 16;
  if (id > 0) SetHelpMode(FALSE);
  return id;
}

namespace {

void CALLBACK MouseLeaveTimerProc(HWND hwnd, UINT /*uMsg*/, UINT_PTR idEvent, DWORD /*dwTime*/) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect client;
  ::GetClientRect(hwnd, &client);
  ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
  // The mouse is still on the window only if it is inside the client area and no other window,
  // such as a popup, covers that point. Otherwise the timer stops and one WM_MOUSELEAVE is posted;
  // the next move on the bar starts a new watch.
  if (client.PtInRect(cursor) && ::WindowFromPoint(cursor) == hwnd) return;
  ::KillTimer(hwnd, idEvent);
  ::PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

// Watches for the mouse leaving by looking at the cursor each 100 ms, in place of the system's own
// tracking. Only requests for a leave on an existing window are accepted.
BOOL CKitToolBar::TrackMouse(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize < 16 || !::IsWindow(lpEventTrack->hwndTrack) ||
      !(lpEventTrack->dwFlags & TME_LEAVE)) {
    NV_ASSERT(false, "mouse tracking asks for a leave on a window");
    return FALSE;
  }
  return ::SetTimer(lpEventTrack->hwndTrack, kMouseLeaveTimer, 100, MouseLeaveTimerProc) != 0;
}

LRESULT CKitToolBar::OnTbButtonCount(WPARAM, LPARAM) { return GetCount(); }

LRESULT CKitToolBar::OnTbGetItemRect(WPARAM wParam, LPARAM lParam) {
  if (!lParam) return FALSE;
  GetItemRect(static_cast<int>(wParam), reinterpret_cast<LPRECT>(lParam));
  return TRUE;
}

LRESULT CKitToolBar::OnTbGetButton(WPARAM wParam, LPARAM lParam) {
  CKitToolbarButton* button = GetButton(static_cast<int>(wParam));
  auto* info = reinterpret_cast<TBBUTTON*>(lParam);
  if (!button || !info) return FALSE;
  // Clears the whole structure first, so fields that are not filled in below reach the caller as
  // 0.
  std::memset(info, 0, sizeof *info);
  info->iBitmap = 0;
  info->idCommand = static_cast<int>(button->m_nID);
  // The state byte: enabled unless disabled, then checked, pressed and
  // indeterminate as the style carries them.
  BYTE state = 0;
  if (!(button->m_nStyle & TBBS_DISABLED)) state |= TBSTATE_ENABLED;
  if (button->m_nStyle & TBBS_CHECKED) state |= TBSTATE_CHECKED;
  if (button->m_nStyle & TBBS_PRESSED) state |= TBSTATE_PRESSED;
  if (button->m_nStyle & TBBS_INDETERMINATE) state |= TBSTATE_INDETERMINATE;
  info->fsState = state;
  // The field is a byte, so only the low 8 bits of the button's style fit; the state has its own
  // byte above.
  info->fsStyle = static_cast<BYTE>(button->m_nStyle & 0xFF);
  return TRUE;
}

// Takes a command id, not an index, and returns -1 if no button has that command. The length
// returned leaves out the closing zero, while the copy includes it, so a text of 4 characters
// needs a buffer of 5.
LRESULT CKitToolBar::OnTbGetButtonText(WPARAM wParam, LPARAM lParam) {
  const int index = CommandToIndex(static_cast<UINT>(wParam));
  if (index < 0) return -1;
  const CString text = GetButtonText(index);
  // A null buffer asks for the length first; the caller then gives a
  // buffer of that length and one more.
  if (lParam) std::memcpy(reinterpret_cast<LPSTR>(lParam), static_cast<LPCSTR>(text), text.GetLength() + 1);
  return text.GetLength();
}

// WM_MOUSELEAVE is the message that the timer procedure of TrackMouse posts. The range for
// TTN_NEEDTEXT takes in all control ids, and OnNeedToolTipText picks out its own tooltip window by
// handle. The TB_ entries let code written for the system toolbar control ask this bar for its
// buttons.
BEGIN_MESSAGE_MAP(CKitToolBar, CKitBaseToolBar)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCHITTEST()
  ON_WM_SIZE()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_SETTINGCHANGE()
  ON_WM_CTLCOLOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_CANCELMODE()
  ON_WM_CONTEXTMENU()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SYSCOLORCHANGE()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnNeedToolTipText)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
  ON_MESSAGE(TB_BUTTONCOUNT, OnTbButtonCount)
  ON_MESSAGE(TB_GETITEMRECT, OnTbGetItemRect)
  ON_MESSAGE(TB_GETBUTTON, OnTbGetButton)
  ON_MESSAGE(TB_GETBUTTONTEXT, OnTbGetButtonText)
END_MESSAGE_MAP()

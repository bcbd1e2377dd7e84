#include "charts/KitChartCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <win/gdisurface.h>

#include "kitdrawmanager.h"
#include "kitglobals.h"

IMPLEMENT_DYNAMIC(CKitChartCtrl, CWnd)

BEGIN_MESSAGE_MAP(CKitChartCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
  ON_WM_STYLECHANGING()
END_MESSAGE_MAP()

namespace {

constexpr double kPi = 3.1415926;

// The value steps of the chart window, smallest first.
const CKitChartCtrl::ValueStep kSteps[] = {
    {0.001, "%.3f"}, {0.002, "%.3f"}, {0.005, "%.3f"}, {0.01, "%.2f"}, {0.02, "%.2f"}, {0.05, "%.2f"},
    {0.1, "%.1f"},   {0.2, "%.1f"},   {0.5, "%.1f"},   {1, "%d"},      {2, "%d"},      {5, "%d"},
    {10, "%d"},      {20, "%d"},      {50, "%d"},      {100, "%d"},
};

}  // namespace

// A live screen repaints several charts of one size many times a second, and
// each paint covers its whole off-screen bitmap before it copies anything
// out, and copies the whole gradient it keeps. So the charts of a thread take
// turns with one bitmap of each kind, size and colours rather than each
// holding its own: a round of repaints then works in memory the processor's
// cache already holds. A bitmap lives as long as a chart keeps it.
struct CKitChartCtrl::SharedBitmap {
  CBitmap bitmap;
  CSize size;
  bool mono = false;                // off-screen: of a monochrome target
  uint32_t* bits = nullptr;         // off-screen: a colour one's pixels, top row first
  COLORREF start = 0, end = 0;      // gradient: its colours and angle
  int angle = 0;
};

namespace {

using Shared = std::shared_ptr<CKitChartCtrl::SharedBitmap>;

// The live shared bitmaps of this thread, off-screen and gradient apart.
thread_local std::vector<std::weak_ptr<CKitChartCtrl::SharedBitmap>> t_offscreens, t_gradients;

template <class Match>
Shared FindShared(std::vector<std::weak_ptr<CKitChartCtrl::SharedBitmap>>& pool, Match match) {
  pool.erase(std::remove_if(pool.begin(), pool.end(), [](const auto& w) { return w.expired(); }), pool.end());
  for (const auto& w : pool) {
    Shared s = w.lock();
    if (s && match(*s)) return s;
  }
  return nullptr;
}

// What CreateCompatibleBitmap makes for the DC: monochrome for a memory DC
// holding a monochrome bitmap, colour otherwise.
bool WantsMono(CDC& dc) {
  if (::GetObjectType(dc.GetSafeHdc()) != OBJ_MEMDC) return false;
  BITMAP bm{};
  HGDIOBJ hbm = ::GetCurrentObject(dc.GetSafeHdc(), OBJ_BITMAP);
  return hbm != nullptr && ::GetObject(hbm, sizeof bm, &bm) != 0 && bm.bmBitsPixel == 1;
}

}  // namespace

// A repaint usually shows the labels the paint before showed, in the same
// fonts: their texts and sizes are kept from one paint to the next rather
// than formatted and measured again. An entry that a whole paint did not use
// goes once such entries outnumber the used ones, so labels that scroll away
// do not pile up.
struct CKitChartCtrl::PaintCaches {
  template <class K, class V, class Hash>
  class Cache {
   public:
    V* Find(const K& key) {
      auto it = m_map.find(key);
      if (it == m_map.end()) return nullptr;
      if (it->second.paint != m_paint) {
        it->second.paint = m_paint;
        ++m_used;
      }
      return &it->second.value;
    }
    V* Put(K key, V value) {
      ++m_used;
      return &m_map.insert_or_assign(std::move(key), Entry{std::move(value), m_paint}).first->second.value;
    }
    void NextPaint() {
      if (m_map.size() > 2 * m_used + 32) {
        std::erase_if(m_map, [&](const auto& e) { return e.second.paint != m_paint; });
      }
      ++m_paint;
      m_used = 0;
    }
    void Clear() { m_map.clear(); }

   private:
    struct Entry {
      V value;
      unsigned paint;
    };
    std::unordered_map<K, Entry, Hash> m_map;
    unsigned m_paint = 0;
    size_t m_used = 0;
  };

  static size_t Mix(size_t h, size_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

  // A y label: its value at a step's format.
  struct LabelKey {
    double value;
    std::string format;
    bool whole;
    bool operator==(const LabelKey& o) const {
      return std::memcmp(&value, &o.value, sizeof value) == 0 && format == o.format && whole == o.whole;
    }
  };
  struct LabelHash {
    size_t operator()(const LabelKey& k) const {
      uint64_t bits;
      std::memcpy(&bits, &k.value, sizeof bits);
      return Mix(Mix(std::hash<uint64_t>()(bits), std::hash<std::string>()(k.format)), k.whole);
    }
  };
  // A measured text: the font (an index into fonts), how it was measured, the text.
  struct SizeKey {
    int font;
    UINT format;
    int width;
    std::string text;
    bool operator==(const SizeKey& o) const = default;
  };
  struct SizeHash {
    size_t operator()(const SizeKey& k) const {
      return Mix(Mix(Mix(std::hash<std::string_view>()(k.text), static_cast<size_t>(k.font)), k.format),
                 static_cast<size_t>(k.width));
    }
  };

  Cache<LabelKey, CString, LabelHash> labels;
  Cache<SizeKey, CSize, SizeHash> sizes;
  // What a text's size depends on besides the text: the logical font and the
  // mapping mode, of every font measured with so far.
  std::vector<std::string> fonts;
  // The fonts of the paint under way: no paint deletes a font it selected,
  // so until the paint ends a handle names the font it named first.
  std::vector<std::pair<HFONT, int>> paintFonts;

  // A legend as a paint drew it: what from, where, the pixels it was drawn
  // over and the pixels it left. A paint that would draw it again from the
  // same entries over the same pixels puts those back instead. The charts of
  // a thread share them, as they share bitmaps: a screen of charts with one
  // legend keeps it once, and that copy stays in the processor's caches from
  // one chart's paint to the next.
  struct Legend {
    std::string key;
    CRect extent;
    std::vector<uint32_t> before, after;
  };
  static thread_local std::vector<std::weak_ptr<Legend>> legends;
  // The legend this chart showed last, and what the one it is about to draw
  // covers.
  std::shared_ptr<Legend> legend;
  std::vector<uint32_t> beneath;

  // Rows of extent in pixels (stride wide), into or out of a kept copy.
  static void Take(const uint32_t* pixels, int stride, const CRect& extent, std::vector<uint32_t>& into) {
    const size_t w = static_cast<size_t>(extent.Width());
    into.resize(w * static_cast<size_t>(extent.Height()));
    for (int y = 0; y < extent.Height(); ++y)
      std::memcpy(&into[y * w], pixels + static_cast<size_t>(extent.top + y) * stride + extent.left, w * 4);
  }
  static bool Same(const uint32_t* pixels, int stride, const CRect& extent, const std::vector<uint32_t>& kept) {
    const size_t w = static_cast<size_t>(extent.Width());
    for (int y = 0; y < extent.Height(); ++y) {
      if (std::memcmp(pixels + static_cast<size_t>(extent.top + y) * stride + extent.left, &kept[y * w], w * 4) != 0)
        return false;
    }
    return true;
  }
  static void Put(const std::vector<uint32_t>& kept, uint32_t* pixels, int stride, const CRect& extent) {
    const size_t w = static_cast<size_t>(extent.Width());
    for (int y = 0; y < extent.Height(); ++y)
      std::memcpy(pixels + static_cast<size_t>(extent.top + y) * stride + extent.left, &kept[y * w], w * 4);
  }

  // Puts back a kept legend drawn from key over what extent holds now;
  // otherwise notes what it holds, for KeepLegend.
  bool ReplayLegend(const CRect& extent, const std::string& key) {
    const int stride = pixelsSize.cx;
    auto fits = [&](const Legend& l) {
      return l.key == key && l.extent == extent && Same(pixels, stride, extent, l.before);
    };
    std::shared_ptr<Legend> found = legend != nullptr && fits(*legend) ? legend : nullptr;
    if (found == nullptr) {
      std::erase_if(legends, [](const auto& w) { return w.expired(); });
      for (const auto& w : legends) {
        std::shared_ptr<Legend> l = w.lock();
        if (l != nullptr && l != legend && fits(*l)) {
          found = std::move(l);
          break;
        }
      }
    }
    if (found == nullptr) {
      Take(pixels, stride, extent, beneath);
      return false;
    }
    Put(found->after, pixels, stride, extent);
    legend = std::move(found);
    return true;
  }
  // Keeps the legend just drawn over what ReplayLegend noted. A legend other
  // charts show stays as it is; this chart's own is written over.
  void KeepLegend(const CRect& extent, std::string key) {
    if (legend == nullptr || legend.use_count() > 1) {
      legend = std::make_shared<Legend>();
      legends.push_back(legend);
    }
    legend->key = std::move(key);
    legend->extent = extent;
    std::swap(legend->before, beneath);
    Take(pixels, pixelsSize.cx, extent, legend->after);
  }

  // The pixels of the paint under way when it draws into the chart's own
  // off-screen bitmap, which nothing clips or maps (null otherwise), and
  // their size.
  uint32_t* pixels = nullptr;
  CSize pixelsSize;

  void NextPaint() {
    labels.NextPaint();
    sizes.NextPaint();
    paintFonts.clear();
  }

  // The index of the DC's font in fonts; -1 when it cannot be read.
  int FontOf(CDC& dc) {
    const HFONT hFont = static_cast<HFONT>(::GetCurrentObject(dc.GetSafeHdc(), OBJ_FONT));
    for (const auto& [h, index] : paintFonts)
      if (h == hFont) return index;
    int index = -1;
    LOGFONT lf{};
    if (hFont != nullptr && ::GetObject(hFont, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
      std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONT, lfFaceName));
      key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
      key.push_back('\0');
      key.push_back(static_cast<char>(dc.GetMapMode()));
      auto known = std::find(fonts.begin(), fonts.end(), key);
      if (known == fonts.end()) {
        // A chart uses a few fonts; one that keeps being given new ones
        // starts over now and then.
        if (fonts.size() >= 16) {
          fonts.clear();
          sizes.Clear();
          paintFonts.clear();
        }
        known = fonts.insert(fonts.end(), std::move(key));
      }
      index = static_cast<int>(known - fonts.begin());
    }
    paintFonts.emplace_back(hFont, index);
    return index;
  }
};

thread_local std::vector<std::weak_ptr<CKitChartCtrl::PaintCaches::Legend>> CKitChartCtrl::PaintCaches::legends;

void CKitChartCtrl::ChartSeries::Reset() {
  m_adValues.RemoveAll();
  m_adwPointColours.RemoveAll();
  m_clrLine = 0;
  m_clrFill = 0xC0C0C0;
  m_hFillBrush = nullptr;
  m_nSpare = 0;
  m_strName.Empty();
  m_nPenWidth = 1;
  m_nPenStyle = PS_SOLID;
}

CKitChartCtrl::CKitChartCtrl() : m_pCaches(std::make_unique<PaintCaches>()) {
  m_brBackground.CreateSolidBrush(0xFFFFFF);
}

CKitChartCtrl::~CKitChartCtrl() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

BOOL CKitChartCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  return CWnd::Create(nullptr, "", dwStyle, rect, pParentWnd, nID, pContext);
}

// ---------------------------------------------------------------- data

BOOL CKitChartCtrl::AddValue(double dValue, int nSeries, LPCTSTR lpszLabel, COLORREF colour) {
  if (!IsSeries(nSeries)) return FALSE;
  if (nSeries == 0) m_astrXLabels.Add(CString(lpszLabel != nullptr ? lpszLabel : ""));
  ChartSeries& s = m_aSeries[nSeries];
  s.m_adValues.Add(dValue);
  s.m_adwPointColours.Add(colour);
  // A value that is not a number says nothing about the range.
  if (!std::isnan(dValue)) {
    if (m_nPoints == 0) {
      m_dMin = m_dMax = dValue;
    } else {
      m_dMin = std::min(m_dMin, dValue);
      m_dMax = std::max(m_dMax, dValue);
    }
  }
  m_nPoints = std::max(m_nPoints, static_cast<int>(s.m_adValues.GetSize()));
  return TRUE;
}

void CKitChartCtrl::ClearSeries(int nSeries) {
  if (nSeries == -1) {
    for (ChartSeries& s : m_aSeries) s.Reset();
    m_nPoints = 0;
    m_dMin = m_dMax = 0.0;
    m_nStep = 1;
    m_astrXLabels.RemoveAll();
  } else if (IsSeries(nSeries)) {
    m_aSeries[nSeries].Reset();
    if (nSeries == 0) m_astrXLabels.RemoveAll();
  }
}

double CKitChartCtrl::GetValue(int nSeries, int nIndex) const {
  if (!IsSeries(nSeries)) return 0.0;
  return m_aSeries[nSeries].m_adValues.GetAt(nIndex);
}

int CKitChartCtrl::CountNonEmptySeries() const {
  return static_cast<int>(
      std::count_if(std::begin(m_aSeries), std::end(m_aSeries), [](const ChartSeries& s) { return !s.m_adValues.IsEmpty(); }));
}

// ---------------------------------------------------------- appearance

void CKitChartCtrl::SetChartType(int nType, BOOL bRedraw) {
  m_nType = nType;
  if (bRedraw && GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitChartCtrl::SetSeriesLine(int nSeries, COLORREF colour, int nWidth, int nStyle) {
  if (!IsSeries(nSeries)) return;
  m_aSeries[nSeries].m_clrLine = colour;
  m_aSeries[nSeries].m_nPenWidth = nWidth;
  m_aSeries[nSeries].m_nPenStyle = nStyle;
}

void CKitChartCtrl::SetSeriesName(int nSeries, LPCTSTR lpszName) {
  if (IsSeries(nSeries)) m_aSeries[nSeries].m_strName = lpszName != nullptr ? lpszName : "";
}

void CKitChartCtrl::SetSeriesFillColour(int nSeries, COLORREF colour) {
  if (IsSeries(nSeries)) m_aSeries[nSeries].m_clrFill = colour;
}

void CKitChartCtrl::SetSeriesFillBrush(int nSeries, HBRUSH hBrush) {
  if (IsSeries(nSeries)) m_aSeries[nSeries].m_hFillBrush = hBrush;
}

void CKitChartCtrl::SetSeriesSpare(int nSeries, int nValue) {
  if (IsSeries(nSeries)) m_aSeries[nSeries].m_nSpare = nValue;
}

void CKitChartCtrl::SetBackgroundColour(COLORREF colour) {
  m_brBackground.DeleteObject();
  m_brBackground.CreateSolidBrush(colour);
}

void CKitChartCtrl::SetPlotAreaColour(COLORREF colour) {
  m_clrGradientStart = m_clrGradientEnd = static_cast<COLORREF>(-1);
  m_nGradientAngle = 0;
  m_brPlotArea.DeleteObject();
  m_brPlotArea.CreateSolidBrush(colour);
}

void CKitChartCtrl::SetPlotAreaGradient(COLORREF clrStart, COLORREF clrEnd, int nAngle) {
  m_brPlotArea.DeleteObject();
  m_clrGradientStart = clrStart;
  m_clrGradientEnd = clrEnd;
  m_nGradientAngle = nAngle;
}

// ------------------------------------------------------------ messages

int CKitChartCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The chart draws its own border: the window keeps none, and its client
  // area covers the whole window.
  const BOOL bBorder = (GetStyle() & WS_BORDER) != 0;
  if (bBorder) ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
  m_nBorder = bBorder ? 2 : 0;
  return 0;
}

void CKitChartCtrl::OnStyleChanging(int /*nStyleType*/, LPSTYLESTRUCT lpStyleStruct) {
  m_nBorder = (lpStyleStruct->styleNew & WS_BORDER) != 0 ? 2 : 0;
  lpStyleStruct->styleNew &= ~static_cast<DWORD>(WS_BORDER);
  Default();
}

LRESULT CKitChartCtrl::OnSetFont(WPARAM wParam, LPARAM /*lParam*/) {
  m_hFont = reinterpret_cast<HFONT>(wParam);
  return 0;
}

LRESULT CKitChartCtrl::OnGetFont(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  return reinterpret_cast<LRESULT>(m_hFont != nullptr ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

BOOL CKitChartCtrl::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CKitChartCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rectClient;
  GetClientRect(rectClient);
  PaintTo(dc, rectClient);
}

void CKitChartCtrl::PaintTo(CDC& dc, const CRect& rectClient) {
  CRect rectClip;
  dc.GetClipBox(rectClip);
  CDC dcMem;
  // Every paint draws the whole client area, so the bitmap of the last one
  // serves again while the size stays (and the other charts' of that size).
  const CSize size(std::max(1, rectClient.Width()), std::max(1, rectClient.Height()));
  const bool mono = WantsMono(dc);
  if (m_pOffscreen == nullptr || m_pOffscreen->size != size || m_pOffscreen->mono != mono) {
    m_pOffscreen = FindShared(t_offscreens, [&](const SharedBitmap& b) { return b.size == size && b.mono == mono; });
    if (m_pOffscreen == nullptr) {
      // A colour target's is a 32-bit DIB section: what a compatible bitmap
      // is, with its pixels at hand (see DrawLegend).
      auto made = std::make_shared<SharedBitmap>();
      HBITMAP hbm = mono ? nullptr : NvGdiCreateDib32(size.cx, size.cy, &made->bits);
      if (hbm != nullptr) made->bitmap.Attach(hbm);
      if (hbm != nullptr || (mono && made->bitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy))) {
        made->size = size;
        made->mono = mono;
        t_offscreens.push_back(made);
        m_pOffscreen = std::move(made);
      }
    }
  }
  if (m_pOffscreen == nullptr || !dcMem.CreateCompatibleDC(&dc)) {
    DrawChart(dc, rectClient);
    return;
  }
  CBitmap* pOld = dcMem.SelectObject(&m_pOffscreen->bitmap);
  m_pCaches->pixels = m_pOffscreen->bits;
  m_pCaches->pixelsSize = size;
  DrawChart(dcMem, rectClient);
  m_pCaches->pixels = nullptr;
  dc.BitBlt(rectClip.left, rectClip.top, rectClip.Width(), rectClip.Height(), &dcMem, rectClip.left, rectClip.top,
            SRCCOPY);
  dcMem.SelectObject(pOld);
}

// ------------------------------------------------------------- drawing

int CKitChartCtrl::TextHeight(CDC& dc) {
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  return tm.tmHeight;
}

CFont* CKitChartCtrl::SelectChartFont(CDC& dc) {
  HFONT hFont = m_hFont != nullptr ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return dc.SelectObject(CFont::FromHandle(hFont));
}

void CKitChartCtrl::DrawChart(CDC& dc, const CRect& rectClient) {
  m_pCaches->NextPaint();
  m_rectClient = rectClient;
  CRect rect = rectClient;
  rect.DeflateRect(m_nBorder, m_nBorder);
  // The background and border wait for the plot area (see
  // DrawBackgroundOnce); nothing before it draws.
  m_bBackgroundPending = true;
  CFont* pOldFont = SelectChartFont(dc);
  dc.SetTextColor(m_clrText);
  dc.SetBkMode(TRANSPARENT);

  m_rectPlot = rect;
  CRect rectLegend(0, 0, 0, 0);
  int nLegendWidth = 0;
  if (m_bShowLegend) {
    nLegendWidth = GetLegendWidth(dc, m_rectPlot);
    rectLegend = m_rectPlot;
    if (nLegendWidth > 0) {
      if (m_bLegendRight) {
        rectLegend.left = rectLegend.right - nLegendWidth;
        m_rectPlot.right = rectLegend.left - 10;
      } else {
        rectLegend.left += 10;
        rectLegend.right = rectLegend.left + nLegendWidth;
        m_rectPlot.left = rectLegend.right + 10;
      }
    }
    rectLegend.DeflateRect(0, 10);
  }
  const int nEndX = DrawAxes(dc, m_rectPlot);
  DrawBackgroundOnce(dc, nullptr);
  DrawSeries(dc, m_rectPlot);
  if (m_bShowLegend) {
    if (m_bLegendRight) {
      rectLegend.left = (rect.right - nEndX - nLegendWidth) / 2 + nEndX;
      rectLegend.right = rectLegend.left + nLegendWidth;
    }
    DrawLegend(dc, rectLegend);
  }
  dc.SelectObject(pOldFont);
  m_pCaches->paintFonts.clear();
}

void CKitChartCtrl::DrawBackground(CDC& dc) {
  CRect covered;
  if (!covered.IntersectRect(m_rectCovered, m_rectClient)) {
    dc.FillRect(m_rectClient, &m_brBackground);
    return;
  }
  // The bands above and below the covered rectangle, then left and right of it.
  const CRect& c = m_rectClient;
  const CRect parts[] = {{c.left, c.top, c.right, covered.top},
                         {c.left, covered.bottom, c.right, c.bottom},
                         {c.left, covered.top, covered.left, covered.bottom},
                         {covered.right, covered.top, c.right, covered.bottom}};
  for (const CRect& part : parts) {
    if (!part.IsRectEmpty()) dc.FillRect(part, &m_brBackground);
  }
}

void CKitChartCtrl::DrawBackgroundOnce(CDC& dc, const CRect* pCovered) {
  if (!m_bBackgroundPending) return;
  m_bBackgroundPending = false;
  m_rectCovered = pCovered != nullptr ? *pCovered : CRect(0, 0, 0, 0);
  DrawBackground(dc);
  m_rectCovered.SetRectEmpty();
  if (m_nBorder > 0) DrawBorder(dc);
}

void CKitChartCtrl::DrawBorder(CDC& dc) {
  CRect rect = m_rectClient;
  dc.DrawEdge(rect, EDGE_SUNKEN, BF_RECT);
  rect.DeflateRect(1, 1);
  dc.Draw3dRect(rect, globalData.clrBtnFace, globalData.clrBtnFace);
}

void CKitChartCtrl::DrawPlotArea(CDC& dc, const CRect& rect) {
  if (rect.IsRectEmpty()) {
    DrawBackgroundOnce(dc, nullptr);
    return;
  }
  if (m_brPlotArea.GetSafeHandle() != nullptr) {
    // A solid brush covers every pixel of the rectangle.
    DrawBackgroundOnce(dc, &rect);
    dc.FillRect(rect, &m_brPlotArea);
  } else if (m_clrGradientStart != static_cast<COLORREF>(-1)) {
    // The gradient covers its rectangle whatever lies below, so a copy of
    // the last one of the same size and colours gives the same pixels.
    CDC dcCache;
    if (!dcCache.CreateCompatibleDC(&dc)) {
      DrawBackgroundOnce(dc, nullptr);
      CKitDrawManager(dc).FillGradientByAngle(rect, m_clrGradientStart, m_clrGradientEnd, m_nGradientAngle);
      return;
    }
    const CSize size = rect.Size();
    auto same = [&](const SharedBitmap& b) {
      return b.size == size && b.start == m_clrGradientStart && b.end == m_clrGradientEnd &&
             b.angle == m_nGradientAngle;
    };
    if (m_pGradient == nullptr || !same(*m_pGradient)) m_pGradient = FindShared(t_gradients, same);
    if (m_pGradient == nullptr) {
      HBITMAP hbm = NvGdiCreateDib32(size.cx, size.cy, nullptr);
      if (hbm == nullptr) {
        DrawBackgroundOnce(dc, nullptr);
        CKitDrawManager(dc).FillGradientByAngle(rect, m_clrGradientStart, m_clrGradientEnd, m_nGradientAngle);
        return;
      }
      auto made = std::make_shared<SharedBitmap>();
      made->bitmap.Attach(hbm);
      made->size = size;
      made->start = m_clrGradientStart;
      made->end = m_clrGradientEnd;
      made->angle = m_nGradientAngle;
      CBitmap* pOld = dcCache.SelectObject(&made->bitmap);
      CKitDrawManager(dcCache).FillGradientByAngle(CRect(CPoint(0, 0), size), made->start, made->end, made->angle);
      dcCache.SelectObject(pOld);
      t_gradients.push_back(made);
      m_pGradient = std::move(made);
    }
    // The copy covers every pixel of the rectangle.
    DrawBackgroundOnce(dc, &rect);
    CBitmap* pOld = dcCache.SelectObject(&m_pGradient->bitmap);
    dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &dcCache, 0, 0, SRCCOPY);
    dcCache.SelectObject(pOld);
  } else {
    DrawBackgroundOnce(dc, nullptr);
  }
}

int CKitChartCtrl::GetLegendWidth(CDC& dc, const CRect& rect) {
  if (!m_bShowLegend) return 0;
  int nWidest = -1;
  for (const ChartSeries& s : m_aSeries) {
    if (!s.m_strName.IsEmpty()) nWidest = std::max(nWidest, static_cast<int>(MeasureText(dc, s.m_strName).cx));
  }
  if (nWidest < 0) return 0;
  return std::min(nWidest + 50, rect.Width() / 3);
}

int CKitChartCtrl::GetXLabelsHeight(CDC& dc, const CRect& rect) {
  if (m_nPoints == 0) return 0;
  CFont* pOld = m_pXLabelFont != nullptr ? dc.SelectObject(m_pXLabelFont) : nullptr;
  const int nWidth = std::max(1, rect.Width() / m_nPoints);
  int nTallest = 0;
  for (INT_PTR i = 0; i < m_astrXLabels.GetSize(); ++i) {
    const CString& label = m_astrXLabels[i];
    if (label.IsEmpty()) continue;
    nTallest = std::max(nTallest, static_cast<int>(MeasureText(dc, label, DT_WORDBREAK | DT_NOPREFIX, nWidth).cy));
  }
  if (pOld != nullptr) dc.SelectObject(pOld);
  return std::min(nTallest, rect.Height() / 4);
}

BOOL CKitChartCtrl::GetLegendEntry(int /*nSeries*/, const CString& /*strName*/, COLORREF* /*pColour*/) { return TRUE; }

void CKitChartCtrl::FormatAxisLabel(double /*dValue*/, CString& /*strText*/) {}

void CKitChartCtrl::AxisLabelFormatChanged() { m_pCaches->labels.Clear(); }

CString CKitChartCtrl::AxisLabel(double dValue, const ValueStep& step) {
  PaintCaches::LabelKey key{dValue, step.pszFormat, step.dStep >= 1.0};
  if (const CString* known = m_pCaches->labels.Find(key)) return *known;
  CString text;
  if (key.whole) {
    text.Format(step.pszFormat, static_cast<int>(std::clamp(dValue, -2.0e9, 2.0e9)));
  } else {
    text.Format(step.pszFormat, dValue);
  }
  FormatAxisLabel(dValue, text);
  return *m_pCaches->labels.Put(std::move(key), text);
}

CSize CKitChartCtrl::MeasureText(CDC& dc, const CString& strText, UINT nCalcFormat, int nBoxWidth) {
  auto measure = [&] {
    if (nCalcFormat == 0) return dc.GetTextExtent(strText);
    CRect box(0, 0, nBoxWidth, 0x7FFF);
    dc.DrawText(strText, box, nCalcFormat | DT_CALCRECT);
    return box.Size();
  };
  const int font = m_pCaches->FontOf(dc);
  if (font < 0) return measure();
  PaintCaches::SizeKey key{font, nCalcFormat, nCalcFormat != 0 ? nBoxWidth : 0, std::string(strText.str())};
  if (const CSize* size = m_pCaches->sizes.Find(key)) return *size;
  return *m_pCaches->sizes.Put(std::move(key), measure());
}

int CKitChartCtrl::DrawAxes(CDC& dc, CRect& rect) {
  return DrawValueAxes(dc, rect, kSteps, static_cast<int>(std::size(kSteps)), 0);
}

int CKitChartCtrl::DrawValueAxes(CDC& dc, CRect& rect, const ValueStep* pSteps, int nSteps, int nMinLabelWidth) {
  if (rect.IsRectEmpty()) {
    DrawBackgroundOnce(dc, nullptr);
    return rect.right;
  }
  if (m_nPoints == 0 || m_nType == TypePie) {
    DrawPlotArea(dc, rect);
    dc.Draw3dRect(rect, m_clrGrid, m_clrGrid);
    return rect.right;
  }
  CPen pen(PS_SOLID, 1, m_clrGrid);
  CPen* pOldPen = dc.SelectObject(&pen);
  CFont* pOldFont = m_pYLabelFont != nullptr ? dc.SelectObject(m_pYLabelFont) : nullptr;
  const int th = TextHeight(dc);
  int nEndX = 0;
  int nXStep = 0;
  rect.DeflateRect(0, th / 2);
  rect.bottom -= GetXLabelsHeight(dc, rect) + 10;

  const double dBase = GetBase();
  const ValueStep* pStep = nullptr;
  for (int i = 0; i < nSteps && pStep == nullptr; ++i) {
    const int n = Half((m_dMax - dBase) / pSteps[i].dStep);
    if (n > 0 && rect.Height() / n > th * 3 / 2) pStep = &pSteps[i];
  }
  if (pStep != nullptr) {
    const UINT nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // The labels bottom up: their widths make the label column, then they
    // are drawn beside it with their grid lines.
    struct Label {
      int y;
      CString text;
    };
    std::vector<Label> labels;
    int nLabelWidth = 0;
    for (int i = 0;; ++i) {
      const double v = dBase + i * pStep->dStep;
      if (!(v < m_dMax + pStep->dStep)) break;
      const int y = ValueToY(v, rect);
      if (y < rect.top) break;
      CString text = AxisLabel(v, *pStep);
      nLabelWidth = std::max(nLabelWidth, static_cast<int>(MeasureText(dc, text, nFormat).cx) + 20);
      labels.push_back({y, std::move(text)});
    }
    nLabelWidth = std::max(nLabelWidth, nMinLabelWidth);
    rect.left += nLabelWidth;
    m_nStep = 1;
    nXStep = rect.Width() * m_nStep / m_nPoints;
    while (nXStep == 0) {
      m_nStep += 1;
      if (m_nStep >= m_nPoints / 2) {
        m_nStep = 0;
        break;
      }
      nXStep = rect.Width() * m_nStep / m_nPoints;
    }
    if (m_nStep > 0) nEndX = rect.left + m_nPoints * nXStep / m_nStep;

    CRect area(rect.left, rect.top, nEndX, rect.bottom);
    area.DeflateRect(1, 1);
    area.bottom += 1;
    DrawPlotArea(dc, area);
    dc.MoveTo(area.right, area.top);
    dc.LineTo(area.right, area.bottom);
    for (const Label& label : labels) {
      CRect box(rect.left - nLabelWidth, label.y - th / 2, rect.left - 10, label.y + th / 2);
      if (!label.text.IsEmpty()) dc.DrawText(label.text, box, nFormat);
      dc.MoveTo(rect.left, label.y);
      dc.LineTo(nEndX, label.y);
    }
    dc.MoveTo(rect.left, rect.bottom);
    dc.LineTo(rect.left, rect.top);
    if (nEndX > 0) dc.LineTo(nEndX, rect.top);
  }
  DrawBackgroundOnce(dc, nullptr);  // no step fits: no plot area either
  if (pOldFont != nullptr) dc.SelectObject(pOldFont);

  CFont* pOldXFont = m_pXLabelFont != nullptr ? dc.SelectObject(m_pXLabelFont) : nullptr;
  if (m_nStep > 0) {
    const UINT nOldAlign = dc.SetTextAlign(TA_CENTER | TA_TOP);
    int nPrevRight = 0;
    for (INT_PTR i = 0; i < m_astrXLabels.GetSize(); ++i) {
      const CString& label = m_astrXLabels[i];
      if (label.IsEmpty()) continue;
      const int x = rect.left + static_cast<int>(i) * nXStep / m_nStep;
      dc.MoveTo(x, rect.top);
      dc.LineTo(x, rect.bottom);
      const int nWidth = MeasureText(dc, label).cx;
      if (x - nWidth / 2 > nPrevRight + 4) {
        dc.TextOut(x, rect.bottom + 5, label);
        nPrevRight = x + nWidth / 2;
      }
    }
    dc.SetTextAlign(nOldAlign);
  }
  if (pOldXFont != nullptr) dc.SelectObject(pOldXFont);
  dc.SelectObject(pOldPen);
  return nEndX;
}

void CKitChartCtrl::DrawSeries(CDC& dc, const CRect& rect) {
  if (m_nPoints == 0 || m_nStep == 0 || rect.IsRectEmpty()) return;
  const int nXStep = rect.Width() * m_nStep / m_nPoints;
  const int nNonEmpty = CountNonEmptySeries();
  m_nBarWidth = nNonEmpty == 0 ? 0 : std::max(nXStep / nNonEmpty - 1, 2);
  for (int s = 0; s < kSeriesCount; ++s) {
    const ChartSeries& series = m_aSeries[s];
    if (series.m_adValues.IsEmpty()) continue;
    if (m_nType == TypePie) {
      const int nSide = std::min(rect.Width(), rect.Height());
      const CPoint centre = rect.CenterPoint();
      CRect square(centre.x - nSide / 2, centre.y - nSide / 2, centre.x - nSide / 2 + nSide, centre.y - nSide / 2 + nSide);
      DrawPie(dc, square, s);
      continue;
    }
    CPen pen(series.m_nPenStyle, series.m_nPenWidth, series.m_clrLine);
    CBrush solid;
    CBrush* pBrush = series.m_hFillBrush != nullptr ? CBrush::FromHandle(series.m_hFillBrush) : nullptr;
    if (pBrush == nullptr) {
      solid.CreateSolidBrush(series.m_clrFill);
      pBrush = &solid;
    }
    CPen* pOldPen = dc.SelectObject(&pen);
    CBrush* pOldBrush = dc.SelectObject(pBrush);
    DrawSeriesPoints(dc, rect, s);
    dc.SelectObject(pOldBrush);
    dc.SelectObject(pOldPen);
  }
}

void CKitChartCtrl::DrawSeriesPoints(CDC& dc, const CRect& rect, int nSeries) {
  const ChartSeries& series = m_aSeries[nSeries];
  const int nXStep = rect.Width() * m_nStep / m_nPoints;
  const int n = std::min(static_cast<int>(series.m_adValues.GetSize()), m_nPoints);
  std::vector<POINT> points;
  points.reserve(static_cast<size_t>(n / m_nStep + 3));
  if (m_nType == TypeArea) points.push_back({rect.left, rect.bottom});
  const YScale toY(*this, rect);
  int x = rect.left;
  for (int k = 0; k < n; k += m_nStep, x += nXStep) points.push_back({x, toY(series.m_adValues[k])});
  if (m_nType == TypeArea) points.push_back({points.back().x, rect.bottom});
  DrawPoints(dc, points.data(), static_cast<int>(points.size()), nSeries);
}

void CKitChartCtrl::DrawPoints(CDC& dc, const POINT* pPoints, int nCount, int nSeries) {
  switch (m_nType) {
    case TypeLine:
      dc.Polyline(pPoints, nCount);
      break;
    case TypeArea:
      dc.Polygon(pPoints, nCount);
      break;
    case TypeBar:
      for (int i = 0; i < nCount; ++i) {
        const int nLeft = pPoints[i].x + nSeries * m_nBarWidth;
        const CRect bar(nLeft, pPoints[i].y, nLeft + m_nBarWidth, m_rectPlot.bottom);
        const int nSaved = dc.SaveDC();
        dc.IntersectClipRect(bar);
        DrawBar(dc, bar, nSeries, i * m_nStep);
        dc.RestoreDC(nSaved);
      }
      break;
    default:
      break;
  }
}

void CKitChartCtrl::DrawBar(CDC& dc, const CRect& rect, int /*nSeries*/, int /*nPoint*/) { dc.Rectangle(rect); }

void CKitChartCtrl::DrawPie(CDC& dc, const CRect& rectPie, int nSeries) {
  if (m_nType != TypePie) return;
  CBrush* pOldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
  const ChartSeries& series = m_aSeries[nSeries];
  double dTotal = 0.0;
  for (INT_PTR k = 0; k < series.m_adValues.GetSize(); ++k) dTotal += std::max(0.0, series.m_adValues[k]);
  CRect rect = rectPie;
  rect.DeflateRect(20, 20);
  if (dTotal > 0.0 && std::isfinite(dTotal) && !rect.IsRectEmpty()) {
    const CPoint centre = rect.CenterPoint();
    CPoint ptStart(rect.right, centre.y);
    double dAngle = 0.0;
    for (INT_PTR k = 0; k < series.m_adValues.GetSize(); ++k) {
      const double dFrom = dAngle;
      dAngle += std::max(0.0, series.m_adValues[k]) * (2 * kPi) / dTotal;
      const CPoint ptEnd(centre.x + 10 * Half(rect.Width() * std::cos(dAngle) / 2),
                         centre.y - 10 * Half(rect.Height() * std::sin(dAngle) / 2));
      DrawPieSlice(dc, rect, ptStart, ptEnd, series.m_adwPointColours[k], dFrom, dAngle);
      ptStart = ptEnd;
    }
  }
  dc.SelectObject(pOldBrush);
}

void CKitChartCtrl::DrawPieSlice(CDC& dc, const CRect& rect, CPoint ptStart, CPoint ptEnd, COLORREF colour,
                                 double dFrom, double dTo) {
  if (dTo > dFrom) {
    // The slice is the ellipse cut by the wedge from the centre between the
    // two angles. A wedge wider than a right angle is no triangle, so the
    // wedge is a fan through points far outside the ellipse, an eighth of a
    // turn apart.
    const CPoint centre = rect.CenterPoint();
    const double dReach = 4.0 * (rect.Width() + rect.Height());
    auto far = [&](double a) { return POINT{centre.x + Half(dReach * std::cos(a)), centre.y - Half(dReach * std::sin(a))}; };
    std::vector<POINT> wedge{centre};
    for (double a = dFrom; a < dTo; a += kPi / 4) wedge.push_back(far(a));
    wedge.push_back(far(dTo));
    CRgn ellipse, fan, clip;
    ellipse.CreateEllipticRgnIndirect(rect);
    fan.CreatePolygonRgn(wedge.data(), static_cast<int>(wedge.size()), WINDING);
    clip.CreateRectRgn(0, 0, 0, 0);
    clip.CombineRgn(&ellipse, &fan, RGN_AND);
    const int nSaved = dc.SaveDC();
    dc.SelectClipRgn(&clip, RGN_AND);
    CKitDrawManager(dc).FillGradientByAngle(rect, colour, 0xFFFFFF, static_cast<int>(dTo * 180 / kPi));
    dc.RestoreDC(nSaved);
  }
  dc.Pie(rect, ptStart, ptEnd);
}

void CKitChartCtrl::DrawLegend(CDC& dc, const CRect& rect) {
  const int th = TextHeight(dc);
  struct Entry {
    int series;
    COLORREF fill;  // the swatch's colour, unless it takes the series' brush
    bool brush;
  };
  Entry entries[kSeriesCount];
  int n = 0;
  for (int s = 0; s < kSeriesCount; ++s) {
    const ChartSeries& series = m_aSeries[s];
    if (series.m_strName.IsEmpty()) continue;
    COLORREF colour = series.m_clrLine;
    if (!GetLegendEntry(s, series.m_strName, &colour)) continue;
    const bool bLine = m_nType == TypeLine || m_nType == TypeBlank;
    entries[n++] = {s, bLine ? colour : series.m_clrFill, series.m_hFillBrush != nullptr && !bLine};
  }
  if (n == 0) return;
  const CRect box(rect.left, rect.top, rect.right, rect.top + 5 + n * (th * 3 / 2));
  const int nShadow = 4;

  // The legend drawn over the same pixels with the same entries, font and
  // colours comes out the same: a live chart's repaint puts back the
  // legend its last paint drew, unless something under it changed.
  std::string key;
  const CRect extent(box.left, box.top, box.right + nShadow, box.bottom + nShadow);
  const int font = m_pCaches->FontOf(dc);
  const CRect area(CPoint(0, 0), m_pCaches->pixelsSize);
  bool bKeep = m_pCaches->pixels != nullptr && area.PtInRect(extent.TopLeft()) &&
               area.PtInRect(extent.BottomRight() - CSize(1, 1)) && rect.Width() >= 40 && font >= 0;
  if (bKeep) {
    auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    key = m_pCaches->fonts[static_cast<size_t>(font)];
    add(th), add(rect), add(m_nType), add(m_clrGrid), add(dc.GetTextColor()), add(dc.GetBkMode()), add(dc.GetTextAlign());
    for (int i = 0; i < n && bKeep; ++i) {
      const CString& name = m_aSeries[entries[i].series].m_strName;
      add(entries[i].fill), add(name.GetLength());
      key.append(name.GetString(), static_cast<size_t>(name.GetLength()));
      bKeep = !entries[i].brush;  // a brush is a handle: it says nothing of what it paints
    }
  }
  if (bKeep && m_pCaches->ReplayLegend(extent, key)) return;

  CBrush black(RGB(0, 0, 0));
  int y = rect.top + 5;
  for (int i = 0; i < n; ++i) {
    const ChartSeries& series = m_aSeries[entries[i].series];
    const CRect swatch(rect.left + 10, y + 2, rect.left + 30, y + 2 + th - 4);
    if (entries[i].brush) {
      dc.FillRect(swatch, CBrush::FromHandle(series.m_hFillBrush));
    } else {
      CBrush fill(entries[i].fill);
      dc.FillRect(swatch, &fill);
    }
    dc.FrameRect(swatch, &black);
    CRect text(swatch.right + 10, y, rect.right - 10, y + th);
    dc.DrawText(series.m_strName, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    y += th * 3 / 2;
  }
  CKitDrawManager(dc).DrawShadow(box, nShadow, 100, 80, nullptr, nullptr, static_cast<COLORREF>(-1), TRUE);
  dc.Draw3dRect(box, m_clrGrid, m_clrGrid);
  if (bKeep) m_pCaches->KeepLegend(extent, std::move(key));
}

// The UI test kit.
#include "kittesting.h"

#include "kitglobals.h"
#include "kitvisualmanager.h"

#include <cstdio>
#include <cstring>

#include <win/gditest.h>

namespace kit {

MemDC::MemDC(int cx, int cy, COLORREF fill) : cx_(cx), cy_(cy) {
  bitmap_ = NvGdiCreateDib32(cx, cy, &bits_);
  dc_.Attach(::CreateCompatibleDC(nullptr));
  old_ = ::SelectObject(dc_.GetSafeHdc(), bitmap_);
  NvGdiAttachRecorder(dc_.GetSafeHdc(), &recorder_);
  Fill(fill);
  recorder_.clear();
}

MemDC::~MemDC() {
  NvGdiAttachRecorder(dc_.GetSafeHdc(), nullptr);
  ::SelectObject(dc_.GetSafeHdc(), old_);
  ::DeleteDC(dc_.Detach());
  ::DeleteObject(bitmap_);
}

void MemDC::Fill(COLORREF color) {
  uint32_t px = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  for (int i = 0; i < cx_ * cy_; ++i) bits_[i] = px;
}

COLORREF MemDC::Pixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= cx_ || y >= cy_) return CLR_INVALID;
  uint32_t px = bits_[y * cx_ + x];
  return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

std::vector<COLORREF> MemDC::Pixels() const {
  std::vector<COLORREF> out;
  out.reserve(static_cast<size_t>(cx_) * cy_);
  for (int y = 0; y < cy_; ++y)
    for (int x = 0; x < cx_; ++x) out.push_back(Pixel(x, y));
  return out;
}

std::string MemDC::FirstMismatch(const CRect& rect, COLORREF color) const {
  CRect r;
  r.IntersectRect(rect, CRect(0, 0, cx_, cy_));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (Pixel(x, y) != color) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%d,%d) is %06X, expected %06X", x, y, static_cast<unsigned>(Pixel(x, y)),
                      static_cast<unsigned>(color));
        return buf;
      }
  return "";
}

bool MemDC::RectIs(const CRect& rect, COLORREF color) const { return FirstMismatch(rect, color).empty(); }

namespace {

struct Colours {
  COLORREF face, shadow, hilite, text, dkShadow, light, window, windowText, highlight, highlightText, grayText;
};

const INT kSchemeIndexes[] = {COLOR_BTNFACE,    COLOR_BTNSHADOW,     COLOR_BTNHIGHLIGHT, COLOR_BTNTEXT,
                              COLOR_3DDKSHADOW, COLOR_3DLIGHT,       COLOR_WINDOW,       COLOR_WINDOWTEXT,
                              COLOR_HIGHLIGHT,  COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT,     COLOR_MENU};
constexpr int kSchemeCount = static_cast<int>(sizeof(kSchemeIndexes) / sizeof(kSchemeIndexes[0]));

void apply(const Colours& c) {
  const INT idx[] = {COLOR_BTNFACE,      COLOR_BTNSHADOW,     COLOR_BTNHIGHLIGHT, COLOR_BTNTEXT,
                     COLOR_3DDKSHADOW,   COLOR_3DLIGHT,       COLOR_WINDOW,       COLOR_WINDOWTEXT,
                     COLOR_HIGHLIGHT,    COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
  const COLORREF val[] = {c.face,   c.shadow,     c.hilite,    c.text,          c.dkShadow, c.light,
                          c.window, c.windowText, c.highlight, c.highlightText, c.grayText};
  ::SetSysColors(static_cast<int>(sizeof(idx) / sizeof(idx[0])), idx, val);
}

const Colours kClassic = {RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 255, 255), RGB(0, 0, 0),
                          RGB(64, 64, 64),    RGB(223, 223, 223), RGB(255, 255, 255), RGB(0, 0, 0),
                          RGB(0, 0, 128),     RGB(255, 255, 255), RGB(128, 128, 128)};
const Colours kColoured = {RGB(200, 180, 150), RGB(120, 90, 60),  RGB(250, 240, 210), RGB(20, 30, 90),
                           RGB(60, 40, 20),    RGB(230, 215, 190), RGB(245, 250, 235), RGB(10, 60, 10),
                           RGB(150, 30, 90),   RGB(255, 250, 100), RGB(140, 120, 160)};
const Colours kHighContrast = {RGB(0, 0, 0),       RGB(128, 128, 128), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255),
                               RGB(0, 255, 255),   RGB(0, 0, 0),       RGB(0, 255, 0)};

}  // namespace

const char* SchemeName(Scheme scheme) {
  switch (scheme) {
    case Scheme::ClassicGrey: return "classic grey";
    case Scheme::Coloured: return "coloured";
    case Scheme::EightBit: return "8 bits per pixel";
    case Scheme::BlackHighContrast: return "black high contrast";
  }
  return "?";
}

SchemeScope::SchemeScope(Scheme scheme) {
  for (int i = 0; i < kSchemeCount; ++i) saved_[i] = ::GetSysColor(kSchemeIndexes[i]);
  HDC screen = ::GetDC(nullptr);
  savedBits_ = ::GetDeviceCaps(screen, BITSPIXEL);
  ::ReleaseDC(nullptr, screen);
  switch (scheme) {
    case Scheme::ClassicGrey: apply(kClassic); break;
    case Scheme::Coloured: apply(kColoured); break;
    case Scheme::EightBit:
      apply(kClassic);
      NvGdiSetScreenBitsPixel(8);
      break;
    case Scheme::BlackHighContrast: apply(kHighContrast); break;
  }
  globalData.UpdateSysColors();
}

SchemeScope::~SchemeScope() {
  NvGdiSetScreenBitsPixel(savedBits_);
  ::SetSysColors(kSchemeCount, kSchemeIndexes, saved_);
  globalData.UpdateSysColors();
}

MenuFontScope::MenuFontScope(const char* face, LONG height, BYTE charset) {
  saved_.cbSize = sizeof(saved_);
  ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(saved_), &saved_, 0);
  NONCLIENTMETRICS m = saved_;
  std::memset(m.lfMenuFont.lfFaceName, 0, sizeof(m.lfMenuFont.lfFaceName));
  std::strncpy(m.lfMenuFont.lfFaceName, face, LF_FACESIZE - 1);
  m.lfMenuFont.lfHeight = height;
  m.lfMenuFont.lfCharSet = charset;
  ::SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(m), &m, 0);
}

MenuFontScope::~MenuFontScope() {
  ::SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(saved_), &saved_, 0);
  globalData.UpdateFonts();
}

LookScope::LookScope(const char* className) : saved_(CKitVisualManager::GetDefaultManager()) {
  CRuntimeClass* cls = CRuntimeClass::FromName(className);
  if (cls == nullptr || !cls->IsDerivedFrom(RUNTIME_CLASS(CKitVisualManager))) return;
  look_ = cls;
  CKitVisualManager::SetDefaultManager(look_);
}

LookScope::~LookScope() {
  if (look_ != nullptr) CKitVisualManager::SetDefaultManager(saved_);
}

}  // namespace kit

// Toolbar speed on the headless display: laying out a 200-button toolbar
// horizontally with the wrap search and vertically (aim: under 1 ms each),
// painting a docked 40-button toolbar off screen from two strips (aim: under
// 2 ms), and loading a 100-image strip with its colour mapping (aim: under
// 5 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>
#include <win/gdisurface.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchframe.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kittoolbar.h"

namespace {

struct Frame : bench::Frame {
  explicit Frame(CSize client) : bench::Frame(client, Docking::On) {}
};

// A strip of `count` 16 x 15 images in the standard greys and two colours.
HBITMAP MakeStrip(int count) {
  uint32_t* bits = nullptr;
  HBITMAP strip = NvGdiCreateDib32(16 * count, 15, &bits);
  const uint32_t palette[] = {0xC0C0C0, 0x808080, 0x000000, 0xFFFFFF, 0xFF00FF, 0x0000C0};
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16 * count; ++x) bits[y * 16 * count + x] = palette[(x * 7 + y * 3 + x / 16) % 6];
  return strip;
}

// The toolbar for the layout runs: 200 buttons, a separator after every tenth.
void Fill(CKitToolBar& bar, int buttons) {
  for (int i = 0; i < buttons; ++i) {
    auto* button = new CKitToolbarButton(1000 + i, i % 100, nullptr, FALSE, TRUE);
    bar.AddButton(button);
    if (i % 10 == 9) {
      auto* separator = new CKitToolbarButton;
      separator->m_nStyle = TBBS_SEPARATOR;
      bar.AddButton(separator);
    }
  }
}

void BM_Layout200Horizontal(benchmark::State& state) {
  Frame frame(CSize(1600, 900));
  CKitToolBar bar;
  bar.Create(frame.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 300);
  Fill(bar, 200);
  for (auto _ : state) benchmark::DoNotOptimize(bar.CalcSizeForLength(700, 0));
}
BENCHMARK(BM_Layout200Horizontal)->Unit(benchmark::kMicrosecond);

void BM_Layout200Vertical(benchmark::State& state) {
  Frame frame(CSize(1600, 900));
  CKitToolBar bar;
  bar.Create(frame.wnd, WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC, 300);
  Fill(bar, 200);
  for (auto _ : state) benchmark::DoNotOptimize(bar.CalcLayout(LM_VERTDOCK));
}
BENCHMARK(BM_Layout200Vertical)->Unit(benchmark::kMicrosecond);

void BM_PaintDocked40FromTwoStrips(benchmark::State& state) {
  Frame frame(CSize(1200, 400));
  HBITMAP images = MakeStrip(40);
  CKitToolBar::ResetAllImages();
  CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
  CKitToolBar::m_GlobalImages.AddImage(images, TRUE);
  CKitToolBar::m_GlobalColdImages.AddImage(images, TRUE);
  CKitToolBar::m_GlobalColdImages.ConvertToGray(120);
  ::DeleteObject(images);
  CKitToolBar bar;
  bar.Create(frame.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300);
  bar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  for (int i = 0; i < 40; ++i) bar.AddButton(new CKitToolbarButton(2000 + i, i, i % 5 == 0 ? "Text" : nullptr));
  frame.wnd->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  bar.AdjustLayout();
  bar.m_iHotButton = 7;  // one hot button splits the cold run
  CClientDC dc(&bar);
  for (auto _ : state) bar.DoPaint(&dc);
  bar.DestroyWindow();
  CKitToolBar::ResetAllImages();
}
BENCHMARK(BM_PaintDocked40FromTwoStrips)->Unit(benchmark::kMicrosecond);

void BM_LoadAndMap100ImageStrip(benchmark::State& state) {
  static bool once = nv::test::UseHeadless(1920, 1080);
  (void)once;
  HBITMAP strip = MakeStrip(100);
  // Written as a 24-bit file: the strip maps the standard greys when it loads.
  const std::string path = std::string(P_tmpdir) + "/bench_toolbar_strip_" + std::to_string(::GetCurrentProcessId()) + ".bmp";
  HDC screen = ::GetDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 1600;
  bi.bmiHeader.biHeight = 15;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits24 = nullptr;
  HBITMAP dib24 = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits24, nullptr, 0);
  BITMAPINFO bi32 = NvGdiDib32Info(1600, 15);
  std::vector<uint32_t> px(1600 * 15);
  ::GetDIBits(screen, strip, 0, 15, px.data(), &bi32, DIB_RGB_COLORS);
  ::SetDIBits(screen, dib24, 0, 15, px.data(), &bi32, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  NvGdiSaveBitmapFile(dib24, path.c_str());
  ::DeleteObject(dib24);
  ::DeleteObject(strip);
  CKitToolBarImages images;
  images.SetImageSize(CSize(16, 15));
  for (auto _ : state) benchmark::DoNotOptimize(images.LoadFromFile(path.c_str()));
  if (images.GetCount() != 100) state.SkipWithError("the strip did not load");
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadAndMap100ImageStrip)->Unit(benchmark::kMicrosecond);

}  // namespace

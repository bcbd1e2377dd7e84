// Fill rate of FillRect and BitBlt (pixels per second), DrawText of a 20-character line and
// a chart's 370-point Polyline (calls per second) on 32-bit memory bitmaps.
#include <benchmark/benchmark.h>
#include <win/gdi.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Surface {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Surface(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memset(bits, 0x80, static_cast<size_t>(w) * h * 4);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

void BM_FillRectSolid(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Surface s(n, n);
  HBRUSH br = CreateSolidBrush(RGB(12, 34, 56));
  RECT r{0, 0, n, n};
  for (auto _ : state) FillRect(s.dc, &r, br);
  DeleteObject(br);
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(n) * n * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRectSolid)->Arg(256)->Arg(1024);

void BM_BitBltSrcCopy(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Surface a(n, n), b(n, n);
  for (auto _ : state) BitBlt(b.dc, 0, 0, n, n, a.dc, 0, 0, SRCCOPY);
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(n) * n * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitBltSrcCopy)->Arg(256)->Arg(1024);

void BM_DrawText20(benchmark::State& state) {
  Surface s(300, 24);
  LOGFONT lf{};
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "MS Shell Dlg");
  HFONT f = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  const char* text = "Toolbar button label";  // 20 characters
  RECT r{2, 2, 298, 22};
  DrawText(s.dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);  // warms the glyph cache
  for (auto _ : state) DrawText(s.dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(s.dc, old);
  DeleteObject(f);
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawText20);

// A chart series: 370 points across an 800 x 300 plot, each a few pixels from the last,
// drawn with a one-pixel solid pen, whole or through a clip that cuts it top and bottom.
void BM_Polyline370(benchmark::State& state) {
  const bool clipped = state.range(0) != 0;
  Surface s(800, 300);
  std::vector<POINT> pts;
  unsigned seed = 12345;
  int y = 150;
  for (int i = 0; i < 370; ++i) {
    seed = seed * 1103515245u + 12345u;
    y = std::clamp(y + static_cast<int>((seed >> 16) % 41) - 20, 0, 299);
    pts.push_back(POINT{i * 800 / 370, y});
  }
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 200, 100));
  HGDIOBJ old = SelectObject(s.dc, pen);
  if (clipped) IntersectClipRect(s.dc, 0, 60, 800, 240);
  for (auto _ : state) Polyline(s.dc, pts.data(), static_cast<int>(pts.size()));
  SelectObject(s.dc, old);
  DeleteObject(pen);
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Polyline370)->ArgName("clipped")->Arg(0)->Arg(1);

}  // namespace

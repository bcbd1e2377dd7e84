// Fill rate of FillRect and BitBlt (pixels per second) and DrawText of a 20-character line
// (calls per second) on 32-bit memory bitmaps.
#include <benchmark/benchmark.h>
#include <win/gdi.h>

#include <cstring>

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

}  // namespace

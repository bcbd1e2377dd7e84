// One A4 page at 300 dpi of text and fills, printed to a PDF file: the whole job from the
// printer DC to the finished file (the target is well under a second).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <win/gdi.h>
#include <win/gdiprint.h>

#include <cstdio>
#include <string>

namespace {

void DrawPage(HDC dc) {
  const int w = GetDeviceCaps(dc, HORZRES);
  HBRUSH band = CreateSolidBrush(RGB(230, 236, 245));
  HBRUSH bar = CreateSolidBrush(RGB(40, 90, 160));
  HFONT font = CreateFont(-42, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");  // 10 pt
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT head{150, 150, w - 150, 330};
  FillRect(dc, &head, bar);
  char line[128];
  for (int i = 0; i < 60; ++i) {
    int y = 400 + i * 50;
    if (i % 2 == 0) {
      RECT r{150, y, w - 150, y + 50};
      FillRect(dc, &r, band);
    }
    int n = std::snprintf(line, sizeof line, "%3d  Carrier %6.1f kHz   SNR %5.1f dB   tone map %08X   frames %7d", i + 1,
                          95.0 + i * 1.5, 30.0 - i * 0.25, 0x5A5A0000u + static_cast<unsigned>(i), 1000 * i + 17);
    TextOut(dc, 170, y + 4, line, n);
    RECT level{w - 700, y + 10, w - 700 + (i * 37) % 500, y + 40};
    FillRect(dc, &level, bar);
  }
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(band);
  DeleteObject(bar);
}

void BM_A4PageToPdf(benchmark::State& state) {
  std::string path = "/tmp/nv_bench_print_" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, path.c_str(), nullptr);
    DOCINFO di{sizeof(DOCINFO), "bench", nullptr, nullptr, 0};
    StartDoc(dc, &di);
    StartPage(dc);
    DrawPage(dc);
    EndPage(dc);
    if (EndDoc(dc) <= 0) state.SkipWithError("EndDoc failed");
    DeleteDC(dc);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_A4PageToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

// The draw manager's pixel effects on a 32-bit memory bitmap: greying and
// highlighting rate (Mpixel/s, aim: 50 or more), the soft shadow of a
// 300 x 500 menu at depth 6 (aim: under 0.5 ms) and a full-HD gradient fill
// (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <win/gdisurface.h>

#include "kitdrawmanager.h"
#include "kitglobals.h"

namespace {

// Each benchmark builds a Surface, wraps its device context in a CKitDrawManager and repeats one
// effect on it. The pixels are not reset between iterations, so an effect works on what the
// previous one left. Surface owns both the context and the bitmap, and its destructor selects the
// old bitmap back first, because a bitmap cannot be deleted while it is selected.
struct Surface {
  CDC dc;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h) {
    uint32_t* bits = nullptr;
    bmp = NvGdiCreateDib32(w, h, &bits);
    // Varies only the low byte, from 0x80 to 0xE0, so nothing carries into the next one. The count
    // is computed as long.
    for (long i = 0; i < static_cast<long>(w) * h; ++i) bits[i] = 0x00406080u + static_cast<uint32_t>(i % 97);
    dc.Attach(::CreateCompatibleDC(nullptr));
    old = ::SelectObject(dc.GetSafeHdc(), bmp);
  }
  ~Surface() {
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteDC(dc.Detach());
    ::DeleteObject(bmp);
  }
};

void rate(benchmark::State& state, int n) {
  // At n = 512 an iteration adds about 0.262 Mpixel; kIsRate divides the total by the elapsed
  // time.
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(n) * n * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_GrayRect(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Surface s(n, n);
  globalData.UpdateSysColors();
  CKitDrawManager dm(s.dc);
  for (auto _ : state) dm.GrayRect(CRect(0, 0, n, n), -1, RGB(255, 0, 255));
  rate(state, n);
}
BENCHMARK(BM_GrayRect)->Arg(64)->Arg(512);

void BM_HighlightRect(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Surface s(n, n);
  CKitDrawManager dm(s.dc);
  for (auto _ : state) dm.HighlightRect(CRect(0, 0, n, n), 120, RGB(255, 0, 255), 10);
  rate(state, n);
}
BENCHMARK(BM_HighlightRect)->Arg(64)->Arg(512);

void BM_DrawShadowMenu(benchmark::State& state) {
  Surface s(320, 520);
  CKitDrawManager dm(s.dc);
  // The rectangle is 300 by 500 and leaves 16 pixels free on the right and below, room for the
  // shadow.
  for (auto _ : state) dm.DrawShadow(CRect(4, 4, 304, 504), 6, 100, 65);
  state.SetLabel("300 x 500, depth 6");
}
BENCHMARK(BM_DrawShadowMenu)->Unit(benchmark::kMicrosecond);

void BM_FillGradientFullHD(benchmark::State& state) {
  Surface s(1920, 1080);
  CKitDrawManager dm(s.dc);
  for (auto _ : state) dm.FillGradient(CRect(0, 0, 1920, 1080), RGB(0, 0, 0), RGB(255, 255, 255), TRUE);
}
BENCHMARK(BM_FillGradientFullHD)->Unit(benchmark::kMicrosecond);

}  // namespace

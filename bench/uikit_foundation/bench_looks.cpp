// The gradient look painting a full-HD frame's chrome: the bar backgrounds
// of a menu bar and three toolbars, 60 buttons in mixed states, six
// docking-pane captions and a status bar with its progress (aim: under
// 8 ms), and its colour refresh (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <win/gdisurface.h>

#include <memory>
#include <vector>

#include "kitdocking.h"
#include "kitglobals.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"
#include "kitstatusbar.h"

namespace {

// Paints frame chrome through CKitVisualManager2003 into a memory bitmap, and times the look's
// OnUpdateSystemColors on its own. The bars and buttons are never given windows; they are only
// passed to the look as arguments, with rectangles in surface coordinates. Both benchmarks refresh
// globalData's system colours before they construct the look. Surface puts the old bitmap back
// before it deletes its own, as a selected bitmap cannot be deleted.
struct Surface {
  CDC dc;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h) {
    uint32_t* bits = nullptr;
    bmp = NvGdiCreateDib32(w, h, &bits);
    dc.Attach(::CreateCompatibleDC(nullptr));
    old = ::SelectObject(dc.GetSafeHdc(), bmp);
  }
  ~Surface() {
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteDC(dc.Detach());
    ::DeleteObject(bmp);
  }
};

void BM_Look2003FrameChrome(benchmark::State& state) {
  globalData.UpdateSysColors();
  // A static member, so it applies to every toolbar and keeps this value after the benchmark ends.
  CKitToolBar::m_sizeMenuImage = CSize(16, 16);
  auto look = std::make_unique<CKitVisualManager2003>();
  Surface s(1920, 1080);
  CDC* dc = &s.dc;
  dc->SetBkMode(TRANSPARENT);

  CKitMenuBar menu;
  menu.SetBarStyle(CBRS_ALIGN_TOP);
  CKitToolBar toolbars[3];
  for (auto& t : toolbars) t.SetBarStyle(CBRS_ALIGN_TOP);
  CKitStatusBar status;
  std::vector<std::unique_ptr<CKitToolbarButton>> buttons;
  const CKitVisualManager::ButtonState states[] = {CKitVisualManager::ButtonRegular,
                                                   CKitVisualManager::ButtonHighlighted,
                                                   CKitVisualManager::ButtonPressed};
  for (int i = 0; i < 60; ++i) {
    auto b = std::make_unique<CKitToolbarButton>(100 + i, i);
    // The test for 5 comes first, so button 35, divisible by both, gets 0x10000; 12 buttons get
    // that style, 7 get 0x20000 and 41 get none.
    b->m_nStyle = (i % 5 == 0) ? 0x10000u : (i % 7 == 0) ? 0x20000u : 0u;
    buttons.push_back(std::move(b));
  }

  for (auto _ : state) {
    // Backgrounds are filled before the grippers, buttons and borders that lie on them; the other
    // way round they would cover them.
    look->OnFillBarBackground(dc, &menu, CRect(0, 0, 1920, 22), CRect(0, 0, 1920, 22));
    for (int t = 0; t < 3; ++t) {
      const CRect r(t * 520, 24, t * 520 + 500, 50);
      look->OnFillBarBackground(dc, &toolbars[t], r, r);
      look->OnDrawBarGripper(dc, CRect(r.left, r.top, r.left + 8, r.bottom), TRUE, &toolbars[t]);
    }
    for (int i = 0; i < 60; ++i) {
      const CRect r(4 + (i % 20) * 24, 26 + (i / 20) * 0, 4 + (i % 20) * 24 + 23, 48);
      CRect button = r;
      // Moves the button to its toolbar, 20 to each. Button 25 is column 5 of toolbar 1: x runs
      // from 124 to 147, then shifts by 520 to 644 to 667, inside that bar's 520 to 1020.
      button.OffsetRect((i / 20) * 520, 0);
      look->OnFillButtonInterior(dc, buttons[i].get(), button, states[i % 3]);
      look->OnDrawButtonBorder(dc, buttons[i].get(), button, states[i % 3]);
    }
    // Only the first caption is drawn with the flag set. They are 280 wide at intervals of 300, so
    // the sixth ends at 1780, within the surface.
    for (int p = 0; p < 6; ++p)
      look->OnDrawDockingBarCaption(dc, nullptr, p == 0, CRect(p * 300, 60, p * 300 + 280, 80), CRect());
    look->OnFillBarBackground(dc, &status, CRect(0, 1058, 1920, 1080), CRect(0, 1058, 1920, 1080));
    for (int p = 0; p < 4; ++p) look->OnDrawStatusBarPaneBorder(dc, &status, CRect(p * 200, 1060, p * 200 + 190, 1078), 0, 0);
    look->OnDrawStatusBarProgress(dc, &status, CRect(1600, 1060, 1900, 1078), 100, 42, RGB(0, 0, 128), (COLORREF)-1,
                                  RGB(255, 255, 255), TRUE);
  }
  state.SetLabel("aim: under 8 ms");
}
BENCHMARK(BM_Look2003FrameChrome)->Unit(benchmark::kMillisecond);

void BM_Look2003UpdateSystemColors(benchmark::State& state) {
  globalData.UpdateSysColors();
  auto look = std::make_unique<CKitVisualManager2003>();
  // The look is built once outside the loop, so its construction is not part of the measured time.
  for (auto _ : state) look->OnUpdateSystemColors();
  state.SetLabel("aim: under 1 ms");
}
BENCHMARK(BM_Look2003UpdateSystemColors)->Unit(benchmark::kMicrosecond);

}  // namespace

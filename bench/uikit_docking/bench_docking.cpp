// Docking speed on the headless display: laying out a frame whose four dock
// bars hold 16 bars in 8 rows (aim: under 1 ms), one drag step of a bar in
// a row of 10 (aim: under 0.1 ms), and one step of the drag outline on a
// 1920 x 1080 screen (aim: under 1 ms). The resizable layout of 30 docked
// panes: laying it out (aim: under 2 ms), repainting the whole 1920 x 1080
// frame in the 2003 look (under 16 ms), saving it and loading and applying
// it (under 10 ms each), and one step of a slider drag (under 1 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include "kitdockbarrow.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitbarcontainer.h"
#include "kitvisualmanager.h"
#include "kitvisualmanager2003.h"
#include "benchframe.h"

namespace {

// Frames are filled with docked bars or panes before the timed loop, which then repeats one
// operation on the finished scene. Bar, a control bar of fixed size, serves the first three
// benchmarks, and PaneFrame with its 30 panes serves the other five. Bars and panes are declared
// after their frame, so they are destroyed before it. The drag benchmarks alternate the direction
// of their steps, which keeps the scene near its starting state however many iterations run.
class Bar : public CKitControlBar {
 public:
  explicit Bar(CSize size) : size_(size) {
    m_dwControlBarStyle = BAR_STYLE_FLOAT;
    m_dwAllowedAlignment = CBRS_ALIGN_ANY;
  }
  // Destroys the window while the object is still a Bar, so its overrides are in place for the
  // messages this sends; a bar that never got a window skips it.
  ~Bar() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL Create(CWnd* parent, UINT id) {
    // Set before the window exists, so code that runs during creation already finds the site. The
    // cast is unchecked: parent has to be a CFrameWnd.
    m_pDockSite = static_cast<CFrameWnd*>(parent);
    return CWnd::Create(globalData.RegisterWindowClass("KitControlBar"), "", WS_CHILD | WS_VISIBLE,
                        CRect(CPoint(0, 0), size_), parent, id);
  }
  // The size is kept in its horizontal form and swapped for vertical docking: 150 by 24 becomes 24
  // by 150. The first argument has no influence.
  CSize CalcFixedLayout(BOOL, BOOL bHorz) override { return bHorz ? size_ : CSize(size_.cy, size_.cx); }

 private:
  CSize size_;
};

struct Frame : bench::Frame {
  explicit Frame(CSize client) : bench::Frame(client, Docking::On) {}
  CKitDockManager& manager() { return *wnd->GetDockManager(); }
};

void BM_RelayoutSixteenBarsInEightRows(benchmark::State& state) {
  Frame frame(CSize(1600, 1000));
  std::vector<std::unique_ptr<Bar>> bars;
  const UINT sides[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
  UINT id = 100;
  for (UINT side : sides) {
    CKitDockBar* dock = nullptr;
    // Looks the dock bar up by its ID in the manager's list; dock is used below without a null
    // test, so all four sides must be present.
    for (POSITION pos = frame.manager().GetBars().GetHeadPosition(); pos != nullptr;) {
      auto* d = static_cast<CKitDockBar*>(frame.manager().GetBars().GetNext(pos));
      if (d->GetDockBarID() == side) dock = d;
    }
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 2; ++i) {
        bars.push_back(std::make_unique<Bar>(CSize(150, 24)));
        bars.back()->Create(frame.wnd, id++);
        const BOOL horz = dock->IsHorizontal();
        CRect at(CPoint(i * 200, row * 24), horz ? CSize(150, 24) : CSize(24, 150));
        // Rows advance along x on a vertical dock bar. For row 1, i 1 the rectangle starts at
        // (200, 24) when horizontal and at (24, 200) when vertical.
        if (!horz) at = CRect(CPoint(row * 24, i * 200), CSize(24, 150));
        if (i == 0) {
          dock->DockControlBar(bars.back().get(), DOCK_BY_NONE);
        } else {
          // The rectangle was worked out in the dock bar's client coordinates, while DOCK_TO_RECT
          // is given screen coordinates.
          CRect screen = at;
          dock->ClientToScreen(screen);
          dock->DockControlBar(bars.back().get(), DOCK_TO_RECT, &screen);
        }
      }
    }
  }
  for (auto _ : state) frame.manager().AdjustDockingLayout();
  // Summed after the timing from what the dock bars really hold, so the report shows whether the
  // expected eight rows came about.
  state.counters["rows"] = 0;
  for (POSITION pos = frame.manager().GetBars().GetHeadPosition(); pos != nullptr;)
    state.counters["rows"] += static_cast<CKitDockBar*>(frame.manager().GetBars().GetNext(pos))->GetRows().GetCount();
}
BENCHMARK(BM_RelayoutSixteenBarsInEightRows)->Unit(benchmark::kMicrosecond);

void BM_DragStepInARowOfTen(benchmark::State& state) {
  Frame frame(CSize(1600, 400));
  CKitDockBar* top = frame.manager().FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE);
  std::vector<std::unique_ptr<Bar>> bars;
  for (int i = 0; i < 10; ++i) {
    bars.push_back(std::make_unique<Bar>(CSize(100, 24)));
    bars.back()->Create(frame.wnd, 200 + i);
    // Bars 100 wide are placed every 120 pixels, so bar 4 asks for 480 to 580 and its neighbour
    // starts at 600.
    CRect at(CPoint(i * 120, 0), CSize(100, 24));
    top->ClientToScreen(at);
    top->DockControlBar(bars.back().get(), DOCK_TO_RECT, &at);
  }
  top->UpdateRowsLayout();
  Bar* dragged = bars[4].get();
  int step = 3;
  for (auto _ : state) {
    top->MoveControlBar(dragged, 0, step, 0);
    // The offsets +3 and -3 cancel over two iterations, so the bar is not pushed further along the
    // row with each step.
    step = -step;
  }
}
BENCHMARK(BM_DragStepInARowOfTen)->Unit(benchmark::kMicrosecond);

void BM_OutlineStepFullHd(benchmark::State& state) {
  Frame frame(CSize(1800, 1000));
  Bar bar(CSize(300, 24));
  bar.Create(frame.wnd, 300);
  frame.wnd->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  bar.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(0, 0, 400, 300);
  CPoint start(50, 10);
  // The hot spot is chosen inside the bar and converted to the screen coordinates that the
  // simulated mouse positions are based on.
  bar.ClientToScreen(&start);
  bar.m_dragFrame.Init(&bar);
  bar.m_dragFrame.m_ptHot = start;
  nv::test::MouseMove(start.x + 400, start.y + 300);
  // The first move, with TRUE, happens before timing; the loop measures only the following steps,
  // which pass FALSE.
  bar.m_dragFrame.MoveDragFrame(TRUE);
  int dx = 7;
  int x = start.x + 400;
  for (auto _ : state) {
    x += dx;
    // The pointer alternates between start.x + 407 and start.x + 400, so every iteration sees a
    // changed position.
    dx = -dx;
    nv::test::MouseMove(x, start.y + 300);
    bar.m_dragFrame.MoveDragFrame(FALSE);
  }
  bar.m_dragFrame.EraseDragFrame(TRUE);
}
BENCHMARK(BM_OutlineStepFullHd)->Unit(benchmark::kMicrosecond);

// A 1920 x 1080 frame with 30 panes: eight split on each side but the top,
// which holds six.
struct PaneFrame {
  // Must stay ahead of panes: members are destroyed in reverse order, and the panes are children
  // of this frame's window.
  Frame frame{CSize(1920, 1080)};
  std::vector<std::unique_ptr<CKitDockingControlBar>> panes;
  PaneFrame() {
    const DWORD sides[] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_TOP};
    const int counts[] = {8, 8, 8, 6};
    UINT id = 500;
    for (int s = 0; s < 4; ++s) {
      CKitDockingControlBar* first = nullptr;
      for (int i = 0; i < counts[s]; ++i) {
        auto pane = std::make_unique<CKitDockingControlBar>();
        pane->CreateEx(0, "Pane", frame.wnd, CRect(0, 0, 260, 200), TRUE, id++, WS_VISIBLE | CBRS_ALIGN_LEFT, 0,
                       BAR_STYLE_ALL);
        pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
        // The first pane of a side docks to the frame edge, and each later one splits off the pane
        // before it. Panes on the left and right stack downwards, those at the top and bottom line
        // up to the right.
        if (first == nullptr) {
          pane->DockToFrameWindow(sides[s]);
          first = pane.get();
        } else {
          const BOOL across = sides[s] == CBRS_ALIGN_LEFT || sides[s] == CBRS_ALIGN_RIGHT;
          // panes.back() is still the previous pane here, because the new one is pushed only after
          // docking.
          pane->DockToWindow(panes.back().get(), across ? CBRS_ALIGN_BOTTOM : CBRS_ALIGN_RIGHT);
        }
        panes.push_back(std::move(pane));
      }
    }
    frame.manager().AdjustDockingLayout();
  }
};

void BM_RelayoutThirtyPanes(benchmark::State& state) {
  PaneFrame scene;
  for (auto _ : state) scene.frame.manager().AdjustDockingLayout();
}
BENCHMARK(BM_RelayoutThirtyPanes)->Unit(benchmark::kMicrosecond);

void BM_RepaintThirtyPanesIn2003Look(benchmark::State& state) {
  // Chosen before the scene is built, so the panes are created and laid out under this look; the
  // reset at the end keeps the choice from carrying over to later benchmarks.
  CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  PaneFrame scene;
  for (auto _ : state)
    scene.frame.wnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  CKitVisualManager::SetDefaultManager(nullptr);
}
BENCHMARK(BM_RepaintThirtyPanesIn2003Look)->Unit(benchmark::kMicrosecond);

void BM_SaveThirtyPaneLayout(benchmark::State& state) {
  PaneFrame scene;
  CByteArray bytes;
  for (auto _ : state) scene.frame.manager().SaveLayoutToBytes(bytes);
  state.counters["bytes"] = static_cast<double>(bytes.GetSize());
}
BENCHMARK(BM_SaveThirtyPaneLayout)->Unit(benchmark::kMicrosecond);

void BM_LoadAndApplyThirtyPaneLayout(benchmark::State& state) {
  PaneFrame scene;
  CByteArray bytes;
  // Saved once outside the loop, so each iteration loads and applies the same bytes.
  scene.frame.manager().SaveLayoutToBytes(bytes);
  for (auto _ : state) {
    scene.frame.manager().LoadLayoutFromBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    scene.frame.manager().ApplyLoadedState();
  }
}
BENCHMARK(BM_LoadAndApplyThirtyPaneLayout)->Unit(benchmark::kMicrosecond);

void BM_SliderDragStep(benchmark::State& state) {
  PaneFrame scene;
  BOOL left = FALSE;
  // Panes 0 and 1 are the first two on the left side, one above the other. Their slider is reached
  // through the container that holds pane 1, and it moves vertically, hence the zero x in Move.
  CKitSlider* inner =
      scene.panes[0]->GetDefaultSlider()->FindContainer(scene.panes[1].get(), left)->GetSlider();
  int step = 3;
  for (auto _ : state) {
    inner->Move(CPoint(0, step));
    step = -step;
  }
}
BENCHMARK(BM_SliderDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

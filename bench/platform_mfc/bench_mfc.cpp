// Message-map dispatch rates on the headless display: SendMessage to a
// handler two base classes below the window's class, and a command routed
// through a chain of five command targets to the last one.
#include <benchmark/benchmark.h>
#include <mfc.h>
#include <win/displaytest.h>

namespace {

class CLevel1 : public CWnd {
 protected:
  afx_msg LRESULT OnPing(WPARAM wp, LPARAM) { return static_cast<LRESULT>(wp) + 1; }
  afx_msg void OnSize(UINT, int, int) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel1, CWnd)
  ON_MESSAGE(WM_USER, OnPing)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CLevel2 : public CLevel1 {
 protected:
  afx_msg void OnPaint() { Default(); }
  afx_msg void OnTimer(UINT_PTR) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel2, CLevel1)
  ON_WM_PAINT()
  ON_WM_TIMER()
END_MESSAGE_MAP()

class CLevel3 : public CLevel2 {
 protected:
  afx_msg void OnMouseMove(UINT, CPoint) {}
  afx_msg void OnLButtonDown(UINT, CPoint) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel3, CLevel2)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void SendThroughThreeLevels(benchmark::State& state) {
  nv::test::UseHeadless(800, 600);
  CLevel3 w;
  w.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0);
  WPARAM n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = static_cast<WPARAM>(::SendMessage(w.m_hWnd, WM_USER, n, 0)));
  state.SetItemsProcessed(state.iterations());
  w.DestroyWindow();
}
BENCHMARK(SendThroughThreeLevels);

// A stand-in for the view -> document -> template -> frame -> application
// route: each target asks its own map, then hands on to the next.
class CLink : public CCmdTarget {
 public:
  CCmdTarget* next = nullptr;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pInfo)) return TRUE;
    return next && next->OnCmdMsg(nID, nCode, pExtra, pInfo);
  }
  afx_msg void OnOther() {}
  afx_msg void OnOtherUpdate(CCmdUI*) {}
  afx_msg void OnOtherRange(UINT) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLink, CCmdTarget)
  ON_COMMAND(0x8000, OnOther)
  ON_UPDATE_COMMAND_UI(0x8000, OnOtherUpdate)
  ON_COMMAND_RANGE(0x8100, 0x8110, OnOtherRange)
END_MESSAGE_MAP()

class CLast : public CLink {
 public:
  long count = 0;
  afx_msg void OnTarget() { ++count; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLast, CLink)
  ON_COMMAND(0x9000, OnTarget)
END_MESSAGE_MAP()

void CommandThroughFiveTargets(benchmark::State& state) {
  CLink a, b, c, d;
  CLast e;
  a.next = &b, b.next = &c, c.next = &d, d.next = &e;
  for (auto _ : state) benchmark::DoNotOptimize(a.OnCmdMsg(0x9000, CN_COMMAND, nullptr, nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CommandThroughFiveTargets);

}  // namespace

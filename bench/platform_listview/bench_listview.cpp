// The owner-data list view at the size of the log window: 1280 x 1024, seven
// columns, 1,000,000 rows whose cells the parent formats on request. Paging
// with repaint, appending rows while the last row is shown, and inverting the
// selection of every row, at once and one row per message. The control
// stores no rows: its memory is the selection's ranges, whatever the count.
#include <benchmark/benchmark.h>
#include <win/controls.h>
#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/user.h>

#include <cstdio>

#include "../../platform/controls/src/range_set.h"

namespace {

constexpr int kRows = 1000000;

LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == LVN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
      if (di->item.mask & LVIF_TEXT)
        snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%d:%d event text", di->item.iItem,
                 di->item.iSubItem);
    }
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

struct Fixture {
  HWND parent = nullptr, list = nullptr;
  Fixture() {
    static bool once = [] {
      nv::test::UseHeadless(1280, 1024);
      WNDCLASS wc{};
      wc.lpfnWndProc = Parent;
      wc.lpszClassName = "BenchListParent";
      RegisterClass(&wc);
      return true;
    }();
    (void)once;
    parent = CreateWindowEx(0, "BenchListParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr, nullptr,
                            nullptr, nullptr);
    list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                          0, 0, 1280, 1024, parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP);
    const int widths[7] = {60, 160, 120, 120, 80, 80, 640};
    for (int c = 0; c < 7; ++c) {
      char name[16];
      snprintf(name, sizeof name, "Column %d", c);
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = name;
      col.cx = widths[c];
      ListView_InsertColumn(list, c, &col);
    }
    ListView_SetItemCountEx(list, kRows, 0);
    nv::test::RunUntilIdle();
  }
  ~Fixture() {
    DestroyWindow(parent);
    nv::test::RunUntilIdle();
  }
};

void BM_PageScrollWithRepaint(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    SendMessage(f.list, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(f.list);
    if (ListView_GetTopIndex(f.list) > kRows - 200) SendMessage(f.list, WM_VSCROLL, SB_TOP, 0);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageScrollWithRepaint)->Unit(benchmark::kMillisecond);

void BM_Append1000RowsLastRowVisible(benchmark::State& state) {
  Fixture f;
  int count = kRows;
  SendMessage(f.list, WM_VSCROLL, SB_BOTTOM, 0);
  UpdateWindow(f.list);
  for (auto _ : state) {
    count += 1000;
    ListView_SetItemCountEx(f.list, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    ListView_EnsureVisible(f.list, count - 1, FALSE);
    UpdateWindow(f.list);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Append1000RowsLastRowVisible)->Unit(benchmark::kMillisecond);

// Inverting a selection of every other row (500,000 ranges) over the whole
// list, as the control's selection does it: one pass over the ranges.
void BM_InvertWholeSelection(benchmark::State& state) {
  nv::controls::RangeSet sel;
  for (int i = 0; i < kRows; i += 2) sel.add(i, i);
  for (auto _ : state) {
    sel.invert(0, kRows - 1);
    benchmark::DoNotOptimize(sel.size());
  }
  state.counters["ranges"] = static_cast<double>(sel.size());
}
BENCHMARK(BM_InvertWholeSelection)->Unit(benchmark::kMillisecond);

// Flipping every row of a selection of every other row, one LVM_SETITEMSTATE
// per row, each told to the parent as that row's LVN_ITEMCHANGED.
void BM_InvertScatteredSelectionRowByRow(benchmark::State& state) {
  Fixture f;
  for (int i = 0; i < kRows; i += 2) ListView_SetItemState(f.list, i, LVIS_SELECTED, LVIS_SELECTED);
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i)
      ListView_SetItemState(f.list, i, ListView_GetItemState(f.list, i, LVIS_SELECTED) ^ LVIS_SELECTED, LVIS_SELECTED);
    UpdateWindow(f.list);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InvertScatteredSelectionRowByRow)->Unit(benchmark::kMillisecond);

// Selecting and clearing every row by item -1: no work per row.
void BM_SelectAllAndClear(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    ListView_SetItemState(f.list, -1, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(f.list, -1, 0, LVIS_SELECTED);
    UpdateWindow(f.list);
  }
}
BENCHMARK(BM_SelectAllAndClear)->Unit(benchmark::kMillisecond);

}  // namespace


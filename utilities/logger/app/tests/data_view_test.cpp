// The list view on the headless display: append notices grow the list (also
// with an event that arrives while a notice is taken in), cells
// and images come from the rows, a header click sorts and flips, type-ahead
// through the control, a full refresh keeps the focused event, add-in
// columns come and go, a refresh asked from another thread, and the column
// layout and display flags kept across runs.
#include <chrono>
#include <functional>
#include <thread>

#include "data_view_test_support.h"
#include "logger/AddInSinkCore.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

using dataview::DataViewTest;
using dataview::Pump;

TEST_F(DataViewTest, AppendNoticesGrowTheListWithOneNoticeQueued) {
  for (int i = 0; i < 50; ++i) Add3(2, "event " + std::to_string(i));
  EXPECT_TRUE(store.m_refreshPending.load());
  Pump();
  EXPECT_FALSE(store.m_refreshPending.load());
  EXPECT_EQ(List().GetItemCount(), 50);
  EXPECT_EQ(std::string(List().GetItemText(49, 6)), "event 49");
  EXPECT_EQ(std::string(List().GetItemText(0, 0)), "1");
  EXPECT_EQ(view->GetStatusText(), "Logs: 50 / 50");
  // The last row is kept in view while automatic scroll is on.
  EXPECT_GE(List().GetTopIndex() + List().GetCountPerPage(), 50);
}

// The intake thread may store an event at any moment, also while the view
// takes in the rows of the previous notice. Such an event comes here right
// after the view counted the rows (when it tells the list the count): it
// must still reach the list, through a notice of its own.
std::function<void()> g_whileCounting;
WNDPROC g_viewProc = nullptr;

LRESULT CALLBACK ArrivingWhileCounting(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == LVM_SETITEMCOUNT && (lp & LVSICF_NOINVALIDATEALL) && g_whileCounting) {
    std::function<void()> arrive = std::move(g_whileCounting);
    g_whileCounting = nullptr;
    arrive();
  }
  return CallWindowProc(g_viewProc, hwnd, msg, wp, lp);
}

TEST_F(DataViewTest, AnEventArrivingWhileANoticeIsTakenInIsListedToo) {
  const HWND hwnd = view->GetSafeHwnd();
  g_viewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ArrivingWhileCounting)));
  ASSERT_NE(g_viewProc, nullptr);
  g_whileCounting = [&] { Add3(2, "late"); };
  for (int i = 0; i < 40; ++i) Add3(2, "burst " + std::to_string(i));
  Pump();
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
  EXPECT_EQ(g_whileCounting, nullptr);  // the event did come in between
  EXPECT_EQ(List().GetItemCount(), 41);
  EXPECT_EQ(std::string(List().GetItemText(40, 6)), "late");
  EXPECT_EQ(view->GetStatusText(), "Logs: 41 / 41");
  EXPECT_GE(List().GetTopIndex() + List().GetCountPerPage(), 41);
  EXPECT_FALSE(store.m_refreshPending.load());
}

TEST_F(DataViewTest, ImagesOfRowsAndOfTheAnchor) {
  schemes.m_current.m_critical.SetRules(nullptr, "1", nullptr);
  Add3(1, "critical");
  Add3(2, "normal");
  Pump();
  auto image = [&](int row, int column) {
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    List().GetItem(&item);
    return item.iImage;
  };
  EXPECT_EQ(image(0, 0), 0);
  EXPECT_EQ(image(1, 0), -1);
  EXPECT_EQ(image(0, 2), CLogListModel::kImageAnchor);  // the first event became the anchor
  EXPECT_EQ(image(1, 2), CLogListModel::kImageBlank);
  view->ToggleDisplayFlag(kShowTimeDiff);
  EXPECT_EQ(image(0, 2), -1);
}

TEST_F(DataViewTest, HeaderClicksSortAndKeepTheFocusedEvent) {
  Add3(3, "c");
  Add3(1, "a");
  Add3(2, "b");
  Pump();
  view->SelectRow(0);  // event "c"
  ClickHeader(1);
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 2);
  ClickHeader(1);
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 0);

  // Type-ahead goes through the control to the rows.
  LVFINDINFO find{};
  find.flags = LVFI_STRING | LVFI_PARTIAL;
  find.psz = "B";
  EXPECT_EQ(List().FindItem(&find, -1), 1);
  find.psz = "1";
  EXPECT_EQ(List().FindItem(&find, -1), 2);
}

TEST_F(DataViewTest, AddInColumnsComeAndGo) {
  Add3(2, "x\ty\tz");
  Pump();
  auto columns = [&] {
    std::vector<std::string> out;
    CHeaderCtrl* header = List().GetHeaderCtrl();
    for (int i = 0; i < header->GetItemCount(); ++i) {
      char text[64] = "";
      LVCOLUMN c{};
      c.mask = LVCF_TEXT;
      c.pszText = text;
      c.cchTextMax = sizeof text;
      List().GetColumn(i, &c);
      out.push_back(text);
    }
    return out;
  };
  auto send = [&](std::vector<const char16_t*> names, std::vector<LONG> widths) {
    dataview::SendColumns(view, names, widths);
  };
  send({u"Bus", u"Node"}, {60, 80});
  EXPECT_EQ(columns(), (std::vector<std::string>{"#", "Level", "Time", "Port", "File Name", "Line", "Information",
                                                 "Bus", "Node"}));
  EXPECT_EQ(List().GetColumnWidth(8), 80);
  EXPECT_EQ(std::string(List().GetItemText(0, 8)), "z");
  send({u"Node"}, {50});
  EXPECT_EQ(columns().size(), 8u);
  EXPECT_EQ(columns()[7], "Node");
  EXPECT_EQ(std::string(List().GetItemText(0, 7)), "y\tz");
  // Arrays that cannot be read change nothing.
  CComVariant empty;
  view->SendMessage(WM_LOGGER_VIEW_COLUMNS, reinterpret_cast<WPARAM>(&empty), reinterpret_cast<LPARAM>(&empty));
  EXPECT_EQ(columns().size(), 8u);
}

TEST_F(DataViewTest, RefreshFromAnotherThreadIsSentToTheView) {
  Add3(2, "one");
  Pump();
  schemes.m_current.m_viewFilter.SetRules(nullptr, "3", nullptr);
  std::atomic<LRESULT> result{-1};
  std::thread other([&] { result = view->Refresh(true); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result.load() == -1 && std::chrono::steady_clock::now() < deadline) {
    Pump();
    std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(List().GetItemCount(), 0);
}

// Another scheme made current (a key, the views menu, the settings, a peer)
// shows its rows at once: the view refreshes through the scheme list's hook,
// which it fills while it exists.
TEST_F(DataViewTest, ASwitchOfSchemeShowsItsRowsAtOnce) {
  auto two = std::make_unique<CViewScheme>();
  two->m_viewFilter.SetRules(nullptr, "2", nullptr);
  const int index = schemes.AddScheme("Level Two", std::move(two));
  Add3(1, "one");
  Add3(2, "two");
  Add3(1, "three");
  Pump();
  ASSERT_EQ(InfoColumn(), (std::vector<std::string>{"one", "two", "three"}));
  schemes.SelectSchemeByIndex(index);
  EXPECT_EQ(InfoColumn(), std::vector<std::string>{"two"});
  schemes.SwitchToPreviousScheme();
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"one", "two", "three"}));
  // Gone with the view: a switch then reaches nothing.
  view->DestroyWindow();
  view = nullptr;
  EXPECT_FALSE(static_cast<bool>(schemes.m_onSchemeChanged));
  schemes.SelectSchemeByIndex(index);
}

// A notice of rows that no view was there to take (events stored before the
// window) must not keep later notices from being posted: the view's first full
// refresh takes those rows, and the next event posts its notice again.
TEST_F(DataViewTest, RowsStoredBeforeTheViewDoNotHoldUpLaterNotices) {
  store.SetHost(nullptr);
  Add3(2, "early");
  store.m_refreshPending = true;  // as left by a notice posted to no view
  store.SetHost(&poster);
  view->OnInitialUpdate();
  EXPECT_EQ(InfoColumn(), std::vector<std::string>{"early"});
  Add3(2, "later");
  Pump();
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"early", "later"}));
}

// Value names show raw while Ctrl and Shift are held: the rows already drawn
// (and kept in the view's cache) are drawn again when both go down and again
// when one comes up.
TEST_F(DataViewTest, HoldingCtrlAndShiftRedrawsTheRowsWithRawValues) {
  CPortRef port = CPortRef::Adopt(new CAddInPortBase);
  CAddInSinkCore sink(store);
  sink.SetPort(port.get());
  sink.DefineTraceFormat(6, "link state %1", 0, "", 0);
  sink.DefineValueNames(6, 0, {AddInValue{int32_t{5}}, AddInValue{std::string("ready")}});
  sink.OnLogEvent(2, 6, 0, "link.c", 7, "", AddInArguments{true, 4, {5, 0, 0, 0}});
  Pump();
  ASSERT_EQ(InfoColumn(), std::vector<std::string>{"link state ready"});
  view->Model().CacheHint(0, 0);  // as drawing the row keeps it
  view->SetFocus();
  auto keys = [&](bool ctrl, bool shift) {
    keybd_event(VK_CONTROL, 0, ctrl ? 0 : KEYEVENTF_KEYUP, 0);
    keybd_event(VK_SHIFT, 0, shift ? 0 : KEYEVENTF_KEYUP, 0);
    Pump();
    view->Model().CacheHint(0, 0);
  };
  keys(true, false);
  EXPECT_EQ(InfoColumn(), std::vector<std::string>{"link state ready"});
  keys(true, true);
  EXPECT_EQ(InfoColumn(), std::vector<std::string>{"link state [0x0005]"});
  keys(false, true);
  EXPECT_EQ(InfoColumn(), std::vector<std::string>{"link state ready"});
  keys(false, false);
}

TEST_F(DataViewTest, LayoutAndDisplayFlagsKeptAcrossRuns) {
  List().SetColumnWidth(3, 77);
  List().SetColumnWidth(6, 321);
  int order[7] = {6, 0, 1, 2, 3, 4, 5};
  List().SetColumnOrderArray(7, order);
  view->ToggleDisplayFlag(kShowDate);
  view->DestroyWindow();
  view = nullptr;
  EXPECT_EQ(profile.GetProfileIntEx("General", "ShowDate", -1, nullptr), 1);
  EXPECT_EQ(profile.GetProfileIntEx("General", "ShowTimeDiff", -1, nullptr), 1);
  EXPECT_EQ(profile.GetProfileStringEx("General", "ColumnOrder", "", nullptr), "6,0,1,2,3,4,5");

  MakeView();
  EXPECT_EQ(List().GetColumnWidth(3), 77);
  EXPECT_EQ(List().GetColumnWidth(6), 321);
  int back[7] = {};
  ASSERT_TRUE(List().GetColumnOrderArray(back, 7));
  EXPECT_EQ(back[0], 6);
  EXPECT_EQ(view->Model().m_displayFlags, static_cast<DWORD>(kShowDate | kShowTime | kShowTimeDiff));
}

}  // namespace

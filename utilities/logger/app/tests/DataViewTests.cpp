// The list view on the headless display: append notices grow the list, cells
// and images come from the rows, a header click sorts and flips, type-ahead
// through the control, a full refresh keeps the focused event, add-in
// columns come and go, a refresh asked from another thread, and the column
// layout and display flags kept across runs.
#include <gtest/gtest.h>

#include <com.h>
#include <win/testsandbox.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// The store tells the view of new rows by posting to it, as the program does.
struct PostingHost : IEventStoreHost {
  // MakeView fills this in before the store gets the host, so a notice has a window to go to.
  HWND view = nullptr;
  void PostViewMessage(UINT message, WPARAM wParam) override { ::PostMessage(view, message, wParam, 0); }
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

// Empties the thread's queue without waiting, including messages posted while others are handled.
// Posted notices from the store reach the view only when a test calls this.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class DataViewTest : public ::testing::Test, public LgrFixture {
 protected:
  // The context has to be set before MakeView, because the view takes its store, schemes and
  // profile from there and not through its constructor.
  void SetUp() override {
    NvRegisterControlClasses();
    DataViewContext context;
    context.store = &store;
    context.schemes = &schemes;
    context.profile = &profile;
    CDataView::SetContext(context);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600), nullptr, 0));
    MakeView();
  }
  void TearDown() override {
    if (view) view->DestroyWindow();  // the view deletes itself
    host.DestroyWindow();
    CWnd::DeleteTempMap();
    // The poster is a member of this class and is destroyed before the base fixtures, so the store
    // must let go of it here.
    store.SetHost(nullptr);
  }
  // Does by hand what a frame normally does: creates the view as a pane of the host and then calls
  // OnInitialUpdate. The layout test calls it a second time to play a new run.
  void MakeView() {
    view = new CDataView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 560), &host,
                             AFX_IDW_PANE_FIRST, nullptr));
    poster.view = view->GetSafeHwnd();
    store.SetHost(&poster);
    view->OnInitialUpdate();
  }
  void Add3(BYTE level, const std::string& text, LONG time = 1700049600) {
    Add(level, text, "", 0, time, 0);
  }
  CListCtrl& List() { return view->GetListCtrl(); }
  // Reads column 6, "Information", from top to bottom, which gives the tests the current row order
  // as a list of event texts.
  std::vector<std::string> InfoColumn() {
    std::vector<std::string> out;
    for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(std::string(List().GetItemText(r, 6)));
    return out;
  }
  // Sends the view the notification of a header click directly, so no mouse position or hit test
  // is involved.
  void ClickHeader(int column) {
    NMHEADER nm{};
    nm.hdr.hwndFrom = List().GetHeaderCtrl()->GetSafeHwnd();
    nm.hdr.code = HDN_ITEMCLICKA;
    nm.iItem = column;
    view->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  }

  CWnd host;
  CDataView* view = nullptr;
  PostingHost poster;
};

TEST_F(DataViewTest, AppendNoticesGrowTheListWithOneNoticeQueued) {
  for (int i = 0; i < 50; ++i) Add3(2, "event " + std::to_string(i));
  // Nothing has been pumped yet, so the flag set by the first append is still up; handling the
  // notice clears it, and that one pass must bring in all 50 rows.
  EXPECT_TRUE(store.m_refreshPending.load());
  Pump();
  EXPECT_FALSE(store.m_refreshPending.load());
  EXPECT_EQ(List().GetItemCount(), 50);
  EXPECT_EQ(std::string(List().GetItemText(49, 6)), "event 49");
  // The first column counts from 1, while rows count from 0.
  EXPECT_EQ(std::string(List().GetItemText(0, 0)), "1");
  EXPECT_EQ(view->GetStatusText(), "Logs: 50 / 50");
  // The last row is kept in view while automatic scroll is on.
  EXPECT_GE(List().GetTopIndex() + List().GetCountPerPage(), 50);
}

TEST_F(DataViewTest, ImagesOfRowsAndOfTheAnchor) {
  // The critical rule "1" matches the event added with level 1, so row 0 gets image 0 and the
  // level 2 row gets none (-1).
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
  // Time difference is on by default, so this toggle switches it off, and the anchor image goes
  // with it.
  view->ToggleDisplayFlag(kShowTimeDiff);
  EXPECT_EQ(image(0, 2), -1);
}

TEST_F(DataViewTest, HeaderClicksSortAndKeepTheFocusedEvent) {
  Add3(3, "c");
  Add3(1, "a");
  Add3(2, "b");
  Pump();
  view->SelectRow(0);  // event "c"
  // Column 1 is the level. The rows c(3), a(1), b(2) become a, b, c, so the focused event "c"
  // moves from row 0 to row 2; the second click reverses the order and brings it back to row 0.
  ClickHeader(1);
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 2);
  ClickHeader(1);
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 0);

  // Type-ahead goes through the control to the rows.
  LVFINDINFO find{};
  find.flags = LVFI_STRING | LVFI_PARTIAL;
  // The rows now read c, b, a. The capital "B" finds "b" in row 1, so case is ignored, and "1"
  // finds row 2, where the level 1 event "a" stands.
  find.psz = "B";
  EXPECT_EQ(List().FindItem(&find, -1), 1);
  find.psz = "1";
  EXPECT_EQ(List().FindItem(&find, -1), 2);
}

TEST_F(DataViewTest, AddInColumnsComeAndGo) {
  // Tabs divide the text among Information and the add-in columns: with two add-in columns the
  // last cell is "z", with only one it takes the whole rest, "y\tz".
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
  // Builds a string array and a number array as an add-in would pass them. SafeArrayPutElement
  // copies the string, so the BSTR is freed at once, while the variants own the arrays and free
  // them when the lambda ends. SendMessage returns after the view has handled them, so they live
  // long enough.
  auto send = [&](std::vector<const char16_t*> names, std::vector<LONG> widths) {
    CComVariant n, w;
    SAFEARRAY* sn = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
      BSTR b = SysAllocString(names[static_cast<size_t>(i)]);
      SafeArrayPutElement(sn, &i, b);
      SysFreeString(b);
    }
    SAFEARRAY* sw = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(widths.size()));
    for (LONG i = 0; i < static_cast<LONG>(widths.size()); ++i) SafeArrayPutElement(sw, &i, &widths[static_cast<size_t>(i)]);
    n.vt = VT_ARRAY | VT_BSTR;
    n.parray = sn;
    w.vt = VT_ARRAY | VT_I4;
    w.parray = sw;
    view->SendMessage(WM_LOGGER_VIEW_COLUMNS, reinterpret_cast<WPARAM>(&n), reinterpret_cast<LPARAM>(&w));
  };
  send({u"Bus", u"Node"}, {60, 80});
  EXPECT_EQ(columns(), (std::vector<std::string>{"#", "Level", "Time", "Port", "File Name", "Line", "Information",
                                                 "Bus", "Node"}));
  EXPECT_EQ(List().GetColumnWidth(8), 80);
  EXPECT_EQ(std::string(List().GetItemText(0, 8)), "z");
  // A new set replaces the old one: the seven fixed columns plus one make eight, and "Node" moves
  // from index 8 to 7.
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
  // The filter lets through level 3 only, so a refresh that really ran leaves no row of the single
  // level 2 event.
  schemes.m_current.m_viewFilter.SetRules(nullptr, "3", nullptr);
  std::atomic<LRESULT> result{-1};
  std::thread other([&] { result = view->Refresh(true); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The refresh is passed to the view's thread, so this thread must keep pumping while the other
  // one waits for its result. The value -1 stands for "not finished", and the deadline bounds the
  // loop.
  while (result.load() == -1 && std::chrono::steady_clock::now() < deadline) {
    Pump();
    std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(DataViewTest, LayoutAndDisplayFlagsKeptAcrossRuns) {
  List().SetColumnWidth(3, 77);
  List().SetColumnWidth(6, 321);
  int order[7] = {6, 0, 1, 2, 3, 4, 5};
  List().SetColumnOrderArray(7, order);
  view->ToggleDisplayFlag(kShowDate);
  // Destroying the view writes the layout to the profile. The view also deletes itself, so the
  // pointer is cleared before anything else can use it.
  view->DestroyWindow();
  view = nullptr;
  EXPECT_EQ(profile.GetProfileIntEx("General", "ShowDate", -1, nullptr), 1);
  // This flag was never toggled, so the 1 shows that defaults are written out too.
  EXPECT_EQ(profile.GetProfileIntEx("General", "ShowTimeDiff", -1, nullptr), 1);
  EXPECT_EQ(profile.GetProfileStringEx("General", "ColumnOrder", "", nullptr), "6,0,1,2,3,4,5");

  MakeView();
  EXPECT_EQ(List().GetColumnWidth(3), 77);
  EXPECT_EQ(List().GetColumnWidth(6), 321);
  int back[7] = {};
  ASSERT_TRUE(List().GetColumnOrderArray(back, 7));
  // The order array lists columns by screen position, so 6 in front means that Information is
  // shown leftmost.
  EXPECT_EQ(back[0], 6);
  EXPECT_EQ(view->Model().m_displayFlags, static_cast<DWORD>(kShowDate | kShowTime | kShowTimeDiff));
}

}  // namespace

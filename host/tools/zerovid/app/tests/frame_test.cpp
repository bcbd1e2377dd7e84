// Zerovid's application, main frame and view on the headless display,
// without a modem: the layout of a first start, the port selector, the
// title, the layout and port kept across a restart, and a bar that cannot be
// made failing the frame without a message box.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/comm_testing.h>
#include <win/dialogscript.h>
#include <win/displaytest.h>
#include <win/testsandbox.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ZerovidApp.h"
#include "kitbasetabwnd.h"
#include "kitpopupmenu.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarcustomize.h"
#include "program_run_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using program_test::ProgramRun;

class Frame : public ::testing::Test {
 protected:
  // No port unless a test chooses one: this test's registry holds no packet
  // control, and a start that looks for one says so in a box.
  void SetUp() override {
    ::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Norvale");
    program_test::ChooseNoPort();
  }
  void TearDown() override { CMainFrame::s_nFailBarId = 0; }

  static DWORD Stored(LPCSTR name) {
    DWORD value = 0xDEAD, size = sizeof value;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return value;
    ::RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return value;
  }
  static void Store(LPCSTR name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvale\\Zerovid\\General", 0, nullptr, 0, KEY_WRITE,
                               nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
  }
};

std::string WindowText(CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return static_cast<LPCSTR>(text);
}

// The panes shown, by their View commands.
std::vector<UINT> VisiblePanes(CMainFrame& frame) {
  std::vector<UINT> shown;
  for (UINT id : {ID_VIEW_PER, ID_VIEW_BER, ID_VIEW_POWER, ID_VIEW_STATISTICS, ID_VIEW_ELEMENTARY_STREAM,
                  ID_VIEW_CHANNEL_INFO, ID_VIEW_NETWORK_INFO, ID_VIEW_SYSTEM_INFO, ID_VIEW_TRANSFER_INFO,
                  ID_VIEW_PID_MAPPING, ID_VIEW_DATA, ID_VIEW_PHY_PIB, ID_VIEW_MAC_PIB})
    if (frame.IsPaneVisible(id)) shown.push_back(id);
  return shown;
}

TEST_F(Frame, AFirstStartShowsTheDefaultLayoutTheTitleAndThePortsThatExist) {
  Store("Port", 3);
  nv::TestPty com1(1), com3(3), com4(4);
  ASSERT_TRUE(com1.Ok() && com3.Ok() && com4.Ok());
  nv::test::ScriptedMessageBoxes boxes;
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  nv::test::RunUntilIdle();
  // The idle pass updates every bar's buttons through the frame.
  run.App().OnIdle(0);

  // Product name and dotted version; never the document's name.
  EXPECT_EQ(WindowText(frame), "Zerovid v1.0.0.0");
  // Shown: the two error-rate charts and the right-hand group, whose active
  // tab is Statistics; Transfer Information, PHY PIB, MAC PIB and System
  // Information are its other tabs, shown on its strip.
  EXPECT_EQ(VisiblePanes(frame),
            (std::vector<UINT>{ID_VIEW_PER, ID_VIEW_BER, ID_VIEW_STATISTICS, ID_VIEW_SYSTEM_INFO,
                               ID_VIEW_TRANSFER_INFO, ID_VIEW_PHY_PIB, ID_VIEW_MAC_PIB}));
  EXPECT_TRUE(frame.PaneBar(FramePane::Statistics).IsTabbed());
  for (CMessageBar* tab : {&frame.PaneBar(FramePane::TransferInfo), &frame.PaneBar(FramePane::PhyPib), &frame.PaneBar(FramePane::MacPib),
                           &frame.PaneBar(FramePane::SystemInfo)}) {
    EXPECT_TRUE(tab->IsTabbed());
    EXPECT_EQ(tab->GetParent(), frame.PaneBar(FramePane::Statistics).GetParent());
  }
  EXPECT_EQ(frame.ChartPane(FrameChartBar::Ber).GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_BOTTOM));
  EXPECT_EQ(frame.PaneBar(FramePane::Statistics).GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(WindowText(frame.m_wndStdToolBar), "Standard");
  EXPECT_EQ(WindowText(frame.PaneBar(FramePane::Statistics)), "Statistics");

  ASSERT_EQ(frame.m_wndStatusBar.GetCount(), 4);
  EXPECT_EQ(std::string(frame.m_wndStatusBar.GetPaneText(1)), "CAP");
  EXPECT_EQ(std::string(frame.m_wndStatusBar.GetPaneText(3)), "SCRL");

  CKitToolbarComboBoxButton* ports = frame.GetPortComboBox();
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(ports->m_dwComboStyle & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
  std::vector<std::pair<std::string, DWORD_PTR>> items;
  for (int i = 0; i < ports->GetItemCount(); ++i) items.emplace_back(ports->GetItemText(i), ports->GetItemData(i));
  EXPECT_EQ(items, (std::vector<std::pair<std::string, DWORD_PTR>>{
                       {"<Port Not Connected>", 0}, {"COM1", 1}, {"COM3", 3}, {"COM4", 4}}));
  // The window shows the same items and the frame's port.
  ASSERT_NE(ports->GetComboWindow(), nullptr);
  ASSERT_TRUE(ports->GetComboWindow()->GetSafeHwnd());
  EXPECT_EQ(ports->GetComboWindow()->GetCount(), 4);
  EXPECT_EQ(std::string(ports->GetItemText()), "COM3");
  EXPECT_EQ(std::string(ports->GetFieldText()), "COM3") << "the painted field";
  EXPECT_EQ(ports->GetItemData(), 3u);

  // A reset of the toolbar to its resource brings the selector back.
  const UINT standard[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_CONTROL_SETUP_BUTTON,
                           ID_ESTIMATION_PERIOD_SETUP, 0, ID_PORT_SELECTOR};
  frame.m_wndStdToolBar.SetButtons(standard, 8, FALSE);
  ASSERT_NE(frame.GetPortComboBox(), nullptr);
  EXPECT_EQ(std::string(frame.GetPortComboBox()->GetItemText()), "COM3");
  EXPECT_EQ(std::string(frame.GetPortComboBox()->GetFieldText()), "COM3");

  // The view fills the client area with the status chart; the panes carry
  // their headings before any device has reported.
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  CRect client, chart;
  view->GetClientRect(client);
  view->GetStatusChart().GetWindowRect(chart);
  EXPECT_EQ(chart.Size(), client.Size());
  EXPECT_TRUE(view->AttachPanes());
  EXPECT_GT(frame.PaneBar(FramePane::SystemInfo).GetCategoryCount(), 0);
  // The port chosen is not reached: this test's registry holds no packet
  // control, and the start-up says so, with the port, and keeps the port.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("Port Connection Failed\n\nCOM3: the packet control QuibX is not registered", 0),
            0u)
      << boxes.Boxes()[0].text;
  EXPECT_EQ(frame.GetPort(), 3);
  // The frame wears the program's icon; no bar of it shows the legacy
  // panes' toolbars.
  EXPECT_EQ(::GetClassLongPtr(frame.GetSafeHwnd(), GCLP_HICON),
            reinterpret_cast<ULONG_PTR>(::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(IDR_MAINFRAME))));
  EXPECT_NE(::GetClassLongPtr(frame.GetSafeHwnd(), GCLP_HICON), 0u);
  const CObList& bars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitToolBar*>(bars.GetNext(pos));
    for (UINT legacy : {ID_SETUP_ELEMENTARY_STREAM, ID_SETUP_CHANNEL_INFO, ID_SETUP_NETWORK_INFO, ID_SETUP_SIDB_INFO,
                        ID_REFRESH_TABLE_DUMP, ID_SETUP_TABLE_DUMP, ID_LL_RESET})
      EXPECT_LT(bar->CommandToIndex(legacy), 0) << legacy;
  }
  // The first start's picture, for review.
  frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  ::CreateDirectory(ZEROVID_REVIEW_DIR, nullptr);
  const std::string shot = std::string(ZEROVID_REVIEW_DIR) + "/zerovid-first-start.png";
  EXPECT_TRUE(nv::test::SaveWindowPng(frame.GetSafeHwnd(), shot.c_str())) << shot;
}

TEST_F(Frame, APaneMovedAndThePortKeepTheirPlaceAcrossARestart) {
  Store("Port", 5);
  // Both starts say that the port cannot be reached here.
  nv::test::ScriptedMessageBoxes boxes;
  {
    ProgramRun first;
    ASSERT_TRUE(first.Started());
    EXPECT_EQ(first.Frame().GetPort(), 5);
    // The View menu's toggles: the bit error rate goes, the power chart comes.
    first.Frame().SendMessage(WM_COMMAND, ID_VIEW_BER);
    first.Frame().SendMessage(WM_COMMAND, ID_VIEW_POWER);
    EXPECT_FALSE(first.Frame().IsPaneVisible(ID_VIEW_BER));
    EXPECT_TRUE(first.Frame().IsPaneVisible(ID_VIEW_POWER));
  }
  EXPECT_EQ(Stored("Port"), 5u);
  ProgramRun second;
  HWND window = second.Frame().GetSafeHwnd();
  EXPECT_FALSE(second.Frame().IsPaneVisible(ID_VIEW_BER));
  EXPECT_TRUE(second.Frame().IsPaneVisible(ID_VIEW_POWER));
  EXPECT_TRUE(second.Frame().IsPaneVisible(ID_VIEW_STATISTICS));
  EXPECT_TRUE(second.Frame().PaneBar(FramePane::SystemInfo).IsTabbed());
  // File > Exit closes the frame as its close box does.
  second.Frame().SendMessage(WM_COMMAND, ID_APP_EXIT);
  EXPECT_FALSE(::IsWindow(window));
}

// The charts' points go into a .dlq file and come back from it; a new
// document empties every chart and zeroes the transfer totals, and the view's
// chart keeps covering the client area as the frame is resized.
TEST_F(Frame, ChartPointsSurviveSaveNewAndOpen) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  CMainView* view = frame.GetMainView();
  ASSERT_NE(view, nullptr);
  CChartEx& per = *frame.ChartPane(FrameChartBar::Per).GetChart();
  CChartEx& status = view->GetStatusChart();
  // The packet error rate's scale, as a device report sets it.
  frame.ChartPane(FrameChartBar::Per).SetValueRange(-6.0, 0.0);
  for (int s = 1; s <= 5; ++s) {
    frame.ChartPane(FrameChartBar::Per).SetSampleIndex(s);
    frame.ChartPane(FrameChartBar::Per).AddPoint(-0.5 * s, 0);
    status.SetSampleIndex(s);
    status.AddPoint(10.0 * s, 1, nullptr, 0xFFFFFF);
  }
  TransferStatus sent;
  sent.m_nTotalTxPackets = 7;
  view->AddTxTotals(&sent);
  ASSERT_EQ(view->GetTransfer().m_nTotalTxPackets, 7u);

  nv::test::TempDir tmp;
  const std::string path = tmp / "session.dlq";
  ASSERT_TRUE(view->GetDocument()->OnSaveDocument(path.c_str()));

  run.App().OnFileNew();
  EXPECT_EQ(per.CountNonEmptySeries(), 0);
  EXPECT_EQ(status.CountNonEmptySeries(), 0);
  EXPECT_EQ(view->GetTransfer().m_nTotalTxPackets, 0u);

  ASSERT_NE(run.App().OpenDocumentFile(path.c_str()), nullptr);
  EXPECT_EQ(per.CountNonEmptySeries(), 1);
  ASSERT_EQ(per.GetSeries(0).m_adValues.GetSize(), 5);
  EXPECT_DOUBLE_EQ(per.GetSeries(0).m_adValues.GetAt(4), -2.5);
  EXPECT_DOUBLE_EQ(status.GetValue(1, 4), 50.0);
  // The title stays the program's, whatever the document.
  EXPECT_EQ(WindowText(frame), "Zerovid v1.0.0.0");

  frame.MoveWindow(0, 0, 900, 700);
  nv::test::RunUntilIdle();
  CRect client, chart;
  view->GetClientRect(client);
  status.GetWindowRect(chart);
  EXPECT_EQ(chart.Size(), client.Size());
}

// The View menu's placeholder opens as the pane list, without the panes the
// menu never lists.
TEST_F(Frame, TheViewMenuListsThePanesItShows) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  HMENU holder = ::CreatePopupMenu();
  ::AppendMenu(holder, MF_STRING, ID_VIEW_PLACEHOLDER, "");
  auto* popup = new CKitPopupMenu;
  ASSERT_TRUE(popup->Create(&run.Frame(), 20, 20, holder, FALSE, FALSE));
  HWND window = popup->GetSafeHwnd();
  CKitPopupMenuBar* bar = popup->GetMenuBar();
  using Ids = std::initializer_list<UINT>;
  for (UINT id : Ids{ID_VIEW_PER, ID_VIEW_BER, ID_VIEW_STATISTICS, ID_VIEW_TRANSFER_INFO, ID_VIEW_PHY_PIB,
                     ID_VIEW_MAC_PIB, ID_VIEW_SYSTEM_INFO, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_CUSTOMIZE})
    EXPECT_GE(bar->CommandToIndex(id), 0) << id;
  for (UINT id : Ids{ID_VIEW_PLACEHOLDER, ID_VIEW_POWER, ID_VIEW_CHANNEL_INFO, ID_VIEW_NETWORK_INFO,
                     ID_VIEW_PID_MAPPING, ID_VIEW_ELEMENTARY_STREAM, ID_VIEW_DATA})
    EXPECT_LT(bar->CommandToIndex(id), 0) << id;
  ::DestroyMenu(holder);
  if (::IsWindow(window)) ::DestroyWindow(window);

  // View > Customize... opens the framework's sheet, modeless.
  run.Frame().SendMessage(WM_COMMAND, ID_VIEW_CUSTOMIZE);
  CKitToolbarCustomize* sheet = CKitToolbarCustomize::GetOpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(CKitToolBar::GetCustomizeModeFlag());
  sheet->DestroyWindow();
  nv::test::RunUntilIdle();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
}

// The frame's two pane operations that go through a pane's tab: a tab
// beside the active one is hidden and shown (and then made active) in its
// tab window; a pane on no tab goes as its View command has it go.
TEST_F(Frame, APaneBesideTheActiveTabIsHiddenAndShownThroughItsTab) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  nv::test::RunUntilIdle();
  CMessageBar& transfer = frame.PaneBar(FramePane::TransferInfo);
  EXPECT_TRUE(frame.IsPaneShown(&frame.PaneBar(FramePane::Statistics)));
  EXPECT_TRUE(frame.IsPaneShown(&transfer));
  EXPECT_TRUE(transfer.IsVisible()) << "its tab shows";
  frame.TogglePane(&transfer);
  EXPECT_FALSE(frame.IsPaneShown(&transfer));
  EXPECT_TRUE(frame.IsPaneShown(&frame.PaneBar(FramePane::Statistics)));
  frame.TogglePane(&transfer);
  EXPECT_TRUE(frame.IsPaneShown(&transfer));
  EXPECT_TRUE(transfer.IsVisible()) << "the active tab now";

  EXPECT_FALSE(frame.IsPaneShown(&frame.ChartPane(FrameChartBar::Power)));
  frame.TogglePane(&frame.ChartPane(FrameChartBar::Power));
  EXPECT_TRUE(frame.IsPaneShown(&frame.ChartPane(FrameChartBar::Power)));
  EXPECT_TRUE(frame.IsPaneVisible(ID_VIEW_POWER));
  frame.TogglePane(&frame.ChartPane(FrameChartBar::Power));
  EXPECT_FALSE(frame.IsPaneShown(&frame.ChartPane(FrameChartBar::Power)));
}

// The View menu's check mark of a pane, as the menu's update gives it.
int Ticked(CMainFrame& frame, UINT id) {
  class CheckUI : public CCmdUI {
   public:
    void SetCheck(int nCheck) override { checked = nCheck; }
    void Enable(BOOL) override {}
    int checked = -1;
  } ui;
  ui.m_nID = id;
  ui.m_nIndexMax = 1;
  ui.DoUpdate(&frame, FALSE);
  return ui.checked;
}

// The right-hand group's five panes in the View menu: each pane whose tab
// shows on the strip is ticked, not only the front one; choosing a back
// tab takes it off the strip and leaves the front tab in front, choosing it
// again brings it back, in front.
TEST_F(Frame, TheViewMenuTicksAndTogglesEveryTabOfTheGroup) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  nv::test::RunUntilIdle();
  const struct {
    UINT id;
    CMessageBar* pane;
  } group[] = {{ID_VIEW_STATISTICS, &frame.PaneBar(FramePane::Statistics)},
               {ID_VIEW_TRANSFER_INFO, &frame.PaneBar(FramePane::TransferInfo)},
               {ID_VIEW_PHY_PIB, &frame.PaneBar(FramePane::PhyPib)},
               {ID_VIEW_MAC_PIB, &frame.PaneBar(FramePane::MacPib)},
               {ID_VIEW_SYSTEM_INFO, &frame.PaneBar(FramePane::SystemInfo)}};
  for (const auto& g : group) EXPECT_EQ(Ticked(frame, g.id), 1) << g.id;
  HWND inTab = nullptr;
  auto* tabs = dynamic_cast<CKitBaseTabWnd*>(frame.PaneBar(FramePane::MacPib).GetParentTabWnd(inTab));
  ASSERT_NE(tabs, nullptr);
  const int mac = tabs->GetTabFromHwnd(inTab);
  const int front = tabs->GetActiveTab();
  ASSERT_NE(mac, front);
  ASSERT_EQ(tabs->GetTabWnd(front), &frame.PaneBar(FramePane::Statistics));

  frame.SendMessage(WM_COMMAND, ID_VIEW_MAC_PIB);
  EXPECT_EQ(Ticked(frame, ID_VIEW_MAC_PIB), 0);
  EXPECT_FALSE(tabs->IsTabVisible(mac));
  EXPECT_EQ(tabs->GetActiveTab(), front);
  EXPECT_EQ(Ticked(frame, ID_VIEW_STATISTICS), 1);
  EXPECT_EQ(Ticked(frame, ID_VIEW_TRANSFER_INFO), 1);

  frame.SendMessage(WM_COMMAND, ID_VIEW_MAC_PIB);
  EXPECT_EQ(Ticked(frame, ID_VIEW_MAC_PIB), 1);
  EXPECT_TRUE(tabs->IsTabVisible(mac));
  EXPECT_EQ(tabs->GetActiveTab(), mac);
  EXPECT_TRUE(frame.PaneBar(FramePane::MacPib).IsWindowVisible());

  // The front tab goes the same way: another tab comes to the front, the
  // group stays.
  frame.SendMessage(WM_COMMAND, ID_VIEW_MAC_PIB);
  EXPECT_EQ(Ticked(frame, ID_VIEW_MAC_PIB), 0);
  EXPECT_NE(tabs->GetActiveTab(), mac);
  EXPECT_GE(tabs->GetActiveTab(), 0);
  EXPECT_EQ(Ticked(frame, ID_VIEW_STATISTICS), 1);
}

// The start-up tells the shell what a ".dlq" file is: a "Zerovid.Document"
// named "Zerovid Document", with the program's icon and its open, print and
// print-to commands.
TEST_F(Frame, TheShellLearnsZerovidsDocumentsAtStartUp) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  char exe[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileName(nullptr, exe, sizeof exe), 0u);
  const std::string quoted = std::string("\"") + exe + "\"";
  const auto read = [](const char* key) {
    char text[1024] = {};
    LONG size = sizeof text;
    return ::RegQueryValue(HKEY_CLASSES_ROOT, key, text, &size) == ERROR_SUCCESS ? std::string(text)
                                                                                  : std::string("<none>");
  };
  const struct {
    const char* key;
    std::string value;
  } keys[] = {
      {".dlq", "Zerovid.Document"},
      {"Zerovid.Document", "Zerovid Document"},
      {"Zerovid.Document\\DefaultIcon", std::string(exe) + ",0"},
      {"Zerovid.Document\\shell\\open\\command", quoted + " \"%1\""},
      {"Zerovid.Document\\shell\\print\\command", quoted + " /p \"%1\""},
      {"Zerovid.Document\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\""},
  };
  for (const auto& k : keys) EXPECT_EQ(read(k.key), k.value) << k.key;
}

TEST_F(Frame, EachBarThatCannotBeMadeFailsTheFrameWithoutABox) {
  for (UINT id : {static_cast<UINT>(ID_MENU_BAR), static_cast<UINT>(ID_STANDARD_TOOLBAR),
                  static_cast<UINT>(ID_STATUS_BAR), static_cast<UINT>(ID_VIEW_BER),
                  static_cast<UINT>(ID_VIEW_STATISTICS)}) {
    SCOPED_TRACE(id);
    CMainFrame::s_nFailBarId = id;
    nv::test::ScriptedMessageBoxes boxes;
    ProgramRun run;
    EXPECT_FALSE(run.Started());
    EXPECT_EQ(run.App().GetMainFrame(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

}  // namespace

// A close posted to the frame while one of its modal dialogs runs (another
// program asking it to end) ends the dialog first; the frame closes once the
// dialog's caller is done with it, and never under the dialog's loop.
TEST_F(Frame, AClosePostedDuringAModalDialogEndsTheDialogThenTheFrame) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  const HWND window = frame.GetSafeHwnd();
  nv::test::ScriptedMessageBoxes boxes;
  nv::test::DialogScript script([&](HWND) { ::PostMessage(window, WM_CLOSE, 0, 0); },
                                nv::test::DialogMatch::Template(16));
  EXPECT_EQ(frame.RunDialog(FrameDialog::MacCommand), IDCANCEL);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_TRUE(::IsWindow(window));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(window));
}

// A close that comes while the frame waits (for the device's answer during a
// connection, say) does not destroy the frame under the code that waits: the
// wait tells that code to stop, and the frame closes once the wait is over.
TEST_F(Frame, AClosePostedDuringAWaitClosesTheFrameAfterIt) {
  ProgramRun run;
  ASSERT_TRUE(run.Started());
  CMainFrame& frame = run.Frame();
  const HWND window = frame.GetSafeHwnd();
  ::PostMessage(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(frame.PumpMessagesUntil(50));
  // The frame is still there for its caller.
  ASSERT_TRUE(::IsWindow(window));
  EXPECT_EQ(frame.GetSafeHwnd(), window);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(window));
}

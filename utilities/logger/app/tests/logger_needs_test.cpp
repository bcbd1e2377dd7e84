// The check of what the Logger's parts need the program to fill: with every
// part wired as the program wires it (the add-in host, the list view, the
// frame's context, the peers' target), nothing is named; left empty one at a
// time, each need is named, first.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data_view_test_support.h"
#include "logger/AddInHost.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerNeeds.h"
#include "logger/LoggerNetworkControl.h"
#include "logger/MainFrame.h"
#include "logger/SaveAndClear.h"

namespace {

// The fixture wires the parts to each other without running the program. The store, schemes,
// profile, document and file log it uses but does not declare come from LgrFixture.
class LoggerNeedsTest : public ::testing::Test, public LgrFixture {
 protected:
  // The host window comes first: its handle becomes the application's main window, and MakeView
  // creates the view as its child.
  void SetUp() override {
    NvRegisterControlClasses();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600), nullptr, 0));
    store.SetSaveAndClear(&series);
    store.SetHost(&poster);
    // A handler that does nothing still counts as filled; only an empty one is named.
    app.m_onModuleLock = [](bool) {};
    app.m_mainWindow = host.GetSafeHwnd();
    network.SetTarget(&target);
    MakeFrame(true);
    MakeView(true);
    intake.m_wndIntake.SetListViewExists(true);
  }
  // The frame's context as the program gives it (here without making its window).
  void MakeFrame(bool withApp, bool withLogToFile = true) {
    CMainFrame::SetContext(
        {&store, withApp ? &app : nullptr, &schemes, &series, &profile, withLogToFile ? &logToFile : nullptr});
    // The context is shared by the class, so it is set before the frame is constructed. A repeated
    // call builds the new frame before the old one is destroyed.
    frame = std::make_unique<CMainFrame>();
  }
  void TearDown() override {
    if (view) view->DestroyWindow();
    host.DestroyWindow();
    CWnd::DeleteTempMap();
    // The store belongs to a base class and outlives poster, a member of this class, so it must
    // let go of that pointer here.
    store.SetHost(nullptr);
  }
  // Overwrites the view pointer without destroying the view it held, so a caller with a live view
  // destroys that one first.
  void MakeView(bool withSaveAndClear) {
    DataViewContext context;
    context.store = &store;
    context.schemes = &schemes;
    context.profile = &profile;
    context.series = &series;
    if (withSaveAndClear) context.saveAndClear = [] {};
    CDataView::SetContext(context);
    view = new CDataView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 560), &host,
                             AFX_IDW_PANE_FIRST, nullptr));
    // Each new view has a new window handle, so both holders of the handle are given it again.
    poster.view = view->GetSafeHwnd();
    addIns.SetListView(view->GetSafeHwnd());
    view->OnInitialUpdate();
  }
  std::vector<std::string> Empty() {
    return EmptyLoggerNeeds({&store, &schemes, &app, &intake, &network, &addIns, frame.get()});
  }

  CWnd host;
  CDataView* view = nullptr;
  dataview::PostingHost poster;
  CSaveAndClear series;
  CLoggerAppCore app;
  // Declaration order matters from here: intake is built from app, and addIns from both.
  CMyThread intake{store, app};
  CAddInHost addIns{store, app, intake};
  CLoggerNetworkControl network;
  CLoggerNetCoreTarget target{store, schemes, doc, series};
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(LoggerNeedsTest, EachNeedLeftEmptyIsNamed) {
  ASSERT_EQ(Empty(), std::vector<std::string>{});
  // SetUp assigns neither m_activatePort nor the two intake handlers, yet the check above found
  // them filled. Copies are kept because a case could not otherwise put them back.
  const auto activate = app.m_activatePort;
  const auto started = intake.m_onStarted;
  const auto stopping = intake.m_onStopping;
  const auto lock = app.m_onModuleLock;
  struct Case {
    const char* need;
    std::function<void()> leaveEmpty;
    std::function<void()> fill;
  } cases[] = {
      {"CEventStore::SetViewScheme", [&] { store.SetViewScheme(nullptr); },
       [&] { store.SetViewScheme(&schemes.m_current); }},
      {"CEventStore::SetSaveAndClear", [&] { store.SetSaveAndClear(nullptr); }, [&] { store.SetSaveAndClear(&series); }},
      {"CEventStore::SetLogToFile", [&] { store.SetLogToFile(nullptr); }, [&] { store.SetLogToFile(&logToFile); }},
      {"CEventStore::SetHost", [&] { store.SetHost(nullptr); }, [&] { store.SetHost(&poster); }},
      {"CDataView::GetView",
       [&] {
         view->DestroyWindow();
         // Cleared so that TearDown skips the destroyed view if an assertion ends the test before
         // the refill.
         view = nullptr;
       },
       [&] { MakeView(true); }},
      {"DataViewContext::saveAndClear",
       [&] {
         view->DestroyWindow();
         MakeView(false);
       },
       [&] {
         view->DestroyWindow();
         MakeView(true);
       }},
      {"MainFrameContext::app", [&] { MakeFrame(false); }, [&] { MakeFrame(true); }},
      {"MainFrameContext::logToFile", [&] { MakeFrame(true, false); }, [&] { MakeFrame(true); }},
      {"CLoggerAppCore::m_activatePort", [&] { app.m_activatePort = nullptr; }, [&] { app.m_activatePort = activate; }},
      {"CLoggerAppCore::m_onModuleLock", [&] { app.m_onModuleLock = nullptr; }, [&] { app.m_onModuleLock = lock; }},
      {"CMyThread::m_onStarted", [&] { intake.m_onStarted = nullptr; }, [&] { intake.m_onStarted = started; }},
      {"CMyThread::m_onStopping", [&] { intake.m_onStopping = nullptr; }, [&] { intake.m_onStopping = stopping; }},
      {"CAddInHost::SetListView", [&] { addIns.SetListView(nullptr); },
       [&] { addIns.SetListView(view->GetSafeHwnd()); }},
      {"CLogIntakeWnd::SetListViewExists", [&] { intake.m_wndIntake.SetListViewExists(false); },
       [&] { intake.m_wndIntake.SetListViewExists(true); }},
      {"CLoggerNetworkControl::SetTarget", [&] { network.SetTarget(nullptr); }, [&] { network.SetTarget(&target); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    c.leaveEmpty();
    const std::vector<std::string> empty = Empty();
    ASSERT_FALSE(empty.empty());
    // One gap can bring others: without the view, the scheme list's hook is empty as well. So only
    // the first name must match, not the whole list.
    EXPECT_EQ(empty.front(), c.need);
    c.fill();
    // Everything must be filled again before the next case, or a leftover name could come first
    // there.
    EXPECT_EQ(Empty(), std::vector<std::string>{});
  }
  // The view fills the scheme list's hook itself: gone with it, the hook is
  // named too.
  view->DestroyWindow();
  view = nullptr;
  const std::vector<std::string> empty = Empty();
  // Searched for anywhere in the list, because with the view gone CDataView::GetView is named
  // first, as its case in the loop showed.
  EXPECT_NE(std::find(empty.begin(), empty.end(), "CViewSchemeList::m_onSchemeChanged"), empty.end());
}

}  // namespace

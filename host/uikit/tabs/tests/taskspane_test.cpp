// The tasks pane: the model, the history of pages, the layout under fixed
// metrics, collapsing on the manual clock, clicks and command update, the
// wheel, the pages menu, the saved settings, and deleting what the mouse or
// the animation holds.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitglobals.h"
#include "kitregistry.h"
#include "kitregistrykit.h"
#include "kittaskspane.h"
#include "kittoolbarkit.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "tabtestkit.h"

namespace {

// A window that records the commands posted to it.
class Owner : public CWnd {
 public:
  // The ids in the order they arrived, so that a test can compare the whole list and catch an
  // extra or repeated command as well as a missing one.
  std::vector<UINT> commands;

 protected:
  // Commands from menus and the like carry no control handle in lParam. Those are recorded and end
  // here with 0, so nothing routes them further; a notification from a child control has a handle
  // there and goes on to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && lParam == 0) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class TasksPaneTest : public tabkit::TabFixture {
 protected:
  void SetUp() override {
    // The clock turns manual before the base fixture and the windows exist, so their timers run on
    // it from the start; time then moves when a test asks for it.
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 380),
                                &parent(), 78));
    pane_ = std::make_unique<CKitTasksPane>();
    ASSERT_TRUE(pane_->CreateEx(0, "Tasks", &owner_, CRect(0, 0, 200, 300), FALSE, 4001,
                                WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
    // The layout tests count on this size: with margins of 10 the groups run from 10 to 190
    // across, and a pinned group ends at 290.
    pane_->SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // Destroying a window destroys its children too, so the pane goes while its owner still
    // exists, then the owner, then the base fixture's parent. The clock returns to real time after
    // the last window is gone.
    pane_.reset();
    if (owner_.GetSafeHwnd() != nullptr) owner_.DestroyWindow();
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  CKitTasksPane& pane() { return *pane_; }
  // Fixed metrics: margins 10, group spacing 5, caption at least 20 with
  // the text 4 down, tasks indented 6, icon gap 3, task spacing 2.
  void FixMetrics() {
    // The metrics are plain members that the pane reads when it lays itself out, so setting them
    // has no effect on the rectangles until RefreshLayout at the end.
    CKitTasksPane& p = pane();
    p.m_nMarginVert = p.m_nMarginHorz = 10;
    p.m_nGroupSpacing = 5;
    p.m_nCaptionMinHeight = 20;
    p.m_nCaptionTextIndent = 4;
    p.m_nCaptionTextTop = 4;
    p.m_nTaskIndent = 6;
    p.m_nIconTextGap = 3;
    p.m_nTaskSpacing = 2;
    p.RefreshLayout(FALSE);
  }
  // A copy as a vector lets a test compare the whole history in one expectation, and gtest prints
  // both lists on a mismatch.
  std::vector<int> History() {
    std::vector<int> out;
    for (int i = 0; i < pane().GetHistory().GetSize(); ++i) out.push_back(pane().GetHistory()[i]);
    return out;
  }
  // The simulated mouse takes screen coordinates while the pane's rectangles are in client
  // coordinates, so points go through here first.
  CPoint Screen(CPoint point) {
    pane().ClientToScreen(&point);
    return point;
  }
  // Waiting until idle lets the pane handle the move, and so update what is hot, before the caller
  // looks at it.
  void Move(CPoint client) {
    const CPoint at = Screen(client);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
  }
  // The move comes first so that the pane already knows what is under the mouse when the press
  // arrives. The clock then runs on by 600 ms, which also advances any animation the click
  // started: a test that looks at an animation in progress must send the mouse events itself.
  void Click(CPoint client) {
    Move(client);
    const CPoint at = Screen(client);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::RunFor(600);  // no double click with the next one
  }
  // Measures with the real font, so the expected positions follow whatever fonts the machine has.
  // The old font goes back into the device context before it is released, so the caller's font is
  // not left selected.
  static int TextHeight(CFont& font) {
    CWindowDC screen(nullptr);
    CFont* old = screen.SelectObject(&font);
    const int h = screen.GetTextExtent("Ag").cy;
    screen.SelectObject(old);
    return h;
  }

  // A pane docked on the left of a frame, with its own caption.
  static std::unique_ptr<CKitTasksPane> Docked(kit::DockSiteHost& host, UINT id) {
    // These checks are EXPECT and not ASSERT because the function returns a value, and gtest's
    // fatal assertions return from the function without one.
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    auto docked = std::make_unique<CKitTasksPane>();
    EXPECT_TRUE(docked->CreateEx(0, "Docked", host.get(), CRect(0, 0, 200, 300), TRUE, id,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    docked->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(docked->DockToFrameWindow(CBRS_ALIGN_LEFT));
    // Docking is followed by a new layout of the frame and an idle run, so the caller receives a
    // pane that already has its place and size. The caller keeps the host declared before the
    // pane, so that the pane is destroyed first.
    host->RecalcLayout();
    nv::test::RunUntilIdle();
    return docked;
  }

  // Declared before the pane, because members are destroyed in reverse order: the pane goes before
  // its owner even when TearDown did not reset it.
  Owner owner_;
  std::unique_ptr<CKitTasksPane> pane_;
};

TEST_F(TasksPaneTest, ModelOperations) {
  CKitTasksPane& p = pane();
  ASSERT_EQ(p.GetPageCount(), 1) << "the default page";
  CString caption;
  p.GetWindowText(caption);
  EXPECT_EQ(caption, "Tasks");
  // AddGroup returns the index that the task calls take. The optional TRUE pins the group to the
  // bottom.
  const int g0 = p.AddGroup(0, "Capture");
  const int g1 = p.AddGroup(0, "", TRUE);
  // AddTask returns the position within the group, so the numbers start again at 0 for the second
  // group. A null text and an empty text both take a place in the count.
  EXPECT_EQ(p.AddTask(g0, "Start", 0, 501), 0);
  EXPECT_EQ(p.AddTask(g0, nullptr), 1);
  EXPECT_EQ(p.AddTask(g0, ""), 2);
  EXPECT_EQ(p.AddTask(g1, "Stop", -1, 502, 7), 0);
  EXPECT_EQ(p.AddTask(9, "Nowhere"), -1) << "a bad group";

  const struct {
    const char* name;
    int group, task;
    // Only the null text makes a separator; an empty text gives an ordinary task without a
    // caption, so the two must not be treated alike.
    bool separator;
    UINT command;
  } rows[] = {{"a command", 0, 0, false, 501}, {"a null text", 0, 1, true, 0}, {"an empty text", 0, 2, false, 0},
              {"the pinned group's task", 1, 0, false, 502}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CKitTask* task = p.GetTask(r.group, r.task);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_bSeparator, r.separator);
    EXPECT_EQ(task->m_uiCommandID, r.command);
  }
  int group = -1, task = -1;
  EXPECT_TRUE(p.FindTaskByCommand(502, group, task));
  EXPECT_EQ(group, 1);
  EXPECT_EQ(task, 0);
  EXPECT_FALSE(p.FindTaskByCommand(999, group, task));
  // The group variable still held 1 from the search that succeeded, so -1 shows that a failed
  // search overwrites it rather than leaving the old answer.
  EXPECT_EQ(group, -1);
  EXPECT_TRUE(p.GetGroup(1)->m_bBottom);
  p.AddGroup(0, "Later");
  EXPECT_FALSE(p.GetGroup(1)->m_bBottom) << "a new group takes the pin away";

  EXPECT_TRUE(p.ShowTaskByCommand(501, FALSE));
  EXPECT_FALSE(p.GetTask(0, 0)->m_bVisible);
  EXPECT_FALSE(p.ShowTaskByCommand(999, FALSE));
  // Task 1 is the separator. Removing it leaves two tasks in the group, which is why index 5 below
  // is out of range.
  EXPECT_TRUE(p.RemoveTask(0, 1));
  EXPECT_EQ(p.GetTaskCount(0), 2);
  EXPECT_FALSE(p.RemoveTask(0, 5));
  EXPECT_TRUE(p.SetGroupName(0, "Renamed"));
  EXPECT_EQ(p.GetGroup(0)->m_strName, "Renamed");
  p.RemoveGroup(1);
  // Three groups existed by now: "Capture", since renamed, the unnamed one and "Later". Removing
  // the middle one leaves two.
  EXPECT_EQ(p.GetGroupCount(), 2);

  const int page = p.AddPage("Second");
  p.AddGroup(page, "On the second");
  int owning = -1;
  // Group indices run across all pages: the default page holds groups 0 and 1, so the first group
  // of the second page is number 2.
  EXPECT_TRUE(p.GetGroupPage(2, owning));
  EXPECT_EQ(owning, page);
  p.RemovePage(0);
  EXPECT_EQ(p.GetPageCount(), 2) << "page 0 stays";
  p.RemoveAllPages();
  EXPECT_EQ(p.GetPageCount(), 1);
  // Removing the second page took its group along, from three groups down to two.
  EXPECT_EQ(p.GetGroupCount(), 2) << "the default page keeps its groups";
}

TEST_F(TasksPaneTest, HistoryFollowsShowBackForwardHomeAndTheLimit) {
  CKitTasksPane& p = pane();
  // Together with the default page 0 this makes eleven pages, numbered 0 to 10.
  for (int i = 1; i <= 10; ++i) p.AddPage("Page");
  p.SetActivePage(1);
  p.SetActivePage(2);
  p.SetActivePage(3);
  // The history is 0, 1, 2, 3 here and the position is 3. Going back twice moves the position to 1
  // and leaves the entries ahead in place, which is why Forward is possible.
  p.GoBack();
  p.GoBack();
  EXPECT_EQ(p.GetActivePage(), 1);
  EXPECT_TRUE(p.CanGoForward());
  // Showing a page from the middle of the history drops what lay ahead: 2 and 3 go, and 4 follows
  // 1.
  p.SetActivePage(4);
  EXPECT_EQ(History(), (std::vector<int>{0, 1, 4}));
  EXPECT_FALSE(p.CanGoForward());
  p.SetActivePage(4);
  EXPECT_EQ(History(), (std::vector<int>{0, 1, 4})) << "the page shown again changes nothing";
  // Going home is a new step at the end of the history, not a return to the first entry, so page 0
  // appears twice.
  p.GoHome();
  EXPECT_EQ(History(), (std::vector<int>{0, 1, 4, 0}));
  CStringList previous;
  p.GetPreviousPageNames(previous);
  // The position is 3, the last of four entries, so three entries lie behind it.
  EXPECT_EQ(previous.GetCount(), 3);

  p.RemoveAllPages();
  for (int i = 1; i <= 10; ++i) p.AddPage("Page");
  // Page 0 and these ten make eleven entries, and the history holds ten. Page 0 is dropped from
  // the front, and the position ends at the last index, 9.
  for (int i = 1; i <= 10; ++i) p.SetActivePage(i);
  EXPECT_EQ(History(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "the oldest entry went";
  EXPECT_EQ(p.GetHistoryPos(), 9);
}

TEST_F(TasksPaneTest, RemovingPagesRenumbersTheHistory) {
  // The first row traced: showing 2, 1, 3 gives the history 0, 2, 1, 3 at position 3. Removing
  // page 1 leaves 0, 2, 3, and the pages above it move down by one, giving 0, 1, 2 at position 2.
  // The shown page 3 is now called 2.
  const struct {
    const char* name;
    std::vector<int> shown;
    // How many steps back to take before the removal, so that the shown page need not be the last
    // entry. In the second row the history 0, 2, 1, 2 is at position 1 when page 1 goes.
    int backs;
    int remove;
    // The expected history uses the new page numbers. In the second row removing page 1 leaves 0,
    // 2, 2; equal neighbours merge into one, and 2 becomes 1, giving 0, 1.
    std::vector<int> history;
    int pos;
    // When the shown page itself goes, the entry that takes its position is shown, or the one
    // before it if it was last. In the fourth row 0, 1, 2 stands at position 1; page 1 goes and
    // the former page 2, now 1, is shown.
    int active;
  } cases[] = {
      {"another page is shown", {2, 1, 3}, 0, 1, {0, 1, 2}, 2, 2},
      {"a repeat after the removed page goes", {2, 1, 2}, 2, 1, {0, 1}, 1, 1},
      {"the shown page, last in the history", {1, 2}, 0, 2, {0, 1}, 1, 1},
      {"the shown page, not last", {1, 2}, 1, 1, {0, 1}, 1, 1},
      {"page 0 stays", {1}, 0, 0, {0, 1}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitTasksPane& p = pane();
    // One pane serves all rows, so each starts by going back to page 0 alone, with a history of
    // that single entry. The expected histories all begin from it.
    p.RemoveAllPages();
    for (int i = 1; i <= 3; ++i) p.AddPage("Page");
    for (int page : c.shown) p.SetActivePage(page);
    for (int i = 0; i < c.backs; ++i) p.GoBack();
    p.RemovePage(c.remove);
    EXPECT_EQ(History(), c.history);
    EXPECT_EQ(p.GetHistoryPos(), c.pos);
    EXPECT_EQ(p.GetActivePage(), c.active);
  }
}

TEST_F(TasksPaneTest, LayoutUnderFixedMetrics) {
  CKitTasksPane& p = pane();
  FixMetrics();
  const int g0 = p.AddGroup(0, "Capture");
  p.AddTask(g0, "Start", -1, 501);
  p.AddTask(g0, nullptr);
  p.AddTask(g0, "Stop", -1, 502);
  // The pinned group is added last, as an added group takes the pin away from an earlier one.
  const int g1 = p.AddGroup(0, "Files", TRUE);
  p.AddTask(g1, "Open", -1, 503);
  p.RefreshLayout(FALSE);

  // The caption is as high as the bold text plus its 4 above, or the minimum if that is more. With
  // text 16 high both come to 20.
  const int caption = std::max(TextHeight(globalData.fontBold) + 4, 20);
  // Task rows are measured with the underlined font, not with the plain or the bold one.
  const int row = TextHeight(globalData.fontUnderline);
  CKitTasksGroup* first = p.GetGroup(g0);
  EXPECT_EQ(first->m_rectCaption, CRect(10, 10, 190, 10 + caption));
  // With text 16 high the numbers are: caption from 10 to 30, first task from 32 to 48, separator
  // from 50 to 66, last task from 68 to 84, and the task area from 30 to 86, with one more spacing
  // below the last row.
  int y = 10 + caption + 2;  // the first task after the spacing
  // Left and right are the margin plus the task indent: 10 + 6 = 16, and 190 - 6 = 184.
  EXPECT_EQ(p.GetTask(g0, 0)->m_rect, CRect(16, y, 184, y + row));
  y += row + 2;
  EXPECT_EQ(p.GetTask(g0, 1)->m_rect.Height(), std::max(row, 10)) << "a separator is at least 10 high";
  y += std::max(row, 10) + 2;
  EXPECT_EQ(p.GetTask(g0, 2)->m_rect.top, y);
  EXPECT_EQ(first->m_rectTasks, CRect(10, 10 + caption, 190, y + row + 2));

  // The last group is pinned to the bottom while everything fits.
  CKitTasksGroup* pinned = p.GetGroup(g1);
  EXPECT_EQ(pinned->m_rectTasks.bottom, 300 - 10);
  EXPECT_EQ(p.GetScrollMax(), 0);
  EXPECT_FALSE(p.CanScrollDown());

  // A pane too short for its content scrolls by rows.
  p.SetWindowPos(nullptr, 0, 0, 200, 90, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  // Two captions, four rows and the margins do not fit into a height of 90, so the pane changes
  // from pinning to scrolling.
  EXPECT_GT(p.GetScrollMax(), 0);
  EXPECT_TRUE(p.CanScrollDown());
  // The limit of 290 is just where the group ended while it was pinned, so a rectangle left over
  // from the taller pane would fail here.
  EXPECT_LT(pinned->m_rectTasks.bottom, 90 + 200) << "no pin while scrolling";
}

TEST_F(TasksPaneTest, CaptionClickCollapsesOnTheManualClock) {
  CKitTasksPane& p = pane();
  FixMetrics();
  const int g0 = p.AddGroup(0, "Capture");
  // Six rows make the body high enough for the collapse to take more than one animation step.
  for (int i = 0; i < 6; ++i) p.AddTask(g0, "Task", -1, 510 + i);
  p.RefreshLayout(TRUE);
  CKitTasksGroup* group = p.GetGroup(g0);
  // Kept to check at the end that unfolding brings back the same height.
  const int body = group->m_rectTasks.Height();
  ASSERT_GT(body, 0);
  const CPoint at = Screen(group->m_rectCaption.CenterPoint());
  // The events are sent by hand because Click would let 600 ms pass and the animation would be
  // over before it could be seen.
  nv::test::MouseMove(at.x, at.y);
  nv::test::MouseDown(at.x, at.y);
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(group->m_bCollapsed);
  EXPECT_EQ(p.GetAnimatedGroup(), group) << "animated";
  int steps = 0;
  // The clock moves 30 ms at a time, and the bound of 50 rounds turns an animation that does not
  // end into a failure instead of an endless loop.
  while (p.GetAnimatedGroup() != nullptr && steps < 50) {
    nv::test::RunFor(30, 30);
    ++steps;
  }
  EXPECT_EQ(p.GetAnimatedGroup(), nullptr);
  EXPECT_GT(steps, 1) << "in several steps";
  EXPECT_EQ(group->m_rectTasks.Height(), 0);
  // A folded group's tasks have empty rectangles, so no point can hit them.
  EXPECT_TRUE(p.GetTask(g0, 0)->m_rect.IsRectEmpty());

  p.m_bAnimateCollapse = FALSE;
  // Keeps the next press on the same caption from being taken as the second half of a double
  // click.
  nv::test::RunFor(600);
  Click(group->m_rectCaption.CenterPoint());
  EXPECT_FALSE(group->m_bCollapsed);
  EXPECT_EQ(p.GetAnimatedGroup(), nullptr) << "at once without animation";
  EXPECT_EQ(group->m_rectTasks.Height(), body);
}

// The mouse going from a task straight onto a group caption: the caption
// becomes hot (the pane's own capture passes to it) and a click folds the
// group; and back onto a task, which becomes hot again.
TEST_F(TasksPaneTest, TheMouseGoesFromATaskStraightToACaption) {
  CKitTasksPane& p = pane();
  FixMetrics();
  p.m_bAnimateCollapse = FALSE;
  const int g0 = p.AddGroup(0, "First");
  p.AddTask(g0, "Task", -1, 510);
  const int g1 = p.AddGroup(0, "Second");
  p.AddTask(g1, "Task", -1, 511);
  // The rectangles used as mouse targets below are read after this call, since adding groups and
  // tasks alone is not relied on to place them.
  p.RefreshLayout(TRUE);
  Move(p.GetTask(g0, 0)->m_rect.CenterPoint());
  ASSERT_EQ(p.GetHotTask(), p.GetTask(g0, 0));
  Move(p.GetGroup(g1)->m_rectCaption.CenterPoint());
  EXPECT_EQ(p.GetHotCaption(), p.GetGroup(g1));
  Click(p.GetGroup(g1)->m_rectCaption.CenterPoint());
  EXPECT_TRUE(p.GetGroup(g1)->m_bCollapsed);
  Move(p.GetGroup(g1)->m_rectCaption.CenterPoint());
  // The first group lies above the folded one, so its task is still where it was.
  Move(p.GetTask(g0, 0)->m_rect.CenterPoint());
  EXPECT_EQ(p.GetHotTask(), p.GetTask(g0, 0));
}

TEST_F(TasksPaneTest, ClicksPostCommandsToTheOwner) {
  CKitTasksPane& p = pane();
  FixMetrics();
  const int g0 = p.AddGroup(0, "Capture");
  p.AddTask(g0, "Start", -1, 501);
  // Without a command id the task is a label; its command is 0.
  p.AddTask(g0, "Label");
  p.AddTask(g0, "Disabled", -1, 503);
  p.GetTask(g0, 2)->m_bEnabled = FALSE;
  p.RefreshLayout(TRUE);

  Click(p.GetTask(g0, 0)->m_rect.CenterPoint());
  // The whole list is compared, so the command must have arrived exactly once.
  EXPECT_EQ(owner_.commands, std::vector<UINT>{501});
  Click(p.GetTask(g0, 1)->m_rect.CenterPoint());
  Click(p.GetTask(g0, 2)->m_rect.CenterPoint());
  EXPECT_EQ(owner_.commands.size(), 1u) << "labels and disabled tasks post nothing";

  // Press on one task, release on another: nothing.
  Move(p.GetTask(g0, 0)->m_rect.CenterPoint());
  CPoint at = Screen(p.GetTask(g0, 0)->m_rect.CenterPoint());
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  // This point is inside the pane but below its only group: with text 16 high and these metrics
  // the three rows end at 86. The press has picked the first task, and the release away from it
  // cancels the click.
  at = Screen(CPoint(100, 280));
  nv::test::MouseMove(at.x, at.y);
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(owner_.commands.size(), 1u);
}

// Two quick clicks on a task run it twice; two on a caption fold and
// unfold its group (the second press of each comes as a double click).
TEST_F(TasksPaneTest, QuickSecondClicksAreClicksOfTheirOwn) {
  CKitTasksPane& p = pane();
  FixMetrics();
  p.m_bAnimateCollapse = FALSE;
  const int g0 = p.AddGroup(0, "Capture");
  p.AddTask(g0, "Start", -1, 501);
  p.RefreshLayout(TRUE);
  // Unlike Click, this lets no time pass on the manual clock, so two calls in a row fall within
  // the double click time.
  auto press = [](CPoint at) {
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
  };
  const CPoint task = Screen(p.GetTask(g0, 0)->m_rect.CenterPoint());
  Move(p.GetTask(g0, 0)->m_rect.CenterPoint());
  press(task);
  EXPECT_EQ(owner_.commands, std::vector<UINT>{501});
  press(task);
  EXPECT_EQ(owner_.commands, (std::vector<UINT>{501, 501})) << "the second click of a double click";

  // The point can be used for both presses, because folding the only group changes what is below
  // its caption and not the caption's place.
  const CPoint caption = Screen(p.GetGroup(g0)->m_rectCaption.CenterPoint());
  nv::test::MouseMove(caption.x, caption.y);
  nv::test::RunUntilIdle();
  // Separates this caption's first press from the clicks on the task, so that it counts as a
  // single click.
  nv::test::RunFor(600);
  press(caption);
  EXPECT_TRUE(p.GetGroup(g0)->m_bCollapsed);
  press(caption);
  EXPECT_FALSE(p.GetGroup(g0)->m_bCollapsed);
}

TEST_F(TasksPaneTest, CommandUpdateEnablesAndRenamesTasks) {
  CKitTasksPane& p = pane();
  const int g0 = p.AddGroup(0, "Capture");
  p.AddTask(g0, "Start", -1, 501);
  p.AddTask(g0, "Start again", -1, 501);
  CTaskCmdUI state;
  // The update object finds its tasks by three values: the pane, the index of the group, and the
  // command id. The index is not that of a task, so one call reaches both tasks of the group that
  // share 501.
  state.m_pOther = &p;
  state.m_nIndex = static_cast<UINT>(g0);
  state.m_nID = 501;
  state.Enable(FALSE);
  EXPECT_FALSE(p.GetTask(g0, 0)->m_bEnabled);
  EXPECT_FALSE(p.GetTask(g0, 1)->m_bEnabled);
  // Menu texts carry the shortcut after a tab; a task has no place for it, so "Begin\tCtrl+B" is
  // cut to "Begin".
  state.SetText("Begin\tCtrl+B");
  EXPECT_EQ(p.GetTask(g0, 0)->m_strName, "Begin") << "the text before the tab";
}

TEST_F(TasksPaneTest, WheelScrollsByRows) {
  CKitTasksPane& p = pane();
  const int g0 = p.AddGroup(0, "Many");
  // Enough rows to overflow the 300 high pane, so that the steps below do not run into the end of
  // the range.
  for (int i = 0; i < 40; ++i) p.AddTask(g0, "Task", -1, 600 + i);
  p.RefreshLayout(FALSE);
  ASSERT_GT(p.GetScrollMax(), 3);
  // The wheel delta is a signed number in the high word. One notch is 120, so -240 is two notches
  // down and moves two rows.
  p.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
  EXPECT_EQ(p.GetScrollPos(), 2);
  // 100 is less than a whole notch and still moves one row up, from 2 to 1.
  p.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(100)), 0);
  EXPECT_EQ(p.GetScrollPos(), 1);
  p.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5000), 0);
  // A scroll bar's last position is the maximum less the page plus one: with a maximum of 40 and a
  // page of 10 it would be 31. The requested 5000 is brought down to it.
  EXPECT_EQ(p.GetScrollPos(), p.GetScrollMax() - p.GetScrollPage() + 1) << "clamped";
}

// The pages menu takes the page from the command the menu returned, and
// the caption's navigation buttons come back when pages are added.
TEST_F(TasksPaneTest, PagesMenuAndCaptionButtons) {
  CKitTasksPane& p = pane();
  // The caption buttons are brought up to date when the caption is painted, so the test sends the
  // paint message before it looks at them, and again after adding pages.
  p.SendMessage(WM_NCPAINT);
  CKitCaptionButton* pages = p.FindButtonByHit(CKitTasksPane::HIT_PAGES);
  ASSERT_NE(pages, nullptr);
  EXPECT_TRUE(pages->m_bHidden) << "one page: nothing to move between";
  p.AddPage("Second");
  p.AddPage("Third");
  p.SendMessage(WM_NCPAINT);
  EXPECT_FALSE(pages->m_bHidden) << "shown again with more pages";
  // The added pages have not been shown, so the history holds just page 0 and there is nothing to
  // go back to.
  EXPECT_FALSE(p.FindButtonByHit(CKitTasksPane::HIT_BACK)->m_bEnabled);

  // The system's popup menu reads the keys queued for it: the third item.
  auto* button = static_cast<CKitCaptionMenuButton*>(pages);
  button->m_bSystemTracking = TRUE;
  nv::test::RunUntilIdle();
  // The keys must be queued before the menu opens, because ShowPagesMenu does not return until the
  // tracking is over. Three times down reaches the third item, which is page 2.
  for (UINT key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) nv::test::Key(key);
  p.ShowPagesMenu(button, &p);
  EXPECT_EQ(p.GetActivePage(), 2) << "the system's tracking";

  // The framework's context menu manager: the second page.
  kit::ScriptedMenus manager;
  // The page is the returned command less ID_FIRST_PAGE, so this answer stands for page 1.
  manager.answer = CKitTasksPane::ID_FIRST_PAGE + 1;
  button->m_bSystemTracking = FALSE;
  p.ShowPagesMenu(button, &p);
  EXPECT_EQ(p.GetActivePage(), 1) << "the context menu manager's tracking";
  // The first menu went through the system's tracking before this manager was there, so one menu
  // is recorded, with an item for each of the three pages.
  ASSERT_EQ(manager.menus.size(), 1u);
  ASSERT_EQ(manager.menus[0].size(), 3u);
  EXPECT_EQ(manager.menus[0][1].text, "Second");
  // The menu was built while page 2 was still shown; the switch to page 1 came after the answer.
  EXPECT_TRUE(manager.menus[0][2].checked) << "the page shown";
  EXPECT_TRUE(p.FindButtonByHit(CKitTasksPane::HIT_BACK)->m_bEnabled);
}

// The caption's tips: tools 4, 5 and 6 over Back, Forward and the pages
// menu, after the docking bar's three.
TEST_F(TasksPaneTest, CaptionTipsNameTheNavigation) {
  kit::DockSiteHost host(CSize(640, 480));
  std::unique_ptr<CKitTasksPane> docked = Docked(host, 4003);
  CKitTasksPane& p = *docked;
  // With one page the navigation buttons are hidden; the second page brings them out, so that they
  // have rectangles to compare.
  p.AddPage("Second");
  p.SendMessage(WM_NCPAINT);
  ASSERT_TRUE(p.m_wndCaptionTips.Exists());
  EXPECT_EQ(p.m_wndCaptionTips.GetToolCount(), 6) << "one tool per caption button";
  CRect window, client;
  p.GetWindowRect(window);
  p.GetClientRect(client);
  p.ClientToScreen(client);
  // Button rectangles count from the window's corner, tip rectangles from the client area's. If
  // the client area starts 20 below the window's top, the offset is (0, -20), and a button at
  // height 2 has its tool at -18.
  const CPoint offset = window.TopLeft() - client.TopLeft();
  // The order matters: it must be that of tools 4, 5 and 6, since the loop pairs them by index.
  const UINT hits[] = {CKitTasksPane::HIT_BACK, CKitTasksPane::HIT_FORWARD, CKitTasksPane::HIT_PAGES};
  for (UINT i = 0; i < 3; ++i) {
    CKitCaptionButton* button = p.FindButtonByHit(hits[i]);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->m_bHidden);
    EXPECT_FALSE(button->GetRect().IsRectEmpty());
    EXPECT_EQ(p.m_wndCaptionTips.GetToolRect(4 + i), button->GetRect() + offset) << "tool " << 4 + i;
  }
  auto ask = [&](UINT tool) {
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = p.m_wndCaptionTips.m_wnd.GetSafeHwnd();
    info.hdr.idFrom = tool;
    info.hdr.code = TTN_NEEDTEXT;
    const LRESULT answered = p.SendMessage(WM_NOTIFY, tool, reinterpret_cast<LPARAM>(&info));
    return answered && info.lpszText != nullptr ? std::string(info.lpszText) : std::string("<none>");
  };
  EXPECT_EQ(ask(1), "Close") << "the docking bar's own";
  EXPECT_EQ(ask(4), "Back");
  EXPECT_EQ(ask(5), "Forward");
  EXPECT_EQ(ask(6), "Other Task Panes");
  EXPECT_EQ(ask(7), "<none>");
}

// While the pages menu is open from a caption, the mouse over the other
// caption buttons lights none of them and takes no capture from the menu;
// once it closed the buttons follow the mouse again. In the pane's own
// caption and in its floating frame's.
TEST_F(TasksPaneTest, AnOpenPagesMenuHoldsTheCaptionButtons) {
  kit::DockSiteHost host(CSize(640, 480));
  std::unique_ptr<CKitTasksPane> docked = Docked(host, 4003);
  CKitTasksPane& p = *docked;
  p.AddPage("Second");
  p.AddPage("Third");
  // Showing page 1 puts an entry behind the position. A disabled Back would stay unlit for that
  // reason alone, and the test would prove nothing.
  p.SetActivePage(1);  // Back is enabled
  p.SendMessage(WM_NCPAINT);

  auto floating = std::make_unique<CKitTasksPane>();
  ASSERT_TRUE(floating->CreateEx(0, "Floating", host.get(), CRect(0, 0, 200, 300), TRUE, 4002,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  floating->AddPage("Second");
  floating->SetActivePage(1);
  // The cast gives null if the pane made a frame of another class, and the check below then stops
  // the test.
  auto* frame = DYNAMIC_DOWNCAST(CKitTaskPaneMiniFrameWnd, floating->CreateDefaultMiniframe(CRect(300, 100, 500, 400)));
  ASSERT_NE(frame, nullptr);
  frame->AddControlBar(floating.get());
  frame->SetCaptionButtons(CKitMiniFrameWnd::BUTTON_CLOSE);
  frame->ShowWindow(SW_SHOWNA);
  frame->SendMessage(WM_NCPAINT);

  // The mouse goes to a point from somewhere else, so that the caption
  // under it sees it arrive.
  auto moveTo = [](CPoint at) {
    nv::test::MouseMove(at.x - 40, at.y + 120);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
  };
  // The pane and the frame are looked at through a window and a search function, so that one loop
  // can put both captions through the same steps.
  struct Caption {
    const char* what;
    CWnd* wnd;
    std::function<CKitCaptionButton*(UINT)> find;
  } captions[] = {
      {"the pane's caption", &p, [&](UINT hit) { return p.FindButtonByHit(hit); }},
      {"the floating frame's caption", frame, [&](UINT hit) { return frame->FindButtonByHit(hit); }},
  };
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.what);
    CKitCaptionButton* back = c.find(CKitTasksPane::HIT_BACK);
    auto* pages = static_cast<CKitCaptionMenuButton*>(c.find(CKitTasksPane::HIT_PAGES));
    ASSERT_TRUE(back != nullptr && pages != nullptr);
    ASSERT_FALSE(back->m_bHidden);
    ASSERT_TRUE(back->m_bEnabled);
    CRect window;
    c.wnd->GetWindowRect(window);
    // The button's rectangle counts from the window's corner, so adding that corner gives screen
    // coordinates without going through the client area.
    const CPoint overBack = (back->GetRect() + window.TopLeft()).CenterPoint();
    const CPoint overPages = (pages->GetRect() + window.TopLeft()).CenterPoint();

    kit::ScriptedMenus menus;
    pages->m_bSystemTracking = FALSE;
    // Both variables start with the values that fail the checks below, so the test cannot pass if
    // the code for the open menu did not run.
    bool lit = true;
    HWND capture = c.wnd->GetSafeHwnd();
    // Runs while the menu is being tracked, inside the handling of the click on the pages button.
    // What it saw is kept and checked after the menu has closed.
    menus.whileOpen = [&] {
      nv::test::MouseMove(overBack.x, overBack.y);
      nv::test::RunUntilIdle();
      lit = back->m_bFocused != FALSE;
      capture = ::GetCapture();
    };
    moveTo(overPages);
    nv::test::MouseDown(overPages.x, overPages.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(overPages.x, overPages.y);
    nv::test::RunUntilIdle();
    ASSERT_EQ(menus.menus.size(), 1u) << "the click opened the menu";
    EXPECT_FALSE(lit) << "Back stays unlit under the open menu";
    EXPECT_NE(capture, c.wnd->GetSafeHwnd()) << "the caption does not take the mouse";

    moveTo(overBack);
    EXPECT_TRUE(back->m_bFocused) << "lit again once the menu closed";
    // A point outside the window, to show that the button lets go of its light when the mouse
    // leaves the caption altogether.
    moveTo(CPoint(window.left + 60, window.bottom + 60));
    EXPECT_FALSE(back->m_bFocused);
    nv::test::RunFor(600);  // no double click with the next one
  }
  // The frame gives up the pane before the pane is deleted, so it is not left holding a pointer to
  // it.
  frame->RemoveControlBar(floating.get());
  floating.reset();
  if (::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
  nv::test::RunUntilIdle();
}

// The floating frame's tips for Back, Forward and the pages menu.
TEST_F(TasksPaneTest, FloatingFrameTipsNameTheNavigation) {
  kit::DockSiteHost host(CSize(640, 480));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  auto floating = std::make_unique<CKitTasksPane>();
  ASSERT_TRUE(floating->CreateEx(0, "Floating", host.get(), CRect(0, 0, 200, 300), TRUE, 4002,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  floating->AddPage("Second");
  auto* frame = DYNAMIC_DOWNCAST(CKitTaskPaneMiniFrameWnd, floating->CreateDefaultMiniframe(CRect(100, 100, 300, 400)));
  ASSERT_NE(frame, nullptr);
  frame->AddControlBar(floating.get());
  frame->SetCaptionButtons(CKitMiniFrameWnd::BUTTON_CLOSE);
  frame->SendMessage(WM_NCPAINT);
  ASSERT_TRUE(frame->m_ToolTip.Exists());
  // The close button and the three for navigation.
  ASSERT_EQ(frame->GetTooltipToolCount(), 4);
  // Keyed by what the button does, so the test does not depend on the order in which the frame
  // keeps its buttons.
  std::map<UINT, std::string> texts;
  for (UINT tool = 1; tool <= 4; ++tool) {
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = frame->m_ToolTip.m_wnd.GetSafeHwnd();
    info.hdr.idFrom = tool;
    info.hdr.code = TTN_NEEDTEXT;
    ASSERT_TRUE(frame->SendMessage(WM_NOTIFY, tool, reinterpret_cast<LPARAM>(&info))) << tool;
    // Tool ids start at 1 and the list of buttons at 0, so tool 1 belongs to the button at index
    // 0.
    auto* button = static_cast<CKitCaptionButton*>(
        frame->m_lstCaptionButtons.GetAt(frame->m_lstCaptionButtons.FindIndex(tool - 1)));
    texts[button->GetHit()] = info.lpszText;
  }
  EXPECT_EQ(texts[CKitTasksPane::HIT_BACK], "Back");
  EXPECT_EQ(texts[CKitTasksPane::HIT_FORWARD], "Forward");
  // The frame's wording differs from that of the docked caption, which says "Other Task Panes";
  // each is checked as it stands.
  EXPECT_EQ(texts[CKitTasksPane::HIT_PAGES], "Other Tasks Pane");
  EXPECT_EQ(texts[CKitMiniFrameWnd::HIT_CLOSE], "Close") << "the frame's own";
  frame->RemoveControlBar(floating.get());
  floating.reset();
  if (::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
  nv::test::RunUntilIdle();
}

// Back and Forward as split buttons: their drop-downs list the pages
// behind and ahead, most recent first; an item steps that far at once and
// the main part one step.
TEST_F(TasksPaneTest, HistoryDropDownsStepToTheChosenPage) {
  CKitTasksPane& p = pane();
  for (const char* name : {"Second", "Third", "Fourth"}) p.AddPage(name);
  p.SetNavigationToolbar(TRUE);
  p.SetHistoryDropDowns(TRUE);
  // The history is now 0, 1, 2, 3 with the position at its end: three entries behind and none
  // ahead.
  for (int page : {1, 2, 3}) p.SetActivePage(page);
  nv::test::RunUntilIdle();
  CTasksPaneToolBar& bar = p.GetNavToolbar();
  ASSERT_TRUE(bar.IsWindowVisible());
  CTasksPaneHistoryButton* back = bar.m_pBackButton;
  CTasksPaneHistoryButton* forward = bar.m_pForwardButton;
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(back->m_pPane, &p);
  auto items = [](CTasksPaneHistoryButton* button) {
    std::vector<std::string> out;
    for (POSITION pos = button->m_lstSubItems.GetHeadPosition(); pos;) {
      auto* item = static_cast<CKitToolbarButton*>(button->m_lstSubItems.GetNext(pos));
      // The items share the button's own command id, so the id cannot tell which was chosen; the
      // item's index has to.
      EXPECT_EQ(item->m_nID, button->m_nID);
      out.emplace_back(item->m_strText);
    }
    return out;
  };
  // The default page's name is read from the pane rather than assumed.
  const std::string first(p.GetPage(0)->m_strName);
  EXPECT_EQ(items(back), (std::vector<std::string>{"Third", "Second", first}));
  EXPECT_TRUE(items(forward).empty());
  CString tip;
  ASSERT_TRUE(bar.GetFrameToolTipText(back, tip));
  EXPECT_STREQ(tip, "Back");

  // The arrow part of Back, then its second item: two steps back. The
  // items take their states from the frame, which has no handler for them:
  // this frame leaves such items enabled.
  frame().m_bAutoMenuEnable = FALSE;
  CRect r = back->Rect();
  // Three pixels in from the right edge is on the arrow part; further down the same distance from
  // the left edge is on the main part.
  CPoint arrow(r.right - 3, r.CenterPoint().y);
  bar.ClientToScreen(&arrow);
  nv::test::MouseMove(arrow.x, arrow.y);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(back->OnClick(&bar, FALSE));
  ASSERT_TRUE(back->IsMenuClicked());
  nv::test::RunUntilIdle();
  CKitPopupMenu* popup = back->GetPopupMenu();
  ASSERT_NE(popup, nullptr);
  // The index counts from 0, so 1 is the second item and means two steps: from position 3 to
  // position 1.
  popup->GetMenuBar()->m_iHotButton = 1;
  popup->SendMessage(WM_KEYDOWN, VK_RETURN);
  nv::test::RunUntilIdle();
  EXPECT_EQ(p.GetActivePage(), 1);
  EXPECT_EQ(p.GetHistoryPos(), 1);
  // Forward lists the nearest page first as well: positions 2 and 3 of the history.
  EXPECT_EQ(items(forward), (std::vector<std::string>{"Third", "Fourth"}));

  // The main part of Back: one step.
  CPoint body(r.left + 3, r.CenterPoint().y);
  bar.ClientToScreen(&body);
  nv::test::MouseMove(body.x, body.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(back->OnClick(&bar, FALSE)) << "a command, no drop-down";
  // OnClick only reports that this is no drop-down, so the test sends the command itself. From
  // position 1, one step leads to page 0.
  p.SendMessage(WM_COMMAND, CKitTasksPane::ID_BACK);
  EXPECT_EQ(p.GetActivePage(), 0);

  // An item chosen from Forward's list: the last one, two steps ahead.
  forward->m_bArrowPartClicked = TRUE;
  CKitPopupMenuBar::m_nLastCommandIndex = 1;
  p.SendMessage(WM_COMMAND, CKitTasksPane::ID_FORWARD);
  EXPECT_EQ(p.GetActivePage(), 2);

  // Switched off: plain buttons again, nothing left pointing at the old ones.
  p.SetHistoryDropDowns(FALSE);
  EXPECT_EQ(bar.m_pBackButton, nullptr);
  EXPECT_EQ(bar.m_pForwardButton, nullptr);
  ASSERT_NE(bar.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(bar.GetButton(0)->IsKindOf(RUNTIME_CLASS(CTasksPaneNavigateButton)));
  // With the drop-downs off, the command means a single step again, from page 2 to page 1.
  p.SendMessage(WM_COMMAND, CKitTasksPane::ID_BACK);
  EXPECT_EQ(p.GetActivePage(), 1);

  // The toolbar's buttons take their states from the pane's handlers.
  auto disabled = [&](int index) { return (bar.GetButton(index)->m_nStyle & TBBS_DISABLED) != 0; };
  // Sent directly, so that the states are updated now and not at the next idle time. The history
  // is at position 1 of 0 to 3, so both directions are open.
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(disabled(0)) << "Back";
  EXPECT_FALSE(disabled(1)) << "Forward";
  EXPECT_FALSE(disabled(2)) << "Home";
  // Now at position 0: Back has nowhere to go, while Home stays enabled even though its page is
  // the one shown.
  p.GoBack();
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(disabled(0)) << "Back at the first entry";
  EXPECT_FALSE(disabled(2)) << "Home";
}

// The navigation toolbar's own pictures: four images (Back, Forward, Home,
// Close) of the size the colour depth asks for.
TEST_F(TasksPaneTest, TheNavigationToolbarHasTheFrameworksPictures) {
  // The setting is global and shared with the other tests, so it is put back at the end. The
  // checks in the loop are EXPECT, which do not leave the test before that happens.
  const BOOL highColour = globalData.bUseHighColorImages;
  for (BOOL high : {TRUE, FALSE}) {
    SCOPED_TRACE(high ? "16 x 16" : "12 x 12");
    globalData.bUseHighColorImages = high;
    // The wish for high colour may not be granted on every display, so the expected size follows
    // the answer and not the flag just set.
    const CSize expected = globalData.CanUseHighColorImages() ? CSize(16, 16) : CSize(12, 12);
    // Switching the drop-downs makes the toolbar again.
    pane().SetHistoryDropDowns(!pane().IsHistoryDropDowns());
    const CKitToolBarImages& images = pane().GetNavToolbar().m_OwnImages;
    EXPECT_EQ(images.GetCount(), 4);
    EXPECT_EQ(images.GetImageSize(), expected);
  }
  globalData.bUseHighColorImages = highColour;
}

TEST_F(TasksPaneTest, SettingsRoundTripUnderTheVersionGates) {
  CKitTasksPane& p = pane();
  p.AddPage("Second");
  p.AddPage("Third");
  p.SetActivePage(2);
  p.m_nTaskIndent = 9;
  p.SetCaptionText("Saved title");
  {
    // The workspace ends with this block, but what was saved stays and is read again under the
    // other versions below.
    kit::FakeWorkspace workspace(0x60710);
    ASSERT_TRUE(p.SaveState("Test"));
  }
  const struct {
    int version;
    // From 0x60300 to 0x60710 the settings load; the older 0x60200 and the newer 0x70000 leave the
    // pane with what it was created with. The caption text is restored for 0x60500 but not yet for
    // 0x60300.
    bool settings;
    bool caption;
  } cases[] = {{0x60710, true, true}, {0x60500, true, true}, {0x60300, true, false}, {0x70000, false, false},
               {0x60200, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    kit::FakeWorkspace workspace(c.version);
    CKitTasksPane fresh;
    // The id must be the 4001 of the pane that saved, because it is part of the key the state is
    // stored under.
    ASSERT_TRUE(fresh.CreateEx(0, "Fresh", &owner_, CRect(0, 0, 200, 300), FALSE, 4001,
                               WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
    // Two added pages give the same count as was saved; the page names are taken over only if the
    // counts agree.
    fresh.AddPage("a");
    fresh.AddPage("b");
    fresh.LoadState("Test");
    EXPECT_EQ(fresh.GetActivePage(), c.settings ? 2 : 0);
    // -1 is the value of a pane that has not been given an indent.
    EXPECT_EQ(fresh.m_nTaskIndent, c.settings ? 9 : -1);
    EXPECT_EQ(fresh.GetPage(1)->m_strName, c.settings ? "Second" : "a");
    EXPECT_EQ(fresh.GetCaptionText(), c.caption ? "Saved title" : "Fresh");
  }
  {
    kit::FakeWorkspace workspace(0x60710);
    CKitTasksPane two;
    ASSERT_TRUE(two.CreateEx(0, "Two", &owner_, CRect(0, 0, 200, 300), FALSE, 4001, WS_CHILD | CBRS_LEFT, 0,
                             BAR_STYLE_RESIZE));
    two.AddPage("only");
    two.LoadState("Test");
    EXPECT_EQ(two.GetActivePage(), 0) << "page 2 does not exist here";
    EXPECT_EQ(two.GetPage(1)->m_strName, "only") << "names of another count are ignored";
  }
}

// Settings an earlier build saved load as they did, and saving them again
// writes the very bytes that build wrote, so it reads them as well.
TEST_F(TasksPaneTest, SettingsSavedByAnEarlierBuildLoadAndSaveUnchanged) {
  kit::FakeWorkspace workspace(0x60710);
  const std::vector<BYTE> earlier = tabkit::SavedState("taskspane-settings.bin");
  // Stops the test if the stored file could not be read, since an empty value would make the
  // comparisons below meaningless.
  ASSERT_FALSE(earlier.empty());
  CKitTasksPane& p = pane();
  // The stored settings name three pages, so the pane needs three to take the names and to show
  // page 2.
  p.AddPage("a");
  p.AddPage("b");
  const CString key = p.StateKey("Test", 4001, (UINT)-1);
  ASSERT_TRUE(p.SaveState("Test")) << "the bar's own values beside the settings";
  ASSERT_TRUE(kit::WriteValue(key, "Settings", earlier));
  ASSERT_TRUE(p.LoadState("Test"));
  EXPECT_EQ(p.GetActivePage(), 2);
  EXPECT_EQ(p.m_nTaskIndent, 9);
  EXPECT_EQ(p.GetPage(1)->m_strName, "Second");
  EXPECT_EQ(p.GetPage(2)->m_strName, "Third");
  EXPECT_EQ(p.GetCaptionText(), "Saved title");

  // Empties the stored value first, so the bytes found at the end must come from the save that
  // follows and cannot be those written above.
  ASSERT_TRUE(kit::WriteValue(key, "Settings", {}));
  ASSERT_TRUE(p.SaveState("Test"));
  EXPECT_EQ(kit::ReadValue(key, "Settings"), earlier);
}

TEST_F(TasksPaneTest, DamagedSettingsFailAndChangeNothing) {
  kit::FakeWorkspace workspace(0x60710);
  CKitTasksPane& p = pane();
  p.AddPage("Second");
  // The saved margin is 3 and each round sets 7 before loading, so a load that applied even the
  // margin before failing would show.
  p.m_nMarginVert = 3;
  ASSERT_TRUE(p.SaveState("Test"));
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.Open(p.StateKey("Test", 4001, (UINT)-1)));
  BYTE* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(reg.Read("Settings", &data, &length));
  // The read allocates the buffer and leaves it to the caller, so it is taken over here and freed
  // however the test ends.
  std::unique_ptr<BYTE[]> owned(data);
  // Cut close to the end, in the middle, and almost at the start. Each round writes the beginning
  // of the same original buffer, so the damage does not add up.
  for (UINT cut : {length - 3, length / 2, 2u}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(reg.Write("Settings", data, cut));
    p.m_nMarginVert = 7;
    EXPECT_FALSE(p.LoadState("Test"));
    EXPECT_EQ(p.m_nMarginVert, 7) << "the pane stays as it was";
  }
  EXPECT_FALSE(p.LoadState("Nothing here"));
}

// The hot task, the hot caption and the animated group may go while the
// mouse or the timer still refers to them.
TEST_F(TasksPaneTest, DeletingWhatTheMouseOrTheAnimationHolds) {
  CKitTasksPane& p = pane();
  FixMetrics();
  const int g0 = p.AddGroup(0, "First");
  p.AddTask(g0, "Hot", -1, 501);
  const int g1 = p.AddGroup(0, "Second");
  p.AddTask(g1, "Other", -1, 502);
  p.RefreshLayout(TRUE);

  Move(p.GetTask(g0, 0)->m_rect.CenterPoint());
  ASSERT_EQ(p.GetHotTask(), p.GetTask(g0, 0));
  ASSERT_TRUE(p.RemoveTask(g0, 0));
  EXPECT_EQ(p.GetHotTask(), nullptr);
  // Moving on after the removal makes the pane deal with its former hot task; (5, 5) is in the
  // margin, away from the captions and tasks.
  Move(CPoint(5, 5));

  Move(p.GetGroup(g1)->m_rectCaption.CenterPoint());
  ASSERT_EQ(p.GetHotCaption(), p.GetGroup(g1));
  CPoint at = Screen(p.GetGroup(g1)->m_rectCaption.CenterPoint());
  // Sent by hand and without letting time pass, so that the group is still folding when it is
  // removed.
  nv::test::MouseDown(at.x, at.y);
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  ASSERT_NE(p.GetAnimatedGroup(), nullptr);
  p.RemoveGroup(g1);
  EXPECT_EQ(p.GetAnimatedGroup(), nullptr);
  EXPECT_EQ(p.GetHotCaption(), nullptr);
  // Gives timer ticks that are still due the time to arrive after their group is gone.
  nv::test::RunFor(300, 30);
  Move(CPoint(100, 150));

  p.AddPage("Gone");
  // The first argument is the page. The returned index is used from here on, because group indices
  // run across the pages.
  const int g2 = p.AddGroup(1, "On the page");
  p.AddTask(g2, "Task", -1, 503);
  p.SetActivePage(1);
  p.RefreshLayout(TRUE);
  Move(p.GetTask(g2, 0)->m_rect.CenterPoint());
  ASSERT_NE(p.GetHotTask(), nullptr);
  // The page goes while it is shown and one of its tasks is hot, so the task must be let go
  // together with its group and page.
  p.RemovePage(1);
  EXPECT_EQ(p.GetHotTask(), nullptr);
  Move(CPoint(100, 100));
}

// A double click is judged in the pane's coordinates, whichever child
// window got it.
TEST_F(TasksPaneTest, DoubleClickPointIsConvertedToThePane) {
  CKitTasksPane& p = pane();
  class Child : public CWnd {
   public:
    // Counts the double clicks that get through to the child; one the pane takes for itself leaves
    // this unchanged.
    int clicks = 0;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_LBUTTONDBLCLK) ++clicks;
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } child;
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(150, 250, 190, 290), &p, 9));
  // As the program's loop: what the pane does not take is dispatched.
  auto deliver = [&](MSG msg) {
    if (!p.PreTranslateMessage(&msg)) ::DispatchMessage(&msg);
  };
  MSG inside{};
  // The message is addressed to the child, so its point counts from the child's corner at (150,
  // 250) in the pane.
  inside.hwnd = child.GetSafeHwnd();
  inside.message = WM_LBUTTONDBLCLK;
  inside.lParam = MAKELPARAM(20, 20);  // (170, 270) in the pane
  deliver(inside);
  EXPECT_EQ(child.clicks, 0) << "swallowed: inside the pane";
  MSG outside = inside;
  // This is the case that tells: taken unconverted, (100, 100) would lie inside the 200 by 300
  // pane and the click would be swallowed.
  outside.lParam = MAKELPARAM(100, 100);  // (250, 350): past the pane
  deliver(outside);
  EXPECT_EQ(child.clicks, 1) << "past the pane: the window's own";
  child.DestroyWindow();
}

// What an accessibility service was told and asked.
struct AccLog {
  std::vector<std::vector<LONG>> events;
  std::vector<CKitTasksPane::AccRequest> requests;
  // The request holds a pointer to the task, so the text is copied while the call is running
  // instead of being read through the pointer later.
  std::vector<CString> texts;
  std::vector<LPARAM> values;
};
// Global because the hooks are plain function pointers and have no way to carry an object along.
AccLog g_acc;
void WINAPI RecordEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild) {
  // The handle is narrowed to a LONG to fit in one list with the other values; the test narrows
  // the expected handle in the same way.
  g_acc.events.push_back({static_cast<LONG>(event), static_cast<LONG>(reinterpret_cast<INT_PTR>(hwnd)), idObject, idChild});
}
LRESULT RecordRequest(void* pRequest, LPARAM value) {
  const auto* request = static_cast<CKitTasksPane::AccRequest*>(pRequest);
  g_acc.requests.push_back(*request);
  g_acc.texts.push_back(request->pTask != nullptr ? request->pTask->strText : CString("(none)"));
  g_acc.values.push_back(value);
  // A recognisable value that is not 0, so the test can see that the service's answer comes back
  // as the answer to the message.
  return 0x5A5A;
}

// A clicked task becomes the accessible focus; asked for its client
// object, the pane hands the service a request that names that task. No
// service, or no task clicked yet, and the pane answers 0.
TEST_F(TasksPaneTest, TheClickedTaskIsWhatAccessibilityIsToldAbout) {
  kit::DockSiteHost host(CSize(640, 480));
  CKitTasksPane p;
  ASSERT_TRUE(p.CreateEx(0, "Tasks", host.get(), CRect(0, 0, 200, 300), FALSE, 4003,
                         WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
  const int g0 = p.AddGroup(0, "Capture");
  p.AddTask(g0, "Start", -1, 501);
  p.AddTask(g0, "Stop", -1, 502);
  const LPARAM client = static_cast<LPARAM>(OBJID_CLIENT);
  g_acc = AccLog{};

  // Called directly, with the group, the task's index and its command, so no mouse or layout is
  // involved.
  p.OnTaskClick(g0, 1, 502, 0);
  EXPECT_EQ(p.m_pAccTask, nullptr) << "nothing recorded without a service";
  EXPECT_EQ(p.SendMessage(WM_GETOBJECT, 7, client), 0);

  // The hooks are installed after the first click, and the next query shows that this click was
  // not remembered for later.
  globalData.pfnGetAccObjectLresult = RecordRequest;
  globalData.pfnNotifyWinEvent = RecordEvent;
  EXPECT_EQ(p.SendMessage(WM_GETOBJECT, 7, client), 0) << "no task clicked yet";
  p.OnTaskClick(g0, 1, 502, 0);
  ASSERT_NE(p.m_pAccTask, nullptr);
  EXPECT_EQ(p.m_pAccTask->nGroupIndex, g0);
  EXPECT_EQ(p.m_pAccTask->nTaskIndex, 1);
  EXPECT_EQ(p.m_pAccTask->strText, "Stop");
  ASSERT_EQ(g_acc.events.size(), 1u);
  EXPECT_EQ(g_acc.events[0],
            (std::vector<LONG>{0x8005, static_cast<LONG>(reinterpret_cast<INT_PTR>(p.GetSafeHwnd())), OBJID_CLIENT, 0}));
  // Group 0 has two tasks, so 9 is past the end, and -1 is no group. Neither raises an event, and
  // the task recorded before stays.
  p.NotifyAccessibleFocus(g0, 9);
  p.NotifyAccessibleFocus(-1, 0);
  EXPECT_EQ(g_acc.events.size(), 1u) << "no task there, no focus event";
  EXPECT_EQ(p.m_pAccTask->strText, "Stop");

  // Another object id is answered with 0 without asking the service, which is why a single request
  // is recorded below.
  EXPECT_EQ(p.SendMessage(WM_GETOBJECT, 7, client - 1), 0) << "only the client object";
  EXPECT_EQ(p.SendMessage(WM_GETOBJECT, 7, client), 0x5A5A);
  ASSERT_EQ(g_acc.requests.size(), 1u);
  EXPECT_EQ(g_acc.requests[0].hwnd, p.GetSafeHwnd());
  EXPECT_EQ(g_acc.requests[0].wParam, 7u);
  EXPECT_EQ(g_acc.requests[0].lParam, client);
  EXPECT_EQ(g_acc.requests[0].dwKind, 2u);
  EXPECT_EQ(g_acc.texts[0], "Stop");
  EXPECT_EQ(g_acc.values[0], 0) << "the child id";

  globalData.pfnGetAccObjectLresult = nullptr;
  globalData.pfnNotifyWinEvent = nullptr;
  p.DestroyWindow();
}

}  // namespace

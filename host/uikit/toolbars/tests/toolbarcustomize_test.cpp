// Customizing toolbars on the headless display with the manual clock and
// two toolbars in a frame: scripted Alt-drags that move, copy, remove and
// cancel, a toolbar destroyed during the drag, the insertion index and its
// mark, the group separator of a drop next to the button's own place,
// resizing a button by its edge, the customize menu's commands and the
// reset prompt, and a locked toolbar that refuses.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kitdockbars.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittoolbarkit.h"
#include "layouttext.h"

// A button that says when a drop of an Alt-drag tells it so; it travels in
// the drag by its class, so the count is the class's.
class AltDropButton : public CKitToolbarButton {
  DECLARE_SERIAL(AltDropButton)
 public:
  AltDropButton() = default;
  explicit AltDropButton(UINT id) : CKitToolbarButton(id, 0) {}
  void OnAltDragDone() override { ++told; }
  static inline int told = 0;
};
IMPLEMENT_SERIAL(AltDropButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr int kButton = 23, kRow = 22;

// A button that records whether it was drawn in the customize look.
class LookButton : public CKitToolbarButton {
 public:
  explicit LookButton(UINT id) : CKitToolbarButton(id, 0) {}
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz, BOOL bCustomizeMode,
              BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons) override {
    looks.push_back(bCustomizeMode);
    CKitToolbarButton::OnDraw(pDC, rect, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder, bGrayDisabledButtons);
  }
  std::vector<BOOL> looks;
};

using toolbartest::Layout;

// Runs one step of the script each time the drag loop asks whether to go on.
class ScriptedSource : public CKitToolbarDropSource {
 public:
  SCODE QueryContinueDrag(BOOL esc, DWORD keys) override {
    if (next < steps.size()) steps[next++]();
    return CKitToolbarDropSource::QueryContinueDrag(esc, keys);
  }
  std::vector<std::function<void()>> steps;
  size_t next = 0;
};

// A button whose width the user drags.
class WideButton : public CKitToolbarButton {
 public:
  WideButton() : CKitToolbarButton(300, -1, "Wide") {}
  BOOL IsResizable() const override { return TRUE; }
  void OnSize(int iSize) override { widths.push_back(iSize); }
  std::vector<int> widths;
};

// The Button Appearance dialog: OK or Cancel, and a text it gives the button.
class FakeAppearance : public CKitButtonAppearanceLink {
 public:
  FakeAppearance() : previous_(KitGetToolbarsNeeds().buttonAppearance) { KitGetToolbarsNeeds().buttonAppearance = this; }
  ~FakeAppearance() override { KitGetToolbarsNeeds().buttonAppearance = previous_; }
  BOOL EditButton(CKitToolbarButton* pButton, CKitToolBarImages*, CWnd*, BOOL) override {
    ++shown;
    if (answer && text) pButton->m_strText = text;
    return answer;
  }
  BOOL answer = TRUE;
  const char* text = nullptr;
  int shown = 0;

 private:
  CKitButtonAppearanceLink* previous_;
};

class CustomizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CKitToolBar::SetSizes(CSize(kButton, kRow), CSize(16, 15));
    CKitCommandManager::CleanUpGlobal();
    CKitToolBar::SetDropSource(&source_);
    CKitToolBar::EnableAltCustomization(TRUE);
    frame_ = new kit::HookFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    a_ = NewBar(300, 0, {100, 101, 102});
    b_ = NewBar(301, 60, {200, 201});
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    for (CKitToolBar* bar : {a_, b_}) {
      if (bar == nullptr) continue;
      bar->DestroyWindow();
      delete bar;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    CKitToolBar::SetCustomizeMode(FALSE);
    CKitToolBar::EnableAltCustomization(FALSE);
    CKitToolBar::SetDropSource(nullptr);
    ::OleUninitialize();
    NvClockSetManual(FALSE);
  }
  CKitToolBar* NewBar(UINT id, int y, const std::vector<UINT>& ids) {
    auto* bar = new CKitToolBar;
    EXPECT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
    bar->SetOwner(frame_);
    for (UINT cmd : ids) {
      auto* button = new CKitToolbarButton(cmd, cmd ? 0 : -1);
      if (cmd == 0) button->m_nStyle = TBBS_SEPARATOR;
      bar->AddButton(button);
    }
    bar->SetWindowPos(nullptr, 0, y, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    bar->PositionButtons();
    return bar;
  }
  // A point of a toolbar in screen coordinates: the centre of a button plus
  // an offset, or a client point.
  static CPoint On(CKitToolBar* bar, int index, int dx = 0) {
    CPoint p = bar->GetButton(index)->Rect().CenterPoint();
    p.x += dx;
    bar->ClientToScreen(&p);
    return p;
  }
  static std::function<void()> Move(CPoint p) {
    return [p] { nv::test::MouseMove(p.x, p.y); };
  }
  static std::function<void()> Up(CPoint p) {
    return [p] { nv::test::MouseUp(p.x, p.y); };
  }
  static std::function<void()> Key(UINT vk, bool down) {
    return [vk, down] { down ? nv::test::KeyDown(vk) : nv::test::KeyUp(vk); };
  }
  // Presses over the point (with Alt unless customize mode is on), leaves
  // the start rectangle at once and runs the script until the drag ends.
  void DragFrom(CPoint from, std::vector<std::function<void()>> steps, bool alt = true) {
    source_.steps = std::move(steps);
    source_.next = 0;
    NvClockAdvance(1000);  // no double click with the press before
    if (alt) nv::test::KeyDown(VK_MENU);
    nv::test::MouseDown(from.x, from.y);
    nv::test::MouseMove(from.x, from.y + 30);
    nv::test::RunUntilIdle();
    if (alt) nv::test::KeyUp(VK_MENU);
    nv::test::RunUntilIdle();
  }
  // Between the two buttons of the second toolbar.
  CPoint Between() const {
    const CRect r = b_->GetButton(1)->Rect();
    CPoint p(r.left + 2, r.CenterPoint().y);
    b_->ClientToScreen(&p);
    return p;
  }
  ScriptedSource source_;
  kit::HookFrame* frame_ = nullptr;
  CKitToolBar* a_ = nullptr;
  CKitToolBar* b_ = nullptr;
};

TEST_F(CustomizeTest, AltDragMovesCopiesRemovesAndCancels) {
  const CPoint nowhere(390, 250);  // the frame's empty client area: no toolbar takes it
  struct Case {
    const char* name;
    std::function<std::vector<std::function<void()>>()> script;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"moved to the other toolbar", [&] { return std::vector<std::function<void()>>{Move(Between()), Up(Between())}; },
       "100 102", "200 101 201"},
      {"copied with Ctrl at the drop",
       [&] {
         const CPoint next = Between() + CSize(1, 0);
         return std::vector<std::function<void()>>{Move(Between()), Key(VK_CONTROL, true), Move(next), Up(next),
                                                   Key(VK_CONTROL, false)};
       },
       "100 101 102", "200 101 201"},
      {"dropped where no toolbar is", [&] { return std::vector<std::function<void()>>{Move(nowhere), Up(nowhere)}; },
       "100 102", "200 201"},
      {"cancelled with Escape",
       [&] {
         return std::vector<std::function<void()>>{Move(Between()), Key(VK_ESCAPE, true), Key(VK_ESCAPE, false)};
       },
       "100 101 102", "200 201"},
      // Fault: a drag that another window ended (it took the mouse) counted
      // as a drop nowhere, and the button was gone.
      {"ended by another window taking the mouse",
       [&] {
         const CPoint over = Between();
         return std::vector<std::function<void()>>{Move(over), [over] {
                                                     ::ReleaseCapture();
                                                     nv::test::MouseUp(over.x, over.y);
                                                   }};
       },
       "100 101 102", "200 201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh bars for each case.
    while (a_->GetCount() > 0) a_->RemoveButton(0);
    while (b_->GetCount() > 0) b_->RemoveButton(0);
    for (UINT id : {100u, 101u, 102u}) a_->InsertButton(new CKitToolbarButton(id, 0));
    for (UINT id : {200u, 201u}) b_->InsertButton(new CKitToolbarButton(id, 0));
    a_->AdjustLayout();
    b_->AdjustLayout();
    nv::test::RunUntilIdle();
    DragFrom(On(a_, 1), c.script());
    EXPECT_EQ(Layout(*a_), c.a);
    EXPECT_EQ(Layout(*b_), c.b);
    EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag()) << "an Alt-drag ends customize mode";
    EXPECT_FALSE(a_->IsAltCustomizing());
  }
}

// During an Alt-drag only the dragging toolbar is customized: the others
// paint in their own look (disabled buttons greyed, highlights shown), and a
// drop on one of them tells the dropped button that an Alt-drag put it there.
// The other toolbar paints as the drag crosses it: the drop mark it shows at
// its disabled button repaints that button, and any paint of the whole bar
// (another window moved off it) repaints every button.
TEST_F(CustomizeTest, AnAltDragLeavesTheOtherToolbarsTheirLookAndTellsTheDroppedButton) {
  while (a_->GetCount() > 0) a_->RemoveButton(0);
  a_->InsertButton(new CKitToolbarButton(100, 0));
  a_->InsertButton(new AltDropButton(101));
  a_->AdjustLayout();
  auto* watched = new LookButton(202);
  watched->m_nStyle |= TBBS_DISABLED;
  b_->InsertButton(watched);
  b_->AdjustLayout();
  nv::test::RunUntilIdle();
  // Each step of the script is a move the drag loop hears of.
  const CPoint over = Between();
  const CPoint atWatched = On(b_, 2, -watched->Rect().Width() / 2 + 2);
  const struct {
    const char* what;
    std::vector<std::function<void()>> crossing;
  } cases[] = {
      {"the drop mark at the disabled button", {Move(atWatched), Move(atWatched + CSize(0, 1))}},
      {"the whole bar painted",
       {Move(over), [this, over] {
          b_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
          nv::test::MouseMove(over.x, over.y + 1);
        }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AltDropButton::told = 0;
    watched->looks.clear();
    std::vector<std::function<void()>> steps = c.crossing;
    steps.push_back(Move(over));
    steps.push_back(Up(over));
    DragFrom(On(a_, 1), steps);
    EXPECT_EQ(Layout(*b_), "200 101 201 202");
    ASSERT_FALSE(watched->looks.empty()) << "the other toolbar did not paint its button during the drag";
    for (BOOL look : watched->looks) EXPECT_FALSE(look) << "painted in the customize look";
    EXPECT_EQ(AltDropButton::told, 1) << "the dropped button was not told of the Alt-drag";
    EXPECT_FALSE(CKitToolBar::IsAltCustomizing());
    // The dropped button goes back for the next case.
    b_->RemoveButton(b_->CommandToIndex(101));
    a_->InsertButton(new AltDropButton(101));
    a_->AdjustLayout();
    b_->AdjustLayout();
    nv::test::RunUntilIdle();
  }
  // A drop in customize mode proper is no Alt-drag.
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  AltDropButton::told = 0;
  DragFrom(On(b_, 1), {Move(On(a_, 0, 5)), Up(On(a_, 0, 5))}, false);
  EXPECT_EQ(AltDropButton::told, 0);
  EXPECT_TRUE(CKitToolBar::SetCustomizeMode(FALSE));
}

TEST_F(CustomizeTest, ToolbarDestroyedDuringTheDrag) {
  const CPoint drop = Between();
  DragFrom(On(a_, 1), {Move(drop), [this, drop] {
                         a_->DestroyWindow();
                         delete a_;
                         a_ = nullptr;
                         nv::test::MouseUp(drop.x, drop.y);
                       }});
  EXPECT_EQ(Layout(*b_), "200 101 201") << "the drop still lands";
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag());
}

TEST_F(CustomizeTest, LockedToolbarRefuses) {
  b_->m_bLocked = TRUE;
  DragFrom(On(a_, 1), {Move(Between()), Up(Between())});
  EXPECT_EQ(Layout(*b_), "200 201") << "a locked toolbar takes no drop";
  EXPECT_EQ(Layout(*a_), "100 102") << "refused everywhere: the moved button went";

  nv::test::SoundRecorder sounds;
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  EXPECT_FALSE(CKitToolBar::SetCustomizeMode(TRUE)) << "no change";
  b_->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b_->GetSafeHwnd()), MAKELPARAM(On(b_, 0).x, On(b_, 0).y));
  EXPECT_EQ(sounds.Sounds().size(), 1u) << "a right click on a locked toolbar beeps";
  EXPECT_TRUE(CKitToolBar::SetCustomizeMode(FALSE));
}

TEST_F(CustomizeTest, DropIndexAndMark) {
  a_->EnableCustomizeButton(TRUE, 500, "Customize...");
  a_->PositionButtons();
  ASSERT_EQ(Layout(*a_), "100 101 102 C");
  auto rect = [this](int i) { return a_->GetButton(i)->Rect(); };
  const int y = rect(0).CenterPoint().y;
  const struct {
    const char* name;
    CPoint point;
    int index;
    int edge;  // where the 6-pixel mark is centred
  } cases[] = {
      {"left half of the first", {rect(0).left + 2, y}, 0, rect(0).left},
      {"right half of the first", {rect(0).right - 2, y}, 1, rect(0).right},
      {"left half of the second", {rect(1).left + 3, y}, 1, rect(1).left},
      {"right half of the last button", {rect(2).right - 1, y}, 3, rect(2).right},
      {"over the chevron: never after it", {rect(3).right - 1, y}, 3, rect(3).left},
      {"past the end of the row", {290, y}, 3, rect(3).left},
      {"above the bar counts as its top", {rect(1).left + 3, -5}, 1, rect(1).left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRect mark;
    EXPECT_EQ(a_->FindDropIndex(c.point, mark), c.index);
    EXPECT_EQ(mark.Width(), 6);
    EXPECT_EQ(mark.left, std::max(0, c.edge - 3));
  }
  // An empty bar takes a drop anywhere, at 0.
  while (b_->GetCount() > 0) b_->RemoveButton(0);
  CRect mark;
  EXPECT_EQ(b_->FindDropIndex(CPoint(50, 5), mark), 0);
  CRect client;
  b_->GetClientRect(client);
  EXPECT_EQ(mark, client);
}

TEST_F(CustomizeTest, GroupSeparatorFromADropBesideItsPlace) {
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  // From the middle of 101 onto the left of 102: a drop at its own place
  // 8 or more pixels to the right starts a group.
  const CPoint from = On(a_, 1);
  CPoint right = On(a_, 2, -8);
  DragFrom(from, {Move(right), Up(right)}, false);
  EXPECT_EQ(Layout(*a_), "100 | 101 102");
  // Back to the left, onto the right half of the separator (its own place):
  // the group ends.
  const CPoint again = On(a_, 2);
  CPoint left(a_->GetButton(1)->Rect().right - 1, a_->GetButton(1)->Rect().CenterPoint().y);
  a_->ClientToScreen(&left);
  DragFrom(again, {Move(left), Up(left)}, false);
  EXPECT_EQ(Layout(*a_), "100 101 102");
  EXPECT_TRUE(CKitToolBar::GetCustomizeModeFlag()) << "customize mode stays on";
}

TEST_F(CustomizeTest, ResizingAButtonByItsEdge) {
  auto* wide = new WideButton;
  a_->InsertButton(wide);
  a_->PositionButtons();
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  const CRect r = wide->Rect();
  CPoint edge(r.right - 2, r.CenterPoint().y);
  a_->ClientToScreen(&edge);
  nv::test::MouseDown(edge.x, edge.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(a_->m_bResizingButton);
  nv::test::MouseMove(edge.x + 40, edge.y);
  nv::test::MouseUp(edge.x + 40, edge.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(a_->m_bResizingButton);
  ASSERT_EQ(wide->widths.size(), 1u);
  EXPECT_EQ(wide->widths[0], r.Width() + 38) << "the right edge follows the pointer";
  // Less than the margin from the old edge changes nothing.
  const CRect now = wide->Rect();
  CPoint near(now.right - 1, now.CenterPoint().y);
  a_->ClientToScreen(&near);
  nv::test::MouseDown(near.x, near.y);
  nv::test::MouseUp(near.x + 3, near.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(wide->widths.size(), 1u);
}

// The cursor in customize mode: the resize cursor over the right edge of
// the selected button that can be resized, and while it is resized; the
// move cursor over the gripper of a docked toolbar; elsewhere the class's.
TEST_F(CustomizeTest, CursorsOverTheSelectedButtonsEdgeAndTheGripper) {
  kit::DockSiteHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar docked;
  ASSERT_TRUE(docked.Create(host.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 302));
  docked.SetEnabledAlignment(CBRS_ALIGN_ANY);
  auto* wide = new WideButton;
  docked.InsertButton(new CKitToolbarButton(100, 0));
  docked.InsertButton(wide);
  host->DockControlBar(&docked, AFX_IDW_DOCKBAR_TOP);
  docked.AdjustLayout();
  nv::test::RunUntilIdle();
  ASSERT_NE(globalData.hcurSizeHorz, nullptr) << "the toolbar loads the framework's cursors";
  ASSERT_NE(globalData.hcurSizeAll, nullptr);
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  auto cursorAt = [&](CPoint client) {
    docked.ClientToScreen(&client);
    nv::test::MouseMove(client.x, client.y);
    nv::test::RunUntilIdle();
    ::SetCursor(nullptr);
    docked.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(docked.GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return ::GetCursor();
  };
  const CRect r = wide->Rect();
  const CPoint edge(r.right - 2, r.CenterPoint().y), middle(r.CenterPoint());
  EXPECT_NE(cursorAt(edge), globalData.hcurSizeHorz) << "nothing is selected yet";
  CPoint press = middle;
  docked.ClientToScreen(&press);
  nv::test::Click(press.x, press.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(docked.m_iSelectedButton, 1);
  EXPECT_EQ(cursorAt(edge), globalData.hcurSizeHorz) << "the selected box's edge";
  EXPECT_NE(cursorAt(middle), globalData.hcurSizeHorz) << "the middle of the box";
  CRect grip;
  docked.m_Impl.CalcGripperRect(grip, TRUE);
  ASSERT_FALSE(grip.IsRectEmpty());
  EXPECT_EQ(cursorAt(grip.CenterPoint()), globalData.hcurSizeAll) << "the gripper";
  docked.m_bResizingButton = TRUE;
  EXPECT_EQ(cursorAt(middle), globalData.hcurSizeHorz) << "while the button is resized";
  // Escape abandons the resize before anything else.
  MSG escape{docked.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(docked.PreTranslateMessage(&escape));
  EXPECT_FALSE(docked.m_bResizingButton);
  EXPECT_TRUE(CKitToolBar::SetCustomizeMode(FALSE));
  EXPECT_NE(cursorAt(edge), globalData.hcurSizeHorz) << "customizing is over";
  docked.DestroyWindow();
}

TEST_F(CustomizeTest, CustomizeMenuCommands) {
  FakeAppearance appearance;
  nv::test::SoundRecorder sounds;
  CKitToolBar::m_mapDefaultImages.SetAt(101, 7);
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  auto select = [this](int index) {
    a_->m_iSelectedButton = index;
    CKitToolBar::m_pSelectedToolBar = a_;
  };
  auto command = [this](UINT id) {
    a_->SendMessage(WM_COMMAND, id, 0);
    nv::test::RunUntilIdle();
  };
  CKitToolbarButton* b101 = a_->GetButton(1);

  // Start group inserts a separator before the button, and takes it away again.
  select(1);
  command(16917);
  EXPECT_EQ(Layout(*a_), "100 | 101 102");
  EXPECT_EQ(a_->m_iSelectedButton, 2) << "the selection moves with its button";
  command(16917);
  EXPECT_EQ(Layout(*a_), "100 101 102");

  // Text on a button without text or default text: a beep, image only.
  CKitToolbarButton* b102 = a_->GetButton(2);
  select(2);
  command(16915);
  EXPECT_EQ(sounds.Sounds().size(), 1u);
  EXPECT_TRUE(b102->m_bShowImage);
  EXPECT_FALSE(b102->m_bShowText);
  // One with a default text from its command's string takes it.
  select(1);
  b101->m_strText.Empty();
  command(16915);
  EXPECT_STREQ(b101->m_strText, "Save");
  EXPECT_EQ(sounds.Sounds().size(), 1u);

  // Appearance through the dialog: Cancel leaves the button, OK takes it.
  appearance.answer = FALSE;
  appearance.text = "Edited";
  command(16913);
  EXPECT_EQ(appearance.shown, 1);
  EXPECT_STRNE(b101->m_strText, "Edited");
  appearance.answer = TRUE;
  command(16913);
  EXPECT_STREQ(b101->m_strText, "Edited");
  command(16916);
  EXPECT_TRUE(b101->m_bShowImage && b101->m_bShowText) << "image and text";
  command(16915);
  EXPECT_TRUE(!b101->m_bShowImage && b101->m_bShowText) << "text only";
  command(16914);
  EXPECT_TRUE(b101->m_bShowImage && !b101->m_bShowText) << "image only";

  // Reset to default: the default image comes back.
  b101->SetImage(3);
  command(16910);
  EXPECT_EQ(b101->GetImageIndex(), 7);
  EXPECT_TRUE(b101->m_bShowImage);

  // The menu's state for the button.
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  for (UINT id : {16910u, 16911u, 16912u, 16913u, 16914u, 16915u, 16916u, 16917u}) menu.AppendMenu(MF_STRING, id, "x");
  EXPECT_TRUE(a_->PrepareCustomizeMenu(a_->GetButton(0), &menu));
  EXPECT_TRUE(menu.GetMenuState(16917, MF_BYCOMMAND) & MF_GRAYED) << "no group before the first button";
  EXPECT_TRUE(menu.GetMenuState(16914, MF_BYCOMMAND) & MF_CHECKED);

  // Delete.
  select(1);
  command(16912);
  EXPECT_EQ(Layout(*a_), "100 102");
  EXPECT_EQ(a_->m_iSelectedButton, -1);
  CKitToolBar::m_mapDefaultImages.RemoveKey(101);
}

TEST_F(CustomizeTest, ResetPromptAnswers) {
  static const UINT prompt = ::RegisterWindowMessage("DIRIRAREVI_RESETRPROMPT");
  a_->m_uiOriginalResID = 0;  // nothing to restore from: OK changes nothing
  a_->SetWindowText("");
  nv::test::ScriptedMessageBoxes boxes({IDCANCEL, IDOK});
  a_->SendMessage(prompt, 0, 0);
  a_->SendMessage(prompt, 0, 0);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_NE(boxes.Boxes()[0].text.find("'<Untitled>'"), std::string::npos);
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONWARNING);
  EXPECT_EQ(Layout(*a_), "100 101 102");
}

TEST_F(CustomizeTest, CommandButtonsAcrossToolbars) {
  b_->InsertButton(new CKitToolbarButton(101, 0));
  CObList found;
  EXPECT_EQ(CKitToolBar::GetCommandButtons(101, found), 2);
  EXPECT_EQ(CKitToolBar::GetCommandButtons(0, found), 0);
  EXPECT_TRUE(found.IsEmpty());
  CKitToolBar::AddBasicCommand(55);
  CKitToolBar::AddBasicCommand(55);
  EXPECT_EQ(CKitToolBar::m_lstBasicCommands.GetCount(), 1);
  CKitToolBar::SetBasicCommands(CList<UINT, UINT>());
  EXPECT_FALSE(CKitToolBar::IsBasicCommand(55));
}

// ---------------------------------------------------------------- menus in customize mode

class MenuEditTest : public CustomizeTest {
 protected:
  void SetUp() override {
    CustomizeTest::SetUp();
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_STRING, 300, "&One");
    ::AppendMenu(menu, MF_STRING, 301, "&Two");
    menuButton_ = new CKitToolbarMenuButton(0, menu, -1, "&Menu");
    ::DestroyMenu(menu);
    b_->InsertButton(menuButton_);
    b_->AdjustLayout();
    ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
    ASSERT_TRUE(menuButton_->OpenPopupMenu(b_));
    nv::test::RunUntilIdle();
    ASSERT_NE(Popup(), nullptr);
  }
  void TearDown() override {
    if (Popup()) Popup()->SendMessage(WM_CLOSE);
    nv::test::RunUntilIdle();
    CustomizeTest::TearDown();
  }
  CKitPopupMenu* Popup() const { return menuButton_->GetPopupMenu(); }
  CKitPopupMenuBar* Items() const { return Popup()->GetMenuBar(); }
  // A point of the popup's bar in screen coordinates.
  CPoint InMenu(int x, int y) const {
    CPoint p(x, y);
    Items()->ClientToScreen(&p);
    return p;
  }
  std::vector<UINT> SubItems() const {
    std::vector<UINT> ids;
    for (POSITION pos = menuButton_->GetCommands().GetHeadPosition(); pos;)
      ids.push_back(static_cast<CKitToolbarButton*>(menuButton_->GetCommands().GetNext(pos))->m_nID);
    return ids;
  }
  std::vector<UINT> Shown() const {
    std::vector<UINT> ids;
    for (int i = 0; i < Items()->GetCount(); ++i) ids.push_back(Items()->GetButton(i)->m_nID);
    return ids;
  }
  CKitToolbarMenuButton* menuButton_ = nullptr;
};

TEST_F(MenuEditTest, DropIndexBetweenRows) {
  const CRect one = Items()->GetButton(0)->Rect();
  const CRect two = Items()->GetButton(1)->Rect();
  CRect client;
  Items()->GetClientRect(client);
  struct Case {
    const char* name;
    int y;
    int index;
    int markMiddle;
  } cases[] = {
      {"above every item", -20, 0, one.top},
      {"upper half of the first", one.top + 1, 0, one.top},
      {"lower half of the first", one.bottom - 1, 1, one.bottom},
      {"upper half of the second", two.top + 1, 1, two.top},
      {"below every item", two.bottom + 30, 2, client.bottom - 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRect mark;
    EXPECT_EQ(Items()->FindDropIndex(CPoint(10, c.y), mark), c.index);
    EXPECT_EQ(mark, CRect(client.left, c.markMiddle - 3, client.right, c.markMiddle + 3));
  }
  Items()->m_bGridMode = TRUE;
  CRect mark;
  EXPECT_EQ(Items()->FindDropIndex(CPoint(10, one.top + 1), mark), -1) << "a grid takes no drop";
  Items()->m_bGridMode = FALSE;
}

TEST_F(MenuEditTest, AToolbarButtonDraggedIntoAMenuBecomesAnItem) {
  const CRect two = Items()->GetButton(1)->Rect();
  const CPoint drop = InMenu(10, two.top + 1);
  DragFrom(On(a_, 1), {Move(drop), Up(drop)}, false);
  EXPECT_EQ(Layout(*a_), "100 102") << "moved out of the toolbar";
  ASSERT_EQ(Shown(), (std::vector<UINT>{300, 101, 301}));
  auto* item = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, Items()->GetButton(1));
  ASSERT_NE(item, nullptr) << "a plain button arrives as a menu item";
  EXPECT_EQ(std::string(item->m_strText), "Save") << "named after its command";
  EXPECT_TRUE(item->m_bShowText);
  // Closing the menu writes its items back into the menu button.
  Popup()->SendMessage(WM_CLOSE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(SubItems(), (std::vector<UINT>{300, 101, 301}));
}

TEST_F(MenuEditTest, AnItemMovedOutOfAMenuThatClosesLeavesIt) {
  // The menu closes while its item is dragged onto a toolbar (hovering over
  // the toolbar of its menu button closes it already).
  const CPoint drop = Between();
  DragFrom(InMenu(10, Items()->GetButton(0)->Rect().CenterPoint().y),
           {Move(drop),
            [this, drop] {
              if (Popup()) Popup()->SendMessage(WM_CLOSE);
              nv::test::MouseMove(drop.x + 1, drop.y);
            },
            Up(drop)},
           false);
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(SubItems(), std::vector<UINT>{301}) << "moved, not copied";
  EXPECT_EQ(Layout(*b_).substr(0, 7), "200 300");
}

TEST_F(MenuEditTest, TextAndImageCommandsOfAnItem) {
  FakeAppearance appearance;
  appearance.answer = FALSE;
  CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
  Items()->m_iSelectedButton = 0;
  Items()->SendMessage(WM_COMMAND, 16915);
  EXPECT_TRUE(manager->IsMenuItemWithoutImage(300));
  // No image to show again: the appearance dialog is asked for one.
  Items()->SendMessage(WM_COMMAND, 16916);
  EXPECT_EQ(appearance.shown, 1);
  Items()->GetButton(0)->m_iImage = 2;
  Items()->SendMessage(WM_COMMAND, 16916);
  EXPECT_FALSE(manager->IsMenuItemWithoutImage(300));
  EXPECT_EQ(appearance.shown, 1);
}

}  // namespace

// The rebar on the platform's rebar control: bands for bars, a hidden bar
// hides its band and RB_SHOWBAND shows the bar again, and the saved band
// state: bands swapped by their stored ids, a changed band count and a cut
// record left alone, fixed widths that stay over save and load cycles, and
// a refused write that fails the save; the bars' menu and the band sizes
// for the bars in bands.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <vector>

#include "kitdockbar.h"
#include "kitdockmanager.h"
#include "kitrebar.h"
#include "kitregistry.h"
#include "kitregistrykit.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Tests\\Rebar\\";

class RebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    DeleteState();
    frame_ = new kit::HookFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Rebar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
    ASSERT_TRUE(rebar_.Create(frame_));
    rebar_.SetWindowPos(nullptr, 0, 0, 600, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    for (UINT id : {5u, 7u}) {
      auto* child = new CStatic;
      ASSERT_TRUE(child->Create("band", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80 + static_cast<int>(id), 20), &rebar_, id));
      children_.push_back(child);
    }
    ASSERT_TRUE(rebar_.AddBar(children_[0], nullptr, nullptr, RBBS_FIXEDSIZE));
    ASSERT_TRUE(rebar_.AddBar(children_[1]));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    for (CStatic* child : children_) {
      child->DestroyWindow();
      delete child;
    }
    rebar_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    DeleteState();
    NvClockSetManual(FALSE);
  }
  static void DeleteState() {
    RegistryHolder holder(0);
    holder.Create(FALSE, FALSE).DeleteKey(kProfile);
  }
  CString Key() const {
    CString key;
    key.Format("%sZIDRebar-%d", kProfile, rebar_.GetDlgCtrlID());
    return key;
  }
  std::vector<BYTE> Value(LPCTSTR name) const {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    std::vector<BYTE> out;
    BYTE* data = nullptr;
    UINT size = 0;
    if (reg.Open(Key()) && reg.Read(name, &data, &size) && data) out.assign(data, data + size);
    delete[] data;
    return out;
  }
  void Write(LPCTSTR name, const std::vector<BYTE>& bytes) {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(Key()));
    ASSERT_TRUE(reg.Write(name, const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  }
  std::vector<int> Order() {
    std::vector<int> ids;
    const CKitReBarCtrlView control = rebar_.GetReBarCtrl();
    for (UINT i = 0; i < control.GetBandCount(); ++i) {
      REBARBANDINFO band{};
      band.cbSize = sizeof(band);
      band.fMask = RBBIM_CHILD;
      control.GetBandInfo(i, &band);
      ids.push_back(::GetDlgCtrlID(band.hwndChild));
    }
    return ids;
  }
  UINT Width(UINT index) {
    REBARBANDINFO band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_SIZE;
    rebar_.GetReBarCtrl().GetBandInfo(index, &band);
    return band.cx;
  }
  kit::HookFrame* frame_ = nullptr;
  CKitReBar rebar_;
  std::vector<CStatic*> children_;
};

TEST_F(RebarTest, BandsFollowTheirBars) {
  EXPECT_EQ(Order(), (std::vector<int>{5, 7}));
  EXPECT_EQ(rebar_.CalcFixedLayout(FALSE, TRUE).cx, 32767);
  EXPECT_FALSE(rebar_.CanFloat());
  children_[1]->ShowWindow(SW_HIDE);
  rebar_.CalcFixedLayout(FALSE, TRUE);
  REBARBANDINFO band{};
  band.cbSize = sizeof(band);
  band.fMask = RBBIM_STYLE;
  rebar_.GetReBarCtrl().GetBandInfo(1, &band);
  EXPECT_TRUE(band.fStyle & RBBS_HIDDEN) << "a hidden bar hides its band";
  rebar_.SendMessage(RB_SHOWBAND, 1, TRUE);
  EXPECT_TRUE(children_[1]->GetStyle() & WS_VISIBLE) << "showing the band shows the bar";
}

// A bar in a band is found by its id where the rebar is listed: among the
// frame's bars and in the dock bar that holds the rebar.
TEST_F(RebarTest, TheBarsOfItsBandsAreFoundByTheirIds) {
  kit::WrapToolBar bar({CSize(90, 22)});
  ASSERT_TRUE(bar.Create(&rebar_, 9));
  ASSERT_TRUE(rebar_.AddBar(&bar));
  CKitDockManager manager;
  ASSERT_TRUE(manager.Create(frame_));
  ASSERT_TRUE(manager.AddControlBar(&rebar_, TRUE, FALSE, FALSE));
  EXPECT_EQ(manager.FindControlBarById(9, FALSE), &bar);
  EXPECT_EQ(manager.FindControlBarById(5, FALSE), nullptr) << "a band's window that is no bar";
  EXPECT_EQ(manager.FindControlBarById(rebar_.GetDlgCtrlID(), FALSE), &rebar_);

  // The dock bar is the frame's: its window goes with the frame, and the
  // object with its window.
  auto* dockBar = new CKitDockBar;
  ASSERT_TRUE(dockBar->Create(CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), frame_, 0));
  ASSERT_TRUE(dockBar->DockControlBar(&rebar_, DOCK_BY_NONE));
  EXPECT_EQ(dockBar->FindControlBarByID(9), &bar);
  EXPECT_EQ(dockBar->FindControlBarByID(7), nullptr);
  manager.RemoveControlBarFromDockManager(&rebar_, FALSE, FALSE, FALSE);
  rebar_.SendMessage(RB_DELETEBAND, 2);
}

// The frame's menu of bars lists a rebar by the bars of its bands, in band
// order, and not the rebar itself; a bar in a band keeps the size the band
// gives it when it is asked to take its own fixed size.
TEST_F(RebarTest, TheBarsMenuListsTheBandsBarsAndTheBandSizesThem) {
  kit::WrapToolBar first({CSize(90, 22)}), second({CSize(70, 22)});
  ASSERT_TRUE(first.Create(&rebar_, 11));
  ASSERT_TRUE(second.Create(&rebar_, 12));
  first.SetWindowText("First");
  second.SetWindowText("Second");
  ASSERT_TRUE(rebar_.AddBar(&second));
  ASSERT_TRUE(rebar_.AddBar(&first));
  CKitDockManager manager;
  ASSERT_TRUE(manager.Create(frame_));
  ASSERT_TRUE(manager.AddControlBar(&rebar_, TRUE, FALSE, FALSE));
  manager.EnableControlBarContextMenu(TRUE, 0, nullptr, FALSE);
  CMenu menu;
  menu.CreatePopupMenu();
  manager.BuildControlBarsMenu(menu, FALSE);
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(static_cast<int>(i)));
  EXPECT_EQ(ids, (std::vector<UINT>{12, 11})) << "the bands' bars in band order, no rebar";

  // The band gave the bar another size than the bar's own.
  first.SetWindowPos(nullptr, 0, 0, 150, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_NE(first.CalcFixedLayout(FALSE, TRUE), CSize(150, 30));
  first.ApplyFixedSize(TRUE);
  CRect after;
  first.GetWindowRect(after);
  EXPECT_EQ(after.Size(), CSize(150, 30)) << "the band sizes its bar";
  manager.RemoveControlBarFromDockManager(&rebar_, FALSE, FALSE, FALSE);
  rebar_.SendMessage(RB_DELETEBAND, 3);
  rebar_.SendMessage(RB_DELETEBAND, 2);
}

TEST_F(RebarTest, StateSwapsBandsByTheirIds) {
  CKitRebarState::SaveState(kProfile, frame_);
  ASSERT_EQ(Value("RBI").size(), 2 * CKitRebarState::kRecordSize);
  ASSERT_EQ(Value("IDs").size(), 8u);
  const UINT width5 = Width(0), width7 = Width(1);
  // Stored order 7, 5.
  std::vector<BYTE> rbi = Value("RBI"), ids = Value("IDs");
  std::vector<BYTE> swapped(rbi.begin() + 80, rbi.end());
  swapped.insert(swapped.end(), rbi.begin(), rbi.begin() + 80);
  Write("RBI", swapped);
  Write("IDs", {7, 0, 0, 0, 5, 0, 0, 0});
  EXPECT_TRUE(CKitRebarState::LoadState(kProfile, frame_));
  EXPECT_EQ(Order(), (std::vector<int>{7, 5}));
  EXPECT_EQ(Width(0), width7);
  EXPECT_EQ(Width(1), width5);
}

TEST_F(RebarTest, DamagedOrStaleStateLeavesTheRebar) {
  EXPECT_FALSE(CKitRebarState::LoadState(kProfile, frame_)) << "no key";
  CKitRebarState::SaveState(kProfile, frame_);
  const std::vector<BYTE> rbi = Value("RBI");
  const struct {
    const char* name;
    std::vector<BYTE> rbi, ids;
  } cases[] = {
      {"three ids for two bands", rbi, {7, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}},
      {"a record cut short", std::vector<BYTE>(rbi.begin(), rbi.end() - 4), {7, 0, 0, 0, 5, 0, 0, 0}},
      {"an id cut short", rbi, {7, 0, 0, 0, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("RBI", c.rbi);
    Write("IDs", c.ids);
    EXPECT_TRUE(CKitRebarState::LoadState(kProfile, frame_));
    EXPECT_EQ(Order(), (std::vector<int>{5, 7}));
  }
}

TEST_F(RebarTest, FixedWidthsStayOverSessions) {
  CKitRebarState::SaveState(kProfile, frame_);
  const std::vector<BYTE> first = Value("RBI");
  for (int session = 0; session < 3; ++session) {
    ASSERT_TRUE(CKitRebarState::LoadState(kProfile, frame_));
    CKitRebarState::SaveState(kProfile, frame_);
    EXPECT_EQ(Value("RBI"), first) << "session " << session;
  }
}

// A value the registry refuses to store is a failed save, whichever of the
// two it is; a rebar that could not be stored leaves the next one of the
// frame stored all the same.
TEST_F(RebarTest, ARefusedWriteFailsTheSave) {
  EXPECT_TRUE(CKitRebarState::SaveState(kProfile, frame_));
  for (const char* name : {"RBI", "IDs"}) {
    SCOPED_TRACE(name);
    DeleteState();
    kit::RefusedValues refused({name});
    EXPECT_FALSE(CKitRebarState::SaveState(kProfile, frame_));
  }

  CKitReBar other;
  ASSERT_TRUE(other.Create(frame_, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_REBAR + 1));
  CStatic band;
  ASSERT_TRUE(band.Create("other", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &other, 9));
  ASSERT_TRUE(other.AddBar(&band));
  CString otherKey;
  otherKey.Format("%sZIDRebar-%d", kProfile, other.GetDlgCtrlID());
  DeleteState();
  {
    kit::RefusedValues refused({"RBI"}, 1);
    EXPECT_FALSE(CKitRebarState::SaveState(kProfile, frame_));
  }
  const bool mineStored = !Value("RBI").empty();
  const bool otherStored = kit::ReadValue(otherKey, "RBI").size() == CKitRebarState::kRecordSize;
  EXPECT_NE(mineStored, otherStored) << "one rebar refused, the other stored";
  band.DestroyWindow();
  other.DestroyWindow();
}

}  // namespace

namespace {

// A rebar that counts the layouts of the frame it asks for.
class CountingRebar : public CKitReBar {
 public:
  void AdjustDockingLayout(HDWP hdwp = nullptr) override {
    ++layouts;
    CKitReBar::AdjustDockingLayout(hdwp);
  }
  int layouts = 0;
};

// A toolbar in a band: it gives the band its sizes (one button's width as
// the least, its layout's height and width), its buttons' tips answer over
// it, and its controls take their state from the command target; a band
// dragged or the rows grown higher lay the frame's bars out again.
TEST_F(RebarTest, AToolbarInABandGivesItsSizesTipsAndStates) {
  CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
  CKitToolBar bar;
  ASSERT_TRUE(bar.Create(&rebar_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 9));
  for (UINT id : {100u, 101u, 102u}) {
    // A text button of the user's: its text is its tip.
    auto* button = new CKitToolbarButton(id, 0, "Tip");
    button->m_bUserImage = TRUE;
    button->m_bShowText = TRUE;
    bar.InsertButton(button);
  }
  ASSERT_TRUE(rebar_.AddBar(&bar));
  // In one row, as the band's rebar stretches it.
  bar.CalcFixedLayout(FALSE, TRUE);
  bar.AdjustLayout();
  REBARBANDINFO band{};
  band.cbSize = sizeof(band);
  band.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
  ASSERT_TRUE(rebar_.GetReBarCtrl().GetBandInfo(2, &band));
  EXPECT_EQ(band.cxMinChild, 23u) << "the least width is one button's";
  const CRect last = bar.GetButton(2)->Rect();
  EXPECT_GE(band.cxIdeal, static_cast<UINT>(last.right)) << "the ideal width holds every button";
  EXPECT_GE(band.cyMinChild, 22u);

  // The tip over the band's toolbar is its button's, by command.
  bar.PositionButtons();
  CPoint over = bar.GetButton(1)->Rect().CenterPoint();
  bar.ClientToScreen(&over);
  rebar_.ScreenToClient(&over);
  NV_TOOLHIT hit{};
  EXPECT_EQ(rebar_.OnToolHitTest(over, &hit), 101);
  if (hit.lpszText != nullptr && hit.lpszText != LPSTR_TEXTCALLBACK) free(hit.lpszText);

  // A control in a band without a handler is disabled when asked.
  CButton control;
  ASSERT_TRUE(control.Create("Go", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &rebar_, 600));
  rebar_.OnUpdateCmdUI(frame_, TRUE);
  EXPECT_FALSE(control.IsWindowEnabled()) << "the band's control kept its state";
  control.DestroyWindow();

  // The control's notifications reach the frame, which hands them back.
  CountingRebar counting;
  ASSERT_TRUE(counting.Create(frame_));
  for (UINT code : {static_cast<UINT>(RBN_HEIGHTCHANGE), static_cast<UINT>(RBN_ENDDRAG)}) {
    NMHDR note{counting.GetSafeHwnd(), static_cast<UINT_PTR>(counting.GetDlgCtrlID()), code};
    frame_->SendMessage(WM_NOTIFY, counting.GetDlgCtrlID(), reinterpret_cast<LPARAM>(&note));
  }
  EXPECT_EQ(counting.layouts, 2);
  counting.DestroyWindow();
  rebar_.SendMessage(RB_DELETEBAND, 2);
  bar.DestroyWindow();
}

}  // namespace

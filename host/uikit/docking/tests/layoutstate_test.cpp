// The saved docking layout: its bytes for small layouts, save-load-save
// giving the same bytes, applying it putting panes back, a pane outside every
// layout left unwritten, and damaged layouts that change nothing at all.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitregistry.h"

namespace {

using Pane = CKitDockingControlBar;
using Bytes = std::vector<BYTE>;

// Little-endian 32-bit values, as the archive writes them.
void Put(Bytes& b, int v) {
  // Going through unsigned keeps the shift well defined for negative values. 0x1000 becomes 00 10
  // 00 00, and -1 becomes four ff bytes.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * i)));
}
void Put(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) Put(b, v);
}

// Each test gets its own application object, an 800 by 600 dock site and an empty registry key.
// Save reads the layout straight from the manager, Registry and WriteRegistry go round it to the
// stored bytes, and Snapshot turns the visible state into one string that can be compared before
// and after a load.
class LayoutStateTest : public ::testing::Test {
 protected:
  // The key is deleted here as well as in TearDown, so values left by a run that was cut short
  // can't leak into this one. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    app_.SetRegistryKey("Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    // The panes go first, while the host window that is their parent still exists. Pending work
    // then runs, and only after that is the list of released containers emptied.
    panes_.clear();
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }
  // The pane starts as a visible child of the host at (0, 0) and isn't docked yet; each test docks
  // it itself. The fixture owns it through panes_, so the returned pointer stays good until
  // TearDown.
  Pane* Make(UINT id, CSize size) {
    auto pane = std::make_unique<Pane>();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so can't be used
    // in a function that returns one.
    EXPECT_TRUE(pane->CreateEx(0, "Pane", host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    panes_.push_back(std::move(pane));
    return panes_.back().get();
  }
  Bytes Save() {
    CByteArray bytes;
    EXPECT_TRUE(host_.manager().SaveLayoutToBytes(bytes));
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  }
  // Returns an empty vector when the key can't be opened or the value can't be read, so callers
  // that need a stored layout must check for that.
  Bytes Registry() {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    Bytes out;
    // This is the key that SaveState("Layout", 0) writes to and LoadState("Layout", 0) reads from;
    // WriteRegistry has to build the same path.
    if (!reg.Open(MakeRegistryPath("", "Layout") + "KitDockManager-0")) return out;
    BYTE* data = nullptr;
    UINT size = 0;
    // Read hands back an array that the caller must free, hence the delete[] below. Deleting a
    // null pointer is harmless, so the failing path needs no branch.
    if (reg.Read("DockingCBAndSliders", &data, &size) && data != nullptr) out.assign(data, data + size);
    delete[] data;
    return out;
  }
  // A failed ASSERT in here leaves only this helper, not the test that called it, but it still
  // marks that test as failed.
  void WriteRegistry(const Bytes& bytes) {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(MakeRegistryPath("", "Layout") + "KitDockManager-0"));
    reg.Write("DockingCBAndSliders", const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  }
  // Everything a load may not change: each pane's parent, rectangle,
  // visibility, side slider and auto-hide state, the frame's windows and the
  // dock manager's lists.
  std::string Snapshot() {
    // Window handles and slider pointers go in as plain numbers, so two snapshots can be compared
    // only within one test run.
    std::string s;
    auto rect = [](const CRect& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ";";
    };
    for (auto& pane : panes_) {
      CRect r;
      pane->GetWindowRect(r);
      s += std::to_string(reinterpret_cast<uintptr_t>(pane->GetParent()->GetSafeHwnd())) + ":" + rect(r) +
           std::to_string(pane->IsWindowVisible()) + std::to_string(pane->IsAutoHideMode()) +
           std::to_string(reinterpret_cast<uintptr_t>(pane->m_hDefaultSlider)) + std::to_string(pane->m_bRecentVisible) +
           "|";
    }
    // The walk follows the Z order from the top child down. A window that is added, removed,
    // shown, hidden or restacked therefore changes the string.
    for (HWND child = ::GetWindow(host_->GetSafeHwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
      s += std::to_string(reinterpret_cast<uintptr_t>(child)) + (::IsWindowVisible(child) ? "v" : "h") + " ";
    // From here on only the list sizes are recorded; a reordering inside these lists would not
    // show.
    s += "/" + std::to_string(CKitMiniFrameWnd::GetFrameWindows().GetCount());
    s += "/" + std::to_string(host_.manager().GetBars().GetCount());
    s += "/" + std::to_string(host_.manager().GetAutoHideSliders().GetCount());
    s += "/" + std::to_string(host_.manager().GetMiniFrames().GetCount());
    return s;
  }

  // Members are built in this order and destroyed in reverse: the application object exists before
  // the host window and outlives it, and the panes go before both.
  CWinApp app_{"Zerovid"};
  kit::DockSiteHost host_{CSize(800, 600)};
  std::vector<std::unique_ptr<Pane>> panes_;
};

// 16 bytes are four 32-bit values: the leading zero, no bar records, no mini frames and nothing
// auto-hidden.
TEST_F(LayoutStateTest, AFrameWithoutPanesWritesFourZeros) {
  EXPECT_EQ(Save(), Bytes(16, 0));
}

TEST_F(LayoutStateTest, APaneAtASideWritesItsSliderThenItself) {
  Pane* pane = Make(501, CSize(200, 300));
  ASSERT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_LEFT));
  Bytes expected;
  // The second value counts the bar records that follow: one for the side's slider and one for the
  // pane.
  Put(expected, {0, 2});
  // The side's slider: its bar record, its own fields, then its layout.
  Put(expected, {0, 0x1000, 1, -1, -1, 200, 0, 204, 600, 1, 2, 4, 1, 0, 0});
  // The slider's layout tree names the pane by id, and the list of ids after it has one entry, 501
  // again.
  Put(expected, {501, 0, 0, 0, 0, 1, 501});
  // The pane by its id; no mini frames, nothing auto-hidden.
  Put(expected, {1, 501, 0, 0});
  EXPECT_EQ(Save(), expected);
}

TEST_F(LayoutStateTest, ASplitSideWritesItsInnerSliderInTheTree) {
  Pane* a = Make(511, CSize(300, 300));
  Pane* b = Make(512, CSize(300, 200));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a, CBRS_ALIGN_BOTTOM));
  BOOL left = FALSE;
  // FindContainer looks through the side's tree for the node that holds b and reports through left
  // which place b has in it. That node owns the slider between a and b.
  CKitSlider* inner = a->GetDefaultSlider()->FindContainer(b, left)->GetSlider();
  // The inner slider's id isn't known beforehand, so it is read from the window and put into the
  // expected bytes.
  const int id = inner->GetDlgCtrlID();
  CRect r;
  inner->GetWindowRect(r);
  // GetWindowRect gives screen coordinates, but the layout stores the slider relative to the
  // frame's client area.
  host_->ScreenToClient(r);
  Bytes expected;
  // Three records: the side's slider and the two panes. The inner slider is not counted, as it is
  // written inside the tree.
  Put(expected, {0, 3});
  // The side's slider is 4 pixels wide and starts where the 300 pixel wide panes end, so it spans
  // 300 to 304 over the full client height of 600.
  Put(expected, {0, 0x1000, 1, -1, -1, 300, 0, 304, 600, 1, 2, 4, 1, 0, 0});
  // The root holds a node in its first place: a's and b's node.
  Put(expected, {0, 0, 0, 1});
  Put(expected, {511, 512, id, 0, 1, id, -1, r.left, r.top, r.right, r.bottom, 1, 1, 4, 0, 0, 0, 0, 0});
  Put(expected, {0, 2, 511, 512});
  // Each pane is a 1 followed by its id. Pane 512 comes ahead of 511 although 511 was docked
  // first, so the order of these records is not the order of docking.
  Put(expected, {1, 512, 1, 511, 0, 0});
  EXPECT_EQ(Save(), expected);
}

// Covers the four states a pane can be saved in here: docked at a side, split off another pane,
// floating and auto-hidden.
TEST_F(LayoutStateTest, SavingLoadingAndSavingGivesTheSameBytes) {
  ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
  Pane* a = Make(521, CSize(300, 300));
  Pane* b = Make(522, CSize(300, 200));
  Pane* floating = Make(523, CSize(180, 160));
  Pane* hidden = Make(524, CSize(150, 200));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a, CBRS_ALIGN_BOTTOM));
  ASSERT_TRUE(floating->DockToFrameWindow(CBRS_ALIGN_TOP));
  ASSERT_TRUE(floating->FloatControlBar(CRect(300, 200, 480, 360), DOCK_BY_NONE, TRUE));
  ASSERT_TRUE(hidden->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  ASSERT_NE(hidden->SetAutoHideMode(TRUE, CBRS_ALIGN_RIGHT, nullptr, FALSE), nullptr);
  nv::test::RunUntilIdle();
  const std::string placed = Snapshot();

  ASSERT_TRUE(host_.manager().SaveState("Layout", 0));
  // The stored bytes are copied out before the load, so the later comparison is against what
  // SaveState really wrote.
  const Bytes first = Registry();
  ASSERT_FALSE(first.empty());
  // Loading and applying are two calls: LoadState reads and checks the data, ApplyLoadedState acts
  // on it. The idle run after them lets posted work finish before anything is measured.
  ASSERT_TRUE(host_.manager().LoadState("Layout", 0));
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  // Save asks the manager directly while first came from the registry, so this also shows that
  // both ways give the same bytes.
  EXPECT_EQ(Save(), first);

  // Every pane is back where it was.
  EXPECT_NE(a->GetDefaultSlider(), nullptr);
  EXPECT_EQ(b->GetDefaultSlider(), a->GetDefaultSlider());
  EXPECT_FALSE(floating->IsDocked());
  EXPECT_TRUE(hidden->IsAutoHideMode());
  EXPECT_FALSE(hidden->IsWindowVisible());
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  // Strictly less, since the inner slider lies between the two panes. Equal left edges on the next
  // line show they still share one column.
  EXPECT_LT(ra.bottom, rb.top);
  EXPECT_EQ(ra.left, rb.left);
  (void)placed;
}

TEST_F(LayoutStateTest, AFloatingMultiFrameComesBackWithItsSplit) {
  Pane* a = Make(551, CSize(200, 200));
  Pane* b = Make(552, CSize(200, 200));
  // Both settings must be in place before a floats: the runtime class decides which kind of mini
  // frame is made for it. The cast below fails the test if another kind turns up.
  a->m_pMiniFrameRTC = b->m_pMiniFrameRTC = RUNTIME_CLASS(CKitMultiMiniFrameWnd);
  a->m_dwBarStyle |= CBRS_FLOAT_MULTI;
  b->m_dwBarStyle |= CBRS_FLOAT_MULTI;
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  ASSERT_TRUE(a->FloatControlBar(CRect(300, 200, 500, 400), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, a->GetParentMiniFrame(TRUE));
  ASSERT_NE(multi, nullptr);
  CRect r;
  a->GetWindowRect(r);
  // The cursor is put 3 pixels above the lower edge of a, so that b is inserted below it. The last
  // check of the test relies on this.
  nv::test::MouseMove(r.CenterPoint().x, r.bottom - 3);
  nv::test::RunUntilIdle();
  // FALSE is the result wanted here; b does join the frame, as the bar count of 2 at the end
  // shows.
  ASSERT_FALSE(multi->InsertBarAtCursor(b));
  nv::test::RunUntilIdle();
  ASSERT_TRUE(host_.manager().SaveState("Layout", 0));
  const Bytes first = Registry();
  ASSERT_TRUE(host_.manager().LoadState("Layout", 0));
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  EXPECT_EQ(Save(), first);
  // The frame is looked up afresh because applying a layout may have replaced it, in which case
  // multi would point to a deleted object.
  auto* again = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, a->GetParentMiniFrame(TRUE));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(b->GetParentMiniFrame(TRUE), again);
  EXPECT_EQ(again->GetControlBarCount(), 2);
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  EXPECT_LE(ra.bottom, rb.top);
}

// The rectangles are taken before the save and must come back to the pixel, which works in screen
// coordinates because the host itself doesn't move.
TEST_F(LayoutStateTest, ALoadedLayoutMovesPanesBack) {
  Pane* a = Make(531, CSize(250, 300));
  Pane* b = Make(532, CSize(250, 200));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a, CBRS_ALIGN_RIGHT));
  CRect ra, rb;
  a->GetWindowRect(ra);
  b->GetWindowRect(rb);
  ASSERT_TRUE(host_.manager().SaveState("Layout", 0));
  // Rearranged: b floats, a goes to the bottom.
  ASSERT_TRUE(b->FloatControlBar(CRect(400, 300, 600, 500), DOCK_BY_NONE, TRUE));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  ASSERT_TRUE(host_.manager().LoadState("Layout", 0));
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  EXPECT_EQ(a->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_TRUE(b->IsDocked());
  // Sharing one default slider means both panes are in the same side's layout again, not merely
  // docked at the same side.
  EXPECT_EQ(b->GetDefaultSlider(), a->GetDefaultSlider());
  CRect na, nb;
  a->GetWindowRect(na);
  b->GetWindowRect(nb);
  EXPECT_EQ(na, ra);
  EXPECT_EQ(nb, rb);
}

// A pane the frame lists that no side's layout holds (put there by a
// program, or left over by a dock that failed) is not written: the layout
// saved beside it still loads and puts the others back.
TEST_F(LayoutStateTest, APaneOutsideEveryLayoutLeavesTheSavedLayoutReadable) {
  Pane* a = Make(541, CSize(250, 300));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  Pane* loose = Make(542, CSize(200, 200));
  Pane* after = Make(543, CSize(200, 200));
  ASSERT_TRUE(after->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  // This only puts loose into the manager's list of bars. It was not docked, so no slider's tree
  // holds it.
  ASSERT_TRUE(host_.manager().InsertControlBar(loose, after, TRUE));
  const CRect ra = host_.Placed(a);
  ASSERT_TRUE(host_.manager().SaveState("Layout", 0));
  // Moves a away from the saved place; otherwise the checks below would pass even if the load did
  // nothing.
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  ASSERT_TRUE(host_.manager().LoadState("Layout", 0)) << "the layout saved loads";
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  EXPECT_EQ(a->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(host_.Placed(a).Height(), ra.Height()) << "back at the left side, its whole height";
  EXPECT_EQ(after->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
}

TEST_F(LayoutStateTest, ADamagedLayoutChangesNothing) {
  ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
  Pane* a = Make(541, CSize(300, 300));
  Pane* b = Make(542, CSize(300, 200));
  Pane* floating = Make(543, CSize(180, 160));
  ASSERT_TRUE(a->DockToFrameWindow(CBRS_ALIGN_LEFT));
  ASSERT_TRUE(b->DockToWindow(a, CBRS_ALIGN_BOTTOM));
  ASSERT_TRUE(floating->DockToFrameWindow(CBRS_ALIGN_TOP));
  ASSERT_TRUE(floating->FloatControlBar(CRect(300, 200, 480, 360), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  const Bytes good = Save();
  // Something else is in place when the damaged layout comes.
  ASSERT_TRUE(b->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  // With b now at the right, the frame differs from the layout in good. A damaged copy that was
  // applied even in part would show up in the snapshot.
  nv::test::RunUntilIdle();
  const std::string before = Snapshot();
  CKitDockManager& manager = host_.manager();

  // Cut at every length.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(manager.LoadLayoutFromBytes(good.data(), static_cast<UINT>(n))) << n;
    // Applying after a failed load must do nothing. The snapshot is compared once after the loop,
    // so a difference there doesn't tell which length caused it.
    manager.ApplyLoadedState();
  }
  nv::test::RunUntilIdle();
  EXPECT_EQ(Snapshot(), before);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b2 = good;
    // Bytes 4 to 7 are the second value, the number of bar records; four ff bytes make it -1.
    std::memcpy(&b2[4], "\xff\xff\xff\xff", 4);
    cases.push_back({"negative count", b2});
    Bytes b3 = good;
    // 00 10 00 00 reads as 4096 records, far more than the data holds.
    std::memcpy(&b3[4], "\x00\x10\x00\x00", 4);
    cases.push_back({"count beyond the data", b3});
    Bytes b4;
    // One record, and it is a pane: no slider came before it whose layout could hold the pane.
    Put(b4, {0, 1, 1, 541, 0, 0});
    cases.push_back({"a pane before any slider", b4});
    Bytes b5 = good;
    const char name[] = "CKitMiniFrameWnd";
    // The name is in the data because the floating pane's mini frame is saved with its class. The
    // search leaves out the terminating zero.
    auto at = std::search(b5.begin(), b5.end(), name, name + sizeof(name) - 1);
    ASSERT_NE(at, b5.end());
    // sizeof counts the terminating zero, so 17 - 2 = 15 is the index of the last letter. The name
    // keeps its length and every field after it stays in place.
    at[sizeof(name) - 2] = 'X';
    cases.push_back({"an unknown class name", b5});
    Bytes b6 = good;
    // The rest is a valid layout, so this passes only if the loader checks that it used up all the
    // data.
    b6.push_back(0);
    cases.push_back({"bytes after the end", b6});
    Bytes b7;
    Put(b7, {0, 1, 0, 0x1000, 1, -1, -1, 0, 0, 4, 600, 1, 2, 4, 1, 0, 0});
    // Each group of four values is a node without panes that announces another node in its first
    // place, so the tree goes 70 levels down and the data ends before any pane appears.
    for (int i = 0; i < 70; ++i) Put(b7, {0, 0, 0, 1});
    cases.push_back({"a tree nested without end", b7});
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(manager.LoadLayoutFromBytes(c.bytes.data(), static_cast<UINT>(c.bytes.size()))) << c.what;
    manager.ApplyLoadedState();
    nv::test::RunUntilIdle();
    EXPECT_EQ(Snapshot(), before) << c.what;
  }

  // Through the registry: an empty value and a damaged one fail the load,
  // and applying afterwards does nothing.
  WriteRegistry(Bytes());
  EXPECT_FALSE(manager.LoadState("Layout", 0));
  manager.ApplyLoadedState();
  // Index 2 is the pane before any slider, so the order of the cases above matters here.
  WriteRegistry(cases[2].bytes);
  EXPECT_FALSE(manager.LoadState("Layout", 0));
  EXPECT_TRUE(manager.IsLoadFailed());
  manager.ApplyLoadedState();
  nv::test::RunUntilIdle();
  EXPECT_EQ(Snapshot(), before);

  // The good layout still loads.
  ASSERT_TRUE(manager.LoadLayoutFromBytes(good.data(), static_cast<UINT>(good.size())));
}

}  // namespace

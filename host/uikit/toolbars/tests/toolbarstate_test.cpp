// Saved toolbar state in the test's registry: the archive against bytes
// built from the field tables under each data-version gate, round trips of
// toolbars, the global options, the command usage and the menu bar, damaged
// values that keep what the bar had, the reconciliation of the user's
// buttons with a changed resource, the reset items and grey cold images.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kitcmdusagecount.h"
#include "kitcommandmanager.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kittoolbarkit.h"
#include "kitvisualmanager.h"
#include "layouttext.h"
#include "menuhash.h"
#include "menutestkit.h"

namespace {

constexpr UINT kToolbar = 301;
constexpr UINT kBarId = 0xE900;
constexpr char kProfile[] = "Software\\Norvale Tests\\ToolbarState\\";

using toolbartest::Layout;

std::string Layout(const CObList& list) {
  std::string out;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const auto* b = static_cast<const CKitToolbarButton*>(list.GetNext(pos));
    if (!out.empty()) out += " ";
    out += b->m_nID == 0 ? "|" : std::to_string(b->m_nID);
  }
  return out;
}

// Buttons for ids, 0 a separator.
void Fill(CObList& list, const std::vector<UINT>& ids) {
  for (UINT id : ids) {
    auto* b = new CKitToolbarButton(id, -1);
    if (id == 0) b->m_nStyle = TBBS_SEPARATOR;
    list.AddTail(b);
  }
}

void Fill(CKitToolBar& bar, const std::vector<UINT>& ids) {
  for (UINT id : ids) {
    auto* b = new CKitToolbarButton(id, id ? 0 : -1);
    if (id == 0) b->m_nStyle = TBBS_SEPARATOR;
    bar.AddButton(b);
  }
}

void Clear(CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
}

std::vector<BYTE> ReadValue(const CString& key, LPCTSTR value) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  std::vector<BYTE> out;
  if (!reg.Open(key)) return out;
  BYTE* data = nullptr;
  UINT size = 0;
  if (reg.Read(value, &data, &size) && data) out.assign(data, data + size);
  delete[] data;
  return out;
}

void WriteValue(const CString& key, LPCTSTR value, const std::vector<BYTE>& bytes) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  ASSERT_TRUE(reg.CreateKey(key));
  ASSERT_TRUE(reg.Write(value, const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
}

BOOL HasValue(const CString& key, LPCTSTR value) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  return reg.Open(key) && reg.ValueExists(value);
}

void DeleteKey(const CString& key) {
  RegistryHolder holder(0);
  holder.Create(FALSE, FALSE).DeleteKey(key);
}

// Little-endian archive bytes, as the tables give the fields.
struct Bytes {
  std::vector<BYTE> v;
  Bytes& u32(DWORD x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
    return *this;
  }
  Bytes& u16(WORD x) {
    v.push_back(static_cast<BYTE>(x));
    v.push_back(static_cast<BYTE>(x >> 8));
    return *this;
  }
  Bytes& raw(const char* s) {
    for (const char* p = s; *p; ++p) v.push_back(static_cast<BYTE>(*p));
    return *this;
  }
  Bytes& str(const char* s) {
    v.push_back(static_cast<BYTE>(strlen(s)));
    for (const char* p = s; *p; ++p) v.push_back(static_cast<BYTE>(*p));
    return *this;
  }
};


// A menu button whose items the tests may arrange as no menu would: an item
// named twice, or one holding the button itself. It archives as a menu
// button.
class OpenMenuButton : public CKitToolbarMenuButton {
 public:
  using CKitToolbarMenuButton::CKitToolbarMenuButton;
  using CKitToolbarMenuButton::m_lstSubItems;
};

// A bar's state as its Serialize writes it, for a list of buttons.
std::vector<BYTE> StateOfList(CObList& buttons) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(CBRS_ALIGN_TOP) << static_cast<DWORD>(1);
    buttons.Serialize(ar);
    ar << static_cast<LONG>(0) << CString("Bar");
    ar.Close();
  }
  std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// A menu whose first item opens a sub-menu, `depth` menus deep in all; the
// innermost holds one command.
HMENU NestedMenu(int depth) {
  HMENU inner = ::CreatePopupMenu();
  ::AppendMenu(inner, MF_STRING, 100, "Open");
  for (int level = 1; level < depth; ++level) {
    HMENU outer = ::CreatePopupMenu();
    ::AppendMenu(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "More");
    inner = outer;
  }
  return inner;
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitToolBar::ResetAllImages();
    CKitToolBar::m_mapDefaultImages.RemoveAll();
    CKitToolBar::m_lstForbiddenCommands.RemoveAll();
    CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
    CKitCommandManager::CleanUpGlobal();
    DeleteKey(kProfile);
    frame_ = new kit::HookFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "State", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 200)));
  }
  void TearDown() override {
    for (CKitToolBar* bar : bars_) {
      bar->DestroyWindow();
      delete bar;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    DeleteKey(kProfile);
    CKitToolBar::ResetAllImages();
    CKitToolBar::m_mapDefaultImages.RemoveAll();
    CKitCommandManager::CleanUpGlobal();
    NvClockSetManual(FALSE);
  }
  // A toolbar window of the frame with a chevron: its buttons from the test
  // resource, or for the ids given.
  CKitToolBar* NewBar(const std::vector<UINT>& ids = {}) {
    auto* bar = new CKitToolBar;
    bars_.push_back(bar);
    EXPECT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, kBarId));
    bar->SetOwner(frame_);
    if (ids.empty())
      EXPECT_TRUE(bar->LoadToolBarResource(kToolbar));
    else
      Fill(*bar, ids);
    bar->EnableCustomizeButton(TRUE, 500, "Customize...");
    return bar;
  }
  static CString Key() { return CString(kProfile) + "ZIDToolBar-" + std::to_string(kBarId).c_str(); }

  kit::HookFrame* frame_ = nullptr;
  std::vector<CKitToolBar*> bars_;
};

TEST_F(StateTest, ArchiveFieldsUnderTheDataVersionGates) {
  // A bar without buttons, so that every byte comes from the toolbar's own
  // table: the bar's alignment and visibility, the empty button list, the
  // text-labels flag, the name and, from 0x60200, the most recent width.
  CKitToolBar bar;
  bar.SetBarStyle(CBRS_ALIGN_TOP);
  bar.m_bTextLabels = TRUE;
  bar.m_nMRUWidth = 321;
  const auto expected = [](bool mru) {
    Bytes b;
    b.u32(CBRS_ALIGN_TOP).u32(0).u16(0).u32(1).str("");
    if (mru) b.u32(321);
    return b.v;
  };
  for (int version : {-1, 0x60100, 0x601FF, 0x60200, 0x80500}) {
    SCOPED_TRACE(version);
    kit::FakeWorkspace workspace(version);
    CByteArray bytes;
    ASSERT_TRUE(bar.GetStateBytes(bytes));
    EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize()), expected(version >= 0x60200));
  }
  // A locked toolbar keeps only the base bar's part.
  CKitToolBar locked;
  locked.m_bLocked = TRUE;
  locked.SetBarStyle(CBRS_ALIGN_LEFT);
  Fill(locked, {100, 101});
  CByteArray bytes;
  ASSERT_TRUE(locked.GetStateBytes(bytes));
  EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize()),
            Bytes().u32(CBRS_ALIGN_LEFT).u32(0).v);

  // An old state without the width reads under an old version and keeps the width.
  kit::FakeWorkspace old(0x60100);
  CKitToolBar reader;
  reader.m_nMRUWidth = 77;
  const auto stored = Bytes().u32(CBRS_ALIGN_TOP).u32(0).u16(0).u32(0).str("Old").v;
  EXPECT_TRUE(reader.SetStateBytes(stored.data(), static_cast<UINT>(stored.size())));
  EXPECT_EQ(reader.m_nMRUWidth, 77);
  old.SetDataVersion(0x60200);
  const auto withWidth = Bytes().u32(CBRS_ALIGN_TOP).u32(0).u16(0).u32(0).str("New").u32(200).v;
  EXPECT_TRUE(reader.SetStateBytes(withWidth.data(), static_cast<UINT>(withWidth.size())));
  EXPECT_EQ(reader.m_nMRUWidth, 200);
}

TEST_F(StateTest, ToolbarRoundTrip) {
  kit::FakeWorkspace workspace(0x80500, TRUE);
  CKitToolBar* bar = NewBar();
  ASSERT_EQ(Layout(*bar), "100 | 101 C");
  // The user's arrangement: Save first, a separator gone, a copy of Open.
  ASSERT_TRUE(bar->RemoveButton(1));
  ASSERT_TRUE(bar->RemoveButton(0));
  CKitToolbarButton open(100, 0);
  bar->InsertButtonCopy(open, 1);
  bar->InsertButtonCopy(open, 2);
  bar->SetWindowText("Standard");
  ASSERT_EQ(Layout(*bar), "101 100 100 C");
  ASSERT_TRUE(bar->SaveState(kProfile));
  const std::vector<BYTE> first = ReadValue(Key(), "Buttons");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(HasValue(Key(), "Name"));
  EXPECT_TRUE(HasValue(Key(), "OriginalItems")) << "tracked: the resource's items go along";
  EXPECT_TRUE(HasValue(Key(), "OrigResetItems"));

  // The next run builds the bar from its resource and loads the state.
  bar->DestroyWindow();
  CKitToolBar* next = NewBar();
  ASSERT_EQ(Layout(*next), "100 | 101 C");
  ASSERT_TRUE(next->LoadState(kProfile));
  EXPECT_EQ(Layout(*next), "101 100 100 C") << "the chevron stays last";
  CString name;
  next->GetWindowText(name);
  EXPECT_STREQ(name, "Standard");
  EXPECT_FALSE(next->IsResourceChanged());
  ASSERT_TRUE(next->SaveState(kProfile));
  EXPECT_EQ(ReadValue(Key(), "Buttons"), first) << "save, load, save gives the same bytes";
}

TEST_F(StateTest, UntrackedStateOmitsOriginalItems) {
  CKitToolBar* bar = NewBar();
  ASSERT_TRUE(bar->SaveState(kProfile));
  EXPECT_FALSE(HasValue(Key(), "OriginalItems")) << "no workspace tracks resource changes";
  EXPECT_TRUE(HasValue(Key(), "OrigResetItems"));

  DeleteKey(kProfile);
  CKitToolBar* plain = NewBar({7});
  ASSERT_TRUE(plain->SaveState(kProfile));
  EXPECT_FALSE(HasValue(Key(), "OrigResetItems")) << "a bar built without a resource has no reset items";
  EXPECT_TRUE(plain->RemoveStateFromRegistry(kProfile));
  EXPECT_FALSE(HasValue(Key(), "Buttons"));
}

TEST_F(StateTest, UnreadableStateKeepsTheButtonsAndTheChevron) {
  CKitToolBar* bar = NewBar();
  ASSERT_TRUE(bar->RemoveButton(1));
  ASSERT_TRUE(bar->SaveState(kProfile));
  const std::vector<BYTE> good = ReadValue(Key(), "Buttons");
  ASSERT_GT(good.size(), 12u);

  CKitToolBar* other = NewBar({7, 0, 8});  // same id: reads the same key
  ASSERT_EQ(Layout(*other), "7 | 8 C");

  const struct {
    const char* name;
    std::vector<BYTE> value;
  } cases[] = {
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 6)},
      {"cut in the buttons", std::vector<BYTE>(good.begin(), good.end() - 12)},
      {"cut before the name", std::vector<BYTE>(good.begin(), good.end() - 2)},
      {"garbage", std::vector<BYTE>(64, 0xA5)},
      {"a class nobody knows", Bytes().u32(0).u32(1).u16(1).u16(0xFFFF).u16(1).u16(7).raw("NoClass").v},
      {"a button that is never archived",
       Bytes().u32(0).u32(1).u16(1).u16(0xFFFF).u16(1).u16(27).raw("CKitToolbarSystemMenuButton").v},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteValue(Key(), "Buttons", c.value);
    EXPECT_FALSE(other->LoadState(kProfile));
    EXPECT_EQ(Layout(*other), "7 | 8 C");
    EXPECT_TRUE(other->HasCustomizeButton());
  }

  // A bar left with nothing but its chevron falls back to its resource.
  CKitToolBar* empty = NewBar();
  while (empty->GetCount() > 1) empty->RemoveButton(0);
  WriteValue(Key(), "Buttons", std::vector<BYTE>(good.begin(), good.end() - 12));
  EXPECT_FALSE(empty->LoadState(kProfile));
  EXPECT_EQ(Layout(*empty), "100 | 101 C");

  // The good value still loads.
  WriteValue(Key(), "Buttons", good);
  EXPECT_TRUE(other->LoadState(kProfile));
  EXPECT_EQ(Layout(*other), "100 101 C");
}

TEST_F(StateTest, MissingKeyOrValueChangesNothing) {
  CKitToolBar* bar = NewBar();
  bar->SetWindowText("Before");
  EXPECT_FALSE(bar->LoadState(kProfile)) << "no key";
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(Key()));
    ASSERT_TRUE(reg.Write("Name", "After"));
  }
  EXPECT_FALSE(bar->LoadState(kProfile)) << "no Buttons value";
  EXPECT_EQ(Layout(*bar), "100 | 101 C");
  CString name;
  bar->GetWindowText(name);
  EXPECT_STREQ(name, "Before");
}

TEST_F(StateTest, OriginalItemsFollowTheResource) {
  const struct {
    const char* name;
    std::vector<UINT> stored, resource, user;
    BOOL addRemove;
    const char* expected;
    BOOL result, changed;
    const char* resetItems;  // with add-remove buttons: the reset list after
  } cases[] = {
      {"unchanged", {100, 0, 101}, {100, 0, 101}, {101, 100}, FALSE, "101 100", FALSE, FALSE, nullptr},
      {"added at its place", {100, 0, 101}, {100, 102, 0, 101}, {100, 0, 101}, FALSE, "100 102 | 101", TRUE, TRUE,
       nullptr},
      {"added after a shorter bar", {100, 101}, {100, 101, 102}, {100}, FALSE, "100 102", TRUE, TRUE, nullptr},
      {"removed though moved", {100, 0, 101, 102}, {100, 0, 101}, {102, 100, 0, 101}, FALSE, "100 | 101", TRUE, TRUE,
       nullptr},
      {"reordered", {100, 0, 101}, {101, 0, 100}, {100, 0, 101}, FALSE, "100 | 101", TRUE, TRUE, nullptr},
      {"a separator added", {100, 101}, {100, 0, 101}, {100, 101}, FALSE, "100 | 101", TRUE, TRUE, nullptr},
      {"reset items follow", {100, 101}, {100, 102}, {100, 101}, TRUE, "100 102", TRUE, TRUE, "100 102"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    Fill(bar, c.user);
    bar.m_bAddRemoveButtons = c.addRemove;
    if (c.addRemove) Fill(bar.m_lstResetItems, c.user);
    CObList resource, stored;
    Fill(resource, c.resource);
    Fill(stored, c.stored);
    bar.SetOriginalItems(resource);
    EXPECT_TRUE(resource.IsEmpty());
    EXPECT_EQ(bar.ApplyOriginalItems(stored), c.result);
    EXPECT_EQ(bar.IsResourceChanged(), c.changed);
    EXPECT_EQ(Layout(bar), c.expected);
    if (c.resetItems) {
      EXPECT_EQ(Layout(bar.m_lstResetItems), c.resetItems);
    }
    Clear(stored);
  }
}

TEST_F(StateTest, ResourceChangeAcrossSaveAndLoad) {
  kit::FakeWorkspace workspace(0x80500, TRUE);
  CKitToolBar* bar = NewBar();
  ASSERT_TRUE(bar->SaveState(kProfile));
  // The stored resource items as an older program version had them.
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(Key()));
    CObList older;
    Fill(older, {100, 0, 101, 105});
    ASSERT_TRUE(reg.Write("OriginalItems", older));
    Clear(older);
  }
  CKitToolBar* next = NewBar();
  EXPECT_TRUE(next->LoadState(kProfile));
  EXPECT_TRUE(next->IsResourceChanged());
  EXPECT_EQ(Layout(*next), "100 | 101 C");

  // A value that cannot be read as a list of buttons leaves the bar alone.
  WriteValue(Key(), "OriginalItems", {1, 2, 3});
  CKitToolBar* third = NewBar();
  EXPECT_TRUE(third->LoadState(kProfile));
  EXPECT_FALSE(third->IsResourceChanged());
}

TEST_F(StateTest, ResetItems) {
  CKitToolBar bar;
  CKitToolbarButton a(1, -1), b(2, -1), c(3, -1);
  const struct {
    const CKitToolbarButton* button;
    int index, result;
  } inserts[] = {{&a, -1, 0}, {&b, 1, 1}, {&c, 0, 0}, {&a, 4, -1}, {&a, -2, -1}, {&b, 3, 3}};
  for (const auto& i : inserts) EXPECT_EQ(bar.InsertResetItem(*i.button, i.index), i.result);
  EXPECT_EQ(Layout(bar.m_lstResetItems), "3 1 2 2");
  EXPECT_TRUE(bar.RemoveResetItem(2));
  EXPECT_FALSE(bar.RemoveResetItem(9));
  EXPECT_EQ(Layout(bar.m_lstResetItems), "3 1 2");
}

TEST_F(StateTest, RestoreOriginalStateAndResetAll) {
  CKitToolBar* bar = NewBar();
  ASSERT_TRUE(bar->RemoveButton(0));
  ASSERT_TRUE(bar->RemoveButton(0));
  ASSERT_EQ(Layout(*bar), "101 C");
  CKitCommandManager::GetCommandManager()->SetCmdImage(100, 2, FALSE);
  CKitToolBar::ResetAllToolbars();
  EXPECT_EQ(Layout(*bar), "100 | 101 C");
  EXPECT_EQ(CKitCommandManager::GetCmdImage(100, FALSE), CKitToolBar::GetDefaultImage(100));

  CKitToolBar* plain = NewBar({7});
  EXPECT_FALSE(plain->CanBeRestored());
  EXPECT_FALSE(plain->RestoreOriginalState());
}

class OptionsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    saved_ = {CKitToolBar::m_bShowTooltips, CKitToolBar::m_bShowShortcutKeys, CKitToolBar::IsLargeIcons(),
              CKitMenuBar::m_bRecentlyUsedMenus, CKitPopupMenu::m_bMenuShadows, CKitMenuBar::m_bShowAllMenusAfterDelay};
    animation_ = CKitPopupMenu::GetAnimationType();
  }
  void TearDown() override {
    CKitToolBar::m_bShowTooltips = saved_[0];
    CKitToolBar::m_bShowShortcutKeys = saved_[1];
    CKitToolBar::SetLargeIcons(saved_[2]);
    CKitMenuBar::m_bRecentlyUsedMenus = saved_[3];
    CKitPopupMenu::m_bMenuShadows = saved_[4];
    CKitMenuBar::m_bShowAllMenusAfterDelay = saved_[5];
    CKitPopupMenu::SetAnimationType(animation_);
    CKitToolBar::SetLook2000(FALSE);
    StateTest::TearDown();
  }
  static void SetAll(BOOL on) {
    CKitToolBar::m_bShowTooltips = on;
    CKitToolBar::m_bShowShortcutKeys = on;
    CKitToolBar::SetLargeIcons(on);
    CKitMenuBar::m_bRecentlyUsedMenus = on;
    CKitPopupMenu::m_bMenuShadows = on;
    CKitMenuBar::m_bShowAllMenusAfterDelay = on;
    CKitPopupMenu::SetAnimationType(on ? CKitPopupMenu::AnimationSlide : CKitPopupMenu::AnimationNone);
    CKitToolBar::SetLook2000(on);
  }
  static CString Key() { return CString(kProfile) + "ZIDToolbarParameters"; }
  std::vector<BOOL> saved_;
  CKitPopupMenu::ANIMATION_TYPE animation_ = CKitPopupMenu::AnimationNone;
};

TEST_F(OptionsTest, ParametersAndUsageRoundTrip) {
  CKitVisualManager::GetInstance();
  kit::ProgramUsage usage;
  usage->AddCmd(100);
  usage->AddCmd(100);
  usage->AddCmd(101);
  SetAll(TRUE);
  ASSERT_TRUE(CKitToolBar::SaveParameters(kProfile));
  const std::vector<BYTE> counted = ReadValue(Key(), "CommandsUsage");
  // The total, then the map: count, then command and count, 32 bits each.
  ASSERT_EQ(counted.size(), 4u + 2u + 2u * 8u);
  EXPECT_EQ(counted[0], 3);

  SetAll(FALSE);
  usage->Reset();
  ASSERT_TRUE(CKitToolBar::LoadParameters(kProfile));
  EXPECT_TRUE(CKitToolBar::m_bShowTooltips);
  EXPECT_TRUE(CKitToolBar::m_bShowShortcutKeys);
  EXPECT_TRUE(CKitToolBar::IsLargeIcons());
  EXPECT_TRUE(CKitMenuBar::m_bRecentlyUsedMenus);
  EXPECT_TRUE(CKitPopupMenu::m_bMenuShadows);
  EXPECT_TRUE(CKitMenuBar::m_bShowAllMenusAfterDelay);
  EXPECT_EQ(CKitPopupMenu::GetAnimationType(), CKitPopupMenu::AnimationSlide);
  EXPECT_EQ(CKitToolBar::IsLook2000(), CKitVisualManager::GetInstance()->IsLook2000Allowed());
  EXPECT_EQ(usage->GetTotal(), 3u);
  EXPECT_EQ(usage->GetCount(100), 2u);
  EXPECT_EQ(usage->GetCount(101), 1u);

  // Large icons alone, for the frame before its toolbars exist.
  CKitToolBar::SetLargeIcons(FALSE);
  EXPECT_TRUE(CKitToolBar::LoadLargeIconsState(kProfile));
  EXPECT_TRUE(CKitToolBar::IsLargeIcons());
}

TEST_F(OptionsTest, MissingOrDamagedValues) {
  kit::ProgramUsage usage;
  SetAll(TRUE);
  EXPECT_FALSE(CKitToolBar::LoadParameters(kProfile)) << "no key";
  EXPECT_FALSE(CKitToolBar::LoadLargeIconsState(kProfile));
  EXPECT_TRUE(CKitToolBar::m_bShowTooltips) << "nothing changed";
  EXPECT_EQ(CKitPopupMenu::GetAnimationType(), CKitPopupMenu::AnimationSlide);

  ASSERT_TRUE(CKitToolBar::SaveParameters(kProfile));
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.Open(Key()));
    ASSERT_TRUE(reg.DeleteValue("MenuShadows"));
  }
  SetAll(FALSE);
  EXPECT_FALSE(CKitToolBar::LoadParameters(kProfile));
  EXPECT_TRUE(CKitToolBar::m_bShowTooltips) << "read before the missing value";
  EXPECT_TRUE(CKitMenuBar::m_bRecentlyUsedMenus);
  EXPECT_EQ(CKitPopupMenu::GetAnimationType(), CKitPopupMenu::AnimationSlide) << "the animation was read";
  EXPECT_FALSE(CKitPopupMenu::m_bMenuShadows);
  EXPECT_FALSE(CKitMenuBar::m_bShowAllMenusAfterDelay) << "after it: untouched";
  EXPECT_FALSE(CKitToolBar::IsLook2000()) << "not read: none";

  // A usage value that does not read keeps the counter and what came before.
  SetAll(TRUE);
  ASSERT_TRUE(CKitToolBar::SaveParameters(kProfile));
  WriteValue(Key(), "CommandsUsage", {9, 0, 0, 0, 1, 0, 100});
  usage->AddCmd(100);
  SetAll(FALSE);
  EXPECT_FALSE(CKitToolBar::LoadParameters(kProfile));
  EXPECT_TRUE(CKitToolBar::m_bShowTooltips);
  EXPECT_TRUE(CKitMenuBar::m_bShowAllMenusAfterDelay);
  EXPECT_EQ(usage->GetTotal(), 1u);
  EXPECT_EQ(usage->GetCount(100), 1u);
}

// A menu's items are read as objects inside objects: a value whose menus
// nest without end (a damaged or hostile one) is refused before it can
// exhaust the stack, as any other damage is, and the bar keeps its buttons.
TEST_F(StateTest, MenusNestedWithoutEndAreRefused) {
  CKitToolBar* bar = NewBar({7, 0, 8});
  ASSERT_EQ(Layout(*bar), "7 | 8 C");
  // The bytes of a button whose menus nest: each menu adds the same record,
  // so two values one menu apart show where a level goes and what it is.
  const auto nested = [](int depth) {
    CObList list;
    HMENU menu = NestedMenu(depth);
    list.AddTail(new CKitToolbarMenuButton(0, menu, -1, "Deep"));
    ::DestroyMenu(menu);
    std::vector<BYTE> bytes = StateOfList(list);
    Clear(list);
    return bytes;
  };
  const std::vector<BYTE> two = nested(2), three = nested(3);
  const size_t unit = three.size() - two.size();
  size_t at = 0;
  while (at < two.size() && two[at] == three[at]) ++at;
  while (!std::equal(two.begin() + static_cast<std::ptrdiff_t>(at), two.end(),
                     three.begin() + static_cast<std::ptrdiff_t>(at + unit)))
    --at;
  const std::vector<BYTE> level(three.begin() + static_cast<std::ptrdiff_t>(at),
                                three.begin() + static_cast<std::ptrdiff_t>(at + unit));
  // `depth` objects inside each other: the button, its menus and the
  // innermost command (the value for two menus holds three).
  const auto deep = [&](int depth) {
    std::vector<BYTE> bytes(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(at));
    for (int i = 3; i < depth; ++i) bytes.insert(bytes.end(), level.begin(), level.end());
    bytes.insert(bytes.end(), two.begin() + static_cast<std::ptrdiff_t>(at), two.end());
    return bytes;
  };
  ASSERT_EQ(deep(4), three);

  // As deep as the archive allows, a menu loads whole.
  std::vector<BYTE> bytes = deep(CArchive::kMaxNesting);
  ASSERT_TRUE(bar->SetStateBytes(bytes.data(), static_cast<UINT>(bytes.size())));
  auto* top = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, bar->GetButton(0));
  ASSERT_NE(top, nullptr);
  int levels = 1;
  for (const CKitToolbarMenuButton* b = top; b->GetCommands().GetCount() == 1; ++levels)
    b = static_cast<const CKitToolbarMenuButton*>(b->GetCommands().GetHead());
  EXPECT_EQ(levels, CArchive::kMaxNesting);

  CKitToolBar* other = NewBar({7, 0, 8});
  for (int depth : {CArchive::kMaxNesting + 1, 30000}) {
    SCOPED_TRACE(depth);
    bytes = deep(depth);
    WriteValue(Key(), "Buttons", bytes);
    EXPECT_FALSE(other->LoadState(kProfile));
    EXPECT_EQ(Layout(*other), "7 | 8 C");
  }
}

// The bar owns each of its buttons, and a menu button each of its items:
// a value that names one button twice, or gives a menu itself or a button
// of the bar as an item, would have it freed twice. Such a value is refused,
// whether it is cut short after the list or complete, and the bar keeps its
// buttons; nothing read is freed twice (the sanitizers watch).
TEST_F(StateTest, AButtonNamedTwiceIsRefused) {
  auto* plain = new CKitToolbarButton(7, -1, "Plain");
  auto* menu = new OpenMenuButton(0, nullptr, -1, "Menu");
  auto* item = new OpenMenuButton(30, nullptr, -1, "Item");
  menu->m_lstSubItems.AddTail(item);
  struct Case {
    const char* what;
    std::vector<CObject*> list;
    CObject* itemOfMenu;  // a further item of the menu, or null
  } cases[] = {
      {"a button twice in the list", {plain, plain}, nullptr},
      {"a menu holding itself", {menu}, menu},
      {"a menu's item as a button of the bar", {menu, item}, nullptr},
      {"a button of the bar as a menu's item", {plain, menu}, plain},
  };
  CKitToolBar* bar = NewBar({7, 0, 8});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObList list;
    for (CObject* b : c.list) list.AddTail(b);
    if (c.itemOfMenu != nullptr) menu->m_lstSubItems.AddTail(c.itemOfMenu);
    const std::vector<BYTE> whole = StateOfList(list);
    if (c.itemOfMenu != nullptr) menu->m_lstSubItems.RemoveTail();
    for (const std::vector<BYTE>& bytes : {whole, std::vector<BYTE>(whole.begin(), whole.end() - 4)}) {
      EXPECT_FALSE(bar->SetStateBytes(bytes.data(), static_cast<UINT>(bytes.size())));
      EXPECT_EQ(Layout(*bar), "7 | 8 C");
    }
  }
  delete plain;
  delete menu;
}

TEST_F(StateTest, GreyColdImages) {
  ASSERT_TRUE(CKitToolBar::LoadResourceImages(kToolbar));
  EXPECT_EQ(CKitToolBar::GetDefaultImage(100), 0) << "the images and commands were registered";
  ASSERT_GT(CKitToolBar::GetImages()->GetCount(), 0);
  CKitToolBar::EnableGrayColdImages(TRUE, 50, FALSE);
  EXPECT_TRUE(CKitToolBar::IsGrayColdImages());
  EXPECT_EQ(CKitToolBar::m_GlobalColdImages.GetCount(), CKitToolBar::GetImages()->GetCount());
  CKitToolBar::EnableGrayColdImages(FALSE, 0, TRUE);
  EXPECT_EQ(CKitToolBar::m_GlobalColdImages.GetCount(), 0);
}

// ---------------------------------------------------------------- the menu bar

using menutest::Menu;

// Records the owner's reset notices.
class ResetFrame : public menutest::MenuFrame {
 public:
  std::vector<WPARAM> resets;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    static const UINT resetMenu = ::RegisterWindowMessage("DIRIRAREVI_RESETMENU");
    if (message == resetMenu) {
      resets.push_back(wParam);
      return 0;
    }
    return menutest::MenuFrame::WindowProc(message, wParam, lParam);
  }
};

class MenuStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    DeleteKey(kProfile);
    frame_ = new ResetFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    menu_ = Menu({{(UINT)-1, "&File"}, {100, "&Open"}, {101, "&Save"}, {0, nullptr}, {0, "-"}, {120, "&Help"}});
    ::SetMenu(frame_->GetSafeHwnd(), menu_);
    bar_ = new CKitMenuBar;
    ASSERT_TRUE(bar_->Create(frame_));
    bar_->SetOwner(frame_);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    bar_->DestroyWindow();
    delete bar_;
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    g_menuHash.RemoveMenu(menu_);
    ::DestroyMenu(menu_);
    DeleteKey(kProfile);
    NvClockSetManual(FALSE);
  }
  static CString Key() { return CString(kProfile) + "ZIDToolBar-" + std::to_string(AFX_IDW_MENUBAR).c_str() + "0"; }
  ResetFrame* frame_ = nullptr;
  CKitMenuBar* bar_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(MenuStateTest, CustomizedMenuRoundTrip) {
  ASSERT_EQ(menutest::Texts(*bar_), (std::vector<std::string>{"&File", "-", "&Help"}));
  ASSERT_TRUE(bar_->RemoveButton(1));
  ASSERT_TRUE(bar_->SaveState(kProfile));
  const std::vector<BYTE> first = ReadValue(Key(), "Buttons");
  ASSERT_FALSE(first.empty()) << "the default menu's state is stored with id 0";

  // Rebuilt from the menu, then the stored state comes back.
  bar_->CreateFromMenu(menu_, TRUE, TRUE);
  ASSERT_EQ(bar_->GetCount(), 3);
  ASSERT_TRUE(bar_->LoadState(kProfile));
  EXPECT_EQ(menutest::Texts(*bar_), (std::vector<std::string>{"&File", "&Help"}));
  EXPECT_TRUE(frame_->resets.empty());
  ASSERT_TRUE(bar_->SaveState(kProfile));
  const std::vector<BYTE> second = ReadValue(Key(), "Buttons");
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(second[i], first[i]) << "byte " << i;
}

TEST_F(MenuStateTest, UnusableStateRebuildsTheMenu) {
  ASSERT_TRUE(bar_->RemoveButton(1));
  // Nothing stored yet: the menu is built from the Windows menu and the
  // owner is told.
  bar_->SetDefaultMenuResId(77);
  ASSERT_TRUE(bar_->LoadState(kProfile));
  EXPECT_EQ(menutest::Texts(*bar_), (std::vector<std::string>{"&File", "-", "&Help"}));
  EXPECT_EQ(frame_->resets, (std::vector<WPARAM>{77}));

  // A damaged value does the same.
  ASSERT_TRUE(bar_->RemoveButton(1));
  ASSERT_TRUE(bar_->SaveState(kProfile));
  WriteValue(Key(), "Buttons", {1, 2, 3, 4, 5});
  ASSERT_TRUE(bar_->LoadState(kProfile));
  EXPECT_EQ(menutest::Texts(*bar_), (std::vector<std::string>{"&File", "-", "&Help"}));
  EXPECT_EQ(frame_->resets, (std::vector<WPARAM>{77, 77}));
}

}  // namespace

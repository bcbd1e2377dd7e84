// The combo-box button's items without windows, as Zerovid's port chooser
// keeps them: adding and sorted insertion, selection, removal around the
// selection, copies, the archive under the data-version gate, and finding
// the button of a command on a toolbar.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kittoolbarkit.h"
#include "kittoolbars.h"

namespace {

constexpr UINT kPorts = 32900;

std::vector<std::string> Items(const CKitToolbarComboBoxButton& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.GetItemCount(); ++i) out.push_back(b.GetItemText(i));
  return out;
}

TEST(ComboBoxButton, AddingAndSortedInsertion) {
  CKitToolbarComboBoxButton ports(kPorts, -1, CBS_DROPDOWNLIST, 0);
  EXPECT_EQ(ports.m_nWidth, 150) << "width 0 means the default";
  EXPECT_EQ(ports.m_dwComboStyle, 0x50200003u);
  EXPECT_EQ(ports.SetText("COM3", 3), 0);
  EXPECT_EQ(ports.SetText("COM7", 7), 1);
  EXPECT_EQ(ports.SetText("com3", 99), 1) << "present (ignoring case): nothing added, the last index";
  EXPECT_STREQ(ports.GetFieldText(), "COM3") << "the first text fills the empty field";
  EXPECT_EQ(ports.GetItemData(1), 7u);

  CKitToolbarComboBoxButton sorted(kPorts, -1);
  sorted.InsertItemSorted("a", 1);
  sorted.InsertItemSorted("c", 3);
  EXPECT_EQ(sorted.InsertItemSorted("b", 2), 1);
  EXPECT_EQ(sorted.InsertItemSorted("d", 4), 3);
  EXPECT_EQ(Items(sorted), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sorted.GetItemData(2), 3u);
}

TEST(ComboBoxButton, SelectionAndRemoval) {
  CKitToolbarComboBoxButton b(kPorts, -1);
  for (const char* text : {"A", "B", "C", "D"}) b.SetText(text, text[0]);
  EXPECT_FALSE(b.SelectItem(4, FALSE)) << "past the end";
  EXPECT_TRUE(b.SelectItem(-1, FALSE)) << "clearing the selection is a success";
  EXPECT_EQ(b.GetSelectedIndex(), -1);
  EXPECT_EQ(b.GetItemText(-1), nullptr);
  EXPECT_TRUE(b.SelectItem("c"));
  EXPECT_EQ(b.GetSelectedIndex(), 2);
  EXPECT_TRUE(b.SelectItemByData('D'));
  EXPECT_EQ(b.GetSelectedIndex(), 3);
  EXPECT_FALSE(b.SelectItem("E"));

  const struct {
    const char* name;
    int selected, removed;
    int after;
    const char* selectedText;
  } cases[] = {
      {"an earlier item: the selection moves with its item", 2, 0, 1, "C"},
      {"a later item", 1, 3, 1, "B"},
      {"the selected one: the next takes its place", 1, 1, 1, "C"},
      {"the selected last: the new last", 3, 3, 2, "C"},
      {"outside the items", 1, 4, 1, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolbarComboBoxButton r(kPorts, -1);
    for (const char* text : {"A", "B", "C", "D"}) r.SetText(text, text[0]);
    r.SelectItem(c.selected, FALSE);
    EXPECT_EQ(r.RemoveItem(c.removed), c.removed < 4);
    EXPECT_EQ(r.GetSelectedIndex(), c.after);
    EXPECT_STREQ(r.GetItemText(), c.selectedText);
  }
  EXPECT_TRUE(b.RemoveItem("a"));
  EXPECT_TRUE(b.RemoveItemByData('B'));
  EXPECT_EQ(Items(b), (std::vector<std::string>{"C", "D"}));
  b.RemoveAllItems();
  EXPECT_EQ(b.GetItemCount(), 0);
  EXPECT_STREQ(b.GetFieldText(), "");
  b.SetFieldText("typed");
  EXPECT_STREQ(b.GetFieldText(), "typed");
}

TEST(ComboBoxButton, ArchiveAndCopies) {
  CKitToolbarComboBoxButton b(kPorts, -1, CBS_DROPDOWN, 120);
  for (const char* text : {"A", "B", "C"}) b.SetText(text, text[0]);
  b.SelectItem(1, FALSE);
  b.SetFieldText("typed");
  b.m_nEditMenuId = 77;
  for (int version : {0x6040F, 0x60410}) {
    SCOPED_TRACE(version);
    kit::FakeWorkspace workspace(version);
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      b.Serialize(ar);
    }
    file.SeekToBegin();
    CKitToolbarComboBoxButton read;
    {
      CArchive ar(&file, CArchive::load);
      read.Serialize(ar);
    }
    EXPECT_EQ(Items(read), Items(b));
    EXPECT_EQ(read.GetItemData(2), static_cast<DWORD_PTR>('C'));
    EXPECT_EQ(read.GetSelectedIndex(), 1);
    EXPECT_STREQ(read.GetFieldText(), "typed");
    EXPECT_EQ(read.m_nWidth, 120);
    EXPECT_EQ(read.m_nEditMenuId, version > 0x6040F ? 77u : 0u) << "the edit menu travels above 0x6040F only";
  }
  CKitToolbarComboBoxButton copy;
  copy.CopyFrom(b);
  EXPECT_EQ(Items(copy), Items(b));
  EXPECT_EQ(copy.GetSelectedIndex(), 1);
  EXPECT_STREQ(copy.GetFieldText(), "") << "the field text is not copied";
}

TEST(ComboBoxButton, FoundByCommandOnAToolbar) {
  NvClockSetManual(TRUE);
  auto* frame = new kit::HookFrame;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Ports", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100)));
  CKitToolBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
  EXPECT_EQ(CKitToolbarComboBoxButton::GetCountByCommand(kPorts), -1);
  auto* ports = new CKitToolbarComboBoxButton(kPorts, -1);
  ports->SetText("COM1", 1);
  ports->SetText("COM2", 2);
  bar.AddButton(ports);
  EXPECT_EQ(CKitToolbarComboBoxButton::FindByCommand(kPorts), ports);
  EXPECT_EQ(CKitToolbarComboBoxButton::GetCountByCommand(kPorts), 2);
  EXPECT_TRUE(CKitToolbarComboBoxButton::SelectItemByCommand(kPorts, 1));
  EXPECT_EQ(CKitToolbarComboBoxButton::GetSelectionByCommand(kPorts), 1);
  bar.DestroyWindow();
  frame->DestroyWindow();
  nv::test::RunUntilIdle();
  NvClockSetManual(FALSE);
}

}  // namespace

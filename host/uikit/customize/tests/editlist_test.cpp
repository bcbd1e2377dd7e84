// The edit list: caption buttons and their accelerators, in-place label
// editing of new and existing items, moves and deletions, and the hooks a
// using class sees.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>
#include <vector>

#include "kitbutton.h"
#include "kiteditlistbox.h"

// Drives a live edit list with synthetic keys and caption button notifications, then compares its
// items and the hook calls it made. The fixture hosts the list in a popup parent; a subclass turns
// each hook it overrides into a string, and a helper flattens texts, data and selection into one
// line. Two tests run tables of steps against a single list, so a step starts from what the one
// before it left. The step order is therefore part of the test, while the recorded hooks are
// cleared before each step.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

class RecordingList : public CKitEditListBox {
 public:
  std::vector<std::string> hooks;
  void OnItemAdded(int i) override { hooks.push_back("added " + std::to_string(i)); }
  void OnItemRenamed(int i) override { hooks.push_back("renamed " + std::to_string(i)); }
  void OnItemMovedUp(int i) override { hooks.push_back("up " + std::to_string(i)); }
  void OnItemMovedDown(int i) override { hooks.push_back("down " + std::to_string(i)); }
  void OnBrowseItem() override { hooks.push_back("browse"); }
  // The entry records that the list asked, not that a deletion followed; answering TRUE lets the
  // deletion go ahead, so the step tables can check both the question and its effect.
  BOOL CanDeleteItem(int i) override {
    hooks.push_back("can delete " + std::to_string(i));
    return TRUE;
  }
};

class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP | WS_VISIBLE, CRect(50, 50, 450, 350),
                                 nullptr, 0));
    ASSERT_TRUE(list_.Create("Menu contents:", WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 210), &parent_, 100));
    ASSERT_NE(list_.GetListWindow(), nullptr);
  }
  // Destroying the parent takes the list's window with it, since a child window dies with its
  // parent.
  void TearDown() override { parent_.DestroyWindow(); }

  void Fill() {
    list_.AddItem("alpha", 1);
    list_.AddItem("beta", 2);
    list_.AddItem("gamma", 3);
  }
  // "text:data" per item, with a '*' on the selected one.
  std::string Items() {
    std::string out;
    for (int i = 0; i < list_.GetItemCount(); ++i) {
      if (!out.empty()) out += " ";
      out += std::string(list_.GetItemText(i)) + ":" + std::to_string(list_.GetItemData(i));
      // After Fill() the first item is selected, so the whole string reads "alpha:1* beta:2
      // gamma:3".
      if (list_.GetSelectedItem() == i) out += "*";
    }
    return out;
  }
  // Turns a BGS_ bit into a button index, then into a control id, and sends the list the
  // notification a click would cause. No mouse is involved, so the button's own enabled state
  // plays no part.
  void Press(int bit) {
    CKitButton* button = list_.GetCaptionButton(list_.GetStandardButtonIndex(bit));
    ASSERT_NE(button, nullptr);
    list_.SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    nv::test::RunUntilIdle();
  }
  // The key pressed with Alt held, as the keyboard sends it.
  static void AltKey(UINT vk) {
    nv::test::KeyDown(VK_MENU);
    // Draining between the stages has Alt handled before the key arrives, and the key handled
    // before Alt is released.
    nv::test::RunUntilIdle();
    nv::test::Key(vk);
    nv::test::RunUntilIdle();
    nv::test::KeyUp(VK_MENU);
    nv::test::RunUntilIdle();
  }
  // LVM_GETEDITCONTROL yields null when no label is being edited, so the tests also use this to
  // see that an edit has ended.
  HWND Editor() { return reinterpret_cast<HWND>(::SendMessage(list_.GetListWindow(), LVM_GETEDITCONTROL, 0, 0)); }
  bool ButtonsEnabled() {
    bool all = true;
    for (int i = 0; i < list_.GetButtonCount(); ++i) all = all && list_.GetCaptionButton(i)->IsWindowEnabled();
    return all;
  }
  // Needs an open editor. The text replaces the whole label at once; the key then decides its
  // fate, Return to commit and Escape to cancel.
  void TypeAndEnd(const char* text, UINT key) {
    ASSERT_NE(Editor(), nullptr);
    ::SetWindowText(Editor(), text);
    nv::test::Key(key);
    nv::test::RunUntilIdle();
  }

  CWnd parent_;
  RecordingList list_;
};

TEST_F(EditListTest, StandardButtonsSitFromTheRightInTheirOrder) {
  ASSERT_TRUE(list_.SetStandardButtons());
  ASSERT_EQ(list_.GetButtonCount(), 4);
  // Starts beyond the right edge of the 800-pixel desktop, so the first button passes whatever its
  // place.
  int right = 10000;
  for (int bit : {1, 2, 4, 8}) {
    SCOPED_TRACE(bit);
    CRect r;
    list_.GetCaptionButton(list_.GetStandardButtonIndex(bit))->GetWindowRect(r);
    EXPECT_LT(r.right, right);
    // The extra 1 lets neighbours touch but not overlap: with a left edge at 200 the limit is 201,
    // and the next button's right edge may be 200 at most. Bit 1 is thus the rightmost button and
    // bit 8 the leftmost.
    right = r.left + 1;
  }
  CRect client, list;
  list_.GetClientRect(client);
  ::GetWindowRect(list_.GetListWindow(), list);
  // The list's rectangle comes in screen coordinates, while the caption and client rectangles it
  // is compared with are relative to the edit list.
  list_.ScreenToClient(list);
  EXPECT_EQ(list.top, list_.GetCaptionRect().bottom);
  EXPECT_EQ(list.bottom, client.bottom);
  // Ids map both ways; a button added without one has none.
  EXPECT_EQ(list_.GetButtonIndex(static_cast<UINT>(CKitEditListBase::IdDelete)), 1);
  EXPECT_EQ(list_.GetButtonId(3), static_cast<UINT>(CKitEditListBase::IdDown));
  EXPECT_EQ(list_.GetButtonIndex(999), -1);
  // With four buttons, index 7 is out of range and gives id 0, just as an unknown id gives index
  // -1 above.
  EXPECT_EQ(list_.GetButtonId(7), 0u);
}

TEST_F(EditListTest, NewItemsAndRenamesThroughTheLabelEditor) {
  list_.SetStandardButtons(CKitEditListBase::BGS_NEW | CKitEditListBase::BGS_DELETE);
  Fill();
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* items;
    const char* hook;  // the last hook, "" for none
  };
  // Dropping an unfinished new item leaves the selection on the last remaining one, gamma, not on
  // alpha, which Fill() had left selected. A committed new item is appended with data 0, so delta
  // becomes item 3.
  const Step steps[] = {
      {"New, then Escape: the empty item goes", [&] {
         Press(CKitEditListBase::BGS_NEW);
         EXPECT_FALSE(ButtonsEnabled());
         TypeAndEnd("ignored", VK_ESCAPE);
       }, "alpha:1 beta:2 gamma:3*", ""},
      {"New, then an empty text: the item goes", [&] {
         Press(CKitEditListBase::BGS_NEW);
         TypeAndEnd("", VK_RETURN);
       }, "alpha:1 beta:2 gamma:3*", ""},
      {"New with a text: added", [&] {
         Press(CKitEditListBase::BGS_NEW);
         TypeAndEnd("delta", VK_RETURN);
       }, "alpha:1 beta:2 gamma:3 delta:0*", "added 3"},
      {"F2 renames the selected item", [&] {
         // F2 acts on the selected item of the focused list, so both the selection and the focus
         // are set first.
         list_.SetSelectedItem(1);
         ::SetFocus(list_.GetListWindow());
         nv::test::Key(VK_F2);
         nv::test::RunUntilIdle();
         // The list's own editor is not opened over ours: nothing renamed yet,
         // and the caption buttons stay off while the label is edited.
         EXPECT_TRUE(list_.hooks.empty());
         EXPECT_FALSE(ButtonsEnabled());
         TypeAndEnd("BETA", VK_RETURN);
       }, "alpha:1 BETA:2* gamma:3 delta:0", "renamed 1"},
      {"an emptied existing item keeps its text", [&] {
         // Space opens the editor as F2 does. This step relies on the selection and focus left by
         // the rename before it. An empty text is refused here and the old label stays, whereas a
         // new item with an empty text is removed.
         nv::test::Key(VK_SPACE);
         nv::test::RunUntilIdle();
         TypeAndEnd("", VK_RETURN);
       }, "alpha:1 BETA:2* gamma:3 delta:0", ""},
      {"Shift+Space opens nothing", [&] {
         nv::test::KeyDown(VK_SHIFT);
         nv::test::RunUntilIdle();
         nv::test::Key(VK_SPACE);
         nv::test::RunUntilIdle();
         nv::test::KeyUp(VK_SHIFT);
         nv::test::RunUntilIdle();
         EXPECT_EQ(Editor(), nullptr);
       }, "alpha:1 BETA:2* gamma:3 delta:0", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    list_.hooks.clear();
    s.act();
    EXPECT_EQ(Items(), s.items);
    // An empty record is mapped to "" first, because back() on an empty vector is undefined.
    EXPECT_EQ(list_.hooks.empty() ? std::string() : list_.hooks.back(), s.hook);
    EXPECT_EQ(Editor(), nullptr);
    // Checked after every step, so cancelling, committing and refusing a text must all switch the
    // caption buttons on again.
    EXPECT_TRUE(ButtonsEnabled());
  }
}

TEST_F(EditListTest, MovesAndDeletesKeepDataAndSelection) {
  list_.SetStandardButtons();
  Fill();
  ::SetFocus(list_.GetListWindow());
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* items;
    // The complete sequence is compared here, so an extra hook call fails the step as well as a
    // missing one.
    std::vector<std::string> hooks;
  };
  // Move hooks receive the index after the move: alpha going down from 0 reports 1, and going up
  // from 2 reports 1. Deletion asks with the index before it: gamma goes from index 1, alpha
  // slides into that place and takes the selection, so the next deletion asks about 1 again.
  const Step steps[] = {
      {"Move up on the first: nothing", [&] { Press(CKitEditListBase::BGS_UP); }, "alpha:1* beta:2 gamma:3", {}},
      {"Move down", [&] { Press(CKitEditListBase::BGS_DOWN); }, "beta:2 alpha:1* gamma:3", {"down 1"}},
      // Alt with a key reaches the list view as a system key.
      {"Alt+Down is Move down", [&] { AltKey(VK_DOWN); }, "beta:2 gamma:3 alpha:1*", {"down 2"}},
      {"Alt+Up is Move up", [&] { AltKey(VK_UP); }, "beta:2 alpha:1* gamma:3", {"up 1"}},
      {"Alt+Down again", [&] { AltKey(VK_DOWN); }, "beta:2 gamma:3 alpha:1*", {"down 2"}},
      {"Move down on the last: nothing", [&] { Press(CKitEditListBase::BGS_DOWN); }, "beta:2 gamma:3 alpha:1*", {}},
      {"Up without Alt moves the selection only", [&] { nv::test::Key(VK_UP); }, "beta:2 gamma:3* alpha:1", {}},
      {"Delete key on the middle", [&] { nv::test::Key(VK_DELETE); }, "beta:2 alpha:1*", {"can delete 1"}},
      {"Delete the selected last: the new last", [&] { Press(CKitEditListBase::BGS_DELETE); }, "beta:2*",
       {"can delete 1"}},
      {"Delete the only one", [&] { Press(CKitEditListBase::BGS_DELETE); }, "", {"can delete 0"}},
      {"Insert is New", [&] {
         nv::test::Key(VK_INSERT);
         nv::test::RunUntilIdle();
         TypeAndEnd("omega", VK_RETURN);
       }, "omega:0*", {"added 0"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    list_.hooks.clear();
    s.act();
    // Steps that send a bare key, such as Up or Delete, do not drain the queue themselves.
    nv::test::RunUntilIdle();
    EXPECT_EQ(Items(), s.items);
    EXPECT_EQ(list_.hooks, s.hooks);
  }
}

// The Insert key depends on the New button being present: with Delete alone, no item is added and
// no editor opens.
TEST_F(EditListTest, InsertWithoutTheNewButtonDoesNothing) {
  list_.SetStandardButtons(CKitEditListBase::BGS_DELETE);
  Fill();
  ::SetFocus(list_.GetListWindow());
  nv::test::Key(VK_INSERT);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Items(), "alpha:1* beta:2 gamma:3");
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(EditListTest, TheEditorCarriesABrowseButtonWhenAsked) {
  Fill();
  for (BOOL browse : {FALSE, TRUE}) {
    SCOPED_TRACE(browse);
    list_.EnableItemBrowse(browse);
    ASSERT_TRUE(list_.StartEditItem(0));
    nv::test::RunUntilIdle();
    // FromHandlePermanent returns null for a window without an attached C++ object, so the check
    // below proves that the label editor really is a CKitEditListEdit.
    auto* editor = dynamic_cast<CKitEditListEdit*>(CWnd::FromHandlePermanent(Editor()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetMode(), browse ? CKitEdit::BrowseCustom : CKitEdit::BrowseNone);
    if (browse) {
      EXPECT_STREQ(editor->m_strBrowseLabel, "...");
      list_.hooks.clear();
      editor->OnBrowseAction();
      nv::test::RunUntilIdle();
      // The list takes the focus back, which ends the label edit.
      ASSERT_FALSE(list_.hooks.empty());
      // Looks at the first hook because ending the label edit afterwards may record others.
      EXPECT_EQ(list_.hooks.front(), "browse");
      EXPECT_EQ(::GetFocus(), list_.GetListWindow());
      EXPECT_EQ(Editor(), nullptr);
    } else {
      // Closes the plain editor so that the second pass starts without a label edit in progress.
      TypeAndEnd("alpha", VK_ESCAPE);
    }
  }
}

}  // namespace

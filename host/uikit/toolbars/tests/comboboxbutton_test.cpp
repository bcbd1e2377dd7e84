// The combo-box button as Zerovid's port chooser uses it. Without windows:
// adding and sorted insertion, selection, removal around the selection,
// copies, the archive under the data-version gate and the class schema.
// With windows on two toolbars of a frame (headless, manual clock): the
// hidden combo box and the painted field, copies kept in step, typing into
// the edit, Enter, a vertical bar, and the help combo box's prompt.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kitglobals.h"
#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarkit.h"
#include "menuimages.h"

namespace {

// One command id ties everything here together: the choosers carry it, PortsFrame picks out its
// commands by it, and the ByCommand functions look choosers up by it. It has to fit in 16 bits,
// because WM_COMMAND carries the id in the low word of wParam.
constexpr UINT kPorts = 32900;

// Copies the texts into strings so that whole lists can be compared in one check. The index stays
// below GetItemCount because GetItemText can answer nullptr, and a std::string cannot be built
// from that.
std::vector<std::string> Items(const CKitToolbarComboBoxButton& b) {
  std::vector<std::string> out;
  for (int i = 0; i < b.GetItemCount(); ++i) out.push_back(b.GetItemText(i));
  return out;
}

TEST(ComboBoxButton, AddingAndSortedInsertion) {
  CKitToolbarComboBoxButton ports(kPorts, -1, CBS_DROPDOWNLIST, 0);
  EXPECT_EQ(ports.m_nWidth, 150) << "width 0 means the default";
  // The low two bits are the CBS_DROPDOWNLIST passed in, value 3; the constructor adds the other
  // bits itself.
  EXPECT_EQ(ports.m_dwComboStyle, 0x50200003u);
  EXPECT_EQ(ports.SetText("COM3", 3), 0);
  EXPECT_EQ(ports.SetText("COM7", 7), 1);
  EXPECT_EQ(ports.SetText("com3", 99), 1) << "present (ignoring case): nothing added, the last index";
  EXPECT_STREQ(ports.GetFieldText(), "COM3") << "the first text fills the empty field";
  // Item 1 is the index the refused "com3" got back, so this also shows that its 99 did not
  // overwrite the 7 of COM7.
  EXPECT_EQ(ports.GetItemData(1), 7u);

  CKitToolbarComboBoxButton sorted(kPorts, -1);
  sorted.InsertItemSorted("a", 1);
  sorted.InsertItemSorted("c", 3);
  // With "a" and "c" present, "b" goes in front of "c" at index 1; "d" then sorts after everything
  // and lands at 3.
  EXPECT_EQ(sorted.InsertItemSorted("b", 2), 1);
  EXPECT_EQ(sorted.InsertItemSorted("d", 4), 3);
  EXPECT_EQ(Items(sorted), (std::vector<std::string>{"a", "b", "c", "d"}));
  // "c" was pushed from index 1 to 2 by "b", and its value 3 has to move with it.
  EXPECT_EQ(sorted.GetItemData(2), 3u);
}

TEST(ComboBoxButton, SelectionAndRemoval) {
  CKitToolbarComboBoxButton b(kPorts, -1);
  // Each item's value is the character code of its own letter, which lets the by-data calls below
  // name items as 'D' or 'B'.
  for (const char* text : {"A", "B", "C", "D"}) b.SetText(text, text[0]);
  EXPECT_FALSE(b.SelectItem(4, FALSE)) << "past the end";
  EXPECT_TRUE(b.SelectItem(-1, FALSE)) << "clearing the selection is a success";
  EXPECT_EQ(b.GetSelectedIndex(), -1);
  // With nothing selected the answer is a null pointer, not an empty string, so callers have to
  // test it before use.
  EXPECT_EQ(b.GetItemText(-1), nullptr);
  EXPECT_TRUE(b.SelectItem("c"));
  EXPECT_EQ(b.GetSelectedIndex(), 2);
  EXPECT_TRUE(b.SelectItemByData('D'));
  EXPECT_EQ(b.GetSelectedIndex(), 3);
  EXPECT_FALSE(b.SelectItem("E"));

  // Every case starts from A, B, C, D with indices 0 to 3. Selecting 2 (C) and removing 0 leaves
  // B, C, D, so C is now at 1; selecting 3 (D) and removing 3 leaves A, B, C, so the selection
  // falls back to 2.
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
    // The result doubles as a range check: of the cases, just the one that removes index 4 is
    // expected to fail, and it must leave the selection alone.
    EXPECT_EQ(r.RemoveItem(c.removed), c.removed < 4);
    EXPECT_EQ(r.GetSelectedIndex(), c.after);
    EXPECT_STREQ(r.GetItemText(), c.selectedText);
  }
  // The table worked on its own buttons, so b still has all four items here; "a" finds "A" because
  // the text search ignores case.
  EXPECT_TRUE(b.RemoveItem("a"));
  EXPECT_TRUE(b.RemoveItemByData('B'));
  EXPECT_EQ(Items(b), (std::vector<std::string>{"C", "D"}));
  b.RemoveAllItems();
  EXPECT_EQ(b.GetItemCount(), 0);
  EXPECT_STREQ(b.GetFieldText(), "");
  // The field text is independent of the items: it can be set while the list is empty and need not
  // name an item.
  b.SetFieldText("typed");
  EXPECT_STREQ(b.GetFieldText(), "typed");
}

TEST(ComboBoxButton, ArchiveAndCopies) {
  CKitToolbarComboBoxButton b(kPorts, -1, CBS_DROPDOWN, 120);
  for (const char* text : {"A", "B", "C"}) b.SetText(text, text[0]);
  b.SelectItem(1, FALSE);
  // The text differs from the selected item "B" on purpose. A load that rebuilt the field from the
  // selection would give "B" and fail below.
  b.SetFieldText("typed");
  b.m_nEditMenuId = 77;
  // Two neighbouring versions, the last one without the edit menu in the archive and the first one
  // with it.
  for (int version : {0x6040F, 0x60410}) {
    SCOPED_TRACE(version);
    // The same version must hold for storing and loading. If they disagreed, the reader would
    // expect the edit menu id where none was written, or leave it unread.
    kit::FakeWorkspace workspace(version);
    CMemFile file;
    {
      // The inner scope matters: the archive buffers its output and hands the rest to the file
      // when it is destroyed, which has to happen before the file is rewound and read.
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

  CHelpComboBoxButton help(kPorts, 90, "Type a question");
  help.SetText("how", 1);
  CHelpComboBoxButton helpCopy;
  helpCopy.CopyFrom(help);
  EXPECT_STREQ(helpCopy.GetPromptText(), "Type a question");
  EXPECT_EQ(helpCopy.m_nWidth, 90);
  // The low two bits hold the kind of combo box, and CBS_DROPDOWNLIST (3) contains the bit of
  // CBS_DROPDOWN (2). Comparing the masked value tells them apart; testing the one bit would
  // accept both.
  EXPECT_EQ(helpCopy.m_dwComboStyle & 3, static_cast<DWORD>(CBS_DROPDOWN)) << "an editable field";
}

// Objects written through the archive's object table: a combo box names
// schema 1 and nothing else reads as one; the help combo box carries its
// prompt after the combo box's form.
TEST(ComboBoxButton, ClassSchemaInTheObjectTable) {
  kit::FakeWorkspace workspace(0x60410);
  // Stores one object with its class record and returns the raw bytes, so that the header can be
  // inspected and altered. The length is taken after the archive's scope has ended, when
  // everything has reached the file.
  auto written = [](CObject* object) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      ar.WriteObject(object);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
  };
  // The bytes come by value because CMemFile works directly on the buffer it is given; the
  // caller's copy stays as it was. The object returned belongs to the caller, and a refused
  // archive gives nullptr in place of the exception.
  auto read = [](std::vector<BYTE> bytes) -> CObject* {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
      return ar.ReadObject(nullptr);
    } catch (CArchiveException* e) {
      // MFC throws its exceptions as pointers, so the handler has to free this one itself.
      e->Delete();
      return nullptr;
    }
  };
  CKitToolbarComboBoxButton ports(kPorts, -1);
  ports.SetText("COM1", 1);
  std::vector<BYTE> bytes = written(&ports);
  // A new class: the 0xFFFF tag, then the schema word.
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes[0], 0xFF);
  ASSERT_EQ(bytes[1], 0xFF);
  // The schema word is stored low byte first, so schema 1 is the bytes 01 00. That is why setting
  // bytes[2] to 2 below turns it into schema 2 and touches nothing else.
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1) << "schema 1, not flagged versionable";
  CObject* back = read(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(static_cast<CKitToolbarComboBoxButton*>(back)->GetItemText(0), "COM1");
  delete back;
  bytes[2] = 2;
  EXPECT_EQ(read(bytes), nullptr) << "another schema is refused";

  CHelpComboBoxButton help(kPorts, 0, "Ask");
  CObject* helpBack = read(written(&help));
  ASSERT_NE(helpBack, nullptr);
  // The class is confirmed before the cast below, since ReadObject was given no class to insist on
  // and would return whatever the bytes named.
  ASSERT_TRUE(helpBack->IsKindOf(RUNTIME_CLASS(CHelpComboBoxButton)));
  EXPECT_STREQ(static_cast<CHelpComboBoxButton*>(helpBack)->GetPromptText(), "Ask");
  delete helpBack;
}

TEST(ComboBoxButton, FoundByCommandOnAToolbar) {
  NvClockSetManual(TRUE);
  auto* frame = new kit::HookFrame;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Ports", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100)));
  CKitToolBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
  // -1 means that no button has the command, which keeps it apart from a chooser with an empty
  // list.
  EXPECT_EQ(CKitToolbarComboBoxButton::GetCountByCommand(kPorts), -1);
  auto* ports = new CKitToolbarComboBoxButton(kPorts, -1);
  ports->SetText("COM1", 1);
  ports->SetText("COM2", 2);
  // The bar holds this very object, not a copy: FindByCommand gives back the same address. The
  // test does not delete it.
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

// ---------------------------------------------------------------- with windows

// The frame records the port chooser's commands: their notification codes
// and the combo box window each came from.
class PortsFrame : public kit::HookFrame {
 public:
  struct Command {
    UINT code;
    HWND from;
  };
  std::vector<Command> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The low word of wParam is the command id, the high word the notification code, and lParam
    // the sending control. Commands of the chooser end here with 0; everything else goes on to the
    // base frame.
    if (message == WM_COMMAND && LOWORD(wParam) == kPorts) {
      commands.push_back({HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
      return 0;
    }
    return kit::HookFrame::WindowProc(message, wParam, lParam);
  }
  // The command has a handler: the toolbar keeps the chooser enabled.
  afx_msg void OnUpdatePorts(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  DECLARE_MESSAGE_MAP()
};

// The map needs just the update handler, because WindowProc takes the chooser's WM_COMMAND before
// any map is searched.
BEGIN_MESSAGE_MAP(PortsFrame, kit::HookFrame)
  ON_UPDATE_COMMAND_UI(kPorts, OnUpdatePorts)
END_MESSAGE_MAP()

class ComboWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    frame_ = new PortsFrame;  // deletes itself with its window
    ASSERT_TRUE(frame_->Create(nullptr, "Ports", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    a_ = NewBar(300, 0);
    // The bars are 40 high and placed at 0 and 60, so they do not overlap and a click on one
    // cannot land on the other.
    b_ = NewBar(301, 60);
  }
  void TearDown() override {
    for (CKitToolBar* bar : {a_, b_}) {
      bar->DestroyWindow();
      // The fixture made the bars with new and frees them after their windows are gone. The frame
      // gets no delete, since it frees itself when its window is destroyed.
      delete bar;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    // Customize mode is shared by all toolbars, so it is switched off here in case a test stopped
    // between turning it on and off.
    CKitToolBar::SetCustomizeMode(FALSE);
    NvClockSetManual(FALSE);
  }
  CKitToolBar* NewBar(UINT id, int y) {
    auto* bar = new CKitToolBar;
    // EXPECT, not ASSERT: the fatal macros return without a value and do not compile in a function
    // that returns a pointer.
    EXPECT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
    bar->SetOwner(frame_);
    bar->SetWindowPos(nullptr, 0, y, 400, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    return bar;
  }
  // A port chooser with COM1 .. COM4 (values 1 .. 4) after an ordinary
  // button, the bar laid out.
  static CKitToolbarComboBoxButton* AddPorts(CKitToolBar* bar, DWORD style, int selected = -1) {
    auto* ports = new CKitToolbarComboBoxButton(kPorts, -1, style, 120);
    for (int n = 1; n <= 4; ++n) ports->SetText(("COM" + std::to_string(n)).c_str(), n);
    // The selection is set directly while the button has no window yet. The combo box made once
    // the button is on the bar must then start from it; with 2, it opens on COM3.
    ports->m_nSelected = selected;
    bar->AddButton(new CKitToolbarButton(100, 0));
    bar->AddButton(ports);
    // The field, arrow and edit rectangles come from the layout, so it is run here before a test
    // reads them or clicks on them.
    bar->PositionButtons();
    nv::test::RunUntilIdle();
    return ports;
  }
  // Runs the queue through the windows' pre-translation, as the
  // application's loop does: the edit takes its keys there.
  void Pump() {
    MSG msg;
    // The count bounds the loop: windows that keep posting messages to themselves would otherwise
    // hang the test.
    for (int n = 0; n < 10000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      // A message consumed during pre-translation must not be dispatched as well, or the edit
      // would handle the same key twice.
      if (!CWnd::WalkPreTranslateTree(frame_->GetSafeHwnd(), &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
    }
  }
  // The button's rectangles are in the bar's client coordinates, while the simulated mouse works
  // in screen coordinates.
  static CPoint ScreenCentre(CKitToolBar* bar, const CRect& rect) {
    CPoint p = rect.CenterPoint();
    bar->ClientToScreen(&p);
    return p;
  }
  // Opens the list under the painted field with a click and clicks the item.
  void ChooseWithTheMouse(CKitToolBar* bar, CKitToolbarComboBoxButton* ports, int item) {
    const CPoint field = ScreenCentre(bar, ports->GetFieldRect());
    nv::test::Click(field.x, field.y);
    Pump();
    ASSERT_TRUE(ports->GetComboWindow()->GetDroppedState()) << "a click on the field drops the list";
    // The dropped list is a window of its own and not a child of the combo box, so its handle is
    // asked for with CB_GETCOMBOBOXINFO. That message needs cbSize filled in first.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::SendMessage(ports->GetComboWindow()->GetSafeHwnd(), CB_GETCOMBOBOXINFO, 0,
                              reinterpret_cast<LPARAM>(&info)));
    ASSERT_TRUE(::IsWindowVisible(info.hwndList));
    CRect itemRect;
    ::SendMessage(info.hwndList, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&itemRect));
    // LB_GETITEMRECT answers in the list's client coordinates, so the point is converted through
    // the list window, not through the bar.
    CPoint p = itemRect.CenterPoint();
    ::ClientToScreen(info.hwndList, &p);
    nv::test::MouseMove(p.x, p.y);
    nv::test::Click(p.x, p.y);
    Pump();
  }

  PortsFrame* frame_ = nullptr;
  CKitToolBar* a_ = nullptr;
  CKitToolBar* b_ = nullptr;
};

TEST_F(ComboWindows, TheComboBoxStaysHiddenUnderThePaintedField) {
  CKitToolbarComboBoxButton* ports = AddPorts(a_, CBS_DROPDOWNLIST, 2);
  CComboBox* combo = ports->GetComboWindow();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetParent(), a_);
  EXPECT_EQ(ports->GetEditWindow(), nullptr) << "a drop-down list has no edit";
  EXPECT_FALSE(combo->IsWindowVisible()) << "only the painted field is seen";
  EXPECT_EQ(combo->GetCount(), 4);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_STREQ(ports->GetFieldText(), "COM3");
  // Without an index the selected item is meant: index 2 is COM3, and values start at 1, hence 3.
  EXPECT_EQ(ports->GetItemData(), 3u) << "the window's selection and item data";
  EXPECT_EQ(ports->GetItemData(3), 4u);

  const CRect field = ports->GetFieldRect();
  CRect window;
  combo->GetWindowRect(window);
  a_->ScreenToClient(window);
  EXPECT_EQ(field, window) << "the field is the closed combo box";
  // The button is 120 wide and the field leaves one pixel free on each side, which gives 118; the
  // next two checks pin both sides.
  EXPECT_EQ(field.Width(), 118) << "the button width less 2";
  EXPECT_EQ(ports->Rect().left, field.left - 1);
  EXPECT_EQ(ports->Rect().right, field.right + 1);
  const CRect arrow = ports->GetDropArrowRect();
  EXPECT_EQ(arrow.right, field.right - 2);
  EXPECT_EQ(arrow.Width(), 2 * CMenuImages::Size().cx - 4);

  // Items added or removed later reach the window too.
  EXPECT_EQ(ports->SetText("COM9", 9), 4);
  EXPECT_EQ(combo->GetCount(), 5);
  // Window and button may differ at this point: the window moves to the new item 4 while the
  // button stays on 2. Code that wants the button's choice should ask the button.
  EXPECT_EQ(combo->GetCurSel(), 4) << "an added item is selected in the window";
  EXPECT_EQ(ports->GetSelectedIndex(), 2) << "the button's own selection stays";
  EXPECT_EQ(ports->InsertItemSorted("COM0", 10), 0);
  CString first;
  combo->GetLBText(0, first);
  EXPECT_STREQ(first, "COM0");
  EXPECT_TRUE(ports->RemoveItem("COM9"));
  // Four items to begin with, plus COM9 and COM0, less COM9 again.
  EXPECT_EQ(combo->GetCount(), 5);

  // A vertical bar shows a plain button and hides both windows.
  CWindowDC dc(a_);
  CKitToolbarButton plain(kPorts, -1);
  // CalculateSize is more than a query. Its last argument says whether the bar is horizontal, and
  // the button keeps that: after FALSE the control is hidden and OnClick refuses, until a call
  // with TRUE.
  EXPECT_EQ(CSize(ports->CalculateSize(&dc, CSize(23, 22), FALSE)), CSize(plain.CalculateSize(&dc, CSize(23, 22), FALSE)));
  EXPECT_FALSE(ports->IsControlVisible());
  EXPECT_FALSE(ports->OnClick(a_)) << "no list on a vertical bar";
  // The orientation alone does not move the field. AdjustWindowRects has to follow CalculateSize,
  // emptying the rectangle for a vertical bar and filling it again for a horizontal one.
  ports->AdjustWindowRects();
  EXPECT_TRUE(ports->GetFieldRect().IsRectEmpty());
  EXPECT_EQ(CSize(ports->CalculateSize(&dc, CSize(23, 22), TRUE)).cx, 120) << "back on a horizontal bar";
  ports->AdjustWindowRects();
  EXPECT_FALSE(ports->GetFieldRect().IsRectEmpty());
}

TEST_F(ComboWindows, AnEditableFieldHasItsEditOverTheField) {
  CKitToolbarComboBoxButton* ports = AddPorts(a_, CBS_DROPDOWN, 0);
  CKitComboEdit* edit = ports->GetEditWindow();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->IsWindowVisible());
  EXPECT_FALSE(ports->GetComboWindow()->IsWindowVisible());
  CString shown;
  edit->GetWindowText(shown);
  EXPECT_STREQ(shown, "COM1");
  CRect rect;
  edit->GetWindowRect(rect);
  a_->ScreenToClient(rect);
  const CRect button = ports->Rect();
  EXPECT_EQ(rect.TopLeft(), button.TopLeft() + CPoint(4, 3));
  // The edit leaves 4 pixels on its left and 4 between itself and the arrow, which makes the 8.
  // The 6 taken off the height is 3 above and 3 below.
  EXPECT_EQ(rect.Width(), button.Width() - ports->GetDropArrowRect().Width() - 8);
  EXPECT_EQ(rect.Height(), ports->GetFieldRect().Height() - 6);
  EXPECT_TRUE(ports->IsOwnerOf(edit->GetSafeHwnd()));

  // Hidden by the layout and shown again; the vertical layout hides it.
  ports->Show(FALSE);
  EXPECT_FALSE(edit->IsWindowVisible());
  ports->Show(TRUE);
  EXPECT_TRUE(edit->IsWindowVisible());
  CWindowDC dc(a_);
  ports->CalculateSize(&dc, CSize(23, 22), FALSE);
  EXPECT_FALSE(ports->IsControlVisible());

  // Customize mode disables both windows: the style change reaches them.
  CKitToolBar::SetCustomizeMode(TRUE);
  // The style value is unchanged; the call is made so that the button works out the enabled state
  // again under the new mode.
  ports->SetStyle(ports->m_nStyle);
  EXPECT_TRUE(ports->GetComboWindow()->IsWindowEnabled()) << "an editable command stays enabled";
  CKitToolBar::SetCustomizeMode(FALSE);
  ports->SetStyle(ports->m_nStyle | TBBS_DISABLED);
  EXPECT_FALSE(ports->GetComboWindow()->IsWindowEnabled());
  EXPECT_FALSE(edit->IsWindowEnabled());
}

TEST_F(ComboWindows, TwoCopiesFollowOneChoiceWithoutExtraCommands) {
  CKitToolbarComboBoxButton* one = AddPorts(a_, CBS_DROPDOWNLIST, 0);
  CKitToolbarComboBoxButton* two = AddPorts(b_, CBS_DROPDOWNLIST, 0);
  // Both bars have a chooser for this command, and the search answers the one added first.
  EXPECT_EQ(CKitToolbarComboBoxButton::FindByCommand(kPorts), one);
  ChooseWithTheMouse(a_, one, 2);
  EXPECT_FALSE(one->GetComboWindow()->GetDroppedState());
  EXPECT_EQ(one->GetSelectedIndex(), 2);
  EXPECT_STREQ(one->GetFieldText(), "COM3");
  EXPECT_EQ(two->GetSelectedIndex(), 2) << "the copy follows";
  EXPECT_EQ(two->GetComboWindow()->GetCurSel(), 2);
  EXPECT_STREQ(two->GetFieldText(), "COM3");
  ASSERT_FALSE(frame_->commands.empty());
  // Every recorded command is checked, not just the last. If the copy notified when it was brought
  // into step, each choice would reach the application twice.
  for (const auto& command : frame_->commands)
    EXPECT_EQ(command.from, one->GetComboWindow()->GetSafeHwnd()) << "the copy sends no command of its own";
  EXPECT_TRUE(std::any_of(frame_->commands.begin(), frame_->commands.end(),
                          [](const auto& command) { return command.code == CBN_SELENDOK; }));
  EXPECT_EQ(CKitToolbarComboBoxButton::GetSelectionByCommand(kPorts), 2);
  EXPECT_STREQ(CKitToolbarComboBoxButton::GetTextByCommand(kPorts), "COM3");
  EXPECT_EQ(CKitToolbarComboBoxButton::GetItemDataByCommand(kPorts, -1), 3u);

  // A selection made by the program with notification reaches the copy too.
  frame_->commands.clear();
  // The cast picks the overload that searches by item value: value 4 is COM4 at index 3. As a
  // plain int, 4 would be an index past the end and fail.
  EXPECT_TRUE(CKitToolbarComboBoxButton::SelectItemByCommand(kPorts, static_cast<DWORD_PTR>(4)));
  Pump();
  EXPECT_EQ(two->GetSelectedIndex(), 3);
  EXPECT_STREQ(two->GetFieldText(), "COM4");
  // Without notification only the one button changes.
  EXPECT_TRUE(one->SelectItem(0, FALSE));
  EXPECT_EQ(two->GetSelectedIndex(), 3);

  // A new button of the command, added in customize mode, copies the first one found.
  CKitToolbarComboBoxButton added(kPorts, -1);
  // This button is on no bar and starts with no items and the default width of 150, so the items
  // and the 120 checked below can only come from the button found.
  added.OnCustomizeAdd();
  EXPECT_EQ(Items(added), Items(*one));
  EXPECT_EQ(added.m_nWidth, 120);
}

TEST_F(ComboWindows, TypingReachesTheCopiesAndEnterPostsTheCommand) {
  CKitToolbarComboBoxButton* one = AddPorts(a_, CBS_DROPDOWN, 0);
  CKitToolbarComboBoxButton* two = AddPorts(b_, CBS_DROPDOWN, 0);
  one->GetEditWindow()->SetFocus();
  Pump();
  EXPECT_TRUE(one->HasFocus());
  EXPECT_TRUE(one->IsEditHot()) << "the focused field is drawn highlighted";
  EXPECT_EQ(CKitToolbarComboBoxButton::FindByCommand(kPorts, TRUE), one);
  // The whole of "COM1" is selected so that the first key replaces it; otherwise the text would
  // not begin again at "C".
  one->GetEditWindow()->SetSel(0, -1);

  const struct {
    const char* typed;
    const char* field;
  } steps[] = {{"C", "C"}, {"O", "CO"}, {"M", "COM"}, {"7", "COM7"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    nv::test::Type(step.typed);
    Pump();
    EXPECT_STREQ(one->GetFieldText(), step.field);
    EXPECT_STREQ(two->GetFieldText(), step.field) << "the copy's field text follows every keystroke";
    // The field text and the text in the edit window are kept apart. A copy takes over the former
    // at each key, while its own edit still shows COM1.
    CString copyEdit;
    two->GetEditWindow()->GetWindowText(copyEdit);
    EXPECT_STREQ(copyEdit, "COM1") << "the copy's edit keeps its own text";
  }
  EXPECT_TRUE(frame_->commands.empty()) << "typing sends no command";

  nv::test::Key(VK_RETURN);
  Pump();
  // Fatal on purpose, because the next line reads the first element.
  ASSERT_EQ(frame_->commands.size(), 1u);
  EXPECT_EQ(frame_->commands[0].code, 0u) << "Enter is the plain command";
  EXPECT_STREQ(one->GetFieldText(), "COM7") << "with the typed text, which names no item";

  // Down opens the list; Escape closes it and gives the focus back to the frame.
  nv::test::Key(VK_DOWN);
  Pump();
  EXPECT_TRUE(one->GetComboWindow()->GetDroppedState());
  // The count is still the one from Enter: opening the list by key sends the frame nothing.
  EXPECT_EQ(frame_->commands.size(), 1u);
  nv::test::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(one->GetComboWindow()->GetDroppedState());
  EXPECT_FALSE(one->HasFocus());
  EXPECT_FALSE(one->IsEditHot());
}

TEST_F(ComboWindows, RemovalAroundTheSelectionKeepsWindowAndButtonAgreed) {
  // The same rules as for a button without a window, now with the combo box's own selection
  // compared as well.
  const struct {
    const char* name;
    int selected, removed;
    int after;
    const char* selectedText;
  } cases[] = {
      {"an earlier item", 2, 0, 1, "COM3"},
      {"a later item", 1, 3, 1, "COM2"},
      {"the selected one", 1, 1, 1, "COM3"},
      {"the selected last", 3, 3, 2, "COM3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolbarComboBoxButton* ports = AddPorts(a_, CBS_DROPDOWNLIST, c.selected);
    EXPECT_TRUE(ports->RemoveItem(c.removed));
    EXPECT_EQ(ports->GetSelectedIndex(), c.after);
    EXPECT_EQ(ports->GetComboWindow()->GetCurSel(), c.after) << "the window agrees";
    EXPECT_STREQ(ports->GetItemText(), c.selectedText);
    EXPECT_STREQ(ports->GetFieldText(), c.selectedText);
    // Empties the bar so that the next case starts with a single chooser. The pointer of this
    // round must not be used afterwards.
    a_->RemoveAllButtons();
  }
  CKitToolbarComboBoxButton* ports = AddPorts(a_, CBS_DROPDOWNLIST, 1);
  EXPECT_TRUE(ports->SelectItem(-1, TRUE)) << "the selection was cleared";
  EXPECT_EQ(ports->GetComboWindow()->GetCurSel(), -1);
  EXPECT_STREQ(ports->GetFieldText(), "");
  EXPECT_FALSE(ports->SelectItem(4, TRUE));
  ports->RemoveAllItems();
  EXPECT_EQ(ports->GetComboWindow()->GetCount(), 0);
  // Covers the whole test: neither the removals nor clearing the selection with notification asked
  // for sent a command.
  EXPECT_TRUE(frame_->commands.empty());
}

TEST_F(ComboWindows, StoringTakesTheWindowsItems) {
  CKitToolbarComboBoxButton* ports = AddPorts(a_, CBS_DROPDOWNLIST, 1);
  // Someone filled the window behind the button's back.
  ports->GetComboWindow()->AddString("USB0");
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ports->Serialize(ar);
  }
  file.SeekToBegin();
  CKitToolbarComboBoxButton read;
  {
    CArchive ar(&file, CArchive::load);
    read.Serialize(ar);
  }
  // USB0 was put into the window alone, so storing has to collect the items from the window;
  // writing the button's own list would lose it.
  EXPECT_EQ(Items(read), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "USB0"}));
  EXPECT_EQ(read.GetSelectedIndex(), 1);
  EXPECT_STREQ(read.GetFieldText(), "COM2");
}

// A combo box that draws its own items, made already filled by the button.
class DrawnCombo : public CComboBox {
 public:
  // Keeps a copy of the structure, since the pointer is valid just for the length of the call.
  // Nothing is painted, so the tests look at what was asked for and not at pixels.
  void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(*item); }
  std::vector<DRAWITEMSTRUCT> drawn;
};

class FilledPorts : public CKitToolbarComboBoxButton {
 public:
  // CBS_HASSTRINGS is needed here: an owner-drawn combo box without it keeps no texts, and the
  // button could not read USB0 and USB1 back.
  FilledPorts() : CKitToolbarComboBoxButton(kPorts, -1, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 120) {}
  // Hands the button a window that already has items, values and a selection. On failure the
  // object is freed and nullptr returned, so the caller has nothing to clean up and window stays
  // null.
  CComboBox* CreateComboWindow(CWnd* pWndParent, const CRect& rect) override {
    auto* combo = new DrawnCombo;
    if (!combo->Create(m_dwComboStyle, rect, pWndParent, m_nID)) {
      delete combo;
      return nullptr;
    }
    combo->AddString("USB0");
    combo->SetItemData(0, 10);
    combo->AddString("USB1");
    combo->SetItemData(1, 11);
    combo->SetCurSel(1);
    window = combo;
    return combo;
  }
  DrawnCombo* window = nullptr;
};

TEST_F(ComboWindows, AWindowFilledByItsMakerGivesTheItemsAndDrawsTheField) {
  auto* ports = new FilledPorts;
  ports->SetText("COM1", 1);  // the window's items replace these
  a_->AddButton(ports);
  a_->PositionButtons();
  nv::test::RunUntilIdle();
  ASSERT_NE(ports->window, nullptr);
  EXPECT_EQ(Items(*ports), (std::vector<std::string>{"USB0", "USB1"}));
  EXPECT_EQ(ports->GetSelectedIndex(), 1);
  // The field held COM1 from the first SetText. Once the window exists it has to show the window's
  // selection instead.
  EXPECT_STREQ(ports->GetFieldText(), "USB1");
  EXPECT_EQ(ports->GetItemData(0), 10u);

  CBitmap bitmap;
  CWindowDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  // The bitmap is made to match the screen, not the memory DC: a new memory DC holds a one-pixel
  // monochrome bitmap, and matching that would give no colours.
  bitmap.CreateCompatibleBitmap(&screen, 500, 60);
  CBitmap* old = dc.SelectObject(&bitmap);
  // Drops what ordinary painting may have recorded already, so that the count of one below belongs
  // to this OnDraw call.
  ports->window->drawn.clear();
  ports->OnDraw(&dc, ports->Rect(), nullptr, TRUE, FALSE);
  // The bitmap is taken out of the DC before both go away, because GDI does not delete a bitmap
  // that is still selected.
  dc.SelectObject(old);
  ASSERT_EQ(ports->window->drawn.size(), 1u) << "the combo box draws the selected item in the field";
  const DRAWITEMSTRUCT& item = ports->window->drawn[0];
  EXPECT_EQ(item.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(item.CtlID, kPorts);
  EXPECT_EQ(item.itemID, 1u);
  EXPECT_EQ(item.itemAction, 0u);
  // The flag marks the field rather than a row of the list. Exact equality also rules out
  // selected, focused or disabled bits.
  EXPECT_EQ(item.itemState, static_cast<UINT>(ODS_COMBOBOXEDIT));
  EXPECT_EQ(item.itemData, 11u);
  EXPECT_TRUE(ports->GetFieldRect().PtInRect(CPoint(item.rcItem.left, item.rcItem.top)));
  EXPECT_LE(item.rcItem.right, ports->GetDropArrowRect().left);
}

TEST_F(ComboWindows, TheHelpComboShowsItsPromptOnlyWhileEmptyAndUnfocused) {
  auto* help = new CHelpComboBoxButton(kPorts, 150, "Type a question for help");
  a_->AddButton(help);
  a_->PositionButtons();
  nv::test::RunUntilIdle();
  CKitComboEdit* edit = help->GetEditWindow();
  ASSERT_NE(edit, nullptr);
  // Forces a full repaint and counts the pixels that differ from the window colour. The prompt is
  // judged by what is painted, since it is not the edit's text.
  auto promptPixels = [&] {
    edit->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    nv::test::RunUntilIdle();
    CRect client;
    edit->GetClientRect(client);
    int grey = 0;
    // Past the first columns, where the caret of a focused edit blinks.
    for (int y = client.top; y < client.bottom; ++y)
      for (int x = client.left + 4; x < client.right; ++x)
        if (nv::test::WindowPixel(edit->GetSafeHwnd(), x, y) != globalData.clrWindow) ++grey;
    return grey;
  };
  EXPECT_GT(promptPixels(), 0) << "the empty field shows the prompt";
  edit->SetFocus();
  Pump();
  EXPECT_EQ(promptPixels(), 0) << "nothing once the field has the focus";
  // The focus leaves before the text is set, so the edit is now filled and unfocused. Its window
  // text must be the real text, and the button's field has to follow the change.
  frame_->SetFocus();
  edit->SetWindowText("serial");
  Pump();
  CString shown;
  edit->GetWindowText(shown);
  EXPECT_STREQ(shown, "serial");
  EXPECT_STREQ(help->GetFieldText(), "serial");

  // Customize mode cannot edit it: it is drawn disabled there.
  CBitmap bitmap;
  CWindowDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  bitmap.CreateCompatibleBitmap(&screen, 500, 60);
  CBitmap* old = dc.SelectObject(&bitmap);
  // Three pixels in from the corner is past the border and clear of the text, so the pixel shows
  // the field's background.
  const CPoint inside = help->GetFieldRect().TopLeft() + CPoint(3, 3);
  help->OnDraw(&dc, help->Rect(), nullptr, TRUE, FALSE);
  EXPECT_EQ(dc.GetPixel(inside), globalData.clrWindow);
  help->OnDraw(&dc, help->Rect(), nullptr, TRUE, TRUE);
  EXPECT_EQ(dc.GetPixel(inside), globalData.clrBtnFace) << "drawn disabled in customize mode";
  dc.SelectObject(old);
}

}  // namespace

namespace {

// The fonts made again (the desktop's fonts changed, or the menu font was
// set): the boxes and their edits drop the deleted fonts and take the new
// regular font, on every toolbar; a change the frame hears of reaches them
// the same way.
TEST_F(ComboWindows, NewFontsReachTheBoxesOfEveryToolbar) {
  // A list on one bar and an editable box on the other cover both kinds of window and show that
  // the change is not confined to one toolbar.
  CKitToolbarComboBoxButton* list = AddPorts(a_, CBS_DROPDOWNLIST, 0);
  CKitToolbarComboBoxButton* edited = AddPorts(b_, CBS_DROPDOWN, 1);
  ASSERT_NE(edited->GetEditWindow(), nullptr);
  auto fontOf = [](CWnd* wnd) { return reinterpret_cast<HFONT>(wnd->SendMessage(WM_GETFONT)); };
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"the fonts made again", [] { globalData.UpdateFonts(); }},
      {"the frame told of new metrics",
       [this] { frame_->SendMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old handle is read before the change, since fontRegular holds a different one
    // afterwards.
    const HFONT old = static_cast<HFONT>(globalData.fontRegular.GetSafeHandle());
    c.change();
    const HFONT now = static_cast<HFONT>(globalData.fontRegular.GetSafeHandle());
    // Fatal because the checks below prove nothing unless the font really changed: boxes that kept
    // the old handle would pass.
    ASSERT_NE(now, old) << "the regular font was not made again";
    EXPECT_EQ(fontOf(list->GetComboWindow()), now);
    EXPECT_EQ(fontOf(edited->GetComboWindow()), now);
    EXPECT_EQ(fontOf(edited->GetEditWindow()), now);
  }
}

}  // namespace

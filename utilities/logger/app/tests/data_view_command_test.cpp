// The list's commands through the view: comments through Set Comment (also
// from Toggle Bookmark on a commented event), the Find dialog's enable rules
// and its three actions, deleting while sorted, Export All to a file, the
// clipboard text (and Copy and Delete doing nothing without a selection),
// Attach To Port through Select Port, and Open In Editor to
// an editor window in another process and to a remote receiver.
#include <win/clipboard.h>
#include <win/dialogscript.h>
#include <win/shelltest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_view_test_support.h"
#include "logger/AddInPort.h"
#include "logger/ListDialogs.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger_net_test_support.h"

namespace {

using dataview::DataViewTest;
using dataview::Pump;

void Click(HWND dialog, int id) {
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

class DataViewCommandTest : public DataViewTest {
 protected:
  void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) Add(static_cast<BYTE>(1 + i % 3), "e" + std::to_string(i), "C:\\src\\f.c", 10 + i, 0);
    Pump();
  }
  std::string Comment(size_t index) {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    return store.Events()[index].m_comment.GetText();
  }
  // The clipboard's text; "(none)" when it holds none.
  std::string ClipboardText() {
    if (!::OpenClipboard(view->GetSafeHwnd())) return "(not opened)";
    std::string text = "(none)";
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(::GlobalLock(data));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
  }
  WORD Flags(size_t index) {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    return store.Events()[index].m_flags;
  }
};

TEST_F(DataViewCommandTest, CommentsThroughSetComment) {
  AddRows(3);
  view->SelectRow(1);
  nv::test::DialogScript write([](HWND h) {
    ::SetDlgItemText(h, IDC_COMMENT, "  kept as typed");
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SET_COMMENT));
  Command(ID_EDIT_EDIT_COMMENT);
  EXPECT_EQ(Comment(1), "  kept as typed");
  EXPECT_EQ(Flags(1) & (LEF_BOOKMARK | LEF_COMMENT), LEF_BOOKMARK | LEF_COMMENT);

  // Toggle Bookmark on it opens the editor; Clear and OK remove both.
  std::string shown;
  nv::test::DialogScript clear([&](HWND h) {
    char text[64] = "";
    ::GetDlgItemText(h, IDC_COMMENT, text, sizeof text);
    shown = text;
    Click(h, IDC_COMMENT_CLEAR);
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SET_COMMENT));
  Command(ID_EDIT_TOGGLE_BOOKMARK);
  EXPECT_EQ(shown, "  kept as typed");
  EXPECT_EQ(Comment(1), "");
  EXPECT_EQ(Flags(1) & (LEF_BOOKMARK | LEF_COMMENT), 0);
}

TEST_F(DataViewCommandTest, FindDialogRulesAndActions) {
  AddRows(6);
  struct Seen {
    BOOL next, up;
  };
  std::vector<Seen> seen;
  auto state = [&](HWND h) {
    seen.push_back({::IsWindowEnabled(::GetDlgItem(h, IDC_FIND_NEXT)), ::IsWindowEnabled(::GetDlgItem(h, IDC_FIND_UP))});
  };
  nv::test::DialogScript script([&](HWND h) {
    state(h);  // all empty: nothing to do
    ::SetDlgItemText(h, IDC_FIND_LVL, "2");
    state(h);
    ::SetDlgItemText(h, IDC_FIND_SEQ, "1-9");
    state(h);  // a log number: the direction does not matter
    ::SetDlgItemText(h, IDC_FIND_SEQ, "");
    Click(h, IDC_FIND_MARK_ALL);
  }, nv::test::DialogMatch::Template(IDD_FIND));
  Command(ID_EDIT_FIND);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].next);
  EXPECT_FALSE(seen[0].up);
  EXPECT_TRUE(seen[1].next && seen[1].up);
  EXPECT_TRUE(seen[2].next);
  EXPECT_FALSE(seen[2].up);
  EXPECT_EQ(view->Model().m_bookmarkRows, (std::vector<size_t>{1, 4}));
  // Find Next searches on from the focus with the criterion the dialog left.
  view->SelectRow(1);
  Command(ID_EDIT_FIND_NEXT);
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 4);
  Command(ID_EDIT_FIND_PREVIOUS);
  EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 1);

  nv::test::DialogScript selectAll([](HWND h) { Click(h, IDC_FIND_SELECT_ALL); },
                                   nv::test::DialogMatch::Template(IDD_FIND));
  Command(ID_EDIT_FIND);
  EXPECT_EQ(view->GetSelectedRows(), (std::vector<int>{1, 4}));
}

TEST_F(DataViewCommandTest, DeleteWhileSortedAndExportAll) {
  AddRows(6);
  ClickHeader(1);  // by level: e0 e3 e1 e4 e2 e5
  List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  {
    nv::test::ScriptedMessageBoxes boxes({IDOK});
    Command(ID_EDIT_DELETE_EVENTS);
  }
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"e0", "e4", "e2", "e5"}));

  view->Model().m_displayFlags = 0;
  TempFolder tmp;
  std::string path = tmp / "export.txt";
  nv::test::ScriptedCommonDialogs dialogs({nv::test::CommonDialogAnswer::Typed(path)});
  Command(ID_FILE_EXPORT_ALL);
  std::vector<BYTE> bytes = ReadAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "1\t1\t\t<No Port>\tf.c\t10\te0\r\n"
            "3\t3\t\t<No Port>\tf.c\t12\te2\r\n"
            "5\t2\t\t<No Port>\tf.c\t14\te4\r\n"
            "6\t3\t\t<No Port>\tf.c\t15\te5\r\n");
}

TEST_F(DataViewCommandTest, CopyPutsTheSelectedTextsOnTheClipboard) {
  AddRows(3);
  List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  Command(ID_EDIT_COPY);
  EXPECT_EQ(ClipboardText(), "e0\r\ne2\r\n");
}

// Without a selected row Copy and Delete do nothing: the clipboard keeps
// what another program put there, and no question is asked.
TEST_F(DataViewCommandTest, CopyAndDeleteWithoutASelectionDoNothing) {
  AddRows(3);
  ASSERT_TRUE(::OpenClipboard(view->GetSafeHwnd()));
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(::GlobalLock(block), "other", 6);
  ::GlobalUnlock(block);
  ASSERT_NE(::SetClipboardData(CF_TEXT, block), nullptr);
  ::CloseClipboard();

  ASSERT_TRUE(view->GetSelectedRows().empty());
  Command(ID_EDIT_COPY);
  EXPECT_EQ(ClipboardText(), "other");

  nv::test::ScriptedMessageBoxes boxes({IDOK});
  Command(ID_EDIT_DELETE_EVENTS);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(InfoColumn(), (std::vector<std::string>{"e0", "e1", "e2"}));
}

TEST_F(DataViewCommandTest, AttachToPortThroughSelectPort) {
  CLoggerAppCore app;
  for (const char* name : {"Bus", "Radio"}) {
    auto* port = new CAddInPort;
    port->m_displayName = name;
    port->m_classText = name;
    app.AppendPort(port);
  }
  DataViewContext context{&store, &schemes, &profile, &app, {}};
  CDataView::SetContext(context);
  view->DestroyWindow();
  MakeView();
  AddRows(2);
  List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<std::string> listed;
  nv::test::DialogScript pick([&](HWND h) {
    HWND list = ::GetDlgItem(h, IDC_PORT_LIST);
    for (int i = 0; i < ::SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    ::SendMessage(list, LB_SETCURSEL, 1, 0);
    Click(h, IDOK);
  }, nv::test::DialogMatch::Template(IDD_SELECT_PORT));
  Command(ID_EDIT_ATTACH_TO_PORT);
  EXPECT_EQ(listed, (std::vector<std::string>{"Bus 1", "Radio 1"}));
  EXPECT_EQ(std::string(List().GetItemText(1, 3)), "Radio 1");
  EXPECT_EQ(std::string(List().GetItemText(0, 3)), "<No Port>");
  view->DestroyWindow();
  view = nullptr;
  store.ClearStore();  // the events let go of the ports before the list goes
}

TEST_F(DataViewCommandTest, OpenInEditorHereAndOnAnotherComputer) {
  lognet::UseTestNetwork();
  CLoggerAppCore app;
  DataViewContext context{&store, &schemes, &profile, &app, {}};
  CDataView::SetContext(context);
  view->DestroyWindow();
  MakeView();
  Add(2, "no file");
  Add(2, "with file", "C:\\src\\bus.c", 0);
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[1].m_line = 321;
  }
  Pump();

  // The editor window of another process gets the line and reads the path from the atom.
  lognet::PeerProcess editor({"editor"});
  ASSERT_EQ(editor.Line(), "ready");
  view->SelectRow(0);
  Command(ID_EDIT_OPEN_IN_EDITOR);  // no file: nothing is sent
  view->SelectRow(1);
  Command(ID_EDIT_OPEN_IN_EDITOR);
  EXPECT_EQ(editor.Line(), "editor 321 C:\\src\\bus.c");

  // The remote editor chosen without a computer: nothing, also with the window there.
  app.m_settings.useRemoteEditor = 1;
  Command(ID_EDIT_OPEN_IN_EDITOR);
  EXPECT_EQ(editor.Line(300), "<no answer>");

  // A receiver on computer BETA gets the record.
  lognet::PeerProcess receiver({"member", LOGGER_EDITOR_GROUP, ""}, {"NORVALE_COMPUTERNAME=BETA"});
  ASSERT_EQ(receiver.Line().rfind("open ", 0), 0u);
  app.m_settings.remoteComputerName = "BETA";
  Command(ID_EDIT_OPEN_IN_EDITOR);
  std::string line = receiver.Line();
  // 0, the line 321 in 32 bits, the path, 0.
  const std::string record = "00" "41010000" "433A5C7372635C6275732E63" "00";
  ASSERT_EQ(line.rfind("bytes ", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - record.size()), record);
  view->DestroyWindow();
  view = nullptr;
}

}  // namespace

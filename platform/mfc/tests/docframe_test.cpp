// Documents, views and frames as programs use them: the routing of commands
// through SDI and MDI frames, a headless SDI program (New, Open, Save, Save
// As through the file dialog, SaveModified, prompts, menu updates, layout,
// accelerators) and an MDI program with several children.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/olemodule.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "docframe_test_ids.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

std::vector<std::string> g_log;

// ------------------------------------------------------------ routing
// Every object of the programs below answers the routing range; which of
// them takes a command is set per id, so one set of classes serves every
// row of the routing table. An object that does not take the id declines
// (ON_COMMAND_EX answering FALSE, or ContinueRouting), and routing goes on.
enum Level : unsigned { kView = 1, kDoc = 2, kTemplate = 4, kChild = 8, kFrame = 16, kApp = 32 };
std::map<UINT, unsigned> g_takers;     // id -> levels that handle it
std::map<UINT, unsigned> g_disablers;  // id -> levels whose update handler disables it

const char* LevelName(unsigned level) {
  switch (level) {
    case kView: return "view";
    case kDoc: return "doc";
    case kTemplate: return "template";
    case kChild: return "child";
    case kFrame: return "frame";
    default: return "app";
  }
}

BOOL Take(unsigned level, UINT id) {
  if (!(g_takers[id] & level)) return FALSE;
  g_log.push_back(std::string(LevelName(level)) + ":" + std::to_string(id - ID_ROUTE_FIRST));
  return TRUE;
}

void Update(unsigned level, CCmdUI* ui) {
  if (g_disablers[ui->m_nID] & level) ui->Enable(FALSE);
  else ui->ContinueRouting();
}

#define ROUTING_ENTRIES(level)                                                 \
 public:                                                                      \
  afx_msg BOOL OnRoute(UINT id) { return Take(level, id); }                   \
  afx_msg void OnUpdateRoute(CCmdUI* ui) { Update(level, ui); }

#define ROUTING_MAP()                                                          \
  ON_COMMAND_EX_RANGE(ID_ROUTE_FIRST, ID_ROUTE_LAST, OnRoute)                  \
  ON_UPDATE_COMMAND_UI_RANGE(ID_ROUTE_FIRST, ID_ROUTE_LAST, OnUpdateRoute)

// ----------------------------------------------------------- the document
class CNoteDoc : public CDocument {
  DECLARE_DYNCREATE(CNoteDoc)
 public:
  CString m_text;
  int m_newCount = 0;
  BOOL OnNewDocument() override {
    if (!CDocument::OnNewDocument()) return FALSE;
    ++m_newCount;
    return TRUE;
  }
  void DeleteContents() override { m_text.Empty(); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << CString("NOTE") << m_text;
    } else {
      CString magic;
      ar >> magic;
      if (magic != "NOTE") AfxThrowArchiveException(CArchiveException::badIndex);
      ar >> m_text;
    }
  }
  afx_msg void OnEditA() { g_log.push_back("doc:A"); }
  afx_msg void OnUpdateEditA(CCmdUI* ui) { ui->Enable(!m_text.IsEmpty()); }
  ROUTING_ENTRIES(kDoc)
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)
BEGIN_MESSAGE_MAP(CNoteDoc, CDocument)
  ON_COMMAND(ID_EDIT_A, OnEditA)
  ON_UPDATE_COMMAND_UI(ID_EDIT_A, OnUpdateEditA)
  ROUTING_MAP()
END_MESSAGE_MAP()

class CNoteView : public CView {
  DECLARE_DYNCREATE(CNoteView)
 public:
  int m_initialUpdates = 0;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override {
    ++m_initialUpdates;
    CView::OnInitialUpdate();
  }
  afx_msg void OnEditC() {
    g_log.push_back("view:C");
    auto* doc = static_cast<CNoteDoc*>(GetDocument());
    doc->m_text += "c";
  }
  afx_msg void OnUpdateLength(CCmdUI* ui) {
    CString text;
    text.Format("%d chars", static_cast<CNoteDoc*>(GetDocument())->m_text.GetLength());
    ui->SetText(text);
  }
  afx_msg LRESULT OnHelpHitTest(WPARAM, LPARAM) { return 0x20000 + IDR_NOTES; }
  ROUTING_ENTRIES(kView)
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CNoteView, CView)
BEGIN_MESSAGE_MAP(CNoteView, CView)
  ON_COMMAND(ID_EDIT_C, OnEditC)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_LEN, OnUpdateLength)
  ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
  ROUTING_MAP()
END_MESSAGE_MAP()

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_LEN};

class CNoteFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CNoteFrame)
 public:
  CToolBar m_toolbar;
  CStatusBar m_status;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_toolbar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS) ||
        !m_toolbar.LoadToolBar(IDR_NOTES)) {
      return -1;
    }
    if (!m_status.Create(this) || !m_status.SetIndicators(kIndicators, 4)) return -1;
    m_toolbar.SetWindowText("Standard");
    m_toolbar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolbar);
    return 0;
  }
  ROUTING_ENTRIES(kFrame)
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CNoteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CNoteFrame, CFrameWnd)
  ON_WM_CREATE()
  ROUTING_MAP()
END_MESSAGE_MAP()

class CNoteTemplate : public CSingleDocTemplate {
 public:
  CNoteTemplate()
      : CSingleDocTemplate(IDR_NOTES, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CNoteFrame), RUNTIME_CLASS(CNoteView)) {}
  ROUTING_ENTRIES(kTemplate)
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNoteTemplate, CSingleDocTemplate)
  ROUTING_MAP()
END_MESSAGE_MAP()

// ------------------------------------------------------------- MDI classes
class CSheetChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(CSheetChild)
 public:
  ROUTING_ENTRIES(kChild)
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSheetChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CSheetChild, CMDIChildWnd)
  ROUTING_MAP()
END_MESSAGE_MAP()

class CSheetTemplate : public CMultiDocTemplate {
 public:
  CSheetTemplate()
      : CMultiDocTemplate(IDR_SHEET, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CSheetChild), RUNTIME_CLASS(CNoteView)) {}
  ROUTING_ENTRIES(kTemplate)
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSheetTemplate, CMultiDocTemplate)
  ROUTING_MAP()
END_MESSAGE_MAP()

class CWorkbench : public CMDIFrameWnd {
 public:
  afx_msg void OnFrameKey() { g_log.push_back("frame:key"); }
  afx_msg void OnChildKey() { g_log.push_back("frame:childkey"); }
  ROUTING_ENTRIES(kFrame)
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWorkbench, CMDIFrameWnd)
  ON_COMMAND(ID_FRAME_KEY, OnFrameKey)
  ON_COMMAND(ID_CHILD_KEY, OnChildKey)
  ROUTING_MAP()
END_MESSAGE_MAP()

// ----------------------------------------------------------- application
class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("DocFrameTest") { m_nThreadID = ::GetCurrentThreadId(); }
  std::vector<std::string> m_recent;
  void AddToRecentFileList(LPCSTR path) override { m_recent.push_back(path); }
  ROUTING_ENTRIES(kApp)
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ROUTING_MAP()
END_MESSAGE_MAP()

// The program's messages through the thread's pre-translation, as its pump
// runs them; a quit left by a closed main window is dropped.
void Pump(CWinThread& thread) {
  MSG msg;
  for (int i = 0; i < 10000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) continue;
    if (!thread.PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
}

void Command(CWnd* target, UINT id) { target->SendMessage(WM_COMMAND, id, 0); }

std::string Text(const CWnd* wnd) {
  CString s;
  wnd->GetWindowText(s);
  return static_cast<LPCSTR>(s);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

nv::test::CommonDialogAnswer Type(const std::string& text) {
  nv::test::CommonDialogAnswer a;
  a.ok = true;
  a.text = text;
  return a;
}

// One SDI program per test: the application, its template and the frame
// File New made.
class SdiProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_takers.clear();
    g_disablers.clear();
    app_.AddDocTemplate(new CNoteTemplate);
    app_.OnFileNew();
    frame_ = dynamic_cast<CNoteFrame*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    Pump(app_);
  }
  void TearDown() override {
    if (app_.m_pMainWnd) {
      CDocument* doc = frame_->GetActiveDocument();
      if (doc) doc->SetModifiedFlag(FALSE);
      app_.m_pMainWnd->SendMessage(WM_CLOSE);
    }
    Pump(app_);
    app_.NvDeleteDocManager();
  }
  CNoteDoc* Doc() { return dynamic_cast<CNoteDoc*>(frame_->GetActiveDocument()); }
  CNoteView* View() { return dynamic_cast<CNoteView*>(frame_->GetActiveView()); }

  CTestApp app_;
  CNoteFrame* frame_ = nullptr;
  nv::test::TempDir dir_;
};

// ================================================================ routing
struct RouteCase {
  unsigned takers;
  const char* sdi;  // who takes it in the SDI program ("" nobody)
  const char* mdi;  // ... in the MDI program
};
const RouteCase kRoutes[] = {
    {kView | kDoc | kTemplate | kChild | kFrame | kApp, "view", "view"},
    {kDoc | kTemplate | kChild | kFrame | kApp, "doc", "doc"},
    {kTemplate | kChild | kFrame | kApp, "template", "template"},
    {kChild | kFrame | kApp, "frame", "child"},
    {kFrame | kApp, "frame", "frame"},
    {kApp, "app", "app"},
    {0, "", ""},
};

void ExpectRoutes(CFrameWnd* frame, bool mdi) {
  UINT id = ID_ROUTE_FIRST;
  for (const RouteCase& rc : kRoutes) {
    SCOPED_TRACE(id - ID_ROUTE_FIRST);
    g_takers[id] = rc.takers;
    g_log.clear();
    Command(frame, id);
    std::string want = mdi ? rc.mdi : rc.sdi;
    if (want.empty()) {
      EXPECT_TRUE(g_log.empty());
    } else {
      EXPECT_EQ(g_log, std::vector<std::string>{want + ":" + std::to_string(id - ID_ROUTE_FIRST)});
    }
    ++id;
  }
  // A command its route disables is dropped before any handler sees it,
  // whichever object disabled it.
  for (unsigned disabler : {kView, kDoc, kTemplate, kFrame, kApp}) {
    SCOPED_TRACE(LevelName(disabler));
    g_takers[id] = kFrame | kApp;
    g_disablers[id] = disabler;
    g_log.clear();
    Command(frame, id);
    EXPECT_TRUE(g_log.empty());
    ++id;
  }
}

TEST_F(SdiProgram, CommandsGoViewDocumentTemplateFrameApplication) { ExpectRoutes(frame_, false); }

// ============================================================ SDI program
TEST_F(SdiProgram, NewDocumentShowsInTheFrameTitleAndGetsOneInitialUpdate) {
  ASSERT_NE(Doc(), nullptr);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->GetDocument(), Doc());
  EXPECT_EQ(View()->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(View()->m_initialUpdates, 1);
  EXPECT_EQ(Doc()->GetTitle(), "Untitled");
  EXPECT_EQ(Text(frame_), "Notes - Untitled");
  EXPECT_TRUE(frame_->IsWindowVisible());
  // The frame's menu is the resource id's.
  CMenu* menu = frame_->GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuItemCount(), 3u);

  // A second File New reuses the document and the frame.
  CNoteDoc* doc = Doc();
  Command(frame_, ID_FILE_NEW);
  EXPECT_EQ(Doc(), doc);
  EXPECT_EQ(doc->m_newCount, 2);
  EXPECT_EQ(app_.m_pMainWnd, frame_);
}

TEST_F(SdiProgram, DocumentStringFieldsAndTheDialogFilter) {
  POSITION pos = app_.GetFirstDocTemplatePosition();
  CDocTemplate* t = app_.GetNextDocTemplate(pos);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(pos, nullptr);
  struct {
    CDocTemplate::DocStringIndex index;
    const char* text;
    BOOL found;
  } rows[] = {
      {CDocTemplate::windowTitle, "Notes", TRUE},     {CDocTemplate::docName, "", FALSE},
      {CDocTemplate::fileNewName, "Note", TRUE},      {CDocTemplate::filterName, "Note Files (*.nts)", TRUE},
      {CDocTemplate::filterExt, ".nts", TRUE},        {CDocTemplate::regFileTypeId, "Notes.Document", TRUE},
      {CDocTemplate::regFileTypeName, "Notes Document", TRUE},
  };
  for (const auto& row : rows) {
    CString s = "stale";
    EXPECT_EQ(t->GetDocString(s, row.index), row.found) << row.index;
    EXPECT_EQ(s, row.text) << row.index;
  }
  CString defExt;
  CPtrList list;
  list.AddTail(t);
  std::string filter = NvDocTemplateFilter(nullptr, list, &defExt);
  EXPECT_EQ(filter, std::string("Note Files (*.nts)\0*.nts\0All Files (*.*)\0*.*\0\0", 46));
  EXPECT_EQ(defExt, "nts");
}

TEST_F(SdiProgram, SaveAsThroughTheFileDialogThenOpenBringsTheTextBack) {
  std::string path = dir_ / "first.nts";
  Doc()->m_text = "hello";
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedCommonDialogs dialogs({Type(path)});
    Command(frame_, ID_FILE_SAVE);  // no path yet: Save asks for one
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, nv::test::CommonDialogRequest::kSave);
    EXPECT_EQ(requests[0].title, "Save As");
    EXPECT_EQ(requests[0].filters, (std::vector<std::string>{"Note Files (*.nts)", "All Files (*.*)"}));
    EXPECT_EQ(requests[0].file, "Untitled.nts");
  }
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Doc()->GetPathName(), path.c_str());
  EXPECT_EQ(Doc()->GetTitle(), "first.nts");
  EXPECT_EQ(Text(frame_), "Notes - first.nts");
  EXPECT_EQ(app_.m_recent, std::vector<std::string>{path});
  EXPECT_NE(ReadFile(path).find("hello"), std::string::npos);

  // Save with a path writes without asking.
  Doc()->m_text = "changed";
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedCommonDialogs dialogs;
    Command(frame_, ID_FILE_SAVE);
    EXPECT_TRUE(dialogs.Requests().empty());
  }
  EXPECT_NE(ReadFile(path).find("changed"), std::string::npos);

  // File New empties the document; File Open brings the file back into the
  // same document.
  CNoteDoc* doc = Doc();
  Command(frame_, ID_FILE_NEW);
  EXPECT_TRUE(doc->m_text.IsEmpty());
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  {
    nv::test::ScriptedCommonDialogs dialogs({Type(path)});
    Command(frame_, ID_FILE_OPEN);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, nv::test::CommonDialogRequest::kOpen);
  }
  EXPECT_EQ(Doc(), doc);
  EXPECT_EQ(doc->m_text, "changed");
  EXPECT_EQ(doc->GetTitle(), "first.nts");
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(SdiProgram, ShellCommandsOpenTheNamedFileOrEndTheProgram) {
  std::string path = dir_ / "started.nts";
  std::string missing = dir_ / "missing.nts";
  Doc()->m_text = "saved";
  Doc()->SetModifiedFlag();
  ASSERT_TRUE(Doc()->OnSaveDocument(path.c_str()));
  Command(frame_, ID_FILE_NEW);
  ASSERT_TRUE(Doc()->m_text.IsEmpty());

  struct Case {
    std::vector<const char*> args;
    BOOL result;
    const char* text;  // the document's text afterwards
  };
  const Case cases[] = {
      {{"prog", path.c_str()}, TRUE, "saved"},
      {{"prog", missing.c_str()}, FALSE, "saved"},
      {{"prog"}, TRUE, ""},
      {{"prog", "-Embedding"}, TRUE, ""},
      {{"prog", "-Register"}, FALSE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    CCommandLineInfo info;
    app_.ParseCommandLine(info, static_cast<int>(c.args.size()), c.args.data());
    BOOL result;
    {
      nv::test::ScriptedMessageBoxes boxes;  // answers the missing file's message
      result = app_.ProcessShellCommand(info);
    }
    EXPECT_EQ(result, c.result);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Doc()->m_text)), c.text);
  }
}

TEST_F(SdiProgram, ShellFileTypesNameTheProgramAndLeaveAnotherTypesExtension) {
  auto read = [](const char* key) {
    char text[512] = {};
    LONG size = sizeof text;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key, text, &size) != ERROR_SUCCESS) return std::string("<none>");
    return std::string(text);
  };
  char exe[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileName(nullptr, exe, sizeof exe), 0u);
  const std::string q = std::string("\"") + exe + "\"";

  app_.EnableShellOpen();
  app_.RegisterShellFileTypes(TRUE);
  EXPECT_EQ(read(".nts"), "Notes.Document");
  EXPECT_EQ(read("Notes.Document"), "Notes Document");
  EXPECT_EQ(read("Notes.Document\\DefaultIcon"), std::string(exe) + ",0");
  EXPECT_EQ(read("Notes.Document\\shell\\open\\command"), q + " \"%1\"");
  EXPECT_EQ(read("Notes.Document\\shell\\print\\command"), q + " /p \"%1\"");
  EXPECT_EQ(read("Notes.Document\\shell\\printto\\command"), q + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");

  // An extension another program's type holds stays with it; the type itself is still written.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".nts", REG_SZ, "Other.Type", 10), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Notes.Document\\shell\\print\\command"), ERROR_SUCCESS);
  app_.RegisterShellFileTypes(FALSE);
  EXPECT_EQ(read(".nts"), "Other.Type");
  EXPECT_EQ(read("Notes.Document"), "Notes Document");
  EXPECT_EQ(read("Notes.Document\\shell\\print\\command"), "<none>");
}

TEST_F(SdiProgram, SaveModifiedAsksAndEachAnswerDoesWhatItSays) {
  std::string path = dir_ / "kept.nts";
  Doc()->m_text = "draft";
  Doc()->SetModifiedFlag();

  // Cancel: File New does nothing.
  {
    nv::test::ScriptedMessageBoxes boxes({IDCANCEL});
    Command(frame_, ID_FILE_NEW);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to Untitled?");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
  }
  EXPECT_EQ(Doc()->m_text, "draft");
  EXPECT_TRUE(Doc()->IsModified());

  // Yes, but the Save As dialog is cancelled: nothing happens either.
  {
    nv::test::ScriptedMessageBoxes boxes({IDYES});
    nv::test::ScriptedCommonDialogs dialogs;  // cancels
    Command(frame_, ID_FILE_NEW);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
  }
  EXPECT_EQ(Doc()->m_text, "draft");

  // Yes and a name: saved, then the new document.
  {
    nv::test::ScriptedMessageBoxes boxes({IDYES});
    nv::test::ScriptedCommonDialogs dialogs({Type(path)});
    Command(frame_, ID_FILE_NEW);
  }
  EXPECT_NE(ReadFile(path).find("draft"), std::string::npos);
  EXPECT_TRUE(Doc()->m_text.IsEmpty());
  EXPECT_FALSE(Doc()->IsModified());

  // No: the changes go.
  Doc()->m_text = "scratch";
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedMessageBoxes boxes({IDNO});
    Command(frame_, ID_FILE_NEW);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_TRUE(Doc()->m_text.IsEmpty());

  // Closing the frame asks too; Cancel keeps the program.
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedMessageBoxes boxes({IDCANCEL});
    frame_->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(app_.m_pMainWnd, frame_);
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd));
}

TEST_F(SdiProgram, FilesThatDoNotLoadLeaveAClearMessageAndNoHalfDocument) {
  std::string missing = dir_ / "missing.nts";
  std::string garbage = dir_ / "garbage.nts";
  {
    std::ofstream out(garbage, std::ios::binary);
    out << "this is not a note";
  }
  std::string good = dir_ / "good.nts";
  Doc()->m_text = "kept";
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedCommonDialogs dialogs({Type(good)});
    Command(frame_, ID_FILE_SAVE_AS);
  }
  // A file that is not there: one message, the open document untouched.
  {
    nv::test::ScriptedMessageBoxes boxes;
    EXPECT_EQ(app_.OpenDocumentFile(missing.c_str()), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(Doc()->m_text, "kept");
  EXPECT_EQ(Doc()->GetPathName(), good.c_str());

  // A file that fails half way: the old contents are gone, so what is left
  // is an empty untitled document rather than a mix.
  {
    nv::test::ScriptedMessageBoxes boxes;
    EXPECT_EQ(app_.OpenDocumentFile(garbage.c_str()), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_TRUE(Doc()->m_text.IsEmpty());
  EXPECT_TRUE(Doc()->GetPathName().IsEmpty());
  EXPECT_EQ(Doc()->GetTitle(), "Untitled");
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadFile(good).find("kept") != std::string::npos, true);
}

TEST_F(SdiProgram, MenuPopupUpdateEnablesByHandlerAndGreysWhatNobodyHandles) {
  CMenu* edit = frame_->GetMenu()->GetSubMenu(1);
  ASSERT_NE(edit, nullptr);
  auto state = [&](UINT id) { return edit->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED); };
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->m_hMenu), MAKELPARAM(1, FALSE));
  EXPECT_NE(state(ID_EDIT_A), 0u);  // its update handler: nothing to act on
  EXPECT_NE(state(ID_EDIT_B), 0u);  // nobody handles it
  EXPECT_EQ(state(ID_EDIT_C), 0u);  // the view handles it

  Doc()->m_text = "x";
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->m_hMenu), MAKELPARAM(1, FALSE));
  EXPECT_EQ(state(ID_EDIT_A), 0u);
  EXPECT_NE(state(ID_EDIT_B), 0u);

  // Without automatic enabling only update handlers change items.
  frame_->m_bAutoMenuEnable = FALSE;
  edit->EnableMenuItem(ID_EDIT_B, MF_BYCOMMAND | MF_ENABLED);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->m_hMenu), MAKELPARAM(1, FALSE));
  EXPECT_EQ(state(ID_EDIT_B), 0u);

  // The bar toggle: checked while the bar shows, and the command hides it.
  ASSERT_EQ(frame_->GetControlBar(AFX_IDW_STATUS_BAR), &frame_->m_status);
  CMenu* view = frame_->GetMenu()->GetSubMenu(2);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), MAKELPARAM(2, FALSE));
  EXPECT_NE(view->GetMenuState(ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
  Command(frame_, ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(frame_->m_status.IsWindowVisible());
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), MAKELPARAM(2, FALSE));
  EXPECT_EQ(view->GetMenuState(ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(SdiProgram, LayoutGivesThePaneWhatTheBarsLeave) {
  frame_->MoveWindow(0, 0, 500, 400);
  Pump(app_);
  CRect client, view, status, tools;
  frame_->GetClientRect(&client);
  int statusHeight = frame_->m_status.CalcFixedLayout(TRUE, TRUE).cy;
  int toolHeight = frame_->m_toolbar.CalcFixedLayout(FALSE, TRUE).cy;
  ASSERT_GT(statusHeight, 0);
  EXPECT_EQ(toolHeight, 22 + 4);  // a button and the borders
  auto place = [&](CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    frame_->ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(place(&frame_->m_status), CRect(0, client.bottom - statusHeight, client.right, client.bottom));
  tools = place(&frame_->m_toolbar);
  EXPECT_EQ(tools.TopLeft(), CPoint(0, 0));
  EXPECT_EQ(tools.Height(), toolHeight);
  EXPECT_EQ(place(View()), CRect(0, toolHeight, client.right, client.bottom - statusHeight));

  // Border space others negotiate comes off the pane too.
  CRect border(10, 5, 0, 0);
  EXPECT_TRUE(frame_->NegotiateBorderSpace(CFrameWnd::borderSet, &border));
  EXPECT_EQ(place(View()), CRect(10, toolHeight + 5, client.right, client.bottom - statusHeight));
  CRect huge(0, 0, 5000, 0);
  EXPECT_FALSE(frame_->NegotiateBorderSpace(CFrameWnd::borderRequest, &huge));
  frame_->NegotiateBorderSpace(CFrameWnd::borderSet, nullptr);

  // Hidden bars give their room back.
  Command(frame_, ID_VIEW_STATUS_BAR);
  frame_->ShowControlBar(&frame_->m_toolbar, FALSE, FALSE);
  EXPECT_EQ(place(View()), client);
}

TEST_F(SdiProgram, PromptsGoToTheStatusBarUpToTheNewline) {
  CString prompt;
  frame_->GetMessageString(ID_EDIT_A, prompt);
  EXPECT_EQ(prompt, "Does A to the note");
  frame_->GetMessageString(ID_EDIT_B, prompt);
  EXPECT_EQ(prompt, "Does B");

  HMENU edit = ::GetSubMenu(::GetMenu(frame_->m_hWnd), 1);
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_EDIT_A, MF_STRING), reinterpret_cast<LPARAM>(edit));
  EXPECT_EQ(Text(&frame_->m_status), "Does A to the note");
  // The menu closing brings the idle message back.
  frame_->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(Text(&frame_->m_status), "Ready");
  frame_->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Counting"));
  EXPECT_EQ(Text(&frame_->m_status), "Counting");
}

TEST_F(SdiProgram, AcceleratorsRunCommandsUnlessTheRouteDisablesThem) {
  View()->SetFocus();
  ASSERT_EQ(::GetFocus(), View()->m_hWnd);
  auto press = [&](UINT vk) {
    nv::test::KeyDown(VK_CONTROL);
    nv::test::Key(vk);
    nv::test::KeyUp(VK_CONTROL);
    Pump(app_);
  };
  press('C');
  EXPECT_EQ(g_log, std::vector<std::string>{"view:C"});
  // Ctrl+A's document disables it while empty: the key does nothing.
  Doc()->m_text.Empty();
  g_log.clear();
  press('A');
  EXPECT_TRUE(g_log.empty());
  Doc()->m_text = "x";
  press('A');
  EXPECT_EQ(g_log, std::vector<std::string>{"doc:A"});
}

TEST_F(SdiProgram, IdlePassAppliesDelayedMenuAndTitle) {
  HMENU original = ::GetMenu(frame_->m_hWnd);
  HMENU other = ::CreateMenu();
  ::AppendMenu(other, MF_STRING, 1, "Only");
  frame_->DelayUpdateFrameMenu(other);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), original);
  app_.OnIdle(0);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), other);
  frame_->DelayUpdateFrameMenu(nullptr);
  app_.OnIdle(0);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), original);
  ::DestroyMenu(other);

  Doc()->m_strTitle = "Renamed";
  frame_->DelayUpdateFrameTitle();
  app_.OnIdle(0);
  EXPECT_EQ(Text(frame_), "Notes - Renamed");
}

TEST_F(SdiProgram, ClosingTheMainFrameEndsTheProgramCleanly) {
  CNoteDoc* doc = Doc();
  doc->SetModifiedFlag(FALSE);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(app_.GetOpenDocumentCount(), 0);
  MSG msg;
  bool quit = false;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(SdiProgram, FileExitIsOfferedAndClosesTheMainFrameAsItsCloseBoxDoes) {
  // The program maps no handler of its own: the application base takes it.
  CMenu* file = frame_->GetMenu()->GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file->m_hMenu), MAKELPARAM(0, FALSE));
  EXPECT_EQ(file->GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);

  // Unsaved changes are asked about first; Cancel keeps the program.
  Doc()->SetModifiedFlag();
  {
    nv::test::ScriptedMessageBoxes boxes({IDCANCEL});
    Command(frame_, ID_APP_EXIT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to Untitled?");
  }
  EXPECT_EQ(app_.m_pMainWnd, frame_);
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd));

  {
    nv::test::ScriptedMessageBoxes boxes({IDNO});
    Command(frame_, ID_APP_EXIT);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  MSG msg;
  bool quit = false;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(SdiProgram, ObjectsOthersHoldKeepTheProgramUntilTheLastGoes) {
  Doc()->SetModifiedFlag(FALSE);
  auto quitQueued = [] {
    MSG msg;
    bool quit = false;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
    return quit;
  };
  quitQueued();
  AfxOleLockApp();
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_FALSE(quitQueued());  // still held: the program goes on without a window
  EXPECT_FALSE(AfxOleGetUserCtrl());
  AfxOleLockApp();
  AfxOleUnlockApp();
  EXPECT_FALSE(quitQueued());  // one lock is left
  AfxOleUnlockApp();
  EXPECT_TRUE(quitQueued());
  AfxOleSetUserCtrl(TRUE);
  // A program the user runs does not end when its objects go.
  AfxOleLockApp();
  AfxOleUnlockApp();
  EXPECT_FALSE(quitQueued());
}

// ================================================================= bars
CPoint ScreenCenter(CWnd* wnd, const CRect& clientRect) {
  CPoint p = clientRect.CenterPoint();
  wnd->ClientToScreen(&p);
  return p;
}

CRect ButtonRect(CToolBar& bar, UINT id) {
  CRect r;
  bar.GetItemRect(bar.CommandToIndex(id), &r);
  return r;
}

TEST_F(SdiProgram, ToolBarFromItsResourceWithTheGreysInSystemColours) {
  CToolBar& bar = frame_->m_toolbar;
  ASSERT_EQ(bar.GetCount(), 5);
  const UINT ids[] = {ID_EDIT_A, ID_EDIT_B, 0, ID_EDIT_C, ID_EDIT_D};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
  EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_SEPARATOR, static_cast<UINT>(TBBS_SEPARATOR));
  EXPECT_EQ(bar.m_sizeButton, CSize(23, 22));
  EXPECT_EQ(bar.m_sizeImage, CSize(16, 15));
  EXPECT_EQ(bar.CommandToIndex(ID_EDIT_C), 3);
  EXPECT_EQ(bar.CommandToIndex(0xBEEF), -1);

  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bar.GetImageWell());
  EXPECT_EQ(::GetPixel(dc, 0, 0), ::GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(::GetPixel(dc, 1, 0), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(::GetPixel(dc, 2, 0), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(::GetPixel(dc, 3, 0), RGB(255, 0, 0));  // other colours stay
  EXPECT_EQ(::GetPixel(dc, 5, 5), ::GetSysColor(COLOR_BTNFACE));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);

  // The tool tip is the text after the newline, handed over on the heap.
  NV_TOOLHIT hit{};
  EXPECT_EQ(bar.OnToolHitTest(ButtonRect(bar, ID_EDIT_A).CenterPoint(), &hit), static_cast<INT_PTR>(ID_EDIT_A));
  ASSERT_NE(hit.lpszText, nullptr);
  EXPECT_STREQ(hit.lpszText, "Do A");
  std::free(hit.lpszText);
  EXPECT_EQ(bar.OnToolHitTest(ButtonRect(bar, 0).CenterPoint(), nullptr), -1);
}

TEST_F(SdiProgram, IdlePassUpdatesButtonsAndPanes) {
  CToolBar& bar = frame_->m_toolbar;
  CStatusBar& status = frame_->m_status;
  auto disabled = [&](UINT id) { return (bar.GetButtonStyle(bar.CommandToIndex(id)) & TBBS_DISABLED) != 0; };
  app_.OnIdle(0);
  EXPECT_TRUE(disabled(ID_EDIT_A));   // its handler: nothing to act on
  EXPECT_TRUE(disabled(ID_EDIT_B));   // nobody handles it
  EXPECT_FALSE(disabled(ID_EDIT_C));  // the view does
  EXPECT_EQ(status.GetPaneText(status.CommandToIndex(ID_INDICATOR_LEN)), "0 chars");
  // Key indicators follow their keys; a pane nobody updates keeps its text.
  bool caps = (::GetKeyState(VK_CAPITAL) & 1) != 0;
  EXPECT_EQ((status.GetPaneStyle(1) & SBPS_DISABLED) != 0, !caps);
  EXPECT_EQ(status.GetPaneText(1), "CAP");

  Doc()->m_text = "hello";
  app_.OnIdle(0);
  EXPECT_FALSE(disabled(ID_EDIT_A));
  EXPECT_EQ(status.GetPaneText(3), "5 chars");
}

TEST_F(SdiProgram, ClickingAButtonRunsItsCommandAndTheStatusFollows) {
  // A new frame shows the idle text before any prompt.
  EXPECT_EQ(Text(&frame_->m_status), "Ready");
  frame_->MoveWindow(0, 0, 500, 400);
  Pump(app_);
  app_.OnIdle(0);
  CToolBar& bar = frame_->m_toolbar;
  CPoint c = ScreenCenter(&bar, ButtonRect(bar, ID_EDIT_C));
  nv::test::Click(c.x, c.y);
  Pump(app_);
  EXPECT_EQ(g_log, std::vector<std::string>{"view:C"});
  app_.OnIdle(0);
  EXPECT_EQ(frame_->m_status.GetPaneText(3), "1 chars");

  // A double click on a button is two presses: the command runs twice and
  // the docked bar stays where it is.
  g_log.clear();
  CRect before;
  bar.GetWindowRect(&before);
  nv::test::DoubleClick(c.x, c.y);
  Pump(app_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"view:C", "view:C"}));
  CRect after;
  bar.GetWindowRect(&after);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(bar.IsFloating());

  // Disabled buttons do nothing.
  g_log.clear();
  CPoint b = ScreenCenter(&bar, ButtonRect(bar, ID_EDIT_B));
  nv::test::Click(b.x, b.y);
  Pump(app_);
  EXPECT_TRUE(g_log.empty());

  // Fly-by: the button under the mouse names itself in the status bar.
  nv::test::MouseMove(c.x, c.y);
  Pump(app_);
  EXPECT_EQ(Text(&frame_->m_status), "Does C");
}

TEST_F(SdiProgram, StatusBarPanesAndTheSizeGrip) {
  CStatusBar& status = frame_->m_status;
  frame_->MoveWindow(0, 0, 500, 400);
  Pump(app_);
  ASSERT_EQ(status.GetCount(), 4);
  UINT id, style;
  int width;
  status.GetPaneInfo(0, id, style, width);
  EXPECT_EQ(id, static_cast<UINT>(ID_SEPARATOR));
  EXPECT_EQ(style, static_cast<UINT>(SBPS_NOBORDERS | SBPS_STRETCH));
  status.GetPaneInfo(3, id, style, width);
  EXPECT_EQ(id, static_cast<UINT>(ID_INDICATOR_LEN));
  EXPECT_GT(width, 0);
  // The stretching pane takes what the others leave; the grip sits at the end.
  CRect first, last, client;
  status.GetItemRect(0, &first);
  status.GetItemRect(3, &last);
  status.GetClientRect(&client);
  ASSERT_TRUE(status.HasSizeGrip());
  CRect grip = status.GetSizeGripRect();
  EXPECT_EQ(grip.right, client.right);
  EXPECT_LE(last.right, grip.left);
  EXPECT_GT(first.Width(), client.Width() / 2);
  CPoint g = ScreenCenter(&status, grip);
  EXPECT_EQ(status.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(g.x, g.y)), HTBOTTOMRIGHT);
  frame_->ShowWindow(SW_MAXIMIZE);
  EXPECT_FALSE(status.HasSizeGrip());
  frame_->ShowWindow(SW_RESTORE);

  EXPECT_FALSE(status.SetPaneText(9, "nowhere"));
  status.SetPaneInfo(3, ID_INDICATOR_LEN, SBPS_POPOUT, 40);
  EXPECT_EQ(status.GetPaneStyle(3), static_cast<UINT>(SBPS_POPOUT));
}

TEST_F(SdiProgram, ABarDraggedOutFloatsAndDraggedBackDocks) {
  frame_->MoveWindow(0, 0, 600, 450);
  Pump(app_);
  CToolBar& bar = frame_->m_toolbar;
  ASSERT_FALSE(bar.IsFloating());
  CWnd* topDock = bar.GetParent();
  ASSERT_EQ(topDock->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);

  // Out by its separator into the middle of the view.
  CPoint grab = ScreenCenter(&bar, ButtonRect(bar, 0));
  CRect viewRect;
  View()->GetWindowRect(&viewRect);
  CPoint drop = viewRect.CenterPoint();
  nv::test::Drag(grab, drop, 6);
  Pump(app_);
  ASSERT_TRUE(bar.IsFloating());
  auto* mini = dynamic_cast<CMiniDockFrameWnd*>(bar.GetParentFrame());
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->IsWindowVisible());
  EXPECT_EQ(::GetWindow(mini->m_hWnd, GW_OWNER), frame_->m_hWnd);
  CRect barRect;
  bar.GetWindowRect(&barRect);
  EXPECT_TRUE(barRect.PtInRect(ScreenCenter(&bar, ButtonRect(bar, 0))));
  EXPECT_EQ(Text(mini), "Standard");
  HWND miniWindow = mini->m_hWnd;
  // The pane grew into the room the bar left.
  CRect client, view;
  frame_->GetClientRect(&client);
  View()->GetWindowRect(&view);
  frame_->ScreenToClient(&view);
  EXPECT_EQ(view.top, 0);
  // The floating bar still runs its commands against the frame.
  CPoint c = ScreenCenter(&bar, ButtonRect(bar, ID_EDIT_C));
  nv::test::Click(c.x, c.y);
  Pump(app_);
  EXPECT_EQ(g_log, std::vector<std::string>{"view:C"});

  // Back by the separator onto the top edge of the frame.
  grab = ScreenCenter(&bar, ButtonRect(bar, 0));
  CPoint top(client.CenterPoint().x, 4);
  frame_->ClientToScreen(&top);
  nv::test::Drag(grab, top, 6);
  Pump(app_);
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_EQ(bar.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
  EXPECT_FALSE(::IsWindow(miniWindow));  // the empty floating frame went
  View()->GetWindowRect(&view);
  frame_->ScreenToClient(&view);
  EXPECT_GT(view.top, 0);
}

TEST_F(SdiProgram, BarStateRoundTripsThroughTheProfile) {
  app_.SetRegistryKey("Norvale Tests");
  CToolBar& bar = frame_->m_toolbar;
  frame_->FloatControlBar(&bar, CPoint(300, 200));
  frame_->ShowControlBar(&frame_->m_status, FALSE, FALSE);
  frame_->SaveBarState("BarState");
  EXPECT_GT(app_.GetProfileInt("BarState-Summary", "Bars", 0), 0u);

  // Everything back to where it started, then the saved state again.
  frame_->DockControlBar(&bar);
  frame_->ShowControlBar(&frame_->m_status, TRUE, FALSE);
  ASSERT_FALSE(bar.IsFloating());
  frame_->LoadBarState("BarState");
  ASSERT_TRUE(bar.IsFloating());
  CRect mini;
  bar.GetParentFrame()->GetWindowRect(&mini);
  EXPECT_EQ(mini.TopLeft(), CPoint(300, 200));
  EXPECT_FALSE(frame_->m_status.IsWindowVisible());

  // Docked again and saved: the dock bar keeps the bar.
  frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM);
  frame_->ShowControlBar(&frame_->m_status, TRUE, FALSE);
  frame_->SaveBarState("BarState");
  frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  frame_->LoadBarState("BarState");
  EXPECT_EQ(bar.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_TRUE(frame_->m_status.IsWindowVisible());

  // A damaged profile loads what it can and leaves the rest alone.
  app_.WriteProfileInt("Broken-Summary", "Bars", 1000);
  app_.WriteProfileInt("Broken-Bar0", "BarID", 0xE7FF);  // no such bar
  frame_->LoadBarState("Broken");
  EXPECT_EQ(bar.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_BOTTOM);
  frame_->LoadBarState("NeverSaved");
  EXPECT_TRUE(frame_->m_status.IsWindowVisible());
}

TEST_F(SdiProgram, HelpModeAndBarDragsEndOnEscapeAndPassAQuitOn) {
  frame_->MoveWindow(0, 0, 500, 400);
  Pump(app_);
  auto quitWaiting = [] {
    MSG msg;
    bool quit = false;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
    return quit;
  };
  // A click names the window under it: its help context comes back.
  CRect view;
  View()->GetWindowRect(&view);
  nv::test::Click(view.CenterPoint().x, view.CenterPoint().y);
  DWORD context = 0;
  EXPECT_TRUE(frame_->EnterHelpMode(&context));
  EXPECT_EQ(context, static_cast<DWORD>(0x20000 + IDR_NOTES));
  EXPECT_FALSE(frame_->m_bHelpMode);
  // Escape ends it with nothing picked.
  nv::test::Key(VK_ESCAPE);
  EXPECT_FALSE(frame_->EnterHelpMode(&context));
  Pump(app_);
  // A quit under the help loop ends it and is there for the loop outside.
  ::PostQuitMessage(3);
  EXPECT_FALSE(frame_->EnterHelpMode(&context));
  EXPECT_TRUE(quitWaiting());

  // The same for a bar drag: the bar stays where it was.
  CToolBar& bar = frame_->m_toolbar;
  CRect before;
  bar.GetWindowRect(&before);
  ::PostQuitMessage(3);
  bar.m_pDockContext->StartDrag(before.TopLeft());
  EXPECT_TRUE(quitWaiting());
  nv::test::Key(VK_ESCAPE);
  bar.m_pDockContext->StartDrag(before.TopLeft());
  Pump(app_);
  EXPECT_FALSE(bar.IsFloating());
  CRect after;
  bar.GetWindowRect(&after);
  EXPECT_EQ(after, before);
}

TEST_F(SdiProgram, DialogBarUpdatesItsControlsLikeAnyBar) {
  NvRegisterControlClasses();
  CDialogBar bar;
  ASSERT_TRUE(bar.Create(frame_, IDD_NOTEBAR, WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR));
  EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(CControlBar)));
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  EXPECT_EQ(frame_->GetControlBar(AFX_IDW_DIALOGBAR), &bar);
  app_.OnIdle(0);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar.m_hWnd, ID_EDIT_C)));   // the view handles it
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(bar.m_hWnd, ID_EDIT_B)));  // nobody does
  frame_->RecalcLayout();
  CRect r, view;
  bar.GetWindowRect(&r);
  View()->GetWindowRect(&view);
  EXPECT_GE(view.top, r.bottom);
  bar.DestroyWindow();
  EXPECT_EQ(frame_->GetControlBar(AFX_IDW_DIALOGBAR), nullptr);
}

// ============================================================ MDI program
class MdiProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_takers.clear();
    g_disablers.clear();
    frame_ = new CWorkbench;
    ASSERT_TRUE(frame_->LoadFrame(IDR_WORKBENCH));
    app_.m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    defaultMenu_ = ::GetMenu(frame_->m_hWnd);
    app_.AddDocTemplate(new CSheetTemplate);
    Pump(app_);
  }
  void TearDown() override {
    if (app_.m_pMainWnd) {
      POSITION pos = app_.GetFirstDocTemplatePosition();
      CDocTemplate* t = app_.GetNextDocTemplate(pos);
      POSITION d = t->GetFirstDocPosition();
      while (d) t->GetNextDoc(d)->SetModifiedFlag(FALSE);
      app_.m_pMainWnd->SendMessage(WM_CLOSE);
    }
    Pump(app_);
    app_.NvDeleteDocManager();
  }
  CSheetChild* Active() { return dynamic_cast<CSheetChild*>(frame_->MDIGetActive()); }
  std::vector<std::string> WindowList() {
    std::vector<std::string> out;
    HMENU window = frame_->GetWindowMenuPopup(::GetMenu(frame_->m_hWnd));
    for (int i = 0; window && i < ::GetMenuItemCount(window); ++i) {
      UINT id = ::GetMenuItemID(window, i);
      if (id < AFX_IDM_FIRST_MDICHILD) continue;
      char text[128] = {0};
      ::GetMenuString(window, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
      bool checked = ::GetMenuState(window, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
      char line[160];
      snprintf(line, sizeof(line), "%04X %s%s", id, text, checked ? " *" : "");
      out.push_back(line);
    }
    return out;
  }

  CTestApp app_;
  CWorkbench* frame_ = nullptr;
  HMENU defaultMenu_ = nullptr;
  nv::test::TempDir dir_;
};

TEST_F(MdiProgram, CommandsGoThroughTheActiveChildFirst) {
  app_.OnFileNew();
  app_.OnFileNew();
  ExpectRoutes(frame_, true);
}

TEST_F(MdiProgram, TwoChildrenTheirMenusTitlesAndTheWindowList) {
  EXPECT_EQ(Text(frame_), "Workbench");
  app_.OnFileNew();
  CSheetChild* first = Active();
  ASSERT_NE(first, nullptr);
  app_.OnFileNew();
  CSheetChild* second = Active();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  EXPECT_EQ(Text(first), "Sheet1");
  EXPECT_EQ(Text(second), "Sheet2");
  EXPECT_EQ(Text(frame_), "Workbench - Sheet2");

  // While a child is active the frame shows its template's menu.
  auto* t = dynamic_cast<CMultiDocTemplate*>(first->GetActiveDocument()->GetDocTemplate());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), t->m_hMenuShared);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"FF00 &1 Sheet1", "FF01 &2 Sheet2 *"}));

  // The Window menu's entry activates its child.
  frame_->SendMessage(WM_COMMAND, AFX_IDM_FIRST_MDICHILD, 0);
  EXPECT_EQ(Active(), first);
  EXPECT_EQ(Text(frame_), "Workbench - Sheet1");
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"FF00 &1 Sheet1 *", "FF01 &2 Sheet2"}));

  // Closing one renumbers the rest; closing the last brings the frame's own
  // menu back, and the template's menu survives for the next child.
  first->SendMessage(WM_CLOSE);
  EXPECT_EQ(Active(), second);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"FF00 &1 Sheet2 *"}));
  second->SendMessage(WM_CLOSE);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), defaultMenu_);
  EXPECT_TRUE(::IsMenu(t->m_hMenuShared));
  EXPECT_EQ(app_.GetOpenDocumentCount(), 0);
  EXPECT_EQ(Text(frame_), "Workbench");
}

TEST_F(MdiProgram, PastNineChildrenTheListEndsInMoreWindows) {
  for (int i = 0; i < 10; ++i) app_.OnFileNew();
  std::vector<std::string> list = WindowList();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[8], "FF08 &9 Sheet9");
  EXPECT_EQ(list[9], "FF09 &More Windows...");
}

TEST_F(MdiProgram, MaximizedStatePassesToTheNextActiveChild) {
  app_.OnFileNew();
  CSheetChild* first = Active();
  frame_->MDIMaximize(first);
  BOOL maximized = FALSE;
  EXPECT_EQ(frame_->MDIGetActive(&maximized), first);
  EXPECT_TRUE(maximized);
  // The child's client area covers the MDI client's; its borders lie outside.
  CRect inside, client;
  first->GetClientRect(inside);
  first->ClientToScreen(inside);
  ::GetClientRect(frame_->m_hWndMDIClient, client);
  ::MapWindowPoints(frame_->m_hWndMDIClient, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_TRUE(inside == client);
  app_.OnFileNew();
  CSheetChild* second = Active();
  EXPECT_TRUE(second->IsZoomed());
  EXPECT_FALSE(first->IsZoomed());
  frame_->MDINext();
  EXPECT_EQ(Active(), first);
  EXPECT_TRUE(first->IsZoomed());
  frame_->MDIRestore(first);
  frame_->MDIGetActive(&maximized);
  EXPECT_FALSE(maximized);
}

TEST_F(MdiProgram, ChildKeysBeforeFrameKeysAndSaveGoesToTheActiveDocument) {
  app_.OnFileNew();
  app_.OnFileNew();
  CSheetChild* second = Active();
  CNoteView* view = dynamic_cast<CNoteView*>(second->GetActiveView());
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  nv::test::Key(VK_F6);  // in both tables: the child's wins
  nv::test::Key(VK_F5);  // only the frame's
  Pump(app_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:childkey", "frame:key"}));

  auto* doc = dynamic_cast<CNoteDoc*>(second->GetActiveDocument());
  doc->m_text = "cells";
  doc->SetModifiedFlag();
  std::string path = dir_ / "book.sht";
  {
    nv::test::ScriptedCommonDialogs dialogs({Type(path)});
    Command(frame_, ID_FILE_SAVE);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].file, "Sheet2.sht");
    EXPECT_EQ(dialogs.Requests()[0].filters, (std::vector<std::string>{"Sheet Files (*.sht)", "All Files (*.*)"}));
  }
  EXPECT_EQ(doc->GetTitle(), "book.sht");
  EXPECT_EQ(Text(second), "book.sht");
  EXPECT_EQ(Text(frame_), "Workbench - book.sht");
  EXPECT_NE(ReadFile(path).find("cells"), std::string::npos);

  // Opening the same file again brings its window forward instead of a copy.
  frame_->MDINext();
  ASSERT_NE(Active(), second);
  EXPECT_EQ(app_.OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(Active(), second);
  EXPECT_EQ(app_.GetOpenDocumentCount(), 2);
}

TEST_F(MdiProgram, ClosingTheMainFrameAsksForEachChangedDocument) {
  app_.OnFileNew();
  app_.OnFileNew();
  POSITION pos = app_.GetFirstDocTemplatePosition();
  CDocTemplate* t = app_.GetNextDocTemplate(pos);
  POSITION d = t->GetFirstDocPosition();
  while (d) t->GetNextDoc(d)->SetModifiedFlag();
  {
    // The first answer is No, the second Cancel: the program stays.
    nv::test::ScriptedMessageBoxes boxes({IDNO, IDCANCEL});
    frame_->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.Count(), 2u);
  }
  EXPECT_EQ(app_.m_pMainWnd, frame_);
  EXPECT_EQ(app_.GetOpenDocumentCount(), 2);
  {
    nv::test::ScriptedMessageBoxes boxes({IDNO, IDNO});
    frame_->SendMessage(WM_CLOSE);
  }
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(app_.GetOpenDocumentCount(), 0);
}

// Mini frames follow their owner's activation when they ask to.
TEST(MiniFrame, SyncActivePalettesHearTheirFrame) {
  CTestApp app;
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Owner"));
  frame->ShowWindow(SW_SHOW);
  struct Palette : CMiniFrameWnd {
    std::vector<WPARAM> got;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_FLOATSTATUS) got.push_back(wp);
      return CMiniFrameWnd::WindowProc(msg, wp, lp);
    }
  };
  auto* synced = new Palette;
  auto* plain = new Palette;
  ASSERT_TRUE(synced->CreateEx(0, nullptr, "Synced", WS_POPUP | WS_CAPTION | MFS_SYNCACTIVE, CRect(0, 0, 80, 60), frame));
  ASSERT_TRUE(plain->CreateEx(0, nullptr, "Plain", WS_POPUP | WS_CAPTION, CRect(0, 0, 80, 60), frame));
  EXPECT_EQ(synced->m_dwMiniStyle, static_cast<DWORD>(MFS_SYNCACTIVE));
  EXPECT_NE(synced->GetExStyle() & WS_EX_TOOLWINDOW, 0u);
  synced->ShowWindow(SW_SHOWNA);

  frame->EnableWindow(FALSE);
  frame->EnableWindow(TRUE);
  frame->ShowWindow(SW_HIDE);
  EXPECT_FALSE(synced->IsWindowVisible());
  frame->ShowWindow(SW_SHOW);
  EXPECT_TRUE(synced->IsWindowVisible());
  for (Palette* p : {synced, plain}) {
    EXPECT_NE(std::find(p->got.begin(), p->got.end(), static_cast<WPARAM>(FS_DISABLE)), p->got.end());
    EXPECT_NE(std::find(p->got.begin(), p->got.end(), static_cast<WPARAM>(FS_ENABLE)), p->got.end());
  }
  EXPECT_EQ(synced->SendMessage(WM_FLOATSTATUS, FS_SYNCACTIVE), TRUE);
  EXPECT_EQ(plain->SendMessage(WM_FLOATSTATUS, FS_SYNCACTIVE), FALSE);

  // Modal state stills the frame and its palettes, and gives back only what
  // it took.
  plain->EnableWindow(FALSE);
  frame->BeginModalState();
  frame->BeginModalState();
  EXPECT_FALSE(frame->IsWindowEnabled());
  EXPECT_FALSE(synced->IsWindowEnabled());
  frame->EndModalState();
  EXPECT_FALSE(frame->IsWindowEnabled());
  frame->EndModalState();
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_TRUE(synced->IsWindowEnabled());
  EXPECT_FALSE(plain->IsWindowEnabled());

  frame->DestroyWindow();  // owned palettes go with it; every object deletes itself
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A frame and its synchronised palettes show one activation: both captions
// lit while either has it, both dark once it went anywhere else (another
// window, another program), and lit again when it comes back to a palette.
TEST(MiniFrame, FrameAndSyncedPaletteLightAndDarkenTogether) {
  CTestApp app;
  struct Frame : CFrameWnd {
    BOOL lit = FALSE;  // as the caption was last drawn
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_NCACTIVATE) lit = wp != 0;
      return CFrameWnd::DefWindowProc(msg, wp, lp);
    }
  };
  // A palette whose caption follows its frame's activation, told through
  // WM_FLOATSTATUS; its own WM_NCACTIVATE changes nothing.
  struct Palette : CWnd {
    BOOL lit = FALSE;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_FLOATSTATUS) {
        if (wp & FS_ACTIVATE) lit = TRUE;
        if (wp & FS_DEACTIVATE) lit = FALSE;
        return (wp & FS_SYNCACTIVE) != 0;
      }
      if (msg == WM_NCACTIVATE) return TRUE;
      return CWnd::WindowProc(msg, wp, lp);
    }
  };
  auto* frame = new Frame;
  ASSERT_TRUE(frame->Create(nullptr, "Owner"));
  frame->ShowWindow(SW_SHOW);
  Palette palette;
  ASSERT_TRUE(palette.CreateEx(0, "STATIC", "Palette", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 80, 60,
                               frame->GetSafeHwnd(), 0));
  CWnd other;  // a window of the same program that is no palette of the frame's
  ASSERT_TRUE(other.CreateEx(0, "STATIC", "Other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 0, 80, 60, nullptr, 0));

  struct Step {
    const char* what;
    HWND activate;
    BOOL lit;
  };
  const Step steps[] = {
      {"the frame", frame->GetSafeHwnd(), TRUE},
      {"the palette, from the frame", palette.GetSafeHwnd(), TRUE},
      {"nothing of the program's, from the palette", nullptr, FALSE},
      {"the palette, from nothing", palette.GetSafeHwnd(), TRUE},
      {"another window, from the palette", other.GetSafeHwnd(), FALSE},
      {"the frame, from the other window", frame->GetSafeHwnd(), TRUE},
      {"the other window, from the frame", other.GetSafeHwnd(), FALSE},
      {"the palette, from the other window", palette.GetSafeHwnd(), TRUE},
      {"the frame, from the palette", frame->GetSafeHwnd(), TRUE},
      {"nothing, from the frame", nullptr, FALSE},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ::SetActiveWindow(step.activate);
    EXPECT_EQ(::GetActiveWindow(), step.activate);
    EXPECT_EQ(frame->lit, step.lit) << "the frame's caption";
    EXPECT_EQ(palette.lit, step.lit) << "the palette's caption";
  }

  other.DestroyWindow();
  palette.DestroyWindow();
  frame->DestroyWindow();
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A frame whose creation fails stays with its creator, who deletes it once.
class CRefusingFrame : public CFrameWnd {
 public:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    CFrameWnd::OnCreate(lpcs);
    return -1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRefusingFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(MdiFrameDefaults, SystemCommandsReachTheMaximizedChild) {
  auto* frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
  auto* child = new CMDIChildWnd;
  ASSERT_TRUE(child->Create(nullptr, "child", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 300, 200),
                            frame));
  frame->MDIMaximize(child);
  ASSERT_TRUE(::IsZoomed(child->GetSafeHwnd()));
  // The command of the child's system menu, shown on the frame's menu.
  frame->SendMessage(WM_COMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(::IsZoomed(child->GetSafeHwnd()));
  // Not maximized: the frame keeps such a command.
  const HWND hwnd = child->GetSafeHwnd();
  frame->SendMessage(WM_COMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(::IsWindow(hwnd));
  frame->DestroyWindow();
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(FrameCreation, AFailedFrameIsDeletedOnceByItsCreator) {
  auto* frame = new CRefusingFrame;
  EXPECT_FALSE(frame->LoadFrame(IDR_NOTES));
  EXPECT_EQ(frame->m_hWnd, nullptr);
  delete frame;  // AddressSanitizer reports a second delete
}

}  // namespace

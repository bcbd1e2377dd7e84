// Window objects and their maps: routing of each entry kind, reflection,
// self-deleting and self-destroying windows, objects whose creation failed,
// handles that died under their wrappers, the pump and the modal loop.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <mfc.h>
#include <win/displaytest.h>

#include <string>
#include <vector>

namespace {

// Gives all the tests one private world: a temporary folder for session and registry, and a
// headless 800 by 600 display set up before the first test runs. Against it the tests send
// messages to small window classes whose handlers append to g_log or keep their own records, then
// compare order and results. Others check who deletes a window object, what wrappers answer once
// their handle has died, and how nested message loops end. g_log is shared by the whole program,
// so a test that reads it clears it first.
class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/nvmfcwnd-XXXXXX";
    // mkdtemp fills in the X's of the local array and returns that same array, so the path is
    // copied into root_ for TearDown.
    root_ = mkdtemp(tmpl);
    // The variables are set before UseHeadless and the class registration, so whatever those read
    // from the environment already points into the temporary folder.
    setenv("NORVALE_SESSION", (root_ + "/session").c_str(), 1);
    setenv("NORVALE_REGISTRY", (root_ + "/registry.db").c_str(), 1);
    setenv("NORVALE_DISPLAY", "headless", 1);
    ASSERT_TRUE(nv::test::UseHeadless(800, 600));
    NvRegisterControlClasses();
  }
  void TearDown() override {
    // The single quotes keep the path one shell word; the template holds no quote that could end
    // them early.
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root_.c_str());
  }

 private:
  std::string root_;
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Env);

// The trace that handlers write to, in call order. It is global so that handlers of different
// window objects, and of a thread object, interleave in one list.
std::vector<std::string> g_log;

constexpr UINT ID_CHILD = 100, ID_PLAIN = 101;
// ID_RANGE_A to ID_RANGE_B is inclusive at both ends. ID_OFF has both a command handler and an
// update handler that disables it; ID_NONE appears in no map.
constexpr UINT ID_CMD = 200, ID_EX = 201, ID_RANGE_A = 210, ID_RANGE_B = 219, ID_OFF = 230, ID_NONE = 231;
constexpr UINT NM_PING = 0xFFF0u;
// The number of a registered message is known only at run time, so the map names this variable
// through ON_REGISTERED_MESSAGE instead of a constant.
UINT g_registered = RegisterWindowMessage("NvMfcTestRegistered");

// A control object: reflected notifications come here before the parent.
class CReflecting : public CWnd {
 public:
  // TRUE makes the reflected click count as not handled, which lets the parent's own BN_CLICKED
  // entry run.
  BOOL declineClick = FALSE;

 protected:
  // An EX handler answers whether it took the notification, hence the negation: declineClick FALSE
  // returns TRUE and routing stops at the child.
  afx_msg BOOL OnReflectClick() {
    g_log.push_back("child:reflect-click");
    return !declineClick;
  }
  // Answers 7 where the parent's OnPing answers 9, so the result alone shows which of the two
  // handled the notification.
  afx_msg void OnReflectPing(NMHDR*, LRESULT* r) {
    g_log.push_back("child:reflect-ping");
    *r = 7;
  }
  DECLARE_MESSAGE_MAP()
};
// The click uses the EX form because it must be able to decline. The ping uses the plain form,
// whose handler returns nothing, so running it ends the routing.
BEGIN_MESSAGE_MAP(CReflecting, CWnd)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectClick)
  ON_NOTIFY_REFLECT(NM_PING, OnReflectPing)
END_MESSAGE_MAP()

class CBaseRecorder : public CWnd {
 protected:
  // Reached when CRecorder::OnEx, mapped to the same id, returns FALSE.
  afx_msg void OnBaseEx() { g_log.push_back("base:ex"); }
  // CRecorder maps WM_SIZE as well, so "base:size" in a log would mean that the search went past
  // the derived entry.
  afx_msg void OnBaseSize(UINT, int cx, int) { g_log.push_back("base:size " + std::to_string(cx)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseRecorder, CWnd)
  ON_COMMAND(ID_EX, OnBaseEx)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CRecorder : public CBaseRecorder {
 public:
  // FALSE sends ID_EX on to the base class map; TRUE would end the routing in OnEx.
  BOOL exResult = FALSE;

 protected:
  afx_msg void OnCmd() { g_log.push_back("cmd"); }
  afx_msg BOOL OnEx(UINT id) {
    g_log.push_back("ex " + std::to_string(id));
    return exResult;
  }
  afx_msg void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
  // Command routing asks this update handler before it runs OnOff, so a disabled command is
  // dropped even when it is sent directly.
  afx_msg void OnUpdateOff(CCmdUI* p) { p->Enable(FALSE); }
  // Its text must not turn up in any log; if it does, a disabled command was run.
  afx_msg void OnOff() { g_log.push_back("off ran"); }
  // Mapped for both buttons, so the same entry serves the child with an object and the one
  // without.
  afx_msg void OnChildClicked() { g_log.push_back("parent:clicked"); }
  afx_msg void OnPing(NMHDR* nm, LRESULT* r) {
    g_log.push_back("parent:ping " + std::to_string(nm->idFrom));
    *r = 9;
  }
  afx_msg LRESULT OnRegistered(WPARAM wp, LPARAM) {
    g_log.push_back("registered " + std::to_string(wp));
    return 42;
  }
  // Writes no log: the returned sum, 2 + 3 = 5 in the table, proves that both parameters arrived
  // intact.
  afx_msg LRESULT OnUser(WPARAM wp, LPARAM lp) { return static_cast<LRESULT>(wp + lp); }
  afx_msg void OnSize(UINT, int cx, int) { g_log.push_back("derived:size " + std::to_string(cx)); }
  afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM) {
    g_log.push_back("idle-update");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// This table is searched before CBaseRecorder's. A plain match such as ON_WM_SIZE ends the search,
// while an EX handler that returns FALSE lets it go on to the base table.
BEGIN_MESSAGE_MAP(CRecorder, CBaseRecorder)
  ON_COMMAND(ID_CMD, OnCmd)
  ON_COMMAND_EX(ID_EX, OnEx)
  ON_COMMAND_RANGE(ID_RANGE_A, ID_RANGE_B, OnRange)
  ON_UPDATE_COMMAND_UI(ID_OFF, OnUpdateOff)
  ON_COMMAND(ID_OFF, OnOff)
  ON_BN_CLICKED(ID_CHILD, OnChildClicked)
  ON_BN_CLICKED(ID_PLAIN, OnChildClicked)
  ON_NOTIFY(NM_PING, ID_CHILD, OnPing)
  ON_NOTIFY(NM_PING, ID_PLAIN, OnPing)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_MESSAGE(WM_USER + 5, OnUser)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
  ON_WM_SIZE()
END_MESSAGE_MAP()

struct Fixture : ::testing::Test {
  CRecorder parent;
  CReflecting child;
  // A bare handle with no permanent object, the counterpart to `child`: nothing can be reflected
  // to it, so its notifications go straight to the parent.
  HWND plain = nullptr;
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    // Created through the plain API and attached afterwards, so it stays a real BUTTON. For a
    // child window the menu argument carries the control id.
    HWND h = CreateWindowEx(0, "BUTTON", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent.m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_CHILD)), nullptr, nullptr);
    ASSERT_TRUE(child.SubclassWindow(h));
    plain = CreateWindowEx(0, "BUTTON", "plain", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, parent.m_hWnd,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_PLAIN)), nullptr, nullptr);
    // Creation itself can send messages such as WM_SIZE that the recorder logs; the second clear
    // leaves each test an empty trace.
    g_log.clear();
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp failed, so the window may not exist. Destroying
    // the parent takes both buttons with it.
    if (parent.m_hWnd) parent.DestroyWindow();
    AfxDeleteTempMaps();
  }
  LRESULT Notify(HWND from, UINT id) {
    // The structure can live on the stack because SendMessage returns only after the handlers have
    // run; the value they stored through the result pointer is what comes back.
    NMHDR nm{from, id, NM_PING};
    return parent.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
  }
};

TEST_F(Fixture, EachEntryKindRoutesAsTheTableSays) {
  struct Case {
    const char* what;
    std::function<LRESULT()> send;
    std::vector<std::string> log;
    LRESULT result;
  };
  // Each case is sent when its lambda is called, not while the table is built. For WM_COMMAND a
  // result of 1 means the command was consumed, which includes a disabled one, and 0 that no entry
  // matched. ID_RANGE_A + 3 is 210 + 3, hence "range 213".
  std::vector<Case> cases = {
      {"menu command", [&] { return parent.SendMessage(WM_COMMAND, ID_CMD); }, {"cmd"}, 1},
      {"command in a range", [&] { return parent.SendMessage(WM_COMMAND, ID_RANGE_A + 3); }, {"range 213"}, 1},
      {"range's last id", [&] { return parent.SendMessage(WM_COMMAND, ID_RANGE_B); }, {"range 219"}, 1},
      {"EX declining goes on to the base class", [&] { return parent.SendMessage(WM_COMMAND, ID_EX); },
       {"ex 201", "base:ex"}, 1},
      {"disabled command is dropped", [&] { return parent.SendMessage(WM_COMMAND, ID_OFF); }, {}, 1},
      {"unmapped command", [&] { return parent.SendMessage(WM_COMMAND, ID_NONE); }, {}, 0},
      {"reflection comes first, EX FALSE lets the parent have it",
       [&] {
         // Set inside the lambda so that it takes effect for this send; the next case sets it
         // back, so neither depends on what ran before.
         child.declineClick = TRUE;
         return parent.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CHILD, BN_CLICKED), reinterpret_cast<LPARAM>(child.m_hWnd));
       },
       {"child:reflect-click", "parent:clicked"}, 1},
      {"reflection taken stops there",
       [&] {
         child.declineClick = FALSE;
         return parent.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CHILD, BN_CLICKED), reinterpret_cast<LPARAM>(child.m_hWnd));
       },
       {"child:reflect-click"}, 1},
      {"control without an object", [&] {
         return parent.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PLAIN, BN_CLICKED), reinterpret_cast<LPARAM>(plain));
       },
       {"parent:clicked"}, 1},
      {"notify reflected", [&] { return Notify(child.m_hWnd, ID_CHILD); }, {"child:reflect-ping"}, 7},
      {"notify to the parent", [&] { return Notify(plain, ID_PLAIN); }, {"parent:ping 101"}, 9},
      {"registered message", [&] { return parent.SendMessage(g_registered, 3); }, {"registered 3"}, 42},
      {"ON_MESSAGE", [&] { return parent.SendMessage(WM_USER + 5, 2, 3); }, {}, 5},
      {"derived entry hides the base's", [&] { return parent.SendMessage(WM_SIZE, 0, MAKELPARAM(77, 10)); },
       {"derived:size 77"}, 0},
  };
  for (auto& c : cases) {
    g_log.clear();
    // The message is sent before either check, and EXPECT is used, so one failing entry is
    // reported by its label and the rest of the table still runs.
    LRESULT r = c.send();
    EXPECT_EQ(g_log, c.log) << c.what;
    EXPECT_EQ(r, c.result) << c.what;
  }
}

TEST_F(Fixture, UpdateDisablesItemsWithoutHandlersOnlyWhenAsked) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, ID_CMD, "Cmd");
  menu.AppendMenu(MF_STRING, ID_NONE, "None");
  menu.AppendMenu(MF_STRING, ID_OFF, "Off");
  // The second argument of DoUpdate decides the fate of items without a handler; both settings run
  // over the same menu.
  for (BOOL disable : {FALSE, TRUE}) {
    for (UINT i = 0; i < 3; ++i) {
      CCmdUI ui;
      ui.m_pMenu = &menu;
      ui.m_nIndex = i;
      ui.m_nIndexMax = 3;
      ui.m_nID = menu.GetMenuItemID(static_cast<int>(i));
      // Enables the item again first, so a grey state left by the FALSE pass cannot be mistaken
      // for the result of the TRUE pass.
      menu.EnableMenuItem(i, MF_BYPOSITION | MF_ENABLED);
      ui.DoUpdate(&parent, disable);
    }
    auto grey = [&](UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // ID_CMD has a handler but no update handler; having the handler is enough to keep it enabled
    // in both passes.
    EXPECT_FALSE(grey(ID_CMD));
    EXPECT_EQ(grey(ID_NONE), disable != FALSE);
    // OnUpdateOff disables this item itself, so the `disable` argument makes no difference to it.
    EXPECT_TRUE(grey(ID_OFF));
  }
}

TEST_F(Fixture, IdlePassUpdatesTheMainWindowAndFreesTemporaries) {
  CWinThread thread;
  thread.m_pMainWnd = &parent;
  // The idle pass updates a main window that is visible; the fixture creates it without
  // WS_VISIBLE.
  parent.ShowWindow(SW_SHOW);
  // A temporary wrapper, as the NULL answer from FromHandlePermanent below confirms. It must not
  // be used after the idle passes, which may free it.
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);
  // Pass 0 updates the command UI and asks for another pass; pass 1 has nothing further to ask for
  // and returns FALSE.
  EXPECT_TRUE(thread.OnIdle(0));
  EXPECT_EQ(g_log, std::vector<std::string>{"idle-update"});
  EXPECT_FALSE(thread.OnIdle(1));
  // Drops the borrowed pointer before TearDown destroys the window it names.
  thread.m_pMainWnd = nullptr;
}

// ------------------------------------------------------------- lifetimes
int g_postNcDestroy = 0;

// Must be allocated with new: once its window is destroyed, PostNcDestroy deletes the object. The
// count is kept outside it so that a test can still read it afterwards.
class CSelfDeleting : public CWnd {
 public:
  bool refuseCreate = false;
  bool closeOnClick = false;

 protected:
  void PostNcDestroy() override {
    ++g_postNcDestroy;
    delete this;
  }
  // Returning -1 from WM_CREATE makes CreateEx fail, so refuseCreate has to be set before that
  // call.
  afx_msg int OnCreate(LPCREATESTRUCT) { return refuseCreate ? -1 : 0; }
  afx_msg void OnLButtonUp(UINT, CPoint) {
    // Destroys and deletes itself; nothing of it may be touched afterwards.
    if (closeOnClick) DestroyWindow();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfDeleting, CWnd)
  ON_WM_CREATE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// The desktop tells top-level windows of new settings and colours: a
// top-level window passes the news on to every window inside it, at every
// depth; a child told of it alone passes nothing on.
TEST(DesktopNews, ATopLevelWindowPassesSettingsAndColoursToItsWindows) {
  struct CListener : CWnd {
    std::vector<UINT> heard;
    // Listens in WindowProc, ahead of any message map, and still calls the base, whose handling is
    // what passes the news on.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_SETTINGCHANGE || m == WM_SYSCOLORCHANGE) heard.push_back(m);
      return CWnd::WindowProc(m, w, l);
    }
  } top, child, grandchild, sibling;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 100, 100), &top, 1));
  ASSERT_TRUE(grandchild.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &child, 2));
  ASSERT_TRUE(sibling.CreateEx(0, nullptr, "", WS_CHILD, CRect(100, 0, 200, 100), &top, 3));
  for (UINT news : {static_cast<UINT>(WM_SETTINGCHANGE), static_cast<UINT>(WM_SYSCOLORCHANGE)}) {
    for (CListener* w : {&top, &child, &grandchild, &sibling}) w->heard.clear();
    top.SendMessage(news, 0, 0);
    // Comparing with a list of one also catches a window that hears the same news twice.
    for (CListener* w : {&top, &child, &grandchild, &sibling}) EXPECT_EQ(w->heard, std::vector<UINT>{news}) << news;
    for (CListener* w : {&top, &child, &grandchild, &sibling}) w->heard.clear();
    child.SendMessage(news, 0, 0);
    EXPECT_EQ(child.heard, std::vector<UINT>{news});
    EXPECT_TRUE(grandchild.heard.empty()) << "a child passed the news on";
    EXPECT_TRUE(top.heard.empty());
  }
  top.DestroyWindow();
}

// Callers keep the answered class name in a static: it must still name its
// own class after other classes were registered.
TEST(WindowClasses, ARegisteredNameStaysItsOwn) {
  const LPCSTR plain = AfxRegisterWndClass(0);
  // Copies the characters, while `plain` keeps the pointer. If names shared one reused buffer, the
  // next registration would change what `plain` reads and the two would differ.
  const std::string kept = plain;
  const LPCSTR other = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_CROSS));
  EXPECT_NE(std::string(other), kept);
  EXPECT_EQ(std::string(plain), kept);
  // Compares the pointers, not the text: the same combination must give back the very same string.
  EXPECT_EQ(AfxRegisterWndClass(0), plain) << "the same combination answers the same name";
  WNDCLASS wc{};
  EXPECT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), plain, &wc));
  EXPECT_EQ(wc.hCursor, nullptr);
}

TEST(Lifetime, WindowDestroyedInItsOwnHandlerDeletesItselfOnce) {
  g_postNcDestroy = 0;
  auto* w = new CSelfDeleting;
  w->closeOnClick = true;
  ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  // The handle is saved because `w` is already deleted when SendMessage returns.
  HWND h = w->m_hWnd;
  SendMessage(h, WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(g_postNcDestroy, 1);
}

TEST(Lifetime, ObjectWhoseCreationFailedBelongsToItsCreator) {
  g_postNcDestroy = 0;
  auto* w = new CSelfDeleting;
  w->refuseCreate = true;
  // The count must stay 0 here: had PostNcDestroy run, the object would be gone, and both the
  // m_hWnd check and the delete below would touch freed memory.
  EXPECT_FALSE(w->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_EQ(g_postNcDestroy, 0);
  EXPECT_EQ(w->m_hWnd, nullptr);
  delete w;  // the only delete: ASan reports a second one
}

TEST(Lifetime, DeletingAnObjectWithALiveWindowDestroysItWithoutPostNcDestroy) {
  g_postNcDestroy = 0;
  auto* w = new CSelfDeleting;
  ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  HWND h = w->m_hWnd;
  // The window is destroyed from the CWnd destructor. By then the object is no longer a
  // CSelfDeleting, so its PostNcDestroy override cannot be reached and no second delete follows.
  delete w;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(g_postNcDestroy, 0);
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);
}

TEST(Lifetime, ObjectSeesTheFirstMessageOfItsWindow) {
  struct CFirst : CWnd {
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      seen.push_back(m);
      return CWnd::WindowProc(m, w, l);
    }
  } w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  ASSERT_FALSE(w.seen.empty());
  // An overlapped window may be asked for its size limits before WM_NCCREATE, so either can come
  // first. Seeing it proves that the object was attached while CreateEx was still running.
  EXPECT_TRUE(w.seen.front() == WM_GETMINMAXINFO || w.seen.front() == WM_NCCREATE);
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  w.DestroyWindow();
  EXPECT_EQ(w.m_hWnd, nullptr);
}

// ------------------------------------------------------- dead handles
TEST(DeadHandles, FromHandleGivesNullAndWrappersAnswerFalse) {
  HWND h = CreateWindowEx(0, "BUTTON", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  DestroyWindow(h);
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);

  // A window's menu goes with the window; its owner's wrapper then fails.
  CMenu owned;
  ASSERT_TRUE(owned.CreateMenu());
  owned.AppendMenu(MF_STRING, 1, "x");
  HWND w = CreateWindowEx(0, "BUTTON", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SetMenu(w, owned));
  HMENU hm = owned.m_hMenu;
  DestroyWindow(w);
  // Both outcomes are accepted: the menu died with the window, or it outlived it and its wrapper
  // can still destroy it. Either way the wrapper must end up without a handle.
  if (!IsMenu(hm)) {
    EXPECT_EQ(CMenu::FromHandle(hm), nullptr);
    EXPECT_FALSE(owned.DestroyMenu());
  } else {
    EXPECT_TRUE(owned.DestroyMenu());
    EXPECT_EQ(CMenu::FromHandle(hm), nullptr);
  }
  EXPECT_EQ(owned.m_hMenu, nullptr);

  CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ hp = pen.m_hObject;
  // The pen object is the permanent wrapper of its handle, so the lookup returns that object and
  // not a temporary.
  EXPECT_EQ(CGdiObject::FromHandle(hp), &pen);
  ASSERT_TRUE(DeleteObject(hp));  // behind the wrapper's back
  EXPECT_EQ(CGdiObject::FromHandle(hp), nullptr);
  EXPECT_FALSE(pen.DeleteObject());
  CBrush brush(RGB(9, 9, 9));
  HBRUSH hb = brush;
  EXPECT_NE(dynamic_cast<CBrush*>(CGdiObject::FromHandle(hb)), nullptr);
  AfxDeleteTempMaps();
}

TEST(Gdi, TemporariesHaveTheKindOfTheirHandle) {
  HPEN hp = CreatePen(PS_SOLID, 1, 0);
  HBRUSH hb = CreateSolidBrush(0);
  EXPECT_NE(CPen::FromHandle(hp), nullptr);
  EXPECT_NE(CBrush::FromHandle(hb), nullptr);
  // The cast misleads the compiler but not the lookup, which goes by the real kind of the handle
  // and refuses a brush as a pen.
  EXPECT_EQ(CPen::FromHandle(reinterpret_cast<HPEN>(hb)), nullptr);
  AfxDeleteTempMaps();
  // The temporaries never owned their handles.
  EXPECT_TRUE(DeleteObject(hp));
  EXPECT_TRUE(DeleteObject(hb));
}

TEST(Gdi, DragRectDrawnTwiceLeavesThePixelsAsTheyWere) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 40;
  // A negative height stores the top row first, so pixel (x, y) is at index y * 40 + x.
  bi.bmiHeader.biHeight = -40;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(bm));
  dc.FillSolidRect(0, 0, 40, 40, RGB(10, 200, 30));
  dc.Draw3dRect(2, 2, 30, 30, RGB(255, 255, 255), RGB(0, 0, 0));
  // Snapshot of all 40 * 40 = 1600 pixels of 32 bits; the later comparisons are made against it.
  std::vector<uint32_t> before(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 1600);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 255, 255));
  // The frame starts at 2 and is 30 wide, so its last column is 2 + 30 - 1 = 31.
  EXPECT_EQ(dc.GetPixel(31, 2), RGB(0, 0, 0));  // top-right corner: second colour
  EXPECT_EQ(dc.GetPixel(2, 31), RGB(0, 0, 0));

  CRect r(5, 5, 30, 25);
  CRect moved(8, 9, 36, 33);
  // No previous rectangle is given, so this call just draws. The frame is drawn by inverting,
  // which is why the erasing calls below must repeat the same rectangle and border size.
  dc.DrawDragRect(&r, CSize(3, 3), nullptr, CSize(3, 3));
  EXPECT_NE(std::vector<uint32_t>(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 1600), before);
  dc.DrawDragRect(&moved, CSize(2, 2), &r, CSize(3, 3));  // move: erase the old, draw the new
  dc.DrawDragRect(nullptr, CSize(0, 0), &moved, CSize(2, 2));
  EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 1600), before);
  // An empty rectangle draws nothing (erasing a frame that was never shown);
  // one smaller than its borders is inverted once, every pixel inside it and
  // none outside, and drawing it again takes it away.
  auto pixels = [&] { return std::vector<uint32_t>(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 1600); };
  // `tiny` is 4 by 3 pixels, while the border asked for is 4 on each side, so opposite borders
  // would overlap and could invert a pixel twice.
  const CRect empty(0, 0, 0, 0), tiny(10, 10, 14, 13);
  dc.DrawDragRect(nullptr, CSize(4, 4), &empty, CSize(4, 4));
  EXPECT_EQ(pixels(), before);
  CBrush solid(RGB(255, 255, 255));  // inverts every pixel, where the default inverts every other
  dc.DrawDragRect(&tiny, CSize(4, 4), nullptr, CSize(4, 4), &solid, &solid);
  const std::vector<uint32_t> drawn = pixels();
  // PtInRect leaves out the right and bottom edges, so exactly x 10 to 13 and y 10 to 12 must have
  // changed, 12 pixels in all.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(drawn[y * 40 + x] != before[y * 40 + x], tiny.PtInRect(CPoint(x, y))) << x << "," << y;
  dc.DrawDragRect(nullptr, CSize(4, 4), &tiny, CSize(4, 4), &solid, &solid);
  EXPECT_EQ(pixels(), before);
  // The bitmap has to leave the device context before it can be deleted.
  dc.SelectObject(old);
  DeleteObject(bm);
}

// --------------------------------------------------------- loops and quit
class CKicked : public CWnd {
 public:
  int kicks = 0;
  int endAfter = 1;
  bool quitInstead = false;

 protected:
  afx_msg LRESULT OnKickIdle(WPARAM, LPARAM count) {
    ++kicks;
    // Tests for at least endAfter, since the loop may kick again before it notices that it was
    // told to end.
    if (kicks >= endAfter) {
      if (quitInstead) PostQuitMessage(5);
      else EndModalLoop(IDOK);
    }
    // Counts 0 and 1 ask for another pass and count 2 does not. Counting from 0, that gives three
    // kicks in one idle stretch, just enough for an endAfter of 3.
    return count < 2;  // ask for more idle passes for a while
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CKicked, CWnd)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST(Loops, ModalLoopKicksIdleAndEnds) {
  CKicked w;
  w.endAfter = 3;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_EQ(w.RunModalLoop(0), IDOK);
  EXPECT_GE(w.kicks, 3);
  w.DestroyWindow();
}

TEST(Loops, EveryNestedLoopPassesQuitOn) {
  CKicked w;
  w.quitInstead = true;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  // -1 tells the caller that a quit broke the loop, as distinct from a result given to
  // EndModalLoop.
  EXPECT_EQ(w.RunModalLoop(0), -1);
  // The quit is still there for the loop around.
  CWinThread thread;
  EXPECT_FALSE(thread.PumpMessage());
  EXPECT_EQ(thread.m_msgCur.message, static_cast<UINT>(WM_QUIT));
  // PumpMessage passed it on too; the outermost loop ends with its code.
  EXPECT_EQ(thread.Run(), 5);
  MSG m;
  // Run must have consumed the quit; one left in the queue would end the loops of later tests on
  // this thread.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  w.DestroyWindow();
}

// The pump offers each message to the thread, then to the windows from the
// target up, before dispatching it.
class CTranslating : public CWnd {
 public:
  std::string name;
  bool eat = false;
  BOOL PreTranslateMessage(MSG* m) override {
    // Logs just the test's own message, so others that pass through the pump do not disturb the
    // expected order.
    if (m->message == WM_USER + 9) g_log.push_back("pre " + name);
    return eat;
  }
};

class CThreadWithMap : public CWinThread {
 public:
  afx_msg void OnPing(WPARAM wp, LPARAM) { g_log.push_back("thread " + std::to_string(wp)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CThreadWithMap, CWinThread)
  ON_THREAD_MESSAGE(WM_USER + 9, OnPing)
END_MESSAGE_MAP()

TEST(Loops, PreTranslateWalksFromTheTargetToTheMainWindow) {
  g_log.clear();
  CThreadWithMap thread;
  CTranslating top, mid, leaf;
  top.name = "top";
  mid.name = "mid";
  leaf.name = "leaf";
  ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
  ASSERT_TRUE(mid.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
  ASSERT_TRUE(leaf.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 50), &mid, 2));
  thread.m_pMainWnd = &top;
  // Posted to the thread without a window, so it is answered from the thread's map and its wp of 4
  // shows in the log.
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 9, 4, 0);
  PostMessage(leaf.m_hWnd, WM_USER + 9, 0, 0);
  // One pump for each posted message, the thread's first and then the leaf's.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(thread.PumpMessage());
  mid.eat = true;  // a window that takes the message ends the walk
  PostMessage(leaf.m_hWnd, WM_USER + 9, 0, 0);
  ASSERT_TRUE(thread.PumpMessage());
  // The first window message climbs leaf, mid, top; the second stops at mid, so "pre top" appears
  // once.
  EXPECT_EQ(g_log, (std::vector<std::string>{"thread 4", "pre leaf", "pre mid", "pre top", "pre leaf", "pre mid"}));
  thread.m_pMainWnd = nullptr;
  top.DestroyWindow();
}

}  // namespace

// The framework's dialog: the popup-menu filter as a table against a fake
// popup, outside clicks through the thread mouse hook, accelerators, the
// stay-active bookkeeping, and backgrounds and transparent statics as pixels.
// (The program's sandbox is declared with the spin button's tests.)
#include <gtest/gtest.h>
#include <win/display.h>
#include <win/gdisurface.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <utility>
#include <vector>

#include "kitdialog.h"
#include "kitpopupmenu.h"
#include "kitmenulinks.h"
#include "kittoolbarsneeds.h"
#include "kittoolbarkit.h"

namespace {

constexpr UINT kDialog = 300;
constexpr UINT kPush = 1001, kStatic = 1002;
constexpr UINT kCommand = 40001;

// A popup that records what reaches it instead of closing.
class FakePopup : public CKitPopupMenu {
 public:
  std::vector<std::pair<UINT, WPARAM>> heard;
  BOOL inCommand = FALSE;
  HWND destroyOnClose = nullptr;

  // A window at the rectangle; the popup's own creation lays out an empty
  // menu, so the window is put back where the test wants it.
  BOOL Make(const CRect& rect) {
    if (!CWnd::CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, rect, nullptr, 0))
      return FALSE;
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  BOOL IsInCommand() override { return inCommand; }
  int Count(UINT msg) const {
    int n = 0;
    for (const auto& h : heard) n += h.first == msg;
    return n;
  }

 protected:
  void PostNcDestroy() override {}  // the test owns the object
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE || message == WM_KEYDOWN) {
      heard.emplace_back(message, wParam);
      if (message == WM_CLOSE && destroyOnClose) ::DestroyWindow(destroyOnClose);
      return 0;
    }
    return CKitPopupMenu::WindowProc(message, wParam, lParam);
  }
};

class TestDialog : public CKitDialog {
 public:
  TestDialog() : CKitDialog(kDialog) {}
  int commands = 0;

 protected:
  afx_msg void OnTestCommand() { ++commands; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CKitDialog)
  ON_COMMAND(kCommand, OnTestCommand)
END_MESSAGE_MAP()

// The application's user tools, kCommand .. kCommand + 9, as the menus
// reach them while the object lives.
class Tools : public CKitUserToolsLink {
 public:
  Tools() {
    current_ = this;
    previous_ = std::exchange(KitGetToolbarsNeeds().userToolsManager,
                              []() -> CKitUserToolsLink* { return current_; });
  }
  ~Tools() override {
    KitGetToolbarsNeeds().userToolsManager = previous_;
    current_ = nullptr;
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

  UINT GetToolsEntryCmd() const override { return 0; }
  void GetTools(CArray<UINT, UINT>& /*commands*/, CStringArray& /*labels*/) const override {}
  BOOL IsUserToolCmd(UINT id) const override { return id >= kCommand && id <= kCommand + 9; }
  BOOL InvokeTool(UINT id) override {
    if (!IsUserToolCmd(id)) return FALSE;
    ++runs;
    return TRUE;
  }
  BOOL DrawToolIcon(UINT /*id*/, CDC* /*pDC*/, const CRect& /*rect*/) const override { return FALSE; }
  BOOL CopyToolIcon(UINT /*id*/) override { return FALSE; }
  int runs = 0;

 private:
  static inline Tools* current_ = nullptr;
  CKitUserToolsLink* (*previous_)() = nullptr;
};

// A bitmap whose pixels come from a function of their place.
HBITMAP Picture(int cx, int cy, const std::function<COLORREF(int, int)>& colour) {
  uint32_t* bits = nullptr;
  HBITMAP bmp = NvGdiCreateDib32(cx, cy, &bits);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      const COLORREF c = colour(x, y);
      bits[y * cx + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bmp;
}

class KitDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dlg_.Create(kDialog));
    dlg_.SetWindowPos(nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(popup_.Make(CRect(400, 100, 500, 200)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    dlg_.SetActiveMenu(nullptr);
    if (popup_.GetSafeHwnd()) popup_.DestroyWindow();
    if (dlg_.GetSafeHwnd()) dlg_.DestroyWindow();
    CKitToolBar::SetCustomizeMode(FALSE);
    nv::test::RunUntilIdle();
  }
  COLORREF Px(int x, int y) { return nv::test::WindowPixel(dlg_.GetSafeHwnd(), x, y); }

  TestDialog dlg_;
  FakePopup popup_;
};

TEST_F(KitDialogTest, FilterTable) {
  enum Where { OnDialog, OnMenu, OnShadow, OnPush, None };
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    Where where;
    bool open, inCommand, customizing;
    BOOL result;
    int closes, keys;
  } cases[] = {
      {"Alt closes the popup", WM_SYSKEYDOWN, VK_MENU, None, true, false, false, TRUE, 1, 0},
      {"another system key passes", WM_SYSKEYDOWN, 'F', None, true, false, false, FALSE, 0, 0},
      {"system key-ups are swallowed", WM_SYSKEYUP, VK_MENU, None, true, false, false, TRUE, 0, 0},
      {"keys go to the popup", WM_KEYDOWN, VK_DOWN, None, true, false, false, TRUE, 0, 1},
      {"keys without a popup pass", WM_KEYDOWN, VK_DOWN, None, false, false, false, FALSE, 0, 0},
      {"a frame click on the menu passes", WM_NCLBUTTONDOWN, 0, OnMenu, true, false, false, FALSE, 0, 0},
      {"a click in the shadow closes", WM_NCRBUTTONDOWN, 0, OnShadow, true, false, false, TRUE, 1, 0},
      {"a click outside closes and goes on", WM_LBUTTONDOWN, 0, OnDialog, true, false, false, FALSE, 1, 0},
      {"a right click outside too", WM_RBUTTONDOWN, 0, OnDialog, true, false, false, FALSE, 1, 0},
      {"not during the popup's command", WM_RBUTTONDOWN, 0, OnDialog, true, true, false, FALSE, 0, 0},
      {"a left release always passes", WM_LBUTTONUP, 0, OnDialog, true, false, false, FALSE, 0, 0},
      {"a double click always passes", WM_LBUTTONDBLCLK, 0, OnDialog, true, false, false, FALSE, 0, 0},
      {"moves outside are swallowed", WM_MOUSEMOVE, 0, OnDialog, true, false, false, TRUE, 0, 0},
      {"moves over the menu pass", WM_MOUSEMOVE, 0, OnMenu, true, false, false, FALSE, 0, 0},
      {"moves without a popup pass", WM_MOUSEMOVE, 0, OnDialog, false, false, false, FALSE, 0, 0},
      {"other messages pass", WM_TIMER, 1, None, true, false, false, FALSE, 0, 0},
      // Last: customize mode lays every toolbar out again, the popup's bar too,
      // which resizes the popup the cases above point into.
      {"not while customizing", WM_LBUTTONDOWN, 0, OnDialog, true, false, true, FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg_.SetActiveMenu(c.open ? &popup_ : nullptr);
    popup_.heard.clear();
    popup_.inCommand = c.inCommand;
    CKitToolBar::SetCustomizeMode(c.customizing);
    MSG msg{};
    msg.message = c.message;
    msg.wParam = c.wParam;
    msg.hwnd = dlg_.GetSafeHwnd();
    CPoint screen;
    switch (c.where) {
      case OnDialog: screen = CPoint(60, 90); break;
      case OnMenu: screen = CPoint(450, 150); break;
      case OnShadow: screen = CPoint(497, 150); break;
      default: break;
    }
    const bool nonClient = c.message >= WM_NCMOUSEMOVE && c.message <= WM_NCMBUTTONDBLCLK;
    CPoint point = screen;
    if (!nonClient) {
      // Client points of the window the message is for.
      if (c.where == OnMenu) msg.hwnd = popup_.GetSafeHwnd();
      ::ScreenToClient(msg.hwnd, &point);
    }
    msg.lParam = MAKELPARAM(point.x, point.y);
    EXPECT_EQ(dlg_.m_DlgImpl.FilterDialogMessage(&msg), c.result);
    EXPECT_EQ(popup_.Count(WM_CLOSE), c.closes);
    EXPECT_EQ(popup_.Count(WM_KEYDOWN), c.keys);
  }
  CKitToolBar::SetCustomizeMode(FALSE);
  popup_.inCommand = FALSE;

  // A click whose window the closing popup takes with it is spent.
  CWnd* push = dlg_.GetDlgItem(kPush);
  popup_.destroyOnClose = push->GetSafeHwnd();
  dlg_.SetActiveMenu(&popup_);
  MSG click{push->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), 0, {0, 0}};
  EXPECT_TRUE(dlg_.m_DlgImpl.FilterDialogMessage(&click));
  EXPECT_FALSE(::IsWindow(click.hwnd));
  popup_.destroyOnClose = nullptr;
}

TEST_F(KitDialogTest, PopupsOpenedByToolbarButtons) {
  // A menu button on a plain bar window of the dialog, and one on the bar
  // of a parent popup (the popup is then a sub-menu).
  CWnd bar;
  ASSERT_TRUE(bar.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(100, 5, 200, 30), &dlg_, 77));
  CKitToolbarMenuButton button(50, nullptr, -1, "Menu");
  button.OnParentChanged(&bar);
  button.SetRect(CRect(10, 2, 40, 22));
  popup_.m_pParentButton = &button;
  dlg_.SetActiveMenu(&popup_);
  CPoint onButton(20, 10);
  bar.ClientToScreen(&onButton);
  EXPECT_TRUE(dlg_.m_DlgImpl.HandleClickOutsideMenu(onButton)) << "the click on the menu's own button is spent";
  EXPECT_EQ(popup_.Count(WM_CLOSE), 1);
  popup_.heard.clear();
  popup_.inCommand = TRUE;
  EXPECT_TRUE(dlg_.m_DlgImpl.HandleClickOutsideMenu(onButton));
  EXPECT_EQ(popup_.Count(WM_CLOSE), 0) << "not closed in the middle of its command";
  popup_.inCommand = FALSE;

  FakePopup parent;
  ASSERT_TRUE(parent.Make(CRect(300, 300, 380, 400)));
  CKitPopupMenuBar subBar;
  ASSERT_TRUE(subBar.CWnd::CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 70, 90), &parent,
                                    1));
  button.OnParentChanged(&subBar);
  CPoint onItem(20, 10);
  subBar.ClientToScreen(&onItem);
  EXPECT_TRUE(dlg_.m_DlgImpl.HandleClickOutsideMenu(onItem)) << "the parent's item that opened the sub-menu";
  EXPECT_EQ(popup_.Count(WM_CLOSE), 0);
  EXPECT_FALSE(dlg_.m_DlgImpl.HandleClickOutsideMenu(CPoint(330, 350))) << "elsewhere on the parent popup";
  EXPECT_EQ(popup_.Count(WM_CLOSE) + parent.Count(WM_CLOSE), 0);
  EXPECT_TRUE(dlg_.m_DlgImpl.HandleClickOutsideMenu(CPoint(377, 350))) << "the parent popup's shadow";
  EXPECT_EQ(parent.Count(WM_CLOSE), 1);
  EXPECT_FALSE(dlg_.m_DlgImpl.HandleClickOutsideMenu(CPoint(600, 600)));
  EXPECT_EQ(popup_.Count(WM_CLOSE), 1) << "outside both: the sub-menu closes";
  popup_.m_pParentButton = nullptr;
  dlg_.SetActiveMenu(nullptr);
  subBar.DestroyWindow();
  parent.DestroyWindow();
}

// A framework popup that sends its commands to the dialog makes itself the
// dialog's active menu while it is open, however it closes.
TEST_F(KitDialogTest, APopupSendingToTheDialogIsItsActiveMenu) {
  for (const bool closeMenu : {true, false}) {
    auto* popup = new CKitPopupMenu;
    CKitToolbarMenuButton item(kCommand, nullptr, -1, "Run");
    popup->InsertItem(item);
    popup->SetCommandWnd(&dlg_);
    ASSERT_TRUE(popup->Create(&dlg_, 100, 100, nullptr));
    EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), popup);
    EXPECT_EQ(CKitDlgImpl::g_pMenuDlgImpl, &dlg_.m_DlgImpl);
    if (closeMenu)
      popup->CloseMenu(FALSE);
    else
      popup->DestroyWindow();
    nv::test::RunUntilIdle();
    EXPECT_EQ(CKitDlgImpl::g_pMenuDlgImpl, nullptr) << closeMenu;
    EXPECT_EQ(CKitDlgImpl::g_hDlgMouseHook, nullptr) << closeMenu;
    EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), nullptr) << closeMenu;
  }
}

TEST_F(KitDialogTest, OutsideClicksThroughTheThreadHook) {
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP | WS_VISIBLE, CRect(600, 400, 700, 500),
                             nullptr, 0));
  dlg_.SetActiveMenu(&popup_);
  EXPECT_NE(CKitDlgImpl::g_hDlgMouseHook, nullptr);
  EXPECT_EQ(CKitDlgImpl::g_pMenuDlgImpl, &dlg_.m_DlgImpl);
  // A press on another window of the thread closes the popup; the window
  // still gets its click.
  nv::test::Click(650, 450);
  nv::test::RunUntilIdle();
  EXPECT_EQ(popup_.Count(WM_CLOSE), 1);
  // Presses inside the dialog's rectangle are the filter's business, not the hook's.
  CRect rect;
  dlg_.GetWindowRect(rect);
  popup_.heard.clear();
  nv::test::MouseDown(rect.left + 5, rect.top + 5, 1);
  nv::test::MouseUp(rect.left + 5, rect.top + 5, 1);
  nv::test::RunUntilIdle();
  EXPECT_EQ(popup_.Count(WM_CLOSE), 0);
  // The dialog going away lets go of the popup; the hook stays quiet until cleared.
  TestDialog second;
  ASSERT_TRUE(second.Create(kDialog));
  second.SetActiveMenu(&popup_);
  second.DestroyWindow();
  EXPECT_EQ(CKitDlgImpl::g_pMenuDlgImpl, nullptr);
  popup_.heard.clear();
  nv::test::Click(650, 450);
  nv::test::RunUntilIdle();
  EXPECT_EQ(popup_.Count(WM_CLOSE), 0);
  dlg_.SetActiveMenu(nullptr);
  EXPECT_EQ(CKitDlgImpl::g_hDlgMouseHook, nullptr);
  other.DestroyWindow();
}

TEST_F(KitDialogTest, AcceleratorsCloseAnOpenPopupInsteadOfRunning) {
  kit::ProgramUsage usage;
  dlg_.SetActiveMenu(&popup_);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(kCommand, 1), 0);
  EXPECT_EQ(dlg_.commands, 0);
  ASSERT_EQ(popup_.heard.size(), 1u);
  EXPECT_EQ(popup_.heard[0], std::make_pair(static_cast<UINT>(WM_KEYDOWN), static_cast<WPARAM>(VK_ESCAPE)));
  EXPECT_EQ(usage->GetCount(kCommand), 1u);
  EXPECT_EQ(usage->GetTotal(), 1u);
  dlg_.SetActiveMenu(nullptr);
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(kCommand, 1), 0);
  EXPECT_EQ(dlg_.commands, 1);
  // Menu and control commands are not accelerators.
  dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(kCommand, 0), 0);
  EXPECT_EQ(dlg_.commands, 2);
  EXPECT_EQ(usage->GetCount(kCommand), 2u) << "accelerators count, menu commands do not";
  EXPECT_EQ(usage->GetTotal(), 2u);
  // A user tool of that command runs instead.
  {
    Tools tools;
    dlg_.SendMessage(WM_COMMAND, MAKEWPARAM(kCommand, 1), 0);
    EXPECT_EQ(tools.runs, 1);
    EXPECT_EQ(dlg_.commands, 2);
  }
  EXPECT_EQ(CKitUserToolsLink::Get(), nullptr);
}

TEST_F(KitDialogTest, StaysActiveForItsOwnPopups) {
  CKitDlgImpl& impl = dlg_.m_DlgImpl;
  impl.UpdateStayActive(WA_ACTIVE, nullptr);
  EXPECT_TRUE(dlg_.m_nFlags & WF_STAYACTIVE);
  BOOL active = FALSE;
  impl.AdjustNcActivate(active);
  EXPECT_TRUE(active);
  // A window that does not float for the dialog takes the active look away.
  impl.UpdateStayActive(WA_INACTIVE, &popup_);
  EXPECT_FALSE(dlg_.m_nFlags & WF_STAYACTIVE);
  impl.UpdateStayActive(WA_ACTIVE, nullptr);
  dlg_.EnableWindow(FALSE);
  active = TRUE;
  impl.AdjustNcActivate(active);
  EXPECT_FALSE(active) << "a disabled dialog never looks active";
  dlg_.EnableWindow(TRUE);
}

TEST_F(KitDialogTest, CaptionGoesDarkWhenAnotherProgramTakesTheKeyboard) {
  // A point of the caption, seen as the screen shows it.
  auto caption = [&] { return nv::test::WindowPixel(dlg_.GetSafeHwnd(), 12, 8, false); };
  dlg_.SetForegroundWindow();
  nv::test::RunUntilIdle();
  ASSERT_EQ(::GetForegroundWindow(), dlg_.GetSafeHwnd());
  const COLORREF lit = caption();
  // The display reports the keyboard gone to a window of another program.
  nv::display::Sink()->FocusChanged(dlg_.GetSafeHwnd(), false);
  nv::test::RunUntilIdle();
  ASSERT_EQ(::GetForegroundWindow(), nullptr);
  EXPECT_NE(caption(), lit) << "the caption still looks active";
  EXPECT_FALSE(dlg_.m_nFlags & WF_STAYACTIVE);
  // And lights up again when the keyboard comes back.
  nv::display::Sink()->FocusChanged(dlg_.GetSafeHwnd(), true);
  nv::test::RunUntilIdle();
  EXPECT_EQ(caption(), lit);
}

TEST_F(KitDialogTest, BackgroundsAsPixels) {
  CRect client;
  dlg_.GetClientRect(client);
  const int w = client.Width(), h = client.Height();
  const COLORREF green = RGB(10, 200, 10), red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
  CWnd* label = dlg_.GetDlgItem(kStatic);
  CRect labelRect;
  label->GetWindowRect(labelRect);
  dlg_.ScreenToClient(labelRect);
  const CPoint inLabel = labelRect.CenterPoint();
  const COLORREF plain = Px(w - 3, h - 3);
  const COLORREF plainLabel = Px(inLabel.x, inLabel.y);

  dlg_.SetBackgroundColor(green);
  EXPECT_EQ(Px(w - 3, h - 3), green);
  EXPECT_EQ(Px(inLabel.x, inLabel.y), green) << "a static shows the background through";

  struct Case {
    int placement;
    CPoint inside, outside;  // a pixel of the bitmap, a pixel beside it
  } cases[] = {
      {-1, CPoint(0, 0), CPoint(21, 0)},
      {CKitDialog::BACKGR_TOPLEFT, CPoint(5, 5), CPoint(0, 11)},
      {CKitDialog::BACKGR_TOPRIGHT, CPoint(w - 20, 0), CPoint(w - 21, 0)},
      {CKitDialog::BACKGR_BOTTOMLEFT, CPoint(0, h - 10), CPoint(0, h - 11)},
      {CKitDialog::BACKGR_BOTTOMRIGHT, CPoint(w - 1, h - 1), CPoint(w - 21, h - 1)},
  };
  for (const Case& c : cases) {
    dlg_.SetBackgroundImage(Picture(20, 10, [&](int, int) { return red; }), c.placement);
    EXPECT_EQ(Px(c.inside.x, c.inside.y), red) << c.placement;
    EXPECT_EQ(Px(c.outside.x, c.outside.y), green) << c.placement;
  }
  // Tiled: the picture repeats from the top left corner over the whole area.
  dlg_.SetBackgroundImage(Picture(20, 10, [&](int x, int) { return x < 10 ? red : blue; }), CKitDialog::BACKGR_TILE);
  // (The controls sit on the left; the right of the dialog is bare.)
  EXPECT_EQ(Px(0, 0), red);
  EXPECT_EQ(Px(120, 0), red);
  EXPECT_EQ(Px(130, 0), blue);
  EXPECT_EQ(Px(140, 20), red);
  EXPECT_EQ(Px(155, 35), blue);
  EXPECT_EQ(Px(w - 3, h - 3), (w - 3) % 20 < 10 ? red : blue);
  // Pinned to the bottom right when larger than the dialog: drawn at
  // negative coordinates, its own bottom right corner in the corner.
  dlg_.SetBackgroundImage(Picture(2000, 2000, [&](int x, int y) { return x == 1999 && y == 1999 ? blue : red; }),
                          CKitDialog::BACKGR_BOTTOMRIGHT);
  EXPECT_EQ(Px(w - 1, h - 1), blue);
  EXPECT_EQ(Px(0, 0), red);
  // A missing resource keeps what is there.
  EXPECT_FALSE(dlg_.SetBackgroundImage(31999u, CKitDialog::BACKGR_TOPLEFT));
  EXPECT_EQ(Px(w - 1, h - 1), blue);

  // Without colour and bitmap the dialog and its statics paint as usual again.
  EXPECT_TRUE(dlg_.SetBackgroundImage(0u, CKitDialog::BACKGR_TILE));
  dlg_.SetBackgroundColor((COLORREF)-1);
  EXPECT_EQ(Px(w - 3, h - 3), plain);
  EXPECT_EQ(Px(inLabel.x, inLabel.y), plainLabel);
}

}  // namespace

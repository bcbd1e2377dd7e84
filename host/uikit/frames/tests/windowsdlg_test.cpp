// The MDI frame's Windows dialog, scripted: which buttons a selection
// enables, windows without a system menu or with a grayed Close, tiling a
// chosen pair, a double click, the entries drawn with their windows' icons,
// and a right-to-left main window.
#include <gtest/gtest.h>

#include <win/dialogscript.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <functional>
#include <string>
#include <vector>

#include "kitwindowsmanagerdlg.h"
#include "mditestkit.h"

namespace {

using mdikit::Doc;
using Dlg = CKitWindowsManagerDlg;

// Run opens the frame's Windows dialog and hands its window to the test's script while the dialog
// is up. The static helpers work on that handle alone, through control ids and messages, so they
// belong inside a script.
class WindowsDialogTest : public mdikit::MdiFixture {
 protected:
  // Runs the dialog with a script that gets the dialog window.
  void Run(const std::function<void(HWND)>& script) {
    // Set up before ShowWindowsDialog, because that call returns only once the dialog has ended
    // and the script has to run from within it.
    nv::test::DialogScript run(
        [&](HWND dlg) {
          script(dlg);
          // An MFC dialog ends its own loop.
          if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dlg))) dialog->EndDialog(IDCANCEL);
        },
        nv::test::DialogMatch::Template(Dlg::IDD));
    frame().ShowWindowsDialog();
    // Without this count a dialog that did not open would leave the script's expectations unrun
    // and the test passing.
    EXPECT_EQ(run.Runs(), 1);
  }
  static HWND List(HWND dlg) { return ::GetDlgItem(dlg, Dlg::IDC_LIST); }
  static std::vector<std::string> Items(HWND dlg) {
    std::vector<std::string> items;
    // LB_GETCOUNT gives LB_ERR, which is -1, on failure; the loop then does nothing and the result
    // is empty.
    const int n = static_cast<int>(::SendMessage(List(dlg), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is told no buffer size, so an entry may have at most 255 characters besides its
      // terminator.
      char text[256] = {};
      ::SendMessage(List(dlg), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Selects exactly the listed items, as the user's clicks would.
  static void Select(HWND dlg, const std::vector<int>& items) {
    ::SendMessage(List(dlg), LB_SETSEL, FALSE, -1);
    // LB_SETSEL sends the parent no notification, so LBN_SELCHANGE is sent by hand afterwards for
    // the dialog to learn of the new selection.
    for (int i : items) ::SendMessage(List(dlg), LB_SETSEL, TRUE, i);
    ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(Dlg::IDC_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(List(dlg)));
  }
  // The enabled buttons, as a word of letters: A(ctivate) S(ave) C(lose)
  // c(ascade) h(orizontal) v(ertical) m(inimize); '-' for a disabled one
  // and ' ' for a hidden one.
  static std::string Buttons(HWND dlg) {
    std::string word;
    // The order here fixes each button's place in the word: "ASC---m" means Activate, Save, Close
    // and Minimize enabled and the three between them disabled.
    const std::pair<UINT, char> buttons[] = {{Dlg::IDC_ACTIVATE, 'A'}, {Dlg::IDC_SAVE, 'S'},
                                             {Dlg::IDC_CLOSE, 'C'},    {Dlg::IDC_CASCADE, 'c'},
                                             {Dlg::IDC_TILEHORZ, 'h'}, {Dlg::IDC_TILEVERT, 'v'},
                                             {Dlg::IDC_MINIMIZE, 'm'}};
    for (const auto& [id, letter] : buttons) {
      HWND button = ::GetDlgItem(dlg, static_cast<int>(id));
      // Reads the button's own style bit, since IsWindowVisible would also be false under a hidden
      // parent. Hidden is tested first, so such a button gives ' ' whether or not it is enabled.
      word += !(::GetWindowLong(button, GWL_STYLE) & WS_VISIBLE) ? ' ' : ::IsWindowEnabled(button) ? letter : '-';
    }
    return word;
  }
  // The notification goes straight to the dialog, so a disabled button would not hold it back as
  // it does a real click.
  static void Click(HWND dlg, UINT id) {
    ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, id)));
  }
};

TEST_F(WindowsDialogTest, NoWindowsLeaveOnlyOk) {
  Run([&](HWND dlg) {
    EXPECT_TRUE(Items(dlg).empty());
    EXPECT_EQ(Buttons(dlg), "-------");
    EXPECT_FALSE(::GetWindowLong(::GetDlgItem(dlg, Dlg::IDC_HELPBUTTON), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, IDOK)));
  });
}

TEST_F(WindowsDialogTest, ButtonsFollowTheSelection) {
  std::vector<Doc*> docs = OpenDocs(3);
  frame().m_bWindowsDlgHelpButton = TRUE;
  Run([&](HWND dlg) {
    EXPECT_EQ(Items(dlg), (std::vector<std::string>{"Doc 1", "Doc 2", "Doc 3"})) << "sorted";
    EXPECT_EQ(Buttons(dlg), "ASC---m") << "the active window selected";
    // Two windows turn the word round: Activate goes with a single one, the arrange buttons with
    // the pair.
    Select(dlg, {0, 2});
    EXPECT_EQ(Buttons(dlg), "-SCchvm");
    Select(dlg, {});
    EXPECT_EQ(Buttons(dlg), "-------");
    EXPECT_TRUE(::GetWindowLong(::GetDlgItem(dlg, Dlg::IDC_HELPBUTTON), GWL_STYLE) & WS_VISIBLE);
  });
  // A grayed Close keeps the selection from being closed.
  ::EnableMenuItem(docs[1]->GetSystemMenu(FALSE)->GetSafeHmenu(), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  Run([&](HWND dlg) {
    Select(dlg, {1});
    EXPECT_EQ(Buttons(dlg), "AS----m");
    // One grayed Close is enough to disable the button for the whole selection, though item 0
    // could be closed alone.
    Select(dlg, {0, 1});
    EXPECT_EQ(Buttons(dlg), "-S-chvm");
    Select(dlg, {0, 2});
    Click(dlg, Dlg::IDC_CLOSE);
    EXPECT_EQ(Items(dlg), (std::vector<std::string>{"Doc 2"})) << "the others closed";
  });
}

TEST_F(WindowsDialogTest, AWindowWithoutSystemMenuHidesTheArrangeButtons) {
  OpenDocs(1);
  // The style lacks WS_SYSMENU. The last four letters of the word then come out as blanks, so
  // those buttons are hidden and not just disabled.
  frame().Open("Tab document", WS_CHILD | WS_VISIBLE | WS_CAPTION);
  Run([&](HWND dlg) {
    Select(dlg, {0, 1});
    EXPECT_EQ(Buttons(dlg), "-SC    ");
  });
}

TEST_F(WindowsDialogTest, TileVerticallyMinimizesTheOthersAndTilesTheChosen) {
  std::vector<Doc*> docs = OpenDocs(3);
  Run([&](HWND dlg) {
    Select(dlg, {0, 2});
    Click(dlg, Dlg::IDC_TILEVERT);
    EXPECT_TRUE(::IsWindow(dlg)) << "the dialog stays open";
  });
  // The window left out of the selection becomes an icon, so the chosen two share the frame's
  // area.
  EXPECT_TRUE(docs[1]->IsIconic());
  EXPECT_FALSE(docs[0]->IsIconic());
  CRect a, b;
  docs[0]->GetWindowRect(a);
  docs[2]->GetWindowRect(b);
  EXPECT_EQ(a.top, b.top) << "side by side";
  EXPECT_NE(a.left, b.left);
}

TEST_F(WindowsDialogTest, DoubleClickActivatesAndCloses) {
  std::vector<Doc*> docs = OpenDocs(3);
  HWND seen = nullptr;
  Run([&](HWND dlg) {
    seen = dlg;
    ::SendMessage(List(dlg), LB_SETSEL, FALSE, -1);
    ::SendMessage(List(dlg), LB_SETSEL, TRUE, 0);
    ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(Dlg::IDC_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List(dlg)));
    // Either state will do: EndDialog hides the window at once, but it is destroyed only after the
    // modal loop has unwound.
    EXPECT_FALSE(::IsWindow(dlg) && ::IsWindowVisible(dlg)) << "ended";
  });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(Active(), docs[0]->GetSafeHwnd());
}

// A red 16 x 16 icon.
HICON RedIcon() {
  HDC screen = ::GetDC(nullptr);
  // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and one
  // compatible with it could not hold red.
  HBITMAP color = ::CreateCompatibleBitmap(screen, 16, 16);
  HDC mem = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(mem, color);
  RECT all{0, 0, 16, 16};
  HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
  ::FillRect(mem, &all, red);
  ::DeleteObject(red);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  // A zero mask bit lets the color bitmap show. Rows of a monochrome bitmap are padded to 16 bits,
  // so 16 rows take 32 bytes.
  const BYTE opaque[32] = {};
  HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, opaque);
  ICONINFO info{TRUE, 0, 0, mask, color};
  // CreateIconIndirect copies both bitmaps, so they are deleted here; the caller owns the icon and
  // destroys it.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(color);
  return icon;
}

// Each list entry is drawn with its window's small icon before the name.
TEST_F(WindowsDialogTest, ListEntriesAreDrawnWithTheirWindowsSmallIcons) {
  std::vector<Doc*> docs = OpenDocs(2);
  HICON icon = RedIcon();
  ASSERT_NE(icon, nullptr);
  // This changes the window class, which other windows may share, so the old value is kept and put
  // back at the end.
  const auto before = ::SetClassLongPtr(docs[0]->GetSafeHwnd(), GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icon));
  // The second round draws the same entry without the icon, which shows that the red pixel comes
  // from it.
  for (const bool withIcon : {true, false}) {
    SCOPED_TRACE(withIcon ? "with an icon" : "without");
    if (!withIcon) ::SetClassLongPtr(docs[0]->GetSafeHwnd(), GCLP_HICONSM, 0);
    Run([&](HWND dlg) {
      // The entry drawn into a bitmap as the list would have it drawn.
      constexpr int kW = 200, kH = 16;
      HDC screen = ::GetDC(nullptr);
      HDC mem = ::CreateCompatibleDC(screen);
      HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kW, kH);
      HGDIOBJ old = ::SelectObject(mem, bitmap);
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_LISTBOX;
      dis.CtlID = Dlg::IDC_LIST;
      dis.itemID = 0;
      dis.itemAction = ODA_DRAWENTIRE;
      dis.hwndItem = List(dlg);
      dis.hDC = mem;
      dis.rcItem = RECT{0, 0, kW, kH};
      dis.itemData = static_cast<ULONG_PTR>(::SendMessage(List(dlg), LB_GETITEMDATA, 0, 0));
      ASSERT_EQ(reinterpret_cast<HWND>(dis.itemData), docs[0]->GetSafeHwnd()) << "the entry names its window";
      ::SendMessage(dlg, WM_DRAWITEM, Dlg::IDC_LIST, reinterpret_cast<LPARAM>(&dis));
      // With kH 16 the pixel is (10, 8), well inside a small icon at the left edge.
      EXPECT_EQ(::GetPixel(mem, 2 + kH / 2, kH / 2) == RGB(255, 0, 0), withIcon);
      EXPECT_EQ(::GetPixel(mem, kW - 1, 1), ::GetSysColor(COLOR_WINDOW)) << "the entry's background";
      int dark = 0;
      // Starts at x = 20, right of the icon, so only the name's pixels can count as dark.
      for (int x = kH + 4; x < kW; ++x)
        for (int y = 0; y < kH; ++y) dark += GetRValue(::GetPixel(mem, x, y)) < 128 ? 1 : 0;
      EXPECT_GT(dark, 0) << "the name follows the icon";
      ::SelectObject(mem, old);
      ::DeleteObject(bitmap);
      ::DeleteDC(mem);
      ::ReleaseDC(nullptr, screen);
    });
  }
  ::SetClassLongPtr(docs[0]->GetSafeHwnd(), GCLP_HICONSM, before);
  ::DestroyIcon(icon);
}

TEST_F(WindowsDialogTest, ARightToLeftMainWindowMakesItRightToLeft) {
  CWinApp app("App");
  app.m_pMainWnd = &frame();
  frame().ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  Run([&](HWND dlg) { EXPECT_TRUE(::GetWindowLong(dlg, GWL_EXSTYLE) & WS_EX_LAYOUTRTL); });
  // The style and the main window pointer are both put back, so the local app goes without a hold
  // on the frame.
  frame().ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
  app.m_pMainWnd = nullptr;
}

}  // namespace

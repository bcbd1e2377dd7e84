// What the owner-drawn menus show: images from the first toolbar that shows a
// command, key texts from the key names of the accelerator table, items
// turned owner-drawn while their pop-up is open and restored when the menu
// closes, mnemonics that execute one item or select the next of several,
// and images rebuilt after a colour change.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/gdisurface.h>
#include <win/gditest.h>

#include <vector>

#include <string>

#include "logger/CoolMenuManager.h"
#include "logger/LoggerIds.h"

namespace {

std::string ItemText(HMENU menu, int i) {
  char text[128] = "";
  ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
  return text;
}

UINT ItemType(HMENU menu, int i) {
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE;
  ::GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &mii);
  return mii.fType;
}

// A hook that notes each message it sees before passing it on.
class NotingHook : public CSubclassWnd {
 public:
  NotingHook(std::string name, std::string* log) : m_name(std::move(name)), m_log(log) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER) *m_log += m_name + " ";
    return CallPrevious(message, wParam, lParam);
  }

 private:
  std::string m_name;
  std::string* m_log;
};

std::string* g_windowLog = nullptr;
LRESULT CALLBACK NotingWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER && g_windowLog) *g_windowLog += "window";
  return ::DefWindowProc(h, message, wParam, lParam);
}

TEST(SubclassWnd, TheNewestHookSeesMessagesFirstAndHooksLeaveInAnyOrder) {
  WNDCLASS wc{};
  wc.lpfnWndProc = NotingWindowProc;
  wc.lpszClassName = "NotingWindow";
  ::RegisterClass(&wc);
  HWND window = ::CreateWindow("NotingWindow", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::string log;
  g_windowLog = &log;
  auto send = [&] {
    log.clear();
    ::SendMessage(window, WM_USER, 0, 0);
    return log;
  };
  NotingHook a("a", &log), b("b", &log);
  ASSERT_TRUE(a.Attach(window));
  ASSERT_TRUE(b.Attach(window));
  EXPECT_EQ(send(), "b a window");
  a.Attach(nullptr);  // the older one leaves first
  EXPECT_EQ(send(), "b window");
  a.Attach(window);
  EXPECT_EQ(send(), "a b window");
  {
    NotingHook c("c", &log);
    c.Attach(window);
    EXPECT_EQ(send(), "c a b window");
  }  // a hook that goes leaves its window
  EXPECT_EQ(send(), "a b window");
  b.Attach(nullptr);
  a.Attach(nullptr);
  EXPECT_EQ(send(), "window");
  // The window going takes every hook off it.
  a.Attach(window);
  b.Attach(window);
  ::DestroyWindow(window);
  EXPECT_EQ(a.GetHookedWindow(), nullptr);
  EXPECT_EQ(b.GetHookedWindow(), nullptr);
  g_windowLog = nullptr;
}

TEST(CoolMenuManager, ImagesFromTheFirstToolbarThatShowsACommand) {
  CCoolMenuManager menus;
  ASSERT_TRUE(menus.AddToolbarImages(IDR_MAINFRAME));
  const int save = menus.ImageOf(0xE103);
  EXPECT_EQ(save, 2);
  EXPECT_EQ(menus.ImageOf(ID_CLEAR_CRITICAL_ALARM), 12);
  ASSERT_TRUE(menus.AddToolbarImages(IDR_MENUIMAGES));
  EXPECT_EQ(menus.ImageOf(ID_VIEW_CLEAR_SCREEN), 13 + 5);
  // A toolbar loaded again adds images, but every command keeps its first one.
  ASSERT_TRUE(menus.AddToolbarImages(IDR_MAINFRAME));
  EXPECT_EQ(menus.ImageOf(0xE103), save);
  EXPECT_EQ(menus.Images().GetImageCount(), 13 + 6 + 13);
  EXPECT_EQ(menus.ImageOf(ID_EDIT_FIND), -1);
  EXPECT_FALSE(menus.AddToolbarImages(999));
  // After a colour change the same toolbars are loaded again.
  menus.ReloadImages();
  EXPECT_EQ(menus.Images().GetImageCount(), 13 + 6 + 13);
  EXPECT_EQ(menus.ImageOf(0xE103), save);
}

// A picture's light grey is its background: drawn on a menu, the menu shows
// through it, and no grey square is left around the picture.
TEST(CoolMenuManager, ImagesAreDrawnWithoutTheirBackground) {
  CCoolMenuManager menus;
  ASSERT_TRUE(menus.AddToolbarImages(IDR_MAINFRAME));
  const COLORREF menu = RGB(10, 20, 30);
  const int w = 16, h = 15;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP target = ::CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = ::SelectObject(dc, target);
  for (int image : {menus.ImageOf(0xE103), menus.ImageOf(ID_CLEAR_CRITICAL_ALARM)}) {
    SCOPED_TRACE(image);
    RECT all{0, 0, w, h};
    HBRUSH brush = ::CreateSolidBrush(menu);
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ASSERT_TRUE(menus.Images().Draw(CDC::FromHandle(dc), image, CPoint(0, 0), ILD_TRANSPARENT));
    int shows = 0, greys = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = ::GetPixel(dc, x, y);
        shows += c == menu;
        greys += c == RGB(192, 192, 192);
      }
    EXPECT_GT(shows, 0);
    EXPECT_LT(shows, w * h);
    EXPECT_EQ(greys, 0);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(target);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

TEST(CoolMenuManager, KeyTextsFromTheAcceleratorTable) {
  CCoolMenuManager menus;
  menus.IndexAccelerators(::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)));
  EXPECT_EQ(menus.AppendKeyText("&New\tCtrl+N", 0xE100), "&New\tCtrl+N");  // a text with keys keeps them
  EXPECT_EQ(menus.AppendKeyText("&Find...", ID_EDIT_FIND), "&Find...\tCtrl+F");
  EXPECT_EQ(menus.AppendKeyText("Find &Previous", ID_EDIT_FIND_PREVIOUS), "Find &Previous\tShift+F3");
  EXPECT_EQ(menus.AppendKeyText("&Delete", ID_EDIT_DELETE_EVENTS), "&Delete\tDelete");
  EXPECT_EQ(menus.AppendKeyText("Show &Date", ID_VIEW_SHOW_DATE), "Show &Date");  // no keys
  menus.m_keyTexts = CCoolMenuManager::kReplaceKeys;
  EXPECT_EQ(menus.AppendKeyText("&Refresh\tsoon", ID_VIEW_REFRESH), "&Refresh\tF5");
  menus.m_keyTexts = CCoolMenuManager::kNoKeys;
  EXPECT_EQ(menus.AppendKeyText("&Find...", ID_EDIT_FIND), "&Find...");
}

TEST(CoolMenuManager, ItemsAreOwnerDrawnWhileTheMenuIsOpen) {
  CCoolMenuManager menus;
  menus.AddToolbarImages(IDR_MAINFRAME);
  HACCEL keys = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, 0xE103, "&Save\tCtrl+S");
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(popup, MF_STRING, ID_EDIT_FIND, "&Find...");
  menus.OnPopupInit(popup, false, keys);
  for (int i = 0; i < 3; ++i) EXPECT_NE(ItemType(popup, i) & MFT_OWNERDRAW, 0u) << i;
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_DATA;
  ::GetMenuItemInfo(popup, 0, TRUE, &mii);
  OwnerDrawItemData* save = menus.Record(mii.dwItemData);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->image, 2);
  EXPECT_EQ(save->text, "&Save\tCtrl+S");
  // A pop-up closing is not the menu closing; the menu closing restores every item.
  menus.OnMenuSelection(MAKELONG(0, 0xFFFF), popup);
  EXPECT_NE(ItemType(popup, 0) & MFT_OWNERDRAW, 0u);
  menus.OnMenuSelection(0xFFFF, nullptr);
  EXPECT_EQ(ItemType(popup, 0) & MFT_OWNERDRAW, 0u);
  EXPECT_EQ(ItemType(popup, 1) & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
  EXPECT_EQ(ItemText(popup, 0), "&Save\tCtrl+S");
  EXPECT_EQ(ItemText(popup, 2), "&Find...\tCtrl+F");
  EXPECT_EQ(menus.Record(mii.dwItemData), nullptr);  // the record is free again
  ::DestroyMenu(popup);
}

TEST(CoolMenuManager, MnemonicsExecuteOneItemOrSelectTheNext) {
  CCoolMenuManager menus;
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, 1, "&Copy");
  ::AppendMenu(popup, MF_STRING, 2, "&Delete");
  ::AppendMenu(popup, MF_STRING, 3, "&Clear All");
  ::AppendMenu(popup, MF_STRING, 4, "Plain");
  menus.SetOwnerDraw(popup, false, true);
  EXPECT_EQ(menus.OnMnemonic('d', popup), MAKELRESULT(1, 2));
  EXPECT_EQ(menus.OnMnemonic('x', popup), 0);
  EXPECT_EQ(menus.OnMnemonic('c', popup), MAKELRESULT(0, 3));
  ::HiliteMenuItem(nullptr, popup, 0, MF_BYPOSITION | MF_HILITE);
  EXPECT_EQ(menus.OnMnemonic('C', popup), MAKELRESULT(2, 3));
  ::HiliteMenuItem(nullptr, popup, 0, MF_BYPOSITION | MF_UNHILITE);
  ::HiliteMenuItem(nullptr, popup, 2, MF_BYPOSITION | MF_HILITE);
  EXPECT_EQ(menus.OnMnemonic('c', popup), MAKELRESULT(0, 3));  // wraps to the first
  menus.SetOwnerDraw(popup, false, false);
  ::DestroyMenu(popup);
}

// An item of a converted menu, drawn into a recording DC.
std::vector<NvGdiCall> PaintItem(CCoolMenuManager& menus, HMENU menu, int index, UINT state) {
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_DATA;
  ::GetMenuItemInfo(menu, static_cast<UINT>(index), TRUE, &mii);
  NvGdiRecorder recorder;
  HDC dc = NvGdiCreateRecordingDC(300, 40, &recorder);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hDC = dc;
  dis.rcItem = {0, 0, 200, 24};
  dis.itemData = mii.dwItemData;
  EXPECT_TRUE(menus.PaintMenuItem(&dis));
  DeleteDC(dc);
  return recorder.calls();
}

int Count(const std::vector<NvGdiCall>& calls, const std::string& op) {
  int n = 0;
  for (const NvGdiCall& c : calls) n += c.op == op;
  return n;
}

TEST(CoolMenuManager, DrawingChecksDisabledImagesAndSizes) {
  CCoolMenuManager menus;
  ASSERT_TRUE(menus.AddToolbarImages(IDR_MAINFRAME));
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, 0xE103, "&Save");               // with an image
  ::AppendMenu(popup, MF_STRING, ID_VIEW_REFRESH, "&Refresh");   // without
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  menus.SetOwnerDraw(popup, false, true);

  // A checked command without an image: the mark in a sunken button on the checked pattern.
  auto calls = PaintItem(menus, popup, 1, ODS_CHECKED);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].op, "FillRect");
  EXPECT_NE(calls[0].get("brush").find("pattern"), std::string::npos) << calls[0].str();
  EXPECT_EQ(Count(calls, "DrawFrameControl"), 1);
  EXPECT_EQ(Count(calls, "DrawEdge"), 1);
  // A radio item: a black dot in the middle of a check-mark cell, (4,4)-(9,9) of a 13 x 13 cell.
  ::CheckMenuRadioItem(popup, 1, 1, 1, MF_BYPOSITION);
  menus.SetOwnerDraw(popup, false, false);
  menus.SetOwnerDraw(popup, false, true);
  calls = PaintItem(menus, popup, 1, ODS_CHECKED);
  EXPECT_EQ(Count(calls, "DrawFrameControl"), 0);
  ASSERT_EQ(Count(calls, "Ellipse"), 1);
  for (const NvGdiCall& c : calls)
    if (c.op == "Ellipse") {
      const int w = ::GetSystemMetrics(SM_CXMENUCHECK), h = ::GetSystemMetrics(SM_CYMENUCHECK);
      const CSize button = menus.ButtonSize();
      const long left = (button.cx - w) / 2, top = (24 - button.cy) / 2 + (button.cy - h) / 2;
      EXPECT_EQ(c.args, (std::vector<long>{left + w / 2 - 2, top + h / 2 - 2, left + w - (w / 2 - 2),
                                            top + h - (h / 2 - 2)}));
      EXPECT_EQ(c.get("brush"), "solid:000000") << c.str();
    }
  // A disabled image: embossed, twice through the brush-masking raster operation.
  calls = PaintItem(menus, popup, 0, ODS_GRAYED);
  EXPECT_EQ(Count(calls, "BitBlt"), 2);
  int texts = 0;
  for (const NvGdiCall& c : calls)
    if (c.op == "DrawText" && c.text == "&Save") ++texts;
  EXPECT_EQ(texts, 2);  // gray text over a light copy one pixel lower right
  // Enabled and selected: the image in a raised button, the text on the highlight.
  calls = PaintItem(menus, popup, 0, ODS_SELECTED);
  EXPECT_EQ(Count(calls, "DrawEdge"), 1);
  EXPECT_EQ(Count(calls, "BitBlt"), 0);
  // The separator: an etched line.
  calls = PaintItem(menus, popup, 2, 0);
  EXPECT_EQ(Count(calls, "DrawEdge"), 1);

  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_DATA;
  ::GetMenuItemInfo(popup, 2, TRUE, &mii);
  mis.itemData = mii.dwItemData;
  ASSERT_TRUE(menus.MeasureMenuItem(&mis));
  EXPECT_EQ(mis.itemHeight, static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2));
  ::GetMenuItemInfo(popup, 0, TRUE, &mii);
  mis.itemData = mii.dwItemData;
  ASSERT_TRUE(menus.MeasureMenuItem(&mis));
  EXPECT_GE(mis.itemHeight, static_cast<UINT>(menus.ButtonSize().cy));
  EXPECT_GT(mis.itemWidth, static_cast<UINT>(2 * menus.ButtonSize().cx - ::GetSystemMetrics(SM_CXMENUCHECK)));
  mis.itemData = 12345;  // not ours
  EXPECT_FALSE(menus.MeasureMenuItem(&mis));
  menus.SetOwnerDraw(popup, false, false);
  ::DestroyMenu(popup);
}

}  // namespace

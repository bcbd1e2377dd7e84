// Property sheets: the modal result, Apply and OK, pages that refuse to be
// left or applied, adding and removing pages (the tab and the page go
// together), a sheet as a child window, and the page keys.
#include "controls_test_support.h"

#include <win/dialogtest.h>
#include <win/testing.h>

#include <functional>
#include <map>

// Drives real property sheets inside a headless 1024 by 768 test desktop and checks them from two
// sides: the sheet's own answers, and a log of the notifications its pages received. The fixture
// builds page templates in memory and opens sheets from them; the shared page procedure writes to
// one file-wide log and reads its replies from the same place. A test therefore sets a reply or
// clears the log first, then acts, then compares. Modeless sheets are driven directly after the
// message queue has drained, while modal ones are driven from a hook because their call blocks.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// A page template in memory: a titled child dialog with one edit.
std::vector<BYTE> PageTemplate(const char* title) {
  std::vector<BYTE> t;
  // Appends raw bytes, so the structures land in the buffer in the packed layout the dialog
  // manager reads.
  auto put = [&](const void* p, size_t n) { t.insert(t.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
  auto word = [&](WORD w) { put(&w, 2); };
  auto text = [&](const char* s) {
    // The cast to BYTE stops characters above 0x7F from being sign-extended when widened to 16
    // bits.
    for (; *s; ++s) word(static_cast<BYTE>(*s));
    word(0);
  };
  DLGTEMPLATE d{};
  d.style = WS_CHILD | WS_CAPTION;
  d.cdit = 1;
  d.cx = 160;
  d.cy = 80;
  put(&d, sizeof d);
  // The two zero words say "no menu" and "default dialog class"; the title must follow them
  // directly.
  word(0);
  word(0);
  text(title);
  while (t.size() % 4) t.push_back(0);
  // Each item must start on a four-byte boundary, hence the padding before it. With the title "A",
  // the 18-byte header, two words and two title words make 26 bytes, padded to 28.
  DLGITEMTEMPLATE it{};
  it.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  it.x = 5;
  it.y = 5;
  it.cx = 100;
  it.cy = 12;
  it.id = 100;
  put(&it, sizeof it);
  // 0xFFFF announces a class atom instead of a class name, and 0x0081 is the predefined atom for
  // an edit control. The two zero words after it are an empty text and no creation data.
  word(0xFFFF);
  word(0x0081);
  word(0);
  word(0);
  return t;
}

// What the pages heard, and how they answer, by page title.
struct PageLog {
  std::vector<std::string> events;  // "Title:CODE"
  // Replies looked up by page title. A title that was never set reads as 0, which lets the page be
  // left, accepts the apply and permits the cancel, so tests only set the exceptions.
  std::map<std::string, LRESULT> keep, invalid, queryCancel;
  // Filled at WM_INITDIALOG, so a window is known here only once its page has been created.
  std::map<HWND, std::string> titles;
};
// Global because the page procedure gets no pointer to the fixture.
PageLog g_pages;

std::string CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
  }
  return "?";
}

// Serves every page in these tests. It learns the page's title at WM_INITDIALOG, then logs each
// notification under that title and answers from the reply maps.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGE*>(lp);
    // For a property page, lp points to the page's PROPSHEETPAGE, and its lParam is the title that
    // Page() stored there.
    g_pages.titles[page] = reinterpret_cast<const char*>(psp->lParam);
    g_pages.events.push_back(g_pages.titles[page] + ":INIT");
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    const std::string& t = g_pages.titles[page];
    g_pages.events.push_back(t + ":" + CodeName(h->code));
    LRESULT r = 0;
    if (h->code == PSN_KILLACTIVE) r = g_pages.keep[t];
    if (h->code == PSN_APPLY) r = g_pages.invalid[t];
    if (h->code == PSN_QUERYCANCEL) r = g_pages.queryCancel[t];
    // A dialog procedure's return value only says whether the message was handled; the real answer
    // to WM_NOTIFY goes through DWLP_MSGRESULT. It is written for every code, so an earlier
    // refusal cannot linger as the reply to a later notification.
    SetWindowLongPtr(page, DWLP_MSGRESULT, r);
    return TRUE;
  }
  return FALSE;
}

class PropSheetTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The log outlives each test, so it is reset here to keep replies and window handles from
    // carrying over.
    g_pages = PageLog{};
  }
  // Creates one page from an in-memory template. The title pointer is kept as it is, not copied,
  // so callers must pass strings that outlive the page, as the literals here do.
  HPROPSHEETPAGE Page(const char* title) {
    // The template bytes stay in the fixture because a page's dialog may be created long after
    // this call. When the outer vector grows, the inner vectors are moved and their buffers keep
    // their addresses, so earlier pResource pointers remain valid.
    templates_.push_back(PageTemplate(title));
    PROPSHEETPAGE p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATE>(templates_.back().data());
    p.pfnDlgProc = PageProc;
    p.lParam = reinterpret_cast<LPARAM>(title);
    HPROPSHEETPAGE h = CreatePropertySheetPage(&p);
    EXPECT_NE(h, nullptr);
    return h;
  }
  // Opens a sheet that returns at once with its window handle, then drains the queue so that the
  // first page is settled before the test looks. The caller destroys the sheet.
  HWND Modeless(std::vector<const char*> titles, DWORD flags = 0, PFNPROPSHEETCALLBACK cb = nullptr) {
    std::vector<HPROPSHEETPAGE> pages;
    for (const char* t : titles) pages.push_back(Page(t));
    PROPSHEETHEADER h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_MODELESS | flags | (cb ? PSH_USECALLBACK : 0);
    h.hwndParent = parent_;
    h.pszCaption = "Options";
    h.nPages = static_cast<UINT>(pages.size());
    h.phpage = pages.data();
    h.pfnCallback = cb;
    HWND sheet = reinterpret_cast<HWND>(PropertySheet(&h));
    EXPECT_NE(sheet, nullptr);
    nv::test::RunUntilIdle();
    return sheet;
  }
  static std::string Current(HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    return page ? g_pages.titles[page] : "<none>";
  }
  static std::vector<std::string> Tabs(HWND sheet) {
    HWND tab = PropSheet_GetTabControl(sheet);
    std::vector<std::string> out;
    for (int i = 0; i < TabCtrl_GetItemCount(tab); ++i) {
      char buf[32] = {};
      TCITEM it{};
      it.mask = TCIF_TEXT;
      it.pszText = buf;
      it.cchTextMax = sizeof buf;
      SendMessage(tab, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
      out.push_back(buf);
    }
    return out;
  }
  // Sends the WM_COMMAND a button click would produce. It goes straight to the sheet, so it works
  // without regard to whether the button is enabled.
  static void Press(HWND sheet, int id) {
    SendMessage(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
    nv::test::RunUntilIdle();
  }
  std::vector<std::vector<BYTE>> templates_;
};

TEST_F(PropSheetTest, PagesAreMadeWhenFirstShownAndLeavingCanBeRefused) {
  HWND sheet = Modeless({"General", "Colours", "Fonts"}, PSH_PROPTITLE);
  EXPECT_EQ(Text(sheet), "Properties for Options");
  EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"General", "Colours", "Fonts"}));
  // Only the first page has been created; the other two have tabs but no dialogs yet.
  EXPECT_EQ(g_pages.events, (std::vector<std::string>{"General:INIT", "General:SETACTIVE"}));
  EXPECT_EQ(Current(sheet), "General");
  HWND general = PropSheet_GetCurrentPageHwnd(sheet);
  // The page lies inside the tab control's display area.
  RECT tab{}, page{};
  GetWindowRect(PropSheet_GetTabControl(sheet), &tab);
  GetWindowRect(general, &page);
  EXPECT_TRUE(page.left > tab.left && page.top > tab.top && page.right < tab.right && page.bottom < tab.bottom);
  // Sized to its pages, the sheet sits centred over its owner.
  RECT owner{}, whole{};
  GetWindowRect(parent_, &owner);
  GetWindowRect(sheet, &whole);
  // Left plus right is twice the centre, so a tolerance of 1 allows half a pixel of rounding.
  EXPECT_NEAR(whole.left + whole.right, owner.left + owner.right, 1);
  EXPECT_NEAR(whole.top + whole.bottom, owner.top + owner.bottom, 1);

  g_pages.keep["General"] = TRUE;
  g_pages.events.clear();
  // With a null page handle the index decides. Both this call and the click below must be refused,
  // which accounts for the two KILLACTIVE entries and no INIT for another page.
  EXPECT_FALSE(PropSheet_SetCurSel(sheet, nullptr, 2));
  HWND tabCtl = PropSheet_GetTabControl(sheet);
  RECT r{};
  TabCtrl_GetItemRect(tabCtl, 1, &r);
  ClickAt(tabCtl, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(Current(sheet), "General");
  // The tab control must not stay on the clicked tab after the page refuses, or tab and page would
  // disagree.
  EXPECT_EQ(TabCtrl_GetCurSel(tabCtl), 0);
  EXPECT_EQ(g_pages.events, (std::vector<std::string>{"General:KILLACTIVE", "General:KILLACTIVE"}));
  g_pages.keep["General"] = FALSE;
  g_pages.events.clear();
  ClickAt(tabCtl, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(Current(sheet), "Colours");
  EXPECT_FALSE(IsWindowVisible(general));
  // The old page is asked before the new one is created, so a refusal costs nothing.
  EXPECT_EQ(g_pages.events, (std::vector<std::string>{"General:KILLACTIVE", "Colours:INIT", "Colours:SETACTIVE"}));
  DestroyWindow(sheet);
}

TEST_F(PropSheetTest, ApplyOkAndCancel) {
  HWND sheet = Modeless({"General", "Colours", "Fonts"});
  // Visiting Colours creates it, so two of the three pages exist when Apply is pressed.
  PropSheet_SetCurSel(sheet, nullptr, 1);
  HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(IsWindowEnabled(apply));
  PropSheet_Changed(sheet, PropSheet_GetCurrentPageHwnd(sheet));
  EXPECT_TRUE(IsWindowEnabled(apply));
  g_pages.events.clear();
  Press(sheet, ID_APPLY_NOW);
  // Only pages that exist hear it; Fonts was never shown.
  EXPECT_EQ(g_pages.events, (std::vector<std::string>{"Colours:KILLACTIVE", "General:APPLY", "Colours:APPLY"}));
  EXPECT_FALSE(IsWindowEnabled(apply));

  // A page that finds its data invalid is brought forward and the sheet stays.
  g_pages.invalid["General"] = PSNRET_INVALID;
  // General is not the current page here, so its refusal must also switch the sheet back to it.
  Press(sheet, IDOK);
  EXPECT_EQ(Current(sheet), "General");
  g_pages.invalid["General"] = PSNRET_NOERROR;
  Press(sheet, IDOK);
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);  // finished: the owner may destroy it
  DestroyWindow(sheet);

  sheet = Modeless({"General"}, PSH_NOAPPLYNOW | PSH_HASHELP);
  EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
  ASSERT_NE(GetDlgItem(sheet, IDHELP), nullptr);
  g_pages.events.clear();
  Press(sheet, IDHELP);
  g_pages.queryCancel["General"] = TRUE;
  Press(sheet, IDCANCEL);
  // A current page that still exists shows that the refused cancel did not finish the sheet.
  EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  g_pages.queryCancel["General"] = FALSE;
  Press(sheet, IDCANCEL);
  EXPECT_EQ(g_pages.events,
            (std::vector<std::string>{"General:HELP", "General:QUERYCANCEL", "General:QUERYCANCEL", "General:RESET"}));
  DestroyWindow(sheet);
}

// Carries a callable through the hook's untyped context pointer.
struct Driver {
  std::function<void(HWND)> drive;
};
void CALLBACK DriveModal(void* ctx, const NvModalDialog* d) { static_cast<Driver*>(ctx)->drive(d->hDlg); }

TEST_F(PropSheetTest, ModalResultTellsWhetherAnythingWasApplied) {
  struct Case {
    const char* what;
    std::function<void(HWND)> drive;
    INT_PTR result;
  } cases[] = {
      {"OK", [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }, 1},
      {"Cancel", [](HWND s) { PropSheet_PressButton(s, PSBTN_CANCEL); }, 0},
      {"Apply then Cancel", [](HWND s) {
         PropSheet_Apply(s);
         PropSheet_PressButton(s, PSBTN_CANCEL);
       }, 1},
  };
  for (const Case& k : cases) {
    // Must outlive the PropertySheet call, since the hook holds its address; the hook is removed
    // before this goes out of scope.
    Driver d{k.drive};
    NvSetModalDialogHook(DriveModal, &d);
    HPROPSHEETPAGE pages[] = {Page("General"), Page("Colours")};
    PROPSHEETHEADER h{};
    h.dwSize = sizeof h;
    h.hwndParent = parent_;
    h.pszCaption = "Options";
    h.nPages = 2;
    h.phpage = pages;
    // Blocks until the hook's action closes the sheet. Cancel after a successful Apply still gives
    // 1, because changes were already made.
    EXPECT_EQ(PropertySheet(&h), k.result) << k.what;
    NvSetModalDialogHook(nullptr, nullptr);
    // A modal sheet disables its owner while it runs and must enable it again on the way out.
    EXPECT_TRUE(IsWindowEnabled(parent_)) << k.what;
    EXPECT_FALSE(DestroyPropertySheetPage(pages[0])) << "the sheet freed its pages";
  }
}

// Removing pages: the tab goes with its page; the active page stays active
// when another goes, a neighbour takes over when it goes itself.
TEST_F(PropSheetTest, RemovingPagesKeepsTabsAndPagesTogether) {
  struct Case {
    int active, remove;
    std::vector<std::string> tabs;
    std::string current;
  } cases[] = {
      {2, 0, {"B", "C", "D"}, "C"},  // an earlier page: the active one moves down an index
      {1, 3, {"A", "B", "C"}, "B"},
      {1, 1, {"A", "C", "D"}, "C"},  // the active page: its right neighbour
      {3, 3, {"A", "B", "C"}, "C"},  // the last page: its left neighbour
  };
  for (const Case& k : cases) {
    // SetUp runs once per test, not once per case, so the log is reset here.
    g_pages = PageLog{};
    HWND sheet = Modeless({"A", "B", "C", "D"});
    PropSheet_SetCurSel(sheet, nullptr, k.active);
    // The page and window handles are fetched before the removal, as the index means another page
    // afterwards. With active 2 and remove 0, C moves from index 2 to 1.
    HPROPSHEETPAGE gone = PropSheet_IndexToPage(sheet, k.remove);
    HWND goneWnd = reinterpret_cast<HWND>(SendMessage(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(k.remove), 0));
    EXPECT_TRUE(PropSheet_RemovePage(sheet, k.remove, nullptr));
    std::string label = "active " + std::to_string(k.active) + " remove " + std::to_string(k.remove);
    EXPECT_EQ(Tabs(sheet), k.tabs) << label;
    EXPECT_EQ(Current(sheet), k.current) << label;
    HWND tab = PropSheet_GetTabControl(sheet);
    // Goes from the selected tab's index to the page window at that index, which catches a tab
    // list and page list that have slipped apart.
    EXPECT_EQ(g_pages.titles[reinterpret_cast<HWND>(SendMessage(sheet, PSM_INDEXTOHWND, TabCtrl_GetCurSel(tab), 0))],
              k.current) << label;
    // Null when the page was never shown, as with D in the case that activates 1 and removes 3.
    if (goneWnd) {
      EXPECT_FALSE(IsWindow(goneWnd)) << label;
    }
    EXPECT_EQ(PropSheet_PageToIndex(sheet, gone), -1) << label;
    for (int i = 0; i < 4; ++i) EXPECT_NE(PropSheet_IndexToPage(sheet, i), gone) << label;
    // The stale handle must fail even though index 0 is valid; the index is no fallback for a bad
    // handle.
    EXPECT_FALSE(PropSheet_SetCurSel(sheet, gone, 0)) << label;
    // Three pages are left, so index 3 is now just past the end.
    EXPECT_FALSE(PropSheet_RemovePage(sheet, 3, nullptr)) << label;
    DestroyWindow(sheet);
  }
  // Adding a page puts a tab behind it; removing everything leaves no page.
  HWND sheet = Modeless({"A"});
  HPROPSHEETPAGE extra = Page("E");
  EXPECT_TRUE(PropSheet_AddPage(sheet, extra));
  EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"A", "E"}));
  EXPECT_EQ(PropSheet_PageToIndex(sheet, extra), 1);
  PropSheet_RemovePage(sheet, 0, nullptr);
  // After A is gone, E has moved to index 0, so index and handle name the same page.
  PropSheet_RemovePage(sheet, 0, extra);
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  EXPECT_TRUE(Tabs(sheet).empty());
  DestroyWindow(sheet);
}

int CALLBACK MakeChild(HWND, UINT msg, LPARAM lp) {
  if (msg == PSCB_PRECREATE) {
    auto* t = reinterpret_cast<DLGTEMPLATE*>(lp);
    // Changing the template before the window is created is what turns the sheet into a child;
    // replacing the whole style also drops the popup and caption bits.
    t->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  }
  return 0;
}

TEST_F(PropSheetTest, ChildSheetAndPageKeys) {
  HWND sheet = Modeless({"Standard", "Custom", "Extra"}, 0, MakeChild);
  EXPECT_EQ(GetParent(sheet), parent_);
  EXPECT_TRUE(GetWindowLong(sheet, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr);
  EXPECT_EQ(Current(sheet), "Standard");

  // Each case starts on the page where the previous one ended: Standard, Custom, Extra, round to
  // Standard, back round to Extra, then Custom.
  struct Case {
    UINT vk;
    bool shift;
    std::string now;
  } cases[] = {
      {VK_TAB, false, "Custom"}, {VK_NEXT, false, "Extra"}, {VK_TAB, false, "Standard"},  // round the end
      {VK_TAB, true, "Extra"},   {VK_PRIOR, false, "Custom"},
  };
  // The edit on the first page is the target of every key message, even after that page has been
  // left.
  HWND edit = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), 100);
  // The messages below carry only the key code, so Ctrl and Shift have to come from the simulated
  // keyboard state, drained before use.
  nv::test::KeyDown(VK_CONTROL);
  nv::test::RunUntilIdle();
  for (const Case& k : cases) {
    // The comma joins both calls into one statement, so the if governs the drain as well as the
    // key press.
    if (k.shift) nv::test::KeyDown(VK_SHIFT), nv::test::RunUntilIdle();
    MSG m{};
    m.hwnd = edit;
    m.message = WM_KEYDOWN;
    m.wParam = k.vk;
    EXPECT_TRUE(PropSheet_IsDialogMessage(sheet, &m));
    if (k.shift) nv::test::KeyUp(VK_SHIFT), nv::test::RunUntilIdle();
    EXPECT_EQ(Current(sheet), k.now) << k.vk << (k.shift ? " with shift" : "");
  }
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  MSG plain{};
  plain.hwnd = edit;
  plain.message = WM_KEYDOWN;
  plain.wParam = VK_NEXT;
  PropSheet_IsDialogMessage(sheet, &plain);
  EXPECT_EQ(Current(sheet), "Custom");  // without Ctrl, PgDn is the edit's
  DestroyWindow(sheet);
}

TEST_F(PropSheetTest, BadPagesAreRefused) {
  PROPSHEETPAGE p{};
  p.dwSize = sizeof p;
  p.hInstance = nullptr;
  p.pszTemplate = MAKEINTRESOURCE(4242);  // no such dialog
  p.pfnDlgProc = PageProc;
  EXPECT_EQ(CreatePropertySheetPage(&p), nullptr);
  p.dwSize = 4;
  EXPECT_EQ(CreatePropertySheetPage(&p), nullptr);
  // The address of an ordinary structure is not a page handle and must be rejected as one.
  EXPECT_FALSE(DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(&p)));
  HPROPSHEETPAGE ok = Page("Fine");
  EXPECT_TRUE(DestroyPropertySheetPage(ok));
  // A handle is good for one destroy; the second attempt must report failure.
  EXPECT_FALSE(DestroyPropertySheetPage(ok));
}

}  // namespace

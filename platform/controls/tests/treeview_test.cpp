// Tree views: building and navigating the tree, the selection and its
// notifications, expanding by message, mouse and keys, hit testing and item
// rectangles, image lists and item data.
#include "controls_test_support.h"

#include <win/commctrl_customdraw.h>
#include <win/gdisurface.h>
#include <win/gditest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// Both a record and a script: tests read what the tree sent and set how TreeParent answers.
// Assigning a fresh NotifyLog clears both halves, so answers have to be set after such a reset.
struct NotifyLog {
  // Custom draw, display and info tip requests return before this list is filled, so exact
  // comparisons of the codes are not disturbed by painting.
  std::vector<UINT> codes;
  // Filled together with changes, one entry for each TVN_SELCHANGED; a vetoed change adds nothing
  // to either.
  std::vector<UINT> actions;
  std::vector<std::pair<HTREEITEM, HTREEITEM>> changes;  // old, new of TVN_SELCHANGED
  std::vector<LPARAM> deleted;
  bool vetoSelChange = false;
  int contextMenus = 0;
  // Custom draw: the answer per stage, the stages heard, and per item text
  // an answer that overrides the stage's, with a background colour.
  std::map<DWORD, LRESULT> drawAnswer;
  std::vector<std::pair<DWORD, std::string>> stages;  // stage, item text ("" for the whole paint)
  std::map<std::string, LRESULT> itemAnswer;
  std::map<std::string, COLORREF> itemBk;
  std::vector<int> levels;
  // Display callbacks: the items asked about, by lParam, and the answers.
  std::vector<LPARAM> asked;
  bool keepAnswers = false;  // answer with TVIF_DI_SETITEM
  std::vector<std::string> setDisp;
  std::map<LPARAM, std::string> dispText;  // a callback label other than "row N"
  bool deleteWhenAsked = false;  // the parent deletes the item it is asked about
  std::string infoTip;  // TVN_GETINFOTIP answer ("" leaves the label)
  HFONT itemFont = nullptr;  // selected for second-level items, answering CDRF_NEWFONT
};
// A window procedure has no test object at hand, so the log and the replaced procedure live at
// file scope, and SetUp renews them for each test.
NotifyLog g_log;
WNDPROC g_prevParent = nullptr;

// Answers each WM_NOTIFY and WM_CONTEXTMENU itself and passes all other messages to the procedure
// that SetUp replaced. The return value matters: it steers custom drawing and can refuse a
// selection.
LRESULT CALLBACK TreeParent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lp);
      std::string text;
      // The item is zero in the stages of the whole paint, so their text stays empty and no level
      // is recorded. For an item the label is read back from the tree in the middle of its paint.
      if (cd->nmcd.dwItemSpec) {
        char buf[64] = {};
        TVITEM it{};
        it.mask = TVIF_TEXT;
        it.hItem = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        TreeView_GetItem(hdr->hwndFrom, &it);
        text = buf;
        g_log.levels.push_back(cd->iLevel);
      }
      g_log.stages.push_back({cd->nmcd.dwDrawStage, text});
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // This comes before the colours and answers per item: while a font is set, second-level
        // items take it and ignore itemBk and itemAnswer. The new font is noticed only because the
        // answer is CDRF_NEWFONT.
        if (g_log.itemFont && cd->iLevel == 1) {
          SelectObject(cd->nmcd.hdc, g_log.itemFont);
          return CDRF_NEWFONT;
        }
        // The tree takes the colour from the structure it sent. The count check keeps operator[]
        // from adding an empty entry for each label painted.
        if (g_log.itemBk.count(text)) cd->clrTextBk = g_log.itemBk[text];
        if (g_log.itemAnswer.count(text)) return g_log.itemAnswer[text];
      }
      // A stage without an entry is drawn normally. Item stages therefore arrive only when the
      // answer to CDDS_PREPAINT contains CDRF_NOTIFYITEMDRAW.
      auto a = g_log.drawAnswer.find(cd->nmcd.dwDrawStage);
      return a != g_log.drawAnswer.end() ? a->second : CDRF_DODEFAULT;
    }
    if (hdr->code == TVN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(lp);
      g_log.asked.push_back(di->item.lParam);
      // The item goes while the tree is still waiting for this answer. The text is filled in all
      // the same, so the tree receives a label for a handle that is no longer valid.
      if (g_log.deleteWhenAsked) TreeView_DeleteItem(hdr->hwndFrom, di->item.hItem);
      if ((di->item.mask & TVIF_TEXT) && g_log.dispText.count(di->item.lParam))
        snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", g_log.dispText[di->item.lParam].c_str());
      else if (di->item.mask & TVIF_TEXT)
        snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "row %ld", static_cast<long>(di->item.lParam));
      if (di->item.mask & TVIF_IMAGE) di->item.iImage = 7;
      // Tells the tree to store the answer in the item, which turns a callback field into an
      // ordinary one.
      if (g_log.keepAnswers) di->item.mask |= TVIF_DI_SETITEM;
      return 0;
    }
    if (hdr->code == TVN_SETDISPINFOA) {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(lp);
      // A notification without text is logged as an empty string, so the number of entries equals
      // the number of notifications.
      g_log.setDisp.push_back(di->item.pszText ? di->item.pszText : "");
      return 0;
    }
    if (hdr->code == TVN_GETINFOTIPA) {
      auto* tip = reinterpret_cast<NMTVGETINFOTIP*>(lp);
      // With no answer set the buffer is left alone, so the text the tree put there stands.
      if (!g_log.infoTip.empty()) snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "%s", g_log.infoTip.c_str());
      return 0;
    }
    g_log.codes.push_back(hdr->code);
    // Only these codes are read as NMTREEVIEW. Others that arrive here, such as NM_CLICK, need not
    // carry that structure, and the cast would read past what was sent.
    if (hdr->code == TVN_SELCHANGING || hdr->code == TVN_SELCHANGED || hdr->code == TVN_DELETEITEM ||
        hdr->code == TVN_ITEMEXPANDED || hdr->code == TVN_ITEMEXPANDING) {
      auto* nm = reinterpret_cast<NMTREEVIEW*>(lp);
      if (hdr->code == TVN_SELCHANGED) {
        g_log.actions.push_back(nm->action);
        g_log.changes.push_back({nm->itemOld.hItem, nm->itemNew.hItem});
      }
      // For a deletion the item is described by itemOld. Its lParam is logged because the handle
      // is about to become useless.
      if (hdr->code == TVN_DELETEITEM) g_log.deleted.push_back(nm->itemOld.lParam);
      if (hdr->code == TVN_SELCHANGING && g_log.vetoSelChange) return TRUE;
    }
    return 0;
  }
  if (msg == WM_CONTEXTMENU) {
    ++g_log.contextMenus;
    return 0;
  }
  return CallWindowProc(g_prevParent, hwnd, msg, wp, lp);
}

class TreeViewTest : public ControlsTest {
 protected:
  // The base class goes first because parent_ is subclassed here. The previous procedure has to be
  // kept, since TreeParent forwards to it whatever it does not handle.
  void SetUp() override {
    ControlsTest::SetUp();
    g_log = NotifyLog{};
    g_prevParent = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeParent)));
  }
  // The default height holds all rows of the small trees; tests about scrolling pass 100 so that
  // only a few fit.
  HWND Tree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, int cy = 200) {
    return Make(WC_TREEVIEW, style | WS_BORDER, 10, 10, 200, cy, 41);
  }
  // The image fields stay zero although the mask names them, so each item asks for image 0. A
  // stale parent handle makes the insertion fail and null is returned.
  static HTREEITEM Add(HWND tv, HTREEITEM parent, const char* text, LPARAM data = 0, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<char*>(text);
    is.item.lParam = data;
    return TreeView_InsertItem(tv, &is);
  }
  // The marker "<bad>" tells a refused handle from an item whose label is empty. Labels longer
  // than 63 characters come back cut to the buffer.
  static std::string TextOf(HWND tv, HTREEITEM h) {
    char buf[64] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    return TreeView_GetItem(tv, &it) ? buf : "<bad>";
  }
  // Where the widest of the items' label rectangles ends (hidden items have none).
  static int WidestLabel(HWND tv, std::initializer_list<HTREEITEM> items) {
    int right = 0;
    for (HTREEITEM h : items) {
      RECT r{};
      // The call fails for an item under a collapsed parent, which leaves it out of the maximum.
      // The edges are client coordinates, so the result equals the content's width only while the
      // tree is not scrolled sideways.
      if (TreeView_GetItemRect(tv, h, &r, TRUE)) right = std::max<int>(right, r.right);
    }
    return right;
  }
  // How far the sideways scroll bar reaches.
  static int SidewaysRange(HWND tv) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(tv, SB_HORZ, &si);
    // The largest scroll position is inclusive while a rectangle's right edge is exclusive. A
    // maximum of 299 means 300 pixels, which can be compared with WidestLabel directly.
    return si.nMax + 1;
  }
  static BOOL Relabel(HWND tv, HTREEITEM h, const char* text) {
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = h;
    it.pszText = const_cast<char*>(text);
    return TreeView_SetItem(tv, &it);
  }
  static std::vector<std::string> Children(HWND tv, HTREEITEM parent) {
    std::vector<std::string> out;
    // TVI_ROOT is a marker and not an item, so the top level is reached through TreeView_GetRoot
    // instead of a child query.
    HTREEITEM h = parent == TVI_ROOT ? TreeView_GetRoot(tv) : TreeView_GetChild(tv, parent);
    for (; h; h = TreeView_GetNextSibling(tv, h)) out.push_back(TextOf(tv, h));
    return out;
  }
  static POINT LabelCentre(HWND tv, HTREEITEM h) {
    RECT r{};
    // The label needs a rectangle, so an item hidden in a closed branch fails the test here
    // instead of sending the mouse to a wrong place.
    EXPECT_TRUE(TreeView_GetItemRect(tv, h, &r, TRUE));
    return At(tv, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(TreeViewTest, InsertOrderDeleteAndNavigation) {
  HWND tv = Tree();
  HTREEITEM b = Add(tv, TVI_ROOT, "b", 2);
  HTREEITEM a = Add(tv, TVI_ROOT, "a", 1, TVI_FIRST);
  HTREEITEM d = Add(tv, TVI_ROOT, "d", 4);
  HTREEITEM c = Add(tv, TVI_ROOT, "c", 3, b);  // after an item
  HTREEITEM bb = Add(tv, b, "bb", 22);
  // Sorted insertion places the item by its label: "Ba" goes before the existing "bb", and "bc"
  // after it.
  HTREEITEM ba = Add(tv, b, "Ba", 21, TVI_SORT);
  Add(tv, b, "bc", 23, TVI_SORT);
  EXPECT_EQ(Children(tv, TVI_ROOT), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Children(tv, b), (std::vector<std::string>{"Ba", "bb", "bc"}));
  // Four items at the top and three below b; children of a collapsed item count too.
  EXPECT_EQ(TreeView_GetCount(tv), 7u);
  struct Case {
    HTREEITEM from;
    UINT code;
    HTREEITEM want;
  } cases[] = {
      {nullptr, TVGN_ROOT, a}, {a, TVGN_NEXT, b},      {b, TVGN_PREVIOUS, a}, {a, TVGN_PREVIOUS, nullptr},
      {d, TVGN_NEXT, nullptr}, {b, TVGN_CHILD, ba},    {bb, TVGN_PARENT, b},  {a, TVGN_PARENT, nullptr},
      {c, TVGN_CHILD, nullptr}, {b, TVGN_NEXTVISIBLE, c},  // collapsed: children skipped
      {nullptr, TVGN_FIRSTVISIBLE, a}, {nullptr, TVGN_CARET, nullptr},
      {reinterpret_cast<HTREEITEM>(0x1234), TVGN_NEXT, nullptr},  // a made-up handle is refused
  };
  for (const Case& k : cases)
    EXPECT_EQ(TreeView_GetNextItem(tv, k.from, k.code), k.want) << "code " << k.code << " from " << TextOf(tv, k.from);
  TreeView_Expand(tv, b, TVE_EXPAND);
  EXPECT_EQ(TreeView_GetNextItem(tv, b, TVGN_NEXTVISIBLE), ba);
  // With b open, the row above c is the last child of b. That is "bc", whose handle was not kept,
  // so it is reached as the sibling after bb.
  EXPECT_EQ(TreeView_GetNextItem(tv, c, TVGN_PREVIOUSVISIBLE), TreeView_GetNextItem(tv, bb, TVGN_NEXT));

  // Deleting a parent deletes (and reports) its children first.
  g_log = NotifyLog{};
  EXPECT_TRUE(TreeView_DeleteItem(tv, b));
  // The children go in sibling order, 21, 22 and 23, and b itself with 2 comes last, so a parent
  // freeing data by lParam still has the branch's owner while its children go.
  EXPECT_EQ(g_log.deleted, (std::vector<LPARAM>{21, 22, 23, 2}));
  EXPECT_FALSE(TreeView_DeleteItem(tv, b));  // stale handle
  EXPECT_EQ(Children(tv, TVI_ROOT), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(TreeView_GetCount(tv), 3u);
  EXPECT_TRUE(TreeView_DeleteItem(tv, TVI_ROOT));
  EXPECT_EQ(TreeView_GetCount(tv), 0u);
  EXPECT_EQ(TreeView_GetRoot(tv), nullptr);
  (void)d;
}

TEST_F(TreeViewTest, ItemDataRoundTripAndSetItem) {
  HWND tv = Tree();
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  is.item.pszText = const_cast<char*>("Serial Port");
  is.item.lParam = 0xffff;
  is.item.iImage = 3;
  is.item.iSelectedImage = 4;
  // The item claims to have children although none is inserted; the value has to read back as it
  // was given.
  is.item.cChildren = 1;
  HTREEITEM h = TreeView_InsertItem(tv, &is);
  ASSERT_NE(h, nullptr);
  // Five bytes hold four characters and the terminator, so "Serial Port" must come back as "Seri".
  char small[5] = {};
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  it.hItem = h;
  it.pszText = small;
  it.cchTextMax = sizeof small;
  ASSERT_TRUE(TreeView_GetItem(tv, &it));
  EXPECT_STREQ(small, "Seri");  // cut to the buffer
  EXPECT_EQ(it.lParam, 0xffff);
  EXPECT_EQ(it.iImage, 3);
  EXPECT_EQ(it.iSelectedImage, 4);
  EXPECT_EQ(it.cChildren, 1);
  TVITEM set{};
  set.mask = TVIF_TEXT | TVIF_PARAM;
  set.hItem = h;
  set.pszText = const_cast<char*>("COM3");
  set.lParam = 7;
  EXPECT_TRUE(TreeView_SetItem(tv, &set));
  EXPECT_EQ(TextOf(tv, h), "COM3");
  // The structure still names the item from the first read; only the mask is narrowed, so the text
  // buffer is not asked for.
  it.mask = TVIF_PARAM;
  ASSERT_TRUE(TreeView_GetItem(tv, &it));
  EXPECT_EQ(it.lParam, 7);
  it.hItem = reinterpret_cast<HTREEITEM>(0x42);
  EXPECT_FALSE(TreeView_GetItem(tv, &it));
}

TEST_F(TreeViewTest, SelectionNotifiesAndCanBeVetoed) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "a");
  HTREEITEM b = Add(tv, TVI_ROOT, "b");
  HTREEITEM b1 = Add(tv, b, "b1");
  EXPECT_TRUE(TreeView_SelectItem(tv, a));
  EXPECT_EQ(TreeView_GetSelection(tv), a);
  EXPECT_EQ(g_log.codes, (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
  EXPECT_EQ(g_log.actions, std::vector<UINT>{TVC_UNKNOWN});
  // Nothing was selected before, so the old item is null.
  EXPECT_EQ(g_log.changes.back(), std::make_pair(HTREEITEM{}, a));
  // Selecting a hidden child opens its branch.
  EXPECT_TRUE(TreeView_SelectItem(tv, b1));
  // The state mask asks for two bits, and the answer must be TVIS_EXPANDED alone. That shows b was
  // opened for its child without being selected itself.
  TVITEM it{TVIF_STATE, b, 0, TVIS_EXPANDED | TVIS_SELECTED, nullptr, 0, 0, 0, 0, 0};
  TreeView_GetItem(tv, &it);
  EXPECT_EQ(it.state, static_cast<UINT>(TVIS_EXPANDED));
  // Collapsing moves the caret out of the closed branch.
  TreeView_Expand(tv, b, TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tv), b);
  g_log.vetoSelChange = true;
  // TreeParent answers TVN_SELCHANGING with TRUE, so the call reports failure and the caret stays
  // on b.
  EXPECT_FALSE(TreeView_SelectItem(tv, a));
  EXPECT_EQ(TreeView_GetSelection(tv), b);
  g_log.vetoSelChange = false;
  // Deleting the selected item hands the caret to a sibling.
  TreeView_SelectItem(tv, a);
  TreeView_DeleteItem(tv, a);
  EXPECT_EQ(TreeView_GetSelection(tv), b);
}

TEST_F(TreeViewTest, MouseSelectsTogglesAndNotifies) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "alpha");
  HTREEITEM b = Add(tv, TVI_ROOT, "bravo");
  HTREEITEM b1 = Add(tv, b, "child");
  POINT p = LabelCentre(tv, a);
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(TreeView_GetSelection(tv), a);
  EXPECT_EQ(GetFocus(), tv);
  EXPECT_EQ(g_log.actions, std::vector<UINT>{TVC_BYMOUSE});
  EXPECT_NE(std::find(g_log.codes.begin(), g_log.codes.end(), NM_SETFOCUS), g_log.codes.end());
  // The click is reported last, after the focus and the selection have changed, so a handler of
  // NM_CLICK already sees the new selection.
  EXPECT_EQ(g_log.codes.back(), NM_CLICK);
  // The button toggles without selecting.
  TVHITTESTINFO ht{};
  RECT r{};
  TreeView_GetItemRect(tv, b, &r, TRUE);
  int bx = 0;
  // The button is found by hit testing from the left edge towards the label, so the test does not
  // depend on the exact indent or button size. A result of zero means it was never hit.
  for (int x = 0; x < r.left; ++x) {
    ht.pt = {x, (r.top + r.bottom) / 2};
    if (TreeView_HitTest(tv, &ht) == b && (ht.flags & TVHT_ONITEMBUTTON)) {
      bx = x;
      break;
    }
  }
  ASSERT_GT(bx, 0);
  ClickAt(tv, bx + 2, (r.top + r.bottom) / 2);
  // The selection stays on a while b opens, which separates a click on the button from one on the
  // label.
  EXPECT_EQ(TreeView_GetSelection(tv), a);
  EXPECT_EQ(TreeView_GetNextVisible(tv, b), b1);
  // This click also lies between the two on the button, so those cannot pair up as a double click.
  ClickAt(tv, bx + 2, (r.top + r.bottom) / 2 + 200);  // below the items: nothing
  ClickAt(tv, bx + 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(TreeView_GetNextVisible(tv, b), nullptr);
  // A double click notifies and toggles.
  ClickAt(parent_, 590, 490);
  // Cleared after the click on the parent, so the codes checked below come from the double click
  // alone.
  g_log = NotifyLog{};
  p = LabelCentre(tv, b);
  nv::test::DoubleClick(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_NE(std::find(g_log.codes.begin(), g_log.codes.end(), NM_DBLCLK), g_log.codes.end());
  EXPECT_EQ(TreeView_GetNextVisible(tv, b), b1);
  // One double click does both things: its first press selects b, and the pair opens it.
  EXPECT_EQ(TreeView_GetSelection(tv), b);
  // The right button tells NM_RCLICK, then asks the parent for a menu.
  g_log = NotifyLog{};
  p = LabelCentre(tv, a);
  nv::test::Click(p.x, p.y, 1);
  nv::test::RunUntilIdle();
  EXPECT_NE(std::find(g_log.codes.begin(), g_log.codes.end(), NM_RCLICK), g_log.codes.end());
  EXPECT_EQ(g_log.contextMenus, 1);
}

TEST_F(TreeViewTest, KeyboardWalksAndExpands) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "a");
  HTREEITEM a1 = Add(tv, a, "a1");
  HTREEITEM b = Add(tv, TVI_ROOT, "b");
  SetFocus(tv);
  TreeView_SelectItem(tv, a);
  // Drops the TVC_UNKNOWN entry of the selection made by message. Otherwise it would be the first
  // action and the keyboard check at the end would fail.
  g_log = NotifyLog{};
  // The steps build on each other, each starting where the last one ended. Right first opens a and
  // only then enters it; Left from a1 goes to the parent first and closes it on the next press.
  struct Step {
    UINT vk;
    HTREEITEM caret;
    bool aOpen;
  } steps[] = {
      {VK_DOWN, b, false}, {VK_UP, a, false},   {VK_RIGHT, a, true},     {VK_RIGHT, a1, true},
      {VK_LEFT, a, true},  {VK_LEFT, a, false}, {VK_ADD, a, true},       {VK_END, b, true},
      {VK_UP, a1, true},   {VK_HOME, a, true},  {VK_SUBTRACT, a, false},
  };
  for (const Step& st : steps) {
    Key(st.vk);
    EXPECT_EQ(TreeView_GetSelection(tv), st.caret) << "key " << st.vk;
    // The child follows a in the visible order exactly when a is open, so this reads the expanded
    // state without asking for it.
    EXPECT_EQ(TreeView_GetNextVisible(tv, a) == a1, st.aOpen) << "key " << st.vk;
  }
  ASSERT_FALSE(g_log.actions.empty());
  EXPECT_EQ(g_log.actions.front(), static_cast<UINT>(TVC_BYKEYBOARD));
  EXPECT_EQ(SendMessage(tv, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TreeViewTest, ExpandNotifiesAndCanBeRefused) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "a");
  HTREEITEM leaf = Add(tv, TVI_ROOT, "leaf");
  Add(tv, a, "a1");
  EXPECT_TRUE(TreeView_Expand(tv, a, TVE_EXPAND));
  EXPECT_EQ(g_log.codes, (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
  // Success means that the state changed, so opening an open item and toggling one without
  // children both answer false.
  EXPECT_FALSE(TreeView_Expand(tv, a, TVE_EXPAND));  // already open
  EXPECT_FALSE(TreeView_Expand(tv, leaf, TVE_TOGGLE));  // nothing to open
  EXPECT_TRUE(TreeView_Expand(tv, a, TVE_TOGGLE));
  // The toggle closed a again, so its child is skipped and the next visible row is the leaf.
  EXPECT_EQ(TreeView_GetNextVisible(tv, a), leaf);
}

TEST_F(TreeViewTest, HitTestItemRectAndScrolling) {
  HWND tv = Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 100);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 30; ++i) items.push_back(Add(tv, TVI_ROOT, ("item " + std::to_string(i)).c_str(), i));
  RECT row{}, text{};
  ASSERT_TRUE(TreeView_GetItemRect(tv, items[1], &row, FALSE));
  ASSERT_TRUE(TreeView_GetItemRect(tv, items[1], &text, TRUE));
  EXPECT_EQ(row.left, 0);
  EXPECT_GT(text.left, row.left);  // indented past the root lines
  EXPECT_LT(text.right, row.right);
  EXPECT_EQ(text.top, row.top);
  int h = row.bottom - row.top;
  // Rows are equally tall and the first starts at zero, so the second one's top equals the row
  // height.
  EXPECT_EQ(row.top, h);
  // The flags are compared for equality and not by bits, so each point must belong to exactly one
  // part of the row. Points outside the client area must name no item.
  struct Case {
    POINT pt;
    HTREEITEM item;
    UINT flags;
  } cases[] = {
      {{(text.left + text.right) / 2, row.top + 1}, items[1], TVHT_ONITEMLABEL},
      {{text.right + 5, row.top + 1}, items[1], TVHT_ONITEMRIGHT},
      {{1, row.top + 1}, items[1], TVHT_ONITEMINDENT},
      {{5, -3}, nullptr, TVHT_ABOVE},
      {{-3, 5}, nullptr, TVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO ht{c.pt, 0, nullptr};
    EXPECT_EQ(TreeView_HitTest(tv, &ht), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // Ensuring the last item visible scrolls the window's bar.
  EXPECT_TRUE(TreeView_EnsureVisible(tv, items[29]));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(tv, SB_VERT, &si));
  // The bar counts rows and not pixels: 30 items give positions 0 to 29. With no branches open,
  // the position is also the index of the first visible item, as checked below.
  EXPECT_EQ(si.nMax, 29);
  EXPECT_GT(si.nPos, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tv), items[si.nPos]);
  ASSERT_TRUE(TreeView_GetItemRect(tv, items[29], &row, FALSE));
  RECT c{};
  GetClientRect(tv, &c);
  // The last row must be visible in full; a row cut off at the bottom would end below the client
  // area.
  EXPECT_LE(row.bottom, c.bottom);
  SendMessage(tv, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tv), items[0]);
  SendMessage(tv, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tv), items[1]);
}

TEST_F(TreeViewTest, ImageListDrawsAndInsertMarkColour) {
  HWND tv = Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT);
  HIMAGELIST iml = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 16);
  ReleaseDC(nullptr, screen);
  // The bitmap is 32 pixels wide and the images 16, so one call adds two images. The count at the
  // end relies on this.
  ImageList_AddMasked(iml, bmp, RGB(255, 255, 255));
  DeleteObject(bmp);
  EXPECT_EQ(TreeView_SetImageList(tv, iml, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(TreeView_GetImageList(tv, TVSIL_NORMAL), iml);
  HTREEITEM a = Add(tv, TVI_ROOT, "a");
  TVITEM it{TVIF_IMAGE | TVIF_SELECTEDIMAGE, a, 0, 0, nullptr, 0, 1, 99, 0, 0};  // 99: out of range
  TreeView_SetItem(tv, &it);
  Add(tv, a, "a1");
  TreeView_Expand(tv, a, TVE_EXPAND);
  TreeView_SelectItem(tv, a);
  RECT text{};
  TreeView_GetItemRect(tv, a, &text, TRUE);
  // Eight pixels left of the label is the middle of a 16-pixel image directly before it.
  TVHITTESTINFO ht{{text.left - 8, text.top + 2}, 0, nullptr};
  EXPECT_EQ(TreeView_HitTest(tv, &ht), a);
  EXPECT_EQ(ht.flags, static_cast<UINT>(TVHT_ONITEMICON));
  // Painted once before and once after the tree takes the focus. The selected image 99 does not
  // exist in the list, so both paints must cope with an index out of range.
  UpdateWindow(tv);
  SetFocus(tv);
  UpdateWindow(tv);
  TreeView_SetInsertMarkColor(tv, RGB(1, 2, 3));
  EXPECT_EQ(TreeView_GetInsertMarkColor(tv), RGB(1, 2, 3));
  DestroyWindow(tv);  // the image list stays the caller's
  EXPECT_EQ(ImageList_GetImageCount(iml), 2);
  ImageList_Destroy(iml);
}

TEST_F(TreeViewTest, StaleHandlesFailEverywhereAndAreNeverReused) {
  HWND tv = Tree();
  HTREEITEM keep = Add(tv, TVI_ROOT, "keep");
  HTREEITEM gone = Add(tv, TVI_ROOT, "gone");
  HTREEITEM goneChild = Add(tv, gone, "gone child");
  ASSERT_TRUE(TreeView_DeleteItem(tv, gone));
  // New items fill the freed memory; none of them may answer to the old handles.
  std::vector<HTREEITEM> fresh;
  for (int i = 0; i < 50; ++i) fresh.push_back(Add(tv, TVI_ROOT, "new"));
  // An address reused for a new item would make a stale handle valid again and point it at the
  // wrong item, so handles have to differ from the deleted ones even when memory is recycled.
  for (HTREEITEM h : fresh) {
    EXPECT_NE(h, gone);
    EXPECT_NE(h, goneChild);
  }
  // The child was deleted through its parent and never by name, so its handle must have become
  // invalid too.
  for (HTREEITEM stale : {gone, goneChild}) {
    char buf[16] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_PARAM;
    it.hItem = stale;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    EXPECT_FALSE(TreeView_GetItem(tv, &it));
    EXPECT_FALSE(TreeView_SetItem(tv, &it));
    EXPECT_FALSE(TreeView_Expand(tv, stale, TVE_EXPAND));
    // Refusing must leave the selection alone as well; the check at the end expects that nothing
    // was selected.
    EXPECT_FALSE(TreeView_SelectItem(tv, stale));
    EXPECT_FALSE(TreeView_EnsureVisible(tv, stale));
    RECT r{};
    EXPECT_FALSE(TreeView_GetItemRect(tv, stale, &r, FALSE));
    for (UINT code : {TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT, TVGN_CHILD, TVGN_NEXTVISIBLE, TVGN_PREVIOUSVISIBLE})
      EXPECT_EQ(TreeView_GetNextItem(tv, stale, code), nullptr) << code;
    EXPECT_EQ(Add(tv, stale, "orphan"), nullptr);
    EXPECT_FALSE(TreeView_DeleteItem(tv, stale));
  }
  // The 50 new items and "keep"; the failed insertions below stale parents must not have been
  // counted.
  EXPECT_EQ(TreeView_GetCount(tv), 51u);
  EXPECT_EQ(TextOf(tv, keep), "keep");
  EXPECT_EQ(TreeView_GetSelection(tv), nullptr);
}

TEST_F(TreeViewTest, DeletingTheRootDeletesEverything) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "a", 1);
  HTREEITEM a1 = Add(tv, a, "a1", 2);
  Add(tv, TVI_ROOT, "b", 3);
  // The caret starts inside the tree being emptied. With no item left to take it, the selection
  // has to end up null.
  TreeView_SelectItem(tv, a1);
  g_log = NotifyLog{};
  EXPECT_TRUE(TreeView_DeleteItem(tv, TVI_ROOT));
  EXPECT_EQ(TreeView_GetCount(tv), 0u);
  EXPECT_EQ(TreeView_GetRoot(tv), nullptr);
  EXPECT_EQ(TreeView_GetSelection(tv), nullptr);
  std::vector<LPARAM> deleted = g_log.deleted;
  // Only the set of deleted items matters here, each reported exactly once; their order is left
  // open.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<LPARAM>{1, 2, 3}));
  EXPECT_EQ(TextOf(tv, a), "<bad>");
  EXPECT_EQ(TextOf(tv, a1), "<bad>");
}

TEST_F(TreeViewTest, CustomDrawStagesColoursAndSkipping) {
  HWND tv = Tree();
  HTREEITEM a = Add(tv, TVI_ROOT, "alpha");
  Add(tv, a, "beta");
  Add(tv, TVI_ROOT, "gamma");
  TreeView_Expand(tv, a, TVE_EXPAND);
  nv::test::RunUntilIdle();
  // Draws the client area into a recording device context instead of the screen. The stages and
  // levels are cleared first, so they describe this one paint.
  auto paint = [&](NvGdiRecorder& rec) {
    g_log.stages.clear();
    g_log.levels.clear();
    HDC dc = NvGdiCreateRecordingDC(200, 200, &rec);
    SendMessage(tv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    DeleteDC(dc);
  };
  // Looks for a text call with exactly this label, which is how a skipped item is told from a
  // drawn one.
  auto drawn = [](const NvGdiRecorder& rec, const std::string& text) {
    for (const NvGdiCall& call : rec.calls())
      if (call.text == text) return true;
    return false;
  };
  using Stages = std::vector<std::pair<DWORD, std::string>>;
  // The answer to CDDS_PREPAINT is pre, and items holds the answers by label. For example,
  // CDRF_SKIPDEFAULT on "beta" removes its text and also its post-paint stage, even though
  // CDRF_NOTIFYPOSTPAINT was asked for.
  struct Case {
    const char* what;
    LRESULT pre;
    std::map<std::string, LRESULT> items;
    Stages stages;
    std::vector<std::string> hidden;
  } cases[] = {
      {"whole paint only", CDRF_DODEFAULT, {}, {{CDDS_PREPAINT, ""}}, {}},
      {"items", CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, {{"beta", CDRF_NOTIFYPOSTPAINT}},
       {{CDDS_PREPAINT, ""}, {CDDS_ITEMPREPAINT, "alpha"}, {CDDS_ITEMPREPAINT, "beta"}, {CDDS_ITEMPOSTPAINT, "beta"},
        {CDDS_ITEMPREPAINT, "gamma"}, {CDDS_POSTPAINT, ""}},
       {}},
      {"one item skipped", CDRF_NOTIFYITEMDRAW, {{"beta", CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT}},
       {{CDDS_PREPAINT, ""}, {CDDS_ITEMPREPAINT, "alpha"}, {CDDS_ITEMPREPAINT, "beta"}, {CDDS_ITEMPREPAINT, "gamma"}},
       {"beta"}},
      {"all skipped", CDRF_SKIPDEFAULT, {}, {{CDDS_PREPAINT, ""}}, {"alpha", "beta", "gamma"}},
  };
  for (const Case& c : cases) {
    g_log.drawAnswer = {{CDDS_PREPAINT, c.pre}};
    g_log.itemAnswer = c.items;
    NvGdiRecorder rec;
    paint(rec);
    EXPECT_EQ(g_log.stages, c.stages) << c.what;
    for (const char* text : {"alpha", "beta", "gamma"}) {
      bool hidden = std::find(c.hidden.begin(), c.hidden.end(), text) != c.hidden.end();
      EXPECT_EQ(drawn(rec, text), !hidden) << c.what << ": " << text;
    }
  }
  // Levels, and the handler's colours and font.
  g_log.drawAnswer = {{CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW}};
  g_log.itemAnswer.clear();
  // The answer maps are emptied before this, so beta is drawn by the tree itself, only with the
  // colour that the handler wrote.
  g_log.itemBk = {{"beta", RGB(255, 0, 0)}};
  NvGdiRecorder rec;
  paint(rec);
  // Levels count from zero at the top, in paint order: alpha, its child beta, then gamma.
  EXPECT_EQ(g_log.levels, (std::vector<int>{0, 1, 0}));
  bool red = false;
  for (const NvGdiCall& call : rec.calls()) red |= call.op == "FillRect" && call.get("brush") == "solid:FF0000";
  EXPECT_TRUE(red);
  HFONT big = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  g_log.itemBk.clear();
  // A handler that selects a font answers NEWFONT: only that item uses it.
  g_log.itemFont = big;
  NvGdiRecorder fonts;
  paint(fonts);
  // Taken back before the font is deleted; a later paint would otherwise select a dead handle.
  g_log.itemFont = nullptr;
  // The row after beta is the telling one: if the tree did not restore its own font after the
  // handler's, gamma would be drawn in the 20-pixel font as well.
  for (const NvGdiCall& call : fonts.calls()) {
    if (call.text == "beta") {
      EXPECT_NE(call.get("font").find("20"), std::string::npos) << call.str();
    }
    if (call.text == "gamma") {
      EXPECT_EQ(call.get("font").find("20"), std::string::npos) << call.str();
    }
  }
  DeleteObject(big);
}

TEST_F(TreeViewTest, CallbackFieldsAskTheParentForShownRowsOnly) {
  HWND tv = Tree(TVS_HASLINES, 100);  // a few rows tall
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 200; ++i) {
    TVINSERTSTRUCT is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE;
    is.item.pszText = LPSTR_TEXTCALLBACK;
    is.item.iImage = I_IMAGECALLBACK;
    is.item.lParam = i;
    items.push_back(TreeView_InsertItem(tv, &is));
  }
  nv::test::RunUntilIdle();
  // The first paint and its questions are over by now, so what is logged next belongs to a single
  // repaint.
  g_log.asked.clear();
  InvalidateRect(tv, nullptr, TRUE);
  UpdateWindow(tv);
  ASSERT_FALSE(g_log.asked.empty());
  // The lParam is the row's index, so the highest value asked about shows how far down the tree
  // went. Asking for all 200 would make large callback trees slow.
  LPARAM highest = *std::max_element(g_log.asked.begin(), g_log.asked.end());
  EXPECT_LT(highest, 10) << "rows far below the window were asked for";
  // The item keeps the callback; its text reads back as the callback value.
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_IMAGE;
  it.hItem = items[3];
  char buf[16] = {};
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(TreeView_GetItem(tv, &it));
  // The structure's pointer itself is replaced by the callback marker, and the buffer it pointed
  // to is not filled.
  EXPECT_EQ(it.pszText, LPSTR_TEXTCALLBACK);
  EXPECT_EQ(it.iImage, I_IMAGECALLBACK);
  // The label is as wide as the parent's text, and the tip shows it.
  RECT label{};
  TreeView_GetItemRect(tv, items[0], &label, TRUE);
  EXPECT_GT(label.right - label.left, 20);
  // A write to a callback field goes to the parent; the field stays a callback.
  it.mask = TVIF_TEXT;
  // The pointer was overwritten by the read above, so it has to be set anew; the item handle is
  // still that of the fourth row.
  it.pszText = const_cast<char*>("edited");
  EXPECT_TRUE(TreeView_SetItem(tv, &it));
  EXPECT_EQ(g_log.setDisp, std::vector<std::string>{"edited"});
  EXPECT_EQ(TextOf(tv, items[3]), "");  // still asked for: the copy-out names no text
  // TVIF_DI_SETITEM: the answer is kept and never asked for again.
  g_log.keepAnswers = true;
  InvalidateRect(tv, nullptr, TRUE);
  UpdateWindow(tv);
  // The first repaint asks once more and stores the answers. Cleared in between, the log must stay
  // empty through the second one.
  g_log.asked.clear();
  InvalidateRect(tv, nullptr, TRUE);
  UpdateWindow(tv);
  EXPECT_TRUE(g_log.asked.empty());
  EXPECT_EQ(TextOf(tv, items[0]), "row 0");
}

TEST_F(TreeViewTest, LongLinesScrollSideways) {
  HWND tv = Tree(TVS_HASLINES | TVS_NOTOOLTIPS, 100);
  HTREEITEM shortOne = Add(tv, TVI_ROOT, "short");
  HTREEITEM longOne = Add(tv, TVI_ROOT, "a label far too long to fit into the narrow window at all");
  nv::test::RunUntilIdle();
  RECT client{}, before{}, after{};
  GetClientRect(tv, &client);
  TreeView_GetItemRect(tv, longOne, &before, TRUE);
  // The rest of the test needs a label that really ends outside the window; without this there
  // would be nothing to scroll.
  ASSERT_GT(before.right, client.right);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(tv, SB_HORZ, &si));
  EXPECT_GE(si.nMax + 1, before.right);
  // The steps run one after the other, but each shift is measured from the unscrolled position. A
  // step to the right moves by one indent, and SB_LEFT must bring the rows back to a shift of
  // zero.
  struct Step {
    WORD code;
    int expectedShift;  // -1: scrolled to the far end
  } steps[] = {{SB_LINERIGHT, static_cast<int>(TreeView_GetIndent(tv))}, {SB_RIGHT, -1}, {SB_LEFT, 0}};
  for (const Step& k : steps) {
    SendMessage(tv, WM_HSCROLL, MAKEWPARAM(k.code, 0), 0);
    TreeView_GetItemRect(tv, longOne, &after, TRUE);
    if (k.expectedShift >= 0) {
      EXPECT_EQ(before.left - after.left, k.expectedShift) << k.code;
    } else {
      // One pixel of play on each side allows for the rounding between the label's edge and the
      // end of the scroll range.
      EXPECT_LE(after.right, client.right + 1) << "the end of the long line shows";
      EXPECT_GE(after.right, client.right - 1);
    }
  }
  // With the long line gone there is nothing to scroll.
  SendMessage(tv, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
  TreeView_DeleteItem(tv, longOne);
  TreeView_GetItemRect(tv, shortOne, &after, TRUE);
  TreeView_GetItemRect(tv, shortOne, &before, TRUE);
  // The tree was scrolled to the far right when the long row went. Unless the position is pulled
  // back with the range, the short label would stay left of the window.
  EXPECT_GE(after.left, 0);
  EXPECT_EQ(TreeView_GetToolTips(tv), nullptr);  // TVS_NOTOOLTIPS
}

// Rewriting labels (a pane of values updated many times a second) keeps the
// sideways range at the widest shown row: it grows with a row that becomes
// the widest, shrinks when the widest row gets shorter, and ignores rows
// under a collapsed parent until they show.
TEST_F(TreeViewTest, RelabelledRowsKeepTheSidewaysRangeAtTheWidestRow) {
  HWND tv = Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOTOOLTIPS, 100);
  HTREEITEM a = Add(tv, TVI_ROOT, "a: a label that is a good deal wider than the window is");
  HTREEITEM b = Add(tv, TVI_ROOT, "b: wider than the window, though not by as much");
  HTREEITEM hidden = Add(tv, b, "under a collapsed parent");
  nv::test::RunUntilIdle();
  // Measures the rows afresh on each call, giving a value to hold against the range the tree has
  // kept up to date on its own.
  auto widest = [&] { return WidestLabel(tv, {a, b, hidden}); };
  auto range = [&] { return SidewaysRange(tv); };
  auto relabel = [&](HTREEITEM h, const char* text) { return Relabel(tv, h, text); };
  // Both long rows are wider than the window, so the bar exists from the start and its range can
  // be compared after each step.
  ASSERT_EQ(range(), widest());
  struct Step {
    HTREEITEM* item;
    const char* text;
    bool expandB;
  } steps[] = {
      {&b, "b: now the widest row of this narrow tree, and by far the widest", false},  // grows
      {&b, "b: wider than the window, though not by as much", false},  // the widest shrinks
      {&a, "a: a label that is a good deal wider than the window is", false},  // the same text
      {&a, "a: shorter, yet wider than the window", false},  // the widest shrinks again
      {&hidden, "a row under a collapsed parent, with a label longer than any", false},
      {&a, "a", true},  // the hidden row shows and is the widest
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(relabel(*step.item, step.text)) << step.text;
    // Opening the branch changes no label, yet the range must grow, because the long label set
    // while b was closed shows only now.
    if (step.expandB) TreeView_Expand(tv, b, TVE_EXPAND);
    // TextOf returns at most 63 characters, so the expected text is cut the same way.
    EXPECT_EQ(TextOf(tv, *step.item), std::string(step.text).substr(0, 63));
    EXPECT_EQ(range(), widest()) << step.text;
  }
}

// The same after changes that move rows sideways or narrow a callback label
// without a new label of their own: the next new label still finds the
// widest row. A value the parent keeps still goes to the parent.
TEST_F(TreeViewTest, RelabellingAfterOtherChangesStillFindsTheWidestRow) {
  HWND tv = Tree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOTOOLTIPS, 100);
  HTREEITEM own = Add(tv, TVI_ROOT, "own: a label that is a good deal wider than the window is");
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE;
  is.item.pszText = LPSTR_TEXTCALLBACK;
  // The key under which dispText holds this item's answer; changing that entry changes the label
  // without the tree being told.
  is.item.lParam = 5;
  is.item.iImage = I_IMAGECALLBACK;
  HTREEITEM answered = TreeView_InsertItem(tv, &is);
  auto widest = [&] { return WidestLabel(tv, {own, answered}); };
  auto range = [&] { return SidewaysRange(tv); };
  auto relabel = [&](const char* text) { return Relabel(tv, own, text); };
  const char* const kWide = "callback: the parent's label, at first wider than any other by far";
  // Each step makes the parent's label the widest row, drawn so, and the
  // own row the widest after it; then something narrows the range behind
  // the tree's back, and the own row, now the widest, gets a narrower label.
  struct Step {
    const char* what;
    std::function<void()> narrow;
  } steps[] = {
      {"a callback label drawn narrower",
       [&] {
         g_log.dispText[5] = "callback: short";
         InvalidateRect(tv, nullptr, TRUE);
         UpdateWindow(tv);
       }},
      {"a callback label measured narrower without a paint",
       [&] {
         g_log.dispText[5] = "callback: short";
         // Asking for the label rectangle makes the tree ask the parent and measure the new text,
         // although nothing is painted.
         RECT r{};
         TreeView_GetItemRect(tv, answered, &r, TRUE);
       }},
      {"a narrower callback answer kept for good",
       [&] {
         g_log.dispText[5] = "callback: short";
         g_log.keepAnswers = true;
         InvalidateRect(tv, nullptr, TRUE);
         UpdateWindow(tv);
         // Switched off after one paint, so the narrow answer is stored in this item and later
         // questions are answered without being kept.
         g_log.keepAnswers = false;
       }},
  };
  int n = 0;
  for (const Step& step : steps) {
    // Each step starts from a callback label (the third one's answer is
    // kept, so it is made a callback again), drawn wide.
    ASSERT_TRUE(Relabel(tv, answered, LPSTR_TEXTCALLBACK));
    g_log.dispText[5] = kWide;
    InvalidateRect(tv, nullptr, TRUE);
    UpdateWindow(tv);
    ASSERT_TRUE(relabel(++n % 2 ? "own: a label that is a good deal wider than the window is"
                                : "own: a label that is a good deal wider than the window was"));
    // Confirms the wide starting point, in which the parent's label decides the range. Without it
    // the check after narrowing could pass for the wrong reason.
    ASSERT_EQ(range(), widest()) << step.what;
    step.narrow();
    // The own row is the widest by now, so a tree that still remembers the old callback width
    // would keep the range too large after this label.
    ASSERT_TRUE(relabel("own: still wider than the window, not by as much"));
    EXPECT_EQ(range(), widest()) << "after " << step.what;
  }
  // The indent narrows (the rows move left); the widest row narrows a little.
  TreeView_SetIndent(tv, 40);
  ASSERT_TRUE(relabel("own: still wider than the window, though not by as much"));
  ASSERT_EQ(range(), widest());
  // Each level moves left by 21 pixels without any label changing, so widths remembered as right
  // edges are out of date when the next label arrives.
  TreeView_SetIndent(tv, 19);
  ASSERT_TRUE(relabel("own: still wider than the window, though not by much"));
  EXPECT_EQ(range(), widest()) << "after the indent narrowed";
  // An item with a label of its own and an image the parent keeps, given
  // its label again with a new image: the image goes to the parent.
  is.item.pszText = const_cast<char*>("mixed");
  // The structure still carries I_IMAGECALLBACK from above, so this item has its own text but
  // leaves the image to the parent.
  is.item.lParam = 6;
  HTREEITEM mixed = TreeView_InsertItem(tv, &is);
  g_log.setDisp.clear();
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_HANDLE;
  it.hItem = mixed;
  it.pszText = const_cast<char*>("mixed");
  it.iImage = 3;
  EXPECT_TRUE(TreeView_SetItem(tv, &it));
  // TreeParent logs only the text that comes along, so a single "mixed" stands for one
  // notification sent on behalf of the image.
  EXPECT_EQ(g_log.setDisp, std::vector<std::string>{"mixed"});
}

// A parent that deletes an item while it answers for its label: the tree
// does not touch the item again, and a later measure finds it gone.
TEST_F(TreeViewTest, AnItemItsParentDeletesWhileAnsweringIsNotTouchedAgain) {
  HWND tv = Tree();
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = LPSTR_TEXTCALLBACK;
  is.item.lParam = 9;
  HTREEITEM doomed = TreeView_InsertItem(tv, &is);
  HTREEITEM stays = Add(tv, TVI_ROOT, "stays");
  g_log.deleteWhenAsked = true;
  RECT r{};
  // TVM_GETITEMRECT expects the handle in the first bytes of the rectangle it will fill. The
  // message is sent by hand here, so the handle has to be copied in first.
  std::memcpy(&r, &doomed, sizeof doomed);
  // A callback label must be asked for before it can be measured, so the parent deletes the item
  // in the middle of this call.
  SendMessage(tv, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  // Switched off before the next measurements, so the failure for the doomed item comes from its
  // being gone and not from a second deletion.
  g_log.deleteWhenAsked = false;
  EXPECT_FALSE(TreeView_GetItemRect(tv, doomed, &r, TRUE));
  EXPECT_TRUE(TreeView_GetItemRect(tv, stays, &r, TRUE));
  EXPECT_EQ(TreeView_GetCount(tv), 1u);
}

TEST_F(TreeViewTest, TipShowsCutOffLabels) {
  // With the clock under the test's control, the tip's delay passes through RunFor and not in real
  // time.
  NvClockSetManual(TRUE);
  HWND tv = Tree(TVS_HASLINES, 100);
  HTREEITEM shortOne = Add(tv, TVI_ROOT, "short");
  HTREEITEM longOne = Add(tv, TVI_ROOT, "a label far too long to fit into the window");
  nv::test::RunUntilIdle();
  HWND tip = TreeView_GetToolTips(tv);
  ASSERT_NE(tip, nullptr);
  auto hover = [&](HTREEITEM h) {
    RECT r{};
    TreeView_GetItemRect(tv, h, &r, TRUE);
    POINT p = At(tv, r.left + 5, (r.top + r.bottom) / 2);
    nv::test::MouseMove(p.x, p.y);
    nv::test::RunUntilIdle();
    // Slightly longer than the double-click time, which is the tip's initial delay, so a tip that
    // is due has appeared by then.
    nv::test::RunFor(GetDoubleClickTime() + 50);
  };
  auto tipText = [&] {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    // The first query fills in which tool is current, and the second uses that identity to fetch
    // its text into the buffer. With no current tool there is nothing to look up.
    if (!SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return std::string("<none>");
    char buf[128] = {};
    ti.lpszText = buf;
    SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return std::string(buf);
  };
  hover(shortOne);
  EXPECT_FALSE(IsWindowVisible(tip)) << "a label that fits gets no tip";
  hover(longOne);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(tipText(), "a label far too long to fit into the window");
  RECT label{}, at{};
  TreeView_GetItemRect(tv, longOne, &label, TRUE);
  POINT origin = At(tv, label.left, label.top);
  GetWindowRect(tip, &at);
  // The tip for a cut-off label starts exactly at the label's corner, so the full text seems to
  // continue the row.
  EXPECT_EQ(at.left, origin.x) << "the tip lies over the label";
  EXPECT_EQ(at.top, origin.y);
  hover(shortOne);
  EXPECT_FALSE(IsWindowVisible(tip));
  // The tip belongs to the tree and goes with it.
  DestroyWindow(tv);
  EXPECT_FALSE(IsWindow(tip));
  // TVS_INFOTIP: every label gets a tip, in the parent's words, below the mouse.
  tv = Make(WC_TREEVIEW, TVS_HASLINES | TVS_INFOTIP, 10, 10, 200, 100, 42);
  shortOne = Add(tv, TVI_ROOT, "short");
  // The earlier tip was destroyed with its tree, so the handle is fetched again; the hover helper
  // sees the new tree because it captures by reference.
  tip = TreeView_GetToolTips(tv);
  g_log.infoTip = "more about it";
  hover(shortOne);
  // The label fits, and the same label got no tip in the first tree; here the style alone brings
  // one up.
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(tipText(), "more about it");
}

}  // namespace

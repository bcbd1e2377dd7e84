// List views and headers on the headless display: owner data of a million
// rows (what is asked for, hinted and repainted), selection by mouse, keys
// and item -1, type-ahead, custom draw, columns and the header's clicks,
// tracks and drags, label editing, and indices that do not exist.
#include "controls_test_support.h"

#include <win/gdisurface.h>
#include <win/gditest.h>

#include <algorithm>
#include <map>
#include <set>

#include <strings.h>

// Runs list views and their headers against a parent that records each notification it handles and
// answers as the test has arranged. The fixture subclasses parent_ with ListParentProc; the global
// g_p carries the arranged answers in and the records out. A test fills g_p, acts on the list,
// lets the messages run with RunUntilIdle and compares, resetting the records right before the
// step it judges. Drawing is observed in two ways: PaintRecorder subclasses the list and records
// real repaints, limited to the update region, while WM_PRINTCLIENT into a recording DC draws the
// client area on demand.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// What the list told its parent.
struct Told {
  UINT code;
  // A value of -1 means the notification did not fill the field. It is also a real item value when
  // a list reports a change to all items at once.
  int item = -1, sub = -1;
  // An inclusive row range for LVN_ODSTATECHANGED. Header notifications reuse the pair: from holds
  // the width and to holds the order.
  int from = -1, to = -1;
  UINT oldState = 0, newState = 0;
};

// Assigning a fresh ListParent clears the records and the arranged answers together. A test that
// still needs its answers clears the single record instead.
struct ListParent {
  std::vector<Told> told;
  std::set<std::pair<int, int>> asked;  // (row, sub-item) of LVN_GETDISPINFO
  // Counts repeated requests too, which the set above folds into one; the two together show
  // whether a cell was asked for twice.
  int askCount = 0;
  std::vector<std::pair<int, int>> hints;
  std::vector<std::string> finds;
  std::vector<DWORD> stages;            // NM_CUSTOMDRAW stages in order
  // A stage with no entry is answered with CDRF_DODEFAULT.
  std::map<DWORD, LRESULT> drawAnswer;  // stage -> answer
  HFONT itemFont = nullptr;             // selected on item pre-paint
  COLORREF itemText = CLR_DEFAULT;
  std::vector<int> skipItems;           // items answered with SKIPDEFAULT
  // A nonzero beginEditAnswer refuses the edit. A zero endEditAnswer makes the list keep the old
  // text.
  LRESULT beginEditAnswer = 0, endEditAnswer = TRUE;
  std::vector<std::string> endedTexts;  // "<null>" on cancel
  LRESULT headerAnswer = 0;             // for HDN_BEGINTRACK / BEGINDRAG / ENDDRAG
  // Runs while LVN_BEGINLABELEDIT is being handled, before the answer goes back, so it can reach
  // the new edit control.
  std::function<void(NMLVDISPINFOA*)> onBeginEdit;
  std::vector<std::string> rows;  // owner data texts of column 0 (else "row N")
  std::vector<std::string> tipAsks;  // LVN_GETINFOTIP: "item,sub:offered"
  std::string tipMore;               // appended to the offered text; "-" answers nothing
};
// Shared by the window procedure and the tests, because a window procedure has no parameter for a
// test's own data. SetUp renews it for each test.
ListParent g_p;
WNDPROC g_prevParent = nullptr;

// The cell text encodes its position, so row 2, sub-item 1 gives "r2c1" and a drawn text can be
// traced to its cell. Only column 0 can be overridden, for as many rows as g_p.rows holds.
std::string RowText(int row, int sub) {
  if (sub == 0 && row < static_cast<int>(g_p.rows.size())) return g_p.rows[static_cast<size_t>(row)];
  return "r" + std::to_string(row) + "c" + std::to_string(sub);
}

// Cuts the text to the list's buffer and terminates it: with cchTextMax 16 at most 15 characters
// are copied. cchTextMax must be at least 1, since 1 is subtracted before the conversion to an
// unsigned size.
void CopyOutForTest(const std::string& text, NMLVDISPINFOA* di) {
  size_t n = std::min(text.size(), static_cast<size_t>(di->item.cchTextMax - 1));
  memcpy(di->item.pszText, text.data(), n);
  di->item.pszText[n] = 0;
}

LRESULT CALLBACK ListParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NOTIFY ends here and is not passed on, so these tests look in g_p and not in the fixture's
  // log. Other messages still reach the parent's former procedure.
  if (msg != WM_NOTIFY) return CallWindowProc(g_prevParent, hwnd, msg, wp, lp);
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  Told t{hdr->code};
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
      g_p.asked.insert({di->item.iItem, di->item.iSubItem});
      ++g_p.askCount;
      // The text is filled in only when the list asks for it, but the request is recorded either
      // way.
      if (di->item.mask & LVIF_TEXT) CopyOutForTest(RowText(di->item.iItem, di->item.iSubItem), di);
      return 0;
    }
    case LVN_ODCACHEHINT: {
      auto* h = reinterpret_cast<NMLVCACHEHINT*>(lp);
      g_p.hints.push_back({h->iFrom, h->iTo});
      return 0;
    }
    case LVN_ODFINDITEMA: {
      auto* f = reinterpret_cast<NMLVFINDITEMA*>(lp);
      g_p.finds.push_back(f->lvfi.psz);
      // With no rows the loop is not entered, so the modulo by n never divides by zero.
      int n = static_cast<int>(g_p.rows.size());
      for (int k = 0; k < n; ++k) {
        // The search includes iStart and wraps through all rows: from 4 of 6 it tries 4, 5, 0, 1,
        // 2, 3. A match is a prefix in any letter case.
        int i = (f->iStart + k) % n;
        std::string r = g_p.rows[static_cast<size_t>(i)];
        if (strncasecmp(r.c_str(), f->lvfi.psz, strlen(f->lvfi.psz)) == 0) return i;
      }
      return -1;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      t.item = nm->iItem;
      t.oldState = nm->uOldState;
      t.newState = nm->uNewState;
      g_p.told.push_back(t);
      return 0;
    }
    case LVN_ODSTATECHANGED: {
      auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(lp);
      t.from = nm->iFrom;
      t.to = nm->iTo;
      t.oldState = nm->uOldState;
      t.newState = nm->uNewState;
      g_p.told.push_back(t);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
      // For a cell the stage is CDDS_ITEMPREPAINT combined with CDDS_SUBITEM, a separate value.
      // The comparison below therefore applies the font, the colour and the skipping to whole
      // items only.
      DWORD stage = cd->nmcd.dwDrawStage;
      g_p.stages.push_back(stage);
      // Looking with count first keeps operator[] from adding an empty entry for a stage the test
      // left out.
      LRESULT a = g_p.drawAnswer.count(stage) ? g_p.drawAnswer[stage] : CDRF_DODEFAULT;
      if (stage == CDDS_ITEMPREPAINT) {
        int i = static_cast<int>(cd->nmcd.dwItemSpec);
        // A skipped item overrides the answer arranged for the stage, which lets one row be left
        // out while the others follow drawAnswer.
        if (std::find(g_p.skipItems.begin(), g_p.skipItems.end(), i) != g_p.skipItems.end()) return CDRF_SKIPDEFAULT;
        if (g_p.itemFont) SelectObject(cd->nmcd.hdc, g_p.itemFont);
        if (g_p.itemText != CLR_DEFAULT) cd->clrText = g_p.itemText;
      }
      return a;
    }
    case LVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(lp);
      g_p.tipAsks.push_back(std::to_string(tip->iItem) + "," + std::to_string(tip->iSubItem) + ":" + tip->pszText);
      // The answer is built in a string of its own because the offered text lies in the very
      // buffer that snprintf then overwrites.
      std::string answer = g_p.tipMore == "-" ? "" : tip->pszText + g_p.tipMore;
      snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "%s", answer.c_str());
      return 0;
    }
    case LVN_BEGINLABELEDITA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
      // The callback comes before the answer, so it runs even for an edit that is then refused.
      if (g_p.onBeginEdit) g_p.onBeginEdit(di);
      return g_p.beginEditAnswer;
    }
    case LVN_ENDLABELEDITA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(lp);
      // A cancelled edit arrives with a null text pointer; the marker keeps it apart from an edit
      // that ended with an empty text.
      g_p.endedTexts.push_back(di->item.pszText ? di->item.pszText : "<null>");
      return g_p.endEditAnswer;
    }
    case LVN_COLUMNCLICK: {
      t.sub = reinterpret_cast<NMLISTVIEW*>(lp)->iSubItem;
      g_p.told.push_back(t);
      return 0;
    }
    case HDN_ITEMCLICKA:
    case HDN_BEGINTRACKA:
    case HDN_ENDTRACKA:
    case HDN_TRACKA:
    case HDN_BEGINDRAG:
    case HDN_ENDDRAG:
    case HDN_ITEMCHANGEDA:
    case HDN_DIVIDERDBLCLICKA: {
      // Notifications of the list's header arrive at this procedure as well, so one record shows
      // them in order with the list's own.
      auto* nm = reinterpret_cast<NMHEADERA*>(lp);
      t.item = nm->iItem;
      if (nm->pitem && (nm->pitem->mask & HDI_ORDER)) t.to = nm->pitem->iOrder;
      if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) t.from = nm->pitem->cxy;
      g_p.told.push_back(t);
      // Only these three treat the answer as a decision, where TRUE refuses. The others get 0, so
      // that an arranged refusal cannot affect a notification it was not meant for.
      bool askable = hdr->code == HDN_BEGINTRACKA || hdr->code == HDN_BEGINDRAG || hdr->code == HDN_ENDDRAG;
      return askable ? g_p.headerAnswer : 0;
    }
    default:
      // Marks a code that has no case above. -2 cannot be mistaken for a row or for the -1 that
      // stands for all items.
      t.item = -2;
      g_p.told.push_back(t);
      return 0;
  }
}

class ListViewTest : public ControlsTest {
 protected:
  // The base SetUp has to run first because parent_ is used here. g_p is renewed before the new
  // procedure is installed, so no notification of this test lands among old records.
  void SetUp() override {
    ControlsTest::SetUp();
    g_p = ListParent{};
    g_prevParent =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListParentProc)));
  }
  // Columns are 100 pixels wide, so a position in a row follows from the column's place: the
  // second one shown covers 100 to 200.
  HWND List(DWORD style, int cols = 3, int cx = 400, int cy = 300) {
    HWND lv = Make(WC_LISTVIEW, LVS_REPORT | style, 10, 10, cx, cy, 51);
    for (int c = 0; c < cols; ++c) {
      std::string name = "col" + std::to_string(c);
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.pszText = name.data();
      col.cx = 100;
      EXPECT_EQ(ListView_InsertColumn(lv, c, &col), c);
    }
    // Finishes the messages caused by creating the list, so that a test's first recorded paint
    // comes from its own action.
    nv::test::RunUntilIdle();
    return lv;
  }
  // A list of owned items "a0".."aN" with sub-items.
  HWND Owned(DWORD style, const std::vector<std::string>& texts) {
    HWND lv = List(style);
    // Each insertion must return the index asked for. lParam is 100 plus the index, which keeps it
    // distinct from the index itself.
    for (size_t i = 0; i < texts.size(); ++i) {
      LVITEMA it{};
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = static_cast<int>(i);
      it.pszText = const_cast<char*>(texts[i].c_str());
      it.lParam = static_cast<LPARAM>(100 + i);
      EXPECT_EQ(ListView_InsertItem(lv, &it), static_cast<int>(i));
    }
    nv::test::RunUntilIdle();
    return lv;
  }
  // Aims 5 pixels inside the cell's label, halfway down the row. The row must be in view for a
  // click there to hit it, and the cell must exist, otherwise the expectation fails and the point
  // comes from an empty rectangle.
  static POINT RowPoint(HWND lv, int i, int sub = 0) {
    RECT r{};
    EXPECT_TRUE(ListView_GetSubItemRect(lv, i, sub, LVIR_LABEL, &r)) << "row " << i;
    return At(lv, r.left + 5, (r.top + r.bottom) / 2);
  }
  // Each step looks for the next selected row after i, and -1 ends the walk. The result is
  // ascending, and its cost grows with the selection: a million selected rows are all visited.
  static std::vector<int> Selected(HWND lv) {
    std::vector<int> out;
    for (int i = ListView_GetNextItem(lv, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(lv, i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }
  // Keeps the order in which the parent was told, so indices into the result can be compared
  // directly.
  static std::vector<Told> Of(UINT code) {
    std::vector<Told> out;
    for (const Told& t : g_p.told)
      if (t.code == code) out.push_back(t);
    return out;
  }
};

// The GDI calls of the next paint of a window (its update region only).
struct PaintRecorder {
  // Null turns recording off, and WM_PAINT then goes to the list as usual. The pointer refers to a
  // recorder local to the test, so it is set back to null before that recorder is destroyed.
  static NvGdiRecorder* current;
  static WNDPROC base;
  // Takes over WM_PAINT: BeginPaint yields a DC clipped to the update region, and the list draws
  // into it through WM_PRINTCLIENT while the recorder listens. The recorder is detached before
  // EndPaint, which gives the DC back. Cells asked for during such a paint still show up in g_p.
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT && current) {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(h, &ps);
      NvGdiAttachRecorder(dc, current);
      CallWindowProc(base, h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
      NvGdiAttachRecorder(dc, nullptr);
      EndPaint(h, &ps);
      return 0;
    }
    return CallWindowProc(base, h, m, wp, lp);
  }
};
NvGdiRecorder* PaintRecorder::current = nullptr;
WNDPROC PaintRecorder::base = nullptr;

TEST_F(ListViewTest, OwnerDataAsksOnlyForVisibleRowsAndHintsOncePerPage) {
  HWND lv = List(LVS_OWNERDATA, 7, 560, 300);
  ListView_SetItemCountEx(lv, 1000000, 0);
  // The first paint is still pending at this point. Clearing here, and not again before the first
  // step, makes that step judge exactly this paint.
  g_p = ListParent{};
  nv::test::RunUntilIdle();
  int page = ListView_GetCountPerPage(lv);
  ASSERT_GT(page, 5);
  RECT r0{}, client{};
  ListView_GetItemRect(lv, 0, &r0, LVIR_BOUNDS);
  GetClientRect(lv, &client);
  int h = r0.bottom - r0.top;
  // Rounds up so that a row cut off at the bottom counts: with 260 pixels below the first row's
  // top and a height of 17, (260 + 16) / 17 gives 16, of which 15 are whole.
  int shown = (client.bottom - r0.top + h - 1) / h;  // rows at least partly in view
  // Cell counts below use 6 columns. This holds only while the client area is 500 to 599 wide,
  // five whole columns and part of a sixth, so another width stops the test here.
  ASSERT_EQ(client.right / 100 + 1, 6) << "six of the seven columns in view";
  SetFocus(lv);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool wholePage;  // every row comes into view at once: each cell is asked for once
  } steps[] = {
      {"first paint", [] {}, false},  // the scroll bars arrive with the rows: painted twice
      {"page down", [&] { SendMessage(lv, WM_VSCROLL, SB_PAGEDOWN, 0); }, true},
      {"bottom", [&] { SendMessage(lv, WM_VSCROLL, SB_BOTTOM, 0); }, true},
      {"wheel up", [&] {
         POINT p = At(lv, 50, 100);
         // Three notches at three lines each scroll up 9 rows, which is the 9 in the top index
         // expected after the loop.
         nv::test::Wheel(p.x, p.y, 3 * WHEEL_DELTA);
       }, false},
  };
  bool first = true;
  for (const Step& st : steps) {
    if (!first) g_p = ListParent{};
    first = false;
    st.act();
    nv::test::RunUntilIdle();
    int top = ListView_GetTopIndex(lv);
    // At the bottom the partly visible row past the end does not exist, so the range stops at the
    // last index, 999999.
    int last = std::min(999999, top + shown - 1);
    // Exactly one hint per step, with both ends included, even for the first step, which paints
    // twice.
    EXPECT_EQ(g_p.hints, (std::vector<std::pair<int, int>>{{top, last}})) << st.what;
    for (auto [row, sub] : g_p.asked) {
      EXPECT_GE(row, top) << st.what;
      EXPECT_LE(row, last) << st.what;
    }
    if (st.wholePage) {
      // With 16 rows in view this is 16 * 6 = 96 requests. A larger number means a cell was
      // fetched twice, a smaller one that part of the page was not drawn from the parent's data.
      EXPECT_EQ(g_p.askCount, (last - top + 1) * 6) << st.what << ": each cell in view once";
    }
  }
  EXPECT_EQ(ListView_GetTopIndex(lv), 1000000 - page - 9);
  // Repainting rows of the hinted page sends no new hint.
  g_p = ListParent{};
  // Two rows already covered by the last hint are drawn again: their text must be fetched anew,
  // but the parent needs no second hint.
  ListView_RedrawItems(lv, ListView_GetTopIndex(lv), ListView_GetTopIndex(lv) + 1);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(g_p.hints.empty());
  EXPECT_FALSE(g_p.asked.empty());
}

TEST_F(ListViewTest, OwnerDataAppendRepaintsOnlyNewRows) {
  HWND lv = List(LVS_OWNERDATA, 3, 400, 300);
  ListView_SetItemCountEx(lv, 5, 0);
  nv::test::RunUntilIdle();
  // The former procedure is kept in a static member, so only one list at a time can be recorded.
  // It is put back when the recording ends.
  PaintRecorder::base =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::Proc)));
  NvGdiRecorder rec;
  PaintRecorder::current = &rec;
  RECT r5{};
  // The flags leave the rows already drawn alone and keep the scroll position. The list must then
  // repaint only from row 5 downwards.
  ListView_SetItemCountEx(lv, 8, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  ListView_GetItemRect(lv, 5, &r5, LVIR_BOUNDS);
  // The painting has not run yet, so clearing now still catches each request it makes.
  g_p = ListParent{};
  nv::test::RunUntilIdle();
  PaintRecorder::current = nullptr;
  EXPECT_EQ(ListView_GetTopIndex(lv), 0);
  ASSERT_GT(rec.size(), 0u);
  for (const NvGdiCall& c : rec.calls()) {
    // These calls set drawing state and carry no position. For the others the second argument is
    // taken as the top coordinate, so calls with fewer than two arguments are left out as well.
    if (c.op == "SelectObject" || c.op == "SetBkMode" || c.op == "SetTextColor" || c.args.size() < 2) continue;
    EXPECT_GE(c.args[1], r5.top) << c.str();
  }
  std::set<int> rows;
  for (auto [row, sub] : g_p.asked) rows.insert(row);
  // The requests prove the same as the coordinates from the other side: the five old rows are not
  // even fetched.
  EXPECT_EQ(rows, (std::set<int>{5, 6, 7}));

  // A long list scrolled to its end: appending keeps the first row shown.
  ListView_SetItemCountEx(lv, 1000000, 0);
  SendMessage(lv, WM_VSCROLL, SB_BOTTOM, 0);
  nv::test::RunUntilIdle();
  int top = ListView_GetTopIndex(lv);
  g_p = ListParent{};
  // The list is at its old end, so appended rows can only appear in the space left under the last
  // whole row.
  ListView_SetItemCountEx(lv, 1001000, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  nv::test::RunUntilIdle();
  EXPECT_EQ(ListView_GetTopIndex(lv), top);
  for (auto [row, sub] : g_p.asked) EXPECT_GE(row, 1000000) << "only the new rows";
  // Shrinking clips the selection and the cache hint.
  ListView_SetItemState(lv, 999998, LVIS_SELECTED, LVIS_SELECTED);
  // The selected row 999998 no longer exists with 10 rows, so the selection count must fall to
  // zero, and the next hint must not go past row 9.
  ListView_SetItemCountEx(lv, 10, 0);
  g_p = ListParent{};
  nv::test::RunUntilIdle();
  EXPECT_EQ(ListView_GetSelectedCount(lv), 0u);
  ASSERT_EQ(g_p.hints.size(), 1u);
  EXPECT_LE(g_p.hints[0].second, 9);
  // Undoes the subclassing before the test ends, since PaintRecorder is shared with tests that
  // record other lists.
  SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::base));
}

TEST_F(ListViewTest, SelectionByMouseKeysAndAllItems) {
  HWND lv = List(LVS_OWNERDATA | LVS_SHOWSELALWAYS, 3, 400, 300);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT);
  // With a million rows, a list that told each row of a large selection separately would flood the
  // parent, so the table expects ranges and item -1 instead.
  ListView_SetItemCountEx(lv, 1000000, 0);
  nv::test::RunUntilIdle();
  constexpr UINT S = LVIS_SELECTED, F = LVIS_FOCUSED;
  // Each step starts from the selection, focus and anchor left by the one before, so their order
  // matters. For a range or all rows one notification covers the selection, and the rows that lose
  // and gain the focus are then told singly. The down arrow shows it: item -1 loses the selection,
  // row 3 the focus, and row 4 is told with its old selected state.
  struct Step {
    const char* what;
    std::function<void(HWND)> act;
    std::vector<int> selected;  // first few selected rows
    long count;
    std::vector<Told> told;  // LVN_ITEMCHANGED / LVN_ODSTATECHANGED in order
  } steps[] = {
      {"click row 2", [this](HWND h) { nv::test::Click(RowPoint(h, 2).x, RowPoint(h, 2).y); },
       {2}, 1, {{LVN_ITEMCHANGED, 2, -1, -1, -1, 0, S | F}}},
      {"shift+click row 5", [this](HWND h) {
         // The anchor is row 2, so rows 3 to 5 are new and are told as one range. Row 5 is told
         // again on its own because it also takes the focus, still with its old state 0.
         nv::test::KeyDown(VK_SHIFT);
         nv::test::Click(RowPoint(h, 5).x, RowPoint(h, 5).y);
         nv::test::KeyUp(VK_SHIFT);
       },
       {2, 3, 4}, 4, {{LVN_ODSTATECHANGED, -1, -1, 3, 5, 0, S}, {LVN_ITEMCHANGED, 2, -1, -1, -1, S | F, S},
                         {LVN_ITEMCHANGED, 5, -1, -1, -1, 0, S | F}}},
      {"ctrl+click row 3", [this](HWND h) {
         // Ctrl+click toggles row 3 off yet gives it the focus, so it goes from selected to
         // focused only, and three of the four rows stay selected.
         nv::test::KeyDown(VK_CONTROL);
         nv::test::Click(RowPoint(h, 3).x, RowPoint(h, 3).y);
         nv::test::KeyUp(VK_CONTROL);
       },
       {2, 4, 5}, 3, {{LVN_ITEMCHANGED, 3, -1, -1, -1, S, F}, {LVN_ITEMCHANGED, 5, -1, -1, -1, S | F, S}}},
      {"down arrow", [](HWND) { nv::test::Key(VK_DOWN); },
       {4}, 1, {{LVN_ITEMCHANGED, -1, -1, -1, -1, S, 0}, {LVN_ITEMCHANGED, 3, -1, -1, -1, F, 0}, {LVN_ITEMCHANGED, 4, -1, -1, -1, S, S | F}}},
      {"shift+end", [](HWND) {
         // The selection now runs from row 4 to row 999999, which is 999999 - 4 + 1 = 999996 rows.
         // The range told begins at 5 because row 4 was selected already.
         nv::test::KeyDown(VK_SHIFT);
         nv::test::Key(VK_END);
         nv::test::KeyUp(VK_SHIFT);
       },
       {4, 5, 6}, 999996, {{LVN_ODSTATECHANGED, -1, -1, 5, 999999, 0, S}, {LVN_ITEMCHANGED, 4, -1, -1, -1, S | F, S},
                                 {LVN_ITEMCHANGED, 999999, -1, -1, -1, 0, S | F}}},
      {"select all by item -1", [](HWND h) { ListView_SetItemState(h, -1, LVIS_SELECTED, LVIS_SELECTED); },
       {0, 1, 2}, 1000000, {{LVN_ITEMCHANGED, -1, -1, -1, -1, 0, S}}},
      {"ctrl+home moves the focus alone", [](HWND) {
         // Ctrl keeps the selection while the focus moves, so only the two rows that exchange the
         // focus are told and the count stays at a million.
         nv::test::KeyDown(VK_CONTROL);
         nv::test::Key(VK_HOME);
         nv::test::KeyUp(VK_CONTROL);
       },
       {0, 1, 2}, 1000000, {{LVN_ITEMCHANGED, 999999, -1, -1, -1, S | F, S}, {LVN_ITEMCHANGED, 0, -1, -1, -1, S, S | F}}},
      {"clear all by item -1", [](HWND h) { ListView_SetItemState(h, -1, 0, LVIS_SELECTED | LVIS_FOCUSED); },
       {}, 0, {{LVN_ITEMCHANGED, -1, -1, -1, -1, S | F, 0}}},
  };
  for (const Step& st : steps) {
    // Only the record is cleared, because the list itself must carry its state on to the next
    // step.
    g_p.told.clear();
    st.act(lv);
    nv::test::RunUntilIdle();
    std::vector<int> sel = Selected(lv);
    // Three rows are enough to tell where a selection starts. The minimum keeps resize from
    // padding a shorter result with zeros, which would look like row 0.
    sel.resize(std::min(sel.size(), size_t{3}));
    EXPECT_EQ(sel, st.selected) << st.what;
    EXPECT_EQ(static_cast<long>(ListView_GetSelectedCount(lv)), st.count) << st.what;
    std::vector<Told> told;
    for (const Told& t : g_p.told)
      if (t.code == LVN_ITEMCHANGED || t.code == LVN_ODSTATECHANGED) told.push_back(t);
    // A readable form of the notifications, shown when their number is wrong.
    std::string seen;
    for (const Told& t : told)
      seen += (t.code == LVN_ODSTATECHANGED ? "od " + std::to_string(t.from) + "-" + std::to_string(t.to) : "item " + std::to_string(t.item)) +
              " " + std::to_string(t.oldState) + ">" + std::to_string(t.newState) + "; ";
    // Stops here on a mismatch, because the loop below indexes the expected list by the position
    // in the seen one.
    ASSERT_EQ(told.size(), st.told.size()) << st.what << ": " << seen;
    for (size_t k = 0; k < told.size(); ++k) {
      EXPECT_EQ(told[k].code, st.told[k].code) << st.what << " #" << k;
      EXPECT_EQ(told[k].item, st.told[k].item) << st.what << " #" << k;
      EXPECT_EQ(told[k].from, st.told[k].from) << st.what << " #" << k;
      EXPECT_EQ(told[k].to, st.told[k].to) << st.what << " #" << k;
      EXPECT_EQ(told[k].oldState, st.told[k].oldState) << st.what << " #" << k;
      EXPECT_EQ(told[k].newState, st.told[k].newState) << st.what << " #" << k;
    }
  }
}

// The rows a paint drew on, by the GDI calls' top coordinate.
std::set<int> PaintedRows(HWND lv, const NvGdiRecorder& rec) {
  RECT r0{};
  // Coordinates are turned into rows from the first visible row: with its top at 20 and a height
  // of 17, a call at 54 gives (54 - 20) / 17 = 2, the second row below it. The list must still be
  // scrolled as it was when the paint ran.
  ListView_GetItemRect(lv, ListView_GetTopIndex(lv), &r0, LVIR_BOUNDS);
  int h = r0.bottom - r0.top;
  std::set<int> rows;
  for (const NvGdiCall& c : rec.calls()) {
    if (c.op == "SelectObject" || c.op == "SetBkMode" || c.op == "SetTextColor" || c.args.size() < 2) continue;
    rows.insert(ListView_GetTopIndex(lv) + static_cast<int>((c.args[1] - r0.top) / h));
  }
  return rows;
}

// Rows changed one at a time in a selection scattered over many ranges:
// each change tells about its own row (and the row losing the focus), and
// repaints those rows only.
TEST_F(ListViewTest, SingleRowChangesInAScatteredSelection) {
  constexpr UINT S = LVIS_SELECTED, F = LVIS_FOCUSED;
  // Selecting each even one of 100000 rows gives 50000, so a row added makes 50001 and one taken
  // 49999; the owned list has 12 rows, hence 6 + 1 = 7. The two kinds of list differ in order when
  // the focus moves: owner data tells the changed row before the old focus, owned items are told
  // by rising index.
  struct Case {
    const char* what;
    DWORD style;
    int row;
    UINT state, mask;
    std::vector<Told> told;
    // Stays empty when the changed row is out of view or nothing changed, so neither case may
    // cause any drawing.
    std::set<int> painted;
    long count;  // selected rows after
  } cases[] = {
      {"select a gap", LVS_OWNERDATA, 5, S, S, {{LVN_ITEMCHANGED, 5, -1, -1, -1, 0, S}}, {5}, 50001},
      {"clear a selected row", LVS_OWNERDATA, 6, 0, S, {{LVN_ITEMCHANGED, 6, -1, -1, -1, S, 0}}, {6}, 49999},
      {"off screen", LVS_OWNERDATA, 90001, S, S, {{LVN_ITEMCHANGED, 90001, -1, -1, -1, 0, S}}, {}, 50001},
      {"no change", LVS_OWNERDATA, 8, S, S, {}, {}, 50000},
      {"focus moves: the row first, then the old focus", LVS_OWNERDATA, 3, S | F, S | F,
       {{LVN_ITEMCHANGED, 3, -1, -1, -1, 0, S | F}, {LVN_ITEMCHANGED, 0, -1, -1, -1, S | F, S}}, {0, 3}, 50001},
      {"focus taken alone", LVS_OWNERDATA, 0, 0, F, {{LVN_ITEMCHANGED, 0, -1, -1, -1, S | F, S}}, {0}, 50000},
      {"owned: by index", 0, 3, S | F, S | F,
       {{LVN_ITEMCHANGED, 0, -1, -1, -1, S | F, S}, {LVN_ITEMCHANGED, 3, -1, -1, -1, 0, S | F}}, {0, 3}, 7},
  };
  for (const Case& c : cases) {
    // Each case gets a new list, since a change left over from one case would alter the counts of
    // the next.
    HWND lv = List(c.style, 3, 400, 300);
    int rows = 100000;
    if (c.style & LVS_OWNERDATA) {
      ListView_SetItemCountEx(lv, rows, 0);
    } else {
      rows = 12;
      for (int i = 0; i < rows; ++i) {
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = const_cast<char*>("x");
        ListView_InsertItem(lv, &it);
      }
    }
    // Every even row selected, the focus on row 0.
    for (int i = 0; i < rows; i += 2) ListView_SetItemState(lv, i, S, S);
    ListView_SetItemState(lv, 0, F, F);
    // The paints caused by the preparation must be over before the recorder is attached, or they
    // would count as rows painted by the change.
    nv::test::RunUntilIdle();
    // The list is new in each round, so the procedure is replaced and put back within the round.
    PaintRecorder::base =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::Proc)));
    NvGdiRecorder rec;
    PaintRecorder::current = &rec;
    g_p.told.clear();
    ListView_SetItemState(lv, c.row, c.state, c.mask);
    nv::test::RunUntilIdle();
    PaintRecorder::current = nullptr;
    SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::base));
    std::vector<Told> told = Of(LVN_ITEMCHANGED);
    ASSERT_EQ(told.size(), c.told.size()) << c.what;
    for (size_t k = 0; k < told.size(); ++k) {
      EXPECT_EQ(told[k].item, c.told[k].item) << c.what << " #" << k;
      EXPECT_EQ(told[k].oldState, c.told[k].oldState) << c.what << " #" << k;
      EXPECT_EQ(told[k].newState, c.told[k].newState) << c.what << " #" << k;
    }
    // A change to one row must not be told as a range, however many ranges the selection has.
    EXPECT_TRUE(Of(LVN_ODSTATECHANGED).empty()) << c.what;
    EXPECT_EQ(PaintedRows(lv, rec), c.painted) << c.what;
    EXPECT_EQ(static_cast<long>(ListView_GetSelectedCount(lv)), c.count) << c.what;
    // If the mask leaves out the selected bit, the row must keep what the preparation gave it:
    // even rows selected, odd rows not.
    EXPECT_EQ(ListView_GetItemState(lv, c.row, S) != 0, (c.mask & S) ? (c.state & S) != 0 : c.row % 2 == 0) << c.what;
    DestroyWindow(lv);
  }
}

// Rows appended to a list shown at its end: the rows already drawn move up
// by their pixels, and only the rows that come into view are asked for and
// painted.
TEST_F(ListViewTest, AppendAtTheEndScrollsPixelsAndPaintsNewRows) {
  HWND lv = List(LVS_OWNERDATA, 3, 400, 300);
  ListView_SetItemCountEx(lv, 1000, 0);
  // Puts row 999 at the bottom, so that showing any further row requires scrolling.
  ListView_EnsureVisible(lv, 999, FALSE);
  nv::test::RunUntilIdle();
  int page = ListView_GetCountPerPage(lv);
  PaintRecorder::base =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::Proc)));
  // The first two cases leave drawn rows to be moved up. The last adds more rows than fit on a
  // page, so nothing drawn before stays in view and the whole page must be painted.
  struct Case {
    int added;
    bool wholePage;
  } cases[] = {{1, false}, {3, false}, {page + 5, true}};
  int count = 1000;
  for (const Case& c : cases) {
    NvGdiRecorder rec;
    PaintRecorder::current = &rec;
    g_p = ListParent{};
    count += c.added;
    // The count has to grow first: EnsureVisible refuses an index that is past the end.
    ListView_SetItemCountEx(lv, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    ListView_EnsureVisible(lv, count - 1, FALSE);
    nv::test::RunUntilIdle();
    PaintRecorder::current = nullptr;
    int top = ListView_GetTopIndex(lv);
    // The last row ends the page, so with 15 rows to a page and 1001 rows the top is 986.
    EXPECT_EQ(top, count - page) << c.added;
    std::set<int> asked;
    for (auto [row, sub] : g_p.asked) asked.insert(row);
    std::set<int> painted = PaintedRows(lv, rec);
    // The first row allowed to be fetched or painted. After the second case the count is 1004, and
    // 1004 - 3 gives 1001, the first of the three new rows.
    int from = c.wholePage ? top : count - c.added;
    for (int row : asked) EXPECT_GE(row, from) << c.added;
    for (int row : painted) EXPECT_GE(row, from) << c.added;
    // The last rows are there, in full.
    EXPECT_TRUE(asked.count(count - 1)) << c.added;
    EXPECT_TRUE(painted.count(count - 1)) << c.added;
  }
  SetWindowLongPtr(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRecorder::base));
}

// LVS_EX_INFOTIP: hovering a cell shows the parent's words for it, on the
// tip's own delays; another cell asks again, an empty answer shows nothing.
TEST_F(ListViewTest, InfoTipsAskTheParentPerCell) {
  // On the manual clock the tip's delays run out only as the test moves time, so the result does
  // not depend on the machine's speed.
  NvClockSetManual(TRUE);
  HWND lv = List(LVS_OWNERDATA, 3, 400, 300);
  ListView_SetItemCountEx(lv, 100, 0);
  EXPECT_EQ(ListView_GetToolTips(lv), nullptr) << "no tip without the style";
  ListView_SetExtendedListViewStyle(lv, LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
  nv::test::RunUntilIdle();
  // The tip control exists only once the extended style is set, so it is fetched after that.
  HWND tip = ListView_GetToolTips(lv);
  ASSERT_NE(tip, nullptr);
  // Reads the text of the tip's current tool. Without one TTM_GETCURRENTTOOL answers FALSE, and
  // the marker returned then cannot match an expected text.
  auto tipText = [&] {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    if (!SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return std::string("<none>");
    char buf[128] = {};
    ti.lpszText = buf;
    SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return std::string(buf);
  };
  // The cases run in order in one list. The second names the same cell as the first and must bring
  // no new question, and the last answers with an empty text, so no tip may show although the
  // parent was asked.
  struct Case {
    int row, sub;
    const char* more;
    bool shown;
    const char* text;
    const char* asked;  // "" when the parent is not asked again
  } cases[] = {
      {2, 1, " and more", true, "r2c1 and more", "2,1:r2c1"},
      {2, 1, " and more", true, "r2c1 and more", ""},  // same cell: the tip stays
      {3, 0, "!", true, "r3c0!", "3,0:r3c0"},
      {4, 2, "-", false, nullptr, "4,2:r4c2"},
  };
  for (const Case& c : cases) {
    g_p.tipAsks.clear();
    g_p.tipMore = c.more;
    POINT p = RowPoint(lv, c.row, c.sub);
    nv::test::MouseMove(p.x, p.y);
    nv::test::RunUntilIdle();
    // A tip's usual initial delay is the double-click time; the 50 milliseconds more make sure it
    // has run out.
    nv::test::RunFor(GetDoubleClickTime() + 50);
    std::string where = std::to_string(c.row) + "," + std::to_string(c.sub);
    // (Reading the tip's text below asks the parent again.)
    EXPECT_EQ(g_p.tipAsks, *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << where;
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.shown) << where;
    // A null text marks the case where the tip is hidden and there is nothing to read.
    if (c.text) {
      EXPECT_EQ(tipText(), c.text) << where;
    }
  }
  // A click pops the tip; the tip goes with the list.
  g_p.tipMore = "";
  POINT p = RowPoint(lv, 5, 1);
  nv::test::MouseMove(p.x, p.y);
  nv::test::RunUntilIdle();
  nv::test::RunFor(GetDoubleClickTime() + 50);
  ASSERT_TRUE(IsWindowVisible(tip));
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(lv);
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(ListViewTest, OwnedItemsReportEachChangeAndSingleSelKeepsOne) {
  HWND lv = Owned(LVS_SINGLESEL, {"a", "b", "c", "d"});
  ListView_SetItemState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  g_p.told.clear();
  // Selecting item 3 takes the selection from item 1 but not the focus, since the mask names only
  // the selection. Item 1 therefore goes from selected and focused to focused and is told first.
  ListView_SetItemState(lv, 3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(lv), (std::vector<int>{3}));
  auto changed = Of(LVN_ITEMCHANGED);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].item, 1);
  EXPECT_EQ(changed[0].oldState, UINT{LVIS_SELECTED | LVIS_FOCUSED});
  EXPECT_EQ(changed[0].newState, UINT{LVIS_FOCUSED});
  EXPECT_EQ(changed[1].item, 3);
  // Item -1 in an owned list reports every item that changed.
  g_p.told.clear();
  ListView_SetItemState(lv, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  changed = Of(LVN_ITEMCHANGED);
  std::vector<int> items;
  for (auto& t : changed) items.push_back(t.item);
  // Item 1 still had the focus and item 3 the selection, so just these two changed. An owner-data
  // list would report the same call once, as item -1.
  EXPECT_EQ(items, (std::vector<int>{1, 3}));
  // Deleting an item moves the selection of later ones down with them.
  ListView_SetItemState(lv, 3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(ListView_DeleteItem(lv, 0));
  EXPECT_EQ(Selected(lv), (std::vector<int>{2}));
}

TEST_F(ListViewTest, TypeAheadFindsByPrefixAndSteps) {
  // The parent searches these texts itself when LVN_ODFINDITEM arrives; an owner-data list has
  // none of its own to look through.
  g_p.rows = {"alpha", "beta", "bravo", "charlie", "Bob", "delta"};
  HWND lv = List(LVS_OWNERDATA, 1);
  ListView_SetItemCountEx(lv, 6, 0);
  SetFocus(lv);
  NvClockSetManual(TRUE);
  nv::test::RunUntilIdle();
  // The focus moves with each find, and the next search starts from there. After the pause "b"
  // goes on from "charlie" at 3 to "Bob" at 4, as case does not count; the second "b" passes
  // "delta" and "alpha" and wraps to "beta" at 1.
  struct Step {
    const char* typed;
    int pauseMs;
    int focus;
  } steps[] = {
      {"b", 0, 1},     {"r", 0, 2},     // "br" continues from the focus
      {"c", 2000, 3},                   // a pause starts a new search
      {"b", 2000, 4},  {"b", 0, 1},     // the same key again steps through b..., wrapping
      {"x", 2000, 1},                   // no match: nothing moves
  };
  for (const Step& st : steps) {
    // Two seconds are longer than the time in which keys join into one search text.
    if (st.pauseMs) NvClockAdvance(static_cast<ULONGLONG>(st.pauseMs));
    Type(st.typed);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), st.focus) << st.typed;
    EXPECT_EQ(Selected(lv), (std::vector<int>{st.focus})) << st.typed;
  }
  // The letters typed without a pause were joined, and the repeated key was searched as a single
  // "b" and not as "bb", which would match no row.
  EXPECT_EQ(g_p.finds[1], "br");
  EXPECT_EQ(g_p.finds[4], "b");
}

TEST_F(ListViewTest, CustomDrawStagesFontsAndSkipping) {
  HWND lv = List(LVS_OWNERDATA, 2, 300, 120);
  ListView_SetItemCountEx(lv, 3, 0);
  nv::test::RunUntilIdle();
  // The height of 20 is what the checks look for in the recorded font, so it must differ from the
  // height of the list's own font.
  HFONT big = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  // Each answer opens the next level: no item stages come unless pre-paint asks for them, and no
  // sub-item stages unless the item does. With two columns the sub-item stage comes twice. "skip
  // item" arranges a post-paint answer as well, but the skipping answer replaces it, so no
  // post-paint follows.
  struct Case {
    const char* what;
    LRESULT pre, item, sub;
    std::vector<int> skip;
    std::vector<DWORD> stages;  // for row 0
    bool textDrawn;             // row 0's texts are drawn
  } cases[] = {
      {"default", CDRF_DODEFAULT, 0, 0, {}, {CDDS_PREPAINT}, true},
      {"items", CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, 0, {}, {CDDS_PREPAINT, CDDS_ITEMPREPAINT}, true},
      {"items and post", CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT, 0, {},
       {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT}, true},
      {"sub-items", CDRF_NOTIFYITEMDRAW, CDRF_NOTIFYSUBITEMDRAW, CDRF_DODEFAULT, {},
       {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDDS_ITEMPREPAINT | CDDS_SUBITEM}, true},
      {"skip item", CDRF_NOTIFYITEMDRAW, CDRF_NOTIFYPOSTPAINT, 0, {0}, {CDDS_PREPAINT, CDDS_ITEMPREPAINT}, false},
      {"skip sub-items", CDRF_NOTIFYITEMDRAW, CDRF_NOTIFYSUBITEMDRAW, CDRF_SKIPDEFAULT, {},
       {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDDS_ITEMPREPAINT | CDDS_SUBITEM}, false},
      {"skip all", CDRF_SKIPDEFAULT, 0, 0, {}, {CDDS_PREPAINT}, false},
  };
  for (const Case& c : cases) {
    g_p.drawAnswer = {{CDDS_PREPAINT, c.pre}, {CDDS_ITEMPREPAINT, c.item}, {CDDS_ITEMPREPAINT | CDDS_SUBITEM, c.sub}};
    g_p.skipItems = c.skip;
    g_p.stages.clear();
    NvGdiRecorder rec;
    HDC dc = NvGdiCreateRecordingDC(300, 120, &rec);
    // Draws the whole client area at once into the recording DC, so no update region or pending
    // paint is involved.
    SendMessage(lv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    DeleteDC(dc);
    // The stages of the first row: up to the second row's pre-paint.
    std::vector<DWORD> row0;
    int items = 0;
    for (DWORD st : g_p.stages) {
      // The counter rises only at an item's pre-paint, so the loop ends at the second row's and
      // leaves exactly what belongs to the list and row 0.
      if (st == CDDS_ITEMPREPAINT && ++items == 2) break;
      if (st == CDDS_POSTPAINT) break;
      row0.push_back(st);
    }
    EXPECT_EQ(row0, c.stages) << c.what;
    bool drawn = false;
    // The text of row 0's second column stands for the whole row, since each skipping case leaves
    // out both of its cells.
    for (const NvGdiCall& call : rec.calls()) drawn |= call.text == "r0c1";
    EXPECT_EQ(drawn, c.textDrawn) << c.what;
  }
  // NEWFONT: the text is drawn in the font the handler selected, in its colour.
  g_p.drawAnswer = {{CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW}, {CDDS_ITEMPREPAINT, CDRF_NEWFONT}};
  g_p.skipItems.clear();
  g_p.itemFont = big;
  g_p.itemText = RGB(200, 0, 0);
  NvGdiRecorder rec;
  HDC dc = NvGdiCreateRecordingDC(300, 120, &rec);
  SendMessage(lv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  DeleteDC(dc);
  // Without this flag the checks inside the loop would pass unnoticed if the text had not been
  // drawn at all.
  bool found = false;
  for (const NvGdiCall& call : rec.calls())
    if (call.text == "r1c1") {
      found = true;
      EXPECT_NE(call.get("font").find("20"), std::string::npos) << call.str();
      // The recorder writes colours as red, green and blue in hexadecimal: 200 is C8, so RGB(200,
      // 0, 0) reads C80000.
      EXPECT_NE(call.str().find("C80000"), std::string::npos) << call.str();
    }
  EXPECT_TRUE(found);
  // Without NEWFONT the list's own font stands.
  g_p.drawAnswer = {{CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW}, {CDDS_ITEMPREPAINT, CDRF_DODEFAULT}};
  // The handler still selects the big font here; only the answer differs, so the test shows that
  // the answer decides and not the selected font.
  NvGdiRecorder plain;
  dc = NvGdiCreateRecordingDC(300, 120, &plain);
  SendMessage(lv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  DeleteDC(dc);
  for (const NvGdiCall& call : plain.calls())
    if (call.text == "r1c1") {
      EXPECT_EQ(call.get("font").find("20"), std::string::npos) << call.str();
    }
  // The handler must stop using the font before it is deleted, or a later paint would select an
  // object that no longer exists.
  g_p.itemFont = nullptr;
  DeleteObject(big);
}

TEST_F(ListViewTest, ColumnsOrderHeaderClicksTracksAndDrags) {
  HWND lv = List(LVS_OWNERDATA, 3, 400, 200);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_HEADERDRAGDROP);
  HWND hd = ListView_GetHeader(lv);
  ASSERT_NE(hd, nullptr);
  // The array lists column indices from left to right: column 2 covers 0 to 100, column 0 covers
  // 100 to 200, column 1 covers 200 to 300.
  int order[3] = {2, 0, 1};
  EXPECT_TRUE(ListView_SetColumnOrderArray(lv, 3, order));
  int got[3] = {};
  EXPECT_TRUE(ListView_GetColumnOrderArray(lv, 3, got));
  EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{2, 0, 1}));
  // An order must name each column once. A repeated column and an array of the wrong length are
  // both refused, and the earlier order stands.
  int bad[3] = {0, 0, 1};
  EXPECT_FALSE(ListView_SetColumnOrderArray(lv, 3, bad));
  EXPECT_FALSE(ListView_SetColumnOrderArray(lv, 2, order));
  EXPECT_EQ(Header_OrderToIndex(hd, 0), 2);
  RECT c0{};
  EXPECT_TRUE(ListView_GetSubItemRect(lv, 0, 0, LVIR_LABEL, &c0) == FALSE);  // no rows yet
  ListView_SetItemCountEx(lv, 3, 0);
  RECT r{};
  EXPECT_TRUE(ListView_GetSubItemRect(lv, 0, 0, LVIR_LABEL, &r));
  EXPECT_EQ(r.left, 100);  // column 0 shown second

  RECT h1{};
  Header_GetItemRect(hd, 1, &h1);  // shown third: 200..300
  // The steps share one header, so the positions follow from earlier steps. The divider drag
  // widens column 1 from 100 to 140 and moves its right edge to 340, where the refused track and
  // the double click aim. x 150 is column 0 until it is dragged to the front, and column 2 after
  // that.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<UINT> codes;
    LRESULT answer;
  } steps[] = {
      {"click", [&] { ClickAt(hd, (h1.left + h1.right) / 2, 5); }, {LVN_COLUMNCLICK, HDN_ITEMCLICKA}, 0},
      {"divider drag", [&] { nv::test::Drag(At(hd, h1.right, 5), At(hd, h1.right + 40, 5)); },
       {HDN_BEGINTRACKA, HDN_TRACKA, HDN_ENDTRACKA, HDN_ITEMCHANGEDA}, 0},
      {"refused track", [&] { nv::test::Drag(At(hd, 340, 5), At(hd, 380, 5)); }, {HDN_BEGINTRACKA}, TRUE},
      {"divider double click", [&] {
         POINT p = At(hd, 340, 5);
         nv::test::DoubleClick(p.x, p.y);
       },
       {HDN_DIVIDERDBLCLICKA}, 0},
      {"drag to front", [&] { nv::test::Drag(At(hd, 150, 5), At(hd, 10, 5), 8); }, {HDN_BEGINDRAG, HDN_ENDDRAG}, 0},
      {"refused drag", [&] { nv::test::Drag(At(hd, 150, 5), At(hd, 300, 5), 8); }, {HDN_BEGINDRAG}, TRUE},
  };
  for (const Step& st : steps) {
    g_p.told.clear();
    // TRUE makes the parent refuse when a track or drag begins, so none of the later notifications
    // in that gesture are due.
    g_p.headerAnswer = st.answer;
    st.act();
    nv::test::RunUntilIdle();
    std::vector<UINT> codes;
    // A drag can send the same notification for many mouse moves; runs of one code are folded into
    // one so that the table does not depend on their number.
    for (const Told& t : g_p.told)
      if (codes.empty() || codes.back() != t.code) codes.push_back(t.code);
    // Down-clicks of a double click also press the item; keep what the table names.
    std::vector<UINT> named;
    for (UINT c : codes)
      if (std::find(st.codes.begin(), st.codes.end(), c) != st.codes.end()) named.push_back(c);
    EXPECT_EQ(named, st.codes) << st.what;
  }
  g_p.headerAnswer = 0;
  // 100 plus the 40 of the accepted drag. The refused track and the double click on the divider
  // changed nothing.
  EXPECT_EQ(ListView_GetColumnWidth(lv, 1), 140);
  // The drag put column 0 in front; the list draws it there.
  EXPECT_TRUE(ListView_GetColumnOrderArray(lv, 3, got));
  EXPECT_EQ(got[0], 0);
  EXPECT_TRUE(ListView_GetSubItemRect(lv, 0, 0, LVIR_LABEL, &r));
  EXPECT_EQ(r.left, 0);
  // Without sort buttons the header still reports the click, the list stays quiet.
  SetWindowLong(lv, GWL_STYLE, GetWindowLong(lv, GWL_STYLE) | LVS_NOSORTHEADER);
  g_p.told.clear();
  // Column 0 now comes first, so x 50 lies in the middle of it.
  ClickAt(hd, 50, 5);
  EXPECT_EQ(Of(HDN_ITEMCLICKA).size(), 1u);
  EXPECT_TRUE(Of(LVN_COLUMNCLICK).empty());
}

TEST_F(ListViewTest, DummyColumnLetsColumnZeroAlignRight) {
  // The first column inserted into a report list is traditionally kept left-aligned. Programs get
  // around this by inserting a narrow column first, the right-aligned one after it, and then
  // deleting the first.
  HWND lv = Make(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA, 10, 10, 300, 100, 51);
  LVCOLUMNA dummy{};
  dummy.mask = LVCF_TEXT | LVCF_WIDTH;
  dummy.pszText = const_cast<char*>("Dummy");
  dummy.cx = 10;
  ListView_InsertColumn(lv, 0, &dummy);
  LVCOLUMNA num{};
  num.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  num.fmt = LVCFMT_RIGHT;
  num.cx = 120;
  num.pszText = const_cast<char*>("No.");
  ListView_InsertColumn(lv, 1, &num);
  // The right-aligned column moves from index 1 to 0 and must bring its format and width along.
  EXPECT_TRUE(ListView_DeleteColumn(lv, 0));
  LVCOLUMNA got{};
  got.mask = LVCF_FMT | LVCF_WIDTH;
  ASSERT_TRUE(ListView_GetColumn(lv, 0, &got));
  EXPECT_EQ(got.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
  EXPECT_EQ(got.cx, 120);
  ListView_SetItemCountEx(lv, 1, 0);
  NvGdiRecorder rec;
  HDC dc = NvGdiCreateRecordingDC(300, 100, &rec);
  SendMessage(lv, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  DeleteDC(dc);
  // Starts as false, so the test also fails if the cell is not drawn. The format flags are the
  // last argument of the recorded DrawText call.
  bool right = false;
  for (const NvGdiCall& c : rec.find("DrawText"))
    if (c.text == "r0c0") right = (c.args.back() & DT_RIGHT) != 0;
  EXPECT_TRUE(right) << "column 0 drawn right-aligned";
}

// The editor's subclass that refuses every resize, as an application's own
// in-place editor does.
WNDPROC g_editBase = nullptr;
// Counts attempts to resize the editor, to prove that the list did try; an unchanged size alone
// would not show that.
int g_refused = 0;
// WM_WINDOWPOSCHANGING arrives before a change takes effect and lets the window alter it. Setting
// SWP_NOSIZE drops the new size but lets moves and other changes through, and only requests that
// carried a size are counted.
LRESULT CALLBACK StubbornEdit(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    if (!(pos->flags & SWP_NOSIZE)) ++g_refused;
    pos->flags |= SWP_NOSIZE;
  }
  return CallWindowProc(g_editBase, h, m, wp, lp);
}

TEST_F(ListViewTest, LabelEditCommitCancelRefusalAndStubbornEditor) {
  HWND lv = Owned(LVS_EDITLABELS, {"one", "two", "three"});
  SetFocus(lv);
  // All cases edit item 0 in turn. The first changes "one" to "uno", and each later case must
  // leave that text in place. A null typed text marks the case in which no editor may appear.
  struct Case {
    const char* what;
    LRESULT beginAnswer, endAnswer;
    const char* typed;
    UINT endKey;
    std::vector<std::string> ended;
    std::string textAfter;
  } cases[] = {
      {"commit", 0, TRUE, "uno", VK_RETURN, {"uno"}, "uno"},
      {"cancel", 0, TRUE, "xyz", VK_ESCAPE, {"<null>"}, "uno"},
      {"parent keeps old text", 0, FALSE, "zzz", VK_RETURN, {"zzz"}, "uno"},
      {"refused", TRUE, TRUE, nullptr, 0, {}, "uno"},
  };
  for (const Case& c : cases) {
    g_p.endedTexts.clear();
    g_p.beginEditAnswer = c.beginAnswer;
    g_p.endEditAnswer = c.endAnswer;
    HWND ed = ListView_EditLabel(lv, 0);
    nv::test::RunUntilIdle();
    if (!c.typed) {
      EXPECT_EQ(ed, nullptr) << c.what;
      EXPECT_EQ(ListView_GetEditControl(lv), nullptr) << c.what;
    } else {
      ASSERT_NE(ed, nullptr) << c.what;
      EXPECT_EQ(ListView_GetEditControl(lv), ed);
      // The typed text replaces the old label instead of being added to it: "uno" typed over "one"
      // ends as "uno".
      Type(c.typed);
      Key(c.endKey);
      // Both keys end the edit and destroy the editor, so the handle is dead when the key has been
      // handled.
      EXPECT_FALSE(IsWindow(ed)) << c.what;
    }
    // The parent sees the typed text even when it turns it down, as "zzz" shows; only a cancelled
    // edit brings none.
    EXPECT_EQ(g_p.endedTexts, c.ended) << c.what;
    char buf[32] = {};
    ListView_GetItemText(lv, 0, 0, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.textAfter) << c.what;
  }
  // An editor subclassed while the edit begins keeps its size, and the edit
  // still ends normally.
  g_p.beginEditAnswer = 0;
  g_p.endEditAnswer = TRUE;
  g_refused = 0;
  // The edit control already exists when the parent is told that editing begins, so it can be
  // subclassed here before the user types. lv is captured by value because the function is kept in
  // g_p.
  g_p.onBeginEdit = [lv](NMLVDISPINFOA*) {
    HWND e = ListView_GetEditControl(lv);
    g_editBase = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StubbornEdit)));
  };
  HWND ed = ListView_EditLabel(lv, 1);
  ASSERT_NE(ed, nullptr);
  // Editing a label selects and focuses its item alone.
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);
  EXPECT_EQ(ListView_GetNextItem(lv, 1, LVNI_SELECTED), -1);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 1);
  RECT before{};
  GetWindowRect(ed, &before);
  // The text outgrows the column, which makes the list try to widen the editor as it is typed.
  Type("a much longer label than the column can hold");
  RECT after{};
  GetWindowRect(ed, &after);
  EXPECT_GT(g_refused, 0);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  Key(VK_RETURN);
  char buf[64] = {};
  ListView_GetItemText(lv, 1, 0, buf, sizeof buf);
  // The text is stored whole although the editor stayed too narrow to show it.
  EXPECT_EQ(std::string(buf), "a much longer label than the column can hold");
  // The callback would otherwise subclass the editor of any later edit as well.
  g_p.onBeginEdit = nullptr;
}

TEST_F(ListViewTest, IndicesThatDoNotExistAreRefused) {
  HWND lv = Owned(0, {"a", "b"});
  // A second list of the other kind runs through the same table, so that owned items and owner
  // data must refuse alike.
  HWND od = List(LVS_OWNERDATA);
  ListView_SetItemCountEx(od, 5, 0);
  char buf[16] = {};
  // The lambdas below share this item, the rectangle and the column by reference, and each sets
  // the indices it needs before its call.
  LVITEMA it{};
  it.mask = LVIF_TEXT;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  RECT r{};
  LVCOLUMNA col{};
  col.mask = LVCF_WIDTH;
  struct Case {
    const char* what;
    std::function<LRESULT(HWND)> call;
    LRESULT want;
  } cases[] = {
      {"get item past end", [&](HWND h) { it.iItem = ListView_GetItemCount(h); it.iSubItem = 0; return (LRESULT)ListView_GetItem(h, &it); }, FALSE},
      {"get negative item", [&](HWND h) { it.iItem = -1; return (LRESULT)ListView_GetItem(h, &it); }, FALSE},
      {"sub-item past columns", [&](HWND h) { it.iItem = 0; it.iSubItem = 9; return (LRESULT)ListView_GetItem(h, &it); }, FALSE},
      {"state past end", [&](HWND h) {
         // Sent as a message because the ListView_SetItemState macro yields no result to compare.
         LVITEMA st{};
         st.stateMask = LVIS_SELECTED;
         st.state = LVIS_SELECTED;
         return SendMessage(h, LVM_SETITEMSTATE, 99, reinterpret_cast<LPARAM>(&st));
       }, FALSE},
      {"rect past end", [&](HWND h) { return (LRESULT)ListView_GetItemRect(h, 99, &r, LVIR_BOUNDS); }, FALSE},
      {"delete past end", [&](HWND h) { return (LRESULT)ListView_DeleteItem(h, 99); }, FALSE},
      {"ensure visible past end", [&](HWND h) { return (LRESULT)ListView_EnsureVisible(h, 99, FALSE); }, FALSE},
      {"edit past end", [&](HWND h) { return (LRESULT)ListView_EditLabel(h, 99); }, 0},
      {"column past end", [&](HWND h) { return (LRESULT)ListView_GetColumn(h, 9, &col); }, FALSE},
      {"delete column past end", [&](HWND h) { return (LRESULT)ListView_DeleteColumn(h, 9); }, FALSE},
      {"next after end", [&](HWND h) { return (LRESULT)ListView_GetNextItem(h, 99, LVNI_ALL); }, -1},
      {"header item past end", [&](HWND h) {
         HDITEMA hi{};
         hi.mask = HDI_WIDTH;
         return (LRESULT)Header_GetItem(ListView_GetHeader(h), 9, &hi);
       }, FALSE},
      {"header delete past end", [&](HWND h) { return (LRESULT)Header_DeleteItem(ListView_GetHeader(h), 3); }, FALSE},
      {"header rect negative", [&](HWND h) { return (LRESULT)Header_GetItemRect(ListView_GetHeader(h), -1, &r); }, FALSE},
  };
  for (HWND h : {lv, od}) {
    g_p.told.clear();
    for (const Case& c : cases) EXPECT_EQ(c.call(h), c.want) << c.what << (h == od ? " (owner data)" : "");
    // Refused calls must leave no trace: nothing is selected and no change is told to the parent.
    EXPECT_EQ(ListView_GetSelectedCount(h), 0u);
    EXPECT_TRUE(Of(LVN_ITEMCHANGED).empty());
  }
  EXPECT_EQ(ListView_GetItemCount(lv), 2);
  EXPECT_EQ(ListView_InsertItem(od, &it), -1) << "owner data holds no items";
}

TEST(InitCommonControlsTest, AnyClassBitsWithTheRightSize) {
  // dwSize has to match the structure's size. The class bits may be combined freely, while a wrong
  // size or a null pointer is refused.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_LINK_CLASS};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  icc.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&icc));
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  InitCommonControls();
  // With a null instance the lookup finds only classes that are available to every module, which
  // is how programs create these controls by name.
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(nullptr, WC_LISTVIEW, &wc));
  EXPECT_TRUE(GetClassInfo(nullptr, WC_HEADER, &wc));
}

}  // namespace

// The list's drawing, tooltips and context menu: row fonts and colours of the
// highlights through the recording DC, arrows both ways and none for equal
// ends, tooltip texts by column and their placement at a monitor's right
// edge, and the context menu by mouse and by Shift+F10.
#include <win/gdisurface.h>
#include <win/gditest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data_view_test_support.h"
#include "logger/LoggerIds.h"
#include "logger/SortHeaderCtrl.h"

namespace {

using dataview::DataViewTest;
using dataview::Pump;

class DataViewDrawTest : public DataViewTest {
 protected:
  // The calls the view makes painting its rows into a recording DC.
  std::vector<NvGdiCall> PaintRows() {
    NvGdiRecorder recorder;
    HDC dc = NvGdiCreateRecordingDC(880, 560, &recorder);
    view->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    DeleteDC(dc);
    return recorder.calls();
  }
  // The text calls that drew `text`.
  std::vector<NvGdiCall> TextCalls(const std::vector<NvGdiCall>& calls, const std::string& text) {
    std::vector<NvGdiCall> out;
    for (const NvGdiCall& c : calls)
      if (c.text == text) out.push_back(c);
    return out;
  }
  void SetArrow(size_t index, WORD arrow) {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[index].m_arrow = arrow;
    store.Events()[index].m_extraFlags |= LEX_ARROW;
  }
};

TEST_F(DataViewDrawTest, HighlightedRowsTakeTheirColoursAndFont) {
  CHighlight& h = schemes.m_current.m_highlights[0];
  h.SetRules(nullptr, nullptr, "hot");
  h.m_fore = 0x0000FF;
  h.m_back = 0x00FFFF;
  h.m_bold = 1;
  h.m_italics = 1;
  Add3(2, "hot spot");
  Add3(2, "cold spot");
  Pump();
  auto calls = PaintRows();
  auto hot = TextCalls(calls, "hot spot");
  auto cold = TextCalls(calls, "cold spot");
  ASSERT_EQ(hot.size(), 1u);
  ASSERT_EQ(cold.size(), 1u);
  // The recorder writes colours as RRGGBB.
  EXPECT_EQ(hot[0].get("color"), "FF0000");
  EXPECT_NE(hot[0].get("font").find(":bold:italic"), std::string::npos) << hot[0].str();
  EXPECT_EQ(cold[0].get("color"), "000000");
  EXPECT_EQ(cold[0].get("font").find("bold"), std::string::npos) << cold[0].str();
  bool hotBackground = false;
  for (const NvGdiCall& c : calls)
    if (c.op == "FillRect" && c.get("brush") == "solid:FFFF00") hotBackground = true;
  EXPECT_TRUE(hotBackground);
}

TEST(DataViewArrow, GeometryBothWays) {
  // Start cell 100..200, end cell to the right (300..400) or the left (0..60).
  CDataView::ArrowGeometry right = CDataView::ArrowBetween({100, 10, 200, 26}, {300, 10, 400, 26});
  EXPECT_EQ(right.x0, 200);
  EXPECT_EQ(right.xB, 350);
  EXPECT_EQ(right.y, 18);
  EXPECT_FALSE(right.left);
  CDataView::ArrowGeometry left = CDataView::ArrowBetween({100, 10, 200, 26}, {0, 10, 60, 26});
  EXPECT_EQ(left.x0, 100);
  EXPECT_EQ(left.xB, 30);
  EXPECT_TRUE(left.left);
}

TEST_F(DataViewDrawTest, ArrowsBothWaysAndNoneForEqualEnds) {
  dataview::SendColumns(view, {u"Bus", u"Node"}, {100, 100});  // columns 6, 7 and 8 share the text
  for (int i = 0; i < 3; ++i) Add3(2, "a\tb\tc");
  SetArrow(0, 0x0200);  // from 0 to 2: right
  SetArrow(1, 0x0002);  // from 2 to 0: left
  SetArrow(2, 0x0101);  // equal ends
  Pump();
  view->Refresh(true);
  auto calls = PaintRows();
  std::vector<NvGdiCall> circles;
  std::vector<NvGdiCall> lines;
  for (const NvGdiCall& c : calls) {
    if (c.op == "Ellipse") circles.push_back(c);
    if (c.op == "LineTo") lines.push_back(c);
  }
  ASSERT_EQ(circles.size(), 2u);
  ASSERT_EQ(lines.size(), 6u);  // the shaft and two head strokes each
  // The recorder writes colours as RRGGBB and lines as from and to.
  EXPECT_EQ(circles[0].get("pen"), "solid:2:8080FF");
  // Right-pointing: the circle on the start cell's right edge, the head strokes
  // back to the left of the tip; left-pointing: the other way round.
  const long rightTip = lines[0].args[2], leftTip = lines[3].args[2];
  EXPECT_GT(rightTip, lines[0].args[0]);
  EXPECT_EQ(lines[1].args[2], rightTip - 11);
  EXPECT_LT(lines[2].args[2], rightTip);
  EXPECT_LT(leftTip, lines[3].args[0]);
  EXPECT_EQ(lines[4].args[2], leftTip + 11);
  EXPECT_GT(lines[5].args[2], leftTip);
}

TEST_F(DataViewDrawTest, TooltipTextsByColumn) {
  Add3(2, "commented");
  Add3(2, "plain");
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[0].m_comment.Assign("check this");
    store.Events()[0].m_details.Assign("frame 7 bytes");
    store.Events()[0].m_flags |= LEF_COMMENT | LEF_BOOKMARK | LEF_DETAILS;
  }
  Pump();
  CRect cell0, cell6, row1;
  List().GetSubItemRect(0, 0, LVIR_BOUNDS, cell0);
  List().GetSubItemRect(0, 6, LVIR_BOUNDS, cell6);
  List().GetSubItemRect(1, 6, LVIR_BOUNDS, row1);
  EXPECT_EQ(view->TooltipTextAt(CPoint(cell0.left + 5, cell0.CenterPoint().y)), "check this");
  EXPECT_EQ(view->GetTooltipRect().Width(), List().GetColumnWidth(0));
  EXPECT_EQ(view->TooltipTextAt(cell6.CenterPoint()), "frame 7 bytes");
  EXPECT_EQ(view->TooltipTextAt(row1.CenterPoint()), "");
  EXPECT_TRUE(view->GetTooltipRect().IsRectEmpty());
  EXPECT_EQ(view->TooltipTextAt(CPoint(cell6.left + 5, 500)), "");  // below the rows
}

TEST(DataViewTooltip, PlacementAtTheMonitorsRightEdge) {
  EXPECT_EQ(CDataView::TooltipLeft(100, 200, 1024), 101);
  EXPECT_EQ(CDataView::TooltipLeft(900, 200, 1024), 700);
  EXPECT_EQ(CDataView::TooltipLeft(823, 200, 1024), 623);  // 200 + 1 + 823 reaches the edge
  EXPECT_EQ(CDataView::TooltipLeft(822, 200, 1024), 823);
}

// The top-level window that owns the context menu: it notes the popup's
// first item and where it stood, then closes it.
class MenuOwner : public CWnd {
 public:
  std::vector<std::string> firstItems;
  std::vector<CPoint> places;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITMENUPOPUP) {
      char text[64] = "";
      ::GetMenuString(reinterpret_cast<HMENU>(wParam), 0, text, sizeof text, MF_BYPOSITION);
      firstItems.push_back(text);
    }
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
      CRect r;
      ::GetWindowRect(reinterpret_cast<HWND>(lParam), &r);
      places.push_back(r.TopLeft());
      nv::test::Key(VK_ESCAPE);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DataViewDrawTest, ContextMenuByMouseAndByShiftF10) {
  MenuOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "Logger", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
  auto* own = new CDataView;
  ASSERT_TRUE(own->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 800, 500), &owner,
                          AFX_IDW_PANE_FIRST + 1, nullptr));
  own->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(own->GetSafeHwnd()), MAKELPARAM(300, 200));
  ASSERT_EQ(owner.firstItems, std::vector<std::string>{"&Edit Comment..."});
  EXPECT_EQ(owner.places.at(0), CPoint(300, 200));

  own->SetFocus();
  nv::test::KeyDown(VK_SHIFT);
  nv::test::KeyDown(VK_F10);
  MSG msg;
  bool shown = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.hwnd == own->GetSafeHwnd() && own->PreTranslateMessage(&msg)) {
      shown = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  nv::test::KeyUp(VK_F10);
  nv::test::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_TRUE(shown);
  ASSERT_EQ(owner.firstItems.size(), 2u);
  CPoint corner(5, 5);
  own->ClientToScreen(&corner);
  EXPECT_EQ(owner.places.at(1), corner);
  own->DestroyWindow();
  owner.DestroyWindow();
}

// The pens of the header's lines, in drawing order ("light" or "shadow"), and
// the lines themselves.
struct HeaderLines {
  std::vector<std::string> pens;
  std::vector<NvGdiCall> lines;
  int texts = 0;
};

HeaderLines PaintHeader(CHeaderCtrl& header) {
  NvGdiRecorder recorder;
  HDC dc = NvGdiCreateRecordingDC(1200, 40, &recorder);
  header.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  DeleteDC(dc);
  HeaderLines out;
  char light[16], shadow[16];
  COLORREF l = GetSysColor(COLOR_3DHILIGHT), d = GetSysColor(COLOR_3DSHADOW);
  std::snprintf(light, sizeof light, "solid:1:%02X%02X%02X", GetRValue(l), GetGValue(l), GetBValue(l));
  std::snprintf(shadow, sizeof shadow, "solid:1:%02X%02X%02X", GetRValue(d), GetGValue(d), GetBValue(d));
  for (const NvGdiCall& c : recorder.calls()) {
    if (c.op == "LineTo") {
      out.pens.push_back(c.get("pen") == light ? "light" : c.get("pen") == shadow ? "shadow" : c.get("pen"));
      out.lines.push_back(c);
    }
    if (c.op == "DrawText" && c.text == "Level") ++out.texts;
  }
  return out;
}

TEST_F(DataViewDrawTest, HeaderTriangleBothWays) {
  Add3(2, "x");
  Pump();
  CSortHeaderCtrl& header = view->SortHeader();
  ASSERT_TRUE(header.GetSafeHwnd());
  ClickHeader(1);
  HeaderLines up = PaintHeader(header);
  EXPECT_EQ(up.pens, (std::vector<std::string>{"light", "light", "shadow"}));
  ASSERT_EQ(up.lines.size(), 3u);
  EXPECT_LT(up.lines[0].args[1], up.lines[0].args[3]);  // from the tip at the top down to the base
  EXPECT_EQ(up.texts, 1);

  ClickHeader(1);
  HeaderLines down = PaintHeader(header);
  EXPECT_EQ(down.pens, (std::vector<std::string>{"light", "shadow", "shadow"}));
  ASSERT_EQ(down.lines.size(), 3u);
  EXPECT_EQ(down.lines[2].args[1], down.lines[2].args[3]);  // the base along the top

  // Another column takes the triangle; the old one stays owner-drawn, plain.
  ClickHeader(4);
  EXPECT_EQ(header.GetSortColumn(), 4);
  HeaderLines moved = PaintHeader(header);
  EXPECT_EQ(moved.lines.size(), 3u);
  EXPECT_EQ(moved.texts, 1);
  HDITEM item{};
  item.mask = HDI_FORMAT;
  header.GetItem(1, &item);
  EXPECT_NE(item.fmt & HDF_OWNERDRAW, 0);
}

}  // namespace

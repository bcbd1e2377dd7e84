// A stand-in for the MDI client area, for tab groups before the MDI frames
// exist: a window of the MDI client's class that records what its tab
// windows tell it and answers the drag-bounds question as the test chose.
//
//   kit::FakeClientArea area;
//   area.Create(&frame, CRect(0, 0, 600, 400));
//   area.bounds = CRect(100, 0, 700, 400);   // where a dragged edge may go
//   ... drive a CKitTabWnd created in &area ...
//   EXPECT_EQ(area.heard[0], "dragbounds");
#pragma once

#include <mfc.h>

#include <string>
#include <vector>

namespace kit {

class FakeClientArea : public CWnd {
 public:
  BOOL Create(CWnd* pParent, const CRect& rect);

  // Answer and rectangle for "KITM_GETDRAGBOUNDS".
  LRESULT allowDrag = 1;
  CRect bounds{0, 0, 0, 0};
  // Answer to "KITM_ON_TABGROUPMOUSEMOVE" (non-zero: handled).
  LRESULT mouseMoveAnswer = 0;
  // Lines: "dragbounds", "dragcomplete L T R B", "groupmove X Y",
  // "canceltabmove", "movetabcomplete X Y", "hscroll CODE POS",
  // "movetab FROM TO", "mdiactivate HWND".
  std::vector<std::string> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace kit

// The non-client work of a docked toolbar-like bar: the client area inside
// its borders and gripper, the borders, background and gripper painted
// through the look, and the gripper's rectangle.
#pragma once

#include <mfc.h>

class CKitControlBar;

class CKitControlBarImpl {
 public:
  explicit CKitControlBarImpl(CKitControlBar* pBar) : m_pBar(pBar) {}
  virtual ~CKitControlBarImpl() = default;
  CKitControlBarImpl(const CKitControlBarImpl&) = delete;
  CKitControlBarImpl& operator=(const CKitControlBarImpl&) = delete;

  // From the bar's WM_NCPAINT: the update region of the message being
  // handled clips the painting (wParam 1 paints the whole area).
  void DrawNcArea();
  // From the bar's WM_NCCALCSIZE: the proposed client rectangle loses the
  // borders and, when it shows, the gripper.
  void CalcNcSize(RECT& rect) const;
  // The parent's background under a transparent bar.
  void DrawParentBackground(CDC* pDC);
  // Empty for a bar outside a dock bar. In the bar's client coordinates, or
  // with its own top-left at (0, 0) (window coordinates).
  void CalcGripperRect(CRect& rectGripper, BOOL bClientCoords) const;

 protected:
  CKitControlBar* m_pBar;
};

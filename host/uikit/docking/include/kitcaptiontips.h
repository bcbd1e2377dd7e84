// The tooltips of the caption buttons of docking bars and mini frames.
#pragma once

#include <mfc.h>

// The tooltip window of a caption strip: one tool per caption button, ids 1
// to n over the buttons' rectangles (the owner's client coordinates), the
// text asked back from the owner (TTN_NEEDTEXT with the tool id).
class CKitCaptionTips {
 public:
  BOOL Create(CWnd* pOwner);
  void Destroy();
  BOOL Exists() const { return m_wnd.GetSafeHwnd() != nullptr; }
  BOOL IsVisible() const { return Exists() && m_wnd.IsWindowVisible(); }
  // One tool per rectangle when the count changed; then the rectangles.
  void Sync(const CArray<CRect, CRect>& rects);
  int GetToolCount() const { return Exists() ? m_wnd.GetToolCount() : 0; }
  // The rectangle of tool n (1-based); empty without one.
  CRect GetToolRect(UINT nTool) const;
  void Relay(MSG* pMsg);
  // Answers a WM_NOTIFY from the tips with the text the owner gives (FALSE
  // when it is not theirs or there is no text); the text lives here.
  BOOL OnNeedText(LPARAM lParam, BOOL (*pfnText)(const void* pOwner, UINT nTool, CString& strText),
                  const void* pOwner);

  CToolTipCtrl m_wnd;
  CWnd* m_pOwner = nullptr;
  CString m_strText;
};

// The drop-down toolbar: one button on an ordinary toolbar stands for a
// group of commands kept on a hidden, locked toolbar. A quick click fires the
// command the button shows; holding the mouse button down for half a second
// opens the group as a small floating toolbar next to the button, and
// releasing over one of its buttons fires that command and makes it the one
// the button shows from then on.
//
//   CKitDropDownToolBar group;              // created hidden, loaded locked
//   group.Create(pFrame, WS_CHILD | CBRS_TOP, IDR_SHAPES);
//   group.LoadToolBarResource(IDR_SHAPES);
//   toolbar.ReplaceButton(ID_SHAPES, CKitDropDownToolbarButton("Shapes", &group));
#pragma once

#include <mfc.h>

#include "kitmenubar.h"

class CKitDropDownFrame;
class CKitDropDownToolbarButton;

// The hidden toolbar that holds a group: locked (its own image strips and
// sizes, never customized) and not offered in the frame's menu of bars.
class CKitDropDownToolBar : public CKitToolBar {
  DECLARE_SERIAL(CKitDropDownToolBar)
 public:
  CKitDropDownToolBar();

  BOOL CanShowOnBarMenu() const override { return FALSE; }
  // Both load locked whatever the caller asks.
  BOOL LoadBitmapImages(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                        UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0) override;
  BOOL LoadToolBarResource(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                           UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0) override;
  // In an open drop-down: the released command becomes the button's, goes
  // to the owner, and the drop-down closes.
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  // The buttons answer to the bar's own command target.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The drop-down this bar is the visible copy in (null for the group itself).
  CKitDropDownFrame* GetDropDownFrame() const;
};

// The button that stands for a group.
class CKitDropDownToolbarButton : public CKitToolbarButton {
  DECLARE_SERIAL(CKitDropDownToolbarButton)
 public:
  // Locked, so that its image never reaches the command manager.
  CKitDropDownToolbarButton();
  // Starts as a copy of the group's first button.
  CKitDropDownToolbarButton(LPCTSTR lpszName, CKitDropDownToolBar* pToolBar);
  ~CKitDropDownToolbarButton() override;

  // The base fields, the group's resource id, the name and the shown image;
  // on reading the group is the live drop-down toolbar of that resource.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  BOOL OnClickUp() override;
  void OnParentChanged(CWnd* pWndParent) override;
  BOOL ExportToMenuButton(CKitToolbarMenuButton& menuButton) const override;
  void OnCancelMode() override;
  BOOL OnContextHelp(CWnd* pWnd) override { return OnClick(pWnd, FALSE); }
  BOOL OnCustomizeMenu(CMenu* pMenu) override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  BOOL IsOnRegularToolBar() const override { return !m_bDrawingImage && m_bOnRegularToolBar; }
  BOOL IsDroppedDown() const override { return m_pDropDownFrame != nullptr; }

  // The button takes the command and the image of the group's button with it.
  void SelectCommand(UINT uiCmdId);
  // Opens the group next to the button (window null: the bar the button is
  // on). FALSE without a group or a window, or when it is open already.
  BOOL OpenDropDown(CWnd* pWnd = nullptr);
  // Closes an open drop-down.
  void CloseDropDown();

  CKitDropDownToolBar* GetDropDownToolBar() const { return m_pDropDownBar; }
  CKitDropDownFrame* GetDropDownFrame() const { return m_pDropDownFrame; }
  const CString& GetName() const { return m_strDropDownName; }
  int GetShownImage() const { return m_iShownImage; }
  BOOL IsDelayRunning() const { return m_nDelayTimer != 0; }

  CKitDropDownToolBar* m_pDropDownBar = nullptr;
  CString m_strDropDownName;
  CKitDropDownFrame* m_pDropDownFrame = nullptr;
  UINT_PTR m_nDelayTimer = 0;
  int m_iShownImage = 0;
  BOOL m_bDrawingImage = FALSE;
  BOOL m_bShownUserImage = FALSE;

  // Milliseconds before the drop-down opens.
  static UINT m_nDropDownDelay;

 private:
  friend class CKitDropDownFrame;
  void KillDelayTimer();
  static void CALLBACK DelayTimerProc(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
  // The one button whose delay runs.
  static CKitDropDownToolbarButton* m_pCurrentButton;
};

// The borderless popup that shows a group: a mini frame holding a copy of
// the group's toolbar that lends the group's buttons and images. It deletes
// itself when destroyed.
class CKitDropDownFrame : public CMiniFrameWnd {
  DECLARE_SERIAL(CKitDropDownFrame)
 public:
  CKitDropDownFrame();
  ~CKitDropDownFrame() override;

  // At (x, y) in screen coordinates ((-1, -1): near the parent's client
  // top-left); shown without activation.
  virtual BOOL Create(CWnd* pWndParent, int x, int y, CKitDropDownToolBar* pWndOriginToolbar);
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // The button's bar when it is a menu bar, else null.
  CKitMenuBar* GetParentMenuBar() const;
  // The drop-down the button's popup menu lies in, else null.
  CKitDropDownFrame* GetParentDropDownFrame() const;
  CKitDropDownToolBar& GetToolBar() { return m_wndToolBar; }

  CKitDropDownToolbarButton* m_pParentButton = nullptr;
  CKitDropDownToolBar m_wndToolBar;
  CKitDropDownToolBar* m_pSourceToolBar = nullptr;
  CPoint m_ptPosition{0, 0};

 protected:
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL IsParentBarHorizontal() const;
};

// The drawing hooks of the tabs area's own classes: tab windows and their
// buttons, the caption bar, the tasks pane's groups and tasks, and the toolbox
// buttons.
//
// The concrete looks derive from this class beside CKitVisualManager; the tabs
// code reaches it through GetInstance, which sees the one global look through
// this class (KitGetAreaLook). Its own bodies draw nothing and answer neutral
// values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitBaseTabWnd;
class CKitCaptionBar;
class CKitTabButton;
class CKitTask;
class CKitTasksGroup;
class CKitToolBoxButton;

class CKitTabsLook {
 public:
  virtual ~CKitTabsLook() = default;

  // The current look, seen as the tabs hooks.
  static CKitTabsLook* GetInstance();

  virtual COLORREF GetCaptionBarTextColor(CKitCaptionBar* pBar);
  virtual void OnDrawCaptionBarBorder(CDC* pDC, CKitCaptionBar* pBar, CRect rect, COLORREF clrBarBorder,
                                      BOOL bFlatBorder);
  virtual void OnEraseTabsArea(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd);
  virtual void OnDrawTab(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd);
  virtual void OnFillTab(CDC* pDC, CRect rectFill, CBrush* pbrFill, int iTab, BOOL bIsActive,
                         const CKitBaseTabWnd* pTabWnd);
  virtual void OnDrawTabContent(CDC* pDC, CRect rectTab, int iTab, BOOL bIsActive, const CKitBaseTabWnd* pTabWnd,
                                COLORREF clrText);
  virtual void OnFillTabButton(CDC* pDC, CRect rect, CKitTabButton* pButton, CKitBaseTabWnd* pWndTab);
  virtual void OnDrawTabButtonBorder(CDC* pDC, CRect& rect, CKitTabButton* pButton, UINT uiState,
                                     CKitBaseTabWnd* pWndTab);
  virtual void GetTabFrameColors(const CKitBaseTabWnd* pTabWnd, COLORREF& clrDark, COLORREF& clrBlack,
                                 COLORREF& clrHighlight, COLORREF& clrFace, COLORREF& clrDarkShadow, COLORREF& clrLight,
                                 CBrush*& pbrFace, CBrush*& pbrBlack);
  virtual BOOL OnEraseTabsFrame(CDC* pDC, CRect rect, const CKitBaseTabWnd* pTabWnd);
  virtual void OnDrawTasksGroupCaption(CDC* pDC, CKitTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                                       BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE);
  virtual void OnDrawTask(CDC* pDC, CKitTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                          BOOL bIsSelected = FALSE);
  virtual BOOL OnFillToolBoxButton(CDC* pDC, CRect rect, CKitToolBoxButton* pButton);
  virtual BOOL OnDrawToolBoxButtonBorder(CDC* pDC, CRect& rect, CKitToolBoxButton* pButton, UINT uiState);
};

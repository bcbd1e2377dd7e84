// The drawing hooks of the docking area's own classes: control bars, dock
// bars, docking-pane captions and their buttons, the floating mini frames,
// sliders and auto-hide buttons.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// docking code reaches it through GetInstance, which sees the one global look
// through this class (KitGetAreaLook). Its own bodies draw nothing and answer
// neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitAutoHideButton;
class CKitBaseControlBar;
class CKitCaptionButton;
class CKitDockingControlBar;
class CKitMiniFrameWnd;
class CKitSlider;

class CKitDockingLook {
 public:
  virtual ~CKitDockingLook() = default;

  // The current look, seen as the docking hooks.
  static CKitDockingLook* GetInstance();

  virtual void OnFillBarBackground(CDC* pDC, CKitBaseControlBar* pBar, CRect rectClient, CRect rectClip,
                                   BOOL bNCArea = FALSE);
  virtual void OnDrawBarBorder(CDC* pDC, CKitBaseControlBar* pBar, CRect& rect);
  virtual void OnDrawBarGripper(CDC* pDC, CRect rectGripper, BOOL bHorz, CKitBaseControlBar* pBar);
  virtual void OnDrawSeparator(CDC* pDC, CKitBaseControlBar* pBar, CRect rect, BOOL bIsHoriz);
  virtual COLORREF OnDrawDockingBarCaption(CDC* pDC, CKitDockingControlBar* pBar, BOOL bActive, CRect rectCaption,
                                           CRect rectButtons);
  virtual void OnDrawCaptionButton(CDC* pDC, CKitCaptionButton* pButton, BOOL bActive, BOOL bHorz, BOOL bMaximized,
                                   BOOL bDisabled, int nImageID = -1);
  virtual COLORREF OnFillMiniFrameCaption(CDC* pDC, CRect rectCaption, CKitMiniFrameWnd* pFrameWnd, BOOL bActive);
  virtual void OnDrawMiniFrameBorder(CDC* pDC, CKitMiniFrameWnd* pFrameWnd, CRect rectBorder, CRect rectBorderSize);
  virtual void OnDrawSlider(CDC* pDC, CKitSlider* pSlider, CRect rect, BOOL bAutoHideMode);
  virtual void OnFillAutoHideButtonBackground(CDC* pDC, CRect rect, CKitAutoHideButton* pButton);
  virtual void OnDrawAutoHideButtonBorder(CDC* pDC, CRect rectBounds, CRect rectBorderSize,
                                          CKitAutoHideButton* pButton);
  virtual COLORREF GetAutoHideButtonTextColor(CKitAutoHideButton* pButton);
};

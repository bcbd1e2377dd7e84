// The framework's owner-drawn button: push button, check box or radio button
// with images for every state or a standard glyph, its own colours and font,
// a tooltip (also one that shows a clipped text), auto-repeat while held,
// a hover cursor, and drawing through the visual manager.
//
//   CKitButton m_btnApply;                      // bound with DDX_Control, or
//   m_btnApply.Create("Apply", WS_CHILD | WS_VISIBLE, rect, this, IDC_APPLY);
//   m_btnApply.m_nBorderStyle = CKitButton::BUTTONSTYLE_FLAT;
//   m_btnApply.SetImage(IDB_APPLY);
//   m_btnApply.SetTooltip("Apply the settings");
//
// Painting is split into steps that derived buttons override: face, border,
// content, text and focus rectangle.
#pragma once

#include <mfc.h>

#include "kittoolbarimages.h"

// Keeps the press, hover and check state of an owner-drawn button in its own public fields, so the
// state queries are plain field reads that send no message. A second group of names refers to some
// of the same fields, so a write under either name is seen by those queries. Whether the visual
// manager may draw is decided by one switch shared by the whole program together with a flag on
// each button. Windows and MFC drive the object through the message handlers and the overrides of
// CButton.
class CKitButton : public CButton {
  // The macro's CreateObject makes the button with a plain new, so the class must keep a
  // constructor that takes no arguments.
  DECLARE_DYNCREATE(CKitButton)
 public:
  enum BorderStyle { BUTTONSTYLE_3D, BUTTONSTYLE_FLAT, BUTTONSTYLE_SEMIFLAT, BUTTONSTYLE_NOBORDERS };
  enum TextAlign { ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTER };

  CKitButton();
  ~CKitButton() override;

  // ---------------------------------------------------------------- images
  void SetImage(UINT uiBmpResId, UINT uiBmpHotResId = 0, UINT uiBmpDsblResID = 0);
  // Mind the argument order against the icon overload: the fourth argument here is the colour
  // mapping flag, there it is the disabled icon.
  void SetImage(HBITMAP hbmpNormal, BOOL bAutoDestroy = TRUE, HBITMAP hbmpHot = nullptr, BOOL bMap3dColors = TRUE,
                HBITMAP hbmpDisabled = nullptr);
  void SetImage(HICON hIconNormal, BOOL bAutoDestroy = TRUE, HICON hIconHot = nullptr, HICON hIconDisabled = nullptr,
                BOOL bAlphaBlend = FALSE);
  void SetCheckedStateImage(UINT uiBmpResId, UINT uiBmpHotResId = 0, UINT uiBmpDsblResID = 0);
  void SetCheckedStateImage(HBITMAP hbmpNormal, BOOL bAutoDestroy = TRUE, HBITMAP hbmpHot = nullptr,
                            BOOL bMap3dColors = TRUE, HBITMAP hbmpDisabled = nullptr);
  void SetCheckedStateImage(HICON hIconNormal, BOOL bAutoDestroy = TRUE, HICON hIconHot = nullptr,
                            HICON hIconDisabled = nullptr, BOOL bAlphaBlend = FALSE);
  // A standard menu glyph instead of own images; glyphDisabled 0 = none.
  void SetStdImage(int nGlyph, int nState = 0, int nGlyphDisabled = 0);

  // ---------------------------------------------------------------- settings
  // The window must exist. NULL deactivates the tooltip.
  void SetTooltip(LPCTSTR lpszToolTipText);
  void SetAutoRepeatDelay(int nDelay);
  void SetHoverCursor(HCURSOR hCursor) { m_hCursorOver = hCursor; }
  void SetHoverCursorHand();
  void SetFillColor(COLORREF clr, BOOL bRedraw = FALSE);
  void UseRegularUIFont(BOOL bOn = TRUE, BOOL bRedraw = FALSE);
  // Both flags change together: turning the tip on also requests a new check, and turning it off
  // drops a check still pending. Nothing is measured in this call.
  void SetTipWhenClipped(BOOL bOn) { m_bTipWhenClipped = m_bTipCheckPending = bOn; }
  // Applies to the whole program, and nothing is redrawn here, so buttons already on the screen
  // need a repaint to follow the change.
  static void SetThemedDrawing(BOOL bOn) { s_bUseVisualManager = bOn; }

  // ---------------------------------------------------------------- state
  BOOL IsPressed() const { return m_bDown && m_bHot; }
  BOOL IsHighlighted() const { return m_bHot; }
  // Differs from IsPressed in ignoring the hover flag: with m_bDown TRUE and m_bHot FALSE this
  // gives TRUE while IsPressed gives FALSE.
  BOOL IsPushed() const { return m_bDown; }
  BOOL IsChecked() const { return m_bIsChecked; }
  BOOL IsCheckBox() const { return m_bIsCheckBox; }
  BOOL IsRadioButton() const { return m_bIsRadio; }
  BOOL IsAutoCheck() const { return m_bAutoToggle; }
  // The visual manager may draw this button now.
  BOOL IsThemed() const { return s_bUseVisualManager && !m_bClassicOnly; }
  CToolTipCtrl& GetToolTipCtrl() { return m_wndTip; }

  // ---------------------------------------------------------------- painting steps
  virtual void CleanUp();
  virtual CSize SizeToContent(BOOL bCalcOnly = FALSE);
  virtual void OnFillBackground(CDC* pDC, const CRect& rectClient);
  // The rectangle is passed by reference, unlike in the other painting steps, so an override that
  // changes it changes the caller's copy too.
  virtual void OnDrawBorder(CDC* pDC, CRect& rectClient, UINT uiState);
  virtual void OnDrawFocusRect(CDC* pDC, const CRect& rectClient);
  virtual void OnDraw(CDC* pDC, const CRect& rect, UINT uiState);
  virtual void OnDrawText(CDC* pDC, const CRect& rect, const CString& strText, UINT dtFlags, UINT itemState);
  virtual CFont* SelectFont(CDC* pDC);
  virtual int GetHorzSpacing() const { return 10; }
  virtual int GetVertSpacing() const { return 5; }

  // MFC calls this when the parent's WM_DRAWITEM is reflected to the button. CButton's own version
  // draws nothing, so an owner-drawn button depends on this override.
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  // Runs before the message is dispatched; returning TRUE ends its handling, so the window
  // procedure never sees it.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // ---------------------------------------------------------------- fields
  int m_nBorderStyle = BUTTONSTYLE_3D;
  int m_nTextAlign = ALIGN_CENTER;
  BOOL m_bImageRight = FALSE;
  BOOL m_bImageTop = FALSE;
  BOOL m_bParentBackground = FALSE;
  BOOL m_bShowFocus = TRUE;
  BOOL m_bTintChecked = TRUE;
  BOOL m_bDisabledLook = TRUE;
  BOOL m_bClickOnPress = FALSE;
  BOOL m_bClassicOnly = FALSE;
  BOOL m_bDblClkPending = FALSE;
  BOOL m_bDown = FALSE;
  BOOL m_bPressStarted = FALSE;
  BOOL m_bHot = FALSE;
  BOOL m_bMouseCaptured = FALSE;
  BOOL m_bIsChecked = FALSE;
  // The kind is held in flags because the type bits of a button style hold one value at a time:
  // BS_OWNERDRAW takes the place of BS_CHECKBOX or BS_RADIOBUTTON there.
  BOOL m_bIsCheckBox = FALSE;
  BOOL m_bIsRadio = FALSE;
  BOOL m_bAutoToggle = FALSE;
  CSize m_sizeButtonImage{0, 0};
  CKitToolBarImages m_imgNormal, m_imgHot, m_imgDisabled;
  CKitToolBarImages m_imgCheckedNormal, m_imgCheckedHot, m_imgCheckedDisabled;
  BOOL m_bTipWhenClipped = FALSE;
  BOOL m_bTipCheckPending = FALSE;
  int m_nStdGlyph = -1;
  int m_nStdGlyphDisabled = -1;
  int m_nStdGlyphState = 0;
  CToolTipCtrl m_wndTip;
  HCURSOR m_hCursorOver = nullptr;
  CSize m_sizeDownShift{2, 2};
  // The start value is 0xFFFFFFFF. RGB() leaves the top byte zero, so even white, 0x00FFFFFF,
  // cannot be mistaken for it.
  COLORREF m_clrTextNormal = (COLORREF)-1;
  COLORREF m_clrTextHot = (COLORREF)-1;
  COLORREF m_clrFaceOwn = (COLORREF)-1;
  // A bare handle: destroying the button object does not by itself delete the font. With
  // WM_SETFONT the font stays the property of whoever sent it.
  HFONT m_hFontOwn = nullptr;
  int m_nRepeatDelay = 0;

  // The names other parts of the framework know these fields by.
  BOOL& m_bShowFocusRect = m_bShowFocus;
  // A reference, not a copy, so there is no second value to keep in step. Reference members also
  // rule out a default assignment operator.
  BOOL& m_bDrawGrayedDisabled = m_bDisabledLook;
  BOOL& m_bPushed = m_bDown;
  BOOL& m_bClickedInside = m_bPressStarted;
  BOOL& m_bHighlighted = m_bHot;
  // Bound to the same field as m_bHighlighted, so the two can never differ; setting one to FALSE
  // also makes IsPressed return FALSE.
  BOOL& m_bMouseInside = m_bHot;
  BOOL& m_bCaptured = m_bMouseCaptured;
  BOOL& m_bChecked = m_bIsChecked;
  BOOL& m_bNoTheme = m_bClassicOnly;
  CSize& m_sizePushOffset = m_sizeDownShift;

  static BOOL s_bUseVisualManager;
  static BOOL s_bStyleSeen;
  // Static despite its prefix, so a write through it is not limited to one button.
  static BOOL& m_bThemedButtons;

 protected:
  // MFC calls this both for a window made with Create and for a dialog control attached by
  // DDX_Control, which makes it the common place for setup that needs the window.
  void PreSubclassWindow() override;
  // Not called for a control that DDX_Control attaches, since that window already exists; a style
  // set here alone would miss such buttons.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // Windows sends WM_CANCELMODE when, for example, a message box opens during a press, and the
  // button-up may then never arrive.
  afx_msg void OnCancelMode();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  // The BUTTON class takes double clicks, so a quick second press arrives here in place of
  // OnLButtonDown: the order is down, up, double click, up.
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnSetFont(WPARAM, LPARAM);
  afx_msg LRESULT OnGetFont(WPARAM, LPARAM);
  afx_msg LRESULT OnGetCheck(WPARAM, LPARAM);
  afx_msg LRESULT OnSetCheck(WPARAM, LPARAM);
  afx_msg LRESULT OnSetImage(WPARAM, LPARAM);
  afx_msg LRESULT OnGetImage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  // Sends BN_CLICKED to the parent, when there is one.
  void NotifyClick();
  void RedrawNow();
  void DrawStateBorder(CDC* pDC, CRect& rectClient, UINT uiState);

 private:
  void ParseButtonStyle(DWORD dwStyle);
  // Like the three loaders below, takes bChecked first, matching the two public families SetImage
  // and SetCheckedStateImage.
  void ClearImageSet(BOOL bChecked);
  void LoadImagesFromBitmaps(BOOL bChecked, HBITMAP hbmpNormal, HBITMAP hbmpHot, HBITMAP hbmpDisabled,
                             BOOL bAutoDestroy, BOOL bMap3dColors);
  void LoadImagesFromIcons(BOOL bChecked, HICON hIconNormal, HICON hIconHot, HICON hIconDisabled,
                           BOOL bAutoDestroy, BOOL bAlphaBlend);
  void LoadImagesFromResources(BOOL bChecked, UINT uiNormal, UINT uiHot, UINT uiDisabled);
  // Windows unchecks the rest of a group for BS_AUTORADIOBUTTON, but not for owner-drawn buttons.
  void ClearOtherRadios();
  BOOL MoveInRadioGroup(BOOL bForward);
  void ReleaseMouse();
};

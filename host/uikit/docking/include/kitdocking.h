// Bars and docking: the window under every bar of the framework, the
// dockable and docking bars, sliders, dock bars and the small buttons that
// bar captions and auto-hide strips draw.
//
// The looks read these classes before the docking code behind them exists,
// so each class carries the fields and queries the looks ask about with the
// values a freshly constructed bar has; the behaviour arrives with the
// docking work and keeps these names.
#pragma once

#include <mfc.h>

#include "menuimages.h"

class CKitDockBar;
class CKitDockBarRow;
class CKitAutoHideToolBar;
class CKitAutoHideButton;

// The framework's own bar style bits (the CBRS_* word is separate).
constexpr DWORD BAR_STYLE_FLOAT = 0x1;
constexpr DWORD BAR_STYLE_AUTOHIDE = 0x2;
constexpr DWORD BAR_STYLE_RESIZE = 0x4;
constexpr DWORD BAR_STYLE_CLOSE = 0x8;
constexpr DWORD BAR_STYLE_ROLLUP = 0x10;
constexpr DWORD BAR_STYLE_TABBED_DOCK = 0x40;
constexpr DWORD BAR_STYLE_ALL = BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_RESIZE | BAR_STYLE_CLOSE;

class CKitBaseControlBar : public CWnd {
  DECLARE_DYNCREATE(CKitBaseControlBar)
 public:
  CKitBaseControlBar() = default;

  virtual BOOL IsHorizontal() const { return (m_dwBarStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  virtual BOOL IsDocked() const;
  virtual BOOL IsTabbed() const;
  virtual BOOL IsFloating() const { return !IsDocked(); }
  virtual BOOL CanFloat() const { return (m_dwControlBarStyle & BAR_STYLE_FLOAT) != 0; }
  virtual BOOL CanBeClosed() const { return (m_dwControlBarStyle & BAR_STYLE_CLOSE) != 0; }
  virtual BOOL CanBeResized() const { return (m_dwControlBarStyle & BAR_STYLE_RESIZE) != 0; }
  virtual BOOL CanAutoHide() const { return (m_dwControlBarStyle & BAR_STYLE_AUTOHIDE) != 0; }
  virtual DWORD GetCurrentAlignment() const { return m_dwBarStyle & CBRS_ALIGN_ANY; }
  virtual DWORD GetEnabledAlignment() const { return m_dwAllowedAlignment; }
  virtual DWORD GetBarStyle() const { return m_dwBarStyle; }
  virtual DWORD GetControlBarStyle() const { return m_dwControlBarStyle; }
  virtual void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  virtual void SetControlBarStyle(DWORD dwStyle) { m_dwControlBarStyle = dwStyle; }
  virtual void SetBarAlignment(DWORD dwAlignment) {
    m_dwBarStyle = (m_dwBarStyle & ~CBRS_ALIGN_ANY) | (dwAlignment & CBRS_ALIGN_ANY);
  }
  virtual void SetEnabledAlignment(DWORD dwAlignment) { m_dwAllowedAlignment = dwAlignment; }
  virtual CFrameWnd* GetDockSiteFrameWnd() const { return m_pDockSite; }
  virtual CKitDockBar* GetParentDockBar() const { return m_pParentDockBar; }
  virtual BOOL GetRecentVisibleState() const { return m_bRecentVisible; }

  // Created with a dialog parent: the looks paint it in dialog colours.
  BOOL IsDialogControl() const { return m_bIsDialogControl; }
  void SetDialogControl(BOOL bDialog) { m_bIsDialogControl = bDialog; }
  CKitDockBarRow* GetDockBarRow() const { return m_pDockBarRow; }

  DWORD m_dwAllowedAlignment = 0;
  DWORD m_dwBarStyle = 0;
  DWORD m_dwControlBarStyle = 0;
  BOOL m_bRecentVisible = FALSE;
  BOOL m_bRestoredFromRegistry = FALSE;
  CKitDockBar* m_pParentDockBar = nullptr;
  CKitDockBarRow* m_pDockBarRow = nullptr;
  CFrameWnd* m_pDockSite = nullptr;
  int m_nBarDockMode = 0;
  BOOL m_bVerifyUniqueId = TRUE;
  CRect m_rectRowPlan{0, 0, 0, 0};
  BOOL m_bIsDialogControl = FALSE;
  LPCTSTR m_lpszDialogTemplate = nullptr;
  CSize m_sizeDialog{0, 0};
};

// A bar that may be dragged and docked on the frame's dock bars.
class CKitControlBar : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitControlBar)
 public:
  // First and last bar of a group of buttons on an auto-hide row.
  BOOL m_bGroupStart = TRUE;
  BOOL m_bGroupEnd = TRUE;
};

// A resizable bar with a caption and caption buttons.
class CKitDockingControlBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitDockingControlBar)
 public:
  // Class-wide: whether docking bars show the caption menu button. Every
  // new (non-temporary) look clears it.
  static BOOL IsMenuButtonShown() { return m_bShowMenuButton; }
  static void SetMenuButtonShown(BOOL bShow) { m_bShowMenuButton = bShow; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  BOOL IsActive() const { return m_bActive; }

  int m_nCaptionHeight = 0;
  BOOL m_bActive = FALSE;
  static BOOL m_bShowMenuButton;
};

// The splitter between docked bars.
class CKitSlider : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitSlider)
 public:
  BOOL IsHorizontal() const override { return (m_dwSliderStyle & SS_HORZ) != 0; }
  BOOL IsDefault() const { return m_bDefaultSlider; }
  BOOL IsAutoHideMode() const { return m_bAutoHideMode; }

  static constexpr DWORD SS_HORZ = 0x1;
  static constexpr DWORD SS_VERT = 0x2;
  DWORD m_dwSliderStyle = 0;
  BOOL m_bDefaultSlider = FALSE;
  BOOL m_bAutoHideMode = FALSE;
};

// The bar along one edge of a frame that holds bars in rows.
class CKitDockBar : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitDockBar)
 public:
  UINT GetDockBarID() const { return m_nDockBarID; }
  virtual BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const { return pBar != nullptr; }
  virtual BOOL CanShrinkToFit() const { return FALSE; }
  virtual BOOL AllowsInsertBefore() const { return FALSE; }
  const CObList& GetControlBarList() const { return m_lstControlBars; }

  UINT m_nDockBarID = 0;
  CObList m_lstControlBars;
  CObList m_lstDockBarRows;
};

class CKitAutoHideDockBar : public CKitDockBar {
  DECLARE_DYNCREATE(CKitAutoHideDockBar)
 public:
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
};

// The strip of auto-hide buttons of one group of auto-hidden bars.
class CKitAutoHideToolBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitAutoHideToolBar)
 public:
  BOOL m_bGroupActive = FALSE;
};

// One small button on a bar's caption (close, pin, maximize, menu).
class CKitCaptionButton : public CObject {
  DECLARE_DYNCREATE(CKitCaptionButton)
 public:
  CKitCaptionButton() = default;
  CKitCaptionButton(UINT nHit, BOOL bLeftAlign) : m_nHit(nHit), m_bLeftAlign(bLeftAlign) {}

  CRect GetRect() const { return CRect(m_ptOrg, GetSize()); }
  static CSize GetSize() { return CSize(m_nButtonWidth, m_nButtonHeight); }
  BOOL IsPushed() const { return m_bPushed; }
  BOOL IsFocused() const { return m_bFocused; }
  BOOL IsDroppedDown() const { return m_bDroppedDown; }
  UINT GetHit() const { return m_nHit; }
  // The button's own glyph for the bar's orientation and state; -1 none.
  virtual int GetIconID(BOOL /*bHorz*/, BOOL /*bMaximized*/ = FALSE) const {
    return m_nHit == HTCLOSE ? CMenuImages::GlyphClose : -1;
  }
  virtual void OnDraw(CDC* /*pDC*/, BOOL /*bActive*/, BOOL /*bHorz*/ = TRUE, BOOL /*bMaximized*/ = TRUE,
                      BOOL /*bDisabled*/ = FALSE) {}

  CPoint m_ptOrg{0, 0};
  UINT m_nHit = 0;
  BOOL m_bLeftAlign = FALSE;
  BOOL m_bPushed = FALSE;
  BOOL m_bFocused = FALSE;
  BOOL m_bDroppedDown = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bEnabled = TRUE;
  // -1: the glyph colour follows the caption.
  COLORREF m_clrForeground = (COLORREF)-1;
  static int m_nButtonWidth;
  static int m_nButtonHeight;
};

// The caption button that opens the bar's position menu.
class CKitCaptionMenuButton : public CKitCaptionButton {
  DECLARE_DYNCREATE(CKitCaptionMenuButton)
 public:
  using CKitCaptionButton::CKitCaptionButton;
  int GetIconID(BOOL, BOOL = FALSE) const override { return CMenuImages::GlyphArrowDown; }
  int m_nMenuResult = 0;
};

// The button that stands for one auto-hidden docking bar.
class CKitAutoHideButton : public CObject {
  DECLARE_DYNCREATE(CKitAutoHideButton)
 public:
  CRect GetRect() const { return m_rect; }
  void GetRect(CRect& rect) const { rect = m_rect; }
  CSize GetSize() const { return m_rect.Size(); }
  BOOL IsHorizontal() const { return (m_dwAlignment & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  BOOL IsVisible() const { return m_bVisible; }
  BOOL IsActive() const { return m_bActive; }
  DWORD GetAlignment() const { return m_dwAlignment; }
  CKitDockingControlBar* GetAutoHideWindow() const { return m_pAutoHideWindow; }
  CKitAutoHideToolBar* GetParentToolBar() const { return m_pParentBar; }
  BOOL IsActiveInGroup() const { return m_pParentBar != nullptr && m_pParentBar->m_bGroupActive; }

  CKitAutoHideToolBar* m_pParentBar = nullptr;
  CKitDockingControlBar* m_pAutoHideWindow = nullptr;
  DWORD m_dwAlignment = 0;
  CRect m_rect{0, 0, 0, 0};
  BOOL m_bVisible = FALSE;
  BOOL m_bActive = FALSE;
  // Class-wide: buttons draw and size themselves for the current look.
  // Every new (non-temporary) look sets it.
  static BOOL m_bDisplayEnabled;
};

// The status bar and its panes.
class CKitStatusBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitStatusBar)
 public:
  BOOL CanFloat() const override { return FALSE; }
  int GetCount() const { return m_nCount; }
  int m_nCount = 0;
};

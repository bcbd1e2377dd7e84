// One page of an outlook-style bar: a toolbar whose buttons are large
// images with their labels underneath, in one centred column, on a solid
// colour or a tiled picture, scrolled one button at a time by two small
// arrow buttons that appear in the page's right-hand corners.
//
//   CKitOutlookBarPane pane;
//   pane.Create(&bar, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 1001, 0);
//   pane.AddButton(IDB_INBOX, "Inbox", ID_GO_INBOX);
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kittoolbar.h"

class CKitOutlookBarPane;
class COleDataObject;

// The button of a page: image above a word-wrapped label.
class CKitOutlookButton : public CKitToolbarButton {
  DECLARE_SERIAL(CKitOutlookButton)
 public:
  CKitOutlookButton() = default;
  BOOL CanBeDropped(CKitToolBar* pToolbar) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  void OnParentChanged(CWnd* pWndParent) override;
  // Only the index: a page's images live in the pages' own strip, not in
  // the command manager's.
  void SetImage(int iImage) override { m_iImage = iImage; }

  CKitOutlookBarPane* m_pPane = nullptr;
  CSize m_sizePaneImage{0, 0};
  BOOL m_bWholeTextFits = TRUE;
};

class CKitOutlookBarPane : public CKitToolBar {
  DECLARE_SERIAL(CKitOutlookBarPane)
 public:
  CKitOutlookBarPane();
  ~CKitOutlookBarPane() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL CanBeTabbed() const override { return TRUE; }
  // Always vertical, whatever side the container is on.
  DWORD GetCurrentAlignment() const override { return m_dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT); }
  BOOL CanFloat() const override { return FALSE; }
  // Torn out by the mouse only once the cursor leaves the outlook bar,
  // which the pane remembers.
  BOOL OnBeforeFloat(CRect& rect, int nDockMethod) override;
  // Goes into an outlook bar as a new tab: the one under the mouse, or on a
  // double click the one it was torn out of.
  BOOL DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) override;
  // The pane takes the size its container gives it.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void DoPaint(CDC* pDC) override;
  BOOL AllowShowOnList() const override { return FALSE; }
  void RemoveAllButtons() override;
  virtual BOOL CanBeRestored() const { return !m_lstOriginalItems.IsEmpty(); }
  BOOL RestoreOriginalState() override;
  // A button dragged while customizing: only page buttons may drop; over
  // an arrow the page scrolls and nothing drops; elsewhere the toolbar
  // finds the drop place and shows its mark.
  DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  // The customize menu of a page button: what a page button cannot take
  // (an image or text choice, a new appearance, a group, a reset or a copy
  // of its image) is greyed.
  BOOL PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup) override;
  void PositionButtons() override;
  // Moving a button inside a pane never adds or removes a separator.
  int AddRemoveSeparator(const CKitToolbarButton* pButton, const CPoint& /*ptStart*/, const CPoint& /*ptDrop*/) override {
    return ButtonToIndex(pButton);
  }
  // Never offered in the frame's menu of bars.
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  // TRUE when the list differs from the original buttons, which then come back.
  virtual BOOL ApplyOriginalItems(const CObList& lstOrigButtons);
  virtual void FillBackground(CDC* pDC, const CRect& rect);
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT uiID, DWORD dwControlBarStyle);
  using CKitToolBar::Create;

  // Adding buttons. The image goes into the strip all pages share; every
  // image there has the size of the first one.
  using CKitToolBar::AddButton;
  BOOL AddButton(LPCTSTR lpszBmpFileName, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt = -1);
  BOOL AddButton(UINT uiImage, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt = -1);
  BOOL AddButton(UINT uiImage, UINT uiLabel, UINT iIdCommand, int iInsertAt = -1);
  BOOL AddButton(HBITMAP hBmp, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt = -1);
  BOOL AddIconButton(HICON hIcon, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt = -1, BOOL bAlphaBlend = FALSE);
  BOOL RemoveButtonByCommand(UINT uiCmd);

  void ScrollUp();
  void ScrollDown();
  void ScrollPageUp();
  void ScrollPageDown();

  void SetBackgroundImage(UINT uiImageID);
  void SetBackgroundColor(COLORREF color);
  void SetTextColor(COLORREF clrRegText);
  COLORREF GetTextColor() const { return m_clrText; }
  void SetTransparentColor(COLORREF color);
  BOOL HasBackgroundImage() const { return m_imgBackground.GetCount() > 0; }
  BOOL IsLightenHighlight() const { return m_bLightenHighlight; }
  static void ClearSharedImages();
  void SaveOriginalButtons();

  // What the layout and the tests read.
  BOOL IsMoreBelow() const { return m_bMoreBelow; }
  int GetFirstShownButton() const { return m_nFirstShownButton; }
  int GetScrollPixels() const { return m_nScrollPixels; }
  CKitButton& GetScrollUpButton() { return m_btnScrollUp; }
  CKitButton& GetScrollDownButton() { return m_btnScrollDown; }
  static CKitToolBarImages& GetSharedImages() { return s_imgButtons; }
  static CSize GetSharedImageSize() { return s_sizeImage; }

  static CKitToolBarImages s_imgButtons;
  static CSize s_sizeImage;

  CKitButton m_btnScrollUp;
  CKitButton m_btnScrollDown;
  int m_nScrollPixels = 0;
  int m_nFirstShownButton = 0;
  BOOL m_bMoreBelow = FALSE;
  int m_nButtonGap = 0;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrTransparent = RGB(255, 0, 255);
  COLORREF m_clrBackground;
  CKitToolBarImages m_imgBackground;
  UINT m_uiBackgroundId = 0;
  BOOL m_bLightenHighlight = FALSE;
  HWND m_hLastOutlookBar = nullptr;
  BOOL m_bScrollByPage = FALSE;
  BOOL m_bDirectLayout = FALSE;

  // Scroll timers: up and down.
  static constexpr UINT_PTR kTimerScrollUp = 1;
  static constexpr UINT_PTR kTimerScrollDown = 2;
  static constexpr UINT kScrollDelay = 200;

 protected:
  int AddImageToStrip(HBITMAP hBitmap);
  BOOL InsertPaneButton(int iImage, LPCTSTR lpszLabel, UINT iIdCommand, int iInsertAt);
  // The buttons of one list replaced by copies of the other's.
  void CopyButtons(const CObList& lstFrom, CObList& lstTo);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSysColorChange();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};

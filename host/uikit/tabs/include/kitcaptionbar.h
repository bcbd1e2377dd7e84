// The caption bar: a fixed message bar across the top of a frame (or in a
// dialog) with up to three elements on one line, an image, a text and a
// button that sends its command to the owner, each aligned left, right or
// centred on its own.
//
//   CKitCaptionBar bar;
//   bar.Create(WS_CHILD | WS_VISIBLE | CBRS_TOP, pFrame, ID_VIEW_CAPTION, -1);
//   bar.SetText("The modem did not answer", CKitCaptionBar::AlignLeft);
//   bar.SetButton("Retry", ID_RETRY, CKitCaptionBar::AlignRight);
#pragma once

#include <mfc.h>

#include "kitcontrolbar.h"
#include "kittoolbarimages.h"

class CKitCaptionBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitCaptionBar)
 public:
  enum BarElementAlignment { AlignLeft = 1, AlignRight = 2, AlignCenter = 3 };
  enum BarElement { ElementButton = 0, ElementText = 1, ElementImage = 2 };

  CKitCaptionBar();
  ~CKitCaptionBar() override;

  // nHeight -1: the height follows the font and the image.
  virtual BOOL Create(DWORD dwStyle, CWnd* pParentWnd, UINT uID, int nHeight = -1);
  using CKitControlBar::Create;

  void SetButton(LPCTSTR lpszLabel, UINT uiCmdID, int nAlignment = AlignLeft);
  void EnableButton(BOOL bEnable = TRUE);
  void SetButtonPressed(BOOL bPressed = TRUE);
  void RemoveButton();
  void SetIcon(HICON hIcon, int nAlignment = AlignRight);
  void RemoveIcon();
  void SetBitmap(HBITMAP hBitmap, COLORREF clrTransparent, BOOL bStretch = FALSE, int nAlignment = AlignRight);
  void RemoveBitmap();
  void SetText(LPCTSTR lpszText, int nAlignment = AlignRight);
  void RemoveText();
  int GetAlignment(int nElement) const;

  void RecalcLayout() override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void AdjustLayout() override;
  // The caption bar stays at the outer edge.
  BOOL AllowsInsertBefore() const override { return FALSE; }

  // What the layout gave each element, client coordinates.
  const CRect& GetImageRect() const { return m_rectImage; }
  const CRect& GetTextRect() const { return m_rectDrawText; }
  const CRect& GetButtonRect() const { return m_rectButton; }
  int GetCurrentHeight() const { return m_nCurrentHeight; }
  BOOL IsButtonHot() const { return m_bBtnHot; }
  BOOL IsButtonPressed() const { return m_bBtnPressed; }

  COLORREF m_clrBarText = (COLORREF)-1;
  COLORREF m_clrBarBackground = (COLORREF)-1;
  COLORREF m_clrBarBorder = (COLORREF)-1;
  HICON m_hIcon = nullptr;
  CKitToolBarImages m_Bitmap;
  BOOL m_bStretchImage = FALSE;
  int m_nImageAlignment = AlignLeft;
  CRect m_rectImage{0, 0, 0, 0};
  HFONT m_hFont = nullptr;
  CString m_strText;
  int m_nTextAlignment = AlignLeft;
  CRect m_rectText{0, 0, 0, 0};
  CRect m_rectDrawText{0, 0, 0, 0};
  CString m_strBtnText;
  UINT m_uiBtnID = 0;
  int m_nBtnAlignment = AlignLeft;
  CRect m_rectButton{0, 0, 0, 0};
  BOOL m_bBtnPressed = FALSE;
  BOOL m_bBtnHot = FALSE;
  BOOL m_bBtnForcePressed = FALSE;
  BOOL m_bMouseTracked = FALSE;
  BOOL m_bBtnEnabled = TRUE;
  int m_nBorderSize = 4;
  int m_nMargin = 4;
  int m_nElementGap = 4;
  int m_nDefaultHeight = -1;
  int m_nCurrentHeight = 0;
  BOOL m_bFlatBorder = FALSE;
  COLORREF m_clrTransparent = (COLORREF)-1;

  virtual void OnDrawBackground(CDC* pDC, CRect rect);
  virtual void OnDrawBorder(CDC* pDC, CRect rect);
  virtual void OnDrawText(CDC* pDC, CRect rect, const CString& strText);
  virtual void OnDrawImage(CDC* pDC, CRect rect);
  virtual void OnDrawButton(CDC* pDC, CRect rect, const CString& strButton, BOOL bEnabled);

 protected:
  CSize GetImageSize() const;
  BOOL HasImage() const { return m_hIcon != nullptr || m_Bitmap.GetCount() > 0; }
  BOOL HasArrow() const { return m_uiBtnID != 0 && m_bBtnEnabled; }
  void ClampRect(CRect& rect, const CRect& rectBounds, int nMargin, BOOL bKeepWidth) const;
  void ClipRect(CRect& rect, const CRect& rectNeighbour, BOOL bNeighbourOnRight) const;
  void InvalidateButton();
  CFont* SelectFont(CDC* pDC) const;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSysColorChange();
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The layout's steps: the image, the button and the text each at its
  // side (or into the centred group), then the centred group, then each
  // kept clear of the others.
  struct CaptionLayout;
  void PlaceCaptionImage(CaptionLayout& l);
  BOOL PlaceCaptionButton(CaptionLayout& l);
  BOOL PlaceCaptionText(CaptionLayout& l);
  void PlaceCentredGroup(CaptionLayout& l);
  void ClipCaptionElements(const CaptionLayout& l, BOOL hasImage, BOOL hasButton, BOOL hasText);
};

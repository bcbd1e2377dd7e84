// The framework's single-line edit with an optional browse button at its
// right edge. The button is no child window: the edit narrows its client
// area, draws the button in the strip so freed (its non-client area) and
// tracks the mouse there itself. The button opens a file dialog, the folder
// browser, a calculator popup under the edit, or does what a derived class
// makes of it (a label or a picture of its own).
//
//   m_wndPath.SubclassDlgItem(IDC_PATH, this);
//   m_wndPath.EnableFolderBrowse();
//   m_wndValue.EnableCalculator();          // "=" writes the result back
#pragma once

#include <mfc.h>

class CKitCalculator;
class CKitCalculatorPopup;

class CKitEdit : public CEdit {
  DECLARE_DYNCREATE(CKitEdit)
 public:
  enum BrowseMode { BrowseNone = 0, BrowseCustom = 1, BrowseCalculator = 2, BrowseFile = 3, BrowseFolder = 4 };

  CKitEdit();
  ~CKitEdit() override;
  CKitEdit(const CKitEdit&) = delete;
  CKitEdit& operator=(const CKitEdit&) = delete;

  // The mode setters need the window. A custom button shows lpszLabel
  // unless a picture is set afterwards; FALSE takes the button away.
  void EnableCustomBrowse(BOOL bEnable = TRUE, LPCTSTR lpszLabel = "...");
  void EnableFileBrowse(LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFilter = nullptr);
  void EnableFolderBrowse();
  // The extra keys are handed to every calculator the button opens.
  void EnableCalculator(const CStringList* plstExtraCommands = nullptr);

  // A picture of its own for the button; the strip follows its width at
  // the next RecalcBrowseLayout.
  void SetBrowseImage(HICON hIcon, BOOL bOwnHandle = TRUE);
  void SetBrowseImage(HBITMAP hBitmap, BOOL bOwnHandle = TRUE);
  void SetBrowseImage(UINT nBitmapId);
  // The folder, file and calculator pictures (16 x 16).
  void LoadDefaultBrowseImages();

  BrowseMode GetMode() const { return m_nBrowseMode; }

  // The button was activated: released over it, Alt+Down or Alt+Right.
  virtual void OnBrowseAction();
  virtual void DrawBrowseButton(CDC* pDC, CRect rect, BOOL bPressed, BOOL bHot);
  // The strip's width from the picture, and a new non-client frame.
  virtual void RecalcBrowseLayout();
  // Posts EN_CHANGE, then EN_UPDATE, to the owner (nothing without one).
  virtual void NotifyOwnerOfChange();
  // Whether a typed character goes into the text in calculator mode.
  virtual BOOL IsCalculatorChar(UINT nChar);
  // An extra calculator key was pressed; an edit that offers extra keys
  // overrides it.
  virtual void OnCalculatorExtraCommand(CKitCalculator* pCalculator, UINT uiCmd);

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The button in client coordinates: right of the client area, so it
  // starts at the client width. Empty without a button.
  CRect m_rectBrowseButton{0, 0, 0, 0};
  BOOL m_bBrowsePressed = FALSE;
  BOOL m_bBrowseHot = FALSE;
  // The left button went down on the browse button; the edit holds the
  // capture until it is released.
  BOOL m_bBrowseCaptured = FALSE;
  BrowseMode m_nBrowseMode = BrowseNone;
  CImageList m_BrowseImages;
  // The list holds the three default pictures and the mode picks one.
  BOOL m_bDefaultBrowseImage = TRUE;
  CSize m_sizeBrowseImage{0, 0};
  CString m_strBrowseLabel;
  CString m_strDefExt;
  CString m_strFilter;
  int m_nBrowseWidth = 20;
  // The calculator popup open for the edit, null when none. The popup
  // deletes itself; its calculator clears this when it goes, and the edit
  // closes it when the edit's window goes first.
  CKitCalculatorPopup* m_pCalculatorPopup = nullptr;
  CStringList m_lstCalcExtraCommands{10};

 protected:
  BOOL IsInBrowseButton(CPoint ptClient) const {
    return m_nBrowseMode != BrowseNone && m_rectBrowseButton.PtInRect(ptClient);
  }
  void RedrawBrowseButton();
  void ResetBrowseState();
  void ReplaceImages(HBITMAP hbmImages, COLORREF clrMask);
  void CloseCalculatorPopup();

  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

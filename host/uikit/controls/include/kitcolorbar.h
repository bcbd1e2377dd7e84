// The colour bar: a grid of colour cells to pick from, with an optional
// automatic entry, a captioned section of the document's colours and an
// other-colours button that opens a colour dialog. It lives in three
// places: inside the popup of a colour menu button, torn off that popup as
// a toolbar, and as a borderless child control filling a dialog rectangle.
//
//   CKitColorBar bar;
//   bar.CreateControl(pDialog, rect, IDC_PALETTE, 5);   // 20 default colours
//   bar.SetColor(RGB(255, 0, 0));
#pragma once

#include <mfc.h>

#include "kitpopupmenu.h"

class CKitColorBar;
class CKitColorMenuButton;

// One cell of the bar: a colour, the automatic entry, the other-colours
// button, the document section's caption or the current-colour cell.
class CColorButton : public CKitToolbarButton {
  DECLARE_SERIAL(CColorButton)
 public:
  CColorButton();
  CColorButton(COLORREF color, BOOL bIsAutomatic = FALSE, BOOL bIsOther = FALSE, LPCTSTR lpszColorName = nullptr,
               BOOL bHighlight = FALSE, BOOL bIsDocument = FALSE, BOOL bIsOtherColor = FALSE);

  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  // The cell's tooltip: its text, else the colour's registered name, else
  // "Hex={RR,GG,BB}"; handed over in a malloc'ed buffer.
  INT_PTR OnToolHitTest(const CWnd* pWnd, NV_TOOLHIT* pTI) override;
  // A cell is rebuilt by its bar, never stored.
  BOOL CanBeStored() const override { return FALSE; }

  // A palette cell, a document cell or the current-colour cell.
  BOOL IsColorCell() const { return !m_bIsAutomatic && !m_bIsOther && !m_bIsLabel; }

  COLORREF m_Color = (COLORREF)-1;
  BOOL m_bSelected = FALSE;
  BOOL m_bIsAutomatic = FALSE;
  BOOL m_bIsOther = FALSE;
  BOOL m_bIsLabel = FALSE;
  BOOL m_bIsDocument = FALSE;
  BOOL m_bIsCurrentColor = FALSE;
  CKitColorBar* m_pParentBar = nullptr;
};

// Collects the enabled state of the bar's command.
class CKitColorCCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  BOOL m_bEnabled = TRUE;
};

class CKitColorBar : public CKitPopupMenuBar {
  DECLARE_SERIAL(CKitColorBar)
 public:
  CKitColorBar();
  // The bar of a colour popup. Null labels are empty.
  CKitColorBar(const CArray<COLORREF, COLORREF>& colors, COLORREF color, LPCTSTR lpszAutoColor,
               LPCTSTR lpszOtherColor, LPCTSTR lpszDocColors, CList<COLORREF, COLORREF>& lstDocColors,
               int nColumns, int nRowsDockHorz, int nColDockVert, COLORREF colorAutomatic, UINT nCommandID);
  // A bar torn off a popup: the source's colours, labels and counts.
  CKitColorBar(CKitColorBar& src, UINT uiCommandID);
  ~CKitColorBar() override;

  // The locked toolbar's header, then the bar's own fields; a damaged
  // archive leaves the bar as it was and throws.
  void Serialize(CArchive& ar) override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, CPalette* pPalette = nullptr, int nColumns = 0,
                      int nRowsDockHorz = 0, int nColDockVert = 0);
  // The bar as a borderless child filling the rectangle; columns < 1 are
  // searched for so that the cells fill it.
  virtual BOOL CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID, int nColumns = -1,
                             CPalette* pPalette = nullptr);
  BOOL CreateInDialog(CWnd* pParentWnd, const CRect& rect, UINT nID, int nColumns = -1,
                      CPalette* pPalette = nullptr) {
    return CreateControl(pParentWnd, rect, nID, nColumns, pPalette);
  }
  virtual BOOL OpenColorDialog(const COLORREF colorDefault, COLORREF& colorRes);
  // Recreates the cells (nothing without a window).
  virtual void Rebuild();

  void SetColor(COLORREF color);
  COLORREF GetColor() const { return m_colorSelected; }
  void EnableAutomaticButton(LPCTSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable = TRUE);
  void EnableOtherButton(LPCTSTR lpszLabel, BOOL bAltColorDlg = TRUE, BOOL bEnable = TRUE);
  void SetDocumentColors(LPCTSTR lpszCaption, CList<COLORREF, COLORREF>& lstColors, BOOL bShowWhenDocked = FALSE);
  void SetHorzMargin(int nHorzMargin);
  void SetVertMargin(int nVertMargin);
  int GetHorzMargin() const { return m_nHorzMargin; }
  int GetVertMargin() const { return m_nVertMargin; }
  void SetCommandID(UINT nCommandID) { m_nCommandID = nCommandID; }
  UINT GetCommandID() const { return m_nCommandID; }
  // Standalone or torn off, as against inside a popup.
  BOOL IsInternal() const { return m_bToolbarMode; }

  // The palette's colours, or the 20 default colours without one; the count.
  static int InitColors(CPalette* pPalette, CArray<COLORREF, COLORREF>& arColors);
  // A logical palette of the colours, on 8-bit displays only.
  static BOOL BuildPalette(const CArray<COLORREF, COLORREF>& arColors, CPalette& palette);
  // The archive form of a colour list: the count, then the colours. A count
  // below 0 or beyond what the archive holds throws before anything is
  // reserved.
  static void WriteColors(CArchive& ar, const CArray<COLORREF, COLORREF>& arColors);
  static void ReadColors(CArchive& ar, CArray<COLORREF, COLORREF>& arColors);

  // Layout, public for the image editor and the tests.
  void GetColumnsAndRows(BOOL bVertDock, int& nColumns, int& nRows);
  int GetExtraHeight(int nNumColumns) const;
  CSize CalcSize(BOOL bVertDock) override;
  void PositionButtons() override;
  // Sizes the cells so that the bar fills its client rectangle.
  void FitToClientRect(BOOL bSquareCells = TRUE, BOOL bCenter = TRUE);
  // Selects the bar's palette on 8-bit displays; the previous one.
  CPalette* SelectPalette(CDC* pDC);

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  BOOL OnKey(UINT nChar) override;
  void ShowCommandMessageString(UINT uiCmdId) override;
  BOOL CanShowTextLabels() const override { return FALSE; }
  BOOL AllowShowOnList() const override { return TRUE; }
  BOOL IsLocked() const override { return TRUE; }

  int m_nColumns = 0;
  int m_nRowsDockHorz = 0;
  int m_nColumnsDockVert = 0;
  CArray<COLORREF, COLORREF> m_colors;
  CPalette m_palette;
  CSize m_sizeCell{0, 0};
  int m_nTextRowHeight = 0;
  COLORREF m_colorSelected = (COLORREF)-1;
  COLORREF m_colorAutomatic = (COLORREF)-1;
  CString m_strAutomaticLabel;
  CString m_strOtherLabel;
  CString m_strDocColorsLabel;
  CList<COLORREF, COLORREF> m_lstDocColors;
  UINT m_nCommandID = 0;
  BOOL m_bStdColorDlg = FALSE;
  BOOL m_bEnabled = TRUE;
  BOOL m_bToolbarMode = TRUE;
  BOOL m_bShowDocColorsWhenDocked = FALSE;
  CPoint m_ptOffset{0, 0};
  int m_nHorzMargin = 4;
  int m_nVertMargin = 4;
  // Set by the image editor: the bar takes the mouse while toolbars are
  // customized.
  BOOL m_bEnabledInCustomizeMode = FALSE;

 protected:
  BOOL IgnoresMouse() const { return GetCustomizeModeFlag() && !m_bEnabledInCustomizeMode; }
  // Whether the document section shows in the current place.
  BOOL ShowsDocColors() const { return m_bShowDocColorsWhenDocked || IsFloating(); }
  void SetCellHeight(int cy);
  // The colour menu button whose popup holds this bar, or null.
  CKitColorMenuButton* GetParentMenuButton() const;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnQueryNewPalette();
  afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
  DECLARE_MESSAGE_MAP()
};

// A colour dialog for the other-colours button: the platform's standard one
// or the framework's; IDOK stores the chosen colour. Shared by the bar and
// the menu button.
BOOL KitRunColorDialog(BOOL bStdColorDlg, COLORREF colorDefault, COLORREF& colorRes);

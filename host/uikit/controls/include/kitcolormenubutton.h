// The colour menu button is the toolbar button for a colour command: its
// popup holds a colour bar, the colour chosen there is remembered per
// command for every button and bar of that command.
#pragma once

#include <mfc.h>

#include "kitcolorbar.h"
#include "kitpopupmenu.h"

// The popup of a colour menu button: a popup menu window whose bar is a
// colour bar.
class CColorPopup : public CKitPopupMenu {
  DECLARE_DYNAMIC(CColorPopup)
 public:
  CColorPopup(const CArray<COLORREF, COLORREF>& colors, COLORREF color, LPCTSTR lpszAutoColor,
              LPCTSTR lpszOtherColor, LPCTSTR lpszDocColors, CList<COLORREF, COLORREF>& lstDocColors, int nColumns,
              int nRowsDockHorz, int nColDockVert, COLORREF colorAutomatic, UINT uiCommandID,
              BOOL bStdColorDlg = FALSE);
  ~CColorPopup() override;

  CKitPopupMenuBar* GetMenuBar() override { return &m_wndColorBar; }
  CKitToolBar* BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) override;

  CKitColorBar m_wndColorBar;
  // Never set: the popup does not open while toolbars are customized.
  BOOL m_bEnabledInCustomizeMode = FALSE;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};

class CKitColorMenuButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CKitColorMenuButton)
 public:
  CKitColorMenuButton();
  CKitColorMenuButton(UINT uiCmdID, LPCTSTR lpszText, CPalette* pPalette = nullptr);
  ~CKitColorMenuButton() override;

  // The menu button's form, then the colours, counts, flags and labels. A
  // damaged archive throws before anything changes.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  CKitPopupMenu* CreatePopupMenu() override;
  BOOL IsEmptyMenuAllowed() const override { return TRUE; }

  virtual void SetColor(COLORREF clr, BOOL bNotify = TRUE);
  virtual BOOL OpenColorDialog(const COLORREF colorDefault, COLORREF& colorRes);

  COLORREF GetColor() const { return m_Color; }
  COLORREF GetAutomaticColor() const { return m_colorAutomatic; }
  void EnableAutomaticButton(LPCTSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable = TRUE);
  void EnableOtherButton(LPCTSTR lpszLabel, BOOL bAltColorDlg = TRUE, BOOL bEnable = TRUE);
  void EnableDocumentColors(LPCTSTR lpszLabel, BOOL bEnable = TRUE);
  void EnableTearOff(UINT uiID, int nVertDockColumns = -1, int nHorzDockRows = -1);

  static void SetColorByCmdID(UINT uiCmdID, COLORREF color);
  static COLORREF GetColorByCmdID(UINT uiCmdID);
  static void SetColorName(COLORREF color, const CString& strName);
  // The name registered for the colour; FALSE when none.
  static BOOL LookupColorName(COLORREF color, CString& strName);
  // Forgets every remembered colour and name (tests start clean).
  static void ResetColorMaps();
  // The message a colour menu button sends to its frame for the document's
  // colours (wParam the command, lParam a CList<COLORREF, COLORREF>*).
  static UINT GetDocumentColorsMessage();

  // The colour last chosen per command, and the names of colours (for
  // tooltips).
  static CMap<UINT, UINT, COLORREF, COLORREF> s_mapColorsByCmd;
  static CMap<COLORREF, COLORREF, CString, LPCTSTR> s_mapColorNames;

  COLORREF m_Color = (COLORREF)-1;
  COLORREF m_colorAutomatic = 0;
  CArray<COLORREF, COLORREF> m_colors;
  CPalette m_palette;
  int m_nColumns = -1;
  int m_nColumnsDockVert = -1;
  int m_nRowsDockHorz = -1;
  BOOL m_bAutomaticButton = FALSE;
  BOOL m_bOtherButton = FALSE;
  BOOL m_bDocumentColors = FALSE;
  CString m_strAutomaticLabel;
  CString m_strOtherLabel;
  CString m_strDocColorsLabel;
  BOOL m_bStdColorDlg = FALSE;
};

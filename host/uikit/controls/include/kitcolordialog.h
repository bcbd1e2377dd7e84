// The framework's colour dialog: a Standard page (honeycomb and greys) and a
// Custom page (plane, luminance bar, RGB and HSL edits) in a child sheet,
// the new colour above the current one, an eyedropper that picks from the
// screen, and Ctrl+C copying the new colour as text.
//
//   CKitColorDialog dlg(RGB(255, 0, 0), 0, this);
//   if (dlg.DoModal() == IDOK) colour = dlg.GetColor();
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kitdialog.h"
#include "kitpowercolorpicker.h"

// Resources of the framework's script.
enum : UINT {
  IDD_KITCOLOR_DIALOG = 16961,
  IDD_KITCOLOR_PAGE_STANDARD = 16962,
  IDD_KITCOLOR_PAGE_CUSTOM = 16963,
  IDB_KITCOLOR_EYEDROPPER = 17046,
  IDC_KITCOLOR_EYEDROPPER_CURSOR = 16145,
  IDC_KITCOLOR_SELECT = 17045,
  IDC_KITCOLOR_PLACEHOLDER = 16970,
  IDC_KITCOLOR_PREVIEW = 16662,
  IDC_KITCOLOR_HEX = 16974,
  IDC_KITCOLOR_GREY = 16972,
  IDC_KITCOLOR_PLANE = 16662,
  IDC_KITCOLOR_LUM = 16973,
  IDC_KITCOLOR_RED = 16964,
  IDC_KITCOLOR_GREEN = 16965,
  IDC_KITCOLOR_BLUE = 16966,
  IDC_KITCOLOR_L = 16967,
  IDC_KITCOLOR_S = 16968,
  IDC_KITCOLOR_H = 16969,
  IDC_KITCOLOR_SPIN_FIRST = 16976,  // hue, sat, lum, red, green, blue
};

class CKitColorDialog;

// The sheet inside the dialog: a child window that deletes itself when its
// window goes, and keeps its pages filling the tab control.
class CPropertySheetCtrl : public CPropertySheet {
  DECLARE_DYNAMIC(CPropertySheetCtrl)
 public:
  CPropertySheetCtrl(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage = 0)
      : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}
  BOOL LoadAccelerators(UINT nID);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ResizeControl();

  HACCEL m_hAccel = nullptr;

 protected:
  void PostNcDestroy() override { delete this; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CColorPage1 : public CPropertyPage {
  DECLARE_DYNCREATE(CColorPage1)
 public:
  CColorPage1() : CPropertyPage(IDD_KITCOLOR_PAGE_STANDARD) {}
  CKitColorDialog* m_pDialog = nullptr;
  CKitColorPickerCtrl m_wndHexPicker;
  CKitColorPickerCtrl m_wndGreyPicker;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnHexClicked();
  afx_msg void OnGreyClicked();
  afx_msg void OnDoubleClicked();
  DECLARE_MESSAGE_MAP()
};

class CColorPage2 : public CPropertyPage {
  DECLARE_DYNCREATE(CColorPage2)
 public:
  CColorPage2() : CPropertyPage(IDD_KITCOLOR_PAGE_CUSTOM) {}
  void SetRGB(BYTE red, BYTE green, BYTE blue);

  // A fraction 0..1 as the edits show it (0..255), and back.
  static UINT ToEdit(double fraction);
  static double FromEdit(UINT value);

  CKitColorDialog* m_pDialog = nullptr;
  CKitColorPickerCtrl m_wndLum;
  CKitColorPickerCtrl m_wndColorPicker;
  int m_r = 0, m_b = 0, m_g = 0;
  UINT m_l = 0, m_h = 0, m_s = 0;
  BOOL m_bIsReady = FALSE;
  BOOL m_bInUpdate = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnRGBChanged();
  afx_msg void OnHLSChanged();
  afx_msg void OnLumClicked();
  afx_msg void OnPlaneClicked();
  afx_msg void OnPlaneDoubleClicked();
  DECLARE_MESSAGE_MAP()

 private:
  // The three edits of a group as numbers; FALSE when one is empty or not a number.
  BOOL ReadEdits(const UINT (&ids)[3], UINT (&values)[3]) const;
  // Shows the fields in the edits without acting on the changes.
  void ShowFields();
};

// The window over the whole screen while the eyedropper picks.
class CScreenWnd : public CWnd {
 public:
  virtual BOOL Create(CKitColorDialog* pColorDlg);
  CKitColorDialog* m_pColorDlg = nullptr;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CKitColorDialog : public CKitDialog {
  DECLARE_DYNAMIC(CKitColorDialog)
 public:
  CKitColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr, HPALETTE hPal = nullptr);
  ~CKitColorDialog() override;

  COLORREF GetColor() const { return m_colorNew; }
  void SetCurrentColor(COLORREF rgb) { m_colorCurrentDlg = rgb; }
  void SetNewColor(COLORREF rgb);
  void SetPageOne(BYTE red, BYTE green, BYTE blue);
  void SetPageTwo(BYTE red, BYTE green, BYTE blue);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The text Ctrl+C puts on the clipboard.
  static CString ColorText(COLORREF rgb);

  CKitButton m_btnColorSelect;
  CStatic m_wndPlaceholder;
  CKitColorPickerCtrl m_wndPreview;
  CPropertySheetCtrl* m_pPropSheet = nullptr;
  CColorPage1* m_pPageStandard = nullptr;
  CColorPage2* m_pPageCustom = nullptr;
  COLORREF m_colorCurrentDlg;
  COLORREF m_colorNew;
  CPalette* m_pPalette = nullptr;
  BOOL m_bOwnPalette = FALSE;
  BOOL m_bPickerMode = FALSE;
  HCURSOR m_hcurEyedropper = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnColorSelect();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSysColorChange();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void RebuildPalette();
  void DeletePalette();
  // The standard dialog in place of this one (displays with too few colours).
  INT_PTR RunStandardDialog();

  CPalette m_palBorrowed;  // the caller's palette, attached, not owned
};

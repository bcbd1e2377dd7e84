// The "Edit Button Image" dialog: one toolbar button image drawn pixel by
// pixel in the zoomed paint area, with a colour bar, a 1:1 preview, and
// clear, copy and paste. The caller owns the bitmap and keeps it on IDOK.
#pragma once

#include <mfc.h>

#include "kitcolorbar.h"
#include "kitdialog.h"
#include "kitimagepaintarea.h"
#include "kittoolbar.h"

// The editor's tool palette: a small locked toolbar that toolbar-wide
// settings such as large icons do not reach.
class CImageEditorPaletteBar : public CKitToolBar {
 public:
  BOOL IsRegularToolBar() const override { return FALSE; }
};

class CKitImageEditDlg : public CKitDialog, public CKitImagePaintHost {
 public:
  enum { IDD = 16133 };
  // nBitsPixel -1 takes the bitmap's own depth; at least 4.
  CKitImageEditDlg(CBitmap* pBitmap, CWnd* pParent = nullptr, int nBitsPixel = -1);
  ~CKitImageEditDlg() override;

  void OnPickColor(COLORREF color) override;

  // A 16-colour palette: the default palette's entries 0 to 7 and 12 to 19.
  static BOOL CreateStandardPalette(CPalette* pPalette);

  const CRect& GetPreviewImageRect() const { return m_rectPreviewImage; }
  CKitColorBar& GetColorBar() { return m_wndColorBar; }
  CImageEditorPaletteBar& GetPaletteBar() { return m_wndPaletteBar; }
  CImagePaintArea& GetPaintArea() { return m_wndLargeDrawArea; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg void OnToolClear();
  afx_msg void OnToolCopy();
  afx_msg void OnToolPaste();
  afx_msg void OnToolEllipse();
  afx_msg void OnToolFill();
  afx_msg void OnToolLine();
  afx_msg void OnToolPencil();
  afx_msg void OnToolPick();
  afx_msg void OnToolRect();
  afx_msg void OnColors();
  afx_msg void OnUpdateToolPaste(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolEllipse(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolFill(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolLine(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolPencil(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolPick(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolRect(CCmdUI* pCmdUI);
  afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  void InvalidateImage();

  CStatic m_wndColorBarFrame;
  CStatic m_wndPaletteBarFrame;
  CStatic m_wndPreviewFrame;
  CImagePaintArea m_wndLargeDrawArea;
  CBitmap* m_pBitmap;
  CSize m_sizeImage{0, 0};
  int m_nBitsPixel;
  CRect m_rectPreviewFrame{0, 0, 0, 0};
  CRect m_rectPreviewImage{0, 0, 0, 0};
  CKitColorBar m_wndColorBar;
  CImageEditorPaletteBar m_wndPaletteBar;
  CPalette m_palette;
};

// The "Button Appearance" dialog: how one toolbar or menu button looks while
// the toolbars are customized. Image only, text only or both; the command's
// default image or a user-defined one; new user images drawn from scratch
// and existing ones edited in the image editor; and the button's text.
// Nothing reaches the button before OK; images added or edited go into the
// user strip at once and stay even when the dialog is cancelled.
//
//   CButtonAppearanceDlg dlg(pButton, CKitToolBar::GetUserImages(), this, 0, IsMenuMode());
//   if (dlg.DoModal() == IDOK) AdjustLayout();
#pragma once

#include <mfc.h>

#include "kitbuttonslist.h"

class CKitToolbarButton;
class CKitToolBarImages;
class CKitUserTool;
class CKitButtonAppearanceLink;

class CButtonAppearanceDlg : public CDialog {
 public:
  enum { IDD = 16132 };
  CButtonAppearanceDlg(CKitToolbarButton* pButton, CKitToolBarImages* pUserImages, CWnd* pParent = nullptr,
                       int nFirstUserImage = 0, BOOL bMenuItem = FALSE);
  ~CButtonAppearanceDlg() override;
  CButtonAppearanceDlg(const CButtonAppearanceDlg&) = delete;
  CButtonAppearanceDlg& operator=(const CButtonAppearanceDlg&) = delete;

  // The dialog as the toolbars open it from customize mode
  // (KitToolbarsNeeds::buttonAppearance, filled by KitInstallCustomize).
  static CKitButtonAppearanceLink* Link();

  // The preview's place, in dialog client coordinates.
  const CRect& GetDefaultImageRect() const { return m_rectDefaultImage; }
  int GetSelectedImage() const { return m_nSelectedImage; }
  CButtonsList& GetImageList() { return m_wndImageList; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnNewImage();
  afx_msg void OnEditImage();
  afx_msg void OnUserImages();
  afx_msg void OnImageOnly();
  afx_msg void OnImageAndText();
  afx_msg void OnTextOnly();
  afx_msg void OnUserImage();
  afx_msg void OnDefaultImage();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  void RebuildImageList();
  void EnableControls();
  // The command's image in the global strip, negative when it has none.
  int DefaultImage() const;
  BOOL CanEditUserImages() const;
  // Lets the open sheet or the image editor edit the bitmap; TRUE on OK.
  BOOL EditBitmap(CBitmap& bitmap, int nBitsPerPixel);
  void ShowMessage(UINT uiStringId);

  CButton m_wndDefaultImageRadio;
  CButton m_wndUserImageRadio;
  CStatic m_wndDefaultImageFrame;
  CEdit m_wndButtonTextEdit;
  CButton m_wndNewImageButton;
  CButtonsList m_wndImageList;
  CButton m_wndEditImageButton;
  CString m_strButtonText;
  CString m_strDescription;
  CKitToolbarButton* m_pEditedButton;
  CKitToolBarImages* m_pUserImages;
  int m_nFirstUserImage;
  CObList m_lstImageButtons;
  int m_nSelectedImage;
  BOOL m_bShowImage;
  BOOL m_bShowText;
  BOOL m_bMenuItem;
  BOOL m_bUseUserImage;
  CRect m_rectDefaultImage{0, 0, 0, 0};
  CString m_strAccelText;
  CKitUserTool* m_pUserTool = nullptr;
};

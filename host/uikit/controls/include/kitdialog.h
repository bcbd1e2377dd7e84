// The framework's dialog: hosts the framework's popup menus the way a frame
// does, and may paint a background colour or bitmap (tiled or pinned to a
// corner) with its statics, check boxes and radio buttons transparent over
// it.
//
//   class CMyDialog : public CKitDialog { ... };
//   dlg.SetBackgroundImage(IDB_PAPER, CKitDialog::BACKGR_TILE);
#pragma once

#include <mfc.h>

#include <optional>

#include "kitdlgimpl.h"
#include "kitlocalres.h"
#include "kittoolbarlinks.h"

class CKitDialog : public CDialog, public CKitPopupMenuHost {
  DECLARE_DYNAMIC(CKitDialog)
 public:
  enum BackgroundLocation { BACKGR_TILE, BACKGR_TOPLEFT, BACKGR_TOPRIGHT, BACKGR_BOTTOMLEFT, BACKGR_BOTTOMRIGHT };

  CKitDialog();
  explicit CKitDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
  explicit CKitDialog(LPCTSTR lpszTemplateName, CWnd* pParent = nullptr);
  ~CKitDialog() override;

  // (COLORREF)-1 removes the colour.
  void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);
  void SetBackgroundImage(HBITMAP hBitmap, int nPlacement = BACKGR_TILE, BOOL bAutoDestroy = TRUE,
                          BOOL bRepaint = TRUE);
  // 0 removes the image; FALSE, with the background as it was, when the
  // bitmap cannot be loaded.
  BOOL SetBackgroundImage(UINT uiBmpResId, int nPlacement = BACKGR_TILE, BOOL bRepaint = TRUE);
  void SetActiveMenu(CKitPopupMenu* pMenu) override { m_DlgImpl.SetActiveMenu(pMenu); }

  INT_PTR DoModal() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  HBITMAP m_hBackgroundImage = nullptr;
  CSize m_sizeBackgroundImage{0, 0};
  CBrush m_brBackground;
  int m_nBackgroundPlacement = -1;
  BOOL m_bOwnBackgroundImage = FALSE;
  CKitDlgImpl m_DlgImpl{*this};
  // The template lies among the framework's resources.
  BOOL m_bLocalResources = FALSE;
  // Held while the template and its controls are made.
  std::optional<CKitLocalResource> m_pLocalResource;

 protected:
  void PreInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDestroy();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void Repaint();
};

// A sheet that follows which of its pages is active: the framework's page
// tells its parent when it becomes the active one, if the parent is one.
class CKitPageActivationSink {
 public:
  virtual ~CKitPageActivationSink() = default;
  virtual void OnPageActivated(CPropertyPage* pPage) = 0;
};

// The framework's property page: the same popup handling as the dialog, and
// the places a navigating sheet keeps for it.
class CKitPropSheetCategory;

class CKitPropertyPage : public CPropertyPage, public CKitPopupMenuHost {
  DECLARE_DYNCREATE(CKitPropertyPage)
 public:
  CKitPropertyPage() = default;
  explicit CKitPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0) : CPropertyPage(nIDTemplate, nIDCaption) {}
  explicit CKitPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0)
      : CPropertyPage(lpszTemplateName, nIDCaption) {}

  void SetActiveMenu(CKitPopupMenu* pMenu) override { m_DlgImpl.SetActiveMenu(pMenu); }
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A navigating sheet hears of it first, so its navigation follows.
  BOOL OnSetActive() override;

  CKitDlgImpl m_DlgImpl{*this};
  CKitPropSheetCategory* m_pCategory = nullptr;
  int m_nIcon = -1;
  int m_nSelectedIcon = -1;
  HTREEITEM m_hTreeItem = nullptr;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  DECLARE_MESSAGE_MAP()
};

// A toolbar button that carries a single-line edit instead of an image.
// Every change of its text is shared with all other edit-box buttons of the
// same command (on other toolbars, or copies made while customizing) and
// reported once to the toolbar's owner as that command. The edit exists
// only while the button sits on a window; the text outlives it and is kept
// with the toolbar's buttons. On a vertical toolbar the command shows as an
// ordinary button.
//
//   CKitToolbarEditBoxButton search(ID_FIND_TEXT, -1, ES_AUTOHSCROLL, 120);
//   toolbar.ReplaceButton(ID_FIND_TEXT, search);
//   CString text = CKitToolbarEditBoxButton::GetTextByCommand(ID_FIND_TEXT);
#pragma once

#include <mfc.h>

#include "kitedit.h"
#include "kittoolbarbutton.h"

class CKitToolbarEditBoxButton;

// The button's edit: toolbar keys (Tab to the next control, Escape back to
// the frame, the clipboard keys), hot tracking and an optional context menu.
class CKitToolbarEditCtrl : public CKitEdit {
 public:
  explicit CKitToolbarEditCtrl(CKitToolbarEditBoxButton& button) : m_pOwnerButton(&button) {}

  BOOL PreTranslateMessage(MSG* pMsg) override;

  CKitToolbarEditBoxButton* m_pOwnerButton;
  BOOL m_bMouseTracked = FALSE;

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CKitToolbarEditBoxButton : public CKitToolbarButton {
  DECLARE_SERIAL(CKitToolbarEditBoxButton)
 public:
  CKitToolbarEditBoxButton();
  CKitToolbarEditBoxButton(UINT uiId, int iImage, DWORD dwStyle = ES_AUTOHSCROLL, int iWidth = 0);
  ~CKitToolbarEditBoxButton() override;

  // The width, style and text, then (by the workspace's data version) the
  // context menu and the calculator flag.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  void OnMove() override;
  void OnSize(int iSize) override;
  HWND GetHwnd() override;
  BOOL IsResizable() const override { return TRUE; }
  BOOL NotifyCommand(int iNotifyCode) override;
  void OnCustomizeAdd() override;
  HBRUSH OnCtlColor(CDC* pDC, UINT nCtlColor) override;
  BOOL HasHotBorder() const override;
  void OnGlobalFontsChanged() override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  void OnShow(BOOL bShow) override;
  const CRect GetInvalidateRect() const override;
  void SetStyle(UINT nStyle) override;
  BOOL OnUpdateToolTip(CWnd* pWndParent, int iButtonIndex, CToolTipCtrl& wndToolTip, CString& str) override;

  virtual CKitToolbarEditCtrl* CreateEditControl(CWnd* pWndParent, const CRect& rect);
  // Nothing when the text is the same; the control's write is not reported.
  virtual void SetEditText(const CString& strText);
  virtual void GetEditFrameRect(CRect& rect) const;
  virtual void OnShowEditControl(BOOL /*bShow*/) {}

  CKitToolbarEditCtrl* GetEditControl() { return m_pEditCtrl; }
  const CString& GetEditText() const { return m_strEditText; }
  void SetHotState(BOOL bHot);
  BOOL IsHot() const { return m_bHot; }
  void SetContextMenuId(UINT uiMenuResId) { m_uiContextMenuId = uiMenuResId; }
  UINT GetContextMenuId() const { return m_uiContextMenuId; }
  // The edit shows the calculator button from the next time it is made.
  void EnableCalculator(BOOL bEnable = TRUE) { m_bCalculator = bEnable; }
  int GetEditWidth() const { return m_nEditWidth; }

  // The first button of the command on any toolbar; null when none.
  static CKitToolbarEditBoxButton* FindByCommand(UINT uiCmd);
  static BOOL SetTextByCommand(UINT uiCmd, const CString& strText);
  static CString GetTextByCommand(UINT uiCmd);

  // Class-wide: flat edit boxes ask for a border only while highlighted or focused.
  static BOOL IsFlatMode() { return m_bFlat; }
  static void SetFlatMode(BOOL bFlat) { m_bFlat = bFlat; }
  static BOOL m_bFlat;

 protected:
  BOOL HasControlWindow() const { return m_pEditCtrl != nullptr && m_pEditCtrl->GetSafeHwnd() != nullptr; }
  BOOL IsShownControl() const { return HasControlWindow() && (m_pEditCtrl->GetStyle() & WS_VISIBLE) != 0; }
  // Disabled as the edit shows it: in customize mode when the button cannot
  // be edited, otherwise by its disabled style.
  BOOL IsDisabledNow() const;
  void DestroyEditControl();

  DWORD m_dwEditStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  CKitToolbarEditCtrl* m_pEditCtrl = nullptr;
  CString m_strEditText;
  BOOL m_bSettingText = FALSE;
  int m_nEditWidth = 150;
  BOOL m_bHorzLayout = TRUE;
  BOOL m_bHot = FALSE;
  UINT m_uiContextMenuId = 0;
  BOOL m_bCalculator = FALSE;
};

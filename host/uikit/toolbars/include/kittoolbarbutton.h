// The item of every bar that shows items: toolbar buttons, menu-bar items,
// popup-menu items and every specialised button derive from it. A button
// knows its command, its image (a standard image shared through the command
// manager, or a user image), its text, its style and state bits and its
// rectangle in the owning bar; it measures and draws itself through the
// look, writes itself to an archive and travels through drag and drop in
// its own clipboard format.
//
//   CKitToolbarButton button(ID_FILE_OPEN, 3, "&Open");
//   CSize size = button.CalculateSize(&dc, CSize(23, 22), TRUE);
#pragma once

#include <mfc.h>

class CKitToolBar;
class CKitToolBarImages;
class COleDataSource;
class COleDataObject;
class CKitToolbarMenuButton;

// The framework's style bit for a menu item that starts a new column.
#ifndef TBBS_BREAK
#define TBBS_BREAK 0x20000000
#endif

class CKitToolbarButton : public CObject {
  DECLARE_SERIAL(CKitToolbarButton)
 public:
  CKitToolbarButton();
  CKitToolbarButton(UINT uiID, int iImage, LPCTSTR lpszText = nullptr, BOOL bUserButton = FALSE,
                    BOOL bLocked = FALSE);
  ~CKitToolbarButton() override;
  CKitToolbarButton(const CKitToolbarButton&) = delete;
  CKitToolbarButton& operator=(const CKitToolbarButton&) = delete;

  void Serialize(CArchive& ar) override;

  virtual BOOL PrepareDrag(COleDataSource& srcItem);
  virtual BOOL CanBeDropped(CKitToolBar* /*pToolbar*/) { return TRUE; }
  virtual void CopyFrom(const CKitToolbarButton& src);
  virtual void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE,
                      BOOL bCustomizeMode = FALSE, BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE,
                      BOOL bGrayDisabledButtons = TRUE);
  virtual SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz);
  virtual BOOL OnClick(CWnd* /*pWnd*/, BOOL /*bDelay*/ = TRUE) { return FALSE; }
  virtual BOOL OnClickUp() { return FALSE; }
  virtual void OnParentChanged(CWnd* pWndParent);
  virtual BOOL ExportToMenuButton(CKitToolbarMenuButton& menuButton) const;
  virtual void OnMove() {}
  virtual void OnSize(int /*iSize*/) {}
  virtual HWND GetHwnd() { return nullptr; }
  virtual BOOL IsResizable() const { return FALSE; }
  virtual BOOL NotifyCommand(int /*iNotifyCode*/) { return FALSE; }
  virtual void OnCustomizeAdd() {}
  virtual HBRUSH OnCtlColor(CDC* /*pDC*/, UINT /*nCtlColor*/) { return nullptr; }
  virtual void OnDblClk(CWnd* /*pWnd*/) {}
  virtual BOOL CanBeStored() const { return TRUE; }
  virtual BOOL HasHotBorder() const { return TRUE; }
  virtual void OnCancelMode() {}
  virtual void OnGlobalFontsChanged() {}
  virtual BOOL IsEditable() const;
  virtual BOOL OnContextHelp(CWnd* /*pWnd*/) { return FALSE; }
  virtual BOOL OnCustomizeMenu(CMenu* /*pMenu*/) { return FALSE; }
  virtual int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected);
  virtual BOOL IsDroppedDown() const { return FALSE; }
  virtual BOOL OnBeforeDrag() const { return TRUE; }
  virtual BOOL OnBeforeDrop(CKitToolBar* /*pTarget*/) { return TRUE; }
  virtual INT_PTR OnToolHitTest(const CWnd* pWnd, NV_TOOLHIT* pTI);
  virtual void OnAltDragDone() {}
  virtual void OnShow(BOOL /*bShow*/) {}
  virtual const CRect GetInvalidateRect() const { return m_rect; }
  virtual void SetStyle(UINT nStyle) { m_nStyle = nStyle; }
  virtual void LoadDefaultText();
  virtual BOOL CompareWith(const CKitToolbarButton& other) const { return m_nID == other.m_nID; }
  virtual void EnableControl(BOOL bEnable = TRUE);
  virtual BOOL IsControlVisible();
  virtual BOOL IsOwnerOf(HWND hwnd);
  virtual BOOL HasFocus() const;
  virtual BOOL GetCustomToolTipText(CString& /*strToolTip*/) { return FALSE; }
  virtual BOOL OnUpdateToolTip(CWnd* /*pWndParent*/, int /*iButtonIndex*/, CToolTipCtrl& /*wndToolTip*/,
                               CString& /*str*/) {
    return FALSE;
  }
  virtual void SetImage(int iImage);
  virtual void SetRadio() {}
  virtual BOOL IsOnRegularToolBar() const { return m_bOnRegularToolBar; }

  BOOL IsVisible() const { return m_bVisible; }
  void SetVisible(BOOL bShow = TRUE) { m_bVisible = bShow; }
  const CRect& Rect() const { return m_rect; }
  void SetRect(const CRect& rect);
  int GetImageIndex() const { return m_bUserImage ? m_iUserImage : m_iImage; }
  BOOL HasVisibleImage() const { return m_bShowImage && GetImageIndex() >= 0; }
  BOOL ShowsText() const { return m_bShowText && !m_strText.IsEmpty(); }
  const CString& GetText() const { return m_strText; }
  BOOL IsLocked() const { return m_bLocked; }
  BOOL IsHidden() const { return m_bHiddenByLayout; }
  void Show(BOOL bShow);
  BOOL IsHorizontal() const { return m_bHorz; }
  void FillInterior(CDC* pDC, const CRect& rect, BOOL bHighlight);
  // The bar the button sits on (null while on none).
  CWnd* GetParentWnd() const { return m_pParentBar; }
  // The text as shown: "&&" becomes "&" and other "&" markers go.
  CString GetDisplayText() const;

  // The drag format of buttons; only buttons of the same process are accepted.
  static UINT GetClipboardFormat();
  static void SetClipboardFormatName(LPCTSTR lpszName);
  static CKitToolbarButton* CreateFromOleData(COleDataObject* pDataObject);
  static void SetProtectedCommands(const CList<UINT, UINT>& lstCmds);

  BOOL m_bUserImage = FALSE;
  UINT m_nID = 0;
  UINT m_nStyle = 0;
  CString m_strText;
  BOOL m_bShowText = FALSE;
  BOOL m_bShowImage = TRUE;
  BOOL m_bRowBreak = FALSE;
  BOOL m_bTextFits = TRUE;
  BOOL m_bTextUnderImage = FALSE;
  CString m_strListText;
  BOOL m_bFromCommandList = FALSE;
  CRect m_rect{0, 0, 0, 0};
  int m_iImage = -1;
  int m_iUserImage = -1;
  BOOL m_bLocked = FALSE;
  BOOL m_bHiddenByLayout = FALSE;
  CSize m_sizeText{0, 0};
  BOOL m_bNoFill = FALSE;
  BOOL m_bOnRegularToolBar = FALSE;
  BOOL m_bHorz = TRUE;
  BOOL m_bVisible = TRUE;
  CWnd* m_pParentBar = nullptr;

  static BOOL m_bWrapText;
  // SetImage records standard images in the command manager; the workspace
  // clears it while it loads its state.
  static BOOL m_bPublishImages;

 protected:
  void Initialize();

  static UINT m_cFormat;
  static CString m_strClipboardFormatName;
  static CList<UINT, UINT> m_lstProtectedCommands;
};

// The toolbar: its buttons, images and layout, customize mode and the drag
// of buttons between toolbars.
#pragma once

#include <mfc.h>

#include "kitcontrolbar.h"
#include "kitcontrolbarimpl.h"
#include "kittoolbarbutton.h"
#include "kittoolbarimages.h"
#include "kittoolbarlinks.h"

class CKitPopupMenu;
class CKitPopupMenuBar;
class CKitToolbarMenuButton;
class CCustomizeButton;
class CKitRegistry;
class CKitToolBar;

// The drop target every toolbar registers: it takes buttons in the button
// format while toolbars are in customize mode (an Alt-drag included) and
// hands the drag to its toolbar.
class CKitToolbarDropTarget : public COleDropTarget {
 public:
  BOOL Register(CKitToolBar* pOwner);
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;

 private:
  BOOL Accepts(COleDataObject* pDataObject) const;
  CKitToolBar* m_pOwner = nullptr;
};

// The drop source all toolbars share: the move, copy and no-drop cursors
// of the framework, and whether Escape ended the drag.
class CKitToolbarDropSource : public COleDropSource {
 public:
  ~CKitToolbarDropSource() override;
  BOOL OnBeginDrag(CWnd* pWnd) override;
  SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
  SCODE GiveFeedback(DROPEFFECT dropEffect) override;

  BOOL m_bDeleteOnDrop = TRUE;  // the no-drop cursor shows: a drop here removes the button
  BOOL m_bEscapePressed = FALSE;
  BOOL m_bDragStarted = FALSE;
  // The drag ended with the button let go (not cancelled by Escape, nor
  // ended from outside when another window took the mouse).
  BOOL m_bDropped = FALSE;
  HCURSOR m_hcurDelete = nullptr;
  HCURSOR m_hcurMove = nullptr;
  HCURSOR m_hcurCopy = nullptr;

 protected:
  void LoadCursors();
  BOOL m_bCursorsLoaded = FALSE;
};

class CKitBaseToolBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitBaseToolBar)
 public:
  // Toolbars follow the mouse at once while dragged.
  int GetDockMode() const override { return DOCK_MODE_IMMEDIATE; }
  void GetMinSize(CSize& size) const override {
    size = IsHorizontal() ? CSize(40, 16) : CSize(16, 40);
  }
  void OnAfterStretch(int nStretchSize) override;
  // The dock bar and row a toolbar sits in are kept by the moves that change
  // them, not by a change of parent.
  void OnAfterChangeParent(CWnd* /*pOldParent*/) override {}
  // A toolbar has no window position menu: a right click on it, or on its
  // floating frame's caption, opens the frame's menu of bars.
  BOOL OnShowPositionMenu(CPoint /*point*/) override { return FALSE; }
};

// The names of the bitmaps a toolbar loads, 0 = none.
struct ToolBarImageIds {
  UINT uiColdResID = 0;
  UINT uiHotResID = 0;  // the normal images
  UINT uiDisabledResID = 0;
  UINT uiLargeColdResID = 0;
  UINT uiLargeHotResID = 0;
  UINT uiLargeDisabledResID = 0;
  UINT uiMenuResID = 0;
  UINT uiMenuDisabledResID = 0;
};

// The toolbar: an ordered list of buttons it owns, loaded from a toolbar
// resource, with the image strips and sizes all toolbars share (or a locked
// toolbar's own).
class CKitToolBar : public CKitBaseToolBar {
  DECLARE_SERIAL(CKitToolBar)
 public:
  CKitToolBar();
  ~CKitToolBar() override;

  // The button list (only buttons that can be stored), the text-labels
  // flag, the name and, from data version 0x60200, the most recent width.
  // Archive errors are swallowed: the bar keeps what was read.
  void Serialize(CArchive& ar) override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect rcBorders = CRect(1, 1, 1, 1),
                        UINT nID = AFX_IDW_TOOLBAR);

  // Loading from a toolbar resource (type 241: version 1, image width and
  // height, item count, item ids; 0 is a separator).
  virtual BOOL LoadBitmapImages(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                                UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0);
  virtual BOOL LoadToolBarResource(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                                   UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0);
  virtual BOOL LoadBitmapImagesFromParams(const ToolBarImageIds& params, BOOL bLocked = FALSE);
  virtual BOOL LoadToolBarFromParams(UINT uiResID, const ToolBarImageIds& params, BOOL bLocked = FALSE);
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount, BOOL bRemapImages = TRUE);

  // The button list. InsertButton takes the button on success.
  virtual int InsertButton(CKitToolbarButton* pButton, INT_PTR iInsertAt = -1);
  virtual int InsertButtonCopy(const CKitToolbarButton& button, INT_PTR iInsertAt = -1);
  virtual int InsertSeparator(INT_PTR iInsertAt = -1);
  virtual BOOL RemoveButton(int iIndex);
  virtual void RemoveAllButtons();
  int ReplaceButton(UINT uiCmd, const CKitToolbarButton& button, BOOL bAll = FALSE);
  // Appends without checks; the test stand-ins build bars with it.
  void AddButton(CKitToolbarButton* pButton);

  int GetCount() const { return static_cast<int>(m_Buttons.GetCount()); }
  // Null outside 0 .. GetCount() - 1.
  CKitToolbarButton* GetButton(int nIndex) const;
  int CommandToIndex(UINT nIDFind, int iIndexFirst = 0) const;
  int ButtonToIndex(const CKitToolbarButton* pButton) const;
  UINT GetItemID(int nIndex) const;
  UINT GetButtonStyle(int nIndex) const;
  virtual void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
  CString GetButtonText(int nIndex) const;
  void GetButtonText(int nIndex, CString& rString) const;
  void SetButtonTextImageMode(int nIndex, BOOL bShowText, BOOL bShowImage = TRUE, LPCTSTR lpszText = nullptr);
  virtual BOOL SetDefaultButtonText(CKitToolbarButton* pButton);
  virtual void UpdateButtonTexts();
  virtual void OnReset() {}
  // Asks whether to reset the toolbar (the chevron's Reset Toolbar posts
  // the registered reset message to it) and resets it on OK.
  void OnResetPrompt();
  // Repaints one button's area (the chevron's with the room around it);
  // the button, or null for an invalid index.
  CKitToolbarButton* InvalidateButton(int nIndex);

  // The chevron, always the last button while it exists.
  void EnableCustomizeButton(BOOL bEnable, int iCustomizeCmd, const CString& strCustomizeText,
                             BOOL bQuickCustomize = TRUE);
  BOOL HasCustomizeButton() const override { return m_pCustomizeButton != nullptr; }
  CCustomizeButton* GetCustomizeButton() { return m_pCustomizeButton; }
  BOOL IsAddRemoveButtonsEnabled() const override { return m_bAddRemoveButtons; }

  BOOL IsToolBar() const override { return TRUE; }
  virtual BOOL IsRegularToolBar() const { return TRUE; }
  virtual BOOL AllowShowOnList() const { return TRUE; }
  virtual BOOL CanShowTextLabels() const { return TRUE; }
  virtual BOOL IsLocked() const { return m_bLocked; }
  // In a floating mini frame (or marked as floating before it gets there).
  BOOL IsFloating() const override { return m_bFloating || (GetSafeHwnd() && !IsDocked()); }
  // Toolbars may float and dock on the given sides.
  void SetEnabledAlignment(DWORD dwAlignment) override {
    SetControlBarStyle(BAR_STYLE_FLOAT);
    CKitBaseToolBar::SetEnabledAlignment(dwAlignment);
  }
  BOOL IsButtonHighlighted(int nIndex) const;
  // An Alt-drag of a button runs: only its toolbar is customized, the
  // others keep their normal look and take the drop as in customize mode.
  static BOOL IsAltCustomizing() { return m_bAltCustomizing; }

  // ---- customization and drag and drop
  virtual BOOL CanRemoveDraggedButton(CKitToolbarButton* /*pButton*/, DROPEFFECT /*dropEffect*/) { return TRUE; }
  virtual void DrawDropMark(CDC* pDC);
  // The mark's lines: across a vertical insertion line, or along a horizontal one.
  void DrawDropMarkLines(CDC* pDC, BOOL bVerticalLine);
  virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave();
  virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  // The insertion index for a client point (-1 none) and the mark to show.
  virtual int FindDropIndex(CPoint point, CRect& rectDrag) const;
  // The button a drop makes from the data; null when none is to be made.
  virtual CKitToolbarButton* OnSetButtonAppearance(COleDataObject* pDataObject);
  virtual void OnCustomizeMode(BOOL bSet);
  virtual BOOL PrepareCustomizeMenu(CKitToolbarButton* pButton, CMenu* pPopup);
  virtual void OnAfterButtonDelete();
  // The commands of the customize menu on the selected button; FALSE for
  // any other id.
  BOOL OnCustomizeCommand(UINT nID);
  static void SetForbiddenCommands(const CList<UINT, UINT>& lstCmds);
  static void SetBasicCommands(const CList<UINT, UINT>& lstCmds);
  static void AddBasicCommand(UINT uiCmd);
  // The drop source every toolbar drags with; a test may put its own in
  // (null: the shared one).
  static CKitToolbarDropSource* GetDropSource();
  static void SetDropSource(CKitToolbarDropSource* pSource) { m_pDropSource = pSource; }

  int m_iDropIndex = -1;
  CRect m_rectDropMark{0, 0, 0, 0};
  CPen m_penDropMark;
  CKitToolbarButton* m_pDragButton = nullptr;
  CPoint m_ptDragStart{-1, -1};
  BOOL m_bDragCopy = FALSE;
  BOOL m_bResizingButton = FALSE;
  CRect m_rectResizeTrack{0, 0, 0, 0};
  CKitToolbarDropTarget m_DropTarget;
  static CKitToolbarDropSource* m_pDropSource;

  // ---- partner toolbars: two docked toolbars the chevron moves between one
  // shared row and a row each. Linking is both ways and this one is first; a
  // toolbar that goes unlinks its partner.
  void LinkPartnerToolBar(CKitToolBar* pOther);
  BOOL ArePartnersOnOneRow() const;
  BOOL CanArrangePartners() const;
  void PutPartnersOnOneRow();
  void PutPartnersOnTwoRows();
  CKitToolBar* GetPartnerToolBar() const { return m_bPartnerLinked ? m_pPartnerToolBar : nullptr; }
  CKitToolBar* m_pPartnerToolBar = nullptr;
  BOOL m_bPartnerLinked = FALSE;
  BOOL m_bPartnerFirst = FALSE;

  // ---- saved state
  // The bar's state under "<profile>ZIDToolBars\ZIDToolBar-<index>[<id in hex>]"
  // (index -1: the control id; id -1: none). A missing key changes nothing
  // and answers FALSE; a value that cannot be read in full keeps the buttons
  // the bar had and answers FALSE; a failed write answers FALSE.
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  virtual BOOL IsResourceChanged() const { return m_bResourceChanged; }
  virtual BOOL RemoveStateFromRegistry(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1);
  virtual BOOL CanBeRestored() const { return m_uiOriginalResID != 0; }
  // Back to the buttons of the toolbar's resource (FALSE: nothing was restored).
  virtual BOOL RestoreOriginalState();
  virtual BOOL SaveOriginalItems(CKitRegistry& reg) const;
  virtual BOOL LoadOriginalItems(CKitRegistry& reg);
  // Brings the buttons in line with a resource whose items differ from the
  // stored ones: commands that left it go, new ones come in at their place.
  virtual BOOL ApplyOriginalItems(const CObList& lstOrigButtons);
  // Takes over the buttons of the list (which is left empty).
  void SetOriginalItems(CObList& lstOrigButtons);
  void SaveResetItems(CKitRegistry& reg) const;
  BOOL LoadResetItems(CKitRegistry& reg);
  BOOL RemoveResetItem(UINT uiCmdId);
  int InsertResetItem(const CKitToolbarButton& button, int iIndex);
  // The registry key of the bar's state.
  CString GetStateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const;
  // The archive of the bar's state, as "Buttons" holds it.
  BOOL GetStateBytes(CByteArray& bytes);
  // Reads an archive of the bar's state; nothing changes unless all of it reads.
  BOOL SetStateBytes(const BYTE* pData, UINT nBytes);

  // Global options: tooltips, shortcut keys, large icons, menu animation,
  // recently used menus, menu shadows, showing all menus after a delay, the
  // 2000 look and the command usage.
  static BOOL SaveParameters(LPCTSTR lpszProfileName = nullptr);
  static BOOL LoadParameters(LPCTSTR lpszProfileName = nullptr);
  static BOOL LoadLargeIconsState(LPCTSTR lpszProfileName = nullptr);
  static void ResetAllToolbars();
  // Empties the command manager's image maps and gives every command of
  // the toolbars' resources its default image again.
  static void RestoreDefaultCommandImages();
  static void EnableGrayColdImages(BOOL bEnable = TRUE, int nPercentage = 0, BOOL bRedraw = TRUE);
  static BOOL IsGrayColdImages() { return m_bGrayColdImages; }
  static BOOL LoadResourceImages(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, UINT uiDisabledResID = 0,
                                 UINT uiMenuDisabledResID = 0);
  static void SetLook2000(BOOL bLook2000 = TRUE);
  static BOOL IsLook2000();
  UINT GetResourceID() const { return m_uiOriginalResID; }
  const CObList& GetOriginalItems() const { return m_lstOriginalItems; }
  const CObList& GetOrigResetButtons() const { return m_lstResetItems; }
  // The global fonts were made again: every button hears of it (those with
  // a control give it the new font).
  virtual void OnGlobalFontsChanged();

  // Sizes: shared by every toolbar, a locked one keeps its own.
  static void SetSizes(SIZE sizeButton, SIZE sizeImage);
  static void SetMenuSizes(SIZE sizeButton, SIZE sizeImage);
  static CSize GetMenuImageSize();
  static CSize GetMenuButtonSize();
  void SetLockedSizes(SIZE sizeButton, SIZE sizeImage);
  CSize GetButtonSize() const;
  CSize GetImageSize() const;
  // A locked bar's own image size, and its own menu image strip (null when
  // the bar has no menu images of its own).
  CSize GetOwnImageSize() const { return m_sizeOwnImage; }
  CKitToolBarImages* GetLockedMenuImages() { return m_OwnMenuImages.GetCount() > 0 ? &m_OwnMenuImages : nullptr; }
  virtual int GetRowHeight() const;
  virtual int GetColumnWidth() const;
  void EnableLargeIcons(BOOL bEnable) { m_bLargeIconsAllowed = bEnable; }
  static void SetLargeIcons(BOOL bLargeIcons = TRUE);
  static BOOL IsLargeIcons() { return m_bLargeIcons; }

  // Shared strips and the command lists.
  static CKitToolBarImages* GetImages() { return &m_GlobalImages; }
  static CKitToolBarImages* GetMenuImages() { return &m_GlobalMenuImages; }
  static CKitToolBarImages* GetUserImages() { return m_pUserImages; }
  static BOOL SetUserImages(CKitToolBarImages* pUserImages);
  static int GetDefaultImage(UINT uiID);
  static void ResetAllImages();
  static void CleanUpImages();
  void ResetLockedImages();
  static BOOL IsCommandAllowed(UINT uiCmd) { return m_lstForbiddenCommands.Find(uiCmd) == nullptr; }
  static BOOL IsBasicCommand(UINT uiCmd) { return m_lstBasicCommands.Find(uiCmd) != nullptr; }
  static BOOL IsSystemCommand(UINT uiCmd);
  static BOOL IsCommandRarelyUsed(UINT uiCmd);
  static BOOL SetCommandUsageOptions(UINT nStartCount, UINT nMinUsagePercentage = 5);

  // Class-wide state of every toolbar.
  static BOOL GetCustomizeModeFlag() { return m_bCustomizeMode; }
  // Switches every toolbar into or out of customize mode; FALSE when the
  // mode does not change.
  static BOOL SetCustomizeMode(BOOL bCustomize = TRUE);
  // The configured button text colour, or the button text colour when unset.
  static COLORREF GetButtonTextColor();
  static void SetButtonTextColor(COLORREF clr) { m_clrButtonText = clr; }
  // Every toolbar window; toolbars join when created and leave when destroyed.
  static CObList& GetAllToolbars();
  static CKitToolBar* FindToolBarByHwnd(HWND hwnd);
  // Every button of every toolbar window that carries the command (none
  // for 0 and -1); the count.
  static int GetCommandButtons(UINT uiCmd, CObList& listButtons);

  CObList m_Buttons;
  CObList m_lstOriginalItems;
  CObList m_lstResetItems;
  BOOL m_bLocked = FALSE;
  BOOL m_bLargeIconsAllowed = TRUE;
  BOOL m_bMenuMode = FALSE;
  BOOL m_bFloating = FALSE;
  int m_iPressedButton = -1;
  int m_iHotButton = -1;
  int m_iSelectedButton = -1;
  int m_iDroppedDownButton = -1;
  int m_iImagesOffset = 0;
  UINT m_uiOriginalResID = 0;
  CCustomizeButton* m_pCustomizeButton = nullptr;
  BOOL m_bAddRemoveButtons = FALSE;
  BOOL m_bResourceChanged = FALSE;
  // The last archive read of the bar's state stopped before its end.
  BOOL m_bStateReadFailed = FALSE;
  CSize m_sizeOwnButton{23, 22};
  CSize m_sizeOwnImage{16, 15};
  CSize m_sizeOwnCurButton{23, 22};
  CSize m_sizeOwnCurImage{16, 15};
  CKitToolBarImages m_OwnImages, m_OwnColdImages, m_OwnDisabledImages, m_OwnLargeImages, m_OwnLargeColdImages,
      m_OwnLargeDisabledImages, m_OwnMenuImages, m_OwnDisabledMenuImages;

  static BOOL m_bCustomizeMode;
  static COLORREF m_clrButtonText;
  static CObList& m_lstAllToolbars;
  static BOOL m_bLargeIcons;
  static double m_dLargeIconScale;
  static CSize m_sizeButton, m_sizeImage, m_sizeCurButton, m_sizeCurImage;
  static CSize m_sizeMenuImage, m_sizeMenuButton;
  static CKitToolBarImages m_GlobalImages, m_GlobalColdImages, m_GlobalDisabledImages, m_GlobalMenuImages,
      m_GlobalDisabledMenuImages, m_GlobalLargeImages, m_GlobalLargeColdImages, m_GlobalLargeDisabledImages;
  static CKitToolBarImages* m_pUserImages;
  static CMap<UINT, UINT, int, int> m_mapDefaultImages;
  static CList<UINT, UINT> m_lstForbiddenCommands;
  static CList<UINT, UINT> m_lstBasicCommands;
  static BOOL m_bGrayColdImages;
  static int m_nGrayColdPercent;
  // Process-wide: layouts are mirrored for right-to-left frames.
  static BOOL m_bTranslateLayout;

  // Layout.
  void EnableTextLabels(BOOL bEnable = TRUE);
  virtual int CalcMaxButtonHeight();
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  virtual CSize CalcLayout(DWORD dwMode, int nLength = -1);
  CSize CalcLayoutForLength(int nLength, DWORD dwMode) override { return CalcSizeForLength(nLength, dwMode); }
  virtual CSize CalcSizeForLength(int nLength, DWORD dwMode);
  CSize CalcSize(BOOL bVertDock) override;
  void SizeToolBar(int nLength, BOOL bVert = FALSE);
  int WrapButtons(int nWidth, int nHeight = 32767, CDC* pDC = nullptr, int nColumnWidth = -1, int nRowHeight = -1);
  void KeepFloatingRows();
  virtual void PositionButtons();
  void AdjustLayout() override;
  virtual void AdjustSize();
  void SetHeight(int cyHeight);
  // A customize drop of a button near its own place adds or removes the
  // separator before it.
  virtual int AddRemoveSeparator(const CKitToolbarButton* pButton, const CPoint& ptStart, const CPoint& ptDrop);
  BOOL CanBeClosed() const override { return TRUE; }
  BOOL CanFocus() const override { return FALSE; }
  void OnAfterFloat() override;
  void OnAfterDock(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) override;
  // The bar floats exactly while its parent is a floating frame: one moved
  // into a tab window or a dock bar lays itself out as a docked bar.
  void OnBeforeChangeParent(CWnd* pNewParent, BOOL bDelay) override;

  // Painting and hit testing.
  void DoPaint(CDC* pDC) override;
  virtual BOOL DrawButton(CDC* pDC, CKitToolbarButton* pButton, CKitToolBarImages* pImages, BOOL bHighlighted,
                          BOOL bDrawDisabledImages);
  virtual void DrawSeparator(CDC* pDC, const CRect& rect, BOOL bHorz);
  virtual void CalcSeparatorRect(CKitToolbarButton* pButton, CRect& rectSeparator, BOOL bHorz);
  virtual void OnFillBackground(CDC* /*pDC*/) {}
  CFont* SelectDefaultFont(CDC* pDC);
  virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
  virtual void GetInvalidateItemRect(int nIndex, LPRECT lpRect) const;
  virtual int HitTest(CPoint point);

  // Mouse, keyboard and commands.
  virtual void ReleasePressedButton();
  virtual void RestoreFocus();
  virtual BOOL ProcessMnemonic(UINT nChar);
  virtual void OpenMenuButton(int iButton);
  virtual CWnd* GetCommandTarget() const;
  virtual BOOL NotifyControlCommand(CKitToolbarButton* pButton, BOOL bAccelerator, int nNotifyCode, WPARAM wParam,
                                    LPARAM lParam);
  virtual BOOL InterceptButtonCommand(CKitToolbarButton* /*pButton*/) { return FALSE; }
  virtual BOOL AllowHighlightDisabled() const { return FALSE; }
  virtual BOOL OnKey(UINT /*nChar*/) { return FALSE; }
  // The bar's items are menu items (popup menu bars): customizing edits them
  // as such. The base does not look at the button.
  virtual BOOL IsMenuMode(const CKitToolbarButton* /*pButton*/ = nullptr) const { return m_bMenuMode; }
  virtual BOOL AllowsAltCustomization() const { return TRUE; }
  virtual void ShowCommandMessageString(UINT uiCmdId);
  // Idle update of the buttons' states from the target's route (null: the
  // command target). A bar that answers to another target overrides it.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // The buttons' states from any command target's route.
  void UpdateCmdUIFrom(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  void UpdateButtonCmdUI(int iButton);
  void RebuildMnemonics();
  CKitToolbarButton* GetHighlightedButton() const { return GetButton(m_iHotButton); }
  CKitToolbarMenuButton* GetDroppedDownMenu(int* pIndex = nullptr) const;
  BOOL DropDownButton(CKitToolbarButton* pButton);
  // The keyboard's hand-over between drop-down menus: the previous or next
  // enabled menu button opens with its first item selected.
  virtual BOOL DropDownPrevMenu();
  virtual BOOL DropDownNextMenu();
  // Opens a menu button's popup with its first item selected.
  BOOL DropDownMenu(CKitToolbarButton* pButton);
  // Posts the button's command to the owner (not for 0 and -1).
  BOOL InvokeCommand(CKitToolbarButton* pButton);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void SetRouteCommandsViaFrame(BOOL bValue) { m_bRouteCommandsViaFrame = bValue; }
  // The window that gets the bar's commands and prompts. A child window has
  // no owner of its own on the platform, so the bar keeps it: docking makes
  // a dock bar the parent, and the owner stays the frame.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd) { m_hwndOwner = pOwnerWnd ? pOwnerWnd->GetSafeHwnd() : nullptr; }
  static void AddCommandUsage(UINT uiCommand);
  static void EnableAltCustomization(BOOL bEnable = TRUE) { m_bAltCustomization = bEnable; }
  // Whether the message being handled now concerns the button's control
  // window: sent to it, or naming it as its first parameter.
  static BOOL IsButtonControlMessage(CKitToolbarButton* pButton);

  // Tooltips, context help and control messages.
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  virtual BOOL GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const;
  BOOL IsUserDefined() const;
  void UpdateTooltips();
  CToolTipCtrl& GetToolTip() { return m_wndToolTip; }
  static void SetHelpMode(BOOL bOn = TRUE);
  static BOOL IsHelpMode() { return m_hMouseHook != nullptr; }
  static BOOL TrackMouse(LPTRACKMOUSEEVENT lpEventTrack);

  BOOL m_bTextLabels = FALSE;
  BOOL m_bDrawTextLabels = FALSE;
  int m_nMaxBtnHeight = 0;
  int m_nMaxLength = 0;
  CSize m_sizeLast{0, 0};
  // Borders, background and gripper of the non-client area.
  CKitControlBarImpl m_Impl{this};
  BOOL m_bShowHotBorder = TRUE;
  BOOL m_bGrayDisabledButtons = TRUE;
  BOOL m_bFocusTracking = TRUE;
  BOOL m_bMouseTracked = FALSE;
  BOOL m_bDisableControlsIfNoHandler = TRUE;
  BOOL m_bRouteCommandsViaFrame = TRUE;
  CPoint m_ptLastMouse{-1, -1};
  CWnd* m_pPrevCaptureWnd = nullptr;
  HWND m_hwndSavedFocus = nullptr;
  int m_iAccHotButton = -10;
  CMap<UINT, UINT, CKitToolbarButton*, CKitToolbarButton*> m_mapMnemonics;
  CToolTipCtrl m_wndToolTip;
  int m_nTooltipTools = 0;
  HWND m_hwndOwner = nullptr;
  // The bar gives its band in a rebar its sizes (the moves that follow are its own).
  BOOL m_bSizingBand = FALSE;

  static BOOL m_bAltCustomization;
  static BOOL m_bAltCustomizing;
  static BOOL m_bShowTooltips;
  static BOOL m_bShowShortcutKeys;
  static HHOOK m_hMouseHook;
  static CKitToolBar* m_pLastHookedToolBar;
  static CKitToolBar* m_pSelectedToolBar;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnSysColorChange();
  afx_msg BOOL OnNeedToolTipText(UINT id, NMHDR* pNMH, LRESULT* pResult);
  afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTbButtonCount(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTbGetItemRect(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTbGetButton(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTbGetButtonText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL IsHorzLayout() const { return (GetCurrentAlignment() & CBRS_ORIENT_HORZ) != 0; }
  // The release of a pressed button; split out so that a toolbar destroyed
  // by its own command is not touched afterwards.
  void ReleaseButton(CPoint point);
  static LRESULT CALLBACK HelpMouseHookProc(int nCode, WPARAM wParam, LPARAM lParam);
  // Opens the enabled menu button before (-1) or after (1) the open one.
  BOOL DropDownNeighbourMenu(int nStep);
  // The button at the index, taken out of the list (null for none).
  CKitToolbarButton* TakeButton(int nIndex);
  // A press in customize mode or of an Alt-drag: selects the button, then
  // drags it or resizes it.
  void CustomizePress(UINT nFlags, CPoint point, int iHit);
  // The band of the rebar holding the bar, -1 outside a rebar or a band.
  int BandInReBar() const;
  // A toolbar that is a tab on another toolbar has that one lay itself out again.
  void RecalcOuterToolBar();
  // The end of a plain press that began an Alt-drag it could not run.
  void EndAltPress();
  void TrackResize(CPoint point);
  void EndResize(CPoint point, BOOL bApply);
  void RedrawAll();
};

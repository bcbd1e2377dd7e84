// The companion every framework frame embeds: the menu bar and the frame's
// own menu, the keyboard and mouse pre-processing that keeps menus and
// toolbars working while a popup menu is open, and the frame's share of
// loading and saving the layout that the workspace drives.
#pragma once

#include <mfc.h>

#include <functional>
#include <vector>

#include "kitfullscreen.h"

class CKitDockManager;
class CKitMenuBar;
class CKitPopupMenu;
class COleClientItem;
class CKitToolBar;

class CKitFrameImpl {
 public:
  explicit CKitFrameImpl(CFrameWnd* pFrame);
  virtual ~CKitFrameImpl();
  CKitFrameImpl(const CKitFrameImpl&) = delete;
  CKitFrameImpl& operator=(const CKitFrameImpl&) = delete;

  void SetDockManager(CKitDockManager* pManager);
  // Border negotiation of a framework frame: the frame's border space is
  // what `manager`'s docked bars leave of the client area, and requests
  // are always granted (the bars lay themselves out).
  BOOL NegotiateBorderSpace(CKitDockManager& manager, UINT nBorderCmd, LPRECT lpRectBorder);
  // The menu bar registers itself when it is created: the frame then shows
  // no menu of its own while the bar lives.
  void SetMenuBar(CKitMenuBar* pMenuBar);
  // Full-screen mode: the program routes the command to ShowFullScreen.
  void SetFullScreenCommand(UINT nID, BOOL bShowMenu = TRUE, BOOL bTabsArea = TRUE) {
    m_fullScreenMgr.SetCommand(nID, bShowMenu, bTabsArea);
  }
  BOOL IsFullScreen() const { return m_fullScreenMgr.IsFullScreen(); }
  void ShowFullScreen() { m_fullScreenMgr.ShowFullScreen(); }
  CKitFullScreenImpl m_fullScreenMgr{this};
  CKitMenuBar* GetMenuBar() const { return m_pMenuBar; }
  void DeactivateMenu();

  // Pre-processing of input; TRUE when the message is consumed.
  BOOL ProcessKeyboard(int nKey, BOOL* pbProcessAccel = nullptr);
  BOOL ProcessMouseClick(UINT uiMsg, CPoint pt, HWND hwnd);
  BOOL ProcessMouseMove(CPoint pt);
  BOOL OnMenuChar(UINT nChar);
  static BOOL IsF1HelpKey(const MSG* pMsg);
  // The framework frames' message filter: popup-menu keys and clicks, Alt
  // alone and F10 to the menu bar (an Alt held for a click, a drag or
  // another key leaves it alone), Escape cancelling smart docking or a
  // slider's drag. kPassOn when the frame's base class should see the message.
  // bKeepAccelerators translates accelerators even while a toolbar's own
  // control has the focus.
  static constexpr int kPassOn = -1;
  int PreTranslateFrameMessage(MSG* pMsg, BOOL bKeepAccelerators);
  // Follows whether Alt is pressed alone: its first press starts it (not one
  // that closes an open menu), any other key or a mouse button ends it.
  void TrackAltAlone(const MSG& msg, BOOL bPopupOpen);
  // An accelerator's command is counted and may close an open popup or run
  // a user tool instead; nothing runs while toolbars are customized. TRUE
  // when the command was taken here (bResult then says what to return).
  BOOL PreFrameCommand(WPARAM wParam, BOOL& bResult);
  // Destroys a window's direct children but one (may be null).
  static void DestroyChildWindows(HWND hwndParent, HWND hwndKeep);

  // The View menu's bar items (status bar, toolbar, rebar): checked while
  // the dock manager's bar of that id has its own visible style; without
  // such a bar the update goes on routing. The command shows or hides the
  // bar; FALSE when there is none.
  void UpdateViewBarItem(CCmdUI* pCmdUI);
  BOOL ToggleViewBar(UINT nID);
  // Shift+F1 help: runContextHelp runs the frame's help loop with the
  // toolbars' buttons in help mode (unless help mode already runs or the
  // frame shows a preview); bInContextHelp is TRUE meanwhile.
  void EnterContextHelp(BOOL& bInContextHelp, const std::function<void()>& runContextHelp);
  // Help without a context while Shift+F1 help runs starts it again (TRUE);
  // FALSE: the frame's base gives the window's help.
  static BOOL IsContextHelpRequest(DWORD_PTR dwData, BOOL bInContextHelp) {
    return dwData == 0 && bInContextHelp;
  }

  // The item of the frame's active view's document that is active in
  // place (null at the first missing link).
  static COleClientItem* GetInPlaceActiveItem(CFrameWnd* pFrame);
  // After the frame's menu was brought up to date: while the menu bar shows,
  // the frame keeps no menu of its own, unless an item active in place has
  // its window (its server's merged menu, hMenuAlt, is then the frame's).
  void AfterFrameMenuUpdate(HMENU hMenuAlt, COleClientItem* pInPlaceItem);

  BOOL OnShowPopupMenu(CKitPopupMenu* pMenuPopup, CFrameWnd* pWndFrame);
  // Shared by the framework frames: the accessibility event of a popup that
  // opens; at close, its event, the active popup forgotten and the dock
  // manager told.
  static void NotifyPopupMenuShown(CKitPopupMenu* pMenuPopup);
  void OnClosePopupMenu(CKitPopupMenu* pMenuPopup);

  // State, called by the frames and the workspace.
  BOOL OnLoadFrame();
  void LoadStateOnLoad();
  void RestorePosition(CREATESTRUCT& cs);
  void StoreWindowPlacement();
  void OnCloseFrame();
  void LoadDockState(LPCTSTR lpszProfileName);
  void SaveDockState(LPCTSTR lpszProfileName);
  // The platform frame's own dock state as the workspace loaded it: the
  // framework's layout is the dock manager's, applied whatever that state
  // holds; a frame may refuse a state it does not accept.
  void SetDockState(const CDockState& state);
  virtual BOOL IsDockStateValid(const CDockState& state);

  // User-defined toolbars: ids from the application's range (both -1: off).
  void InitUserToolbars(LPCTSTR lpszRegEntry, UINT uiUserToolbarFirst, UINT uiUserToolbarLast);
  void SetNewUserToolBarRTC(CRuntimeClass* pClass);
  BOOL IsUserDefinedToolbar(const CKitToolBar* pToolBar) const;
  CKitToolBar* GetUserToolbarByIndex(int iIndex) const;
  // A menu's items of the command range name the user-defined toolbars by
  // their order: each takes its toolbar's name, and one without a toolbar
  // goes.
  void SetupUserToolbarsMenu(CMenu& menu, UINT uiViewUserToolbarCmdFirst, UINT uiViewUserToolbarCmdLast);
  // The lowest id of the range no bar of the list has; 0 when none is free.
  static UINT GetFreeCtrlBarID(UINT uiFirstID, UINT uiLastID, const CObList& lstCtrlBars);
  // A new floating toolbar (the answer to the customize sheet's request);
  // null, after telling the user the limit, when no id is free.
  CKitToolBar* CreateNewToolBar(LPCTSTR lpszName);
  BOOL DeleteToolBar(CKitToolBar* pToolBar);
  void LoadUserToolbars();
  void SaveUserToolbars(BOOL bFrameBarsOnly = FALSE);
  // Toolbars torn off popup menus, kept in the registry. The list owns what
  // it holds: a listed bar never deletes itself, and the list deletes it
  // when the frame goes, when loading replaces the list, or when a tear-off
  // is refused or cancelled. A bar leaves the list before it is deleted, so
  // no entry outlives its bar. RemoveTearOffToolbar answers whether the bar
  // was listed (its owner is then the caller).
  void AddTearOffToolbar(CKitToolBar* pToolBar);
  BOOL RemoveTearOffToolbar(CKitToolBar* pToolBar);
  void LoadTearOffMenus();
  void SaveTearOffMenus(BOOL bFrameBarsOnly = FALSE);
  // The registry base of the torn-off toolbars.
  static CString GetTearOffBase();

  // One item of a toolbar's "Add or Remove Buttons" list.
  struct AddRemoveItem {
    UINT nID;        // the command; kNoCommand for a button without one
    int iImage;
    CString strText;
    BOOL bUserImage;
    int nIndex;      // the button's place on the toolbar (kResetIndex: the reset entry)
    BOOL bPresent;   // on the toolbar now
    BOOL bSeparator;
  };
  static constexpr UINT kNoCommand = static_cast<UINT>(-20);
  static constexpr int kResetIndex = 17016;
  // The command's name in the list: by default the tooltip part of its
  // string, else its prompt.
  using CommandNamer = std::function<CString(UINT)>;
  static CString DefaultCommandName(UINT uiCmd);
  // The toolbar's current buttons as present items, the buttons of its reset
  // list that were removed inserted at their places as absent ones, a
  // separator after them and the reset entry last.
  static std::vector<AddRemoveItem> ListAddRemoveButtons(const CKitToolBar* pToolBar,
                                                         const CommandNamer& name = DefaultCommandName);
  // The toolbar whose buttons the list shows: the one target the customize
  // menu items work on.
  static BOOL SetCustomizeTarget(CWnd* pToolBar);
  static CWnd* GetCustomizeTarget();
  // Whether the popup is a toolbar's list under the chevron's Add or Remove
  // Buttons item; the popup's items are then replaced by the toolbar's
  // buttons as check items, the frame's hook adds the removed ones, and the
  // Reset Toolbar entry ends the list.
  static BOOL IsAddRemoveButtonsPopup(CKitPopupMenu* pMenuPopup);
  void FillAddRemoveButtonsMenu(CKitPopupMenu* pMenuPopup);
  // The frame's hook; FALSE for a frame without one.
  BOOL CallShowAddRemoveButtonsHook(CKitPopupMenu* pMenuPopup, UINT uiToolbarID);
  // The removed buttons of the customize target, inserted at their places
  // in the reset list (the default of the frame's hook).
  void BuildAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID);
  // The name a list item carries for a command without text of its own:
  // its text in the frame's menus, else the tooltip part of its string.
  CString GetCommandName(UINT uiCmd) const;

  // The Toolbars sub-menu: the dock manager's toolbars, the popup then
  // counted as the frame's open context menu.
  void BuildToolbarsSubmenu(CMenu* pMenu);

  UINT m_uiUserToolbarFirst = static_cast<UINT>(-1);
  UINT m_uiUserToolbarLast = static_cast<UINT>(-1);
  CObList m_listUserToolbars{10};
  CObList m_listTearOffToolbars{10};
  CString m_strControlBarRegEntry;
  CKitMenuBar* m_pMenuBar = nullptr;
  // Alt went down and nothing else did since: no other key, no mouse button.
  BOOL m_bAltAlone = FALSE;
  HMENU m_hDefaultMenu = nullptr;
  CFrameWnd* m_pFrame;
  CKitDockManager* m_pDockManager = nullptr;
  UINT m_nIDDefaultResource = 0;
  CRuntimeClass* m_pUserToolbarRTC;
};

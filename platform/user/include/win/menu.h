// Menus and accelerator tables.
//
// A menu handle names a menu of the process: a menu bar (CreateMenu) or a
// popup (CreatePopupMenu), with items that carry a command id or a sub-menu.
// Destroying a menu destroys its sub-menus; a menu set on a window with
// SetMenu goes with the window. Popups are shown by TrackPopupMenu(Ex) in a
// window of their own and run a modal loop on the calling thread until an
// item is chosen or the menu is dismissed. Item texts are UTF-8; "&" marks
// the mnemonic and a tab separates the accelerator text.
//
// Accelerator tables hold ACCEL records (<win/resource.h>); TranslateAccelerator
// turns matching key messages into WM_COMMAND (or WM_SYSCOMMAND) messages.
#pragma once
#include <win/resource.h>
#include <win/types.h>
#include <win/usermsg.h>

typedef struct tagMENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFO, *LPMENUITEMINFO;
typedef const MENUITEMINFO* LPCMENUITEMINFO;

typedef struct tagMENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
} MENUINFO, *LPMENUINFO;
typedef const MENUINFO* LPCMENUINFO;

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

typedef struct tagMENUBARINFO {
  DWORD cbSize;
  RECT rcBar;
  HMENU hMenu;
  HWND hwndMenu;
  BOOL fBarFocused : 1;
  BOOL fFocused : 1;
} MENUBARINFO, *PMENUBARINFO, *LPMENUBARINFO;

// MENUITEMINFO masks.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// MENUINFO masks and styles.
#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000
#define MNS_NOCHECK 0x80000000
#define MNS_MODELESS 0x40000000
#define MNS_DRAGDROP 0x20000000
#define MNS_AUTODISMISS 0x10000000
#define MNS_NOTIFYBYPOS 0x08000000
#define MNS_CHECKORBMP 0x04000000

// Item bitmaps that the platform draws.
#define HBMMENU_CALLBACK ((HBITMAP)(LONG_PTR)-1)
#define HBMMENU_SYSTEM ((HBITMAP)1)
#define HBMMENU_MBAR_RESTORE ((HBITMAP)2)
#define HBMMENU_MBAR_MINIMIZE ((HBITMAP)3)
#define HBMMENU_MBAR_CLOSE ((HBITMAP)5)
#define HBMMENU_MBAR_CLOSE_D ((HBITMAP)6)
#define HBMMENU_MBAR_MINIMIZE_D ((HBITMAP)7)
#define HBMMENU_POPUP_CLOSE ((HBITMAP)8)
#define HBMMENU_POPUP_RESTORE ((HBITMAP)9)
#define HBMMENU_POPUP_MAXIMIZE ((HBITMAP)10)
#define HBMMENU_POPUP_MINIMIZE ((HBITMAP)11)

// TrackPopupMenu(Ex) flags.
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100
#define TPM_RECURSE 0x0001
#define TPM_HORPOSANIMATION 0x0400
#define TPM_HORNEGANIMATION 0x0800
#define TPM_VERPOSANIMATION 0x1000
#define TPM_VERNEGANIMATION 0x2000
#define TPM_NOANIMATION 0x4000
#define TPM_LAYOUTRTL 0x8000

// WM_MENUCHAR answers (high word).
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// GetMenuDefaultItem.
#define GMDI_USEDISABLED 0x0001
#define GMDI_GOINTOPOPUPS 0x0002

// The class of the popup menu window.
#define NV_MENU_CLASS "#32768"

extern "C" {

// Menu handles.
NVAPI HMENU WINAPI CreateMenu();
NVAPI HMENU WINAPI CreatePopupMenu();
NVAPI BOOL WINAPI DestroyMenu(HMENU hMenu);
NVAPI BOOL WINAPI IsMenu(HMENU hMenu);
NVAPI HMENU WINAPI LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
// Builds a menu from a MENU or MENUEX template (the resource layouts).
NVAPI HMENU WINAPI LoadMenuIndirect(const void* lpMenuTemplate);

// Items.
NVAPI BOOL WINAPI AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
NVAPI BOOL WINAPI InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
NVAPI BOOL WINAPI ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
NVAPI BOOL WINAPI InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi);
NVAPI BOOL WINAPI GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii);
NVAPI BOOL WINAPI SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii);
NVAPI BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
NVAPI BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
NVAPI int WINAPI GetMenuItemCount(HMENU hMenu);
NVAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
NVAPI HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
NVAPI UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
NVAPI int WINAPI GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
NVAPI DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
NVAPI BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
NVAPI BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
NVAPI BOOL WINAPI HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);
NVAPI UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
NVAPI BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
NVAPI BOOL WINAPI SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked,
                                     HBITMAP hBitmapChecked);
NVAPI LONG WINAPI GetMenuCheckMarkDimensions();
NVAPI BOOL WINAPI GetMenuInfo(HMENU, LPMENUINFO);
NVAPI BOOL WINAPI SetMenuInfo(HMENU, LPCMENUINFO);
NVAPI DWORD WINAPI GetMenuContextHelpId(HMENU);
NVAPI BOOL WINAPI SetMenuContextHelpId(HMENU, DWORD);

// Geometry of a shown menu (the window's menu bar or an open popup).
NVAPI BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);
NVAPI int WINAPI MenuItemFromPoint(HWND hWnd, HMENU hMenu, POINT ptScreen);
NVAPI BOOL WINAPI GetMenuBarInfo(HWND hwnd, LONG idObject, LONG idItem, PMENUBARINFO pmbi);

// The menu bar of a top-level window (GetMenu/SetMenu are with the windows).
NVAPI BOOL WINAPI DrawMenuBar(HWND hWnd);

// Popups.
NVAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
NVAPI BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
// Ends the menu loop of the calling thread (the menu closes, nothing is chosen).
NVAPI BOOL WINAPI EndMenu();

// Accelerator tables.
NVAPI HACCEL WINAPI CreateAcceleratorTable(LPACCEL paccel, int cAccel);
NVAPI BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
// Copies at most cAccelEntries records; with no buffer returns the number of records.
NVAPI int WINAPI CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
NVAPI HACCEL WINAPI LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName);
NVAPI int WINAPI TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

}  // extern "C"

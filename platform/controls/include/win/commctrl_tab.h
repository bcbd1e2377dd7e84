// The tab control ("SysTabControl32").
#pragma once
#include <win/commctrl_tree.h>

#define WC_TABCONTROL "SysTabControl32"

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
// Shares its bit with TCS_BOTTOM, so the bit alone does not tell the two apart: in the Win32
// control TCS_VERTICAL decides which is meant.
#define TCS_RIGHT 0x0002
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// A zero style names a default and cannot be tested with &: style & TCS_TABS is 0 for every style.
// Test for the absence of TCS_BUTTONS instead; TCS_SINGLELINE and TCS_RIGHTJUSTIFY work the same
// way.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

// The TCIF_ bits in mask say which of the other fields take part in a get, set or insert.
typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA, TCITEM, *LPTCITEM, TC_ITEM;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Two bits, 0x0006. A hit on the icon or the label alone sets one of them, so test with & and not
// with ==.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

typedef struct tagTCHITTESTINFO {
  POINT pt;
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

// Unsigned arithmetic wraps on purpose: TCN_SELCHANGE is 4294966745, which is -551 as a UINT, and
// so compares directly with NMHDR.code.
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#ifndef NV_NMKEY_DEFINED
#define NV_NMKEY_DEFINED
#pragma pack(push, 1)
// The packing of 1 puts flags straight after the two bytes of wVKey, with no padding. Reader and
// sender must agree on this layout, and flags may be unaligned, so copy it rather than take its
// address.
typedef struct tagNMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTCKEYDOWN;
#pragma pack(pop)
#endif

// The answer as the wrapper's type (a function, so callers may ignore it).
template <class T>
inline T NvTabResult(LRESULT r) {
  // static_cast narrows to int or BOOL and keeps small negative answers such as -1. It cannot make
  // a pointer, so a message that answers a handle needs NvTreeViewResult.
  return static_cast<T>(r);
}
#define TabCtrl_GetItemCount(hwnd) NvTabResult<int>(SendMessage((hwnd), TCM_GETITEMCOUNT, 0, 0))
#define TabCtrl_GetCurSel(hwnd) NvTabResult<int>(SendMessage((hwnd), TCM_GETCURSEL, 0, 0))
#define TabCtrl_SetCurSel(hwnd, i) NvTabResult<int>(SendMessage((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0))
#define TabCtrl_InsertItem(hwnd, i, pitem) NvTabResult<int>(SendMessage((hwnd), TCM_INSERTITEM, (WPARAM)(i), (LPARAM)(const TCITEM*)(pitem)))
#define TabCtrl_DeleteItem(hwnd, i) NvTabResult<BOOL>(SendMessage((hwnd), TCM_DELETEITEM, (WPARAM)(i), 0))
#define TabCtrl_GetItemRect(hwnd, i, prc) NvTabResult<BOOL>(SendMessage((hwnd), TCM_GETITEMRECT, (WPARAM)(i), (LPARAM)(RECT*)(prc)))
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) (void)SendMessage((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT*)(prc))
#define TabCtrl_HitTest(hwnd, pinfo) NvTabResult<int>(SendMessage((hwnd), TCM_HITTEST, 0, (LPARAM)(TCHITTESTINFO*)(pinfo)))

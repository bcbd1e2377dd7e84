// Property sheets: a tab control over pages made from dialog templates, with
// OK, Cancel, Apply and Help buttons (or none, as a child window).
#pragma once
#include <win/commctrl_tab.h>
#include <win/dialog.h>

#include <type_traits>

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
struct _PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEA* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCSTR pszTemplate;
    LPCDLGTEMPLATE pResource;
  };
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszTitle;  // text, or MAKEINTRESOURCE of a string of hInstance
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA, PROPSHEETPAGE, *LPPROPSHEETPAGE;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGE;

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800

typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCSTR pszIcon;
  };
  LPCSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEA ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA, PROPSHEETHEADER, *LPPROPSHEETHEADER;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADER;

// The sheet's callback: PSCB_PRECREATE gets the sheet's DLGTEMPLATE (its
// style may be changed, e.g. to WS_CHILD for a sheet inside another window),
// PSCB_INITIALIZED comes once the pages are in.
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE when OK pressed, FALSE for Apply
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_SETTITLE PSM_SETTITLEA

// PSM_PRESSBUTTON.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define ID_PSRESTARTWINDOWS 0x2
#define ID_APPLY_NOW 0x3021
// The id of the sheet's tab control.
#define NV_PSH_TABID 0x3020

extern "C" {

// Makes a page from a template of any module (PSP_DLGINDIRECT: an in-memory
// template). Null when the description is unusable.
NVAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
// Frees a page that was never handed to a sheet (a sheet frees its own).
NVAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: the sheet runs to its end and answers 1 when a change was applied,
// 0 when not, -1 on failure. PSH_MODELESS: answers the sheet's window.
NVAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header);

}  // extern "C"

#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA

// The answer as the wrapper's type (a function, so callers may ignore it).
template <class T>
inline T NvPropSheetResult(LRESULT r) {
  if constexpr (sizeof(T) == sizeof(LRESULT) && !std::is_integral_v<T>) return reinterpret_cast<T>(r);
  else return static_cast<T>(r);
}
#define PropSheet_SetCurSel(d, hpage, index) SendMessage((d), PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_RemovePage(d, index, hpage) SendMessage((d), PSM_REMOVEPAGE, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_AddPage(d, hpage) SendMessage((d), PSM_ADDPAGE, 0, (LPARAM)(hpage))
#define PropSheet_Changed(d, hwnd) SendMessage((d), PSM_CHANGED, (WPARAM)(hwnd), 0)
#define PropSheet_UnChanged(d, hwnd) SendMessage((d), PSM_UNCHANGED, (WPARAM)(hwnd), 0)
#define PropSheet_Apply(d) SendMessage((d), PSM_APPLY, 0, 0)
#define PropSheet_PressButton(d, i) PostMessage((d), PSM_PRESSBUTTON, (WPARAM)(i), 0)
#define PropSheet_SetTitle(d, style, title) SendMessage((d), PSM_SETTITLE, (WPARAM)(style), (LPARAM)(LPCSTR)(title))
#define PropSheet_GetTabControl(d) NvPropSheetResult<HWND>(SendMessage((d), PSM_GETTABCONTROL, 0, 0))
#define PropSheet_GetCurrentPageHwnd(d) NvPropSheetResult<HWND>(SendMessage((d), PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_IsDialogMessage(d, pmsg) NvPropSheetResult<BOOL>(SendMessage((d), PSM_ISDIALOGMESSAGE, 0, (LPARAM)(pmsg)))
#define PropSheet_PageToIndex(d, hpage) NvPropSheetResult<int>(SendMessage((d), PSM_PAGETOINDEX, 0, (LPARAM)(hpage)))
#define PropSheet_IndexToPage(d, i) NvPropSheetResult<HPROPSHEETPAGE>(SendMessage((d), PSM_INDEXTOPAGE, (WPARAM)(i), 0))

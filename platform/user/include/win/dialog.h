// Dialogs, message boxes and the sound sink.
//
// A dialog is made from a template (DLGTEMPLATE or DLGTEMPLATEEX, the layouts
// of <win/resource.h>) whose coordinates are dialog units: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical unit
// an eighth of its height. The dialog window (class "#32770" unless the
// template names one) runs the dialog procedure through DefDlgProc.
// DialogBox* runs a modal loop on the calling thread: the owner is disabled,
// messages sent by other threads and other incoming work are served, every
// message passes the thread's WH_MSGFILTER hooks (code MSGF_DIALOGBOX) first
// - the place to handle thread messages while a dialog is up - and the owner
// hears WM_ENTERIDLE whenever the queue runs dry.
#pragma once
#include <win/resource.h>
#include <win/user.h>

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The dialog class.
#define WC_DIALOG (MAKEINTATOM(0x8002))

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// MessageBox types.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// WM_HELP's lParam.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;

// What a help request asks of the help viewer (CWnd::WinHelp's nCmd).
#define HELP_CONTEXT 0x0001
#define HELP_CONTEXTPOPUP 0x0008

extern "C" {

// Dialogs. The Indirect forms read the template to its end: it must be whole.
NVAPI HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                    LPARAM dwInitParam);
NVAPI HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                            DLGPROC lpDialogFunc, LPARAM dwInitParam);
NVAPI INT_PTR WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                    LPARAM dwInitParam);
NVAPI INT_PTR WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                            DLGPROC lpDialogFunc, LPARAM dwInitParam);
NVAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
NVAPI LRESULT WINAPI DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
NVAPI BOOL WINAPI IsDialogMessage(HWND hDlg, LPMSG lpMsg);

// Controls of a dialog (GetDlgItem and GetDlgCtrlID are with the windows).
NVAPI LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
NVAPI BOOL WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
NVAPI UINT WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
NVAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
NVAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
NVAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
// Centres a pop-up window over hWndOver (its window rectangle while it is shown
// and not minimised, else the work area), kept whole on its monitor's work
// area: where a DS_CENTER dialog is made.
NVAPI void WINAPI NvCentreWindow(HWND hWnd, HWND hWndOver);
NVAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
NVAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
NVAPI HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
NVAPI HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
NVAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
// Base units of the system font: width in the low word, height in the high word.
NVAPI LONG WINAPI GetDialogBaseUnits();

// Message boxes: the button pressed (IDOK ...), 0 when the box could not be shown.
NVAPI int WINAPI MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
NVAPI int WINAPI MessageBoxEx(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId);
NVAPI BOOL WINAPI MessageBeep(UINT uType);

// Tests answer message boxes instead of showing them, through an answerer
// the test library installs (<win/dialogtest.h>).
typedef int(CALLBACK* NVMSGBOXANSWERER)(void* ctx, HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// What a modal dialog tells the hook tests install through the test library
// (<win/dialogtest.h>): the dialog once its loop first has nothing else to do.
// The template name is what DialogBoxParam was given (an ordinal or a
// string), NULL for an in-memory template.
typedef struct {
  HWND hDlg;
  HINSTANCE hInstance;
  LPCSTR lpTemplateName;
} NvModalDialog;
typedef void(CALLBACK* NVMODALDIALOGHOOK)(void* ctx, const NvModalDialog* dialog);
// Modal loops run outside DialogBox* (a framework's own loop over a dialog
// made by CreateDialog*) report their dialog here once, when the loop first
// has nothing else to do, so that the installed hook drives them as well.
NVAPI void WINAPI NvNotifyModalDialog(const NvModalDialog* dialog);

// The sound sink: MessageBeep, and Beep and PlaySound where the platform has
// them, report here. Silent when no sink is installed; tests install one
// through the test library (<win/dialogtest.h>).
#define NV_SOUND_MESSAGEBEEP 1
#define NV_SOUND_BEEP 2
#define NV_SOUND_PLAYSOUND 3
typedef struct {
  UINT kind;        // NV_SOUND_*
  UINT type;        // MessageBeep's type; PlaySound's flags
  DWORD frequency;  // Beep
  DWORD duration;   // Beep, milliseconds
  LPCSTR name;      // PlaySound's sound name or file (may be NULL)
} NvSoundEvent;
typedef void(CALLBACK* NVSOUNDSINK)(void* ctx, const NvSoundEvent* sound);
NVAPI void WINAPI NvPlaySoundEvent(const NvSoundEvent* sound);

}  // extern "C"

// Inline helpers that are macros on the original platform.
inline HWND CreateDialog(HINSTANCE hInstance, LPCSTR lpName, HWND hWndParent, DLGPROC lpDialogFunc) {
  return CreateDialogParam(hInstance, lpName, hWndParent, lpDialogFunc, 0);
}
inline HWND CreateDialogIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                 DLGPROC lpDialogFunc) {
  return CreateDialogIndirectParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}
inline INT_PTR DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  return DialogBoxParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                 DLGPROC lpDialogFunc) {
  return DialogBoxIndirectParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}

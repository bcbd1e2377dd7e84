// Windows, message queues, timers, painting, input, focus and activation,
// system metrics and colours, monitors.
//
// Every thread that calls these functions gets a message queue of its own.
// Windows belong to the thread that created them; a message sent to a window
// of another thread is run on that thread, inside whatever loop or message
// wait it sits in. Window handles are 32-bit values unique in the session.
// Text is UTF-8.
#pragma once
#include <win/types.h>
#include <win/gdi.h>
#include <win/styles.h>
#include <win/usermsg.h>

// ---------------------------------------------------------------- callbacks
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The same shape serves a timer with a window and one without. The third argument is the timer's
// id, which a callback shared by several timers needs to tell them apart, and the last is the tick
// count.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE stops the enumeration, so a callback that has to see the remaining windows must
// return TRUE even when it skips one.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// A negative code is not for the hook to interpret: it hands the arguments on through
// CallNextHookEx and returns that result. What a non-negative code means, and what lParam points
// to, depends on the hook type given to SetWindowsHookEx.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Receives the result of SendMessageCallback. The ULONG_PTR is the dwData of that call, which lets
// one callback match an answer to its request.
typedef void(CALLBACK* SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);
typedef BOOL(CALLBACK* PROPENUMPROC)(HWND, LPCSTR, HANDLE);
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);
// dwUser is the value given to timeSetEvent. This type applies when the timer was set with
// TIME_CALLBACK_FUNCTION; with the two event flags the same parameter carries an event handle
// instead.
typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// ---------------------------------------------------------------- structures
typedef struct tagMSG {
  // Null for a message posted to the thread rather than to a window. DispatchMessage has no window
  // procedure to call for it, so the loop must look for such messages itself.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // A millisecond tick count that wraps. Compare two times by unsigned subtraction: 0x00000010 -
  // 0xFFFFFFF0 gives 0x20, or 32 ms, where a plain "less than" would put the later message first.
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *LPWNDCLASS;

typedef struct tagWNDCLASSEX {
  // Set to sizeof(WNDCLASSEX) before the structure is passed. Beyond this field and hIconSm the
  // members match WNDCLASS in name and order, so a change to one structure concerns the other too.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEX, *PWNDCLASSEX, *LPWNDCLASSEX;

typedef struct tagCREATESTRUCT {
  // The lpParam of CreateWindowEx arrives here. A window procedure reads it in WM_NCCREATE or
  // WM_CREATE to attach its object before the first ordinary message.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Size and position stand in the reverse of CreateWindowEx's argument order (cy, cx, y, x). A
  // positional initialiser written in call order would swap width with height and x with y.
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  // Ignored when flags holds SWP_NOZORDER, just as x and y are with SWP_NOMOVE and cx and cy with
  // SWP_NOSIZE. A WM_WINDOWPOSCHANGING handler that wants to change such a value must clear the
  // matching flag as well.
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  // Used in both directions by WM_NCCALCSIZE when its wParam is TRUE. On entry the rectangles are
  // the new window, the old window and the old client area; on return the first must hold the new
  // client area.
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  // The track sizes limit dragging of the frame and are window sizes, not client sizes. A minimum
  // client size has to go through AdjustWindowRectEx first.
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagPAINTSTRUCT {
  // BeginPaint fills the structure and EndPaint needs the same one back to release this DC. Do not
  // pass this DC to ReleaseDC.
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWINDOWPLACEMENT {
  // Must hold sizeof(WINDOWPLACEMENT) before both the get and the set call.
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  // The restored rectangle, kept even while the window is minimised or maximised. That makes it
  // the one to save between runs, where GetWindowRect would give the size of the current state.
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  // Size in bytes of the block at lpData. The receiver of WM_COPYDATA may read the block just
  // while it handles the message and must copy what it wants to keep; pointers inside the block
  // mean nothing in another process.
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

typedef struct tagMOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT, *PMOUSEHOOKSTRUCT;

typedef struct tagMOUSEHOOKSTRUCTEX {
  // The plain structure comes first, so a pointer to the extended form can also be read as a
  // MOUSEHOOKSTRUCT.
  MOUSEHOOKSTRUCT base;
  DWORD mouseData;
} MOUSEHOOKSTRUCTEX, *LPMOUSEHOOKSTRUCTEX;

typedef struct tagCWPSTRUCT {
  // The members run in the reverse of the window procedure's argument order (lParam first, hwnd
  // last). Fill and read them by name.
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;

typedef struct tagCWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
} CWPRETSTRUCT, *PCWPRETSTRUCT, *LPCWPRETSTRUCT;

typedef struct tagCBT_CREATEWND {
  LPCREATESTRUCT lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWND, *LPCBT_CREATEWND;

typedef struct tagMONITORINFO {
  // Tells GetMonitorInfo which of the two structures the caller passed. MONITORINFOEX begins with
  // the same four members, so a pointer to it can be cast to LPMONITORINFO with cbSize set to the
  // larger size.
  DWORD cbSize;
  RECT rcMonitor;
  // The part of rcMonitor left free by bars of the desktop, in screen coordinates. On a monitor to
  // the left of the primary one its left edge is negative.
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

#define CCHDEVICENAME 32
typedef struct tagMONITORINFOEX {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  CHAR szDevice[CCHDEVICENAME];
} MONITORINFOEX, *LPMONITORINFOEX;

typedef struct tagNONCLIENTMETRICS {
  // Set to the structure's size before SPI_GETNONCLIENTMETRICS. To change one value, read the
  // whole structure, alter the field and write it back, because the set call takes all the
  // members.
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
} NONCLIENTMETRICS, *PNONCLIENTMETRICS, *LPNONCLIENTMETRICS;

typedef struct tagICONMETRICS {
  UINT cbSize;
  int iHorzSpacing;
  int iVertSpacing;
  int iTitleWrap;
  LOGFONT lfFont;
} ICONMETRICS, *PICONMETRICS, *LPICONMETRICS;

typedef struct tagANIMATIONINFO {
  UINT cbSize;
  int iMinAnimate;
} ANIMATIONINFO, *LPANIMATIONINFO;

typedef struct tagHIGHCONTRAST {
  UINT cbSize;
  DWORD dwFlags;
  LPSTR lpszDefaultScheme;
} HIGHCONTRAST, *LPHIGHCONTRAST;

typedef struct tagGUITHREADINFO {
  // Set before GetGUIThreadInfo is called. The window members are null where the thread has no
  // such window, so a caller checks them one by one even after success.
  DWORD cbSize;
  DWORD flags;
  HWND hwndActive;
  HWND hwndFocus;
  HWND hwndCapture;
  HWND hwndMenuOwner;
  HWND hwndMoveSize;
  HWND hwndCaret;
  RECT rcCaret;
} GUITHREADINFO, *PGUITHREADINFO, *LPGUITHREADINFO;

typedef struct tagCURSORINFO {
  DWORD cbSize;
  DWORD flags;
  HCURSOR hCursor;
  POINT ptScreenPos;
} CURSORINFO, *PCURSORINFO, *LPCURSORINFO;

typedef struct tagTIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

// Input injection (SendInput).
typedef struct tagMOUSEINPUT {
  // A relative movement, or a position when dwFlags holds MOUSEEVENTF_ABSOLUTE. Absolute positions
  // are not pixels: 0 to 65535 spans the screen, so the middle is about 32768 whatever the
  // resolution.
  LONG dx;
  LONG dy;
  // Carries the wheel movement for MOUSEEVENTF_WHEEL. The field is unsigned while the movement has
  // a sign, so -120 is stored as 0xFF88 in the low word or 0xFFFFFF88 in full.
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MOUSEINPUT, *PMOUSEINPUT, *LPMOUSEINPUT;

typedef struct tagKEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KEYBDINPUT, *PKEYBDINPUT, *LPKEYBDINPUT;

typedef struct tagINPUT {
  // Selects the live member of the union: INPUT_MOUSE for mi, INPUT_KEYBOARD for ki. The members
  // overlap, so filling one and naming the other makes its fields read as unrelated data.
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
} INPUT, *PINPUT, *LPINPUT;

// ---------------------------------------------------------------- constants
// Window styles, extended styles and virtual keys are in <win/styles.h>.

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this style the second press of a double click arrives as an ordinary button-down
// message, and the class gets no WM_LBUTTONDBLCLK.
#define CS_DBLCLKS 0x0008
// The window keeps one DC for its lifetime, so fonts, colours and modes selected into it stay from
// one paint to the next. Code that expects a fresh DC from GetDC must not rely on defaults here.
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// CreateWindow.
#define CW_USEDEFAULT ((int)0x80000000)
// Null has several readings in this group: HWND_DESKTOP as a parent or coordinate space, HWND_TOP
// as an insert-after position. The parameter decides which one applies.
#define HWND_DESKTOP ((HWND)0)
// The negative handles are cast through LONG_PTR so that the sign extends to pointer width.
// Compare with these constants, not with a 32-bit value such as 0xFFFFFFFD.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// Window and class longs. Slots that hold pointers are pointer-sized.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// The GWLP_ names have the same indexes as their GWL_ partners; what differs is the function.
// GetWindowLong returns a LONG, so a pointer such as the window procedure has to be read and
// written with the Ptr functions.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
// A word-sized value: read the class atom with GetClassWord.
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCLP_WNDPROC (-24)
#define GCLP_HICONSM (-34)
// Dialog window longs (dialog classes reserve DLGWINDOWEXTRA bytes).
#define DWLP_MSGRESULT 0
// The offsets leave eight bytes for each slot, enough for a 64-bit pointer: result at 0, procedure
// at 8, user value at 16. Use the names, since the 4-byte spacing of 32-bit code would land inside
// a slot.
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
// The three slots end at byte 24, which leaves 6 of the 30 bytes. A class of its own that runs
// through DefDlgProc sets cbWndExtra to at least this value and puts its extra data after it.
#define DLGWINDOWEXTRA 30

// GetWindow / GetAncestor.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
// GA_ROOT follows parents up to the top-level window; this one goes on through owners. For a
// control in an owned dialog the first gives the dialog, the second the main window.
#define GA_ROOTOWNER 3

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
// The highest command number, not a command to maximise: it equals SW_FORCEMINIMIZE, while
// SW_MAXIMIZE is 3.
#define SW_MAX 11
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
#define WPF_ASYNCWINDOWPLACEMENT 0x0004

// SetWindowPos.
#define SWP_NOSIZE 0x0001
// The NO flags switch parts of the call off, so with flags 0 the window is moved, sized, restacked
// and activated. A pure move is SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE: 0x0001 | 0x0004 |
// 0x0010 = 0x0015.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Makes the window recalculate its frame although its size stays the same. Needed after
// SetWindowLong changes a border or caption style, which otherwise leaves the old client area in
// place.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
// Set by the platform in WM_WINDOWPOSCHANGED when the state (minimized,
// maximized, restored) changed.
#define SWP_STATECHANGED 0x8000

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// The PM_QS masks sit in the high word of wRemoveMsg, clear of PM_REMOVE and PM_NOYIELD in the low
// word, so one argument carries both. The QS_ names are expanded where the macro is used and must
// be defined there.
#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

// SendMessageTimeout.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020

// InSendMessageEx.
#define ISMEX_NOSEND 0x00000000
// A sender is still blocked when ISMEX_SEND is set and ISMEX_REPLIED is not: test (flags &
// (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND. ISMEX_NOSEND is 0 and cannot be tested with a mask.
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED 0x00000008

// RedrawWindow.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
// The opposite of RDW_INVALIDATE. The flags come in such pairs, with INTERNALPAINT, ERASE and
// FRAME each having a NO form, and a call uses one side of a pair.
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
// Sends the pending paint before RedrawWindow returns, so the window procedure is entered during
// the call. Without it or RDW_ERASENOW the area is marked and painted when the message loop gets
// to it.
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// GetDCEx.
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_EXCLUDEUPDATE 0x00000100L
#define DCX_INTERSECTUPDATE 0x00000200L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L

// ScrollWindowEx.
#define SW_SCROLLCHILDREN 0x0001
// These ScrollWindowEx flags share the SW_ prefix and some numbers with the ShowWindow commands:
// 0x0002 is also SW_SHOWMINIMIZED. The compiler accepts one in place of the other, so check which
// function a constant goes to.
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

// Layered windows.
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002
#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004

// TrackMouseEvent.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
// Combined with TME_HOVER or TME_LEAVE to withdraw that request; alone it does not say what to
// cancel.
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

// Hooks.
#define WH_MIN (-1)
// The lowest hook number is negative, so it needs an offset before it can index a table: id -
// WH_MIN maps -1 to 0 and 14 to 15, which takes 16 slots.
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define WH_MAX 14
#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
#define HC_NOREMOVE 3
#define HC_NOREM HC_NOREMOVE
#define HC_SYSMODALON 4
#define HC_SYSMODALOFF 5
#define HCBT_MOVESIZE 0
// For the HCBT codes a hook decides by its result: nonzero refuses the operation, zero lets it go
// on. HCBT_CREATEWND passes a CBT_CREATEWND, whose lpcs the hook may alter before the window gets
// its size.
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_MAX 8
#define MSGF_USER 4096

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
// The FIXEDFRAME and SIZEFRAME names are aliases with the same index as DLGFRAME and FRAME. A
// switch that lists both names of a pair does not compile.
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_SECURE 44
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINSPACING 47
#define SM_CYMINSPACING 48
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_ARRANGE 56
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_SLOWMACHINE 73
#define SM_MIDEASTENABLED 74
#define SM_MOUSEWHEELPRESENT 75
// Left edge of the rectangle around all monitors; SM_CXSCREEN measures the primary one alone. With
// a 1280-pixel monitor to the left of the primary this is -1280, so a negative window position can
// be perfectly visible.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_IMMENABLED 82
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_TABLETPC 86
#define SM_MEDIACENTER 87
#define SM_REMOTESESSION 0x1000
// Greater than the metric indexes above except SM_REMOTESESSION, whose 0x1000 is 4096. A table of
// this many entries cannot be indexed with that one.
#define NV_SM_COUNT 100

// SystemParametersInfo.
#define SPI_GETBEEP 0x0001
#define SPI_GETMOUSE 0x0003
#define SPI_GETBORDER 0x0005
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_ICONHORIZONTALSPACING 0x000D
#define SPI_GETSCREENSAVETIMEOUT 0x000E
#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_SETDESKWALLPAPER 0x0014
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_ICONVERTICALSPACING 0x0018
#define SPI_GETICONTITLEWRAP 0x0019
#define SPI_GETMENUDROPALIGNMENT 0x001B
#define SPI_SETDOUBLECLKWIDTH 0x001D
#define SPI_SETDOUBLECLKHEIGHT 0x001E
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_SETDOUBLECLICKTIME 0x0020
#define SPI_SETDRAGFULLWINDOWS 0x0025
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_SETNONCLIENTMETRICS 0x002A
#define SPI_GETICONMETRICS 0x002D
// Here the set action has the lower number (0x002F, get 0x0030), while for SPI_GETNONCLIENTMETRICS
// the get action has it (0x0029, set 0x002A). A partner cannot be worked out by adding one.
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_SETHIGHCONTRAST 0x0043
#define SPI_GETKEYBOARDPREF 0x0044
#define SPI_GETSCREENREADER 0x0046
#define SPI_GETANIMATION 0x0048
#define SPI_SETANIMATION 0x0049
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_GETSHOWSOUNDS 0x0038
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_SETMOUSEHOVERWIDTH 0x0063
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_SETMOUSEHOVERHEIGHT 0x0065
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_SETMOUSEHOVERTIME 0x0067
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_SETWHEELSCROLLLINES 0x0069
#define SPI_GETMENUSHOWDELAY 0x006A
#define SPI_GETSHOWIMEUI 0x006E
#define SPI_GETMOUSESPEED 0x0070
#define SPI_GETSCREENSAVERRUNNING 0x0072
#define SPI_GETDESKWALLPAPER 0x0073
#define SPI_GETACTIVEWINDOWTRACKING 0x1000
#define SPI_GETMENUANIMATION 0x1002
#define SPI_SETMENUANIMATION 0x1003
#define SPI_GETCOMBOBOXANIMATION 0x1004
#define SPI_GETLISTBOXSMOOTHSCROLLING 0x1006
#define SPI_GETGRADIENTCAPTIONS 0x1008
#define SPI_GETKEYBOARDCUES 0x100A
#define SPI_GETMENUUNDERLINES SPI_GETKEYBOARDCUES
#define SPI_SETKEYBOARDCUES 0x100B
#define SPI_GETHOTTRACKING 0x100E
#define SPI_GETMENUFADE 0x1012
#define SPI_SETMENUFADE 0x1013
#define SPI_GETSELECTIONFADE 0x1014
#define SPI_GETTOOLTIPANIMATION 0x1016
#define SPI_GETTOOLTIPFADE 0x1018
#define SPI_GETCURSORSHADOW 0x101A
#define SPI_GETFLATMENU 0x1022
#define SPI_SETFLATMENU 0x1023
#define SPI_GETDROPSHADOW 0x1024
#define SPI_SETDROPSHADOW 0x1025
#define SPI_GETUIEFFECTS 0x103E
#define SPI_GETFOREGROUNDLOCKTIMEOUT 0x2000
#define SPI_GETCARETWIDTH 0x2006
#define SPI_GETFONTSMOOTHINGTYPE 0x200A
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDWININICHANGE 0x0002
#define SPIF_SENDCHANGE SPIF_SENDWININICHANGE
#define HCF_HIGHCONTRASTON 0x00000001

// Monitors.
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
// Gives a monitor even when the point, rectangle or window lies off the screen, whereas
// MONITOR_DEFAULTTONULL gives null then. It suits placing a window whose saved position is on a
// monitor that has gone.
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

// Standard cursors and icons (MAKEINTRESOURCE numbers).
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// Tells a number packed by MAKEINTRESOURCE from a real string pointer: 32512 is 0x7F00 and leaves
// 0 after the shift. Test this before reading a name, since a packed number must not be
// dereferenced. Null passes the test too.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)
// The same number as IDC_ARROW. Icons and cursors are separate resource types, so what is loaded
// depends on whether LoadIcon or LoadCursor gets it.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
#define OBM_CHECK 32760

// SendInput.
#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_ABSOLUTE 0x8000
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002

// MapVirtualKey.
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// GetQueueStatus and the wake masks are in <win/sync.h> (QS_*).

// Timers.
#define USER_TIMER_MINIMUM 0x0000000A
// The largest positive 32-bit value, 2147483647 ms or a little under 25 days.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
// With either event flag the fptc argument of timeSetEvent is taken as an event handle to set or
// pulse. TIME_CALLBACK_FUNCTION and TIME_ONESHOT are 0, so they are recognised by the absence of
// the other bits.
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020
#define TIME_KILL_SYNCHRONOUS 0x0100

// DrawCaption.
#define DC_ACTIVE 0x0001
#define DC_SMALLCAP 0x0002
#define DC_ICON 0x0004
#define DC_TEXT 0x0008
#define DC_INBUTTON 0x0010
#define DC_GRADIENT 0x0020
#define DC_BUTTONS 0x1000

// Miscellaneous.
#define CURSOR_SHOWING 0x00000001
#define GUI_CARETBLINKING 0x00000001
#define GUI_INMOVESIZE 0x00000002
#define GUI_INMENUMODE 0x00000004
#define GUI_SYSTEMMENUMODE 0x00000008
#define GUI_POPUPMENUMODE 0x00000010

// ---------------------------------------------------------------- functions
extern "C" {

// Message queue.
NVAPI BOOL WINAPI GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Returns at once whether or not a message was found, so a loop built on it alone spins; pair it
// with WaitMessage. PM_REMOVE does not take WM_PAINT away: it returns until the window's update
// region is validated.
NVAPI BOOL WINAPI PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
NVAPI BOOL WINAPI WaitMessage();
// Returns before the message is handled, so a pointer in wParam or lParam must outlive the call
// and the receiver has to know who frees it. FALSE means the message was not queued, and the
// sender still owns such a block.
NVAPI BOOL WINAPI PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The message has no window. A modal loop that takes it cannot dispatch it anywhere, so a thread
// that also shows dialogs catches it in a WH_MSGFILTER hook.
NVAPI BOOL WINAPI PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Does not end anything itself: it makes a later GetMessage return zero, with the exit code in
// wParam of WM_QUIT. Messages already in the queue are still delivered first.
NVAPI void WINAPI PostQuitMessage(int nExitCode);
// Waits for the result. For a window of another thread that thread must reach its loop or a
// message wait, so sending while holding a lock that it needs stops both. Messages from other
// threads can be run here during the wait.
NVAPI LRESULT WINAPI SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value reports whether the call succeeded and the window's answer goes to lpdwResult.
// The two are kept apart because 0 is also a valid answer.
NVAPI LRESULT WINAPI SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                        UINT uTimeout, PDWORD_PTR lpdwResult);
NVAPI BOOL WINAPI SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
NVAPI BOOL WINAPI SendMessageCallback(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                      SENDASYNCPROC lpResultCallBack, ULONG_PTR dwData);
NVAPI BOOL WINAPI ReplyMessage(LRESULT lResult);
NVAPI BOOL WINAPI InSendMessage();
NVAPI DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
// Called before DispatchMessage in a loop: it leaves the key message as it is and posts the
// WM_CHAR that belongs to it. A loop without this call delivers keys but no characters.
NVAPI BOOL WINAPI TranslateMessage(const MSG* lpMsg);
NVAPI LRESULT WINAPI DispatchMessage(const MSG* lpMsg);
// Both coordinates are packed in the result and can be negative on a second monitor. Unpack them
// with MAKEPOINTS, which keeps the sign, not with LOWORD and HIWORD alone.
NVAPI DWORD WINAPI GetMessagePos();
NVAPI LONG WINAPI GetMessageTime();
NVAPI LPARAM WINAPI GetMessageExtraInfo();
NVAPI UINT WINAPI RegisterWindowMessage(LPCSTR lpString);
NVAPI DWORD WINAPI GetQueueStatus(UINT flags);
NVAPI BOOL WINAPI GetInputState();
NVAPI BOOL WINAPI CallMsgFilter(LPMSG lpMsg, int nCode);

// Window classes.
NVAPI ATOM WINAPI RegisterClass(const WNDCLASS* lpWndClass);
NVAPI ATOM WINAPI RegisterClassEx(const WNDCLASSEX* lpWndClass);
NVAPI BOOL WINAPI UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
NVAPI BOOL WINAPI GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASS lpWndClass);
NVAPI BOOL WINAPI GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEX lpwcx);
NVAPI int WINAPI GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount);
NVAPI DWORD WINAPI GetClassLong(HWND hWnd, int nIndex);
NVAPI DWORD WINAPI SetClassLong(HWND hWnd, int nIndex, LONG dwNewLong);
NVAPI ULONG_PTR WINAPI GetClassLongPtr(HWND hWnd, int nIndex);
// Acts on the class, so the change reaches its existing windows as well as later ones. To subclass
// a single window use SetWindowLongPtr.
NVAPI ULONG_PTR WINAPI SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
NVAPI WORD WINAPI GetClassWord(HWND hWnd, int nIndex);

// Windows.
NVAPI HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                 int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                 LPVOID lpParam);
// To be called on the thread that created the window. The child and owned windows go too, and
// their procedures run before the call returns, so code after it must not use their handles or
// objects.
NVAPI BOOL WINAPI DestroyWindow(HWND hWnd);
NVAPI BOOL WINAPI IsWindow(HWND hWnd);
NVAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
// Gives the owner for an owned popup, not just a parent. Where the true parent is wanted, use
// GetAncestor with GA_PARENT.
NVAPI HWND WINAPI GetParent(HWND hWnd);
NVAPI HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
NVAPI HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
NVAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
NVAPI HWND WINAPI GetTopWindow(HWND hWnd);
NVAPI HWND WINAPI GetDesktopWindow();
NVAPI HWND WINAPI GetLastActivePopup(HWND hWnd);
NVAPI LONG WINAPI GetWindowLong(HWND hWnd, int nIndex);
// Returns the previous value, so 0 can be either an old value of 0 or a failure. Clear the last
// error before the call and read it afterwards to tell them apart.
NVAPI LONG WINAPI SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
NVAPI LONG_PTR WINAPI GetWindowLongPtr(HWND hWnd, int nIndex);
NVAPI LONG_PTR WINAPI SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
NVAPI WORD WINAPI GetWindowWord(HWND hWnd, int nIndex);
NVAPI WORD WINAPI SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord);
// Passes a message to the procedure that SetWindowLongPtr returned when the window was subclassed.
// Use this instead of calling the pointer directly, as the value may be a handle to a procedure.
NVAPI LRESULT WINAPI CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
NVAPI LRESULT WINAPI DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
NVAPI BOOL WINAPI SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData);
NVAPI HANDLE WINAPI GetProp(HWND hWnd, LPCSTR lpString);
NVAPI HANDLE WINAPI RemoveProp(HWND hWnd, LPCSTR lpString);
NVAPI int WINAPI EnumProps(HWND hWnd, PROPENUMPROC lpEnumFunc);
NVAPI BOOL WINAPI SetWindowText(HWND hWnd, LPCSTR lpString);
NVAPI int WINAPI GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
NVAPI int WINAPI GetWindowTextLength(HWND hWnd);
NVAPI int WINAPI InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount);
NVAPI int WINAPI GetDlgCtrlID(HWND hWnd);
NVAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
NVAPI BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
NVAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
NVAPI BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
NVAPI HWND WINAPI FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);
NVAPI HWND WINAPI FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
NVAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
NVAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
NVAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
NVAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
NVAPI BOOL WINAPI IsIconic(HWND hWnd);
NVAPI BOOL WINAPI IsZoomed(HWND hWnd);
NVAPI BOOL WINAPI IsWindowUnicode(HWND hWnd);
NVAPI HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
NVAPI HMENU WINAPI GetMenu(HWND hWnd);
// The window destroys its current menu along with itself, but a menu replaced by this call is
// detached and left to the caller, who destroys it with DestroyMenu.
NVAPI BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
NVAPI BOOL WINAPI GetGUIThreadInfo(DWORD idThread, PGUITHREADINFO pgui);

// Timers.
NVAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
NVAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
NVAPI UINT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent);
NVAPI UINT WINAPI timeKillEvent(UINT uTimerID);
NVAPI UINT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);

// Geometry.
NVAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
NVAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
NVAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
NVAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
NVAPI HDWP WINAPI BeginDeferWindowPos(int nNumWindows);
// The returned handle may differ from the one passed in and must be used for the next step. Null
// means the batch is lost: do not go on to EndDeferWindowPos with it.
NVAPI HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                                 UINT uFlags);
NVAPI BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo);
// The result tells whether the window was visible before, not whether the call worked.
NVAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
NVAPI BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow);
NVAPI BOOL WINAPI ShowOwnedPopups(HWND hWnd, BOOL fShow);
NVAPI BOOL WINAPI BringWindowToTop(HWND hWnd);
NVAPI BOOL WINAPI CloseWindow(HWND hWnd);
NVAPI BOOL WINAPI OpenIcon(HWND hWnd);
NVAPI BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
NVAPI BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
NVAPI BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
// Works from the wanted client rectangle outwards: the result is the window rectangle, whose top
// left can be negative. Size the window by right - left and bottom - top, not by right and bottom.
NVAPI BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
NVAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
NVAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A RECT can be converted as two points with cPoints 2. A null window stands for the screen, so
// the function covers both ClientToScreen and ScreenToClient for whole arrays.
NVAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
NVAPI HWND WINAPI WindowFromPoint(POINT Point);
NVAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
NVAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
NVAPI HWND WINAPI RealChildWindowFromPoint(HWND hwndParent, POINT ptParentClientCoords);

// Painting.
NVAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
NVAPI BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
NVAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
NVAPI BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn);
NVAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
NVAPI int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
NVAPI int WINAPI ExcludeUpdateRgn(HDC hDC, HWND hWnd);
NVAPI BOOL WINAPI UpdateWindow(HWND hWnd);
NVAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Takes the update region and validates it, which is what stops further WM_PAINT messages. A
// WM_PAINT handler must call it, or validate in another way, even when there is nothing to draw.
NVAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
NVAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
NVAPI HDC WINAPI GetDC(HWND hWnd);
NVAPI HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
NVAPI HDC WINAPI GetWindowDC(HWND hWnd);
// Matches GetDC, GetDCEx and GetWindowDC; a DC from BeginPaint goes to EndPaint instead.
NVAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
NVAPI HWND WINAPI WindowFromDC(HDC hDC);
NVAPI BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
NVAPI int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                                HRGN hrgnUpdate, LPRECT prcUpdate, UINT flags);
NVAPI BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
                           LPRECT lprcUpdate);
// After success the region belongs to the window system, so the caller must neither change nor
// delete it. On failure it remains the caller's.
NVAPI int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
NVAPI int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn);
NVAPI BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
NVAPI BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);
NVAPI BOOL WINAPI LockWindowUpdate(HWND hWndLock);
NVAPI BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert);
NVAPI BOOL WINAPI DrawAnimatedRects(HWND hwnd, int idAni, const RECT* lprcFrom, const RECT* lprcTo);

// Non-client area.
NVAPI BOOL WINAPI DrawCaption(HWND hwnd, HDC hdc, const RECT* lprect, UINT flags);

// The caret (one per thread).
NVAPI BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
NVAPI BOOL WINAPI DestroyCaret();
NVAPI BOOL WINAPI ShowCaret(HWND hWnd);
// Hiding is counted: two calls need two calls of ShowCaret before the caret is seen again. Keep
// the calls in pairs around drawing done outside WM_PAINT.
NVAPI BOOL WINAPI HideCaret(HWND hWnd);
NVAPI BOOL WINAPI SetCaretPos(int X, int Y);
NVAPI BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
NVAPI UINT WINAPI GetCaretBlinkTime();
NVAPI BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds);

// Mouse, capture and cursors.
NVAPI HWND WINAPI SetCapture(HWND hWnd);
NVAPI BOOL WINAPI ReleaseCapture();
NVAPI HWND WINAPI GetCapture();
// A request is used up when its message is sent. A window that wants WM_MOUSELEAVE each time the
// pointer goes asks again on the next mouse move.
NVAPI BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
NVAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
NVAPI HCURSOR WINAPI GetCursor();
NVAPI HCURSOR WINAPI LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
NVAPI HICON WINAPI LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
// A bitmap resource of a module through LoadImage; with no module, a system
// bitmap (OBM_CHECK).
NVAPI HBITMAP WINAPI LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
NVAPI BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
NVAPI BOOL WINAPI SetCursorPos(int X, int Y);
// Changes a counter and returns its new value; the cursor shows while it is 0 or more. Starting
// from 0, two hides give -2, and one show then gives -1 with the cursor still hidden.
NVAPI int WINAPI ShowCursor(BOOL bShow);
NVAPI BOOL WINAPI ClipCursor(const RECT* lpRect);
NVAPI BOOL WINAPI GetClipCursor(LPRECT lpRect);
NVAPI BOOL WINAPI GetCursorInfo(PCURSORINFO pci);
NVAPI UINT WINAPI GetDoubleClickTime();
NVAPI BOOL WINAPI SetDoubleClickTime(UINT uInterval);
NVAPI BOOL WINAPI DragDetect(HWND hwnd, POINT pt);
// Returns the number of events inserted, so a result below cInputs means that some were left out.
// cbSize is sizeof(INPUT).
NVAPI UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);
NVAPI void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo);
NVAPI void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

// Keyboard.
NVAPI SHORT WINAPI GetKeyState(int nVirtKey);
NVAPI SHORT WINAPI GetAsyncKeyState(int vKey);
NVAPI BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);
NVAPI BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState);
NVAPI UINT WINAPI MapVirtualKey(UINT uCode, UINT uMapType);
NVAPI int WINAPI ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags);
// There is one layout, English (United States): every thread's layout is
// 0x04090409 and the Ex forms read the same table whatever layout they get.
typedef HANDLE HKL;
NVAPI HKL WINAPI GetKeyboardLayout(DWORD idThread);
NVAPI UINT WINAPI MapVirtualKeyEx(UINT uCode, UINT uMapType, HKL dwhkl);
NVAPI int WINAPI ToAsciiEx(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags,
                           HKL dwhkl);
NVAPI int WINAPI GetKeyNameText(LONG lParam, LPSTR lpString, int cchSize);
// Packs two values: the virtual key in the low byte and the shift state in the high byte. Both
// bytes are -1 when no key gives the character, so compare with -1 before splitting.
NVAPI SHORT WINAPI VkKeyScan(CHAR ch);

// Focus and activation.
NVAPI HWND WINAPI SetFocus(HWND hWnd);
NVAPI HWND WINAPI GetFocus();
NVAPI HWND WINAPI SetActiveWindow(HWND hWnd);
NVAPI HWND WINAPI GetActiveWindow();
NVAPI HWND WINAPI GetForegroundWindow();
NVAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);

// Hooks.
NVAPI HHOOK WINAPI SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
NVAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
NVAPI LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// System metrics, parameters, colours and monitors.
NVAPI int WINAPI GetSystemMetrics(int nIndex);
// uiAction decides what pvParam points to, for example a RECT for SPI_GETWORKAREA. The compiler
// cannot check this, and too small a buffer is written past its end.
NVAPI BOOL WINAPI SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
NVAPI HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
NVAPI HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
NVAPI HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
NVAPI BOOL WINAPI GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi);
NVAPI BOOL WINAPI EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

// Tests set system metrics, describe the monitors and read the windows'
// surfaces through the test library (<win/usertest.h>).
// The system colours changed (SetSysColors calls it): every top-level window
// hears WM_SYSCOLORCHANGE and the screen is composed again.
NVAPI void WINAPI NvUserSysColorsChanged();
// Presents everything painted so far to the display (the message loop does
// this whenever the queue runs dry).
NVAPI void WINAPI NvUserFlushSurfaces();
// SetTimer whose first WM_TIMER falls due at once: it comes at the next pass of
// the message loop that finds no sent or posted message, input or paint
// waiting; later ones every uElapse (at least USER_TIMER_MINIMUM) as SetTimer's.
// For a step that must run as soon as the thread is free without starving
// the user's input and the screen (SetTimer with 0 waits USER_TIMER_MINIMUM).
NVAPI UINT_PTR WINAPI NvSetTimerDueNow(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Makes an owned popup a floating tool window of its owner (a floating pane
// or toolbar with a caption of its own drawing), as such windows are on a
// desktop: above the owner but not above other programs' windows, hidden
// with the owner and moved by the desktop's rules. Other popups (menus,
// tips, drop-downs, markers) are shown over everything while they last.
// Called before the window is first shown. FALSE for a window that is not
// an owned popup.
NVAPI BOOL WINAPI NvSetFloatingToolWindow(HWND hWnd);

}  // extern "C"

// Inline helpers that are macros on the original platform.
inline HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  // A real function, so arguments are evaluated once and the name obeys scopes, unlike a macro.
  // The extended style is fixed at 0; call CreateWindowEx directly when one is needed.
  return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                        lpParam);
}
// Passes wCmd on unchecked, so besides GW_HWNDNEXT and GW_HWNDPREV it accepts whatever GetWindow
// does.
inline HWND GetNextWindow(HWND hWnd, UINT wCmd) { return GetWindow(hWnd, wCmd); }
// The casts to SHORT restore the sign that LOWORD and HIWORD drop. For lParam 0x0010FFF0 the low
// word 0xFFF0 becomes x = -16 and the high word gives y = 16; without the cast x would read as
// 65520.
inline POINTS MAKEPOINTS(LPARAM l) { return POINTS{(SHORT)LOWORD(l), (SHORT)HIWORD(l)}; }

// Menus and accelerators, dialogs and message boxes, the clipboard.
#include <win/menu.h>
#include <win/dialog.h>
#include <win/clipboard.h>

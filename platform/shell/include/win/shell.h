// The desktop shell: notification-area icons, starting programs and
// documents, the special folders, application bars, and the sounds Beep and
// PlaySound (MessageBeep is with the message boxes, <win/dialog.h>).
//
// Notification-area icons are kept by the platform for the whole process. In
// every display mode they are recorded (tests read them through
// <win/shelltest.h>); on an X11 display with a system tray each visible icon
// is also docked there and mouse input on it comes back as the icon's
// callback message. With no tray nothing shows and every call still succeeds.
//
// Sounds go to the process's sound sink, silent unless a test installs one:
// requests are answered as the original would answer them, but no audio
// device is used.
//
// Application bars reserve strips along the screen edges; the work area
// (SystemParametersInfo SPI_GETWORKAREA) shrinks by what they reserve.
#pragma once
#include <win/types.h>
#include <win/user.h>
#include <com/guid.h>

#include <cstddef>

// ---------------------------------------------------------------- notification-area icons
typedef struct _NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
} NOTIFYICONDATA, *PNOTIFYICONDATA;

// The older, shorter forms of the record: the first has a 64-byte tip and
// nothing after it, the second stops before guidItem, the third before
// hBalloonIcon. cbSize tells which one the caller filled.
#define NOTIFYICONDATA_V1_SIZE (offsetof(NOTIFYICONDATA, szTip) + 64)
// The size 32-bit programs gave the first form; accepted as the first form.
#define NOTIFYICONDATA_V1_SIZE_32 88
#define NOTIFYICONDATA_V2_SIZE offsetof(NOTIFYICONDATA, guidItem)
#define NOTIFYICONDATA_V3_SIZE offsetof(NOTIFYICONDATA, hBalloonIcon)

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIF_GUID 0x00000020
#define NIF_REALTIME 0x00000040
#define NIF_SHOWTIP 0x00000080

#define NIS_HIDDEN 0x00000001
#define NIS_SHAREDICON 0x00000002

#define NIIF_NONE 0x00000000
#define NIIF_INFO 0x00000001
#define NIIF_WARNING 0x00000002
#define NIIF_ERROR 0x00000003
#define NIIF_USER 0x00000004
#define NIIF_ICON_MASK 0x0000000F
#define NIIF_NOSOUND 0x00000010
#define NIIF_LARGE_ICON 0x00000020
#define NIIF_RESPECT_QUIET_TIME 0x00000080

#define NOTIFYICON_VERSION 3
#define NOTIFYICON_VERSION_4 4

// Notifications in the callback message (version 3 and later), besides the
// mouse messages.
#define NIN_SELECT (WM_USER + 0)
#define NINF_KEY 0x1
#define NIN_KEYSELECT (NIN_SELECT | NINF_KEY)
#define NIN_BALLOONSHOW (WM_USER + 2)
#define NIN_BALLOONHIDE (WM_USER + 3)
#define NIN_BALLOONTIMEOUT (WM_USER + 4)
#define NIN_BALLOONUSERCLICK (WM_USER + 5)
#define NIN_POPUPOPEN (WM_USER + 6)
#define NIN_POPUPCLOSE (WM_USER + 7)

// ---------------------------------------------------------------- file information
#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_SHELLICONSIZE 0x000000004

typedef struct _SHFILEINFO {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
} SHFILEINFO;

// ---------------------------------------------------------------- ShellExecute
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_CLASSKEY 0x00000003
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_INVOKEIDLIST 0x0000000C
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_CONNECTNETDRV 0x00000080
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_UNICODE 0x00004000
#define SEE_MASK_NO_CONSOLE 0x00008000
#define SEE_MASK_NOZONECHECKS 0x00800000
#define SEE_MASK_WAITFORINPUTIDLE 0x02000000
#define SEE_MASK_FLAG_LOG_USAGE 0x04000000

typedef struct _SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;

// ---------------------------------------------------------------- special folders
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e

#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_NO_ALIAS 0x1000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// ---------------------------------------------------------------- sound
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_APPLICATION 0x0080
#define SND_NOWAIT 0x00002000L
#define SND_ALIAS 0x00010000L
#define SND_ALIAS_ID 0x00110000L
#define SND_FILENAME 0x00020000L
#define SND_RESOURCE 0x00040004L
#define SND_SYSTEM 0x00200000L

#define sndAlias(c0, c1) (((DWORD)'S') | (((DWORD)(c0)) << 8) | (((DWORD)(c1)) << 16))
#define SND_ALIAS_SYSTEMASTERISK sndAlias('S', '*')
#define SND_ALIAS_SYSTEMQUESTION sndAlias('S', '?')
#define SND_ALIAS_SYSTEMHAND sndAlias('S', 'H')
#define SND_ALIAS_SYSTEMEXIT sndAlias('S', 'E')
#define SND_ALIAS_SYSTEMSTART sndAlias('S', 'S')
#define SND_ALIAS_SYSTEMWELCOME sndAlias('S', 'W')
#define SND_ALIAS_SYSTEMEXCLAMATION sndAlias('S', '!')
#define SND_ALIAS_SYSTEMDEFAULT sndAlias('S', 'D')


// ---------------------------------------------------------------- application bars
typedef struct _AppBarData {
  DWORD cbSize;
  HWND hWnd;
  UINT uCallbackMessage;
  UINT uEdge;
  RECT rc;
  LPARAM lParam;
} APPBARDATA, *PAPPBARDATA;

// The size of the record as 32-bit programs filled it; accepted as well.
#define APPBARDATA_V1_SIZE 36

#define ABM_NEW 0x00000000
#define ABM_REMOVE 0x00000001
#define ABM_QUERYPOS 0x00000002
#define ABM_SETPOS 0x00000003
#define ABM_GETSTATE 0x00000004
#define ABM_GETTASKBARPOS 0x00000005
#define ABM_ACTIVATE 0x00000006
#define ABM_GETAUTOHIDEBAR 0x00000007
#define ABM_SETAUTOHIDEBAR 0x00000008
#define ABM_WINDOWPOSCHANGED 0x00000009
#define ABM_SETSTATE 0x0000000a

#define ABN_STATECHANGE 0x0000000
#define ABN_POSCHANGED 0x0000001
#define ABN_FULLSCREENAPP 0x0000002
#define ABN_WINDOWARRANGE 0x0000003

#define ABS_AUTOHIDE 0x0000001
#define ABS_ALWAYSONTOP 0x0000002

#define ABE_LEFT 0
#define ABE_TOP 1
#define ABE_RIGHT 2
#define ABE_BOTTOM 3

extern "C" {

// Notification-area icons. FALSE with the last error set on a bad record
// (ERROR_INVALID_PARAMETER), an unknown window (ERROR_INVALID_WINDOW_HANDLE),
// adding an icon twice (ERROR_ALREADY_EXISTS) or changing one that is not
// there (ERROR_NOT_FOUND). The icon handle is copied: the caller may destroy
// its own after the call.
NVAPI BOOL WINAPI Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData);

// Opens a document, a folder or a URL with the desktop's handler (verbs
// "open", "edit", "explore", or none), or runs an executable directly with
// lpParameters split the way a command line is. Returns a value above 32 on
// success, else an SE_ERR_ code (or ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_BAD_FORMAT) and sets the last error.
// The file's display name and, with SHGFI_ICON, its icon (the caller's to
// destroy): a program shows the application icon, other files have none and
// the answer is 0. 0 as well for a file that does not exist.
NVAPI DWORD_PTR WINAPI SHGetFileInfo(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo,
                                     UINT uFlags);
// The full path of a file looked for in the folders of lpPath (';' or ':'
// between them), or with none in the current folder and then PATH; a name
// with a folder in it is looked at where it says. The extension is added to
// a name without one. The length copied, the size needed when the buffer is
// short, 0 (ERROR_FILE_NOT_FOUND) when there is no such file.
NVAPI DWORD WINAPI SearchPath(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength,
                              LPSTR lpBuffer, LPSTR* lpFilePart);
// A command line split into arguments: blanks separate them, double quotes
// group, backslashes escape a quote, and two quotes inside a quoted part
// give one. An empty line gives the program's path. One block from
// LocalAlloc, freed with LocalFree; null (ERROR_INVALID_PARAMETER) without
// pNumArgs.
NVAPI LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
NVAPI HINSTANCE WINAPI ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                    LPCSTR lpDirectory, INT nShowCmd);
// The same with the record; SEE_MASK_NOCLOSEPROCESS gives hProcess, a handle
// that becomes signalled when the started process ends (NULL when the
// desktop's handler opened a document). Close it with CloseHandle.
NVAPI BOOL WINAPI ShellExecuteEx(SHELLEXECUTEINFO* pExecInfo);

// Special folders, mapped to the XDG folders of the user (CSIDL_APPDATA:
// $XDG_CONFIG_HOME, CSIDL_LOCAL_APPDATA: $XDG_DATA_HOME, CSIDL_PERSONAL: the
// documents folder of user-dirs.dirs, ...). pszPath takes MAX_PATH bytes.
// S_FALSE when the folder does not exist (the path is still given), unless
// CSIDL_FLAG_CREATE made it or CSIDL_FLAG_DONT_VERIFY was given;
// E_INVALIDARG for a folder the platform does not know.
NVAPI HRESULT WINAPI SHGetFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
NVAPI BOOL WINAPI SHGetSpecialFolderPath(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

// Sounds. Every request goes to the process's sound sink (NvSetSoundSink),
// where MessageBeep reports too; nothing plays on a device. Beep fails for
// frequencies outside 37..32767 Hz. PlaySound resolves sound aliases from the
// current user's key "AppEvents\Schemes\Apps\.Default\<alias>\.Current"
// (default value: a file); a sound that cannot be found plays the default
// sound, or with SND_NODEFAULT nothing (FALSE).
NVAPI BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);
NVAPI BOOL WINAPI PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

// Application bars. The desktop keeps the bars in the order they registered
// (ABM_NEW); ABM_QUERYPOS and ABM_SETPOS trim a bar's rectangle to the work
// area the desktop had before any bar, below the bars registered earlier on
// the same edge and clear of those on the edges across; ABM_SETPOS reserves
// it. A change of a reserved strip posts ABN_POSCHANGED to the other bars,
// ABM_SETSTATE posts ABN_STATECHANGE to all. Bars whose window is gone are
// dropped at the next message. The desktop has no taskbar of its own
// (ABM_GETTASKBARPOS answers FALSE); a bar made the auto-hide bar of its
// edge reserves nothing. Records of at least APPBARDATA_V1_SIZE are taken.
NVAPI UINT_PTR WINAPI SHAppBarMessage(DWORD dwMessage, PAPPBARDATA pData);

}  // extern "C"

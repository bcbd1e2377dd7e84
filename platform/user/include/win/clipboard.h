// The clipboard, shared by the processes of the session.
//
// Data are global memory blocks (GlobalAlloc); SetClipboardData takes the
// block over, GetClipboardData hands out a block the clipboard keeps until
// its contents change. CF_BITMAP takes and gives a bitmap handle, stored as
// a DIB. Text is UTF-8 in CF_TEXT and CF_OEMTEXT, UTF-16 in CF_UNICODETEXT;
// each of the three is offered whenever one of them is on the clipboard.
// What a process puts on the clipboard reaches the others when it closes it.
// Delayed rendering (SetClipboardData with no data) asks the owner window
// with WM_RENDERFORMAT when a process wants the format.
#pragma once
#include <win/user.h>

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

extern "C" {

NVAPI BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
NVAPI BOOL WINAPI CloseClipboard();
NVAPI BOOL WINAPI EmptyClipboard();
NVAPI HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
NVAPI HANDLE WINAPI GetClipboardData(UINT uFormat);
NVAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);
NVAPI int WINAPI CountClipboardFormats();
NVAPI UINT WINAPI EnumClipboardFormats(UINT format);
NVAPI int WINAPI GetPriorityClipboardFormat(UINT* paFormatPriorityList, int cFormats);
// Registered formats share their numbers with registered window messages.
NVAPI UINT WINAPI RegisterClipboardFormat(LPCSTR lpszFormat);
NVAPI int WINAPI GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount);
NVAPI HWND WINAPI GetClipboardOwner();
NVAPI HWND WINAPI GetOpenClipboardWindow();
NVAPI DWORD WINAPI GetClipboardSequenceNumber();

}  // extern "C"

#ifdef __cplusplus
#include <string>
namespace nv {
// What a program outside the suite left on the display's own clipboard.
enum class ForeignClipboard {
  kNone,   // nothing newer than the suite's own clipboard
  kText,   // a text, newer than the suite's own clipboard
  kOther,  // something newer that is no text (or went away with its program)
};
// The display's own clipboard (the X11 CLIPBOARD selection) for text: a
// backend that has one installs it. Text the suite puts on its clipboard is
// handed to it, and text another program put there later reaches the suite
// as CF_TEXT; the suite's other formats stay among its processes.
struct ExternalClipboard {
  // This process changed the suite's clipboard: its text (UTF-8, lines ending
  // in CR LF), or null when it holds none.
  void (*publish)(void* ctx, const char* utf8) = nullptr;
  // What a program outside the suite put there after the suite's own
  // contents. With utf8, its text (UTF-8, lines ending in CR LF) with kText;
  // without, the text is not copied. With serial, a number that changes
  // whenever those contents do. Called often (a query of formats asks for
  // no text): keep it cheap, and bounded in time whatever the other program
  // does.
  ForeignClipboard (*foreign)(void* ctx, std::string* utf8, unsigned long long* serial) = nullptr;
  void* ctx = nullptr;
};
NVAPI void SetExternalClipboard(const ExternalClipboard& external);
// The text on the suite's own clipboard (UTF-8); false when it holds none.
NVAPI bool SuiteClipboardText(std::string* utf8);
}  // namespace nv
#endif

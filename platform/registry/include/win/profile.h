// Private profile (ini) files: sections of "name=value" lines.
//
// Section and key names compare without ASCII case; blanks around names and
// values are ignored; a value wholly in quotes reads without them; lines
// starting with ';' are comments. Files are read with LF or CR LF line ends
// and written with CR LF, replacing the file in one step so that a reader
// never sees half of it. A missing file reads as empty. A file name without
// a folder lives in the user's configuration folder.
#pragma once
#include <win/types.h>

extern "C" {
// The value of `lpKeyName` in `lpAppName`, else `lpDefault` (trailing blanks
// removed). With a NULL section: the section names; with a NULL key: the key
// names of the section; lists are NUL-separated and end with two NULs.
// Returns the characters copied without the final NUL; a value cut to fit
// returns nSize - 1, a list cut to fit nSize - 2.
NVAPI DWORD WINAPI GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                           LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
NVAPI UINT WINAPI GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// The "name=value" lines of a section as a double-NUL list.
NVAPI DWORD WINAPI GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                            LPCSTR lpFileName);
NVAPI DWORD WINAPI GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// Sets a value; a NULL string deletes the key, a NULL key the whole section.
NVAPI BOOL WINAPI WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                            LPCSTR lpFileName);
// Replaces the lines of a section with a double-NUL list of "name=value"
// lines; a NULL list deletes the section.
NVAPI BOOL WINAPI WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
}

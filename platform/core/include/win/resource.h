// Resources of a module: the table the resource compiler (nvrc) makes from a
// module's script, the lookup functions, string tables and version blocks.
//
// A module is the program or a shared object. The compiler turns the script
// into a C++ source that is linked into the module; at load time it registers
// its table here, and the table belongs to the module that contains it (found
// from the table's address). FindResource(NULL, ...) means the program, as
// does every other function here that takes a NULL module.
//
// Every text inside resource data is UTF-16 (WCHAR, little-endian), as on the
// original platform; the functions here give UTF-8 out. Resource data starts
// on an 8-byte boundary. Names and types are either 16-bit ids
// (MAKEINTRESOURCE) or names; the compiler stores names in capitals and the
// lookup compares them without ASCII case. "#123" names the id 123.
//
// Binary forms of the resource kinds (all numbers little-endian):
//
// RT_DIALOG, DIALOG statement: DLGTEMPLATE, then three sz_Or_Ord fields (menu,
//   window class, caption), then with DS_SETFONT in the style: WORD point
//   size and the face name. Then cdit items, each starting on a DWORD
//   boundary (counted from the start of the resource): DLGITEMTEMPLATE, the
//   sz_Or_Ord class, the sz_Or_Ord text, WORD count of creation-data bytes
//   (then those bytes; the compiler writes 0).
// RT_DIALOG, DIALOGEX statement (DLGTEMPLATEEX): WORD dlgVer = 1, WORD
//   signature = 0xFFFF, DWORD helpID, DWORD exStyle, DWORD style, WORD cDlgItems,
//   short x, y, cx, cy; sz_Or_Ord menu, class, caption; with DS_SETFONT (or
//   DS_SHELLFONT): WORD pointsize, WORD weight, BYTE italic, BYTE charset,
//   face name. Items on DWORD boundaries (DLGITEMTEMPLATEEX): DWORD helpID,
//   DWORD exStyle, DWORD style, short x, y, cx, cy, DWORD id, sz_Or_Ord class,
//   sz_Or_Ord text, WORD extra count (0).
//   A dialog without STYLE gets WS_POPUP | WS_BORDER | WS_SYSMENU, and
//   WS_CAPTION with a CAPTION; a STYLE is taken as written. FONT adds
//   DS_SETFONT.
//   sz_Or_Ord: WORD 0x0000 = none; WORD 0xFFFF then a WORD ordinal; otherwise
//   a zero-terminated UTF-16 string. Classes of the usual controls are the
//   ordinals 0x0080 Button, 0x0081 Edit, 0x0082 Static, 0x0083 ListBox,
//   0x0084 ScrollBar, 0x0085 ComboBox. An ICON control names its picture by
//   ordinal text. Every control style carries WS_CHILD | WS_VISIBLE unless
//   the script took them away with NOT. Coordinates are dialog units.
// RT_MENU, MENU statement: MENUITEMTEMPLATEHEADER {0, 0}, then items: WORD
//   option flags; without MF_POPUP a WORD command id follows; then the text
//   (zero-terminated UTF-16). A popup's items follow its text. MF_END (0x80)
//   marks the last item of each level. A separator is MF_SEPARATOR with id 0
//   and an empty text. No padding.
// RT_MENU, MENUEX statement: WORD wVersion = 1, WORD wOffset = 4, DWORD
//   helpID; then items, each on a DWORD boundary: DWORD type (MFT_*), DWORD
//   state (MFS_*), DWORD id, WORD flags (0x01 = popup, 0x80 = last of its
//   level), text, padding to a DWORD; a popup then has DWORD helpID followed
//   by its items.
// RT_ACCELERATOR: ACCEL records (6 bytes: BYTE fVirt, BYTE pad 0, WORD key,
//   WORD cmd) one after another; count = size / 6. There is no end-of-table
//   flag in fVirt.
// RT_STRING: block n (id n) holds strings 16 * (n - 1) .. 16 * n - 1, each a
//   WORD length in UTF-16 units followed by that many units (no terminator);
//   missing strings have length 0.
// RT_TOOLBAR: WORD version = 1, WORD image width, WORD image height, WORD
//   count, then count WORD command ids (0 = separator).
// RT_BITMAP: a packed DIB (BITMAPINFOHEADER, masks or colour table, bits),
//   that is the .bmp file without its file header. A .png picture becomes a
//   32-bit bottom-up DIB with straight alpha.
// RT_GROUP_ICON / RT_GROUP_CURSOR: the whole .ico / .cur file (a .png picture
//   is stored as a one-entry .ico / .cur holding the PNG; a cursor made from a
//   .png has its hot spot at 0, 0). There are no separate RT_ICON/RT_CURSOR
//   entries: LoadImage picks the entry from the file.
// RT_VERSION: VS_VERSIONINFO as on the original platform (UTF-16 keys and
//   string values, DWORD-aligned nodes, VS_FIXEDFILEINFO as the root value).
// Custom types (REGISTRY, TYPELIB, any name or number) and RT_RCDATA: the file
//   bytes as they are, or the bytes of a BEGIN ... END data block.
#pragma once
#include <win/types.h>

#include <string>

#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)
#define RT_DLGINIT MAKEINTRESOURCE(240)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

#ifndef MAKELANGID
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#endif

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#endif
#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
typedef const DLGITEMTEMPLATE* LPCDLGITEMTEMPLATE;
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "template layout");

// One accelerator: fVirt takes FVIRTKEY 0x01, FNOINVERT 0x02, FSHIFT 0x04,
// FCONTROL 0x08, FALT 0x10; key is a virtual-key code with FVIRTKEY, else a
// character code.
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
static_assert(sizeof(ACCEL) == 6, "ACCEL is the 6-byte record");

typedef struct {
  WORD versionNumber;
  WORD offset;
} MENUITEMTEMPLATEHEADER, *PMENUITEMTEMPLATEHEADER;

// The root value of a version block ("\\"). dwSignature is 0xFEEF04BD.
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// One resource of a compiled table. A type or name is either an id
// (typeName/name NULL) or an upper-case name (the id field 0).
typedef struct {
  WORD typeId;
  const char* typeName;
  WORD nameId;
  const char* name;
  WORD language;
  DWORD size;
  const void* data;
} NvResourceEntry;

#define NV_RESOURCE_TABLE_VERSION 1
typedef struct {
  DWORD version;
  DWORD count;
  const NvResourceEntry* entries;
} NvResourceTable;

typedef BOOL(CALLBACK* ENUMRESNAMEPROC)(HMODULE hModule, LPCSTR lpType, LPSTR lpName, LONG_PTR lParam);

extern "C" {
// The compiled table registers itself while its module loads and leaves when
// the module unloads. A module may hold several tables (a program and the
// static libraries it links); lookups search them in registration order.
NVAPI BOOL WINAPI NvRegisterResources(const NvResourceTable* table);
NVAPI void WINAPI NvUnregisterResources(const NvResourceTable* table);
// For caches of what is made from a module's resources (the drawing module's
// shared images): the identity of the module a handle names (NULL: the
// program; the result is NULL for a handle that names no module), and a hook
// told, outside every lock, when a module's last table has left.
NVAPI const void* WINAPI NvResourceModule(HMODULE hModule);
typedef void(CALLBACK* NVRESOURCESRELEASED)(const void* module);
NVAPI void WINAPI NvSetResourcesReleasedHook(NVRESOURCESRELEASED hook);

// Without a language, a language-neutral resource is preferred, then US
// English, then any. FindResourceEx with language 0 searches the same way;
// with another language only that language answers.
NVAPI HRSRC WINAPI FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
NVAPI HRSRC WINAPI FindResourceEx(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
// The data stay where the module keeps them; FreeResource does nothing.
NVAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
NVAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
NVAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
NVAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
// Names of one type, each as MAKEINTRESOURCE(id) or an upper-case name.
NVAPI BOOL WINAPI EnumResourceNames(HMODULE hModule, LPCSTR lpType, ENUMRESNAMEPROC lpEnumFunc, LONG_PTR lParam);

// Copies string uID as UTF-8, at most cchBufferMax - 1 bytes and a terminator
// (never cutting a character in two), and returns the bytes copied. 0 when
// the string is missing or empty (the buffer then holds "").
NVAPI int WINAPI LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// Version information of a file: a program or shared object with a VERSIONINFO
// resource, whether it is loaded or not. The block GetFileVersionInfo fills
// is the VS_VERSIONINFO followed by UTF-8 copies of its string values;
// VerQueryValue answers "\\" (VS_FIXEDFILEINFO, its size), paths to binary
// values such as "\\VarFileInfo\\Translation" (the bytes, their count) and
// paths to string values such as "\\StringFileInfo\\040904b0\\ProductVersion"
// (UTF-8 text, its length in bytes with the terminator). Path parts compare
// without ASCII case.
NVAPI DWORD WINAPI GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
NVAPI BOOL WINAPI GetFileVersionInfo(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
NVAPI BOOL WINAPI VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
}

// String uID of a module, whole, as UTF-8; false when it is missing or empty.
NVAPI bool NvLoadString(HINSTANCE hInstance, UINT uID, std::string& out);

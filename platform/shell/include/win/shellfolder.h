// The shell namespace as far as the system uses it: item id lists naming
// folders, the shell's allocator, the desktop folder that parses paths, and
// the folder browser.
//
// Every item id list here names a file-system path: each item holds one
// component of the absolute path (its bytes, UTF-8, after the 16-bit count),
// and the empty list is the namespace root, the file-system root "/". Lists
// are allocated with the shell's allocator (the task allocator).
#pragma once
#include <win/types.h>
#include <win/user.h>
#include <com/unknown.h>

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb;  // size of the item, these two bytes included
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef ITEMIDLIST* PIDLIST_RELATIVE;
typedef const ITEMIDLIST* PCUIDLIST_RELATIVE;
typedef ITEMIDLIST* PITEMID_CHILD;
typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const ITEMIDLIST* PCUITEMID_CHILD_ARRAY;

NV_INTERFACE(IMalloc) : public IUnknown {
  STDMETHOD_(void*, Alloc)(SIZE_T cb) = 0;
  STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) = 0;
  STDMETHOD_(void, Free)(void* pv) = 0;
  STDMETHOD_(SIZE_T, GetSize)(void* pv) = 0;
  STDMETHOD_(int, DidAlloc)(void* pv) = 0;
  STDMETHOD_(void, HeapMinimize)() = 0;
};
typedef IMalloc* LPMALLOC;
NV_DECLARE_UUID(IMalloc, "00000002-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IMalloc, "00000002-0000-0000-C000-000000000046");

struct IBindCtx;
struct IEnumIDList;

typedef ULONG SFGAOF;
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L

#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FORPARSING 0x8000

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
typedef struct _STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // task memory
    UINT uOffset;
    char cStr[MAX_PATH];
  };
} STRRET;

// The desktop folder. ParseDisplayName turns a path into an item id list
// (relative paths against the current folder); GetDisplayNameOf names one
// (STRRET_WSTR); CompareIDs orders two lists by their paths. The rest
// answers E_NOTIMPL.
NV_INTERFACE(IShellFolder) : public IUnknown {
  STDMETHOD(ParseDisplayName)(HWND hwnd, IBindCtx* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                              PIDLIST_RELATIVE* ppidl, ULONG* pdwAttributes) = 0;
  STDMETHOD(EnumObjects)(HWND hwnd, DWORD grfFlags, IEnumIDList** ppenumIDList) = 0;
  STDMETHOD(BindToObject)(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppv) = 0;
  STDMETHOD(BindToStorage)(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppv) = 0;
  STDMETHOD(CompareIDs)(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) = 0;
  STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void** ppv) = 0;
  STDMETHOD(GetAttributesOf)(UINT cidl, PCUITEMID_CHILD_ARRAY* apidl, SFGAOF* rgfInOut) = 0;
  STDMETHOD(GetUIObjectOf)(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY* apidl, REFIID riid, UINT* rgfReserved,
                           void** ppv) = 0;
  STDMETHOD(GetDisplayNameOf)(PCUITEMID_CHILD pidl, DWORD uFlags, STRRET* pName) = 0;
  STDMETHOD(SetNameOf)(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, DWORD uFlags, PITEMID_CHILD* ppidlOut) = 0;
};
typedef IShellFolder* LPSHELLFOLDER;
NV_DECLARE_UUID(IShellFolder, "000214E6-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IShellFolder, "000214E6-0000-0000-C000-000000000046");

// ---------------------------------------------------------------- folder browser
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfo {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // the top the user cannot leave (NULL: the namespace root)
  LPSTR pszDisplayName;        // MAX_PATH bytes: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;  // out: the image of the chosen folder
} BROWSEINFO, *LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS 0x00000080
#define BIF_UAHINT 0x00000100
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE 0x00008000

// To the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2      // lParam: the selected item id list
#define BFFM_VALIDATEFAILED 3  // lParam: the text typed; return 0 to close the browser anyway
// To the browser window.
#define BFFM_SETSTATUSTEXT (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTION (WM_USER + 103)  // wParam TRUE: lParam is a path, else an item id list
#define BFFM_SETOKTEXT (WM_USER + 105)     // lParam: UTF-16 text
#define BFFM_SETEXPANDED (WM_USER + 106)

extern "C" {

NVAPI HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc);
NVAPI HRESULT WINAPI SHGetDesktopFolder(IShellFolder** ppshf);
// The list of a special folder (CSIDL_DESKTOP: the namespace root).
NVAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// The path of a list into MAX_PATH bytes; FALSE (pszPath empty) for a
// damaged list or a path that does not fit.
NVAPI BOOL WINAPI SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
NVAPI PIDLIST_ABSOLUTE WINAPI ILCreateFromPath(LPCSTR pszPath);
NVAPI UINT WINAPI ILGetSize(PCUIDLIST_RELATIVE pidl);
NVAPI void WINAPI ILFree(PIDLIST_RELATIVE pidl);
// Shows the folder browser; the chosen folder's list (free it with the
// shell's allocator), or NULL when cancelled.
NVAPI PIDLIST_ABSOLUTE WINAPI SHBrowseForFolder(LPBROWSEINFO lpbi);

}  // extern "C"

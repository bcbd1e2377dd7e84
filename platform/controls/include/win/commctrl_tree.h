// The tree-view control ("SysTreeView32") and the WM_NOTIFY header that the
// common controls send their parents.
#pragma once
#include <win/types.h>
#include <win/gdi.h>
#include <win/user.h>

#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------- WM_NOTIFY
#ifndef NV_NMHDR_DEFINED
#define NV_NMHDR_DEFINED
// The notification structures here begin with this header, so a WM_NOTIFY handler can read lParam
// as NMHDR*, look at code, and only then cast to the larger type that the code implies.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
#endif

// Codes count down from an unsigned zero and wrap: NM_CLICK is 4294967294. They match the UINT
// type of NMHDR.code; store them in a UINT, since a wider signed type would not hold the same
// value as -2.
#define NM_FIRST 0U
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// ---------------------------------------------------------------- tree view
#define WC_TREEVIEW "SysTreeView32"

// Left incomplete, so callers can hold and compare handles but not look inside an item, and the
// compiler rejects other pointer types in their place.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_NOTOOLTIPS 0x0080
#define TVS_TRACKSELECT 0x0200
#define TVS_INFOTIP 0x0800
#define TVS_NOHSCROLL 0x8000

// Markers, not addresses: never dereference them. The minus applies before the cast, so with
// 64-bit pointers the value is sign-extended to 0xFFFFFFFFFFFF0000, and the next three end in
// 0001, 0002 and 0003. TVI_ROOT stands for a parent, the others for a place in hInsertAfter.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
// In a TVN_GETDISPINFO answer: keep what was given and ask no more.
#define TVIF_DI_SETITEM 0x1000

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040

#define I_CHILDRENCALLBACK (-1)

// Text and image values that tell a control to ask its parent.
#ifndef LPSTR_TEXTCALLBACK
#define LPSTR_TEXTCALLBACK ((LPSTR)(LONG_PTR)-1)
#endif
#ifndef I_IMAGECALLBACK
// -1 asks the parent for the image, while -2 means there is none, so a test for a negative index
// must not treat them alike. Both hang on one guard: a header that defines I_IMAGECALLBACK first
// must supply I_IMAGENONE too.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
#endif

// The TVIF_ bits in mask choose the fields that count; a field whose bit is clear is not part of
// the request.
typedef struct tagTVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  // Limits a change to the named state bits. With state and stateMask both TVIS_BOLD (0x0010), an
  // item turns bold and keeps its TVIS_EXPANDED bit.
  UINT stateMask;
  LPSTR pszText;
  // Capacity of the pszText buffer when text is fetched; the caller owns that buffer.
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEM, *LPTVITEM;

typedef struct tagTVINSERTSTRUCT {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEM item;
} TVINSERTSTRUCT, *LPTVINSERTSTRUCT;

#define TV_FIRST 0x1100
#define TVM_INSERTITEM (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEM (TV_FIRST + 12)
#define TVM_SETITEM (TV_FIRST + 13)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETTOOLTIPS (TV_FIRST + 24)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETINSERTMARKCOLOR (TV_FIRST + 37)
#define TVM_GETINSERTMARKCOLOR (TV_FIRST + 38)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so code & TVE_EXPAND is also true for a toggle. Compare the
// whole action with ==.
#define TVE_TOGGLE 0x0003

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009

// The caller fills pt in client coordinates; the hit test answers through flags and hItem.
typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
// Comes to 0x0046. It may name TVHT_ONITEMSTATEICON before its definition below because a macro is
// expanded where it is used. The indent, the button and the space to the right are left out, so a
// click there does not count as on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

// Which of itemOld, itemNew and ptDrag hold data depends on hdr.code, so check the code before
// reading them.
typedef struct tagNMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
} NMTREEVIEW, *LPNMTREEVIEW;

// Each control counts down from its own base so that codes do not collide: the tree codes here run
// from -401 to -453, the tab codes start at -550. The A and W forms have different numbers, and
// the plain names below mean the A form, so a handler for TVN_GETDISPINFO (-403) does not match
// TVN_GETDISPINFOW (-452).
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGING (TVN_FIRST - 1)
#define TVN_SELCHANGED (TVN_FIRST - 2)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_DELETEITEM (TVN_FIRST - 9)
#define TVN_GETINFOTIPA (TVN_FIRST - 13)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_SETDISPINFOW (TVN_FIRST - 53)
#define TVN_GETINFOTIPW (TVN_FIRST - 14)
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_GETINFOTIP TVN_GETINFOTIPA

// TVN_GETDISPINFO: the parent fills the fields of `item.mask` (text into
// pszText, at most cchTextMax bytes, or points pszText at its own text).
// TVN_SETDISPINFO: the control tells the parent of a change to a callback
// field (the state of an item whose state the control changed).
typedef struct tagNMTVDISPINFOA {
  NMHDR hdr;
  TVITEM item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA, NMTVDISPINFO, *LPNMTVDISPINFO;

// TVN_GETINFOTIP (TVS_INFOTIP): the parent may replace the tip text, which
// holds the item's label on entry.
typedef struct tagNMTVGETINFOTIPA {
  NMHDR hdr;
  LPSTR pszText;
  // Room in pszText, terminator included; replacement text must be cut to fit.
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
} NMTVGETINFOTIPA, *LPNMTVGETINFOTIPA, NMTVGETINFOTIP, *LPNMTVGETINFOTIP;

// ---------------------------------------------------------------- wrappers
// The answer of a message as the wrapper's type (a function, so that callers
// may ignore it without a warning).
template <class T>
inline T NvTreeViewResult(LRESULT r) {
  // An integer becomes a pointer only through reinterpret_cast, and a BOOL or UINT only through
  // static_cast, so neither cast serves both. if constexpr drops the branch that would not compile
  // for T. In a 64-bit build HTREEITEM (8 bytes, not integral) takes the first and BOOL (4 bytes)
  // the second.
  if constexpr (sizeof(T) == sizeof(LRESULT) && !std::is_integral_v<T>) return reinterpret_cast<T>(r);
  else return static_cast<T>(r);
}
#define TreeView_InsertItem(hwnd, lpis) \
  NvTreeViewResult<HTREEITEM>(SendMessage((hwnd), TVM_INSERTITEM, 0, (LPARAM)(LPTVINSERTSTRUCT)(lpis)))
#define TreeView_DeleteItem(hwnd, hitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_Expand(hwnd, hitem, code) \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
// The item goes in at the start of the rectangle the answer comes back in.
inline RECT* NvTreeViewItemIntoRect(RECT* prc, HTREEITEM item) {
  // memcpy rather than a store through a cast pointer: a RECT need only be aligned for its 32-bit
  // fields, and the handle may need more. The handle overwrites left and top in a 64-bit build, so
  // prc must be valid and its old contents are lost. Returning prc lets the call sit inside the
  // macro's argument.
  std::memcpy(prc, &item, sizeof item);
  return prc;
}
// prc carries the item in and the rectangle out. Use it only if the answer is TRUE; otherwise it
// may still hold the bytes of the handle.
#define TreeView_GetItemRect(hwnd, hitem, prc, textOnly)                                    \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_GETITEMRECT, (WPARAM)(textOnly), \
                                     (LPARAM)NvTreeViewItemIntoRect((RECT*)(prc), (hitem))))
#define TreeView_GetCount(hwnd) NvTreeViewResult<UINT>(SendMessage((hwnd), TVM_GETCOUNT, 0, 0))
#define TreeView_GetIndent(hwnd) NvTreeViewResult<UINT>(SendMessage((hwnd), TVM_GETINDENT, 0, 0))
#define TreeView_SetIndent(hwnd, indent) NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_SETINDENT, (WPARAM)(indent), 0))
#define TreeView_GetImageList(hwnd, kind) NvTreeViewResult<HIMAGELIST>(SendMessage((hwnd), TVM_GETIMAGELIST, (WPARAM)(kind), 0))
#define TreeView_SetImageList(hwnd, himl, kind) \
  NvTreeViewResult<HIMAGELIST>(SendMessage((hwnd), TVM_SETIMAGELIST, (WPARAM)(kind), (LPARAM)(HIMAGELIST)(himl)))
// The wrappers below for children, siblings, parent, root and selection all come through here and
// differ only in code. Those that start from no particular item pass NULL.
#define TreeView_GetNextItem(hwnd, hitem, code) \
  NvTreeViewResult<HTREEITEM>(SendMessage((hwnd), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PARENT)
#define TreeView_GetFirstVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetNextVisible(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXTVISIBLE)
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
// code takes TVGN_ values, not TVC_ ones: TVGN_CARET moves the selection, TVGN_DROPHILITE marks a
// drop target.
#define TreeView_Select(hwnd, hitem, code) \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
#define TreeView_GetItem(hwnd, pitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_GETITEM, 0, (LPARAM)(TVITEM*)(pitem)))
#define TreeView_SetItem(hwnd, pitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_SETITEM, 0, (LPARAM)(const TVITEM*)(pitem)))
#define TreeView_HitTest(hwnd, lpht) NvTreeViewResult<HTREEITEM>(SendMessage((hwnd), TVM_HITTEST, 0, (LPARAM)(LPTVHITTESTINFO)(lpht)))
#define TreeView_EnsureVisible(hwnd, hitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), TVM_ENSUREVISIBLE, 0, (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_GetToolTips(hwnd) NvTreeViewResult<HWND>(SendMessage((hwnd), TVM_GETTOOLTIPS, 0, 0))
// The window goes in wParam, unlike the handles in most setters here, which travel in lParam.
#define TreeView_SetToolTips(hwnd, tip) NvTreeViewResult<HWND>(SendMessage((hwnd), TVM_SETTOOLTIPS, (WPARAM)(HWND)(tip), 0))
#define TreeView_SetInsertMarkColor(hwnd, clr) \
  NvTreeViewResult<COLORREF>(SendMessage((hwnd), TVM_SETINSERTMARKCOLOR, 0, (LPARAM)(COLORREF)(clr)))
#define TreeView_GetInsertMarkColor(hwnd) NvTreeViewResult<COLORREF>(SendMessage((hwnd), TVM_GETINSERTMARKCOLOR, 0, 0))

// The list-view control ("SysListView32") in report form: rows of items with
// sub-items in columns under a header, held by the control or, with
// LVS_OWNERDATA, only counted by it while the parent supplies every cell on
// request. Selection, focus, keys, type-ahead, label editing, scrolling and
// custom draw (<win/commctrl_customdraw.h>).
//
// Text is UTF-8; only the A notification codes are sent, the W codes are
// defined for code that names them.
#pragma once
#include <win/commctrl_customdraw.h>
#include <win/commctrl_header.h>

// Gives a program the numbers, structures and macros for driving a list view by messages. Columns
// are set up with LVCOLUMN; rows are then inserted as LVITEMs or, with LVS_OWNERDATA, merely
// counted with LVM_SETITEMCOUNT. Reports travel the other way as notifications with LVN_ codes,
// whose structures all begin with NMHDR so that the receiver can read the code before choosing the
// type. Text or images marked as callbacks are requested through LVN_GETDISPINFO. The ListView_
// macros keep no state: each one packs its arguments, sends one message and converts or drops the
// result.
#define WC_LISTVIEW "SysListView32"

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four views are values of a two-bit field, so compare (style & LVS_TYPEMASK) with LVS_REPORT.
// A plain test of the LVS_REPORT bit would also accept LVS_LIST, because 3 & 1 is 1.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
// Zero, so it means only that LVS_ALIGNLEFT is absent and cannot be tested as a bit.
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// These are not window styles and go in through LVM_SETEXTENDEDLISTVIEWSTYLE. Their values overlap
// the WS_EX_ ones, so passing them to CreateWindowEx would turn on unrelated window behaviour.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000

// Bits for LVITEM's mask. On a set they name the fields that are supplied, on a get the fields
// that are wanted; a field without its bit is not part of the exchange.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800
#define LVIF_DI_SETITEM 0x1000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a one-based state image index, with 0 for none: index 2 is 2 << 12 = 0x2000.
// With check boxes, 1 is the empty box and 2 the ticked one. The overlay index sits in bits 8 to
// 11 in the same way.
#define LVIS_STATEIMAGEMASK 0xF000

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  // 0 is the item itself; the further columns count from 1.
  int iSubItem;
  UINT state;
  // Names the bits of state that count. With state = 0 and stateMask = LVIS_SELECTED the row is
  // deselected and its focus bit stays as it was.
  UINT stateMask;
  LPSTR pszText;   // LPSTR_TEXTCALLBACK: the parent answers LVN_GETDISPINFO
  // Size of the pszText buffer when text is fetched, in bytes and with room for the closing zero;
  // it has no role when text is set.
  int cchTextMax;
  int iImage;      // I_IMAGECALLBACK: the parent answers LVN_GETDISPINFO
  LPARAM lParam;
  int iIndent;
} LVITEMA, LVITEM, *LPLVITEMA, *LPLVITEM;
#define LV_ITEM LVITEM

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

// The alignment values equal HDF_LEFT, HDF_RIGHT and HDF_CENTER. As there, mask with
// LVCFMT_JUSTIFYMASK and compare.
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  // Which sub-item the column shows. It is separate from the column's index and from iOrder, its
  // place on the screen.
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, LVCOLUMN, *LPLVCOLUMNA, *LPLVCOLUMN;
#define LV_COLUMN LVCOLUMN

// Special widths for LVM_SETCOLUMNWIDTH: fit the contents, or fit the heading text as well. They
// are negative so that they cannot be mistaken for a pixel width.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// The low four LVNI_ bits have the same values as the LVIS_ states they search for; LVNI_ALL sets
// no condition.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// Part codes, not flags. They travel to the control in the left field of the RECT that later
// receives the answer.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Has the same value as LVHT_ONITEMSTATEICON, so the flags alone cannot tell a point above the
// rows from one on a state icon; look at iItem too.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

// The caller fills pt and the control fills the rest. iSubItem belongs to LVM_SUBITEMHITTEST.
typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

// flags decides which of the other fields are read: psz for LVFI_STRING and LVFI_PARTIAL, lParam
// for LVFI_PARAM, pt with vkDirection for LVFI_NEARESTXY.
typedef struct tagLVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, LVFINDINFO, *LPLVFINDINFOA, *LPLVFINDINFO;

// Sent in the LPARAM of LVM_SETITEMCOUNT, for lists with LVS_OWNERDATA. ListView_SetItemCount
// passes 0 there, so it asks for neither.
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// The offsets have gaps and are part of the binary interface: a program carries the numbers it was
// compiled with, so a message cannot be renumbered.
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_EDITLABELA (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
// Out of numeric order: 78 stands between 31 and 35, so the last line of this list does not show
// the highest offset in use.
#define LVM_GETTOOLTIPS (LVM_FIRST + 78)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
// Names without a suffix stand for the A messages; no W messages are defined here.
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

// ---------------------------------------------------------------- notifications
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  // Says which kind of field changed, in LVIF_ bits. For a change of state compare the two state
  // fields: old 0x0001 and new 0x0003 differ in 0x0002, so a focused row has just become selected.
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
#define NM_LISTVIEW NMLISTVIEW

// Repeats the fields of NMLISTVIEW in the same order and adds uKeyFlags at the end, so a handler
// that reads only the common part can treat it as an NMLISTVIEW. Keep the two in step.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

typedef struct tagLVDISPINFOA {
  NMHDR hdr;
  // On LVN_GETDISPINFO, item.mask tells the parent which fields to fill in for the given iItem and
  // iSubItem.
  LVITEMA item;
} NMLVDISPINFOA, NMLVDISPINFO, *LPNMLVDISPINFOA, *LPNMLVDISPINFO;
#define LV_DISPINFO NMLVDISPINFO

typedef struct tagNMLVCACHEHINT {
  NMHDR hdr;
  // Both ends are included: 10 to 19 announces ten rows that the parent may want to load before
  // they are asked for one by one.
  int iFrom;
  int iTo;
} NMLVCACHEHINT, *LPNMLVCACHEHINT;

// The parent of an LVS_OWNERDATA list does the search itself, as the control has no text to look
// through. Its return value is the row found, or -1.
typedef struct tagNMLVFINDITEMA {
  NMHDR hdr;
  int iStart;
  LVFINDINFOA lvfi;
} NMLVFINDITEMA, NMLVFINDITEM, *LPNMLVFINDITEMA, *LPNMLVFINDITEM;

// One notification for a whole run of rows, iFrom to iTo inclusive, in a list with LVS_OWNERDATA;
// a handler that watches only LVN_ITEMCHANGED misses such changes.
typedef struct tagNMLVODSTATECHANGE {
  NMHDR hdr;
  int iFrom;
  int iTo;
  UINT uNewState;
  UINT uOldState;
} NMLVODSTATECHANGE, *LPNMLVODSTATECHANGE;

#pragma pack(push, 1)
// Packed to one byte, so flags follows the 2-byte key directly. With a 24-byte NMHDR it lies at
// offset 26 instead of 28, and a program built with the other layout would read the wrong bytes. A
// pointer to flags may therefore be misaligned.
typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;
#pragma pack(pop)

typedef struct tagNMLVGETINFOTIPA {
  NMHDR hdr;
  DWORD dwFlags;
  LPSTR pszText;
  // Limits what the parent may write into pszText, closing zero included.
  int cchTextMax;
  int iItem;
  int iSubItem;
  LPARAM lParam;
} NMLVGETINFOTIPA, NMLVGETINFOTIP, *LPNMLVGETINFOTIPA, *LPNMLVGETINFOTIP;

// Counts down from -100 in unsigned arithmetic, which wraps by definition: LVN_ITEMCHANGED is
// 4294967195. The lowest code, -179, stays clear of the header's range, which starts at -300, so
// one handler can switch on both.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_ODSTATECHANGED (LVN_FIRST - 15)
#define LVN_HOTTRACK (LVN_FIRST - 21)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_ODFINDITEMA (LVN_FIRST - 52)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_MARQUEEBEGIN (LVN_FIRST - 56)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)
#define LVN_GETINFOTIPW (LVN_FIRST - 58)
// The distance from an A code to its W code varies: 70 for the label edits, 27 for LVN_GETDISPINFO
// and 1 for LVN_GETINFOTIP. One cannot be computed from the other.
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_SETDISPINFOW (LVN_FIRST - 78)
#define LVN_ODFINDITEMW (LVN_FIRST - 79)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_SETDISPINFO LVN_SETDISPINFOA
#define LVN_ODFINDITEM LVN_ODFINDITEMA
#define LVN_GETINFOTIP LVN_GETINFOTIPA

// ---------------------------------------------------------------- wrappers
#define ListView_GetItemCount(hwnd) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETITEMCOUNT, 0, 0))
#define ListView_SetItemCount(hwnd, n) ((void)SendMessage((hwnd), LVM_SETITEMCOUNT, (WPARAM)(n), 0))
#define ListView_SetItemCountEx(hwnd, n, flags) ((void)SendMessage((hwnd), LVM_SETITEMCOUNT, (WPARAM)(n), (LPARAM)(flags)))
// The row index travels in pitem->iItem, not in WPARAM. Go on with the returned index, since a
// sorted list may place the row elsewhere; -1 means failure.
#define ListView_InsertItem(hwnd, pitem) NvTreeViewResult<int>(SendMessage((hwnd), LVM_INSERTITEM, 0, (LPARAM)(const LVITEM*)(pitem)))
#define ListView_DeleteItem(hwnd, i) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_DELETEITEM, (WPARAM)(int)(i), 0))
#define ListView_DeleteAllItems(hwnd) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_DELETEALLITEMS, 0, 0))
#define ListView_GetItem(hwnd, pitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_GETITEM, 0, (LPARAM)(LVITEM*)(pitem)))
#define ListView_SetItem(hwnd, pitem) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_SETITEM, 0, (LPARAM)(const LVITEM*)(pitem)))
// The search begins after i, so start with -1 and feed each result back in until -1 returns. The
// flags are cut to 16 bits, which is enough for the highest one, 0x0800.
#define ListView_GetNextItem(hwnd, i, flags) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0)))
#define ListView_FindItem(hwnd, start, plvfi) NvTreeViewResult<int>(SendMessage((hwnd), LVM_FINDITEM, (WPARAM)(int)(start), (LPARAM)(const LVFINDINFO*)(plvfi)))
// The comma operator makes sure the part code is in left before the message goes out. prc is
// evaluated twice, so it must not have side effects.
#define ListView_GetItemRect(hwnd, i, prc, code) \
  (((RECT*)(prc))->left = (code), NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc))))
// Takes code before prc, the reverse of ListView_GetItemRect. The sub-item goes in through top and
// the part through left, and the answer overwrites both, so they must be set again for every call.
// prc is evaluated three times.
#define ListView_GetSubItemRect(hwnd, i, sub, code, prc)                                        \
  (((RECT*)(prc))->top = (sub), ((RECT*)(prc))->left = (code),                                 \
   NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_GETSUBITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc))))
#define ListView_GetStringWidth(hwnd, psz) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETSTRINGWIDTH, 0, (LPARAM)(LPCSTR)(psz)))
#define ListView_HitTest(hwnd, pinfo) NvTreeViewResult<int>(SendMessage((hwnd), LVM_HITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
#define ListView_SubItemHitTest(hwnd, pinfo) NvTreeViewResult<int>(SendMessage((hwnd), LVM_SUBITEMHITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
#define ListView_EnsureVisible(hwnd, i, partialOK) \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_ENSUREVISIBLE, (WPARAM)(int)(i), MAKELPARAM((partialOK), 0)))
// The casts through int keep negative distances negative in the wider message parameters.
#define ListView_Scroll(hwnd, dx, dy) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_SCROLL, (WPARAM)(int)(dx), (LPARAM)(int)(dy)))
#define ListView_RedrawItems(hwnd, first, last) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_REDRAWITEMS, (WPARAM)(int)(first), (LPARAM)(int)(last)))
#define ListView_EditLabel(hwnd, i) NvTreeViewResult<HWND>(SendMessage((hwnd), LVM_EDITLABEL, (WPARAM)(int)(i), 0))
#define ListView_GetEditControl(hwnd) NvTreeViewResult<HWND>(SendMessage((hwnd), LVM_GETEDITCONTROL, 0, 0))
#define ListView_GetColumn(hwnd, i, pcol) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_GETCOLUMN, (WPARAM)(int)(i), (LPARAM)(LVCOLUMN*)(pcol)))
#define ListView_SetColumn(hwnd, i, pcol) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_SETCOLUMN, (WPARAM)(int)(i), (LPARAM)(const LVCOLUMN*)(pcol)))
#define ListView_InsertColumn(hwnd, i, pcol) NvTreeViewResult<int>(SendMessage((hwnd), LVM_INSERTCOLUMN, (WPARAM)(int)(i), (LPARAM)(const LVCOLUMN*)(pcol)))
#define ListView_DeleteColumn(hwnd, i) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_DELETECOLUMN, (WPARAM)(int)(i), 0))
#define ListView_GetColumnWidth(hwnd, i) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETCOLUMNWIDTH, (WPARAM)(int)(i), 0))
// MAKELPARAM keeps the low 16 bits of cx: -1 arrives as 0xFFFF and has to be read back as a signed
// 16-bit number, and large widths lose their upper bits.
#define ListView_SetColumnWidth(hwnd, i, cx) NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_SETCOLUMNWIDTH, (WPARAM)(int)(i), MAKELPARAM((cx), 0)))
#define ListView_GetHeader(hwnd) NvTreeViewResult<HWND>(SendMessage((hwnd), LVM_GETHEADER, 0, 0))
// The tip of LVS_EX_INFOTIP (null until that style is set).
#define ListView_GetToolTips(hwnd) NvTreeViewResult<HWND>(SendMessage((hwnd), LVM_GETTOOLTIPS, 0, 0))
#define ListView_GetTopIndex(hwnd) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETTOPINDEX, 0, 0))
#define ListView_GetCountPerPage(hwnd) NvTreeViewResult<int>(SendMessage((hwnd), LVM_GETCOUNTPERPAGE, 0, 0))
// The do-while makes the block a single statement, so it can stand before an else. It yields no
// value, and arguments must not use the name nv_lvi_, which would mean the local variable. An
// index of -1 addresses all rows.
#define ListView_SetItemState(hwnd, i, data, mask)                             \
  do {                                                                          \
    LVITEM nv_lvi_{};                                                           \
    nv_lvi_.stateMask = (mask);                                                 \
    nv_lvi_.state = (data);                                                     \
    SendMessage((hwnd), LVM_SETITEMSTATE, (WPARAM)(int)(i), (LPARAM)&nv_lvi_); \
  } while (0)
#define ListView_GetItemState(hwnd, i, mask) NvTreeViewResult<UINT>(SendMessage((hwnd), LVM_GETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(mask)))
// Copies into the caller's text buffer of size bytes. The length the message returns is dropped;
// send LVM_GETITEMTEXT directly if it is needed.
#define ListView_GetItemText(hwnd, i, sub, text, size)                        \
  do {                                                                         \
    LVITEM nv_lvi_{};                                                          \
    nv_lvi_.iSubItem = (sub);                                                  \
    nv_lvi_.cchTextMax = (size);                                               \
    nv_lvi_.pszText = (text);                                                  \
    SendMessage((hwnd), LVM_GETITEMTEXT, (WPARAM)(int)(i), (LPARAM)&nv_lvi_); \
  } while (0)
// mask stays 0 here, as the message itself says that only the text is meant.
#define ListView_SetItemText(hwnd, i, sub, text)                              \
  do {                                                                         \
    LVITEM nv_lvi_{};                                                          \
    nv_lvi_.iSubItem = (sub);                                                  \
    nv_lvi_.pszText = (text);                                                  \
    SendMessage((hwnd), LVM_SETITEMTEXT, (WPARAM)(int)(i), (LPARAM)&nv_lvi_); \
  } while (0)
#define ListView_GetSelectedCount(hwnd) NvTreeViewResult<UINT>(SendMessage((hwnd), LVM_GETSELECTEDCOUNT, 0, 0))
#define ListView_SetImageList(hwnd, himl, kind) \
  NvTreeViewResult<HIMAGELIST>(SendMessage((hwnd), LVM_SETIMAGELIST, (WPARAM)(kind), (LPARAM)(HIMAGELIST)(himl)))
#define ListView_GetImageList(hwnd, kind) NvTreeViewResult<HIMAGELIST>(SendMessage((hwnd), LVM_GETIMAGELIST, (WPARAM)(kind), 0))
// Sends a mask of 0, which stands for all styles: whatever is missing from ex is switched off.
#define ListView_SetExtendedListViewStyle(hwnd, ex) \
  NvTreeViewResult<DWORD>(SendMessage((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(ex)))
// Changes only the styles in mask. With mask and ex both LVS_EX_FULLROWSELECT, grid lines that
// were on remain on.
#define ListView_SetExtendedListViewStyleEx(hwnd, mask, ex) \
  NvTreeViewResult<DWORD>(SendMessage((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, (WPARAM)(mask), (LPARAM)(ex)))
#define ListView_GetExtendedListViewStyle(hwnd) NvTreeViewResult<DWORD>(SendMessage((hwnd), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0))
// arr holds n column indexes in display order, leftmost first.
#define ListView_SetColumnOrderArray(hwnd, n, arr) \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_SETCOLUMNORDERARRAY, (WPARAM)(n), (LPARAM)(const int*)(arr)))
#define ListView_GetColumnOrderArray(hwnd, n, arr) \
  NvTreeViewResult<BOOL>(SendMessage((hwnd), LVM_GETCOLUMNORDERARRAY, (WPARAM)(n), (LPARAM)(int*)(arr)))

// ---------------------------------------------------------------- registration
// The classes exist without it; programs written to call it keep working.
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The eight bits from 0x01 to 0x80 together.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

typedef struct tagINITCOMMONCONTROLSEX {
  // Set to sizeof(INITCOMMONCONTROLSEX), two DWORDs or 8 bytes, before the call.
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

extern "C" {
NVAPI void WINAPI InitCommonControls(void);
// FALSE when the structure is missing or its size is wrong; any ICC_ bits are accepted.
NVAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
}

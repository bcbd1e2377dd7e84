// The header control ("SysHeader32"): a row of column headings that the user
// can click, resize by their dividers and reorder by dragging; the list view
// uses one for its columns.
//
// Text is UTF-8; only the A notification codes are sent, the W codes are
// defined for code that names them.
#pragma once
#include <win/commctrl_tree.h>

// Gives a program the numbers, structures and macros it needs to drive a header control through
// SendMessage and to understand what the control reports back. Headings go in and out as HDITEM
// structures whose mask says which fields count, and the Header_ macros pack them into HDM_
// messages. The control answers through NMHEADER notifications with HDN_ codes. A heading has two
// numbers, its index and its place in the display order, and reordering by drag changes only the
// second.
#define WC_HEADER "SysHeader32"

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
// The same bit as HDI_WIDTH, since both stand for the one field cxy.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_DI_SETITEM 0x0040
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Alignment is a two-bit value, not separate flags: compare (fmt & HDF_JUSTIFYMASK) with
// HDF_CENTER. HDF_LEFT is 0 and cannot be found with a bit test. The other bits combine freely, so
// 0x4402 is centred text with the sort-up mark.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

typedef struct tagHDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  // Size of the pszText buffer when text is fetched, counted in bytes, so a UTF-8 letter such as é
  // takes two.
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMA, HDITEM, *LPHDITEMA, *LPHDITEM;
#define HD_ITEM HDITEM

// Both pointers refer to the caller's structures, and both must be set before HDM_LAYOUT is sent.
typedef struct _HD_LAYOUT {
  RECT* prc;           // in: the rectangle the header may use; out: what is left below it
  WINDOWPOS* pwpos;    // out: where the header goes
} HDLAYOUT, *LPHDLAYOUT;
#define HD_LAYOUT HDLAYOUT

// A point outside can carry two direction bits: above and to the right is 0x0100 | 0x0400 =
// 0x0500.
#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPENED 0x0008
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

// The caller fills pt; flags and iItem are the answer.
typedef struct _HD_HITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

typedef struct tagNMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;    // 0 left, 1 right, 2 middle
  HDITEMA* pitem;
} NMHEADERA, NMHEADER, *LPNMHEADERA, *LPNMHEADER;
#define HD_NOTIFY NMHEADER

// Codes count down from -300 in unsigned arithmetic, which wraps by definition: HDN_ITEMCLICKA is
// 4294966994. They are UINT like NMHDR's code, so they compare without a sign mismatch.
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

// Owner-drawn header items come to the parent as WM_DRAWITEM of this type.
#ifndef ODT_HEADER
#define ODT_HEADER 100
#endif

#define Header_GetItemCount(hwnd) NvTreeViewResult<int>(SendMessage((hwnd), HDM_GETITEMCOUNT, 0, 0))
// The cast through int keeps a negative index negative when WPARAM is wider than int.
#define Header_InsertItem(hwnd, i, phdi) NvTreeViewResult<int>(SendMessage((hwnd), HDM_INSERTITEM, (WPARAM)(int)(i), (LPARAM)(const HDITEM*)(phdi)))
#define Header_DeleteItem(hwnd, i) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_DELETEITEM, (WPARAM)(int)(i), 0))
#define Header_GetItem(hwnd, i, phdi) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_GETITEM, (WPARAM)(int)(i), (LPARAM)(HDITEM*)(phdi)))
#define Header_SetItem(hwnd, i, phdi) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_SETITEM, (WPARAM)(int)(i), (LPARAM)(const HDITEM*)(phdi)))
#define Header_Layout(hwnd, playout) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_LAYOUT, 0, (LPARAM)(HDLAYOUT*)(playout)))
#define Header_GetItemRect(hwnd, i, prc) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc)))
// With the order array {2, 0, 1}, item 2 is shown first, so order 0 gives index 2.
#define Header_OrderToIndex(hwnd, i) NvTreeViewResult<int>(SendMessage((hwnd), HDM_ORDERTOINDEX, (WPARAM)(int)(i), 0))
// arr must have room for n ints.
#define Header_GetOrderArray(hwnd, n, arr) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_GETORDERARRAY, (WPARAM)(int)(n), (LPARAM)(int*)(arr)))
#define Header_SetOrderArray(hwnd, n, arr) NvTreeViewResult<BOOL>(SendMessage((hwnd), HDM_SETORDERARRAY, (WPARAM)(int)(n), (LPARAM)(const int*)(arr)))

// Data transfer between windows and processes: data objects, the OLE
// clipboard, and drag and drop inside one process.
//
// A data object offers its data as (format, medium) pairs. The media carried
// here are global memory blocks (TYMED_HGLOBAL) and bitmaps (TYMED_GDI, for
// CF_BITMAP). The OLE clipboard stands on the platform clipboard, so what one
// process sets is read by another through the clipboard's own data object.
//
// DoDragDrop runs a modal loop on the mouse capture of the calling thread:
// the window under the pointer, or its nearest ancestor that registered a
// drop target, is asked for the effect; the source decides when the drag ends
// (QueryContinueDrag) and which cursor shows (GiveFeedback). Drop targets are
// registered per window and reached only from the process that owns them.
#pragma once

#include <com/errors.h>
#include <com/guid.h>
#include <com/unknown.h>
#include <win/user.h>
#include <win/usermsg.h>

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef WORD CLIPFORMAT;
typedef CLIPFORMAT* LPCLIPFORMAT;

// Device descriptions are never rendered for here; data objects see null.
typedef struct tagDVTARGETDEVICE DVTARGETDEVICE;

typedef enum tagDVASPECT {
  DVASPECT_CONTENT = 1,
  DVASPECT_THUMBNAIL = 2,
  DVASPECT_ICON = 4,
  DVASPECT_DOCPRINT = 8,
} DVASPECT;

typedef enum tagTYMED {
  TYMED_NULL = 0,
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64,
} TYMED;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    void* pstm;  // streams and storages are not carried
  };
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

typedef enum tagDATADIR { DATADIR_GET = 1, DATADIR_SET = 2 } DATADIR;

struct IAdviseSink;
struct IEnumSTATDATA;

// Data and clipboard results.
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130L)
#define CLIPBRD_E_CANT_OPEN ((HRESULT)0x800401D0L)
#define CLIPBRD_E_CANT_EMPTY ((HRESULT)0x800401D1L)
#define CLIPBRD_E_CANT_SET ((HRESULT)0x800401D2L)
#define CLIPBRD_E_BAD_DATA ((HRESULT)0x800401D3L)
#define CLIPBRD_E_CANT_CLOSE ((HRESULT)0x800401D4L)

// Drag and drop.
#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000
typedef DWORD DROPEFFECT;

// The key state of drag and drop adds the Alt key to the mouse flags.
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

NV_INTERFACE(IEnumFORMATETC) : public IUnknown {
  STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumFORMATETC** ppenum) = 0;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;
NV_DECLARE_UUID(IEnumFORMATETC, "00000103-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IEnumFORMATETC, "00000103-0000-0000-C000-000000000046");

NV_INTERFACE(IDataObject) : public IUnknown {
  STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  STDMETHOD(QueryGetData)(FORMATETC* pformatetc) = 0;
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  STDMETHOD(DUnadvise)(DWORD dwConnection) = 0;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;
NV_DECLARE_UUID(IDataObject, "0000010E-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IDataObject, "0000010E-0000-0000-C000-000000000046");

NV_INTERFACE(IDropSource) : public IUnknown {
  // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL ends without a drop.
  STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS leaves the cursor to the drag loop.
  STDMETHOD(GiveFeedback)(DWORD dwEffect) = 0;
};
typedef IDropSource* LPDROPSOURCE;
NV_DECLARE_UUID(IDropSource, "00000121-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IDropSource, "00000121-0000-0000-C000-000000000046");

// Points are screen coordinates (POINTL); the effect comes in as what the
// source allows and goes out as what the target would do.
NV_INTERFACE(IDropTarget) : public IUnknown {
  STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  STDMETHOD(DragLeave)() = 0;
  STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
typedef IDropTarget* LPDROPTARGET;
NV_DECLARE_UUID(IDropTarget, "00000122-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IDropTarget, "00000122-0000-0000-C000-000000000046");

// Frees what a medium holds (the block, the bitmap), or releases
// pUnkForRelease instead when it is set; the medium becomes TYMED_NULL.
STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium);
// An enumerator over a copy of the given formats.
STDAPI CreateFormatEnumerator(UINT cfmtetc, FORMATETC* rgfmtetc, IEnumFORMATETC** ppenumfmtetc);

// Drop targets. The target is held (AddRef) until RevokeDragDrop or until the
// window is destroyed. Registering needs OleInitialize on the thread
// (E_OUTOFMEMORY otherwise; CoInitializeEx alone is not enough).
STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
STDAPI RevokeDragDrop(HWND hwnd);
// The drag loop; returns DRAGDROP_S_DROP or DRAGDROP_S_CANCEL (or an error of
// the source), with the effect of the drop in *pdwEffect (DROPEFFECT_NONE
// when nothing was dropped).
STDAPI DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect);

// The OLE clipboard. OleSetClipboard renders every format the object offers
// on an HGLOBAL or GDI medium onto the platform clipboard at once and keeps
// the object until the clipboard changes or OleFlushClipboard; a null object
// empties the clipboard. OleGetClipboard gives an object over the clipboard
// as it is when asked (formats and data read at each call).
STDAPI OleSetClipboard(LPDATAOBJECT pDataObj);
STDAPI OleGetClipboard(LPDATAOBJECT* ppDataObj);
STDAPI OleFlushClipboard();
STDAPI OleIsCurrentClipboard(LPDATAOBJECT pDataObj);

namespace nv::com {
// Whether OleInitialize succeeded on the calling thread and has not been
// undone by as many OleUninitialize calls: windows that take drops register
// only then.
NVAPI bool OleInitializedOnThread();

// Values of the drag and drop support, shared by the drag loop and the
// framework's drop targets.
inline constexpr DWORD kDragDelayMs = 200;        // a held button starts a drag after this long
inline constexpr int kDragScrollInset = 11;       // pixels inside a target's edge that scroll
inline constexpr DWORD kDragScrollDelayMs = 50;   // first scroll after entering the edge
inline constexpr DWORD kDragScrollIntervalMs = 50;  // then one scroll each interval
// How often the drag loop asks the target again while the pointer rests, so
// that edge scrolling goes on without mouse movement.
inline constexpr DWORD kDragOverIntervalMs = 50;
}  // namespace nv::com

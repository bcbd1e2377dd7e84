// The OLE interfaces of controls and their containers: objects and sites,
// in-place activation (windowed and windowless), views, streams and
// persistence, property pages and the message filter.
//
// Data transfer and drag and drop come from com/datatransfer.h; interfaces of
// linking and storages are only named here where a method of these takes one.
#pragma once

#include <com/automation.h>
#include <com/connpt.h>
#include <com/datatransfer.h>
#include <win/user.h>

// Only pointers to these types are used before a definition is needed, so the names alone are
// enough. The frame, UI window and tagOIFI are defined further down; the others stay incomplete in
// this header, so code that calls into them needs their full declarations.
struct IMoniker;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IOleContainer;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct tagOIFI;
struct tagLOGPALETTE;

#ifndef NV_OLE_GEOMETRY_TYPES
#define NV_OLE_GEOMETRY_TYPES
// Same four LONGs as a RECT, but a distinct type to the compiler, so passing one for the other
// needs a conversion. The guard around the group lets another header that sets the same macro
// supply these types instead.
typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL, *PRECTL, *LPRECTL;
typedef const RECTL* LPCRECTL;
typedef struct tagSIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL, *LPSIZEL;
typedef struct tagPOINTF {
  FLOAT x;
  FLOAT y;
} POINTF;
#endif

// The alias can be used in pointer parameters at once; sizeof and member access work only after
// the body of tagOIFI below.
typedef tagOIFI OLEINPLACEFRAMEINFO;
typedef OLEINPLACEFRAMEINFO* LPOLEINPLACEFRAMEINFO;

// ---- streams and persistence ------------------------------------------------

#define STREAM_SEEK_SET 0
// With CUR and END the signed dlibMove may be negative: -4 from the end of a 10-byte stream lands
// at 6. A move of 0 from CUR changes nothing and just reports the position.
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
// The middle digits give the facility and the low 16 bits the code: 0x80030070 is storage facility
// 3 with code 0x70, which is 112, the Win32 disk-full error.
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)

typedef struct tagSTATSTG {
  // Stat allocates this string with the task allocator and the caller releases it with
  // CoTaskMemFree. Passing STATFLAG_NONAME skips the allocation, which suits callers that only
  // want cbSize.
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2

// Callers reach methods by vtable slot, so the order and signatures in each interface here are a
// binary contract: never reorder, insert or remove one. Read may deliver fewer bytes than asked at
// the end of the stream and still succeed, so compare *pcbRead with cb rather than relying on the
// HRESULT alone.
NV_INTERFACE(ISequentialStream) : public IUnknown {
  STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};
// The id is written out twice, once per macro, and both strings must stay identical. It is the
// identity that QueryInterface compares, so it may not change while the interface keeps its
// layout.
NV_DECLARE_UUID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D");
NV_DEFINE_GUID(IID_ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D");

// There is a single seek position, shared by Read, Write, Seek and CopyTo. Code that has just
// written a stream must seek back to the start before handing it to a reader. Clone gives a second
// stream over the same bytes with its own position.
NV_INTERFACE(IStream) : public ISequentialStream {
  STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) = 0;
  STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
  STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
  STDMETHOD(Revert)() = 0;
  STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  STDMETHOD(Clone)(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;
NV_DECLARE_UUID(IStream, "0000000C-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IStream, "0000000C-0000-0000-C000-000000000046");

NV_INTERFACE(IPersist) : public IUnknown {
  STDMETHOD(GetClassID)(CLSID* pClassID) = 0;
};
NV_DECLARE_UUID(IPersist, "0000010C-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IPersist, "0000010C-0000-0000-C000-000000000046");

// A new object gets either InitNew, for defaults, or Load, for saved state, and not both. IsDirty
// answers S_OK for changed and S_FALSE for unchanged; both pass SUCCEEDED, so compare with S_OK.
// Save clears the dirty state only when fClearDirty is TRUE.
NV_INTERFACE(IPersistStreamInit) : public IPersist {
  STDMETHOD(IsDirty)() = 0;
  STDMETHOD(Load)(LPSTREAM pStm) = 0;
  STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) = 0;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) = 0;
  STDMETHOD(InitNew)() = 0;
};
NV_DECLARE_UUID(IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713");
NV_DEFINE_GUID(IID_IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713");

// A stream over a global memory block; with hGlobal NULL a new block is made
// and grows as the stream is written.
STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
// The handle still belongs to the stream. If the stream was made with fDeleteOnRelease TRUE, the
// final Release frees the block, so copy the data out first. The block can be larger than the data
// written; take the length from Stat, not from GlobalSize.
STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal);

// ---- objects and client sites ----------------------------------------------

#define OLEIVERB_PRIMARY (0L)
// Negative verbs have the same meaning for every object, while positive numbers are left to the
// object's own verbs, the ones EnumVerbs lists. These values go into the iVerb argument of DoVerb.
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_OPEN (-2L)
#define OLEIVERB_HIDE (-3L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_DISCARDUNDOSTATE (-6L)
#define OLEIVERB_PROPERTIES (-7L)

// These bits are combined and returned by GetMiscStatus. For example, RECOMPOSEONRESIZE,
// CANTLINKINSIDE, INSIDEOUT, ACTIVATEWHENVISIBLE and SETCLIENTSITEFIRST give 0x1 + 0x10 + 0x80 +
// 0x100 + 0x20000 = 0x20191, which shows up as 131473 where the status is written in decimal.
#define OLEMISC_RECOMPOSEONRESIZE 0x1
#define OLEMISC_ONLYICONIC 0x2
#define OLEMISC_INSERTNOTREPLACE 0x4
#define OLEMISC_STATIC 0x8
#define OLEMISC_CANTLINKINSIDE 0x10
#define OLEMISC_CANLINKBYOLE1 0x20
#define OLEMISC_ISLINKOBJECT 0x40
#define OLEMISC_INSIDEOUT 0x80
#define OLEMISC_ACTIVATEWHENVISIBLE 0x100
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x200
#define OLEMISC_INVISIBLEATRUNTIME 0x400
#define OLEMISC_ALWAYSRUN 0x800
#define OLEMISC_ACTSLIKEBUTTON 0x1000
#define OLEMISC_ACTSLIKELABEL 0x2000
#define OLEMISC_NOUIACTIVATE 0x4000
#define OLEMISC_ALIGNABLE 0x8000
#define OLEMISC_SIMPLEFRAME 0x10000
// Asks the container to call SetClientSite before it loads or initialises the object, so that
// ambient properties can already be read during Load or InitNew.
#define OLEMISC_SETCLIENTSITEFIRST 0x20000
#define OLEMISC_IMEMODE 0x40000

// The values are separate bits. Drawing and extent calls take one aspect at a time, whereas the
// aspects argument of IViewObject::SetAdvise can combine them, as in CONTENT | ICON = 5.
#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define USERCLASSTYPE_APPNAME 3

#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)
#define OLE_E_NOT_INPLACEACTIVE ((HRESULT)0x80040010L)
// A success code: the object asks its caller to look the answer up in the registry. SUCCEEDED
// accepts it, so a caller that needs the out value must test for S_OK.
#define OLE_S_USEREG ((HRESULT)0x00040000L)
// Differs from OLEOBJ_E_NOVERBS only in the top bit, 0x00040180 against 0x80040180. This one
// passes SUCCEEDED: the object did not know the verb but carried out its primary one instead.
#define OLEOBJ_S_INVALIDVERB ((HRESULT)0x00040180L)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180L)
#define OLEOBJ_E_INVALIDVERB ((HRESULT)0x80040181L)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)
#define CTL_E_ILLEGALFUNCTIONCALL ((HRESULT)0x800A0005L)

// Notifications return void, so a sink cannot report failure to the sender. The two OnDataChange
// arguments are untyped here; an implementation casts them to FORMATETC and STGMEDIUM pointers,
// and the medium remains the sender's to release.
NV_INTERFACE(IAdviseSink) : public IUnknown {
  STDMETHOD_(void, OnDataChange)(void* pFormatetc, void* pStgmed) = 0;
  STDMETHOD_(void, OnViewChange)(DWORD dwAspect, LONG lindex) = 0;
  STDMETHOD_(void, OnRename)(IMoniker* pmk) = 0;
  STDMETHOD_(void, OnSave)() = 0;
  STDMETHOD_(void, OnClose)() = 0;
};
NV_DECLARE_UUID(IAdviseSink, "0000010F-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IAdviseSink, "0000010F-0000-0000-C000-000000000046");

// The container's side of the pair with IOleObject: the object calls these to be saved, shown or
// laid out again. Out pointers such as the one from GetContainer arrive with a reference the
// caller must release.
NV_INTERFACE(IOleClientSite) : public IUnknown {
  STDMETHOD(SaveObject)() = 0;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  STDMETHOD(GetContainer)(IOleContainer** ppContainer) = 0;
  STDMETHOD(ShowObject)() = 0;
  STDMETHOD(OnShowWindow)(BOOL fShow) = 0;
  STDMETHOD(RequestNewObjectLayout)() = 0;
};
typedef IOleClientSite* LPOLECLIENTSITE;
NV_DECLARE_UUID(IOleClientSite, "00000118-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleClientSite, "00000118-0000-0000-C000-000000000046");

// Object and site usually hold references to each other, so the container breaks the cycle with
// Close and then SetClientSite(NULL). Extents are in HIMETRIC, 2540 to the inch: 100 pixels at 96
// dpi is 100 * 2540 / 96, about 2646. The token from Advise is what Unadvise takes back, and the
// string from GetUserType is freed by the caller with CoTaskMemFree.
NV_INTERFACE(IOleObject) : public IUnknown {
  STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) = 0;
  STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) = 0;
  STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
  STDMETHOD(Close)(DWORD dwSaveOption) = 0;
  STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  STDMETHOD(InitFromData)(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
  STDMETHOD(GetClipboardData)(DWORD dwReserved, IDataObject** ppDataObject) = 0;
  STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                    LPCRECT lprcPosRect) = 0;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) = 0;
  STDMETHOD(Update)() = 0;
  STDMETHOD(IsUpToDate)() = 0;
  STDMETHOD(GetUserClassID)(CLSID* pClsid) = 0;
  STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
  STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  STDMETHOD(Unadvise)(DWORD dwConnection) = 0;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) = 0;
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) = 0;
  STDMETHOD(SetColorScheme)(tagLOGPALETTE* pLogpal) = 0;
};
typedef IOleObject* LPOLEOBJECT;
NV_DECLARE_UUID(IOleObject, "00000112-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleObject, "00000112-0000-0000-C000-000000000046");

// ---- in-place activation ----------------------------------------------------

NV_INTERFACE(IOleWindow) : public IUnknown {
  STDMETHOD(GetWindow)(HWND* phwnd) = 0;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) = 0;
};
NV_DECLARE_UUID(IOleWindow, "00000114-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleWindow, "00000114-0000-0000-C000-000000000046");

// Deactivation nests: InPlaceDeactivate on an object that is still UI active must first do the
// work of UIDeactivate. SetObjectRects takes both rectangles in client coordinates of the
// containing window; the object keeps its full position size and shows only the part inside the
// clip rectangle.
NV_INTERFACE(IOleInPlaceObject) : public IOleWindow {
  STDMETHOD(InPlaceDeactivate)() = 0;
  STDMETHOD(UIDeactivate)() = 0;
  STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
  STDMETHOD(ReactivateAndUndo)() = 0;
};
NV_DECLARE_UUID(IOleInPlaceObject, "00000113-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleInPlaceObject, "00000113-0000-0000-C000-000000000046");

// For an object without a window of its own, the container forwards messages here. S_OK means
// handled, with the result in *plResult; S_FALSE means not handled, and the container then does
// its default processing.
NV_INTERFACE(IOleInPlaceObjectWindowless) : public IOleInPlaceObject {
  STDMETHOD(OnWindowMessage)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
  STDMETHOD(GetDropTarget)(IDropTarget** ppDropTarget) = 0;
};
NV_DECLARE_UUID(IOleInPlaceObjectWindowless, "1C2056CC-5EF4-101B-8BC8-00AA003E3B29");
NV_DEFINE_GUID(IID_IOleInPlaceObjectWindowless, "1C2056CC-5EF4-101B-8BC8-00AA003E3B29");

// Derives from IOleWindow separately from IOleInPlaceObject. A class implementing both has two
// IOleWindow and two IUnknown bases, so casts to either must name the path. The container's
// message loop offers keys to TranslateAccelerator first; S_OK means the key was consumed, S_FALSE
// that the loop goes on with it.
NV_INTERFACE(IOleInPlaceActiveObject) : public IOleWindow {
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) = 0;
  STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) = 0;
  STDMETHOD(OnDocWindowActivate)(BOOL fActivate) = 0;
  STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) = 0;
  STDMETHOD(EnableModeless)(BOOL fEnable) = 0;
};
NV_DECLARE_UUID(IOleInPlaceActiveObject, "00000117-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleInPlaceActiveObject, "00000117-0000-0000-C000-000000000046");

// The object reports its progress in order: CanInPlaceActivate, where S_FALSE refuses, then
// OnInPlaceActivate, GetWindowContext and, if it takes the user interface, OnUIActivate. Leaving
// runs backwards, OnUIDeactivate before OnInPlaceDeactivate. GetWindowContext returns referenced
// interfaces, and *ppDoc is NULL when the document window is the frame itself.
NV_INTERFACE(IOleInPlaceSite) : public IOleWindow {
  STDMETHOD(CanInPlaceActivate)() = 0;
  STDMETHOD(OnInPlaceActivate)() = 0;
  STDMETHOD(OnUIActivate)() = 0;
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                              LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) = 0;
  STDMETHOD(Scroll)(SIZE scrollExtant) = 0;
  STDMETHOD(OnUIDeactivate)(BOOL fUndoable) = 0;
  STDMETHOD(OnInPlaceDeactivate)() = 0;
  STDMETHOD(DiscardUndoState)() = 0;
  STDMETHOD(DeactivateAndUndo)() = 0;
  STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) = 0;
};
NV_DECLARE_UUID(IOleInPlaceSite, "00000119-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleInPlaceSite, "00000119-0000-0000-C000-000000000046");

// A frame or document window of the container, where an in-place object
// negotiates room for its tool bars along the window's edges.
typedef RECT BORDERWIDTHS;
// The members are thicknesses, not coordinates. {0, 28, 0, 0} asks for 28 pixels along the top, so
// an 800 by 600 border area leaves 0, 28, 800, 600 for the document.
typedef LPRECT LPBORDERWIDTHS;
typedef LPCRECT LPCBORDERWIDTHS;
#define INPLACE_E_NOTOOLSPACE ((HRESULT)0x800401A1L)
#define OLE_E_INVALIDRECT ((HRESULT)0x8004000DL)

struct tagOIFI {
  // The caller sets cb to the structure size before GetWindowContext. The accelerator table that
  // comes back stays the container's, so the object must not destroy it.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

typedef struct tagOleMenuGroupWidths {
  // Menu counts for six groups, in which container and object alternate. The container fills
  // entries 0, 2 and 4 in InsertMenus, the object 1, 3 and 5. A container with one menu in its
  // first and last groups leaves {1, 0, 0, 0, 1, 0} for the object to complete.
  LONG width[6];
} OLEMENUGROUPWIDTHS, *LPOLEMENUGROUPWIDTHS;
typedef HGLOBAL HOLEMENU;

// An object asks with RequestBorderSpace and claims with SetBorderSpace. In SetBorderSpace, NULL
// and a zeroed structure differ: NULL leaves the container's own tool bars in place, zeros say
// that the object wants no space and the container's bars go away. SetActiveObject(NULL, NULL)
// must follow on deactivation, or the frame keeps forwarding to an inactive object.
NV_INTERFACE(IOleInPlaceUIWindow) : public IOleWindow {
  STDMETHOD(GetBorder)(LPRECT lprectBorder) = 0;
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) = 0;
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) = 0;
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) = 0;
};
typedef IOleInPlaceUIWindow* LPOLEINPLACEUIWINDOW;
NV_DECLARE_UUID(IOleInPlaceUIWindow, "00000115-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleInPlaceUIWindow, "00000115-0000-0000-C000-000000000046");

// Menu merging is a sequence: InsertMenus on an empty menu, the object adds its own groups, then
// SetMenu installs the result. To undo it, call SetMenu with NULLs, take out the object's menus,
// then call RemoveMenus before destroying the shared menu. Each EnableModeless(FALSE) needs its
// matching TRUE after the dialog closes.
NV_INTERFACE(IOleInPlaceFrame) : public IOleInPlaceUIWindow {
  STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) = 0;
  STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) = 0;
  STDMETHOD(RemoveMenus)(HMENU hmenuShared) = 0;
  STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) = 0;
  STDMETHOD(EnableModeless)(BOOL fEnable) = 0;
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID) = 0;
};
typedef IOleInPlaceFrame* LPOLEINPLACEFRAME;
NV_DECLARE_UUID(IOleInPlaceFrame, "00000116-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IOleInPlaceFrame, "00000116-0000-0000-C000-000000000046");

// Passed in dwFlags of OnInPlaceActivateEx by an object that activates without a window, after
// CanWindowlessActivate has answered S_OK.
#define ACTIVATE_WINDOWLESS 1

NV_INTERFACE(IOleInPlaceSiteEx) : public IOleInPlaceSite {
  STDMETHOD(OnInPlaceActivateEx)(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
  STDMETHOD(OnInPlaceDeactivateEx)(BOOL fNoRedraw) = 0;
  STDMETHOD(RequestUIActivate)() = 0;
};
NV_DECLARE_UUID(IOleInPlaceSiteEx, "9C2CAD80-3424-11CF-B670-00AA004CD6D8");
NV_DEFINE_GUID(IID_IOleInPlaceSiteEx, "9C2CAD80-3424-11CF-B670-00AA004CD6D8");

// Stands in for the window functions that need an HWND, since a windowless object shares its
// container's window. CanWindowlessActivate, GetCapture and GetFocus answer yes with S_OK and no
// with S_FALSE, so SUCCEEDED is the wrong test. Each GetDC is paired with ReleaseDC before another
// is requested. OnDefWindowMessage gives the container a message the object leaves to default
// handling.
NV_INTERFACE(IOleInPlaceSiteWindowless) : public IOleInPlaceSiteEx {
  STDMETHOD(CanWindowlessActivate)() = 0;
  STDMETHOD(GetCapture)() = 0;
  STDMETHOD(SetCapture)(BOOL fCapture) = 0;
  STDMETHOD(GetFocus)() = 0;
  STDMETHOD(SetFocus)(BOOL fFocus) = 0;
  STDMETHOD(GetDC)(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
  STDMETHOD(ReleaseDC)(HDC hDC) = 0;
  STDMETHOD(InvalidateRect)(LPCRECT pRect, BOOL fErase) = 0;
  STDMETHOD(InvalidateRgn)(HRGN hRGN, BOOL fErase) = 0;
  STDMETHOD(ScrollRect)(INT dx, INT dy, LPCRECT pRectScroll, LPCRECT pRectClip) = 0;
  STDMETHOD(AdjustRect)(LPRECT prc) = 0;
  STDMETHOD(OnDefWindowMessage)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
};
NV_DECLARE_UUID(IOleInPlaceSiteWindowless, "922EADA0-3424-11CF-B670-00AA004CD6D8");
NV_DEFINE_GUID(IID_IOleInPlaceSiteWindowless, "922EADA0-3424-11CF-B670-00AA004CD6D8");

// ---- views --------------------------------------------------------------------

NV_INTERFACE(IViewObject) : public IUnknown {
  STDMETHOD(Draw)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                  HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds, BOOL (*pfnContinue)(ULONG_PTR),
                  ULONG_PTR dwContinue) = 0;
  STDMETHOD(GetColorSet)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                         HDC hicTargetDev, tagLOGPALETTE** ppColorSet) = 0;
  STDMETHOD(Freeze)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) = 0;
  STDMETHOD(Unfreeze)(DWORD dwFreeze) = 0;
  STDMETHOD(SetAdvise)(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
  STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;
};
NV_DECLARE_UUID(IViewObject, "0000010D-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IViewObject, "0000010D-0000-0000-C000-000000000046");

// Reports the size in HIMETRIC, like IOleObject::GetExtent, but can be asked without the object
// having to be running.
NV_INTERFACE(IViewObject2) : public IViewObject {
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) = 0;
};
NV_DECLARE_UUID(IViewObject2, "00000127-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IViewObject2, "00000127-0000-0000-C000-000000000046");

// ---- controls ----------------------------------------------------------------

typedef struct tagCONTROLINFO {
  // Set by the caller to the structure size before GetControlInfo. The control fills in the rest
  // and keeps ownership of hAccel; it calls OnControlInfoChanged on its site when the table
  // changes, so that the container asks again.
  ULONG cb;
  HACCEL hAccel;
  USHORT cAccel;
  DWORD dwFlags;
} CONTROLINFO, *LPCONTROLINFO;

// FreezeEvents calls nest: the control counts each TRUE and resumes firing only when the same
// number of FALSE calls has arrived. OnAmbientPropertyChange may carry DISPID_UNKNOWN, meaning
// that several ambients changed and all should be read again.
NV_INTERFACE(IOleControl) : public IUnknown {
  STDMETHOD(GetControlInfo)(CONTROLINFO* pCI) = 0;
  STDMETHOD(OnMnemonic)(MSG* pMsg) = 0;
  STDMETHOD(OnAmbientPropertyChange)(DISPID dispID) = 0;
  STDMETHOD(FreezeEvents)(BOOL bFreeze) = 0;
};
NV_DECLARE_UUID(IOleControl, "B196B288-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IOleControl, "B196B288-BAB4-101A-B69C-00AA00341D07");

// Each LockInPlaceActive(TRUE) must be balanced by FALSE, or the container cannot deactivate the
// control. TransformCoords works in both directions; dwFlags selects which of the two points is
// input and whether it is a position or a size.
NV_INTERFACE(IOleControlSite) : public IUnknown {
  STDMETHOD(OnControlInfoChanged)() = 0;
  STDMETHOD(LockInPlaceActive)(BOOL fLock) = 0;
  STDMETHOD(GetExtendedControl)(IDispatch** ppDisp) = 0;
  STDMETHOD(TransformCoords)(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) = 0;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg, DWORD grfModifiers) = 0;
  STDMETHOD(OnFocus)(BOOL fGotFocus) = 0;
  STDMETHOD(ShowPropertyFrame)() = 0;
};
NV_DECLARE_UUID(IOleControlSite, "B196B289-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IOleControlSite, "B196B289-BAB4-101A-B69C-00AA00341D07");

// OnRequestEdit comes before a change, and S_FALSE from it refuses the new value; OnChanged comes
// after. A control connects its sinks through a connection point for this interface.
NV_INTERFACE(IPropertyNotifySink) : public IUnknown {
  STDMETHOD(OnChanged)(DISPID dispID) = 0;
  STDMETHOD(OnRequestEdit)(DISPID dispID) = 0;
};
NV_DECLARE_UUID(IPropertyNotifySink, "9BFBBC02-EFF1-101A-84ED-00AA00341D07");
NV_DEFINE_GUID(IID_IPropertyNotifySink, "9BFBBC02-EFF1-101A-84ED-00AA00341D07");

// A counted array of GUIDs; the elements are CoTaskMemAlloc'ed.
typedef struct tagCAUUID {
  // Counts elements, not bytes: three pages need 3 * 16 = 48 bytes in pElems. The receiver of the
  // array frees it.
  ULONG cElems;
  GUID* pElems;
} CAUUID, *LPCAUUID;

NV_INTERFACE(ISpecifyPropertyPages) : public IUnknown {
  STDMETHOD(GetPages)(CAUUID* pPages) = 0;
};
NV_DECLARE_UUID(ISpecifyPropertyPages, "B196B28B-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_ISpecifyPropertyPages, "B196B28B-BAB4-101A-B69C-00AA00341D07");

// Ambient properties a container's site answers through its IDispatch.
#define DISPID_AMBIENT_BACKCOLOR (-701)
#define DISPID_AMBIENT_DISPLAYNAME (-702)
#define DISPID_AMBIENT_FONT (-703)
#define DISPID_AMBIENT_FORECOLOR (-704)
#define DISPID_AMBIENT_LOCALEID (-705)
#define DISPID_AMBIENT_MESSAGEREFLECT (-706)
#define DISPID_AMBIENT_SCALEUNITS (-707)
#define DISPID_AMBIENT_TEXTALIGN (-708)
#define DISPID_AMBIENT_USERMODE (-709)
#define DISPID_AMBIENT_UIDEAD (-710)
#define DISPID_AMBIENT_SHOWGRABHANDLES (-711)
#define DISPID_AMBIENT_SHOWHATCHING (-712)
// DISPID_UNKNOWN is -1, so it cannot collide with the ambient ids, which run from -701 down.
#define DISPID_UNKNOWN_ALL DISPID_UNKNOWN

// Holds either a plain RGB value or, with the top bit set, a system colour index: 0x80000005 is
// index 5, the window background. Convert with OleTranslateColor before using it as a COLORREF.
typedef DWORD OLE_COLOR;

// ---- property pages ------------------------------------------------------------

typedef struct tagPROPPAGEINFO {
  // Set by the caller before GetPageInfo. The strings below are allocated by the page with the
  // task allocator and freed by the caller.
  ULONG cb;
  LPOLESTR pszTitle;
  SIZE size;
  LPOLESTR pszDocString;
  LPOLESTR pszHelpFile;
  DWORD dwHelpContext;
} PROPPAGEINFO;

// Bits for OnStatusChange: a page reports an edit with DIRTY, and the frame can then call
// IsPageDirty to decide whether Apply is available.
#define PROPPAGESTATUS_DIRTY 0x1
#define PROPPAGESTATUS_VALIDATE 0x2
#define PROPPAGESTATUS_CLEAN 0x4

NV_INTERFACE(IPropertyPageSite) : public IUnknown {
  STDMETHOD(OnStatusChange)(DWORD dwFlags) = 0;
  STDMETHOD(GetLocaleID)(LCID* pLocaleID) = 0;
  STDMETHOD(GetPageContainer)(IUnknown** ppUnk) = 0;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg) = 0;
};
NV_DECLARE_UUID(IPropertyPageSite, "B196B28C-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IPropertyPageSite, "B196B28C-BAB4-101A-B69C-00AA00341D07");

// The frame calls SetPageSite and SetObjects before Activate creates the dialog window, then Show
// makes it visible. Apply writes the edits to the objects from SetObjects. On the way out come
// Deactivate, then SetObjects(0, NULL) and SetPageSite(NULL), which let the page drop its
// references. IsPageDirty answers S_OK or S_FALSE.
NV_INTERFACE(IPropertyPage) : public IUnknown {
  STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) = 0;
  STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL bModal) = 0;
  STDMETHOD(Deactivate)() = 0;
  STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) = 0;
  STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) = 0;
  STDMETHOD(Show)(UINT nCmdShow) = 0;
  STDMETHOD(Move)(LPCRECT pRect) = 0;
  STDMETHOD(IsPageDirty)() = 0;
  STDMETHOD(Apply)() = 0;
  STDMETHOD(Help)(LPCOLESTR pszHelpDir) = 0;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg) = 0;
};
NV_DECLARE_UUID(IPropertyPage, "B196B28D-BAB4-101A-B69C-00AA00341D07");
NV_DEFINE_GUID(IID_IPropertyPage, "B196B28D-BAB4-101A-B69C-00AA00341D07");

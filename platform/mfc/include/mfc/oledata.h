// OLE data transfer in the framework: data sources for the clipboard and for
// drags, a wrapper that reads any data object, the drop source that decides
// when a drag starts and ends, and the drop target a window registers.
//
// Sizes are never taken on trust: global data is copied at the exact size of
// the block it came in, and the file of a format ends where the block ends,
// so a stream that claims more than it carries fails when read.
#pragma once

#include <com/datatransfer.h>
#include <mfc/cmdtarget.h>
#include <mfc/file.h>
#include <mfc/geometry.h>

#include <vector>

class CWnd;
class COleDropSource;

// Data offered for the clipboard or a drag. Cached data belongs to the
// source: callers hand their block or medium over. After SetClipboard the
// clipboard owns the source too (do not delete it); otherwise the caller
// deletes it when done.
class NVAPI COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)

 public:
  COleDataSource();
  ~COleDataSource() override;

  // Offers a global block for a format; the source frees it.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  // Offers a medium (TYMED_HGLOBAL or TYMED_GDI); the source releases it.
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // Forgets every cached format.
  void Empty();

  // Puts the data on the clipboard; the clipboard owns this source afterwards
  // (when the clipboard cannot be opened the source is deleted at once).
  void SetClipboard();
  // Lets the clipboard's data go on without the source that set it.
  static void PASCAL FlushClipboard();

  // Runs a drag of this data. With a start rectangle (client coordinates of
  // the window holding the capture, or screen coordinates when none does)
  // the drag begins when the pointer leaves it or after the drag delay; a
  // release, another button or Escape before then gives DROPEFFECT_NONE.
  // Returns the effect of the drop (DROPEFFECT_NONE when cancelled).
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

  // The data object of this source (not AddRef'ed).
  LPDATAOBJECT GetDataObject();

 protected:
  struct Entry {
    FORMATETC format;
    STGMEDIUM medium;
  };
  const Entry* Find(const FORMATETC& format) const;

  struct XDataObject : public IDataObject {
    COleDataSource* m_pThis = nullptr;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) override;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    STDMETHOD(DUnadvise)(DWORD dwConnection) override;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) override;
  } m_xDataObject;

  std::vector<Entry> m_entries;
  LONG m_nDataObjectRefs = 0;     // references held through m_xDataObject
  BOOL m_bClipboardOwned = FALSE;  // deleted when the last reference goes
};

// Reads a data object: one being dropped, or the clipboard's.
class NVAPI COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  BOOL AttachClipboard();

  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A block of the data's exact size, the caller's to free; null when absent.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // A memory file over the data, exactly as long as the block it came in
  // (reads past it give nothing); the caller deletes it. Null when absent.
  CFile* GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

  LPDATAOBJECT GetIDataObject(BOOL bAddRef);

 protected:
  LPDATAOBJECT m_lpDataObject = nullptr;
  LPENUMFORMATETC m_lpEnumerator = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

// Decides when a drag starts, goes on and ends, and which cursor shows.
// The button that was down when the drag began drops; the other cancels.
class NVAPI COleDropSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropSource)

 public:
  COleDropSource();
  ~COleDropSource() override;

  // Waits, holding the capture on pWnd (when given), until the pointer leaves
  // m_rectStartDrag or the drag delay passes: TRUE to start the drag. A
  // button change, Escape or a lost capture first gives FALSE.
  virtual BOOL OnBeginDrag(CWnd* pWnd);
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);

  LPDROPSOURCE GetDropSource() { return &m_xDropSource; }

  BOOL m_bDragStarted = FALSE;
  DWORD m_dwButtonCancel = 0;
  DWORD m_dwButtonDrop = 0;
  CRect m_rectStartDrag;  // in screen coordinates

  static UINT nDragDelay;  // the library's start delay (ms)

 protected:
  struct XDropSource : public IDropSource {
    COleDropSource* m_pThis = nullptr;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) override;
    STDMETHOD(GiveFeedback)(DWORD dwEffect) override;
  } m_xDropSource;
};

// A window's drop target. Points handed to the handlers are client
// coordinates of the registered window. The handlers' defaults refuse the
// drop; OnDragScroll scrolls a window that has scroll bars when the pointer
// rests near its edge.
class NVAPI COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)

 public:
  COleDropTarget();
  ~COleDropTarget() override;

  // Registers the window (OLE must be initialised on the thread).
  BOOL Register(CWnd* pWnd);
  void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  // (DROPEFFECT)-1 lets OnDrop decide with the default effect.
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                              DROPEFFECT dropList, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  LPDROPTARGET GetDropTarget() { return &m_xDropTarget; }

  static int nScrollInset;
  static UINT nScrollDelay;
  static UINT nScrollInterval;

 protected:
  // The effect the target wants, limited to what the source allows (a copy
  // stands in for a move and the other way round).
  static DROPEFFECT FilterDropEffect(DROPEFFECT dropEffect, DROPEFFECT dwEffects);
  CWnd* TargetWnd() const;
  void CancelScroll() { m_nTimerID = 0xFFFF; }

  struct XDropTarget : public IDropTarget {
    COleDropTarget* m_pThis = nullptr;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragLeave)() override;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  } m_xDropTarget;

  HWND m_hWnd = nullptr;
  LPDATAOBJECT m_lpDataObject = nullptr;  // the object of the drag in progress
  UINT m_nTimerID = 0xFFFF;               // the scroll direction word last seen
  DWORD m_dwLastTick = 0;
  UINT m_nScrollDelay = 0;
};

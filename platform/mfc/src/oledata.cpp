// COleDataSource, COleDataObject, COleDropSource and COleDropTarget.
#include <mfc/oledata.h>
#include <mfc/wnd.h>
#include <win/gdi.h>
#include <win/system.h>
#include <win/userwait.h>

#include <cstring>

// Moves data between a program and the system's OLE clipboard and drag-and-drop calls, on both the
// giving and the taking side. The source caches media by format and answers requests with copies;
// the data object wraps such an interface for a reader. A drag first waits in the drop source
// until the gesture counts as one, then enters the system's loop, which calls back into the drop
// source and the drop target under the pointer. The inner COM objects forward to their owners
// through a back pointer, and the source's reference count deletes it only once it has been given
// to the clipboard.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

// A new block holding exactly the bytes of `src` (its size is the data's).
HGLOBAL CopyGlobal(HGLOBAL src) {
  SIZE_T size = ::GlobalSize(src);
  const void* from = ::GlobalLock(src);
  // A failed lock matters only when there are bytes to read; an empty block goes on and yields an
  // empty copy.
  if (from == nullptr && size > 0) return nullptr;
  HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
  // The copy is skipped for zero bytes, since there may be no address to read from or write to.
  if (copy != nullptr && size > 0) {
    std::memcpy(::GlobalLock(copy), from, size);
    ::GlobalUnlock(copy);
  }
  ::GlobalUnlock(src);
  return copy;
}

// A copy of a medium that its reader may release on its own.
HRESULT CopyMedium(const STGMEDIUM& from, STGMEDIUM* to) {
  // The result is put into an empty state first, so that a reader who releases it after a failure
  // finds nothing to free. A null pUnkForRelease means that ReleaseStgMedium frees the handle
  // itself, which makes the reader the owner of the copy.
  to->pUnkForRelease = nullptr;
  to->hGlobal = nullptr;
  to->tymed = TYMED_NULL;
  if (from.tymed == TYMED_HGLOBAL) {
    to->hGlobal = CopyGlobal(from.hGlobal);
    if (to->hGlobal == nullptr) return E_OUTOFMEMORY;
  } else if (from.tymed == TYMED_GDI) {
    // GDI handles are copied as bitmaps. Zero width and height keep the original's size. hBitmap
    // and hGlobal share one union in STGMEDIUM, so clearing hGlobal above cleared this too.
    to->hBitmap = static_cast<HBITMAP>(::CopyImage(from.hBitmap, IMAGE_BITMAP, 0, 0, 0));
    if (to->hBitmap == nullptr) return E_OUTOFMEMORY;
  } else {
    return DV_E_TYMED;
  }
  // The type is set last: until the copy has succeeded the medium still says TYMED_NULL.
  to->tymed = from.tymed;
  return S_OK;
}

// Builds the request from the caller's format or from defaults. The tymed argument counts only
// when no format is given, while cf replaces the format's own cfFormat in both cases. With a given
// format for TYMED_GDI and tymed TYMED_HGLOBAL, the result still asks for TYMED_GDI.
FORMATETC MakeFormat(CLIPFORMAT cf, LPFORMATETC given, DWORD tymed) {
  FORMATETC f = given != nullptr ? *given : FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
  f.cfFormat = cf;
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// COleDataSource

COleDataSource::COleDataSource() { m_xDataObject.m_pThis = this; }

// Frees the cached media; readers are not affected, because GetData gave them copies.
COleDataSource::~COleDataSource() { Empty(); }

// Takes over the medium: the entry stores the handle itself, and Empty or a later replacement
// releases it. The caller must not free it afterwards.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (lpStgMedium == nullptr) return;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, lpStgMedium->tymed);
  // The entry carries no target device, and its tymed is that of the real medium whatever the
  // caller's format said, because Find matches on it.
  f.ptd = nullptr;
  f.tymed = lpStgMedium->tymed;
  // A format cached again replaces what it offered.
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    // Format, aspect and index make up the key; tymed does not. Caching a bitmap under a key that
    // held a global block therefore releases the block and leaves one entry.
    if (it->format.cfFormat == f.cfFormat && it->format.dwAspect == f.dwAspect && it->format.lindex == f.lindex) {
      ::ReleaseStgMedium(&it->medium);
      m_entries.erase(it);
      // The erase invalidates the iterator, so the loop must end here. One match is enough, as
      // this replacement keeps the keys unique.
      break;
    }
  }
  m_entries.push_back(Entry{f, *lpStgMedium});
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = hGlobal;
  m.pUnkForRelease = nullptr;
  CacheData(cfFormat, &m, lpFormatEtc);
}

// The handles are released before the entries go, because clearing the vector frees none of them.
void COleDataSource::Empty() {
  for (Entry& e : m_entries) ::ReleaseStgMedium(&e.medium);
  m_entries.clear();
}

// Returns the first entry that can serve the request, or null. An index of -1 in the request
// accepts any index, and tymed is a set of acceptable types: a request for TYMED_HGLOBAL |
// TYMED_GDI matches an entry holding either. The pointer stays valid only until the entries
// change.
const COleDataSource::Entry* COleDataSource::Find(const FORMATETC& format) const {
  for (const Entry& e : m_entries)
    if (e.format.cfFormat == format.cfFormat && e.format.dwAspect == format.dwAspect &&
        (format.lindex == -1 || e.format.lindex == format.lindex) && (e.format.tymed & format.tymed) != 0)
      return &e;
  return nullptr;
}

// The pointer is handed out without a new reference; a caller that keeps it must add one.
LPDATAOBJECT COleDataSource::GetDataObject() { return &m_xDataObject; }

void COleDataSource::SetClipboard() {
  // From here on the clipboard's reference keeps this source alive.
  m_bClipboardOwned = TRUE;
  // This reference guards the source during the call. If the clipboard took none of its own, the
  // Release below brings the count to zero and deletes the source, so it must have been made with
  // new and must not be touched after this method.
  m_xDataObject.AddRef();
  ::OleSetClipboard(&m_xDataObject);
  m_xDataObject.Release();
}

// Has the clipboard keep the data itself and let go of the source, so the data can outlive the
// program.
void PASCAL COleDataSource::FlushClipboard() { ::OleFlushClipboard(); }

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource) {
  COleDropSource defaultSource;
  // The default source lives on the stack, which suffices because the drag is over before this
  // method returns.
  if (pDropSource == nullptr) pDropSource = &defaultSource;
  HWND capture = ::GetCapture();
  CRect start(0, 0, 0, 0);
  if (lpRectStartDrag != nullptr) {
    start = *lpRectStartDrag;
    // The rectangle is taken to be in the capture window's client coordinates and is turned into
    // screen coordinates, corner by corner, since OnBeginDrag compares it with the screen position
    // in each message. Without a capture window it is used as given.
    if (capture != nullptr) {
      ::ClientToScreen(capture, reinterpret_cast<POINT*>(&start.left));
      ::ClientToScreen(capture, reinterpret_cast<POINT*>(&start.right));
    }
  }
  pDropSource->m_rectStartDrag = start;
  // Nothing is offered to any target until the press has become a drag; a click ends here with no
  // effect.
  if (!pDropSource->OnBeginDrag(capture != nullptr ? CWnd::FromHandle(capture) : nullptr)) return DROPEFFECT_NONE;
  DWORD effect = DROPEFFECT_NONE;
  m_xDataObject.AddRef();  // the drag's own reference, so a target may keep one
  HRESULT hr = ::DoDragDrop(&m_xDataObject, pDropSource->GetDropSource(), dwEffects, &effect);
  m_xDataObject.Release();
  // A cancelled or failed drag reports no effect, whatever value the loop left in the variable. A
  // caller that deletes its data after a move can rely on the result.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDataObject) {
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::AddRef() { return static_cast<ULONG>(++m_pThis->m_nDataObjectRefs); }

// Deletes the source at zero only after SetClipboard has marked it. A source used just for
// dragging is freed by its creator, even though its count returns to zero when the drag ends.
STDMETHODIMP_(ULONG) COleDataSource::XDataObject::Release() {
  LONG n = --m_pThis->m_nDataObjectRefs;
  if (n == 0 && m_pThis->m_bClipboardOwned) delete m_pThis;
  return static_cast<ULONG>(n < 0 ? 0 : n);
}

// The medium is emptied before the lookup, so it is defined on the failure returns that follow. On
// success the caller owns an independent copy and the cached medium stays for the next reader.
STDMETHODIMP COleDataSource::XDataObject::GetData(FORMATETC* f, STGMEDIUM* m) {
  if (f == nullptr || m == nullptr) return E_INVALIDARG;
  m->tymed = TYMED_NULL;
  m->hGlobal = nullptr;
  m->pUnkForRelease = nullptr;
  const Entry* e = m_pThis->Find(*f);
  if (e == nullptr) return DV_E_FORMATETC;
  return CopyMedium(e->medium, m);
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

// Uses the same lookup as GetData, so a format accepted here has an entry there; copying it may
// still fail.
STDMETHODIMP COleDataSource::XDataObject::QueryGetData(FORMATETC* f) {
  if (f == nullptr) return E_INVALIDARG;
  return m_pThis->Find(*f) != nullptr ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (in == nullptr || out == nullptr) return E_INVALIDARG;
  *out = *in;
  // Entries are stored without a target device, so formats that differ only in that yield the same
  // data, which the return code says.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // Only the formats that can be read are listed, since SetData accepts none.
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const Entry& e : m_pThis->m_entries) formats.push_back(e.format);
  // The enumerator is built from a local vector of the formats, in the order they were cached.
  return ::CreateFormatEnumerator(static_cast<UINT>(formats.size()), formats.data(), out);
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---------------------------------------------------------------------------
// COleDataObject

COleDataObject::COleDataObject() = default;

COleDataObject::~COleDataObject() { Release(); }

// Lets go of the former object first. With bAutoRelease the wrapper takes over the caller's
// reference and adds none; with FALSE it borrows the pointer, and the caller must keep the object
// alive.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

// Hands the object back without releasing it, so any reference the wrapper owned is now the
// caller's. The enumerator belongs to the old object and goes in any case.
LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT p = m_lpDataObject;
  if (m_lpEnumerator != nullptr) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  m_lpDataObject = nullptr;
  return p;
}

void COleDataObject::Release() {
  // Detach clears the pointer, so what is needed for the release is read first. The flag then goes
  // back to TRUE, its state for an empty wrapper.
  BOOL release = m_bAutoRelease;
  LPDATAOBJECT p = Detach();
  if (p != nullptr && release) p->Release();
  m_bAutoRelease = TRUE;
}

BOOL COleDataObject::AttachClipboard() {
  LPDATAOBJECT p = nullptr;
  if (FAILED(::OleGetClipboard(&p)) || p == nullptr) return FALSE;
  // OleGetClipboard returns a reference that the caller must release; attaching with TRUE passes
  // that duty to the wrapper.
  Attach(p, TRUE);
  return TRUE;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
  if (bAddRef && m_lpDataObject != nullptr) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

// Starts the listing afresh, dropping an earlier enumerator. If there is no object or it refuses,
// m_lpEnumerator stays null and GetNextFormat returns FALSE at once.
void COleDataObject::BeginEnumFormats() {
  if (m_lpEnumerator != nullptr) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  if (m_lpDataObject != nullptr) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (m_lpEnumerator == nullptr || lpFormatEtc == nullptr) return FALSE;
  ULONG fetched = 0;
  return m_lpEnumerator->Next(1, lpFormatEtc, &fetched) == S_OK && fetched == 1;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (m_lpDataObject == nullptr) return FALSE;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_GDI);
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (m_lpDataObject == nullptr || lpStgMedium == nullptr) return FALSE;
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_GDI);
  return m_lpDataObject->GetData(&f, lpStgMedium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  // A caller's format that rules out global memory cannot be met. Otherwise the request is
  // narrowed to that one type, so a source offering several does not answer with a bitmap.
  if (!(f.tymed & TYMED_HGLOBAL)) return nullptr;
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM m{};
  if (!GetData(cfFormat, &m, &f)) return nullptr;
  if (m.tymed != TYMED_HGLOBAL) {
    ::ReleaseStgMedium(&m);
    return nullptr;
  }
  // With no pUnkForRelease the handle is the caller's to free, so it can be passed on without a
  // copy.
  if (m.pUnkForRelease == nullptr) return m.hGlobal;
  // The block still belongs to the object: take a copy of exactly its size.
  HGLOBAL copy = CopyGlobal(m.hGlobal);
  ::ReleaseStgMedium(&m);
  return copy;
}

CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  HGLOBAL h = GetGlobalData(cfFormat, lpFormatEtc);
  if (h == nullptr) return nullptr;
  // The file is the block, neither more nor less; it frees the block.
  auto* file = new CSharedFile(GMEM_MOVEABLE, 4096);
  // The file takes over the block that GetGlobalData gave up.
  file->SetHandle(h, FALSE);
  return file;
}

// ---------------------------------------------------------------------------
// COleDropSource

UINT COleDropSource::nDragDelay = nv::com::kDragDelayMs;

COleDropSource::COleDropSource() : m_rectStartDrag(0, 0, 0, 0) { m_xDropSource.m_pThis = this; }

COleDropSource::~COleDropSource() = default;

// Waits until the press becomes a drag: the pointer leaves the start rectangle, or nDragDelay
// milliseconds pass. A button message, Escape or loss of capture ends the wait with FALSE. It also
// settles which buttons QueryContinueDrag will watch.
BOOL COleDropSource::OnBeginDrag(CWnd* pWnd) {
  m_bDragStarted = FALSE;
  // The button held now drops; the other one cancels.
  m_dwButtonDrop = m_dwButtonCancel = 0;
  if (::GetKeyState(VK_LBUTTON) < 0) {
    m_dwButtonDrop = MK_LBUTTON;
    m_dwButtonCancel = MK_RBUTTON;
  } else if (::GetKeyState(VK_RBUTTON) < 0) {
    m_dwButtonDrop = MK_RBUTTON;
    m_dwButtonCancel = MK_LBUTTON;
  }
  HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  // With the capture, mouse messages keep coming when the pointer leaves the window.
  if (h != nullptr) ::SetCapture(h);
  DWORD start = ::GetTickCount();
  bool cancelled = false;
  while (!m_bDragStarted && !cancelled) {
    if (h != nullptr && ::GetCapture() != h) break;  // someone took the capture away
    MSG msg;
    // Mouse messages are taken before keys, and none is dispatched, so the window does not also
    // act on them.
    if (::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
        ::PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      switch (msg.message) {
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: cancelled = true; break;
        case WM_KEYDOWN:
          if (msg.wParam == VK_ESCAPE) cancelled = true;
          break;
        // An empty rectangle contains no point, so with the default of four zeros the first mouse
        // move starts the drag.
        case WM_MOUSEMOVE: m_bDragStarted = !m_rectStartDrag.PtInRect(msg.pt); break;
        default: break;
      }
      // The queue is emptied before the clock is looked at, so a release already waiting there
      // wins over the delay.
      continue;
    }
    // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32.
    DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= nDragDelay) {
      m_bDragStarted = TRUE;  // held long enough
      break;
    }
    // Sleeps at most for the rest of the delay. With a delay of 200 and 150 elapsed it waits up to
    // 50, and earlier input wakes it.
    nv::WaitServing(0, nullptr, 0, nDragDelay - elapsed, QS_INPUT);
  }
  // Released only if still held here, so that a capture someone else has taken is left alone.
  if (h != nullptr && ::GetCapture() == h) ::ReleaseCapture();
  return m_bDragStarted;
}

// Cancelling is tested first: if the drop button is up while the other one is down, the drag is
// cancelled and not dropped.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed || (dwKeyState & m_dwButtonCancel) != 0) return DRAGDROP_S_CANCEL;
  if ((dwKeyState & m_dwButtonDrop) == 0) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropSource) {
    *ppv = static_cast<IDropSource*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
// The drop source lives as long as its owner keeps it; references do not count.
STDMETHODIMP_(ULONG) COleDropSource::XDropSource::AddRef() { return 1; }
STDMETHODIMP_(ULONG) COleDropSource::XDropSource::Release() { return 1; }
STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
  return m_pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
}
STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect) { return m_pThis->GiveFeedback(dwEffect); }

// ---------------------------------------------------------------------------
// COleDropTarget

int COleDropTarget::nScrollInset = nv::com::kDragScrollInset;
// The first scroll in an edge zone waits for nScrollDelay, and the following ones for
// nScrollInterval. Being static, both apply to every drop target.
UINT COleDropTarget::nScrollDelay = nv::com::kDragScrollDelayMs;
UINT COleDropTarget::nScrollInterval = nv::com::kDragScrollIntervalMs;

COleDropTarget::COleDropTarget() { m_xDropTarget.m_pThis = this; }

COleDropTarget::~COleDropTarget() {
  // The registration ends first, so no further drag call can arrive while the object is being
  // taken down.
  Revoke();
  if (m_lpDataObject != nullptr) m_lpDataObject->Release();
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return FALSE;
  if (FAILED(::RegisterDragDrop(pWnd->GetSafeHwnd(), &m_xDropTarget))) return FALSE;
  // Stored only after success, so Revoke undoes a registration that really took place.
  m_hWnd = pWnd->GetSafeHwnd();
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (m_hWnd == nullptr) return;
  ::RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
}

CWnd* COleDropTarget::TargetWnd() const { return m_hWnd != nullptr ? CWnd::FromHandle(m_hWnd) : nullptr; }

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// The value -1 means that the method did not decide; Drop then goes on to OnDrop. An override
// returning any other value, DROPEFFECT_NONE included, has the last word.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}

// Scrolls while the pointer rests near an edge. There is no timer: it depends on being called
// again and again by DragOver, and compares tick counts between calls. Any result other than
// DROPEFFECT_NONE makes the callers skip their own enter or over handler.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  if (h == nullptr) return DROPEFFECT_NONE;
  LONG style = ::GetWindowLong(h, GWL_STYLE);
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return DROPEFFECT_NONE;
  CRect rect;
  ::GetClientRect(h, &rect);
  CRect inner = rect;
  inner.InflateRect(-nScrollInset, -nScrollInset);
  // Low byte: horizontal scroll code, high byte: vertical; 0xFF for none.
  BYTE horz = 0xFF, vert = 0xFF;
  // The zone is the band between the two rectangles. With an inset of 10 and a client area of 200
  // by 100, the point (195, 50) is right of 190, so horz is SB_LINEDOWN and vert stays 0xFF. A
  // corner can set both.
  if (rect.PtInRect(point) && !inner.PtInRect(point)) {
    if (style & WS_HSCROLL) {
      if (point.x < inner.left) horz = SB_LINEUP;
      else if (point.x >= inner.right) horz = SB_LINEDOWN;
    }
    if (style & WS_VSCROLL) {
      if (point.y < inner.top) vert = SB_LINEUP;
      else if (point.y >= inner.bottom) vert = SB_LINEDOWN;
    }
  }
  // Both codes are packed into one value that names the zone; the point above gives 0xFF01. 0xFFFF
  // means no scrolling, and storing it makes the next entry start with the full delay.
  UINT word = MAKEWORD(horz, vert);
  if (word == 0xFFFF) {
    m_nTimerID = 0xFFFF;
    return DROPEFFECT_NONE;
  }
  DWORD now = ::GetTickCount();
  // A new zone only starts the clock. Moving from one edge to another counts as new, so the long
  // delay applies again.
  if (word != m_nTimerID) {
    m_dwLastTick = now;
    m_nScrollDelay = nScrollDelay;
  } else if (now - m_dwLastTick > m_nScrollDelay) {
    if (vert != 0xFF) ::SendMessage(h, WM_VSCROLL, MAKEWPARAM(vert, 0), 0);
    if (horz != 0xFF) ::SendMessage(h, WM_HSCROLL, MAKEWPARAM(horz, 0), 0);
    m_dwLastTick = now;
    m_nScrollDelay = nScrollInterval;
  }
  m_nTimerID = word;
  return DROPEFFECT_SCROLL | ((dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}

// Fits the wanted effect to those the source allows. If move is wanted and just copy is allowed,
// the result is copy, and the other way round; an unavailable link becomes none. The scroll flag
// is set aside for the comparison and survives such a swap.
DROPEFFECT COleDropTarget::FilterDropEffect(DROPEFFECT dropEffect, DROPEFFECT dwEffects) {
  DROPEFFECT scroll = dropEffect & DROPEFFECT_SCROLL;
  DROPEFFECT effect = dropEffect & ~DROPEFFECT_SCROLL;
  if ((effect & dwEffects) == effect) return dropEffect;
  if (effect == DROPEFFECT_MOVE && (dwEffects & DROPEFFECT_COPY)) return DROPEFFECT_COPY | scroll;
  if (effect == DROPEFFECT_COPY && (dwEffects & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE | scroll;
  return DROPEFFECT_NONE;
}

STDMETHODIMP COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropTarget) {
    *ppv = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
// Owned by its window's object; the registration does not keep it alive.
STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::AddRef() { return 1; }
STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::Release() { return 1; }

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                                     DWORD* pdwEffect) {
  COleDropTarget* t = m_pThis;
  CWnd* pWnd = t->TargetWnd();
  if (pWnd == nullptr || pdwEffect == nullptr || pDataObj == nullptr) return E_UNEXPECTED;
  // The target holds its own reference from enter to leave or drop, because DragOver gets no data
  // object from the system.
  if (t->m_lpDataObject != nullptr) t->m_lpDataObject->Release();
  t->m_lpDataObject = pDataObj;
  pDataObj->AddRef();
  t->CancelScroll();
  CPoint point(pt.x, pt.y);
  ::ScreenToClient(t->m_hWnd, &point);
  // Scrolling comes first: a drag that enters in the scroll zone gets no OnDragEnter call, and
  // OnDragOver may be the first handler it reaches.
  DROPEFFECT effect = t->OnDragScroll(pWnd, grfKeyState, point);
  if (effect == DROPEFFECT_NONE) {
    COleDataObject data;
    // Borrowed for this call alone; the wrapper's destructor must not release a reference it does
    // not own.
    data.Attach(pDataObj, FALSE);
    effect = t->OnDragEnter(pWnd, &data, grfKeyState, point);
  }
  *pdwEffect = FilterDropEffect(effect, *pdwEffect);
  return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  COleDropTarget* t = m_pThis;
  CWnd* pWnd = t->TargetWnd();
  if (pWnd == nullptr || pdwEffect == nullptr || t->m_lpDataObject == nullptr) return E_UNEXPECTED;
  CPoint point(pt.x, pt.y);
  ::ScreenToClient(t->m_hWnd, &point);
  DROPEFFECT effect = t->OnDragScroll(pWnd, grfKeyState, point);
  if (effect == DROPEFFECT_NONE) {
    COleDataObject data;
    data.Attach(t->m_lpDataObject, FALSE);
    effect = t->OnDragOver(pWnd, &data, grfKeyState, point);
  }
  *pdwEffect = FilterDropEffect(effect, *pdwEffect);
  return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave() {
  COleDropTarget* t = m_pThis;
  t->CancelScroll();
  // The handler runs before the data object is let go, and is left out if the window is no longer
  // registered.
  if (CWnd* pWnd = t->TargetWnd()) t->OnDragLeave(pWnd);
  if (t->m_lpDataObject != nullptr) {
    t->m_lpDataObject->Release();
    t->m_lpDataObject = nullptr;
  }
  return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                                DWORD* pdwEffect) {
  COleDropTarget* t = m_pThis;
  CWnd* pWnd = t->TargetWnd();
  if (pWnd == nullptr || pdwEffect == nullptr || pDataObj == nullptr) return E_UNEXPECTED;
  t->CancelScroll();
  CPoint point(pt.x, pt.y);
  ::ScreenToClient(t->m_hWnd, &point);
  COleDataObject data;
  data.Attach(pDataObj, FALSE);
  // The effect at the drop point with the keys as they are now decides the
  // default; OnDropEx may choose from the whole list instead.
  DROPEFFECT dropList = *pdwEffect;
  // OnDragOver is asked directly, without OnDragScroll, so a drop inside the scroll zone can still
  // succeed.
  DROPEFFECT dropDefault = FilterDropEffect(t->OnDragOver(pWnd, &data, grfKeyState, point), dropList);
  dropDefault &= ~DROPEFFECT_SCROLL;
  DROPEFFECT result = t->OnDropEx(pWnd, &data, dropDefault, dropList, point);
  if (result == static_cast<DROPEFFECT>(-1)) {
    result = DROPEFFECT_NONE;
    // OnDrop needs an effect both sides agreed on; its TRUE makes that effect the result, and
    // FALSE leaves none.
    if (dropDefault != DROPEFFECT_NONE && t->OnDrop(pWnd, &data, dropDefault, point)) result = dropDefault;
  }
  // A refused drop takes the window's feedback away like a leave.
  if (result == DROPEFFECT_NONE) t->OnDragLeave(pWnd);
  *pdwEffect = result;
  // The drop ends the drag with no DragLeave call from the system, so the reference taken on entry
  // is given back here.
  if (t->m_lpDataObject != nullptr) {
    t->m_lpDataObject->Release();
    t->m_lpDataObject = nullptr;
  }
  return S_OK;
}

// Media, format enumerators and the OLE clipboard over the platform clipboard.
#include <com/datatransfer.h>
#include <com/runtime.h>
#include <win/clipboard.h>
#include <win/gdi.h>
#include <win/system.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A small reference-counted base for the objects made here.
template <class I>
class RefCounted : public I {
 public:
  // Release deletes through this base, so the destructor must be virtual for the members of
  // derived classes to be destroyed.
  virtual ~RefCounted() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(I)) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  // Starts at 1: that reference belongs to whoever created the object, so a new object is handed
  // out without a further AddRef.
  std::atomic<ULONG> refs_{1};
};

class FormatEnum : public RefCounted<IEnumFORMATETC> {
 public:
  FormatEnum(std::vector<FORMATETC> formats, size_t pos = 0) : formats_(std::move(formats)), pos_(pos) {
    for (FORMATETC& f : formats_) f.ptd = nullptr;  // device descriptions are not carried
  }
  STDMETHODIMP Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    // The count may be left out only when a single item is asked for, since the return code then
    // tells whether it was delivered.
    if (!rgelt || (celt != 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < formats_.size()) rgelt[n++] = formats_[pos_++];
    if (fetched) *fetched = n;
    // S_FALSE reports a short read. With three formats and pos_ at 2, asking for two delivers one
    // and sets the count to 1.
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG celt) override {
    size_t left = formats_.size() - pos_;
    // Comparing with what is left keeps pos_ from passing the end. With five formats and pos_ at
    // 3, Skip(4) stops at 5 and returns S_FALSE.
    if (celt > left) {
      pos_ = formats_.size();
      return S_FALSE;
    }
    pos_ += celt;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    pos_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = new FormatEnum(formats_, pos_);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> formats_;
  size_t pos_;
};

// Copies a block exactly: the copy is as long as the source says it is.
HGLOBAL CopyBlock(HGLOBAL src) {
  SIZE_T size = GlobalSize(src);
  const void* from = GlobalLock(src);
  // A null pointer is a failure only when there are bytes to copy; an empty block goes on to an
  // empty allocation.
  if (!from && size > 0) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy && size > 0) {
    void* to = GlobalLock(copy);
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
  }
  GlobalUnlock(src);
  return copy;
}

// The one medium used for a format here: a GDI handle for bitmaps, global memory for the rest.
// CheckFormat, EnumFormatEtc and Render all rely on it, so they agree with each other.
DWORD MediumFor(CLIPFORMAT cf) { return cf == CF_BITMAP ? TYMED_GDI : TYMED_HGLOBAL; }

HRESULT CheckFormat(const FORMATETC* f) {
  if (!f) return E_INVALIDARG;
  if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (f->lindex != -1) return DV_E_LINDEX;
  // tymed is a bit mask, so a caller may accept several media as long as the right one is among
  // them: TYMED_HGLOBAL | TYMED_GDI passes for text and for bitmaps.
  if (!(f->tymed & MediumFor(f->cfFormat))) return DV_E_TYMED;
  return S_OK;
}

// The clipboard as a data object: what is there at the moment of each call.
class ClipboardObject : public RefCounted<IDataObject> {
 public:
  STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!m) return E_INVALIDARG;
    // Cleared before any check, so that a caller who releases the medium after a failure frees
    // nothing. With pUnkForRelease null, the copy delivered below is the receiver's to free.
    m->tymed = TYMED_NULL;
    m->hGlobal = nullptr;
    m->pUnkForRelease = nullptr;
    if (HRESULT hr = CheckFormat(f); FAILED(hr)) return hr;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HANDLE h = GetClipboardData(f->cfFormat);
    HRESULT hr = DV_E_FORMATETC;
    if (h && f->cfFormat == CF_BITMAP) {
      // The clipboard keeps its own bitmap; the reader gets one to delete.
      HANDLE copy = CopyImage(h, IMAGE_BITMAP, 0, 0, 0);
      hr = copy ? S_OK : E_OUTOFMEMORY;
      m->tymed = copy ? TYMED_GDI : TYMED_NULL;
      m->hBitmap = static_cast<HBITMAP>(copy);
    } else if (h) {
      // The handle still belongs to the clipboard, so the block is copied while the clipboard is
      // open.
      HGLOBAL copy = CopyBlock(h);
      hr = copy ? S_OK : E_OUTOFMEMORY;
      m->tymed = copy ? TYMED_HGLOBAL : TYMED_NULL;
      m->hGlobal = copy;
    }
    CloseClipboard();
    return hr;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* f) override {
    if (HRESULT hr = CheckFormat(f); FAILED(hr)) return hr;
    // Asks about availability without opening the clipboard, so it does not fail when another
    // window has it open.
    return IsClipboardFormatAvailable(f->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (dir != DATADIR_GET) return E_NOTIMPL;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    std::vector<FORMATETC> formats;
    // Passing 0 starts the enumeration, each format then leads to the next, and 0 ends it. The
    // clipboard must stay open throughout; the list is a snapshot that later changes do not reach.
    for (UINT cf = EnumClipboardFormats(0); cf != 0; cf = EnumClipboardFormats(cf))
      formats.push_back(FORMATETC{static_cast<CLIPFORMAT>(cf), nullptr, DVASPECT_CONTENT, -1,
                                  MediumFor(static_cast<CLIPFORMAT>(cf))});
    CloseClipboard();
    *out = new FormatEnum(std::move(formats));
    return S_OK;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// The object this process last set, and the clipboard's sequence number right
// after it was set: a later change by anyone means it is no longer current.
struct Current {
  std::mutex m;
  IDataObject* object = nullptr;
  DWORD sequence = 0;
};
// Allocated once and never deleted, so the mutex and the object pointer remain usable while the
// process shuts down.
Current& Held() {
  static Current* c = new Current;
  return *c;
}

void DropHeld() {
  IDataObject* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(Held().m);
    old = Held().object;
    Held().object = nullptr;
  }
  // Released after the lock is dropped: the last Release can run the object's own code, and if
  // that came back to the clipboard functions here it would block on the mutex.
  if (old) old->Release();
}

// Renders one offered format onto the open clipboard; false when the object
// could not give it.
bool Render(IDataObject* obj, FORMATETC f) {
  // f is a copy, so narrowing it to the one medium that is used leaves the caller's entry as it
  // was.
  f.tymed = MediumFor(f.cfFormat);
  f.ptd = nullptr;
  STGMEDIUM m{};
  if (FAILED(obj->GetData(&f, &m))) return false;
  bool ok = false;
  if (m.tymed == TYMED_GDI && f.cfFormat == CF_BITMAP && m.hBitmap) {
    // The clipboard takes over what it is given: give it its own copy unless
    // the medium is ours to hand on.
    HANDLE give = m.pUnkForRelease ? CopyImage(m.hBitmap, IMAGE_BITMAP, 0, 0, 0) : m.hBitmap;
    ok = give && SetClipboardData(CF_BITMAP, give) != nullptr;
    if (give == m.hBitmap) m.tymed = TYMED_NULL;  // now the clipboard's
    // A copy made here that the clipboard did not accept is still ours to delete.
    if (!ok && give && give != m.hBitmap) DeleteObject(static_cast<HBITMAP>(give));
  } else if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    HGLOBAL give = m.pUnkForRelease ? CopyBlock(m.hGlobal) : m.hGlobal;
    ok = give && SetClipboardData(f.cfFormat, give) != nullptr;
    if (give == m.hGlobal) m.tymed = TYMED_NULL;
    if (!ok && give && give != m.hGlobal) GlobalFree(give);
  }
  // With pUnkForRelease set, this releases the medium's owner, which keeps the original handle;
  // that is why the clipboard was given a copy.
  ReleaseStgMedium(&m);
  return ok;
}

}  // namespace

void ReleaseStgMedium(LPSTGMEDIUM m) {
  if (!m) return;
  // When an owner is named, the handle is the owner's business and is not freed here.
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL:
        if (m->hGlobal) GlobalFree(m->hGlobal);
        break;
      case TYMED_GDI:
        if (m->hBitmap) DeleteObject(m->hBitmap);
        break;
      case TYMED_FILE:
        if (m->lpszFileName) CoTaskMemFree(m->lpszFileName);
        break;
      default: break;
    }
  }
  // The medium is left empty, so releasing it a second time does nothing.
  m->tymed = TYMED_NULL;
  m->hGlobal = nullptr;
  m->pUnkForRelease = nullptr;
}

STDAPI CreateFormatEnumerator(UINT cfmtetc, FORMATETC* rgfmtetc, IEnumFORMATETC** ppenumfmtetc) {
  if (!ppenumfmtetc || (cfmtetc > 0 && !rgfmtetc)) return E_INVALIDARG;
  *ppenumfmtetc = new FormatEnum(std::vector<FORMATETC>(rgfmtetc, rgfmtetc + cfmtetc));
  return S_OK;
}

// Renders the offered formats at once instead of on demand, so the data no longer depends on the
// object afterwards. A null object just empties the clipboard.
HRESULT OleSetClipboard(LPDATAOBJECT obj) {
  if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
  if (!EmptyClipboard()) {
    CloseClipboard();
    return CLIPBRD_E_CANT_EMPTY;
  }
  // Comes after the clipboard was emptied: if that fails, the object held before stays in place.
  DropHeld();
  HRESULT hr = S_OK;
  if (obj) {
    IEnumFORMATETC* formats = nullptr;
    hr = obj->EnumFormatEtc(DATADIR_GET, &formats);
    if (SUCCEEDED(hr) && formats) {
      FORMATETC f;
      // Formats that are offered only in another medium are skipped, and one that fails to render
      // does not fail the call.
      while (formats->Next(1, &f, nullptr) == S_OK)
        if (f.tymed & MediumFor(f.cfFormat)) Render(obj, f);
      formats->Release();
      hr = S_OK;
    }
  }
  if (!CloseClipboard()) return CLIPBRD_E_CANT_CLOSE;
  if (obj && SUCCEEDED(hr)) {
    obj->AddRef();
    std::lock_guard<std::mutex> lock(Held().m);
    Held().object = obj;
    // Taken after the clipboard is closed, so that our own changes are already counted and any
    // later number means someone else's change.
    Held().sequence = GetClipboardSequenceNumber();
  }
  return hr;
}

HRESULT OleGetClipboard(LPDATAOBJECT* out) {
  if (!out) return E_INVALIDARG;
  *out = new ClipboardObject;
  return S_OK;
}

// The clipboard's contents stay as they are, but OleIsCurrentClipboard answers S_FALSE for the
// object from now on.
HRESULT OleFlushClipboard() {
  // Everything was rendered when it was set: only the object is let go.
  DropHeld();
  return S_OK;
}

HRESULT OleIsCurrentClipboard(LPDATAOBJECT obj) {
  if (!obj) return S_FALSE;
  std::lock_guard<std::mutex> lock(Held().m);
  // Both must match. If the number was 40 when the object was set and another program then changes
  // the clipboard, the number moves on and the answer is S_FALSE although the object is still
  // held.
  return Held().object == obj && Held().sequence == GetClipboardSequenceNumber() ? S_OK : S_FALSE;
}

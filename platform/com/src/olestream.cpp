// Streams over global memory blocks: how a control's state travels to a
// container and back, and what the persistence tests read and damage.
#include <com/oleidl.h>
#include <win/system.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Implements a COM stream whose bytes live in a movable global memory block, and the two functions
// that create such a stream and get its block back. Read, Write, Seek and CopyTo share one
// position, while the block's own size serves as the stream's length. Growing goes through Resize,
// which may replace the handle, so the block has to be fetched from the stream again after writes.
// The last Release frees the block only if the creator asked for that.
class HGlobalStream final : public IStream {
 public:
  HGlobalStream(HGLOBAL h, BOOL fDelete) : m_h(h), m_delete(fDelete) {}
  // A copy would hold the same handle and could free the block a second time.
  HGlobalStream(const HGlobalStream&) = delete;
  HGlobalStream& operator=(const HGlobalStream&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_ref; }
  STDMETHOD_(ULONG, Release)() override {
    // The result is kept in a local because the member no longer exists after "delete this".
    ULONG n = --m_ref;
    if (n == 0) {
      if (m_delete) GlobalFree(m_h);
      delete this;
    }
    return n;
  }

  // Reading at or past the end succeeds with zero bytes, so callers detect the end by the count
  // and not by the result.
  STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    SIZE_T size = GlobalSize(m_h);
    ULONG n = 0;
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end. With size 10, position 8 and cb 4, n is 2.
    if (m_pos < size) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - m_pos));
    if (n) {
      auto* p = static_cast<BYTE*>(GlobalLock(m_h));
      if (!p) return STG_E_READFAULT;
      std::memcpy(pv, p + m_pos, n);
      GlobalUnlock(m_h);
      m_pos += n;
    }
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }
  STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    // Cleared up front so that each failing return reports nothing written.
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (cb == 0) return S_OK;
    ULONGLONG end = m_pos + cb;
    // The block only grows here: 4 bytes at position 8 of a 10-byte block resize it to 12, while
    // overwriting inside it keeps the size.
    if (end > GlobalSize(m_h)) {
      // Must come before GlobalLock, since reallocation can move the block and change the handle.
      HRESULT hr = Resize(end);
      if (FAILED(hr)) return hr;
    }
    auto* p = static_cast<BYTE*>(GlobalLock(m_h));
    if (!p) return STG_E_WRITEFAULT;
    std::memcpy(p + m_pos, pv, cb);
    GlobalUnlock(m_h);
    m_pos = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    LONGLONG base;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_pos); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(GlobalSize(m_h)); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG pos = base + dlibMove.QuadPart;
    // Only positions before the start are refused. One past the end is kept as is, and a later
    // Write extends the block to reach it.
    if (pos < 0) return STG_E_INVALIDFUNCTION;
    m_pos = static_cast<ULONGLONG>(pos);
    if (plibNewPosition) plibNewPosition->QuadPart = m_pos;
    return S_OK;
  }
  // The position does not move, so after shrinking it may lie beyond the end.
  STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) override { return Resize(libNewSize.QuadPart); }
  STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (!pstm) return STG_E_INVALIDPOINTER;
    SIZE_T size = GlobalSize(m_h);
    ULONGLONG n = m_pos < size ? std::min<ULONGLONG>(cb.QuadPart, size - m_pos) : 0;
    // IStream::Write takes a 32-bit count, so one call copies at most that much.
    if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
    ULONG written = 0;
    HRESULT hr = S_OK;
    if (n) {
      auto* p = static_cast<BYTE*>(GlobalLock(m_h));
      if (!p) return STG_E_READFAULT;
      hr = pstm->Write(p + m_pos, static_cast<ULONG>(n), &written);
      GlobalUnlock(m_h);
      m_pos += n;
    }
    if (pcbRead) pcbRead->QuadPart = n;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }
  STDMETHOD(Commit)(DWORD) override { return S_OK; }
  STDMETHOD(Revert)() override { return S_OK; }
  STDMETHOD(LockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHOD(Stat)(STATSTG* pstatstg, DWORD) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    pstatstg->type = STGTY_STREAM;
    // The length is the block's size as GlobalSize reports it.
    pstatstg->cbSize.QuadPart = GlobalSize(m_h);
    return S_OK;
  }
  STDMETHOD(Clone)(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    return E_NOTIMPL;
  }

  HGLOBAL Handle() const { return m_h; }

 private:
  // On failure m_h keeps the old handle, so the stream goes on with its previous block.
  HRESULT Resize(ULONGLONG size) {
    if (size > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
    HGLOBAL h = GlobalReAlloc(m_h, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
    if (!h) return E_OUTOFMEMORY;
    m_h = h;
    return S_OK;
  }

  // Starts at one: that reference belongs to whoever created the stream.
  std::atomic<ULONG> m_ref{1};
  HGLOBAL m_h;
  BOOL m_delete;
  ULONGLONG m_pos = 0;
};

}  // namespace

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  // Without a block the stream starts on an empty one of its own making.
  if (!hGlobal) {
    hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!hGlobal) return E_OUTOFMEMORY;
  }
  auto* s = new (std::nothrow) HGlobalStream(hGlobal, fDeleteOnRelease);
  if (!s) return E_OUTOFMEMORY;
  *ppstm = s;
  return S_OK;
}

STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!pstm || !phglobal) return E_INVALIDARG;
  // Only our own streams carry a block; anything else is refused.
  auto* s = dynamic_cast<HGlobalStream*>(pstm);
  // The handle stays the stream's: with delete-on-release set, it dies with the last reference.
  if (!s) return E_INVALIDARG;
  *phglobal = s->Handle();
  return S_OK;
}

// The marshal buffer: what travels in requests and replies, in this
// machine's byte order (both ends run on it).
//
//   integers and reals   their bytes
//   BSTR                 u32 byte count (0xFFFFFFFF: NULL), the UTF-16 bytes
//   byte array           u32 count, the bytes
//   VARIANT              u16 type (never VT_BYREF), the value
//   SAFEARRAY            u8 present; u16 element type, u16 dimensions, u32
//                        element size; per dimension (first to last) u32
//                        count and i32 lower bound; the elements
//   interface            u8 present; exporter, object id, IID, lender, loan
#include <cstring>

#include "rpc.h"

namespace nv::com {

using namespace detail;

namespace {

constexpr uint32_t kNullText = 0xFFFFFFFFu;

bool IsInterfaceType(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// Element size of a SAFEARRAY of vt that can travel, 0 for the others.
size_t ElementSize(VARTYPE vt) {
  if (size_t n = ScalarBytes(vt)) return n;
  if (vt == VT_BSTR || IsInterfaceType(vt)) return sizeof(void*);
  if (vt == VT_VARIANT) return sizeof(VARIANT);
  return 0;
}

// Fewest bytes one element takes on the wire (to refuse absurd counts early).
size_t WireMinimum(VARTYPE vt) {
  if (size_t n = ScalarBytes(vt)) return n;
  if (vt == VT_BSTR) return 4;
  if (vt == VT_VARIANT) return 2;
  return 1;
}

constexpr int kMaxVariantDepth = 32;  // VARIANT arrays of VARIANT arrays ... (two steps a level)
thread_local int t_depth = 0;

struct DepthGuard {
  bool ok;
  DepthGuard() : ok(++t_depth <= kMaxVariantDepth) {}
  ~DepthGuard() { --t_depth; }
};

}  // namespace

// ---- writer ----------------------------------------------------------------------

namespace detail {

namespace {
// Room taken at once for the header and a small body: most calls (a few
// numbers, a short text, a small array) then fit without growing the buffer.
constexpr size_t kFirstRoom = 256;

// A few per thread: a call served while the thread waits for a reply takes
// its own. Large ones go back to the system. The set is reached through a
// plain pointer, which stays usable while the thread's other thread-locals
// are destroyed (they may still marshal).
constexpr size_t kSpareBuffers = 4;
constexpr size_t kSpareCapacity = 64 * 1024;
struct SpareBuffers {
  std::vector<char> items[kSpareBuffers];
  size_t count = 0;
  // Marshal buffers given back by their writers: each still has its header
  // room, which the next writer takes as it is (the header is written whole
  // when the message goes).
  std::vector<char> headed[kSpareBuffers];
  size_t headedCount = 0;
};
thread_local SpareBuffers* t_spare = nullptr;
thread_local bool t_spareGone = false;
struct SpareOwner {
  ~SpareOwner() {
    delete t_spare;
    t_spare = nullptr;
    t_spareGone = true;
  }
};
thread_local SpareOwner t_spareOwner;

SpareBuffers* Spares() {
  if (!t_spare && !t_spareGone) {
    (void)&t_spareOwner;  // frees the set when the thread ends
    t_spare = new SpareBuffers;
  }
  return t_spare;
}

// A marshal buffer with its header room: a writer's spare as it was left.
std::vector<char> TakeHeaded() {
  SpareBuffers* s = t_spare;
  if (s && s->headedCount) {
    std::vector<char> v = std::move(s->headed[--s->headedCount]);
    v.resize(sizeof(WireHeader));  // shorter: nothing to fill
    return v;
  }
  std::vector<char> v = TakeBuffer();
  v.resize(sizeof(WireHeader));
  return v;
}

void GiveHeaded(std::vector<char>&& buffer) {
  SpareBuffers* s = t_spare;
  if (buffer.size() < sizeof(WireHeader) || buffer.capacity() > kSpareCapacity || !s ||
      s->headedCount == kSpareBuffers)
    return GiveBuffer(std::move(buffer));
  s->headed[s->headedCount++] = std::move(buffer);
}
}  // namespace

std::vector<char> TakeBuffer() {
  SpareBuffers* s = t_spare;
  if (s && s->count) return std::move(s->items[--s->count]);
  std::vector<char> fresh;
  fresh.reserve(kFirstRoom);
  return fresh;
}

void GiveBuffer(std::vector<char>&& buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kSpareCapacity) return;
  SpareBuffers* s = Spares();
  if (!s || s->count == kSpareBuffers) return;
  buffer.clear();
  s->items[s->count++] = std::move(buffer);
}

}  // namespace detail

MarshalWriter::MarshalWriter() : MarshalWriter(nullptr) {}
MarshalWriter::MarshalWriter(Connection* conn) : m_buf(TakeHeaded()), m_conn(conn) {}
MarshalWriter::~MarshalWriter() { GiveHeaded(std::move(m_buf)); }

void MarshalWriter::Put(const void* p, size_t n) {
  if (!n) return;
  // Appended as they are: a large array is copied once, not zeroed first.
  const char* c = static_cast<const char*>(p);
  m_buf.insert(m_buf.end(), c, c + n);
}

bool MarshalWriter::Fail(HRESULT hr) {
  if (SUCCEEDED(m_status)) m_status = FAILED(hr) ? hr : E_FAIL;
  return false;
}

const BYTE* MarshalWriter::Data() const { return reinterpret_cast<const BYTE*>(m_buf.data()) + sizeof(WireHeader); }
size_t MarshalWriter::Size() const { return m_buf.size() - sizeof(WireHeader); }

void MarshalWriter::Bstr(BSTR s) {
  if (!s) {
    U4(kNullText);
    return;
  }
  UINT n = SysStringByteLen(s);
  U4(n);
  Put(s, n);
}

void MarshalWriter::Text(const OLECHAR* s) {
  if (!s) {
    U4(kNullText);
    return;
  }
  size_t n = 0;
  while (s[n]) ++n;
  U4(static_cast<ULONG>(n * sizeof(OLECHAR)));
  Put(s, n * sizeof(OLECHAR));
}

void MarshalWriter::Bytes(const void* data, ULONG count) {
  if (count && !data) {
    Fail(E_POINTER);
    return;
  }
  U4(count);
  Put(data, count);
}

bool MarshalWriter::Interface(IUnknown* p, REFIID iid) {
  if (!p) {
    Byte(0);
    return true;
  }
  if (!m_conn) return Fail(RPC_E_UNEXPECTED);
  ObjRef ref;
  bool lent = false;
  HRESULT hr = MarshalReference(p, iid, m_conn, &ref, &lent);
  if (FAILED(hr)) return Fail(hr);
  Byte(1);
  U8(ref.exporter);
  U8(ref.oid);
  Guid(ref.iid);
  U8(ref.loaner);
  U8(ref.loan);
  m_undo.push_back(lent ? 1 : 0);
  m_undo.push_back(lent ? ref.loan : ref.oid);
  return true;
}

void MarshalWriter::Abort() {
  for (size_t i = 0; i + 1 < m_undo.size(); i += 2) {
    ObjRef ref;
    bool lent = m_undo[i] != 0;
    if (lent) ref.loan = m_undo[i + 1];
    else ref.oid = m_undo[i + 1];
    UndoReference(m_conn, ref, lent);
  }
  m_undo.clear();
}

bool MarshalWriter::Variant(const VARIANT* v) {
  if (!v) return Fail(E_POINTER);
  DepthGuard depth;
  if (!depth.ok) return Fail(DISP_E_BADVARTYPE);
  VARTYPE vt = v->vt;
  const void* value = &v->llVal;
  if (vt & VT_BYREF) {
    if (!v->byref) return Fail(E_POINTER);
    vt = static_cast<VARTYPE>(vt & ~VT_BYREF);
    value = v->byref;
    if (vt == VT_VARIANT) return Variant(static_cast<const VARIANT*>(value));
  }
  if (vt & VT_ARRAY) {
    U2(static_cast<USHORT>(vt));
    return SafeArray(*static_cast<SAFEARRAY* const*>(value));
  }
  if (vt == VT_EMPTY || vt == VT_NULL) {
    if (v->vt & VT_BYREF) return Fail(DISP_E_BADVARTYPE);
    U2(vt);
    return true;
  }
  if (size_t n = ScalarBytes(vt)) {
    U2(vt);
    Put(value, n);
    return true;
  }
  if (vt == VT_BSTR) {
    U2(vt);
    Bstr(*static_cast<const BSTR*>(value));
    return true;
  }
  if (IsInterfaceType(vt)) {
    U2(vt);
    return Interface(*static_cast<IUnknown* const*>(value), vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
  }
  return Fail(DISP_E_BADVARTYPE);
}

bool MarshalWriter::SafeArray(SAFEARRAY* psa) {
  if (!psa) {
    Byte(0);
    return true;
  }
  DepthGuard depth;
  if (!depth.ok) return Fail(DISP_E_BADVARTYPE);
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(psa, &vt)) || ElementSize(vt) != psa->cbElements || psa->cDims == 0)
    return Fail(DISP_E_BADVARTYPE);
  Byte(1);
  U2(vt);
  U2(psa->cDims);
  U4(psa->cbElements);
  size_t count = 1;
  for (UINT d = psa->cDims; d-- > 0;) {
    const SAFEARRAYBOUND& b = psa->rgsabound[d];
    U4(b.cElements);
    I4(b.lLbound);
    if (b.cElements && count > SIZE_MAX / b.cElements) return Fail(E_OUTOFMEMORY);
    count *= b.cElements;
  }
  if (count && !psa->pvData) return Fail(E_UNEXPECTED);
  const char* data = static_cast<const char*>(psa->pvData);
  if (ScalarBytes(vt)) {
    Put(data, count * psa->cbElements);
    return true;
  }
  for (size_t i = 0; i < count; ++i) {
    const void* e = data + i * psa->cbElements;
    if (vt == VT_BSTR) {
      Bstr(*static_cast<const BSTR*>(e));
    } else if (vt == VT_VARIANT) {
      if (!Variant(static_cast<const VARIANT*>(e))) return false;
    } else if (!Interface(*static_cast<IUnknown* const*>(e), vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown)) {
      return false;
    }
  }
  return true;
}

// ---- reader ------------------------------------------------------------------------

MarshalReader::MarshalReader(const void* data, size_t size)
    : m_pos(static_cast<const BYTE*>(data)), m_end(static_cast<const BYTE*>(data) + (data ? size : 0)) {}

MarshalReader::MarshalReader(const void* data, size_t size, Connection* conn) : MarshalReader(data, size) {
  m_conn = conn;
}

bool MarshalReader::Fail(HRESULT hr) {
  if (SUCCEEDED(m_status)) m_status = FAILED(hr) ? hr : E_FAIL;
  return false;
}

bool MarshalReader::Get(void* p, size_t n) {
  if (FAILED(m_status) || Remaining() < n) {
    std::memset(p, 0, n);
    return Fail(RPC_E_INVALID_DATA);
  }
  std::memcpy(p, m_pos, n);
  m_pos += n;
  return true;
}

bool MarshalReader::Bstr(BSTR* s) {
  *s = nullptr;
  ULONG n;
  if (!U4(&n)) return false;
  if (n == kNullText) return true;
  if (n > Remaining()) return Fail(RPC_E_INVALID_DATA);
  BSTR b = SysAllocStringByteLen(nullptr, n);
  if (!b) return Fail(E_OUTOFMEMORY);
  std::memcpy(b, m_pos, n);
  m_pos += n;
  *s = b;
  return true;
}

bool MarshalReader::Bytes(const BYTE** data, ULONG* count) {
  *data = nullptr;
  *count = 0;
  ULONG n;
  if (!U4(&n)) return false;
  if (n > Remaining()) return Fail(RPC_E_INVALID_DATA);
  *data = m_pos;
  *count = n;
  m_pos += n;
  return true;
}

bool MarshalReader::Interface(REFIID iid, void** ppv) {
  *ppv = nullptr;
  BYTE present;
  if (!Byte(&present)) return false;
  if (present == 0) return true;
  if (present != 1) return Fail(RPC_E_INVALID_DATA);
  ObjRef ref;
  if (!U8(&ref.exporter) || !U8(&ref.oid) || !Guid(&ref.iid) || !U8(&ref.loaner) || !U8(&ref.loan)) return false;
  if (!m_conn) return Fail(RPC_E_UNEXPECTED);
  HRESULT hr = UnmarshalReference(m_conn, ref, iid, ppv);
  if (FAILED(hr)) {
    *ppv = nullptr;
    return Fail(hr);
  }
  return true;
}

bool MarshalReader::Variant(VARIANT* v) {
  VariantInit(v);
  DepthGuard depth;
  if (!depth.ok) return Fail(RPC_E_INVALID_DATA);
  USHORT vt;
  if (!U2(&vt)) return false;
  if (vt & VT_ARRAY) {
    if ((vt & ~(VT_ARRAY | VT_TYPEMASK)) != 0) return Fail(RPC_E_INVALID_DATA);
    SAFEARRAY* psa = nullptr;
    if (!SafeArray(&psa)) return false;
    VARTYPE got = VT_EMPTY;
    if (psa && (FAILED(SafeArrayGetVartype(psa, &got)) || got != (vt & VT_TYPEMASK))) {
      SafeArrayDestroy(psa);
      return Fail(RPC_E_INVALID_DATA);
    }
    v->parray = psa;
    v->vt = vt;
    return true;
  }
  if (vt == VT_EMPTY || vt == VT_NULL) {
    v->vt = vt;
    return true;
  }
  if (size_t n = ScalarBytes(vt)) {
    if (!Get(&v->llVal, n)) return false;
    v->vt = vt;
    return true;
  }
  if (vt == VT_BSTR) {
    if (!Bstr(&v->bstrVal)) return false;
    v->vt = vt;
    return true;
  }
  if (IsInterfaceType(vt)) {
    if (!Interface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, reinterpret_cast<void**>(&v->punkVal)))
      return false;
    v->vt = vt;
    return true;
  }
  return Fail(RPC_E_INVALID_DATA);
}

bool MarshalReader::SafeArray(SAFEARRAY** ppsa) {
  *ppsa = nullptr;
  DepthGuard depth;
  if (!depth.ok) return Fail(RPC_E_INVALID_DATA);
  BYTE present;
  if (!Byte(&present)) return false;
  if (present == 0) return true;
  USHORT vt, dims;
  ULONG cb;
  if (present != 1 || !U2(&vt) || !U2(&dims) || !U4(&cb)) return Fail(RPC_E_INVALID_DATA);
  if (dims == 0 || dims > 64 || ElementSize(vt) == 0 || ElementSize(vt) != cb) return Fail(RPC_E_INVALID_DATA);
  SAFEARRAYBOUND bounds[64];
  size_t count = 1;
  for (USHORT d = 0; d < dims; ++d) {
    SAFEARRAYBOUND& b = bounds[d];
    LONG lb;
    if (!U4(&b.cElements) || !I4(&lb)) return false;
    b.lLbound = lb;
    if (b.cElements && count > SIZE_MAX / b.cElements) return Fail(RPC_E_INVALID_DATA);
    count *= b.cElements;
  }
  // Every element takes some bytes: a count the message cannot hold is a lie.
  if (count > Remaining() / WireMinimum(vt)) return Fail(RPC_E_INVALID_DATA);
  SAFEARRAY* psa = SafeArrayCreate(vt, dims, bounds);
  if (!psa) return Fail(E_OUTOFMEMORY);
  char* data = static_cast<char*>(psa->pvData);
  bool ok = true;
  if (ScalarBytes(vt)) {
    ok = Get(data, count * cb);
  } else {
    for (size_t i = 0; ok && i < count; ++i) {
      void* e = data + i * cb;
      if (vt == VT_BSTR) ok = Bstr(static_cast<BSTR*>(e));
      else if (vt == VT_VARIANT) ok = Variant(static_cast<VARIANT*>(e));
      else ok = Interface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, static_cast<void**>(e));
    }
  }
  if (!ok) {
    SafeArrayDestroy(psa);
    return false;
  }
  *ppsa = psa;
  return true;
}

}  // namespace nv::com

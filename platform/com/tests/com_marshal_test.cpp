// The marshal buffer on its own: what goes in comes out, and data that is cut
// short or lies about its sizes is refused without crashing, leaking or
// allocating what it claims.
#include <com.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using nv::com::MarshalReader;
using nv::com::MarshalWriter;

// Copies the message out of the writer's buffer, so a test can slice it at any length while the
// writer keeps its own.
std::vector<BYTE> Bytes(const MarshalWriter& w) { return std::vector<BYTE>(w.Data(), w.Data() + w.Size()); }

// Fills pvData directly, since a VT_UI1 vector holds one byte per element. An empty list gives an
// array of zero elements, not NULL. The caller owns the result, in these tests by storing it in a
// VARIANT that destroys it when cleared.
SAFEARRAY* ByteArray(std::initializer_list<BYTE> bytes, LONG lower = 0) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, lower, static_cast<ULONG>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(sa->pvData));
  return sa;
}

// Compares VARIANTs, arrays element by element.
bool SameVariant(const VARIANT& a, const VARIANT& b);

// Compares the shape first (element type, dimensions, bounds), then the elements, so the second
// loop can use one index for both arrays. Two NULL arrays are equal; NULL and an empty array are
// not.
bool SameArray(SAFEARRAY* a, SAFEARRAY* b) {
  if (!a || !b) return a == b;
  VARTYPE va, vb;
  if (FAILED(SafeArrayGetVartype(a, &va)) || FAILED(SafeArrayGetVartype(b, &vb)) || va != vb) return false;
  if (a->cDims != b->cDims || a->cbElements != b->cbElements) return false;
  // The bounds multiply up to the element count: the 2 by 3 grid below gives 6. A dimension of
  // zero elements makes n 0, and the shape alone decides.
  size_t n = 1;
  for (UINT d = 0; d < a->cDims; ++d) {
    // Lower bounds count too: bytes indexed from 5 that came back indexed from 0 would be a
    // difference.
    if (a->rgsabound[d].cElements != b->rgsabound[d].cElements || a->rgsabound[d].lLbound != b->rgsabound[d].lLbound)
      return false;
    n *= a->rgsabound[d].cElements;
  }
  for (size_t i = 0; i < n; ++i) {
    const char* ea = static_cast<const char*>(a->pvData) + i * a->cbElements;
    const char* eb = static_cast<const char*>(b->pvData) + i * b->cbElements;
    // Elements that hold pointers cannot be compared as raw memory, because the copy read back has
    // its own strings and arrays at other addresses.
    if (va == VT_VARIANT) {
      if (!SameVariant(*reinterpret_cast<const VARIANT*>(ea), *reinterpret_cast<const VARIANT*>(eb))) return false;
    } else if (va == VT_BSTR) {
      BSTR sa = *reinterpret_cast<const BSTR*>(ea), sb = *reinterpret_cast<const BSTR*>(eb);
      // NULL and empty strings both report length 0, so the pointers have to be told apart before
      // the lengths mean anything. Byte lengths with memcmp also cover text with zeros inside.
      if ((sa == nullptr) != (sb == nullptr) || SysStringByteLen(sa) != SysStringByteLen(sb) ||
          (sa && std::memcmp(sa, sb, SysStringByteLen(sa)) != 0))
        return false;
    } else if (std::memcmp(ea, eb, a->cbElements) != 0) {
      return false;
    }
  }
  return true;
}

// Calls SameArray for arrays, which calls back here for VARIANT elements, so nested arrays are
// followed all the way down. The types must match exactly, flags included.
bool SameVariant(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  if (a.vt & VT_ARRAY) return SameArray(a.parray, b.parray);
  if (a.vt == VT_BSTR) {
    if ((a.bstrVal == nullptr) != (b.bstrVal == nullptr)) return false;
    return SysStringByteLen(a.bstrVal) == SysStringByteLen(b.bstrVal) &&
           (!a.bstrVal || std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)) == 0);
  }
  // Scalars are compared over the full 8 bytes of the union, so a narrow value also has to come
  // back with the bytes above it unchanged. VT_EMPTY and VT_NULL carry no value, and their union
  // is ignored.
  return a.vt == VT_EMPTY || a.vt == VT_NULL || a.llVal == b.llVal;
}

TEST(MarshalBuffer, ScalarsTextsAndBytesComeBackAsWritten) {
  MarshalWriter w;
  w.Byte(0xAB);
  w.I2(-2);
  w.U2(65535);
  w.I4(-123456);
  w.U4(0xDEADBEEF);
  // Needs more than 32 bits, so a lost upper half would show.
  w.I8(-(1LL << 40));
  w.U8(~0ULL);
  w.R4(1.5f);
  w.R8(-2.25);
  w.Guid(IID_IDispatch);
  CComBSTR text(u"t\u00e9xt");
  w.Bstr(text);
  w.Bstr(nullptr);
  // Empty text and NULL text are separate values: the reads below expect nullptr for the one and a
  // string of length 0 for the other.
  CComBSTR empty(u"");
  w.Bstr(empty);
  // Written from a plain wide literal but read back with Bstr, so both writing calls have to
  // produce the same form.
  w.Text(u"wide");
  const BYTE raw[] = {1, 2, 3, 0, 255};
  w.Bytes(raw, sizeof raw);
  // No pointer is needed when the count is 0; the same call with a count of 5 fails in
  // WhatCannotTravelFailsTheWriter.
  w.Bytes(nullptr, 0);
  ASSERT_EQ(w.Status(), S_OK);

  MarshalReader r(w.Data(), w.Size());
  BYTE b;
  SHORT i2;
  USHORT u2;
  LONG i4;
  ULONG u4;
  LONGLONG i8;
  ULONGLONG u8;
  FLOAT r4;
  DOUBLE r8;
  GUID g;
  // The reads follow the order of the writes. The chain stops at the first failure and leaves
  // later variables unset, so the assertion must end the test before they are compared.
  ASSERT_TRUE(r.Byte(&b) && r.I2(&i2) && r.U2(&u2) && r.I4(&i4) && r.U4(&u4) && r.I8(&i8) && r.U8(&u8) &&
              r.R4(&r4) && r.R8(&r8) && r.Guid(&g));
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(i2, -2);
  EXPECT_EQ(u2, 65535);
  EXPECT_EQ(i4, -123456);
  EXPECT_EQ(u4, 0xDEADBEEFu);
  EXPECT_EQ(i8, -(1LL << 40));
  EXPECT_EQ(u8, ~0ULL);
  EXPECT_EQ(r4, 1.5f);
  EXPECT_EQ(r8, -2.25);
  EXPECT_EQ(g, IID_IDispatch);
  // Passing &m_str lets the reader store its new string straight into the wrapper, which then
  // frees it. The wrappers must be empty at that point, or the old string would be lost.
  CComBSTR t, n, e, wide;
  ASSERT_TRUE(r.Bstr(&t.m_str) && r.Bstr(&n.m_str) && r.Bstr(&e.m_str) && r.Bstr(&wide.m_str));
  EXPECT_EQ(std::u16string(t.m_str, t.Length()), u"t\u00e9xt");
  EXPECT_EQ(n.m_str, nullptr);
  ASSERT_NE(e.m_str, nullptr);
  EXPECT_EQ(e.Length(), 0u);
  EXPECT_EQ(std::u16string(wide.m_str, wide.Length()), u"wide");
  const BYTE* data;
  ULONG count;
  ASSERT_TRUE(r.Bytes(&data, &count));
  EXPECT_EQ(std::vector<BYTE>(data, data + count), std::vector<BYTE>(raw, raw + sizeof raw));
  ASSERT_TRUE(r.Bytes(&data, &count));
  EXPECT_EQ(count, 0u);
  // Nothing left over shows that the reads consumed exactly the bytes the writes produced.
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.Status(), S_OK);
}

TEST(MarshalBuffer, VariantsAndArraysComeBackAsWritten) {
  std::vector<CComVariant> cases;
  // Sets type and raw bits without conversion. This suits types whose value lies in the union
  // itself; with a string or array type the copy made by push_back would take the bits for a
  // pointer.
  auto add = [&](VARTYPE vt, LONGLONG bits) {
    CComVariant v;
    v.vt = vt;
    v.llVal = bits;
    cases.push_back(v);
  };
  add(VT_EMPTY, 0);
  add(VT_NULL, 0);
  add(VT_I1, 0x7F);
  add(VT_UI1, 0xFF);
  add(VT_I2, 0x1234);
  add(VT_BOOL, 0xFFFF);
  add(VT_I4, 0x12345678);
  add(VT_ERROR, 0x80004005);
  add(VT_I8, 0x0123456789ABCDEFLL);
  add(VT_CY, 123456789);
  cases.emplace_back(2.5);
  cases.emplace_back(u"text");
  // Built by hand to get a text VARIANT whose pointer is NULL, which SameVariant tells from one
  // holding an empty string.
  CComVariant nullText;
  nullText.vt = VT_BSTR;
  nullText.bstrVal = nullptr;
  cases.push_back(nullText);
  // A one-dimensional byte array with a lower bound, and an empty one.
  CComVariant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  // The VARIANT owns the array from here on and destroys it at the end of the test; the lower
  // bound of 5 has to survive the trip.
  bytes.parray = ByteArray({9, 8, 7, 6}, 5);
  cases.push_back(bytes);
  CComVariant none;
  none.vt = VT_ARRAY | VT_UI1;
  none.parray = ByteArray({});
  cases.push_back(none);
  // Two dimensions of 32-bit integers.
  SAFEARRAYBOUND dims[2] = {{2, 1}, {3, -1}};
  CComVariant grid;
  grid.vt = VT_ARRAY | VT_I4;
  grid.parray = SafeArrayCreate(VT_I4, 2, dims);
  // Written in memory order, 2 * 3 = 6 values from 0 to 55 and all different, so elements that
  // changed places would be noticed.
  for (int i = 0; i < 6; ++i) static_cast<LONG*>(grid.parray->pvData)[i] = i * 11;
  cases.push_back(grid);
  // Texts (one NULL) and VARIANTs holding another array.
  CComVariant texts;
  texts.vt = VT_ARRAY | VT_BSTR;
  texts.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  // A new array starts zeroed, which leaves the second string NULL. The array owns the first and
  // frees it when destroyed.
  static_cast<BSTR*>(texts.parray->pvData)[0] = SysAllocString(u"one");
  cases.push_back(texts);
  CComVariant mixed;
  mixed.vt = VT_ARRAY | VT_VARIANT;
  mixed.parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  // The elements are filled in place, so the nested string and the nested byte array belong to the
  // outer array and go with it.
  VARIANT* items = static_cast<VARIANT*>(mixed.parray->pvData);
  items[0].vt = VT_I4;
  items[0].lVal = 7;
  items[1].vt = VT_BSTR;
  items[1].bstrVal = SysAllocString(u"seven");
  items[2].vt = VT_ARRAY | VT_UI1;
  items[2].parray = ByteArray({1, 2});
  cases.push_back(mixed);

  // All cases share one message, so a value that reads back too few or too many bytes also upsets
  // the ones after it.
  MarshalWriter w;
  for (auto& v : cases) ASSERT_TRUE(w.Variant(&v)) << v.vt;
  MarshalReader r(w.Data(), w.Size());
  for (auto& v : cases) {
    CComVariant got;
    ASSERT_TRUE(r.Variant(&got)) << v.vt;
    EXPECT_TRUE(SameVariant(v, got)) << v.vt;
  }
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(MarshalBuffer, ByReferenceVariantsTravelAsTheirValue) {
  LONG n = 77;
  // A plain VARIANT that only points at n: nothing here is owned or cleared, but n has to live
  // until the write has followed the pointer.
  VARIANT byref;
  byref.vt = VT_BYREF | VT_I4;
  byref.plVal = &n;
  CComVariant inner(u"inside");
  VARIANT outer;
  // A reference to a VARIANT travels as the VARIANT it points to, without a wrapper, so b below is
  // expected to be the text itself.
  outer.vt = VT_BYREF | VT_VARIANT;
  outer.pvarVal = &inner;
  MarshalWriter w;
  ASSERT_TRUE(w.Variant(&byref));
  ASSERT_TRUE(w.Variant(&outer));
  MarshalReader r(w.Data(), w.Size());
  CComVariant a, b;
  ASSERT_TRUE(r.Variant(&a) && r.Variant(&b));
  EXPECT_EQ(a.vt, VT_I4);
  EXPECT_EQ(a.lVal, 77);
  EXPECT_TRUE(SameVariant(b, inner));
}

// Each case has a writer of its own, so the status checked can only come from that one failure.
TEST(MarshalBuffer, WhatCannotTravelFailsTheWriter) {
  {
    MarshalWriter w;
    VARIANT v;
    v.vt = VT_RECORD;
    v.llVal = 0;
    EXPECT_FALSE(w.Variant(&v));
    EXPECT_EQ(w.Status(), DISP_E_BADVARTYPE);
  }
  {
    MarshalWriter w;
    VARIANT v;
    // A reference with nothing behind it has to be noticed before the pointer is followed.
    v.vt = VT_BYREF | VT_BSTR;
    v.byref = nullptr;
    EXPECT_FALSE(w.Variant(&v));
    EXPECT_EQ(w.Status(), E_POINTER);
  }
  {
    MarshalWriter w;
    // A NULL pointer with a count above 0 promises bytes that do not exist.
    w.Bytes(nullptr, 5);
    EXPECT_EQ(w.Status(), E_POINTER);
  }
  {
    // An interface needs a connection to travel on.
    MarshalWriter w;
    // The factory serves merely as a live object at hand. With a valid pointer to pass, the
    // failure comes from the writer having no connection and not from a NULL interface.
    CComPtr<IUnknown> obj;
    ASSERT_EQ(nv::com::CreateProxyStubFactory(nullptr, 0, IID_IUnknown, reinterpret_cast<void**>(&obj)), S_OK);
    EXPECT_FALSE(w.Interface(obj, IID_IUnknown));
    EXPECT_EQ(w.Status(), RPC_E_UNEXPECTED);
  }
}

// A message of every kind of value, cut at every length: each cut fails the
// read that reaches it, clears what that read returns, and leaks nothing.
TEST(MarshalBuffer, EveryTruncationFailsCleanly) {
  CComVariant array;
  array.vt = VT_ARRAY | VT_VARIANT;
  // Holds a string and another array, so some cuts fall after the reader has already built part of
  // the contents and must release it.
  array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT* items = static_cast<VARIANT*>(array.parray->pvData);
  items[0].vt = VT_BSTR;
  items[0].bstrVal = SysAllocString(u"element");
  items[1].vt = VT_ARRAY | VT_UI1;
  items[1].parray = ByteArray({4, 5, 6});
  MarshalWriter w;
  w.I4(1);
  w.Bstr(CComBSTR(u"text"));
  const BYTE raw[] = {1, 2, 3};
  w.Bytes(raw, 3);
  ASSERT_TRUE(w.Variant(&array));
  // Writes the nested array on its own, outside a VARIANT; it still belongs to the outer array
  // afterwards.
  ASSERT_TRUE(w.SafeArray(items[1].parray));
  const std::vector<BYTE> full = Bytes(w);
  // Runs from an empty message to one byte short of the whole; the complete message is read after
  // the loop.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    // A copy of exactly the cut size ends its memory at the cut, so a memory checker can catch a
    // read beyond it. At cut 0 the data pointer may be NULL, which the reader has to accept.
    std::vector<BYTE> part(full.begin(), full.begin() + cut);
    MarshalReader r(part.data(), part.size());
    LONG i = -1;
    // The address 1 marks an output whose read was never reached. It must not be freed, unlike
    // what a read that did run has stored there.
    BSTR s = reinterpret_cast<BSTR>(1);
    const BYTE* data = raw;
    ULONG count = 99;
    CComVariant v;
    SAFEARRAY* sa = reinterpret_cast<SAFEARRAY*>(1);
    // The chain stops at the first read that fails, so the outputs of the reads after it keep
    // their starting values.
    bool ok = r.I4(&i) && r.Bstr(&s) && r.Bytes(&data, &count) && r.Variant(&v) && r.SafeArray(&sa);
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(r.Status(), RPC_E_INVALID_DATA) << cut;
    // What the failing read returns is empty; what came before is the caller's.
    if (s != reinterpret_cast<BSTR>(1)) SysFreeString(s);
    if (sa != reinterpret_cast<SAFEARRAY*>(1)) {
      if (sa) SafeArrayDestroy(sa);
    }
    // 1 if the number was whole, 0 if the cut went through it. The starting -1 must not survive,
    // because a failing read clears its output.
    EXPECT_TRUE(i == 1 || i == 0) << cut;
  }
  // The same message uncut reads well, which shows that the failures above came from the cuts and
  // not from a bad message.
  MarshalReader r(full.data(), full.size());
  LONG i;
  CComBSTR s;
  const BYTE* data;
  ULONG count;
  CComVariant v;
  SAFEARRAY* sa = nullptr;
  ASSERT_TRUE(r.I4(&i) && r.Bstr(&s.m_str) && r.Bytes(&data, &count) && r.Variant(&v) && r.SafeArray(&sa));
  EXPECT_TRUE(SameVariant(v, array));
  SafeArrayDestroy(sa);
}

// Hand-made bodies whose sizes do not fit what follows them.
TEST(MarshalBuffer, LyingSizesAreRefused) {
  auto body = [](std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Low byte first: VT_BSTR, which is 8, becomes 08 00, and the length 1000 (0x3E8) in the next
  // helper becomes E8 03 00 00.
  auto u16 = [](uint16_t v) { return std::vector<BYTE>{BYTE(v), BYTE(v >> 8)}; };
  auto u32 = [](uint32_t v) { return std::vector<BYTE>{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; };
  // The start of an array VARIANT: its type, a presence byte of 1, then element type, dimension
  // count and element size. A pair of element count and lower bound per dimension follows, then
  // the elements.
  auto arrayHead = [&](uint16_t vt, uint16_t dims, uint32_t cb) {
    return body({u16(VT_ARRAY | vt), {1}, u16(vt), u16(dims), u32(cb)});
  };
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Two of the cases aim at 32-bit arithmetic. 0xFFFFFFFF * 0xFFFFFFFF is 1 when cut to 32 bits,
  // and (1 << 30) elements of 4 bytes come to 0, so sizes computed that way would seem to fit the
  // message.
  const Case cases[] = {
      {"text longer than the message", body({u16(VT_BSTR), u32(1000), {'a', 0}})},
      {"element counts that overflow", body({arrayHead(VT_UI1, 2, 1), u32(0xFFFFFFFF), u32(0), u32(0xFFFFFFFF), u32(0)})},
      {"more elements than bytes", body({arrayHead(VT_I4, 1, 4), u32(1u << 30), u32(0), u32(7)})},
      {"element size of another type", body({arrayHead(VT_I4, 1, 2), u32(1), u32(0), u32(7)})},
      {"no dimensions", body({arrayHead(VT_UI1, 0, 1)})},
      {"too many dimensions", body({arrayHead(VT_UI1, 65, 1)})},
      {"an element type that cannot travel", body({arrayHead(VT_RECORD, 1, 8), u32(0), u32(0)})},
      {"a type that does not exist", body({u16(0x47), u32(0)})},
      {"a by-reference type", body({u16(VT_BYREF | VT_I4), u32(5)})},
      {"an array flag with other flags", body({u16(VT_ARRAY | VT_BYREF | VT_UI1), {0}})},
      {"a presence byte that is neither", body({u16(VT_ARRAY | VT_UI1), {7}})},
      {"an interface marker that is neither", body({u16(VT_UNKNOWN), {2}})},
  };
  // The result must be empty, so clearing v finds no half-built value to free. Any failure code
  // will do here, unlike in the truncation test.
  for (const Case& c : cases) {
    MarshalReader r(c.bytes.data(), c.bytes.size());
    CComVariant v;
    EXPECT_FALSE(r.Variant(&v)) << c.what;
    EXPECT_EQ(v.vt, VT_EMPTY) << c.what;
    EXPECT_TRUE(FAILED(r.Status())) << c.what;
  }
}

TEST(MarshalBuffer, NestingIsBounded) {
  // VARIANT arrays inside VARIANT arrays, deeper than any sender writes.
  std::vector<BYTE> bytes;
  auto put = [&](const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
  // Each level adds 2+1+2+2+4+4+4 = 19 bytes, so 40 levels need just 760. The sizes are all
  // truthful, which leaves the depth as the ground for refusal.
  for (int level = 0; level < 40; ++level) {
    uint16_t vt = VT_ARRAY | VT_VARIANT, ev = VT_VARIANT, dims = 1;
    // Has to be the real element size, or the reader would refuse the first level for that and
    // never get to the nesting.
    uint32_t cb = sizeof(VARIANT), count = 1;
    int32_t lb = 0;
    BYTE present = 1;
    put(&vt, 2);
    put(&present, 1);
    put(&ev, 2);
    put(&dims, 2);
    put(&cb, 4);
    put(&count, 4);
    put(&lb, 4);
  }
  // Completes the innermost element. Without it the message would be cut short, and that gives the
  // same error code as the one expected below.
  uint16_t empty = VT_EMPTY;
  put(&empty, 2);
  MarshalReader r(bytes.data(), bytes.size());
  CComVariant v;
  EXPECT_FALSE(r.Variant(&v));
  EXPECT_EQ(r.Status(), RPC_E_INVALID_DATA);
}

// ---- the server process's reference count -------------------------------------------------

class Factory : public IClassFactory {
 public:
  // One pointer serves both interfaces because IClassFactory derives from IUnknown. Other
  // interfaces are refused with the output cleared.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // The test asks for the class object alone and never for an instance.
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

NV_DEFINE_GUID(CLSID_MarshalTestClass, "5E0C2B7A-64D1-4F88-9A3B-2C71E0D4B659");

TEST(ServerProcess, ReleasingTheLastReferenceSuspendsTheClassObjects) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  Factory f;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_MarshalTestClass, &f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  IUnknown* p = nullptr;
  // Succeeds before the counting starts, so the later REGDB_E_CLASSNOTREG can be put down to the
  // suspension.
  ASSERT_EQ(CoGetClassObject(CLSID_MarshalTestClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                             reinterpret_cast<void**>(&p)),
            S_OK);
  p->Release();
  EXPECT_EQ(CoAddRefServerProcess(), 1u);
  EXPECT_EQ(CoAddRefServerProcess(), 2u);
  EXPECT_EQ(CoReleaseServerProcess(), 1u);
  // Going from 1 to 0 is the step that suspends; the release before it, from 2 to 1, leaves the
  // process one reference.
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
  EXPECT_EQ(CoReleaseServerProcess(), 0u);  // never below 0
  // Suspended: the class is no longer offered, here or to other processes.
  EXPECT_EQ(CoGetClassObject(CLSID_MarshalTestClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                             reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  // Suspended class objects stay registered, so resuming brings the class back without a new
  // registration and the old cookie still revokes it.
  ASSERT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_EQ(CoGetClassObject(CLSID_MarshalTestClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IUnknown,
                             reinterpret_cast<void**>(&p)),
            S_OK);
  p->Release();
  // Must come before f goes out of scope, since the registration refers to it.
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  CoUninitialize();
}

}  // namespace

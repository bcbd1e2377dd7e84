// Fuzz entry for the body format of cross-process calls. Byte 0 picks the
// half:
//  - even: the rest is a body received from a peer, read (from a buffer of
//    exactly its size) with a script of reads taken from its first bytes. A
//    read never passes the end, never takes more than it reports, clears its
//    output when it fails, and after one failure every later read fails.
//  - odd: the rest describes values (numbers, texts, byte runs, VARIANTs,
//    arrays); written and read back in order they are the same values, the
//    body is used up exactly, and the body cut short by any byte fails to
//    read whole.
#include <com.h>
#include <com/marshal.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

using nv::com::MarshalReader;
using nv::com::MarshalWriter;

// Tests the marshal reader and writer from two sides, with NV_FUZZ_CHECK ending the run on a
// broken rule. In the round trip, Pick draws values from a Bytes cursor until the input is gone,
// Write puts them into a MarshalWriter, and ReadBack compares what a MarshalReader returns for the
// same list in the same order. ReadRandom instead runs ReadOne over arbitrary bytes; no expected
// values exist there, so it checks only how the reader behaves: bytes taken, outputs after a
// failure, and its status.
class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool More() const { return at_ < n_; }
  // Past the end this gives 0 and leaves at_ alone, so a value whose input breaks off is completed
  // with zeros rather than rejected.
  uint8_t Byte() { return at_ < n_ ? p_[at_++] : 0; }
  // Least significant byte first: Value(2) on the bytes 34 12 gives 0x1234. n must not exceed 8,
  // since a larger shift is undefined for a 64-bit number; n = 0 consumes nothing and gives 0.
  uint64_t Value(size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(Byte()) << (8 * i);
    return v;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

// Owns whatever the VARIANT ends up holding, so a BSTR is freed on every way out of a scope, early
// returns included. Copying is off because two copies would free the same string.
struct Var : VARIANT {
  Var() { VariantInit(this); }
  ~Var() { VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

// ---------------------------------------------------------------- reading

enum Op { kByte, kU2, kU4, kU8, kR8, kGuid, kBstr, kBytes, kVariant, kSafeArray, kInterface, kOps };

// One read; false when it failed. Fixed-size reads must take exactly their size.
bool ReadOne(MarshalReader& r, Op op) {
  // Taken before the switch, because the read is an argument of fixed and has already moved r when
  // the lambda body runs. With 10 bytes left, a good U4 must leave 6. A failed read is not
  // measured.
  const size_t before = r.Remaining();
  auto fixed = [&](bool ok, size_t n) {
    if (ok) NV_FUZZ_CHECK(before - r.Remaining() == n);
    return ok;
  };
  switch (op) {
    case kByte: {
      BYTE v = 1;
      return fixed(r.Byte(&v), 1);
    }
    case kU2: {
      USHORT v = 1;
      return fixed(r.U2(&v), 2);
    }
    case kU4: {
      ULONG v = 1;
      return fixed(r.U4(&v), 4);
    }
    case kU8: {
      ULONGLONG v = 1;
      return fixed(r.U8(&v), 8);
    }
    case kR8: {
      DOUBLE v = 1;
      return fixed(r.R8(&v), 8);
    }
    case kGuid: {
      GUID g{};
      return fixed(r.Guid(&g), sizeof g);
    }
    case kBstr: {
      // Starts from a real string so that an output left alone can be told from one set to null;
      // any other pointer after a failure breaks the rule.
      BSTR s = SysAllocString(u"x");
      BSTR keep = s;
      const bool ok = r.Bstr(&s);
      if (!ok) NV_FUZZ_CHECK(s == nullptr || s == keep);
      // Frees each string once: if the reader left s alone, both names hold the same pointer and
      // only the second call may free it.
      if (s != keep) SysFreeString(keep);
      SysFreeString(s);
      return ok;
    }
    case kBytes: {
      const BYTE* p = nullptr;
      // Starts nonzero so that a failed read which forgets to clear the length is noticed.
      ULONG n = 7;
      const bool ok = r.Bytes(&p, &n);
      // Only a lower bound, which leaves room for whatever the format spends besides the run
      // itself.
      if (ok) NV_FUZZ_CHECK(before - r.Remaining() >= n);
      else NV_FUZZ_CHECK(n == 0 && p == nullptr);
      return ok;
    }
    case kVariant: {
      Var v;
      const bool ok = r.Variant(&v);
      if (!ok) NV_FUZZ_CHECK(v.vt == VT_EMPTY);
      return ok;
    }
    case kSafeArray: {
      SAFEARRAY* psa = nullptr;
      const bool ok = r.SafeArray(&psa);
      if (!ok) NV_FUZZ_CHECK(psa == nullptr);
      if (psa) SafeArrayDestroy(psa);
      return ok;
    }
    case kInterface: {
      // A plain reader has no connection: no reference can come out of it.
      IUnknown* p = nullptr;
      const bool ok = r.Interface(IID_IUnknown, reinterpret_cast<void**>(&p));
      // Checked on success as well: a read may succeed with a null reference, but not with a live
      // one.
      NV_FUZZ_CHECK(p == nullptr);
      return ok;
    }
    case kOps:
      break;
  }
  return false;
}

// The input is a count, that many op codes, then the body. With data[0] = 18 the count is 18 % 16
// = 2, data[1] and data[2] pick the reads, and the body starts at data[3]. Input too short for its
// own script is skipped.
void ReadRandom(const uint8_t* data, size_t size) {
  const size_t nOps = size ? data[0] % 16 : 0;
  if (size < 1 + nOps) return;
  // A copy of exactly the body's size lets a memory checker catch a read one byte past the end; a
  // read off the end of a slice need not leave the fuzz buffer.
  const std::vector<uint8_t> body(data + 1 + nOps, data + size);
  MarshalReader r(body.data(), body.size());
  bool failed = false;
  for (size_t i = 0; i < nOps; ++i) {
    const size_t before = r.Remaining();
    const bool ok = ReadOne(r, static_cast<Op>(data[1 + i] % kOps));
    NV_FUZZ_CHECK(r.Remaining() <= before);
    // Failure is sticky: a later read must fail even when enough bytes remain for it, so a caller
    // can do many reads and ask Status once.
    if (failed) NV_FUZZ_CHECK(!ok);
    if (!ok) failed = true;
    NV_FUZZ_CHECK(SUCCEEDED(r.Status()) == !failed);
  }
}

// ---------------------------------------------------------------- round trip

struct Value {
  Op op;
  // Raw bits of a scalar, R8 included. Pick draws only as many bytes as the type is wide, so the
  // narrowing in Write loses nothing and ReadBack can compare with the whole number.
  uint64_t number = 0;
  GUID guid{};
  // Used by kBstr and kSafeArray, where a null pointer must come back as null and not as an empty
  // string or array.
  bool null = false;
  std::u16string text;
  std::vector<uint8_t> bytes;
  VARTYPE vt = VT_EMPTY;  // VARIANTs and arrays
  LONG lbound = 0;
  std::vector<LONG> longs;
  std::vector<std::u16string> texts;
};

// A fixed-size type added here also needs its width in ScalarSize; otherwise zero bytes of it are
// written and compared, and the check passes whatever came back.
const VARTYPE kScalars[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R8, VT_BOOL, VT_UI1, VT_I8, VT_CY, VT_DATE, VT_ERROR, VT_BSTR};

// Gives 0 for VT_EMPTY and VT_NULL, which carry no payload, and for VT_BSTR, whose content is in
// Value::text.
size_t ScalarSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_I8:
    case VT_CY:
    case VT_DATE:
      return 8;
  }
  return 0;
}

std::u16string TextOf(Bytes& b) {
  std::u16string s;
  for (size_t n = b.Byte() % 12; n; --n) s += static_cast<char16_t>(b.Value(2) | 1);  // never a zero unit
  return s;
}

Value Pick(Bytes& b) {
  Value v;
  // Relies on kInterface standing right after the value kinds: byte 23 gives 23 % 10 = 3, which is
  // kU8. An op added before it is picked at once and needs its own cases in Write and ReadBack,
  // whose defaults write nothing and report failure.
  v.op = static_cast<Op>(b.Byte() % kInterface);  // values only: no interfaces without a connection
  switch (v.op) {
    case kByte:
      v.number = b.Value(1);
      break;
    case kU2:
      v.number = b.Value(2);
      break;
    case kU4:
      v.number = b.Value(4);
      break;
    case kU8:
    case kR8:
      v.number = b.Value(8);
      break;
    case kGuid:
      for (size_t i = 0; i < sizeof v.guid; ++i) reinterpret_cast<uint8_t*>(&v.guid)[i] = b.Byte();
      break;
    case kBstr:
      v.null = b.Byte() % 4 == 0;
      if (!v.null) v.text = TextOf(b);
      break;
    case kBytes:
      for (size_t n = b.Byte() % 40; n; --n) v.bytes.push_back(b.Byte());
      break;
    case kVariant:
      v.vt = kScalars[b.Byte() % std::size(kScalars)];
      if (v.vt == VT_BSTR) v.text = TextOf(b);
      v.number = b.Value(ScalarSize(v.vt));
      break;
    case kSafeArray:
      v.null = b.Byte() % 4 == 0;
      v.vt = (b.Byte() & 1) ? VT_BSTR : VT_I4;
      // Reading the byte as signed gives lower bounds from -128 to 127, so 0xFF becomes -1.
      v.lbound = static_cast<LONG>(static_cast<int8_t>(b.Byte()));
      for (size_t n = b.Byte() % 6; n; --n) {
        if (v.vt == VT_I4) v.longs.push_back(static_cast<LONG>(b.Value(4)));
        else v.texts.push_back(TextOf(b));
      }
      break;
    default:
      break;
  }
  return v;
}

BSTR Alloc(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// A null BSTR has length 0 and so compares equal to an empty one; only the kBstr case of ReadBack
// tells them apart.
std::u16string Text(BSTR s) { return std::u16string(s, SysStringLen(s)); }

// The caller destroys the array, which also frees the strings stored in it. Data access has to end
// first, because a locked array cannot be destroyed.
SAFEARRAY* MakeArray(const Value& v) {
  const ULONG n = static_cast<ULONG>(v.vt == VT_I4 ? v.longs.size() : v.texts.size());
  SAFEARRAY* psa = SafeArrayCreateVector(v.vt, v.lbound, n);
  NV_FUZZ_CHECK(psa);
  void* p = nullptr;
  NV_FUZZ_CHECK(SUCCEEDED(SafeArrayAccessData(psa, &p)));
  for (ULONG i = 0; i < n; ++i) {
    if (v.vt == VT_I4) static_cast<LONG*>(p)[i] = v.longs[i];
    else static_cast<BSTR*>(p)[i] = Alloc(v.texts[i]);
  }
  SafeArrayUnaccessData(psa);
  return psa;
}

void Write(MarshalWriter& w, const Value& v) {
  switch (v.op) {
    case kByte:
      w.Byte(static_cast<BYTE>(v.number));
      break;
    case kU2:
      w.U2(static_cast<USHORT>(v.number));
      break;
    case kU4:
      w.U4(static_cast<ULONG>(v.number));
      break;
    case kU8:
      w.U8(v.number);
      break;
    case kR8: {
      DOUBLE d;
      // Copies the bits; a conversion would give the double nearest to the integer and never a
      // NaN.
      std::memcpy(&d, &v.number, sizeof d);
      w.R8(d);
      break;
    }
    case kGuid:
      w.Guid(v.guid);
      break;
    case kBstr: {
      BSTR s = v.null ? nullptr : Alloc(v.text);
      w.Bstr(s);
      // Freed before the body is taken from the writer, so the writer may not hold on to this
      // pointer.
      SysFreeString(s);
      break;
    }
    case kBytes:
      w.Bytes(v.bytes.data(), static_cast<ULONG>(v.bytes.size()));
      break;
    case kVariant: {
      Var x;
      x.vt = v.vt;
      if (v.vt == VT_BSTR) x.bstrVal = Alloc(v.text);
      else std::memcpy(&x.llVal, &v.number, ScalarSize(v.vt));
      NV_FUZZ_CHECK(w.Variant(&x));
      break;
    }
    case kSafeArray: {
      SAFEARRAY* psa = v.null ? nullptr : MakeArray(v);
      NV_FUZZ_CHECK(w.SafeArray(psa));
      if (psa) SafeArrayDestroy(psa);
      break;
    }
    default:
      break;
  }
}

// Reads one value back; false when the read failed. Aborts when it read
// something other than what was written.
bool ReadBack(MarshalReader& r, const Value& v) {
  switch (v.op) {
    case kByte: {
      BYTE x;
      if (!r.Byte(&x)) return false;
      NV_FUZZ_CHECK(x == v.number);
      return true;
    }
    case kU2: {
      USHORT x;
      if (!r.U2(&x)) return false;
      NV_FUZZ_CHECK(x == v.number);
      return true;
    }
    case kU4: {
      ULONG x;
      if (!r.U4(&x)) return false;
      NV_FUZZ_CHECK(x == v.number);
      return true;
    }
    case kU8: {
      ULONGLONG x;
      if (!r.U8(&x)) return false;
      NV_FUZZ_CHECK(x == v.number);
      return true;
    }
    case kR8: {
      DOUBLE x;
      if (!r.R8(&x)) return false;
      NV_FUZZ_CHECK(std::memcmp(&x, &v.number, sizeof x) == 0);  // bit for bit, NaNs included
      return true;
    }
    case kGuid: {
      GUID g;
      if (!r.Guid(&g)) return false;
      NV_FUZZ_CHECK(g == v.guid);
      return true;
    }
    case kBstr: {
      BSTR s = nullptr;
      if (!r.Bstr(&s)) return false;
      NV_FUZZ_CHECK(v.null ? s == nullptr : (s != nullptr && Text(s) == v.text));
      SysFreeString(s);
      return true;
    }
    case kBytes: {
      const BYTE* p = nullptr;
      ULONG n = 0;
      if (!r.Bytes(&p, &n)) return false;
      NV_FUZZ_CHECK(n == v.bytes.size() && (n == 0 || std::memcmp(p, v.bytes.data(), n) == 0));
      return true;
    }
    case kVariant: {
      Var x;
      if (!r.Variant(&x)) return false;
      NV_FUZZ_CHECK(x.vt == v.vt);
      if (v.vt == VT_BSTR) NV_FUZZ_CHECK(Text(x.bstrVal) == v.text);
      else NV_FUZZ_CHECK(std::memcmp(&x.llVal, &v.number, ScalarSize(v.vt)) == 0);
      return true;
    }
    case kSafeArray: {
      SAFEARRAY* psa = nullptr;
      if (!r.SafeArray(&psa)) return false;
      if (v.null) {
        NV_FUZZ_CHECK(psa == nullptr);
        return true;
      }
      NV_FUZZ_CHECK(psa && SafeArrayGetDim(psa) == 1);
      VARTYPE vt = VT_EMPTY;
      LONG lo = 0, hi = 0;
      NV_FUZZ_CHECK(SUCCEEDED(SafeArrayGetVartype(psa, &vt)) && vt == v.vt);
      NV_FUZZ_CHECK(SUCCEEDED(SafeArrayGetLBound(psa, 1, &lo)) && SUCCEEDED(SafeArrayGetUBound(psa, 1, &hi)));
      const size_t n = v.vt == VT_I4 ? v.longs.size() : v.texts.size();
      // Widened so that no pair of bounds can overflow. Lower bound -1 with three elements has hi
      // = 1, and 1 - (-1) + 1 = 3; an empty array has hi one below lo and gives 0.
      NV_FUZZ_CHECK(lo == v.lbound && static_cast<LONGLONG>(hi) - lo + 1 == static_cast<LONGLONG>(n));
      void* p = nullptr;
      NV_FUZZ_CHECK(SUCCEEDED(SafeArrayAccessData(psa, &p)));
      for (size_t i = 0; i < n; ++i) {
        if (v.vt == VT_I4) NV_FUZZ_CHECK(static_cast<LONG*>(p)[i] == v.longs[i]);
        else NV_FUZZ_CHECK(Text(static_cast<BSTR*>(p)[i]) == v.texts[i]);
      }
      SafeArrayUnaccessData(psa);
      SafeArrayDestroy(psa);
      return true;
    }
    default:
      return false;
  }
}

// Reads every value from `body`; true when all came back.
bool ReadAll(const std::vector<uint8_t>& body, const std::vector<Value>& values, bool* usedUp) {
  // The first failed read ends the pass and leaves usedUp untouched, so its value means something
  // only when the result is true.
  MarshalReader r(body.data(), body.size());
  for (const Value& v : values)
    if (!ReadBack(r, v)) return false;
  *usedUp = r.Remaining() == 0;
  return true;
}

void RoundTrip(const uint8_t* data, size_t size) {
  Bytes b(data, size);
  // Each Pick takes at least one byte while any are left, so the loop below ends even without the
  // limit of 32 values.
  std::vector<Value> values;
  while (b.More() && values.size() < 32) values.push_back(Pick(b));
  MarshalWriter w;
  for (const Value& v : values) Write(w, v);
  NV_FUZZ_CHECK(w.Status() == S_OK);
  const std::vector<uint8_t> body(w.Data(), w.Data() + w.Size());

  bool usedUp = false;
  NV_FUZZ_CHECK(ReadAll(body, values, &usedUp) && usedUp);
  // Every value takes at least one byte, so any shorter body falls short.
  if (values.empty()) return;
  // Takes off 1 to 8 bytes, or up to the whole body if it is shorter: a body of 3 bytes is tried
  // with 2, 1 and 0 bytes left.
  for (size_t cut = 1; cut <= std::min<size_t>(body.size(), 8); ++cut) {
    const std::vector<uint8_t> shorter(body.begin(), body.end() - static_cast<long>(cut));
    NV_FUZZ_CHECK(!ReadAll(shorter, values, &usedUp));
  }
}

}  // namespace

// With a single input byte both halves get size 0: ReadRandom returns at once, and RoundTrip
// checks that no values give an empty body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    RoundTrip(data + 1, size - 1);
  else
    ReadRandom(data + 1, size - 1);
  return 0;
}

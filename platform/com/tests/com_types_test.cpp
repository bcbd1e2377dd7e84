// Identifiers, BSTR, VARIANT conversions and SAFEARRAY.
#include <com.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

// The length comes from SysStringLen rather than from a terminator, so text after an embedded NUL
// still shows. A null BSTR becomes "<null>", which keeps it apart from an allocated empty string
// in comparisons and failure output.
std::string Text(BSTR b) { return b ? nv::com::Utf16ToUtf8(std::u16string_view(b, SysStringLen(b))) : "<null>"; }

// All sixteen bytes differ, so a swapped or misplaced byte in either direction of the conversion
// changes the result.
NV_DEFINE_GUID(kSample, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

TEST(Guid, TextRoundTripsInTheRegistryForm) {
  // 39 is the exact fit: 32 digits, 4 dashes and 2 braces make 38 characters, plus the terminator.
  // StringFromGUID2 counts the terminator in its result, and with room for only 38 it returns 0.
  OLECHAR buf[39];
  ASSERT_EQ(StringFromGUID2(kSample, buf, 39), 39);
  EXPECT_EQ(std::u16string(buf), u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  CLSID back{};
  ASSERT_EQ(CLSIDFromString(buf, &back), S_OK);
  EXPECT_EQ(back, kSample);
  // Lower-case digits read back too.
  ASSERT_EQ(CLSIDFromString(u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", &back), S_OK);
  EXPECT_EQ(back, kSample);
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0) << "too small a buffer";
  // Unlike StringFromGUID2, this call allocates the text itself. The caller owns it and must
  // release it with CoTaskMemFree.
  LPOLESTR alloc = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &alloc), S_OK);
  EXPECT_EQ(std::u16string(alloc), u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  CoTaskMemFree(alloc);
}

TEST(Guid, MalformedTextFailsAndLeavesTheOutputAlone) {
  const char16_t* bad[] = {
      u"",
      u"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",     // no braces
      u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",    // no closing brace
      u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x",  // trailing text
      u" {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",  // leading blank
      u"{0A1B2C3D-4E5F-6071-8293A4B5C6D7E8F9-}",   // dash misplaced
      u"{0A1B2C3G-4E5F-6071-8293-A4B5C6D7E8F9}",   // not hexadecimal
      u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",    // one digit short
  };
  for (const char16_t* s : bad) {
    // The output starts out as kSample rather than zero, so a parser that cleared it before
    // failing would be caught by the second check.
    CLSID out = kSample;
    EXPECT_EQ(CLSIDFromString(s, &out), CO_E_CLASSSTRING) << nv::com::Utf16ToUtf8(s);
    EXPECT_EQ(out, kSample);
  }
  CLSID out{};
  // The two null arguments fail differently: missing text counts as a malformed identifier, a
  // missing output as an invalid argument.
  EXPECT_EQ(CLSIDFromString(nullptr, &out), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", nullptr), E_INVALIDARG);
  // The narrow-text parser is as strict as the wide one here: the single blank after the closing
  // brace is enough to refuse the text.
  EXPECT_FALSE(nv::com::GuidFromString("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} ", &out));
}

TEST(Guid, NewIdentifiersAreRandomVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The version sits in the top four bits of Data3, so 0x4ABC >> 12 gives 4. The top two bits of
    // Data4[0] hold the variant and must be binary 10, which allows first bytes from 0x80 to 0xBF.
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(nv::com::GuidToString(g));
  }
  // The set drops duplicates, so a size of 64 means that no two of the 64 calls gave the same
  // identifier.
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Bstr, LengthPrefixNullAndEmbeddedNul) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);  // NULL is the empty text
  // The explicit length of 5 carries the text past its NUL; a search for the terminator would stop
  // at 2. Five UTF-16 units take 10 bytes, the number SysStringByteLen returns.
  BSTR s = SysAllocStringLen(u"ab\0cd", 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(SysStringByteLen(s), 10u);
  EXPECT_EQ(s[5], 0);  // terminated
  // The byte count is stored in the four bytes just before the first character, and the BSTR
  // points behind it. The prefix leaves out the terminator, so it reads 10, not 12.
  DWORD prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 10u);
  // Reallocating from the string's own tail must not read freed memory.
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 3, 2));
  EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"cd");
  SysFreeString(s);
  // A BSTR can hold raw bytes of an odd count. The character length is the byte length divided by
  // two and rounded down, so 3 bytes count as 1 character.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  SysFreeString(odd);
  SysFreeString(nullptr);
}

// ---- VARIANT conversions --------------------------------------------------------

CComVariant Bstr(const char* s) { return CComVariant(s); }
CComVariant Bool(bool b) { return CComVariant(b); }
// A DATE is a double that counts days from 30 December 1899, with the time of day as the fraction:
// 0.25 is 6:00 AM and 2.0 is 1 January 1900.
CComVariant Date(double d) { return CComVariant(d, VT_DATE); }

// One row of the conversion table: `from` is converted to type `to` and must return `hr`. `expect`
// is read only when the call succeeds, so the failing rows leave it empty.
struct Conversion {
  const char* what;
  CComVariant from;
  VARTYPE to;
  HRESULT hr;
  CComVariant expect;
};

TEST(Variant, ConversionsTheSystemUses) {
  // Some expected values follow from the representation. True is stored as -1, hence "-1" as text.
  // Slash dates are read month first, so "1/2/2000" is 2 January, day 36527, and 6 PM adds 18/24 =
  // 0.75. Before the epoch the fraction still counts forward from midnight: -1.25 is day -1, 29
  // December 1899, plus a quarter day, 6:00 AM.
  const Conversion cases[] = {
      {"empty to I4", CComVariant(), VT_I4, S_OK, CComVariant(0)},
      {"empty to BSTR", CComVariant(), VT_BSTR, S_OK, Bstr("")},
      {"empty to BOOL", CComVariant(), VT_BOOL, S_OK, Bool(false)},
      {"empty to R8", CComVariant(), VT_R8, S_OK, CComVariant(0.0)},
      {"I4 to BSTR", CComVariant(-42), VT_BSTR, S_OK, Bstr("-42")},
      {"I4 to R8", CComVariant(7), VT_R8, S_OK, CComVariant(7.0)},
      {"I4 to BOOL", CComVariant(3), VT_BOOL, S_OK, Bool(true)},
      {"I4 to DATE", CComVariant(2), VT_DATE, S_OK, Date(2.0)},
      {"R8 to I4 rounds half to even (2.5)", CComVariant(2.5), VT_I4, S_OK, CComVariant(2)},
      {"R8 to I4 rounds half to even (3.5)", CComVariant(3.5), VT_I4, S_OK, CComVariant(4)},
      {"R8 to I4 rounds half to even (-2.5)", CComVariant(-2.5), VT_I4, S_OK, CComVariant(-2)},
      {"R8 to I4 overflow", CComVariant(3e9), VT_I4, DISP_E_OVERFLOW, {}},
      {"R8 to BSTR", CComVariant(1.5), VT_BSTR, S_OK, Bstr("1.5")},
      {"R8 to BSTR, 15 digits", CComVariant(1.0 / 3.0), VT_BSTR, S_OK, Bstr("0.333333333333333")},
      {"R8 to BOOL", CComVariant(0.0), VT_BOOL, S_OK, Bool(false)},
      {"BOOL to I4", Bool(true), VT_I4, S_OK, CComVariant(-1)},
      {"BOOL to R8", Bool(true), VT_R8, S_OK, CComVariant(-1.0)},
      {"BOOL to BSTR", Bool(true), VT_BSTR, S_OK, Bstr("-1")},
      {"BSTR to I4", Bstr(" 123 "), VT_I4, S_OK, CComVariant(123)},
      {"BSTR to I4 with fraction", Bstr("2.5"), VT_I4, S_OK, CComVariant(2)},
      {"BSTR to I4 hexadecimal", Bstr("&H1F"), VT_I4, S_OK, CComVariant(31)},
      {"BSTR to I4 overflow", Bstr("99999999999"), VT_I4, DISP_E_OVERFLOW, {}},
      {"BSTR to I4 not a number", Bstr("12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"BSTR to I4 empty", Bstr(""), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"BSTR to R8", Bstr("-1.25e2"), VT_R8, S_OK, CComVariant(-125.0)},
      {"BSTR to BOOL words", Bstr("true"), VT_BOOL, S_OK, Bool(true)},
      {"BSTR to BOOL number", Bstr("0"), VT_BOOL, S_OK, Bool(false)},
      {"BSTR to BOOL other", Bstr("maybe"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
      {"BSTR to DATE", Bstr("1/2/2000"), VT_DATE, S_OK, Date(36527.0)},
      {"BSTR to DATE with time", Bstr("2000-01-02 18:00"), VT_DATE, S_OK, Date(36527.75)},
      {"BSTR to DATE time only", Bstr("6:00:00 AM"), VT_DATE, S_OK, Date(0.25)},
      {"BSTR to DATE as written", Bstr("1/2/2000 6:00:00 PM"), VT_DATE, S_OK, Date(36527.75)},
      {"BSTR to DATE noon", Bstr("12:00 PM"), VT_DATE, S_OK, Date(0.5)},
      {"BSTR to DATE 13 PM", Bstr("13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"BSTR to DATE invalid day", Bstr("2/30/2000"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"DATE to BSTR", Date(36527.75), VT_BSTR, S_OK, Bstr("1/2/2000 6:00:00 PM")},
      {"DATE to BSTR midnight", Date(36527.0), VT_BSTR, S_OK, Bstr("1/2/2000")},
      {"DATE to BSTR before the epoch", Date(-1.25), VT_BSTR, S_OK, Bstr("12/29/1899 6:00:00 AM")},
      {"DATE to R8", Date(1.5), VT_R8, S_OK, CComVariant(1.5)},
      {"DATE out of range", CComVariant(1e9), VT_DATE, DISP_E_OVERFLOW, {}},
      {"NULL to I4", [] {
         // VT_NULL has to be set by hand, because a default CComVariant is VT_EMPTY. The two
         // differ: empty converts to 0, while null is refused with a type mismatch.
         CComVariant v;
         v.vt = VT_NULL;
         return v;
       }(),
       VT_I4, DISP_E_TYPEMISMATCH, {}},
  };
  for (const Conversion& c : cases) {
    CComVariant out;
    HRESULT hr = VariantChangeType(&out, &c.from, 0, c.to);
    EXPECT_EQ(hr, c.hr) << c.what;
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(out.vt, c.to) << c.what;
      // Strings are compared through Text so that a mismatch prints both of them; the other types
      // use the variant's own equality, which only reports true or false.
      if (c.to == VT_BSTR) EXPECT_EQ(Text(out.bstrVal), Text(c.expect.bstrVal)) << c.what;
      else EXPECT_TRUE(out == c.expect) << c.what;
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY) << c.what << ": the destination is left alone";
    }
  }
}

// Decimals from text, back to text and to and from the other numbers: exact
// up to 28 decimals and 29 significant digits, the rest rounded half to
// even, a 96-bit magnitude at most.
TEST(Variant, DecimalsReadAndWriteTheirTextExactly) {
  // The largest magnitude is 2^96 - 1, which ends in 335; one more overflows. The rows with 29
  // decimals must drop one digit. A dropped 5 is a tie and goes to the even neighbour: ...6785
  // keeps its 8, ...6775 moves from 7 up to 8, and a lone 5 in the 29th place becomes 0, while a 6
  // there rounds up to 1 in the 28th.
  const struct {
    const char* text;
    HRESULT hr;
    const char* back;  // the text the decimal gives back
  } cases[] = {
      {"0", S_OK, "0"},
      {"-0.000", S_OK, "0"},
      {" 12.50 ", S_OK, "12.5"},
      {"-7", S_OK, "-7"},
      {".5", S_OK, "0.5"},
      {"1.5E3", S_OK, "1500"},
      {"25e-3", S_OK, "0.025"},
      {"79228162514264337593543950335", S_OK, "79228162514264337593543950335"},
      {"79228162514264337593543950336", DISP_E_OVERFLOW, nullptr},
      {"1e29", DISP_E_OVERFLOW, nullptr},
      {"0.1234567890123456789012345678", S_OK, "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456785", S_OK, "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456775", S_OK, "0.1234567890123456789012345678"},
      {"0.00000000000000000000000000005", S_OK, "0"},
      {"0.00000000000000000000000000006", S_OK, "0.0000000000000000000000000001"},
      {"1.00000000000000000000000000005", S_OK, "1"},
      {"12abc", DISP_E_TYPEMISMATCH, nullptr},
      {"", DISP_E_TYPEMISMATCH, nullptr},
      {"1e", DISP_E_TYPEMISMATCH, nullptr},
      {"1.2.3", DISP_E_TYPEMISMATCH, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CComVariant text(c.text), value, back;
    ASSERT_EQ(VariantChangeType(&value, &text, 0, VT_DECIMAL), c.hr);
    if (FAILED(c.hr)) {
      // A failed conversion must not leave a half-built decimal behind: the destination is still
      // empty, as it was before the call.
      EXPECT_EQ(value.vt, VT_EMPTY);
      continue;
    }
    ASSERT_EQ(value.vt, VT_DECIMAL);
    EXPECT_LE(value.decVal.scale, 28);
    ASSERT_EQ(VariantChangeType(&back, &value, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(back.bstrVal), c.back);
  }

  // 2.5 is an exact tie and goes to the even 2, but 2.51 lies above the half and must give 3.
  // Rounding that looked only at the first dropped digit would take both for ties. -3.5 is a tie
  // again and goes to -4.
  CComVariant half("2.5"), twoFiftyOne("2.51"), negative("-3.5"), number;
  CComVariant dec;
  ASSERT_EQ(VariantChangeType(&dec, &half, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&number, &dec, 0, VT_I4), S_OK);
  EXPECT_EQ(number.lVal, 2) << "half to even";
  ASSERT_EQ(VariantChangeType(&dec, &twoFiftyOne, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&number, &dec, 0, VT_I4), S_OK);
  EXPECT_EQ(number.lVal, 3) << "every dropped digit counts";
  // This is the last value written to `dec`; the copy and by-reference checks at the end of the
  // test rely on it still being -3.5.
  ASSERT_EQ(VariantChangeType(&dec, &negative, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&number, &dec, 0, VT_R8), S_OK);
  EXPECT_EQ(number.dblVal, -3.5);
  ASSERT_EQ(VariantChangeType(&number, &dec, 0, VT_I4), S_OK);
  EXPECT_EQ(number.lVal, -4);

  CComVariant cy;
  cy.vt = VT_CY;
  // A currency value is an integer scaled by 10,000, so -123450 / 10000 = -12.345.
  cy.cyVal.int64 = -123450;  // -12.345
  CComVariant fromCy, cyText, fromDouble(0.1), doubleText, fromInt(-42), intText;
  ASSERT_EQ(VariantChangeType(&fromCy, &cy, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&cyText, &fromCy, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(cyText.bstrVal), "-12.345");
  // Source and destination are the same variant, so the double must be read before the decimal
  // overwrites it.
  ASSERT_EQ(VariantChangeType(&fromDouble, &fromDouble, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&doubleText, &fromDouble, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(doubleText.bstrVal), "0.1") << "a double reads as its 15 digits";
  ASSERT_EQ(VariantChangeType(&fromInt, &fromInt, 0, VT_DECIMAL), S_OK);
  ASSERT_EQ(VariantChangeType(&intText, &fromInt, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(intText.bstrVal), "-42");

  // A decimal copies as a value, and by reference reads the same.
  CComVariant copy(dec), ref;
  EXPECT_EQ(copy.vt, VT_DECIMAL);
  ref.vt = VT_DECIMAL | VT_BYREF;
  ref.pdecVal = &dec.decVal;
  CComVariant refText;
  ASSERT_EQ(VariantChangeType(&refText, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(refText.bstrVal), "-3.5");
  // `ref` only borrows the decimal inside `dec`. Emptying its type drops that pointer before the
  // destructors run.
  ref.vt = VT_EMPTY;
}

TEST(Variant, ChangeTypeInPlaceAndThroughReferences) {
  CComVariant v("41");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the old BSTR is freed exactly once
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 41);

  // A failed in-place conversion keeps the value.
  CComVariant keep("abc");
  EXPECT_EQ(VariantChangeType(&keep, &keep, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Text(keep.bstrVal), "abc");

  LONG target = 9;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  CComVariant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out.bstrVal), "9");

  CComBSTR referenced("deep");
  VARIANT bref;
  VariantInit(&bref);
  bref.vt = VT_BSTR | VT_BYREF;
  bref.pbstrVal = &referenced.m_str;
  // VariantCopyInd follows the reference: the result loses VT_BYREF and owns a string of its own,
  // so `owned` and `referenced` each free a different BSTR.
  CComVariant owned;
  ASSERT_EQ(VariantCopyInd(&owned, &bref), S_OK);
  EXPECT_EQ(owned.vt, VT_BSTR);
  EXPECT_NE(owned.bstrVal, referenced.m_str) << "the value is copied, not the reference";

  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_ARRAY | VT_UI1), DISP_E_TYPEMISMATCH);
  VARIANT bad;
  VariantInit(&bad);
  // 0x0FFF names no known type. VariantClear refuses it as well, since it can't tell what the
  // payload would need to be freed. `bad` is a plain VARIANT, so no destructor tries to clear it
  // afterwards.
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyIsDeepAndClearFreesEverything) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(sa, nullptr);
  // A marker byte that a zero-filled new array would not have, so finding it in `b` shows that the
  // contents were copied along with the descriptor.
  static_cast<BYTE*>(sa->pvData)[2] = 0x5A;
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_ARRAY | VT_UI1;
  a.parray = sa;
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  ASSERT_NE(b.parray, a.parray);
  EXPECT_EQ(static_cast<BYTE*>(b.parray->pvData)[2], 0x5A);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);

  // An array that is locked cannot be freed; the variant keeps it.
  SafeArrayLock(b.parray);
  EXPECT_EQ(VariantClear(&b), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(b.vt, VT_ARRAY | VT_UI1);
  SafeArrayUnlock(b.parray);
  EXPECT_EQ(VariantClear(&b), S_OK);

  // The string has a NUL in the middle. A copy that stopped at the terminator would have length 1
  // instead of 3.
  CComVariant withNul(CComBSTR(3, u"x\0y"));
  CComVariant copy(withNul);
  EXPECT_EQ(SysStringLen(copy.bstrVal), 3u);
  EXPECT_TRUE(copy == withNul);
}

TEST(Variant, DatesAndSystemTimes) {
  // The rows include both ends of the supported range, 1 January 100 and 31 December 9999. For 29
  // February 2000 at noon: 1 January is 36526, plus 31 days of January and 28 of February is
  // 36585, plus 0.5.
  struct {
    WORD y, m, d, h, mi, s;
    double date;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},    {1900, 1, 1, 0, 0, 0, 2.0},      {2000, 2, 29, 12, 0, 0, 36585.5},
      {1899, 12, 29, 6, 0, 0, -1.25},  {9999, 12, 31, 0, 0, 0, 2958465.0}, {100, 1, 1, 0, 0, 0, -657434.0},
  };
  for (const auto& c : cases) {
    SYSTEMTIME st{};
    st.wYear = c.y, st.wMonth = c.m, st.wDay = c.d, st.wHour = c.h, st.wMinute = c.mi, st.wSecond = c.s;
    double d = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &d)) << c.y;
    EXPECT_DOUBLE_EQ(d, c.date) << c.y;
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.y;
    EXPECT_EQ(back.wYear, c.y);
    EXPECT_EQ(back.wMonth, c.m);
    EXPECT_EQ(back.wDay, c.d);
    EXPECT_EQ(back.wHour, c.h);
  }
  SYSTEMTIME st{};
  ASSERT_TRUE(VariantTimeToSystemTime(36526.0, &st));  // 1 January 2000 was a Saturday
  EXPECT_EQ(st.wDayOfWeek, 6);
  // SYSTEMTIME puts the weekday between month and day, so this reads as 29 February 2001, a day
  // that does not exist. The 3e6 below lies past 2958465, the last day of year 9999.
  SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};
  double d;
  EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d));
  EXPECT_FALSE(VariantTimeToSystemTime(3e6, &st));
}

// ---- SAFEARRAY --------------------------------------------------------------------

TEST(SafeArray, VectorsOfTheElementTypesTheSystemPasses) {
  // Each vector starts at 5 and has 3 elements, so its upper bound is 5 + 3 - 1 = 7. A lower bound
  // other than 0 shows up code that mistakes the count for the bound.
  struct {
    VARTYPE vt;
    UINT size;
  } kinds[] = {{VT_UI1, 1}, {VT_I4, 4}, {VT_BSTR, sizeof(BSTR)}, {VT_VARIANT, sizeof(VARIANT)}};
  for (const auto& k : kinds) {
    SAFEARRAY* sa = SafeArrayCreateVector(k.vt, 5, 3);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(sa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(sa), k.size);
    VARTYPE vt;
    ASSERT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
    EXPECT_EQ(vt, k.vt);
    LONG lb, ub;
    ASSERT_EQ(SafeArrayGetLBound(sa, 1, &lb), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(sa, 1, &ub), S_OK);
    EXPECT_EQ(lb, 5);
    EXPECT_EQ(ub, 7);
    // Dimensions are numbered from 1, so for a vector both 0 and 2 are out of range.
    EXPECT_EQ(SafeArrayGetUBound(sa, 2, &ub), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(sa, 0, &lb), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
  }
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  // An empty vector has UBound one below LBound.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  LONG ub = 99;
  ASSERT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
  EXPECT_EQ(ub, -1);
  SafeArrayDestroy(empty);
}

TEST(SafeArray, ElementsAreCopiedInAndOut) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  CComBSTR in("port");
  LONG i = 1;
  ASSERT_EQ(SafeArrayPutElement(sa, &i, in.m_str), S_OK);  // strings are passed as the value
  BSTR out = nullptr;
  // Putting a string passes the BSTR itself, but getting one passes the address of a BSTR. The
  // array hands out a copy, which the caller must free.
  ASSERT_EQ(SafeArrayGetElement(sa, &i, &out), S_OK);
  EXPECT_NE(out, in.m_str);
  EXPECT_EQ(Text(out), "port");
  SysFreeString(out);
  LONG past = 2, before = -1;
  EXPECT_EQ(SafeArrayGetElement(sa, &past, &out), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayPutElement(sa, &before, in.m_str), DISP_E_BADINDEX);

  SAFEARRAY* copy = nullptr;
  // The copied array has its own strings: each of the two arrays is destroyed separately, and the
  // element read from the copy is freed on its own.
  ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
  ASSERT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
  EXPECT_EQ(Text(out), "port");
  SysFreeString(out);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(sa);

  SAFEARRAY* vars = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  CComVariant v("x");
  LONG zero = 0;
  // Variants, unlike strings, are put in by pointer. The array takes a copy, so `v` still frees
  // its own string at the end of the test.
  ASSERT_EQ(SafeArrayPutElement(vars, &zero, &v), S_OK);
  VARIANT got;
  ASSERT_EQ(SafeArrayGetElement(vars, &zero, &got), S_OK);
  EXPECT_EQ(Text(got.bstrVal), "x");
  VariantClear(&got);
  SafeArrayDestroy(vars);
}

TEST(SafeArray, LocksProtectDataAndDescriptor) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 64);
  void* data = nullptr;
  // Access takes a lock that lasts until the matching unaccess. While it is held, neither
  // destroying nor resizing may go ahead, because either could invalidate `data`.
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  EXPECT_EQ(data, sa->pvData);
  EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
  SAFEARRAYBOUND nb = {128, 0};
  EXPECT_EQ(SafeArrayRedim(sa, &nb), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(sa), E_UNEXPECTED) << "unlock without a lock";
  // Index 63 is the last byte of the old size and 127 the last of the new one: growing must keep
  // the first and zero the second.
  static_cast<BYTE*>(sa->pvData)[63] = 7;
  ASSERT_EQ(SafeArrayRedim(sa, &nb), S_OK);
  EXPECT_EQ(static_cast<BYTE*>(sa->pvData)[63], 7);
  EXPECT_EQ(static_cast<BYTE*>(sa->pvData)[127], 0);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, ShrinkingReleasesDroppedElements) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 3);
  CComBSTR s("drop me");
  // Each put stores a separate copy of the text, so the array owns three strings, and shrinking to
  // one element has two to release.
  for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(sa, &i, s.m_str);
  SAFEARRAYBOUND nb = {1, 0};
  ASSERT_EQ(SafeArrayRedim(sa, &nb), S_OK);  // the sanitizer reports the two strings if they leak
  LONG ub;
  SafeArrayGetUBound(sa, 1, &ub);
  EXPECT_EQ(ub, 0);
  SafeArrayDestroy(sa);
}

TEST(SafeArray, TwoDimensionsFirstIndexVariesFastest) {
  SAFEARRAYBOUND b[2] = {{2, 0}, {3, 10}};  // first dimension 0..1, second 10..12
  SAFEARRAY* sa = SafeArrayCreate(VT_I4, 2, b);
  ASSERT_NE(sa, nullptr);
  LONG lb;
  SafeArrayGetLBound(sa, 2, &lb);
  EXPECT_EQ(lb, 10);
  // Indices are given last dimension first.
  LONG idx[2] = {11, 1};
  LONG value = 77;
  ASSERT_EQ(SafeArrayPutElement(sa, idx, &value), S_OK);
  // The slot is the first index plus the first dimension's size times the second index less its
  // lower bound: 1 + 2 * (11 - 10) = 3.
  EXPECT_EQ(static_cast<LONG*>(sa->pvData)[1 + 2 * 1], 77);
  // 13 is one past the second dimension's last index, 12; the first index, 0, is valid, so the
  // error comes from the second dimension alone.
  LONG bad[2] = {13, 0};
  EXPECT_EQ(SafeArrayPutElement(sa, bad, &value), DISP_E_BADINDEX);
  SafeArrayDestroy(sa);
}

TEST(ComPtrAndBstr, ValueSemantics) {
  CComBSTR a("abc");
  CComBSTR b = a;
  EXPECT_NE(a.m_str, b.m_str);
  EXPECT_TRUE(a == b);
  // Appending to `b` must leave `a` alone, which the later copy out of `a` confirms by still
  // reading "abc".
  b.Append(" def");
  EXPECT_EQ(b.ToUtf8(), "abc def");
  CComBSTR none;
  EXPECT_TRUE(none == CComBSTR(""));  // NULL and the empty text are equal
  EXPECT_EQ(none.Length(), 0u);
  BSTR copy = nullptr;
  ASSERT_EQ(a.CopyTo(&copy), S_OK);
  EXPECT_EQ(Text(copy), "abc");
  SysFreeString(copy);
  // A move hands the string over without copying and leaves the source null, so only `moved` frees
  // it.
  CComBSTR moved = std::move(a);
  EXPECT_EQ(a.m_str, nullptr);
  EXPECT_EQ(moved.ToUtf8(), "abc");
  CComBSTR g(kSample);
  EXPECT_EQ(g.ToUtf8(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
}

}  // namespace

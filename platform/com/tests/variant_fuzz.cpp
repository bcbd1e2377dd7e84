// Fuzz entry for VARIANT text conversion. Byte 0 picks the type, the rest is
// the text (as UTF-16 units when byte 0 is odd, else as Latin-1 bytes). Text
// that converts to the type must convert back to text, and that text must
// convert to a value whose text is the same again: the text form is a fixed
// point after one pass, whatever rounding the first one did.
#include <com.h>

#include <string>

#include "fuzz_check.h"

namespace {

const VARTYPE kTypes[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_I8, VT_UI8,
                          VT_R4, VT_R8,  VT_CY, VT_DATE, VT_BOOL, VT_DECIMAL, VT_INT, VT_UINT};

struct Var : VARIANT {
  Var() { VariantInit(this); }
  ~Var() { VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

std::u16string Text(const VARIANT& v) {
  return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const VARTYPE type = kTypes[(data[0] >> 1) % (sizeof kTypes / sizeof kTypes[0])];
  const USHORT flags = (data[0] & 0x80) ? VARIANT_ALPHABOOL : 0;
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  }
  Var source, value;
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (FAILED(VariantChangeType(&value, &source, flags, type))) return 0;
  NV_FUZZ_CHECK(value.vt == type);

  Var firstText, again, secondText;
  NV_FUZZ_CHECK(SUCCEEDED(VariantChangeType(&firstText, &value, flags, VT_BSTR)));
  NV_FUZZ_CHECK(SUCCEEDED(VariantChangeType(&again, &firstText, flags, type)));
  NV_FUZZ_CHECK(SUCCEEDED(VariantChangeType(&secondText, &again, flags, VT_BSTR)));
  NV_FUZZ_CHECK(Text(secondText) == Text(firstText));
  return 0;
}

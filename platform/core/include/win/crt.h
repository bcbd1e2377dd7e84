// The C run time's number texts as the system's code knows them.
//
// The printf dialect: "%I64d", "%I64u", "%I64x" (and "%I32", "%I" for the
// pointer size) take 64-bit (32-bit, pointer-sized) integers; exponents have
// at least three digits ("%g" of 1048576 is "1.04858e+006"); infinities and
// NaNs are written as the C library writes them. CString::Format, wsprintf
// and the helpers below follow it.
#pragma once
#include <win/types.h>

#include <cstdarg>

extern "C" {
// vsnprintf in the dialect above: writes at most `size` bytes with the
// terminator and returns the full length (or -1 for a bad format).
NVAPI int NvVsnprintf(char* buffer, size_t size, const char* format, va_list args);
NVAPI int NvSnprintf(char* buffer, size_t size, const char* format, ...);

// Integer texts in radix 2..36 (lower-case digits). Radix 10 writes a sign;
// any other radix writes the value's 32-bit two's complement (64-bit for
// _i64toa), as the original's 32-bit long.
NVAPI char* _itoa(int value, char* buffer, int radix);
NVAPI char* _ltoa(long value, char* buffer, int radix);
NVAPI char* _ultoa(unsigned long value, char* buffer, int radix);
NVAPI char* _i64toa(long long value, char* buffer, int radix);
NVAPI char* _ui64toa(unsigned long long value, char* buffer, int radix);
// `digits` significant digits: fixed notation while the exponent lies in
// -4..digits-1, else the exponent form with three exponent digits; a whole
// number keeps its decimal point ("5.", "1.e+010").
NVAPI char* _gcvt(double value, int digits, char* buffer);

// a * b / c on 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit an int.
NVAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
}

#ifdef __cplusplus
#include <string>
namespace nv {
// The printf dialect into a string.
NVAPI std::string FormatV(const char* format, va_list args);
}  // namespace nv
#endif

// Number texts in the original run time's dialect.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel_internal.h"
#include <win/assert.h>
#include <win/crt.h>

namespace nv {
namespace {

// Widens an exponent to three digits: "1.04858e+06" -> "1.04858e+006".
void ThreeDigitExponent(std::string& s) {
  // The first e is taken as the exponent mark, so the text must be a decimal number; hexadecimal
  // digits would be mistaken for it.
  size_t e = s.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= s.size()) return;
  size_t digits = e + 1;
  if (s[digits] == '+' || s[digits] == '-') ++digits;
  size_t count = s.size() - digits;
  // Exponents that already have three digits, as in "1e+100", stay as they are.
  if (count < 3) s.insert(digits, 3 - count, '0');
}

// Pads to `width` as printf would: left-aligned, zero-filled after the sign,
// or right-aligned.
void Pad(std::string& s, int width, bool left, bool zero) {
  if (width <= 0 || s.size() >= static_cast<size_t>(width)) return;
  size_t fill = static_cast<size_t>(width) - s.size();
  if (left)
    s.append(fill, ' ');
  else if (zero) {
    // Zeros go after a sign and a hexadecimal prefix: "-5" at width 5 becomes "-0005", and "0x1f"
    // at width 8 becomes "0x00001f".
    size_t at = (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == ' ')) ? 1 : 0;
    if (s.compare(at, 2, "0x") == 0 || s.compare(at, 2, "0X") == 0) at += 2;
    s.insert(at, fill, '0');
  } else
    s.insert(0, fill, ' ');
}

// A conversion after its '%': flags, width and precision (a
// '*' takes them from the arguments), the length of its argument, and the
// conversion.
struct ConvSpec {
  std::string flags;
  // -1 means not given. That differs from a precision of 0, which "%.f" and "%.0f" both ask for.
  int width = -1, precision = -1;
  // 0 int, 1 long, 2 long long, 3 pointer-sized, -1 short, -2 char, 4 long double.
  int length = 0;
  char conv = 0;
};

// Reads flags, width and precision from p; returns where they end.
const char* ParseFlagsAndWidth(const char* p, va_list* ap, ConvSpec* c) {
  while (*p && strchr("-+ #0", *p)) c->flags += *p++;
  if (*p == '*') {
    // A negative width from the arguments means left-aligned, so -8 is read as the flag '-' and
    // width 8.
    c->width = va_arg(*ap, int);
    if (c->width < 0) {
      c->flags += '-';
      c->width = -c->width;
    }
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    c->width = 0;
    while (*p >= '0' && *p <= '9') c->width = c->width * 10 + (*p++ - '0');
  }
  if (*p == '.') {
    ++p;
    c->precision = 0;
    if (*p == '*') {
      // A negative value is kept, and ConvertArgument then treats the precision as not given.
      c->precision = va_arg(*ap, int);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') c->precision = c->precision * 10 + (*p++ - '0');
    }
  }
  return p;
}

// Reads the length modifier at p into *length; returns where it ends.
const char* ParseLength(const char* p, int* length) {
  *length = 0;
  // The forms with digits must be tested before the bare 'I' below, which would otherwise take the
  // letter and leave "64" to be read as the conversion.
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    *length = 2;
    p += 3;
  } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
    *length = 0;
    p += 3;
  } else if (*p == 'I' || *p == 'z' || *p == 't' || *p == 'j') {
    *length = *p == 'j' ? 2 : 3;
    ++p;
  } else if (*p == 'l') {
    *length = 1;
    if (*++p == 'l') {
      *length = 2;
      ++p;
    }
  } else if (*p == 'q') {
    *length = 2;
    ++p;
  } else if (*p == 'h') {
    *length = -1;
    if (*++p == 'h') {
      *length = -2;
      ++p;
    }
  } else if (*p == 'L') {
    *length = 4;
    ++p;
  } else if (*p == 'w') {
    ++p;  // wide text is the same 8-bit text here
  }
  return p;
}

// The C library's text of one value for the conversion `spec` (without
// its length and conversion), completed with the length `mod` and `conv`.
template <class T>
std::string Printed(const std::string& spec, const char* mod, char conv, T value) {
  char piece[512];
  std::string text;
  // The type T must match what mod and conv announce, since snprintf reads the value by this text
  // alone.
  std::string s = spec + mod + conv;
  int n = snprintf(piece, sizeof piece, s.c_str(), value);
  // snprintf returns the full length even when the text was cut, so a long one is printed again
  // into a string of the right size. The extra byte holds the terminator and is then dropped.
  if (n >= static_cast<int>(sizeof piece)) {
    text.resize(static_cast<size_t>(n) + 1);
    snprintf(text.data(), text.size(), s.c_str(), value);
    text.resize(static_cast<size_t>(n));
  } else if (n > 0) {
    text.assign(piece, static_cast<size_t>(n));
  }
  return text;
}

// An integer argument of the conversion's length, printed signed or unsigned.
std::string SignedText(const ConvSpec& c, const std::string& spec, va_list* ap) {
  switch (c.length) {
    // Types shorter than int arrive as int and are cut back here: 300 printed with "%hhd" gives
    // 44.
    case -2: return Printed(spec, "", c.conv, static_cast<int>(static_cast<signed char>(va_arg(*ap, int))));
    case -1: return Printed(spec, "", c.conv, static_cast<int>(static_cast<short>(va_arg(*ap, int))));
    case 1: return Printed(spec, "l", c.conv, va_arg(*ap, long));
    case 2: return Printed(spec, "ll", c.conv, va_arg(*ap, long long));
    // Widened to long long so that "ll" is right whatever the size of a pointer.
    case 3: return Printed(spec, "ll", c.conv, static_cast<long long>(va_arg(*ap, intptr_t)));
    default: return Printed(spec, "", c.conv, va_arg(*ap, int));
  }
}

std::string UnsignedText(const ConvSpec& c, const std::string& spec, va_list* ap) {
  switch (c.length) {
    // The unsigned cut matters for negative values: -1 printed with "%hu" gives 65535, not
    // 4294967295.
    case -2: return Printed(spec, "", c.conv, static_cast<unsigned>(static_cast<unsigned char>(va_arg(*ap, unsigned))));
    case -1: return Printed(spec, "", c.conv, static_cast<unsigned>(static_cast<unsigned short>(va_arg(*ap, unsigned))));
    case 1: return Printed(spec, "l", c.conv, va_arg(*ap, unsigned long));
    case 2: return Printed(spec, "ll", c.conv, va_arg(*ap, unsigned long long));
    case 3: return Printed(spec, "ll", c.conv, static_cast<unsigned long long>(va_arg(*ap, uintptr_t)));
    default: return Printed(spec, "", c.conv, va_arg(*ap, unsigned));
  }
}

// The text of the next argument for the conversion [start, end), before
// padding; an unknown conversion is written as it stands.
std::string ConvertArgument(const ConvSpec& c, const char* start, const char* end, va_list* ap) {
  NV_ASSERT(c.conv != 0 && start < end, "a whole conversion");
  // The width is left out on purpose, since the exponent may still grow. For 1.5 with "%10.2e" the
  // text "1.50e+00" becomes "1.50e+000", and Pad then adds one blank; padding done earlier would
  // end up one character too wide.
  std::string spec = "%" + c.flags;
  if (c.precision >= 0) spec += "." + std::to_string(c.precision);
  switch (c.conv) {
    case 'd':
    case 'i':
      return SignedText(c, spec, ap);
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return UnsignedText(c, spec, ap);
    case 'c':
    case 'C':
      // A zero character is kept as a character of the text, so the result may hold zero bytes
      // before its end.
      return std::string(1, static_cast<char>(va_arg(*ap, int)));
    case 's':
    case 'S': {
      const char* s = va_arg(*ap, const char*);
      if (!s) s = "(null)";
      // With a precision, no more than that many bytes are read, so the text needs no terminator
      // within them.
      size_t n = c.precision >= 0 ? strnlen(s, static_cast<size_t>(c.precision)) : strlen(s);
      return std::string(s, n);
    }
    case 'p': return Printed(spec, "", c.conv, va_arg(*ap, void*));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      // A long double must be taken from the list as its own type, or the arguments after it would
      // be misread. It is printed with the precision of a double.
      double v = c.length == 4 ? static_cast<double>(va_arg(*ap, long double)) : va_arg(*ap, double);
      std::string text = Printed(spec, "", c.conv, v);
      // The 'a' forms are left out because their digits may include an 'e', and their exponent is
      // marked with 'p'. Infinities and NaNs have no exponent.
      if (std::isfinite(v) && c.conv != 'a' && c.conv != 'A') ThreeDigitExponent(text);
      return text;
    }
    // The pointer is still taken from the list, so the next conversion gets its own argument.
    case 'n': (void)va_arg(*ap, void*); return {};  // writes nothing: counts are not handed out
    default: return std::string(start, end);
  }
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  // The steps take the arguments one by one from a list of their own.
  va_list ap;
  // Needed for the type as well: where va_list is an array, the parameter args has decayed to a
  // pointer, and its address could not be passed to the helpers as a va_list*.
  va_copy(ap, args);
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* q = strchr(p, '%');
      size_t n = q ? static_cast<size_t>(q - p) : strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    ConvSpec c;
    // The inner call runs first, so a '*' takes its arguments before the value is read, in the
    // order the caller passed them.
    p = ParseLength(ParseFlagsAndWidth(p, &ap, &c), &c.length);
    c.conv = *p;
    // p stands on the format's terminator here; stepping over it would read past the end.
    if (!c.conv) {
      out.append(start, p);  // an unfinished conversion is written as it stands
      break;
    }
    ++p;
    const bool left = c.flags.find('-') != std::string::npos;
    // Left alignment overrides zero fill, since zeros after the digits would change the number.
    const bool zero = c.flags.find('0') != std::string::npos && !left;
    std::string text = ConvertArgument(c, start, p, &ap);
    // Zeros fill numbers only, and not the words of infinities and NaNs.
    const bool numeric = strchr("diuoxXeEfFgGaAp", c.conv) != nullptr && text.find_first_of("nN") == std::string::npos;
    Pad(text, c.width, left, zero && numeric);
    out += text;
  }
  va_end(ap);
  return out;
}

namespace {

char* ToRadix(unsigned long long v, bool negative, char* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  // Large enough for the longest case, 64 binary digits. The caller's buffer must hold the digits,
  // any sign and the terminator.
  char tmp[72];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse. Testing at the end gives zero its
  // one digit.
  do {
    int d = static_cast<int>(v % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<unsigned>(radix);
  } while (v);
  char* o = buffer;
  if (negative) *o++ = '-';
  while (n) *o++ = tmp[--n];
  *o = '\0';
  return buffer;
}

char* Signed32(long long value, char* buffer, int radix) {
  // Keeps the low 32 bits, because long can be wider than that here.
  int32_t v = static_cast<int32_t>(value);
  // Only radix 10 shows a sign: -1 gives "-1", but "ffffffff" in radix 16. The value is widened
  // before it is negated, since the smallest 32-bit value has no positive counterpart in 32 bits.
  if (radix == 10 && v < 0) return ToRadix(static_cast<unsigned long long>(-static_cast<long long>(v)), true, buffer, radix);
  return ToRadix(static_cast<uint32_t>(v), false, buffer, radix);
}

}  // namespace
}  // namespace nv

using namespace nv;

extern "C" {

int NvVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (!format) return -1;
  std::string s = FormatV(format, args);
  if (buffer && size) {
    // The text is cut to fit and terminated, but the return value is the full length: "abcdef"
    // with size 4 stores "abc" and returns 6. A null buffer or size 0 only measures.
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(s.size());
}

int NvSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = NvVsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

char* _itoa(int value, char* buffer, int radix) { return Signed32(value, buffer, radix); }
char* _ltoa(long value, char* buffer, int radix) { return Signed32(value, buffer, radix); }
char* _ultoa(unsigned long value, char* buffer, int radix) {
  return ToRadix(static_cast<uint32_t>(value), false, buffer, radix);
}
char* _i64toa(long long value, char* buffer, int radix) {
  // Negating in unsigned arithmetic also gives the right magnitude for the smallest 64-bit value,
  // which cannot be negated as signed.
  if (radix == 10 && value < 0) return ToRadix(0ULL - static_cast<unsigned long long>(value), true, buffer, radix);
  return ToRadix(static_cast<unsigned long long>(value), false, buffer, radix);
}
char* _ui64toa(unsigned long long value, char* buffer, int radix) { return ToRadix(value, false, buffer, radix); }

char* _gcvt(double value, int digits, char* buffer) {
  if (!buffer) return nullptr;
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  if (!std::isfinite(value)) {
    snprintf(buffer, 32, "%g", value);
    return buffer;
  }
  // The exponent after rounding to `digits` significant digits.
  char e[64];
  // Rounding first settles the exponent: 9.99 with 2 digits prints as "1.0e+01", so the exponent
  // is 1 and not 0.
  snprintf(e, sizeof e, "%.*e", digits - 1, value);
  int exponent = atoi(strchr(e, 'e') + 1);
  std::string s;
  if (exponent < -4 || exponent >= digits) {
    std::string m(e, strchr(e, 'e'));
    // The point stops the loop that strips zeros, and it stays: 1000000 with 3 digits gives
    // "1.e+006".
    if (m.find('.') == std::string::npos) m += '.';
    while (m.back() == '0') m.pop_back();
    char x[16];
    snprintf(x, sizeof x, "e%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    s = m + x;
  } else {
    char f[400];
    // The exponent lies between -4 and digits - 1 here, so the number of decimals is never
    // negative and at most 20.
    snprintf(f, sizeof f, "%.*f", digits - 1 - exponent, value);
    s = f;
    // Without the point, "100" would be stripped to "1"; with it the result is "100.".
    if (s.find('.') == std::string::npos) s += '.';
    while (s.back() == '0') s.pop_back();
  }
  memcpy(buffer, s.c_str(), s.size() + 1);
  return buffer;
}

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two 32-bit values fits in 64 bits, so nothing is lost before the division.
  long long product = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  bool negative = (product < 0) != (d < 0);
  unsigned long long a = product < 0 ? 0ULL - static_cast<unsigned long long>(product) : static_cast<unsigned long long>(product);
  unsigned long long b = d < 0 ? static_cast<unsigned long long>(-d) : static_cast<unsigned long long>(d);
  // Works on magnitudes so that both signs round alike: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 *
  // 1 / 2 gives -3.
  unsigned long long q = (a + b / 2) / b;  // half away from zero
  // The negative side reaches one further, to -2147483648. The -1 for overflow or a zero divisor
  // can also be a true result.
  if (q > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) return -1;
  return negative ? static_cast<int>(-static_cast<long long>(q)) : static_cast<int>(q);
}

}  // extern "C"

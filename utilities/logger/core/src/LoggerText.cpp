/*
 * Turns numbers into decimal text and back with plain digit loops, independent of the locale.
 * Values too large for the result stop at its limit.
 */
#include "logger/LoggerText.h"

#include <climits>

namespace logger {

std::string Decimal(unsigned long long v) {
  char buf[24];
  int n = 0;
  do {
    // Digits come out lowest first and are reversed below. The longest 64-bit value has 20, so the
    // buffer is large enough.
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string out;
  out.reserve(n);
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

std::string Decimal(long long v) {
  if (v >= 0) return Decimal(static_cast<unsigned long long>(v));
  // Negating as unsigned also works for the smallest long long, whose positive value does not fit
  // the signed type.
  return "-" + Decimal(0ULL - static_cast<unsigned long long>(v));
}

unsigned long LeadingDigits(std::string_view s) {
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFFFFFFULL) return 0xFFFFFFFFUL;
  }
  return static_cast<unsigned long>(v);
}

int TextToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Holding v at 2147483648 prevents overflow on long input and still lets "-2147483648" through
    // exactly.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-v < INT_MIN ? INT_MIN : -v);
  return static_cast<int>(v > INT_MAX ? INT_MAX : v);
}

}  // namespace logger

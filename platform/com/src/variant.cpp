// VARIANT: initialisation, clearing, copying and type conversion.
#include <com/automation.h>
#include <win/assert.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Lists what may be the element of an array. VT_EMPTY, VT_NULL and VT_RECORD fall to the default,
// so IsValidVariantType has to accept those itself where they stand alone.
bool IsValidElementType(VARTYPE t) {
  switch (t) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_DECIMAL:
    case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

bool IsValidVariantType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  // Refuses flag bits other than by-reference and array, for example VT_VECTOR, before the base
  // type is looked at.
  if (vt & ~(VT_TYPEMASK | VT_BYREF | VT_ARRAY)) return false;
  // Comes before the scalar rules so that an array of VARIANT is accepted although a bare
  // VT_VARIANT is not.
  if (vt & VT_ARRAY) return IsValidElementType(base);
  // Empty and null carry no value, so there is nothing a reference to them could point at.
  if (base == VT_EMPTY || base == VT_NULL) return !(vt & VT_BYREF);
  // A VARIANT cannot hold another one inline, so VT_VARIANT is valid only together with VT_BYREF.
  if (base == VT_VARIANT) return (vt & VT_BYREF) != 0;
  return IsValidElementType(base) || base == VT_RECORD;
}

// A shallow view of a by-reference VARIANT as the value it points to.
bool Deref(const VARIANT* in, VARIANT* out) {
  // Only the struct is copied. Strings, arrays and interfaces in the result still belong to the
  // source, so callers must copy from the view and must not clear it.
  VARIANT cur = *in;
  // Only a reference to a VARIANT can lead to another reference; the other kinds end after one
  // step. The limit of four stops a VARIANT that refers to itself from looping for good: it still
  // carries VT_BYREF afterwards and is refused below.
  for (int depth = 0; depth < 4 && (cur.vt & VT_BYREF); ++depth) {
    if (!cur.byref) return false;
    VARTYPE base = cur.vt & ~VT_BYREF;
    VARIANT next;
    VariantInit(&next);
    if (base == VT_VARIANT) {
      next = *cur.pvarVal;
    } else {
      next.vt = base;
      // The tag keeps VT_ARRAY, and the array pointer is borrowed from the place referred to, not
      // duplicated.
      if (base & VT_ARRAY) next.parray = *cur.pparray;
      else {
        // The cases are grouped by storage width. Copying the raw bytes into one union member of
        // that width serves the signed, unsigned and floating types alike, so a new type must join
        // the group of its exact size.
        switch (base) {
          case VT_I1: case VT_UI1: std::memcpy(&next.bVal, cur.byref, 1); break;
          case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&next.iVal, cur.byref, 2); break;
          case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
            std::memcpy(&next.lVal, cur.byref, 4);
            break;
          case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: std::memcpy(&next.llVal, cur.byref, 8); break;
          case VT_BSTR: next.bstrVal = *cur.pbstrVal; break;
          case VT_DECIMAL: std::memcpy(&next.decVal, cur.byref, sizeof(DECIMAL)); break;
          case VT_UNKNOWN: case VT_DISPATCH: next.punkVal = *cur.ppunkVal; break;
          // A VT_RECORD by reference ends here, so callers report it as an invalid argument.
          default: return false;
        }
      }
    }
    cur = next;
  }
  if (cur.vt & VT_BYREF) return false;
  *out = cur;
  return true;
}

// ---- dates ----------------------------------------------------------------

constexpr double kMinDate = -657434.0;            // 1 January 100
constexpr double kMaxDate = 2958465.99999999;     // 31 December 9999, end of day

// Counts days from 1 January 1970, treating March as the first month so that a leap day falls at
// the end of the year. For 1 January 1970 the year becomes 1969, era is 4, yoe 369, doy 306 and
// doe 135080; 4 * 146097 + 135080 - 719468 gives 0. The date must already be valid.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor; yoe then
  // stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Maps March to 0 and February to 11. The 153/5 slope reproduces the run of 31 and 30 day
  // months, so 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day -25569 shifts to 693899, which gives era 4, doe 109511, yoe
// 299, doy 304 and mp 9, hence 30 December 1899.
void CivilFromDays(long long z, long long* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
  // count as the first day of the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

// Day 0 of a DATE, which is -25569 on the 1970 scale. Subtract it after DaysFromCivil and add it
// before CivilFromDays.
const long long kEpoch = DaysFromCivil(1899, 12, 30);

// The month range is tested before it indexes the table. Years 100 to 9999 are the range a DATE
// covers.
bool ValidDate(long long y, unsigned m, unsigned d) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  unsigned max = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// Splits a DATE into its day number (relative to the epoch) and whole seconds of the day.
bool SplitDate(double date, long long* day, long long* seconds) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(date >= kMinDate && date <= kMaxDate)) return false;
  double whole = std::trunc(date);
  // The fraction counts forward from midnight even when the day is negative: -1.25 is 06:00 on day
  // -1, not 18:00 on day -2. Hence truncation and the absolute value instead of a floor.
  double frac = std::fabs(date - whole);
  long long secs = std::llround(frac * 86400.0);
  long long dd = static_cast<long long>(whole);
  // Rounding to whole seconds can reach midnight: 1.999999 gives 86400 seconds, which becomes day
  // 2 at second 0. Adding one is also right for negative days, because their time runs forward as
  // well.
  if (secs >= 86400) {
    secs -= 86400;
    dd += 1;
  }
  *day = dd;
  *seconds = secs;
  return true;
}

// The counterpart of SplitDate: the time is subtracted on negative days to move the value away
// from zero. Day -1 with 21600 seconds gives -1.25.
double MakeDate(long long day, double secondsOfDay) {
  double t = secondsOfDay / 86400.0;
  return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// ---- text helpers ----------------------------------------------------------

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, since the positions used below would be npos.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The caller owns the returned string and must test it for null, as ToText does.
BSTR AllocUtf8(const std::string& s) {
  std::u16string w = nv::com::Utf8ToUtf16(s);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// A null BSTR counts as empty text. The length comes from the string's own prefix, so embedded
// zero characters do not cut it short.
std::string BstrText(BSTR b) {
  return b ? nv::com::Utf16ToUtf8(std::u16string_view(b, SysStringLen(b))) : std::string();
}

// A number in text: decimal with optional sign, fraction and exponent, or
// "&H" hexadecimal / "&O" octal integers.
bool ParseNumber(const std::string& in, double* value, bool* isInteger, __int128* integer) {
  std::string s = Trim(in);
  if (s.empty()) return false;
  // The size test makes sure something follows the prefix. A sign before or after the prefix is
  // not accepted.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    unsigned long long v = 0;
    auto r = std::from_chars(s.data() + 2, s.data() + s.size(), v, base);
    // The whole text must be used up: "&HFF" gives 255, while "&HFG" stops early and fails, as
    // does a value wider than 64 bits.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    *isInteger = true;
    *integer = v;
    *value = static_cast<double>(v);
    return true;
  }
  bool neg = false;
  size_t pos = 0;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    pos = 1;
  }
  if (pos >= s.size()) return false;
  bool digitsOnly = true;
  for (size_t i = pos; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') digitsOnly = false;
  // Plain digits are gathered as an integer rather than a double, so that large 64-bit values keep
  // all their digits.
  if (digitsOnly) {
    unsigned __int128 v = 0;
    for (size_t i = pos; i < s.size(); ++i) {
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
      // Tested after each digit, which keeps v far enough below 128 bits that the next
      // multiplication by ten cannot wrap.
      if (v > (static_cast<unsigned __int128>(1) << 100)) return false;
    }
    *isInteger = true;
    *integer = neg ? -static_cast<__int128>(v) : static_cast<__int128>(v);
    *value = static_cast<double>(*integer);
    return true;
  }
  // Parsing starts after the sign because from_chars does not accept a leading plus. On this path
  // *integer is left unset, so callers must look at *isInteger first.
  double d;
  auto r = std::from_chars(s.data() + pos, s.data() + s.size(), d);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *isInteger = false;
  *value = neg ? -d : d;
  // from_chars also reads "inf" and "nan"; neither counts as a number here.
  return std::isfinite(*value);
}

// Dates as text: "M/D/YYYY", "YYYY-MM-DD" (either with a time after a blank,
// the ISO form also after "T"), or a time alone; times "H:MM[:SS]" with an
// optional AM/PM. Two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
bool ParseDate(const std::string& in, double* out) {
  std::string s = Trim(in);
  if (s.empty()) return false;
  size_t i = 0;
  // Reads at most maxDigits digits at i and moves i past them, failing if there are none. Surplus
  // digits stay in the text for the next check to trip over.
  auto readInt = [&](int maxDigits, long long* v) {
    size_t start = i;
    long long x = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits) {
      x = x * 10 + (s[i] - '0');
      ++i;
    }
    *v = x;
    return i > start;
  };
  auto skipBlanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  bool haveDate = false, haveTime = false;
  // The defaults are the epoch day, so a time given alone becomes a pure fraction: "6:00 PM" gives
  // 0.75.
  long long y = 1899, mo = 12, d = 30;
  long long h = 0, mi = 0, sec = 0;
  // Date part, when the text does not start with a time.
  size_t save = i;
  long long a;
  if (readInt(4, &a)) {
    // A dash counts as a date separator only after exactly four digits, which makes the first
    // number a year.
    if (i < s.size() && s[i] == '-' && i - save == 4) {
      long long b, c;
      ++i;
      if (!readInt(2, &b) || i >= s.size() || s[i] != '-') return false;
      ++i;
      if (!readInt(2, &c)) return false;
      y = a, mo = b, d = c;
      haveDate = true;
    } else if (i < s.size() && s[i] == '/') {
      long long b, c;
      ++i;
      size_t ys;
      if (!readInt(2, &b) || i >= s.size() || s[i] != '/') return false;
      ++i;
      ys = i;
      if (!readInt(4, &c)) return false;
      // The number of digits typed decides, not the value: "3/4/29" is 2029 and "3/4/30" is 1930,
      // while "3/4/0029" stays year 29 and is refused by ValidDate.
      if (i - ys <= 2) c += c < 30 ? 2000 : 1900;
      mo = a, d = b, y = c;
      haveDate = true;
    } else {
      // No separator followed, so the digits are given back and read again as the hour.
      i = save;  // a time
    }
  }
  if (haveDate) {
    if (i < s.size() && (s[i] == 'T' || s[i] == 't') && s.find('-') != std::string::npos) ++i;
    skipBlanks();
  }
  // Text left after the date must be a complete time; with no date, the whole text must be one.
  if (i < s.size()) {
    if (!readInt(2, &h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!readInt(2, &mi)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!readInt(2, &sec)) return false;
    }
    skipBlanks();
    if (i < s.size()) {
      std::string rest = s.substr(i);
      bool pm = EqualsNoCase(rest, "PM"), am = EqualsNoCase(rest, "AM");
      if (!pm && !am) return false;
      // With AM or PM the hour must be on the 12-hour clock, so "13:00 PM" is refused.
      if (h < 1 || h > 12) return false;
      // 12 AM is hour 0 and 12 PM stays 12; other PM hours move up by twelve.
      if (am && h == 12) h = 0;
      if (pm && h != 12) h += 12;
      i = s.size();
    }
    haveTime = true;
  }
  if (!haveDate && !haveTime) return false;
  if (h > 23 || mi > 59 || sec > 59) return false;
  // Catches days the digit counts let through, such as 2/30, before the day arithmetic, which
  // assumes a valid date.
  if (!ValidDate(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) return false;
  // Traced for "1/2/1900 6:00 PM": the day number is 3 and the time 64800 seconds, so the result
  // is 3.75.
  long long day = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kEpoch;
  *out = MakeDate(day, static_cast<double>(h * 3600 + mi * 60 + sec));
  return true;
}

// Returns empty text only when the date is out of range, which ToText turns into an overflow
// error.
std::string FormatDate(double date) {
  long long day, secs;
  if (!SplitDate(date, &day, &secs)) return {};
  long long y;
  unsigned m, d;
  CivilFromDays(day + kEpoch, &y, &m, &d);
  char buf[64];
  std::string out;
  // Day 0 stands for "no date" and prints as a time alone. Midnight on another day prints as a
  // date alone, and 0.0 gives "12:00:00 AM", so the result is not empty.
  if (day != 0) {
    std::snprintf(buf, sizeof buf, "%u/%u/%lld", m, d, y);
    out = buf;
  }
  if (secs != 0 || day == 0) {
    long long h = secs / 3600, mi = (secs / 60) % 60, s = secs % 60;
    // Hours 0 and 12 both show as 12: second 47100 is 13:05 and prints as "1:05:00 PM".
    long long h12 = h % 12 == 0 ? 12 : h % 12;
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld %s", h12, mi, s, h < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// precision counts significant digits. Callers pass 7 for float and 15 for double, which hides
// binary noise: the float nearest 0.1 prints as "0.1".
std::string FormatDouble(double d, int precision) {
  // Also catches negative zero, which would otherwise print with a sign.
  if (d == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string FormatCy(LONGLONG v) {
  bool neg = v < 0;
  // Negating in unsigned arithmetic keeps the lowest 64-bit value defined, which has no positive
  // signed counterpart.
  unsigned long long a = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string s = std::to_string(a / 10000);
  unsigned frac = static_cast<unsigned>(a % 10000);
  if (frac) {
    char buf[8];
    // The padding keeps leading zeros of the fraction: -10500 splits into 1 and 500, becomes
    // "0500", loses its trailing zeros and gives "-1.05".
    std::snprintf(buf, sizeof buf, "%04u", frac);
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += '.' + f;
  }
  return neg ? "-" + s : s;
}

// ---- decimals ----------------------------------------------------------------
// A decimal is a 96-bit magnitude divided by 10^scale (scale 0..28), with a
// sign. Text and other numbers are read exactly where they fit; digits past
// the 28th decimal or the 29th significant one round half to even.

constexpr unsigned __int128 kDecimalMax = (static_cast<unsigned __int128>(1) << 96) - 1;
constexpr int kDecimalMaxScale = 28;

unsigned __int128 DecimalMagnitude(const DECIMAL& d) {
  return static_cast<unsigned __int128>(d.Hi32) << 64 | d.Lo64;
}

// The magnitude must fit 96 bits and the scale lie within 0 to 28; callers check that. Zero is
// stored with scale 0 and no sign, so there is just one form of it.
void StoreDecimal(unsigned __int128 magnitude, int scale, bool negative, DECIMAL* out) {
  DECIMAL d;
  DECIMAL_SETZERO(d);
  d.Lo64 = static_cast<ULONGLONG>(magnitude);
  d.Hi32 = static_cast<ULONG>(magnitude >> 64);
  d.scale = static_cast<BYTE>(magnitude == 0 ? 0 : scale);
  d.sign = negative && magnitude != 0 ? DECIMAL_NEG : 0;
  *out = d;
}

// Divides by ten, rounding half to even.
unsigned __int128 DropDigit(unsigned __int128 v) {
  const unsigned __int128 q = v / 10;
  const unsigned r = static_cast<unsigned>(v % 10);
  // A tie goes to the even neighbour: 25 gives 2 and 35 gives 4.
  return (r > 5 || (r == 5 && (q & 1))) ? q + 1 : q;
}

// A decimal from the digits of a number (no leading zeros needed) whose
// value is digits * 10^-scale; the scale may be negative.
HRESULT DecimalFromDigits(std::string digits, long long scale, bool negative, DECIMAL* out) {
  size_t lead = digits.find_first_not_of('0');
  digits = lead == std::string::npos ? std::string() : digits.substr(lead);
  if (digits.empty()) {
    StoreDecimal(0, 0, false, out);
    return S_OK;
  }
  // Too many decimals or significant digits: round the tail off.
  long long drop = 0;
  // drop is the number of trailing digits to round off. It is the larger of what the scale limit
  // and the 29-digit limit ask for.
  if (scale > kDecimalMaxScale) drop = scale - kDecimalMaxScale;
  if (static_cast<long long>(digits.size()) - drop > 29) drop = static_cast<long long>(digits.size()) - 29;
  // Only digits after the decimal point may go. Whole-number digits are kept, so a number that is
  // too large ends as an overflow instead of a silently changed value.
  if (drop > scale) drop = scale > 0 ? scale : 0;
  bool roundUp = false;
  if (drop >= static_cast<long long>(digits.size())) {
    // Everything is below the last decimal kept: at most half of it.
    roundUp = drop == static_cast<long long>(digits.size()) && digits[0] > '5';
    // A single 5 followed by zeros is exactly half of the last place and rounds to the even value
    // 0; a nonzero digit after it makes it round up to 1.
    if (drop == static_cast<long long>(digits.size()) && digits[0] == '5')
      roundUp = digits.find_first_not_of('0', 1) != std::string::npos;
    scale -= drop;
    StoreDecimal(roundUp ? 1 : 0, static_cast<int>(scale), negative, out);
    return S_OK;
  }
  if (drop > 0) {
    const size_t keep = digits.size() - static_cast<size_t>(drop);
    const char first = digits[keep];
    const bool rest = digits.find_first_not_of('0', keep + 1) != std::string::npos;
    const bool lastOdd = (digits[keep - 1] - '0') & 1;
    // The dropped tail is judged as a whole. Dropping one digit from "125" leaves 12, since 2 is
    // even, while "135" gives 14.
    roundUp = first > '5' || (first == '5' && (rest || lastOdd));
    digits.resize(keep);
    scale -= drop;
  }
  // Keeps the accumulation below well inside 128 bits.
  if (digits.size() > 30) return DISP_E_OVERFLOW;
  unsigned __int128 v = 0;
  for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  if (roundUp) ++v;
  // Not every 29-digit number fits 96 bits: the largest magnitude is about 7.9e28. A larger one
  // gives up decimals one at a time until it fits or none are left.
  while (v > kDecimalMax && scale > 0) {
    v = DropDigit(v);
    --scale;
  }
  // A negative scale means trailing zeros still to be written out: 15 with scale -2 becomes 1500.
  // The value is nonzero here, so a huge exponent soon meets the overflow test and ends the loop.
  for (; scale < 0; ++scale) {
    if (v > kDecimalMax / 10) return DISP_E_OVERFLOW;
    v *= 10;
  }
  if (v > kDecimalMax) return DISP_E_OVERFLOW;
  StoreDecimal(v, static_cast<int>(scale), negative, out);
  return S_OK;
}

// Decimal text: an optional sign, digits with an optional point, an
// optional exponent; blanks around it.
HRESULT ParseDecimal(const std::string& in, DECIMAL* out) {
  const std::string s = Trim(in);
  size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  std::string digits;
  long long scale = 0;
  bool point = false, any = false;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      any = true;
      // The point itself is not stored; scale counts the digits after it, so "1.25" becomes digits
      // "125" with scale 2.
      if (point) ++scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or a point without a digit is not a number.
  if (!any) return DISP_E_TYPEMISMATCH;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    long long exponent = 0;
    bool minus = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) minus = s[pos++] == '-';
    const size_t start = pos;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos)
      if (exponent < 100000) exponent = exponent * 10 + (s[pos] - '0');
    if (pos == start) return DISP_E_TYPEMISMATCH;
    // An exponent moves the point, so it lowers the scale: "1.5e3" has digits "15" and scale 1 - 3
    // = -2.
    scale += minus ? exponent : -exponent;
  }
  if (pos != s.size()) return DISP_E_TYPEMISMATCH;
  return DecimalFromDigits(std::move(digits), scale, negative, out);
}

std::string FormatDecimal(const DECIMAL& d) {
  unsigned __int128 v = DecimalMagnitude(d);
  int scale = d.scale;
  // Trailing zeros of the fraction are dropped, so 1.50 prints as "1.5". For zero this brings the
  // scale down to 0.
  while (scale > 0 && v % 10 == 0) {
    v /= 10;
    --scale;
  }
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v);
  if (scale > 0) {
    // Pads so that one digit stands before the point: magnitude 5 with scale 3 becomes "0005" and
    // then "0.005".
    if (static_cast<int>(s.size()) <= scale) s.insert(0, static_cast<size_t>(scale) - s.size() + 1, '0');
    s.insert(s.size() - static_cast<size_t>(scale), 1, '.');
  }
  return (d.sign & DECIMAL_NEG) && s != "0" ? "-" + s : s;
}

// Checked before a DECIMAL from a caller is used, since the scale drives a loop of multiplications
// that fits 128 bits only up to 28.
bool ValidDecimal(const DECIMAL& d) { return d.scale <= kDecimalMaxScale && (d.sign & ~DECIMAL_NEG) == 0; }

// ---- conversion ------------------------------------------------------------

bool IsIntegerType(VARTYPE t) {
  switch (t) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8:
      return true;
    default:
      return false;
  }
}

// Returns 0 for a type that is not an integer, so callers test IsIntegerType first. The 128-bit
// result holds both the signed and the unsigned 64-bit range.
__int128 IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return v.ullVal;
    default: return 0;
  }
}

// Rounds half to even, as every conversion to an integer type does.
HRESULT RoundToInteger(double d, __int128* out) {
  // NaN and infinity are reported as overflow, and the size limit keeps the cast to a 128-bit
  // integer defined.
  if (!std::isfinite(d) || std::fabs(d) > 1.8e19) return DISP_E_OVERFLOW;
  double r = std::nearbyint(d);
  // Exact halves are settled here without relying on the current rounding mode: 2.5 gives 2, and
  // -3.5 truncates to the odd -3 and moves on to -4.
  if (std::fabs(d - std::trunc(d)) == 0.5) {
    double t = std::trunc(d);
    r = std::fmod(t, 2.0) == 0 ? t : t + (d > 0 ? 1 : -1);
  }
  *out = static_cast<__int128>(r);
  return S_OK;
}

// The source as an exact integer, rounding fractions.
HRESULT SourceInteger(const VARIANT& s, __int128* out) {
  if (IsIntegerType(s.vt)) {
    *out = IntegerOf(s);
    return S_OK;
  }
  switch (s.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    // True is -1, following VARIANT_TRUE; ToInteger later adjusts this for unsigned targets.
    case VT_BOOL: *out = s.boolVal ? -1 : 0; return S_OK;
    case VT_R4: return RoundToInteger(s.fltVal, out);
    case VT_R8: return RoundToInteger(s.dblVal, out);
    case VT_DATE: return RoundToInteger(s.date, out);
    case VT_DECIMAL: {
      if (!ValidDecimal(s.decVal)) return DISP_E_OVERFLOW;
      unsigned __int128 unit = 1;
      for (int i = 0; i < s.decVal.scale; ++i) unit *= 10;
      const unsigned __int128 m = DecimalMagnitude(s.decVal);
      unsigned __int128 v = m / unit;
      // Doubling the remainder compares it with one half exactly. The unit is at most 10^28, so
      // nothing here exceeds 128 bits.
      const unsigned __int128 r = m % unit, twice = r * 2;
      if (twice > unit || (twice == unit && (v & 1))) ++v;
      // A value past every integer type overflows when it is stored.
      if (v > (static_cast<unsigned __int128>(1) << 100)) return DISP_E_OVERFLOW;
      *out = (s.decVal.sign & DECIMAL_NEG) ? -static_cast<__int128>(v) : static_cast<__int128>(v);
      return S_OK;
    }
    case VT_CY: {
      // The remainder takes the sign of the amount, hence the two mirrored tests. -1.5 is stored
      // as -15000, giving q -1 and r -5000, and rounds to -2; 0.5 rounds to 0.
      __int128 q = s.cyVal.int64 / 10000, r = s.cyVal.int64 % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      else if (r < -5000 || (r == -5000 && (q & 1))) --q;
      *out = q;
      return S_OK;
    }
    case VT_BSTR: {
      double d;
      bool isInt;
      __int128 i;
      if (!ParseNumber(BstrText(s.bstrVal), &d, &isInt, &i)) return DISP_E_TYPEMISMATCH;
      // Integer text skips the double, so a 64-bit value in a string arrives without loss. Text
      // with a fraction or an exponent is rounded like a double.
      if (isInt) {
        *out = i;
        return S_OK;
      }
      return RoundToInteger(d, out);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT SourceDouble(const VARIANT& s, double* out) {
  if (IsIntegerType(s.vt)) {
    *out = static_cast<double>(IntegerOf(s));
    return S_OK;
  }
  switch (s.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_BOOL: *out = s.boolVal ? -1.0 : 0.0; return S_OK;
    case VT_R4: *out = s.fltVal; return S_OK;
    case VT_R8: *out = s.dblVal; return S_OK;
    case VT_DATE: *out = s.date; return S_OK;
    case VT_CY: *out = static_cast<double>(s.cyVal.int64) / 10000.0; return S_OK;
    case VT_DECIMAL: {
      if (!ValidDecimal(s.decVal)) return DISP_E_OVERFLOW;
      const double v = static_cast<double>(DecimalMagnitude(s.decVal)) / std::pow(10.0, s.decVal.scale);
      *out = (s.decVal.sign & DECIMAL_NEG) ? -v : v;
      return S_OK;
    }
    case VT_BSTR: {
      bool isInt;
      __int128 i;
      return ParseNumber(BstrText(s.bstrVal), out, &isInt, &i) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// The range test comes before the narrowing cast, and vt is set only on success, so a failed call
// leaves *out tagged as it was.
HRESULT StoreInteger(__int128 v, VARTYPE vt, VARIANT* out) {
  auto in = [&](__int128 lo, __int128 hi) { return v >= lo && v <= hi; };
  switch (vt) {
    case VT_I1: if (!in(-128, 127)) return DISP_E_OVERFLOW; out->cVal = static_cast<CHAR>(v); break;
    case VT_UI1: if (!in(0, 255)) return DISP_E_OVERFLOW; out->bVal = static_cast<BYTE>(v); break;
    case VT_I2: if (!in(-32768, 32767)) return DISP_E_OVERFLOW; out->iVal = static_cast<SHORT>(v); break;
    case VT_UI2: if (!in(0, 65535)) return DISP_E_OVERFLOW; out->uiVal = static_cast<USHORT>(v); break;
    case VT_I4:
    case VT_INT:
      if (!in(INT32_MIN, INT32_MAX)) return DISP_E_OVERFLOW;
      out->lVal = static_cast<LONG>(v);
      break;
    case VT_UI4:
    case VT_UINT:
      if (!in(0, UINT32_MAX)) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(v);
      break;
    case VT_I8: if (!in(INT64_MIN, INT64_MAX)) return DISP_E_OVERFLOW; out->llVal = static_cast<LONGLONG>(v); break;
    case VT_UI8: if (!in(0, static_cast<__int128>(UINT64_MAX))) return DISP_E_OVERFLOW; out->ullVal = static_cast<ULONGLONG>(v); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  out->vt = vt;
  return S_OK;
}

std::string IntegerText(__int128 v) {
  bool neg = v < 0;
  // Negated as unsigned, so the lowest 128-bit value would also be handled.
  unsigned __int128 a = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  // The loop runs at least once, so 0 prints as "0".
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(a % 10)));
    a /= 10;
  } while (a);
  return neg ? "-" + s : s;
}

HRESULT ToText(const VARIANT& s, USHORT flags, VARIANT* out) {
  std::string text;
  if (IsIntegerType(s.vt)) text = IntegerText(IntegerOf(s));
  else {
    switch (s.vt) {
      case VT_EMPTY: break;
      case VT_R4: text = FormatDouble(s.fltVal, 7); break;
      case VT_R8: text = FormatDouble(s.dblVal, 15); break;
      case VT_CY: text = FormatCy(s.cyVal.int64); break;
      case VT_DECIMAL:
        if (!ValidDecimal(s.decVal)) return DISP_E_OVERFLOW;
        text = FormatDecimal(s.decVal);
        break;
      case VT_DATE:
        text = FormatDate(s.date);
        if (text.empty()) return DISP_E_OVERFLOW;
        break;
      case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) text = s.boolVal ? "True" : "False";
        else text = s.boolVal ? "-1" : "0";
        break;
      default:
        return DISP_E_TYPEMISMATCH;
    }
  }
  // The tag is set only after the allocation succeeded. On failure *out is still VT_EMPTY, and the
  // caller can clear it without touching the null string.
  out->bstrVal = AllocUtf8(text);
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

HRESULT Convert(const VARIANT& s, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out);

// The value property (dispatch id 0) of an object, for conversions to plain types.
HRESULT ValueOf(IDispatch* disp, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  // A caller passes VARIANT_NOVALUEPROP to keep conversions from calling into the object.
  if (!disp || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  if (value.vt == VT_DISPATCH) hr = DISP_E_TYPEMISMATCH;  // no chains of value objects
  else hr = Convert(value, lcid, flags, vt, out);
  // The value belongs to this function once Invoke succeeds. Convert made its own copy, so this is
  // released whether or not the conversion worked.
  VariantClear(&value);
  return hr;
}

// An interface pointer of the kind vt names (VT_DISPATCH or VT_UNKNOWN),
// asked of an interface source.
HRESULT ToInterface(const VARIANT& s, VARTYPE vt, VARIANT* out) {
  NV_ASSERT(vt == VT_DISPATCH || vt == VT_UNKNOWN, "an interface type is asked for");
  if (s.vt != VT_DISPATCH && s.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  IUnknown* p = nullptr;
  // A null source pointer is not an error and gives a null pointer of the new type. Otherwise
  // QueryInterface supplies a reference, which *out then owns.
  if (s.punkVal && FAILED(s.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                                    reinterpret_cast<void**>(&p))))
    return DISP_E_TYPEMISMATCH;
  out->vt = vt;
  out->punkVal = p;
  return S_OK;
}

HRESULT ToInteger(const VARIANT& s, VARTYPE vt, VARIANT* out) {
  NV_ASSERT(IsIntegerType(vt), "an integer type is asked for");
  __int128 v;
  HRESULT hr = SourceInteger(s, &v);
  if (FAILED(hr)) return hr;
  // A true BOOL read as an unsigned type keeps its bits (all ones).
  if (s.vt == VT_BOOL && v == -1) {
    // Without this step StoreInteger would refuse -1 for the unsigned types. Signed targets keep
    // -1.
    switch (vt) {
      case VT_UI1: v = 0xFF; break;
      case VT_UI2: v = 0xFFFF; break;
      case VT_UI4: case VT_UINT: v = 0xFFFFFFFFu; break;
      case VT_UI8: v = static_cast<__int128>(UINT64_MAX); break;
      default: break;
    }
  }
  return StoreInteger(v, vt, out);
}

HRESULT ToReal(const VARIANT& s, VARTYPE vt, VARIANT* out) {
  NV_ASSERT(vt == VT_R4 || vt == VT_R8, "a floating-point type is asked for");
  double d;
  HRESULT hr = SourceDouble(s, &d);
  if (FAILED(hr)) return hr;
  if (vt == VT_R4) {
    // Also refuses infinities when narrowing to float; a double target is stored without a range
    // test.
    if (std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
    out->fltVal = static_cast<FLOAT>(d);
  } else {
    out->dblVal = d;
  }
  out->vt = vt;
  return S_OK;
}

HRESULT ToDate(const VARIANT& s, VARIANT* out) {
  double d;
  // Text is read only as a date, so "45000" is a type mismatch, while the number 45000 is taken as
  // a day count.
  if (s.vt == VT_BSTR) {
    if (!ParseDate(BstrText(s.bstrVal), &d)) return DISP_E_TYPEMISMATCH;
  } else {
    HRESULT hr = SourceDouble(s, &d);
    if (FAILED(hr)) return hr;
    if (!(d >= kMinDate && d <= kMaxDate)) return DISP_E_OVERFLOW;
  }
  out->date = d;
  out->vt = VT_DATE;
  return S_OK;
}

HRESULT ToCurrency(const VARIANT& s, VARIANT* out) {
  double d;
  HRESULT hr = SourceDouble(s, &d);
  if (FAILED(hr)) return hr;
  __int128 v;
  // Currency is an integer count of ten-thousandths: 1.23456 becomes 12345.6, is rounded to 12346
  // and stands for 1.2346.
  hr = RoundToInteger(d * 10000.0, &v);
  if (FAILED(hr) || v < INT64_MIN || v > INT64_MAX) return DISP_E_OVERFLOW;
  out->cyVal.int64 = static_cast<LONGLONG>(v);
  out->vt = VT_CY;
  return S_OK;
}

HRESULT ToDecimal(const VARIANT& s, VARIANT* out) {
  DECIMAL d;
  HRESULT hr;
  if (s.vt == VT_BSTR) {
    hr = ParseDecimal(BstrText(s.bstrVal), &d);
  } else if (s.vt == VT_CY) {
    const bool negative = s.cyVal.int64 < 0;
    const unsigned long long a = negative ? 0ull - static_cast<unsigned long long>(s.cyVal.int64)
                                          : static_cast<unsigned long long>(s.cyVal.int64);
    // A currency value is already an integer over 10^4, so storing it with scale 4 is exact.
    StoreDecimal(a, 4, negative, &d);
    hr = S_OK;
  } else if (s.vt == VT_R4 || s.vt == VT_R8 || s.vt == VT_DATE) {
    double v;
    hr = SourceDouble(s, &v);
    // Going through text gives the decimal a reader would expect: the double nearest 0.1 becomes
    // exactly 0.1, not its long binary expansion.
    if (SUCCEEDED(hr)) hr = ParseDecimal(FormatDouble(v, s.vt == VT_R4 ? 7 : 15), &d);
  } else {
    __int128 v;
    hr = SourceInteger(s, &v);
    if (SUCCEEDED(hr))
      StoreDecimal(v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v), 0, v < 0, &d);
  }
  if (FAILED(hr)) return hr;
  out->decVal = d;
  // The tag is written last. In the Automation layout the reserved first word of a DECIMAL shares
  // its storage with vt, so assigning decVal would overwrite a tag set earlier.
  out->vt = VT_DECIMAL;
  return S_OK;
}

HRESULT ToBool(const VARIANT& s, VARIANT* out) {
  bool value;
  if (s.vt == VT_BSTR) {
    std::string t = Trim(BstrText(s.bstrVal));
    // The words are tried before numbers, with or without the # marks and in any letter case.
    // Other text must be a number, where nonzero means true.
    if (EqualsNoCase(t, "true") || EqualsNoCase(t, "#true#")) value = true;
    else if (EqualsNoCase(t, "false") || EqualsNoCase(t, "#false#")) value = false;
    else {
      double d;
      bool isInt;
      __int128 i;
      if (!ParseNumber(t, &d, &isInt, &i)) return DISP_E_TYPEMISMATCH;
      value = d != 0;
    }
  } else {
    double d;
    HRESULT hr = SourceDouble(s, &d);
    if (FAILED(hr)) return hr;
    value = d != 0;
  }
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  out->vt = VT_BOOL;
  return S_OK;
}

// The value of s as type vt in *out (an empty variant). Each target
// type has its step; the checks before them settle what no step converts.
HRESULT Convert(const VARIANT& s, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  NV_ASSERT(out != nullptr, "the caller has a place for the value");
  // Comes first so that equal types are copied even where no conversion exists, such as null to
  // null, error to error or an array to the same array type.
  if (s.vt == vt) return VariantCopy(out, &s);
  if ((vt & (VT_ARRAY | VT_BYREF)) || (s.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  // Succeeds without touching *out, which is already empty. Arrays were refused just before.
  if (vt == VT_EMPTY) return S_OK;
  if (s.vt == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (s.vt == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  // Must precede the value lookup below: an object asked for as VT_UNKNOWN should give its
  // interface, not its default property.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(s, vt, out);
  // Any other target type is taken from the object's default property.
  if (s.vt == VT_DISPATCH) return ValueOf(s.pdispVal, lcid, flags, vt, out);
  if (s.vt == VT_UNKNOWN || s.vt == VT_RECORD) return DISP_E_TYPEMISMATCH;

  if (IsIntegerType(vt)) return ToInteger(s, vt, out);
  switch (vt) {
    case VT_R4:
    case VT_R8: return ToReal(s, vt, out);
    case VT_DATE: return ToDate(s, out);
    case VT_CY: return ToCurrency(s, out);
    case VT_DECIMAL: return ToDecimal(s, out);
    case VT_BOOL: return ToBool(s, out);
    case VT_BSTR: return ToText(s, flags, out);
    default: return DISP_E_BADVARTYPE;
  }
}

}  // namespace

extern "C" {

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

// The VARIANT must have been initialised, because vt decides what is released. On an error the
// contents are left as they were.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  VARTYPE vt = pvarg->vt;
  if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  // A by-reference VARIANT does not own what it points to, so only the struct itself is reset.
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(pvarg->parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
      if (pvarg->punkVal) pvarg->punkVal->Release();
    }
  }
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  // The new value is built completely in a local before the destination is cleared. A failed
  // allocation therefore leaves the destination as it was.
  VARIANT copy = *pvargSrc;
  VARTYPE vt = pvargSrc->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR && pvargSrc->bstrVal) {
      // Copies by byte length, which keeps embedded zeros and an odd trailing byte in strings that
      // carry binary data.
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvargSrc->punkVal) {
      pvargSrc->punkVal->AddRef();
    }
  }
  // The destination is released only now that the copy holds its own references, so a source
  // object kept alive only by the destination survives.
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    // The copy already owns a string, array or reference, which would leak if the destination
    // could not be cleared.
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  // The view borrows its contents from the source, so it is not cleared on any path.
  VARIANT view;
  if (!Deref(pvargSrc, &view)) return E_INVALIDARG;
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &view);
  if (FAILED(hr)) return hr;
  // The source may refer to the destination itself or to something inside it. By now the value has
  // been duplicated, so clearing cannot pull it away.
  hr = VariantClear(pvarDest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvarDest = copy;
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (!IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  if (vt != VT_EMPTY && vt != VT_NULL && !IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  VARIANT src;
  // The conversion steps expect a plain value, so references are resolved first. src only borrows
  // and is not cleared.
  if (!Deref(pvarSrc, &src)) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Convert(src, lcid, wFlags, vt, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // The source may be the destination: clear only once the new value exists.
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

INT SystemTimeToVariantTime(LPSYSTEMTIME st, DOUBLE* pvtime) {
  if (!st || !pvtime) return FALSE;
  // The day of the week in the input is not consulted; the other fields must be in range, or
  // *pvtime stays unwritten.
  if (!ValidDate(st->wYear, st->wMonth, st->wDay) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999)
    return FALSE;
  long long day = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kEpoch;
  // Milliseconds survive as part of the day's fraction, although VariantTimeToSystemTime rounds to
  // whole seconds on the way back.
  double secs = st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond + st->wMilliseconds / 1000.0;
  *pvtime = MakeDate(day, secs);
  return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME st) {
  if (!st) return FALSE;
  long long day, secs;
  if (!SplitDate(vtime, &day, &secs)) return FALSE;
  long long y;
  unsigned m, d;
  long long abs = day + kEpoch;
  CivilFromDays(abs, &y, &m, &d);
  // The last moment of 9999 can round up to midnight of the next day, which would be year 10000.
  if (y < 100 || y > 9999) return FALSE;
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // The remainder is negative before 1970, hence the extra 7. For day 0, -25569 % 7 is -5, and -5
  // + 7 + 4 gives 6, a Saturday.
  st->wDayOfWeek = static_cast<WORD>(((abs % 7) + 7 + 4) % 7);  // 1 January 1970 was a Thursday
  st->wHour = static_cast<WORD>(secs / 3600);
  st->wMinute = static_cast<WORD>((secs / 60) % 60);
  st->wSecond = static_cast<WORD>(secs % 60);
  st->wMilliseconds = 0;
  return TRUE;
}

}  // extern "C"

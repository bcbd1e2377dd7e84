// Locale tables, date and time pictures, strftime codes, case mapping and the
// run time's number texts.
#include <win/kernel.h>
#include <win/localetest.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Installs a built-in table for one test and restores the previous one.
class LocaleScope {
 public:
  // The member is initialised before the body runs, so the old table is kept before the new one
  // goes in. An unknown name fails the test and leaves the current table installed.
  explicit LocaleScope(const char* name) : saved_(nv::CurrentLocale()) {
    const nv::LocaleTable* t = nv::BuiltinLocale(name);
    EXPECT_NE(t, nullptr) << name;
    if (t) nv::SetLocaleTable(*t);
  }
  // In the loops this runs at the end of each pass, so no row sees the table of the row before.
  ~LocaleScope() { nv::SetLocaleTable(saved_); }

 private:
  nv::LocaleTable saved_;
};

// wDayOfWeek stays 0, which means Sunday, although 5 March 2004 is a Friday. The expected weekday
// names therefore hold only if the formatter works the day out from the date. Nothing is
// range-checked here, so tests can build impossible dates too.
SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  return st;
}

// A null picture lets the flags choose one of the table's own formats. Callers read GetLastError
// after a "<failed>", so nothing added on that path may change it.
std::string Date(DWORD flags, const SYSTEMTIME& st, const char* picture) {
  char buf[128] = "<failed>";
  if (!GetDateFormat(LOCALE_USER_DEFAULT, flags, &st, picture, buf, sizeof buf)) return "<failed>";
  return buf;
}

std::string Time(DWORD flags, const SYSTEMTIME& st, const char* picture) {
  char buf[128] = "<failed>";
  if (!GetTimeFormat(LOCALE_USER_DEFAULT, flags, &st, picture, buf, sizeof buf)) return "<failed>";
  return buf;
}

// Numeric types come back as digits in text too, which lets one table of strings cover them all.
std::string Info(DWORD type) {
  char buf[128] = "<failed>";
  if (!GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, sizeof buf)) return "<failed>";
  return buf;
}

// 5 March 2004 (a Friday), 09:07:03 and 21:07:03.
const SYSTEMTIME kMorning = At(2004, 3, 5, 9, 7, 3);
// Only the hour differs: 21 - 12 = 9, so in 12-hour form the two times differ in the marker alone.
const SYSTEMTIME kEvening = At(2004, 3, 5, 21, 7, 3);

TEST(Locale, TwoTablesDateAndTimePictures) {
  struct Case {
    const char* locale;
    bool date;
    DWORD flags;
    const SYSTEMTIME* when;
    const char* picture;
    const char* expected;
  };
  // Inside quotes a doubled quote stands for one, and '' on its own gives a single quote.
  // TIME_NOTIMEMARKER drops tt together with the space beside it, giving "9:07", whereas the empty
  // German marker leaves its space behind: "9:07 ".
  const Case cases[] = {
      {"en-US", true, DATE_SHORTDATE, &kMorning, nullptr, "3/5/2004"},
      {"en-US", true, DATE_LONGDATE, &kMorning, nullptr, "Friday, March 5, 2004"},
      {"en-US", true, 0, &kMorning, "d dd ddd dddd|M MM MMM MMMM|y yy yyyy", "5 05 Fri Friday|3 03 Mar March|4 04 2004"},
      {"en-US", true, 0, &kMorning, "'Day' d 'o''clock' ''", "Day 5 o'clock '"},
      {"en-US", false, 0, &kMorning, nullptr, "9:07:03 AM"},
      {"en-US", false, 0, &kEvening, nullptr, "9:07:03 PM"},
      {"en-US", false, 0, &kEvening, "hh|h|HH|H|mm|m|ss|s|t|tt", "09|9|21|21|07|7|03|3|P|PM"},
      {"en-US", false, TIME_NOSECONDS, &kEvening, nullptr, "9:07 PM"},
      {"en-US", false, TIME_NOMINUTESORSECONDS, &kEvening, nullptr, "9 PM"},
      {"en-US", false, TIME_NOTIMEMARKER, &kEvening, nullptr, "9:07:03"},
      {"en-US", false, TIME_FORCE24HOURFORMAT, &kEvening, nullptr, "21:07:03"},
      {"en-US", false, TIME_NOTIMEMARKER, &kMorning, "tt h:mm", "9:07"},
      {"de-DE", true, DATE_SHORTDATE, &kMorning, nullptr, "05.03.2004"},
      {"de-DE", true, DATE_LONGDATE, &kMorning, nullptr, "Freitag, 5. M\xC3\xA4rz 2004"},
      {"de-DE", false, 0, &kMorning, nullptr, "09:07:03"},
      {"de-DE", false, TIME_NOSECONDS, &kEvening, nullptr, "21:07"},
      {"de-DE", false, 0, &kEvening, "h:mm tt", "9:07 "},
  };
  for (const Case& c : cases) {
    LocaleScope scope(c.locale);
    std::string got = c.date ? Date(c.flags, *c.when, c.picture) : Time(c.flags, *c.when, c.picture);
    // The picture is tested first because streaming a null char pointer is undefined.
    EXPECT_EQ(got, c.expected) << c.locale << " " << (c.picture ? c.picture : "(default)") << " flags " << c.flags;
  }
}

TEST(Locale, InfoValuesOfBothTables) {
  struct Case {
    DWORD type;
    const char* us;
    const char* de;
  };
  // Day and month types are consecutive and days start at Monday, so +6 is Sunday and +11 is
  // December. The first day of the week counts the same way: "6" is Sunday, "0" Monday.
  const Case cases[] = {
      {LOCALE_IDATE, "0", "1"},
      {LOCALE_SDATE, "/", "."},
      {LOCALE_ITIME, "0", "1"},
      {LOCALE_STIME, ":", ":"},
      {LOCALE_S1159, "AM", ""},
      {LOCALE_S2359, "PM", ""},
      {LOCALE_ITLZERO, "0", "1"},
      {LOCALE_ITIMEMARKPOSN, "0", "0"},
      {LOCALE_SDAYNAME1, "Monday", "Montag"},
      {LOCALE_SDAYNAME1 + 6, "Sunday", "Sonntag"},
      {LOCALE_SABBREVDAYNAME1 + 2, "Wed", "Mi"},
      {LOCALE_SMONTHNAME1 + 11, "December", "Dezember"},
      {LOCALE_SABBREVMONTHNAME1 + 9, "Oct", "Okt"},
      {LOCALE_SSHORTDATE, "M/d/yyyy", "dd.MM.yyyy"},
      {LOCALE_SLONGDATE, "dddd, MMMM d, yyyy", "dddd, d. MMMM yyyy"},
      {LOCALE_IFIRSTDAYOFWEEK, "6", "0"},
      {LOCALE_SENGLANGUAGE, "English", "German"},
      {LOCALE_SENGCOUNTRY, "United States", "Germany"},
  };
  // The expected column is picked by the locale's first letter, so a third locale would need a
  // different choice.
  for (const char* locale : {"en-US", "de-DE"}) {
    LocaleScope scope(locale);
    for (const Case& c : cases)
      EXPECT_EQ(Info(c.type), locale[0] == 'e' ? c.us : c.de) << locale << " type 0x" << std::hex << c.type;
  }
}

TEST(Locale, BuffersFlagsAndBadDates) {
  LocaleScope scope("en-US");
  // A null buffer of size 0 asks for the length: "3/5/2004" has 8 characters, plus the terminator.
  EXPECT_EQ(GetDateFormat(0, DATE_SHORTDATE, &kMorning, nullptr, nullptr, 0), 9) << "size with the terminator";
  char small[4];
  EXPECT_EQ(GetDateFormat(0, DATE_SHORTDATE, &kMorning, nullptr, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Format flags and an explicit picture exclude each other; the call fails although "5" would fit
  // the buffer.
  EXPECT_EQ(GetDateFormat(0, DATE_SHORTDATE, &kMorning, "d", small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // The date is 29 February 2003, which does not exist as 2003 is no leap year. The same day in
  // 2004 formats.
  SYSTEMTIME feb30 = At(2003, 2, 29, 0, 0, 0);
  EXPECT_EQ(Date(0, feb30, "d"), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Date(0, At(2004, 2, 29, 0, 0, 0), "d"), "29") << "leap day";
  EXPECT_EQ(Time(0, At(2004, 1, 1, 24, 0, 0), nullptr), "<failed>");
  EXPECT_EQ(Info(0xFFFF), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // A Windows-style locale name is refused by the C library and changes nothing.
  EXPECT_EQ(setlocale(LC_ALL, "English_United States.1252"), nullptr);
  // The short date still has its US form, so the refused setlocale left the table alone.
  EXPECT_EQ(Date(DATE_SHORTDATE, kMorning, nullptr), "3/5/2004");
}

TEST(Locale, StrftimeCodesFromTheTable) {
  struct tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so 104 and 2 mean March 2004. tm_yday counts from
  // 0 as well: 31 + 29 + 5 - 1 = 64, which %j prints as 065.
  t.tm_year = 104;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 21;
  t.tm_min = 7;
  t.tm_sec = 3;
  t.tm_wday = 5;
  t.tm_yday = 64;
  struct Case {
    const char* locale;
    const char* format;
    const char* expected;
  };
  // The # flag strips leading zeros and turns %x into the long date; an unknown code is copied
  // through. %U is (64 + 7 - 5) / 7 = 9 with weeks from Sunday, and %W is (64 + 7 - 4) / 7 = 9
  // with weeks from Monday.
  const Case cases[] = {
      {"en-US", "%a %A %b %B", "Fri Friday Mar March"},
      {"en-US", "%d %H %I %j %m %M %p %S %w %y %Y %%", "05 21 09 065 03 07 PM 03 5 04 2004 %"},
      {"en-US", "%#d %#H %#m %#j", "5 21 3 65"},
      {"en-US", "%U %W", "09 09"},
      {"en-US", "%c", "3/5/2004 9:07:03 PM"},
      {"en-US", "%x|%X", "3/5/2004|9:07:03 PM"},
      {"en-US", "%#x", "Friday, March 5, 2004"},
      {"en-US", "%Q", "%Q"},
      {"de-DE", "%c", "05.03.2004 21:07:03"},
      {"de-DE", "%A, %#d. %B", "Freitag, 5. M\xC3\xA4rz"},
  };
  for (const Case& c : cases) {
    LocaleScope scope(c.locale);
    EXPECT_EQ(nv::FormatTime(c.format, t), c.expected) << c.locale << " " << c.format;
  }
}

TEST(Text, CaseMappingAndComparison) {
  // An array rather than a literal, because the mapping writes in place and returns the pointer it
  // was given.
  char s[] = "abc-XYZ \xC3\xA4";
  EXPECT_EQ(CharUpper(s), s);
  EXPECT_STREQ(s, "ABC-XYZ \xC3\xA4") << "bytes of UTF-8 sequences are left alone";
  CharLower(s);
  EXPECT_STREQ(s, "abc-xyz \xC3\xA4");
  char part[] = "abcdef";
  EXPECT_EQ(CharUpperBuff(part, 3), 3u);
  EXPECT_STREQ(part, "ABCdef");
  // A bare character code in place of a pointer is mapped as that one character and returned the
  // same way.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpper(reinterpret_cast<LPSTR>(uintptr_t{'q'}))), uintptr_t{'Q'});
  EXPECT_TRUE(IsCharLower('a') && !IsCharLower('A') && IsCharUpper('Z') && !IsCharUpper('1'));
  EXPECT_TRUE(IsCharAlpha('x') && !IsCharAlpha('5') && IsCharAlphaNumeric('5') && !IsCharAlphaNumeric('-'));
  EXPECT_EQ(CompareString(0, NORM_IGNORECASE, "Logger", -1, "LOGGER", -1), CSTR_EQUAL);
  // Without the flag the second letter decides: 'o' sorts after 'O', as its byte value does.
  EXPECT_EQ(CompareString(0, 0, "Logger", -1, "LOGGER", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareString(0, 0, "abc", 2, "abd", 2), CSTR_EQUAL);
  EXPECT_EQ(CompareString(0, 0, "ab", -1, "abc", -1), CSTR_LESS_THAN);
  // 0 means failure and is distinct from the three CSTR results, which start at 1.
  EXPECT_EQ(CompareString(0, 0, nullptr, -1, "abc", -1), 0);
}

// No format attribute lets the compiler check the arguments, so each must have the width its code
// reads. va_end has to follow FormatV, which walks the list.
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = nv::FormatV(format, args);
  va_end(args);
  return s;
}

TEST(NumberTexts, PrintfDialect) {
  EXPECT_EQ(Printf("%I64d|%I64u|%I64x|%I64X", -5000000000LL, 18446744073709551615ULL, 0x123456789aLL, 255LL),
            "-5000000000|18446744073709551615|123456789a|FF");
  // The short forms cut the value to their width: 70000 - 65536 = 4464 and 300 - 256 = 44.
  EXPECT_EQ(Printf("%I32d %Iu %hd %hhu", -7, size_t{42}, 70000, 300), "-7 42 4464 44");
  // Exponents have at least three digits, unlike the two of the C standard's minimum.
  EXPECT_EQ(Printf("%g", 1048576.0), "1.04858e+006");
  EXPECT_EQ(Printf("%e|%E", 1.5, -2.5e-10), "1.500000e+000|-2.500000E-010");
  EXPECT_EQ(Printf("%g|%g|%.3g", 0.0001, 100000.0, 1e100), "0.0001|100000|1e+100");
  // Zero padding goes between sign and digits: "-1e+006" has 7 characters, so 7 zeros fill it up
  // to 14.
  EXPECT_EQ(Printf("[%14e]|[%-14g]|[%014g]", 1.0, 1e6, -1e6), "[ 1.000000e+000]|[1e+006        ]|[-00000001e+006]");
  EXPECT_EQ(Printf("%5.1f|%-4d|%04x|%*d|%.2s|%c|%%", 3.14159, 7, 255, 3, 9, "abc", 'z'), "  3.1|7   |00ff|  9|ab|z|%");
  EXPECT_EQ(Printf("%s", static_cast<const char*>(nullptr)), "(null)");
  // The 0x prefix counts towards the width of 8, and infinity is padded with spaces despite the 0
  // flag.
  EXPECT_EQ(Printf("%#08x|%08.2f|%05g", 255, -3.14159, 1.0 / 0.0), "0x0000ff|-0003.14|  inf");
  char buf[8];
  EXPECT_EQ(wsprintf(buf, "%I64d", 1234567LL), 7);
  EXPECT_STREQ(buf, "1234567");
  EXPECT_EQ(NvSnprintf(buf, 4, "%d", 123456), 6) << "the full length, cut output";
  EXPECT_STREQ(buf, "123");
}

TEST(NumberTexts, RadixGcvtAndMulDiv) {
  // The radix and _gcvt calls take no buffer size, so this must hold the longest text of any row
  // added.
  char buf[80];
  struct Radix {
    long value;
    int radix;
    const char* itoa;
  };
  // Only radix 10 shows a sign; others print the 32-bit pattern, so -1 gives eight f's even where
  // long has 64 bits.
  const Radix radix[] = {
      {-1, 16, "ffffffff"}, {-255, 16, "ffffff01"}, {-5, 10, "-5"},   {255, 2, "11111111"},
      {35, 36, "z"},        {0, 10, "0"},           {-1, 8, "37777777777"},
  };
  for (const Radix& r : radix) {
    EXPECT_STREQ(_ltoa(r.value, buf, r.radix), r.itoa) << r.value << " radix " << r.radix;
    EXPECT_STREQ(_itoa(static_cast<int>(r.value), buf, r.radix), r.itoa) << r.value << " radix " << r.radix;
  }
  EXPECT_STREQ(_ultoa(4294967295UL, buf, 10), "4294967295");
  EXPECT_STREQ(_i64toa(-1, buf, 16), "ffffffffffffffff");
  EXPECT_STREQ(_i64toa(-9000000000LL, buf, 10), "-9000000000");

  struct Gcvt {
    double value;
    const char* text;
  };
  // Seven significant digits, with the point kept even when nothing follows it. 12345678 has eight
  // digits before the point and switches to an exponent, as does 0.00001234, while 0.0001 stays
  // fixed.
  const Gcvt gcvt[] = {
      {5.0, "5."},          {0.5, "0.5"},       {1234567.0, "1234567."}, {12345678.0, "1.234568e+007"},
      {1e10, "1.e+010"},    {-3.25, "-3.25"},   {0.0001, "0.0001"},      {0.00001234, "1.234e-005"},
      {1.0 / 3, "0.3333333"}, {0.0, "0."},
  };
  for (const Gcvt& g : gcvt) EXPECT_STREQ(_gcvt(g.value, 7, buf), g.text) << g.value;

  struct Mul {
    int a, b, c, expected;
  };
  // Halves round away from zero: 7 * -3 / 2 = -10.5 gives -11. The product needs 64 bits, as the
  // row of three maxima shows. A zero divisor or a result beyond 32 bits gives -1, which is also
  // the honest result of -1 * 1 / 2.
  const Mul mul[] = {
      {1, 1, 2, 1},     {-1, 1, 2, -1},   {3, 1, 2, 2},  {5, 3, 4, 4},   {-5, 3, 4, -4}, {7, -3, 2, -11},
      {100, 96, 72, 133}, {1, 1, 0, -1},  {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
  };
  for (const Mul& m : mul) EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.expected) << m.a << "*" << m.b << "/" << m.c;
}

}  // namespace

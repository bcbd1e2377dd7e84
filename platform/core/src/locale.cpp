// Locale tables, date and time pictures, strftime codes, case mapping.
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core_hooks.h"
#include "kernel_internal.h"
#include <win/locale.h>

namespace nv {
namespace {

LocaleTable MakeEnUs() {
  LocaleTable t;
  t.name = "en-US";
  t.englishLanguage = "English";
  t.englishCountry = "United States";
  t.dateSeparator = "/";
  t.timeSeparator = ":";
  t.shortDate = "M/d/yyyy";
  t.longDate = "dddd, MMMM d, yyyy";
  t.timeFormat = "h:mm:ss tt";
  t.am = "AM";
  t.pm = "PM";
  // Days count from Monday as 0, like the name arrays below, so 6 is Sunday.
  t.firstDayOfWeek = 6;
  const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (int i = 0; i < 7; ++i) {
    t.dayNames[i] = days[i];
    // Cutting three bytes works because the English names are plain ASCII.
    t.abbrevDayNames[i] = t.dayNames[i].substr(0, 3);
  }
  for (int i = 0; i < 12; ++i) {
    t.monthNames[i] = months[i];
    t.abbrevMonthNames[i] = t.monthNames[i].substr(0, 3);
  }
  return t;
}

LocaleTable MakeDeDe() {
  LocaleTable t;
  t.name = "de-DE";
  t.englishLanguage = "German";
  t.englishCountry = "Germany";
  t.dateSeparator = ".";
  t.timeSeparator = ":";
  t.shortDate = "dd.MM.yyyy";
  t.longDate = "dddd, d. MMMM yyyy";
  t.timeFormat = "HH:mm:ss";
  t.firstDayOfWeek = 0;
  const char* days[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  // The short names are listed, not cut from the long ones: days have two letters, and the umlaut
  // in the third month takes two bytes, so a three-byte cut would lose a letter.
  const char* abbrevDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  const char* months[] = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
  const char* abbrevMonths[] = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
  for (int i = 0; i < 7; ++i) {
    t.dayNames[i] = days[i];
    t.abbrevDayNames[i] = abbrevDays[i];
  }
  for (int i = 0; i < 12; ++i) {
    t.monthNames[i] = months[i];
    t.abbrevMonthNames[i] = abbrevMonths[i];
  }
  return t;
}

// Built on first use and never freed, so references and c_str pointers into the table stay valid
// until the process ends, even while static objects are being destroyed.
const LocaleTable& EnUs() {
  static const LocaleTable* t = new LocaleTable(MakeEnUs());
  return *t;
}
const LocaleTable& DeDe() {
  static const LocaleTable* t = new LocaleTable(MakeDeDe());
  return *t;
}

// strftime's date and time formats as pictures ("%m/%d/%Y" -> "MM/dd/yyyy").
std::string PictureOf(const char* f) {
  std::string out;
  for (; *f; ++f) {
    // Plain text that a picture would read as a field letter has to be quoted. "%e de %B" becomes
    // "d 'd'e MMMM": the d of "de" is quoted, the e means nothing to a picture and stays bare. A
    // lone % at the end counts as text.
    if (*f != '%' || !f[1]) {
      if (*f == '\'')
        out += "''";
      else if (strchr("dMyhHmstg", *f))
        out += std::string("'") + *f + "'";
      else
        out += *f;
      continue;
    }
    char c = *++f;
    if (c == '-' || c == '_' || c == '0') c = *++f;  // padding flags: the picture decides
    switch (c) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'b':
      case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'H': out += "HH"; break;
      case 'k': out += "H"; break;
      case 'I': out += "hh"; break;
      case 'l': out += "h"; break;
      case 'M': out += "mm"; break;
      case 'S': out += "ss"; break;
      case 'p':
      case 'P': out += "tt"; break;
      case 'r': out += "hh:mm:ss tt"; break;
      case 'T': out += "HH:mm:ss"; break;
      case 'R': out += "HH:mm"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      default: break;  // nothing a picture can say
    }
  }
  return out;
}

// The built-in table a locale name names, or null.
const LocaleTable* BuiltinTable(const char* name) {
  if (!name) return nullptr;
  // "de-DE", "de_DE", "de_DE.UTF-8", "de_DE@euro" all name the same table.
  std::string key;
  for (const char* p = name; *p && *p != '.' && *p != '@'; ++p) key += *p == '_' ? '-' : *p;
  // Case is ignored, so "DE_de.UTF-8" finds the German table too. A bare "de" matches nothing.
  if (!strcasecmp(key.c_str(), "en-US")) return &EnUs();
  if (!strcasecmp(key.c_str(), "de-DE")) return &DeDe();
  return nullptr;
}

// The table of the C library's LC_TIME locale, when one other than C is set
// and installed.
const LocaleTable* FromCLibrary() {
  const char* name = nullptr;
  // The first variable that is set and not empty wins, in the C library's own order of precedence.
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (!name || !strcmp(name, "C") || !strcmp(name, "POSIX") || !strncmp(name, "C.", 2)) return nullptr;
  // Makes a separate locale object, so the process's global locale is not touched. It is null when
  // the locale isn't installed, and that ends the search even for a name that has a built-in
  // table.
  locale_t loc = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0));
  if (!loc) return nullptr;
  // A locale with a built-in table keeps the table: its pictures are the
  // ones the system's users know ("M/d/yyyy" where the C library says
  // "%m/%d/%Y").
  if (const LocaleTable* b = BuiltinTable(name)) {
    freelocale(loc);
    return b;
  }
  // Starts from the English table, so whatever is not filled in below, such as the long date
  // picture and the time separator, keeps its English value.
  LocaleTable t = EnUs();
  t.name = name;
  t.englishLanguage = t.englishCountry = "";
  for (int i = 0; i < 7; ++i) {
    // nl_langinfo counts from Sunday; the table from Monday.
    t.dayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + (i + 1) % 7), loc);
    // i = 0 reads ABDAY_1 + 1, Monday; i = 6 wraps round to ABDAY_1, Sunday.
    t.abbrevDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + (i + 1) % 7), loc);
  }
  for (int i = 0; i < 12; ++i) {
    t.monthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
    t.abbrevMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
  }
  t.am = nl_langinfo_l(AM_STR, loc);
  t.pm = nl_langinfo_l(PM_STR, loc);
  t.shortDate = PictureOf(nl_langinfo_l(D_FMT, loc));
  t.timeFormat = PictureOf(nl_langinfo_l(T_FMT, loc));
  // Without marker texts a 12-hour picture would show 03:00 and 15:00 alike, so such a locale gets
  // a 24-hour one.
  if (t.am.empty() && t.timeFormat.find('h') != std::string::npos) t.timeFormat = "HH:mm:ss";
  // The separators are the first character between fields of the formats.
  for (char c : t.shortDate)
    if (!strchr("dMy'", c)) {
      t.dateSeparator = std::string(1, c);
      break;
    }
  // _NL_TIME_FIRST_WEEKDAY: 1 Sunday .. 7 Saturday, counted from the week's
  // base day (_NL_TIME_WEEK_1STDAY, a Sunday or a Monday date).
  int first = static_cast<unsigned char>(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc));
  // This item comes back as a number held in the pointer itself, not as text, so it is cast and
  // must not be dereferenced.
  uintptr_t base = reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc));
  int baseIsMonday = base == 19971201 ? 1 : 0;  // 1 Dec 1997 was a Monday
  // Turns the result into days from Monday as 0. With a Sunday base, first = 1 gives (0 + 6) % 7 =
  // 6, Sunday, and first = 2 gives 0, Monday. With a Monday base, first = 1 gives 0. A value
  // outside 1 to 7 keeps the English setting.
  if (first >= 1 && first <= 7) t.firstDayOfWeek = ((first - 1) + (baseIsMonday ? 0 : 6)) % 7;
  // The strings must be copied into t before this, since nl_langinfo_l's results belong to the
  // locale object.
  freelocale(loc);
  return new LocaleTable(std::move(t));
}

// Tries the program's own variable, then the C library's locale, then English, so the result is
// never null. A name in the variable without a built-in table is passed over silently.
const LocaleTable* Initial() {
  if (const char* n = getenv("NORVALE_LOCALE"); n && *n)
    if (const LocaleTable* t = BuiltinTable(n)) return t;
  if (const LocaleTable* t = FromCLibrary()) return t;
  return &EnUs();
}

const LocaleTable& Current() {
  // Chosen once, on the first call; later changes to the environment have no effect.
  static const LocaleTable* current = Initial();
  return *current;
}

// digits is a minimum width, not a limit: 7 with 2 digits gives "07", while 2024 with 2 digits
// would still print in full.
void Number(std::string& out, int v, int digits) {
  char buf[16];
  snprintf(buf, sizeof buf, "%0*d", digits, v);
  out += buf;
}

// Checks the calendar date alone; wDayOfWeek is not looked at. 29 February passes in 2000 but not
// in 1900, which is divisible by 100 and not by 400.
bool ValidDate(const SYSTEMTIME& st) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
  int y = st.wYear;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return st.wDay <= days[st.wMonth - 1] + (st.wMonth == 2 && leap ? 1 : 0);
}

bool ValidTime(const SYSTEMTIME& st) {
  // The fields are unsigned, so upper bounds are enough. A leap second, 60, is refused.
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Day of the week, 0 Sunday.
int WeekDay(int y, int m, int d) {
  static const int k[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as part of the year before, which puts the leap day at the end of
  // the counted year. For 1 December 1997 the sum below is 1997 + 499 - 19 + 4 + 4 + 1 = 2486, and
  // 2486 % 7 = 1, Monday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + k[m - 1] + d) % 7;
}

// Copies a quoted run starting at *p (on the opening quote); '' is a quote,
// inside a run or outside one.
void Quoted(const char*& p, std::string& out) {
  // On return p stands just past what was read, so the caller's loop can go on from there.
  // "'o''clock'" gives o'clock.
  if (p[1] == '\'') {
    out += '\'';
    p += 2;
    return;
  }
  // A run with no closing quote takes the rest of the string as text.
  ++p;
  while (*p) {
    if (*p == '\'') {
      if (p[1] == '\'') {
        out += '\'';
        p += 2;
        continue;
      }
      ++p;
      return;
    }
    out += *p++;
  }
}

// Appends to out and does no checking of its own: wMonth must be 1 to 12, because the month names
// are indexed with it.
void DatePicture(const LocaleTable& t, const char* f, const SYSTEMTIME& st, std::string& out) {
  for (const char* p = f; *p;) {
    char c = *p;
    if (c == '\'') {
      Quoted(p, out);
      continue;
    }
    if (c != 'd' && c != 'M' && c != 'y' && c != 'g') {
      out += c;
      ++p;
      continue;
    }
    // The length of the run picks the form. For Monday the 5th, d gives 5, dd gives 05, ddd the
    // short day name, and four or more the full name.
    int n = 0;
    while (p[n] == c) ++n;
    p += n;
    switch (c) {
      case 'd':
        if (n <= 2)
          Number(out, st.wDay, n);
        else {
          // The weekday is worked out from the date, so a wrong wDayOfWeek from the caller does no
          // harm. WeekDay's Sunday, 0, becomes 6 and its Monday, 1, becomes 0, to match the
          // tables.
          int wd = (WeekDay(st.wYear, st.wMonth, st.wDay) + 6) % 7;  // Monday first
          out += n == 3 ? t.abbrevDayNames[wd] : t.dayNames[wd];
        }
        break;
      case 'M':
        if (n <= 2)
          Number(out, st.wMonth, n);
        else
          out += n == 3 ? t.abbrevMonthNames[st.wMonth - 1] : t.monthNames[st.wMonth - 1];
        break;
      case 'y':
        // For 2005, y gives 5, yy gives 05, and three or more give 2005.
        if (n <= 2)
          Number(out, st.wYear % 100, n);
        else
          Number(out, st.wYear, 4);
        break;
      case 'g': out += "A.D."; break;
    }
  }
}

// A picture cut into fields and the text between them.
struct Piece {
  char field;  // 0 for text
  int count;
  std::string text;
};

// Works in passes: cut the picture into pieces, mark those the flags remove, then print the rest.
// Printing straight away would not do, because a dropped field also removes the text before it.
void TimePicture(const LocaleTable& t, const char* f, DWORD flags, const SYSTEMTIME& st, std::string& out) {
  Piece pieces[64];
  int n = 0;
  for (const char* p = f; *p && n < 64;) {
    char c = *p;
    if (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't') {
      int k = 0;
      while (p[k] == c) ++k;
      p += k;
      pieces[n].field = c;
      pieces[n].count = k;
      ++n;
      continue;
    }
    // Neighbouring plain and quoted text is gathered into one piece, so a dropped field takes the
    // whole separator with it and not just its last part.
    if (n == 0 || pieces[n - 1].field) {
      pieces[n].field = 0;
      pieces[n].text.clear();
      ++n;
    }
    if (c == '\'')
      Quoted(p, pieces[n - 1].text);
    else
      pieces[n - 1].text += *p++;
  }
  // Tells whether the flags remove a field. Dropping minutes drops seconds as well, and forcing 24
  // hours drops the marker, which would then be redundant.
  auto dropped = [&](char field) {
    switch (field) {
      case 'm': return (flags & TIME_NOMINUTESORSECONDS) != 0;
      case 's': return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
      case 't': return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
      default: return false;
    }
  };
  // A dropped field takes the text before it with it (the one after it when
  // it leads the picture).
  bool keep[64];
  for (int i = 0; i < n; ++i) keep[i] = true;
  for (int i = 0; i < n; ++i) {
    if (!pieces[i].field || !dropped(pieces[i].field)) continue;
    keep[i] = false;
    // "h:mm:ss tt" with TIME_NOSECONDS loses ss and the colon before it, leaving "h:mm tt". In "tt
    // h:mm" without the marker there is no text before tt, so the space after it goes.
    if (i > 0 && !pieces[i - 1].field)
      keep[i - 1] = false;
    else if (i + 1 < n && !pieces[i + 1].field)
      keep[i + 1] = false;
  }
  const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
  for (int i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    const Piece& pc = pieces[i];
    // Longer runs print like two letters: hhh is the same as hh.
    int k = pc.count > 2 ? 2 : pc.count;
    switch (pc.field) {
      case 0: out += pc.text; break;
      case 'h':
        // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1. Forcing 24 hours makes
        // h act like H.
        if (force24)
          Number(out, st.wHour, k);
        else
          Number(out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, k);
        break;
      case 'H': Number(out, st.wHour, k); break;
      case 'm': Number(out, st.wMinute, k); break;
      case 's': Number(out, st.wSecond, k); break;
      case 't': {
        const std::string& mark = st.wHour < 12 ? t.am : t.pm;
        // With "PM", t gives P and tt gives PM; an empty marker adds nothing.
        out += k == 1 ? mark.substr(0, mark.empty() ? 0 : 1) : mark;
        break;
      }
    }
  }
}

// Shared ending of the three Win32 text calls below. The count returned includes the terminator:
// "9:05" needs 5. Size 0 only asks for that count, and a buffer that is too small is left
// unwritten.
int Deliver(const std::string& text, LPSTR buffer, int size) {
  int need = static_cast<int>(text.size()) + 1;
  if (size == 0) return need;
  // The comma expression records the error, then makes the result 0.
  if (!buffer || size < need) return detail::Fail(ERROR_INSUFFICIENT_BUFFER), 0;
  memcpy(buffer, text.c_str(), static_cast<size_t>(need));
  return need;
}

// tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Milliseconds stay
// 0, as tm has none.
SYSTEMTIME FromTm(const struct tm& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  return st;
}

}  // namespace

const LocaleTable& CurrentLocale() {
  // A table from the installed hooks wins over the built-in choice. The hooks are asked on each
  // call, so the answer can change while the program runs, unlike Current(). The acquire load
  // makes the hooks' contents visible along with the pointer, given a release store.
  if (const NvCoreHooks* hooks = NvCoreHooksSlot.load(std::memory_order_acquire))
    if (const LocaleTable* table = hooks->localeTable()) return *table;
  return Current();
}

std::string FormatTime(const char* format, const struct tm& t) {
  std::string out;
  if (!format) return out;
  const LocaleTable& loc = CurrentLocale();
  SYSTEMTIME st = FromTm(t);
  // Guards the name lookups below: with a month or weekday out of range, the name codes add
  // nothing instead of reading past the tables.
  const bool valid = t.tm_mon >= 0 && t.tm_mon < 12 && t.tm_wday >= 0 && t.tm_wday < 7;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    bool alt = false;
    // The # form drops leading zeros, so %#d gives 5 where %d gives 05, and makes %c and %x use
    // the long date. A # that ends the format is not a flag and is copied out by the default case.
    if (*p == '#' && p[1]) {
      alt = true;
      ++p;
    }
    int digits = alt ? 1 : 2;
    switch (*p) {
      case 'a': if (valid) out += loc.abbrevDayNames[(t.tm_wday + 6) % 7]; break;
      case 'A': if (valid) out += loc.dayNames[(t.tm_wday + 6) % 7]; break;
      case 'b': if (valid) out += loc.abbrevMonthNames[t.tm_mon]; break;
      case 'B': if (valid) out += loc.monthNames[t.tm_mon]; break;
      case 'c':
        DatePicture(loc, alt ? loc.longDate.c_str() : loc.shortDate.c_str(), st, out);
        out += ' ';
        TimePicture(loc, loc.timeFormat.c_str(), 0, st, out);
        break;
      case 'x': DatePicture(loc, alt ? loc.longDate.c_str() : loc.shortDate.c_str(), st, out); break;
      case 'X': TimePicture(loc, loc.timeFormat.c_str(), 0, st, out); break;
      case 'd': Number(out, t.tm_mday, digits); break;
      case 'H': Number(out, t.tm_hour, digits); break;
      case 'I': Number(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, digits); break;
      // tm_yday counts from 0, so 1 January prints as 001, or as 1 with #.
      case 'j': Number(out, t.tm_yday + 1, alt ? 1 : 3); break;
      case 'm': Number(out, t.tm_mon + 1, digits); break;
      case 'M': Number(out, t.tm_min, digits); break;
      case 'S': Number(out, t.tm_sec, digits); break;
      case 'p': out += t.tm_hour < 12 ? loc.am : loc.pm; break;
      case 'w': Number(out, t.tm_wday, 1); break;
      // Weeks start on Sunday, and the days before the first Sunday are week 0. If 1 January is a
      // Monday, (0 + 7 - 1) / 7 = 0, and Sunday the 7th gives (6 + 7 - 0) / 7 = 1.
      case 'U': Number(out, (t.tm_yday + 7 - t.tm_wday) / 7, digits); break;
      // The same sum with the weekday counted from Monday, so week 1 begins on the first Monday.
      case 'W': Number(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, digits); break;
      case 'y': Number(out, (t.tm_year + 1900) % 100, digits); break;
      case 'Y': Number(out, t.tm_year + 1900, alt ? 1 : 4); break;
      case 'z':
      case 'Z': {
        char buf[64];
        struct tm copy = t;
        // The tables hold no zone names, so these two codes go to the C library. A zone without
        // text gives n = 0 and adds nothing.
        size_t n = strftime(buf, sizeof buf, *p == 'z' ? "%z" : "%Z", &copy);
        out.append(buf, n);
        break;
      }
      case '%': out += '%'; break;
      default:
        // An unknown code is copied out as written, with its #.
        out += '%';
        if (alt) out += '#';
        out += *p;
        break;
    }
  }
  return out;
}

std::string FormatTime(const char* format, time_t t) {
  struct tm parts;
  // A time that can't be broken down into fields gives an empty string.
  if (!localtime_r(&t, &parts)) return {};
  return FormatTime(format, parts);
}

}  // namespace nv

using namespace nv;

extern "C" {

// The LCID is ignored: the answer is always for the current locale. Numeric items also come back
// as text, such as "1".
int WINAPI GetLocaleInfo(LCID, DWORD LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  const LocaleTable& t = CurrentLocale();
  DWORD type = LCType & ~static_cast<DWORD>(LOCALE_NOUSEROVERRIDE);
  std::string v;
  auto order = [&] {
    // IDATE: 0 month-day-year, 1 day-month-year, 2 year-month-day, by
    // whichever field the short date starts with.
    for (char c : t.shortDate) {
      if (c == 'M') return "0";
      if (c == 'd') return "1";
      if (c == 'y') return "2";
    }
    return "0";
  };
  // The ids of each name group run in sequence, days from Monday and months from January, so the
  // distance from the first id is the table index.
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    v = t.dayNames[type - LOCALE_SDAYNAME1];
  } else if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    v = t.abbrevDayNames[type - LOCALE_SABBREVDAYNAME1];
  } else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    v = t.monthNames[type - LOCALE_SMONTHNAME1];
  } else if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    v = t.abbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
  } else {
    // The clock type is read from the picture itself: an H means 24 hours.
    const bool h24 = t.timeFormat.find('H') != std::string::npos;
    switch (type) {
      case LOCALE_SENGLANGUAGE: v = t.englishLanguage; break;
      case LOCALE_SENGCOUNTRY: v = t.englishCountry; break;
      case LOCALE_SDATE: v = t.dateSeparator; break;
      case LOCALE_STIME: v = t.timeSeparator; break;
      case LOCALE_SSHORTDATE: v = t.shortDate; break;
      case LOCALE_SLONGDATE: v = t.longDate; break;
      case LOCALE_STIMEFORMAT: v = t.timeFormat; break;
      case LOCALE_IDATE: v = order(); break;
      case LOCALE_ITIME: v = h24 ? "1" : "0"; break;
      // "HH:mm:ss" gives 1, "h:mm:ss tt" gives 0.
      case LOCALE_ITLZERO: v = t.timeFormat.find(h24 ? "HH" : "hh") != std::string::npos ? "1" : "0"; break;
      case LOCALE_S1159: v = t.am; break;
      case LOCALE_S2359: v = t.pm; break;
      case LOCALE_ITIMEMARKPOSN: {
        size_t mark = t.timeFormat.find('t');
        // 1 means that the marker stands before the hour, as in "tt h:mm".
        v = mark != std::string::npos && mark < t.timeFormat.find_first_of("hH") ? "1" : "0";
        break;
      }
      case LOCALE_IFIRSTDAYOFWEEK: v = std::to_string(t.firstDayOfWeek); break;
      default: return detail::Fail(ERROR_INVALID_FLAGS), 0;
    }
  }
  return Deliver(v, lpLCData, cchData);
}

int WINAPI GetDateFormat(LCID, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr,
                         int cchDate) {
  if (cchDate < 0 || (cchDate > 0 && !lpDateStr)) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  // Refuses unknown flags, both date kinds at once, and a date kind together with the caller's own
  // picture, since the picture already decides the form.
  if ((dwFlags & ~static_cast<DWORD>(DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE)) ||
      (dwFlags & DATE_SHORTDATE && dwFlags & DATE_LONGDATE) || (lpFormat && (dwFlags & (DATE_SHORTDATE | DATE_LONGDATE))))
    return detail::Fail(ERROR_INVALID_FLAGS), 0;
  SYSTEMTIME now;
  // No date means the current local one.
  if (!lpDate) {
    GetLocalTime(&now);
    lpDate = &now;
  }
  if (!ValidDate(*lpDate)) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  const LocaleTable& t = CurrentLocale();
  // With neither a picture nor a flag, the short date is used.
  const char* picture = lpFormat ? lpFormat : (dwFlags & DATE_LONGDATE) ? t.longDate.c_str() : t.shortDate.c_str();
  std::string out;
  out.reserve(32);
  DatePicture(t, picture, *lpDate, out);
  return Deliver(out, lpDateStr, cchDate);
}

int WINAPI GetTimeFormat(LCID, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr,
                         int cchTime) {
  if (cchTime < 0 || (cchTime > 0 && !lpTimeStr)) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                      LOCALE_NOUSEROVERRIDE;
  if (dwFlags & ~known) return detail::Fail(ERROR_INVALID_FLAGS), 0;
  SYSTEMTIME now;
  if (!lpTime) {
    GetLocalTime(&now);
    lpTime = &now;
  }
  // Only the time fields are checked, so the date part may hold anything.
  if (!ValidTime(*lpTime)) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  const LocaleTable& t = CurrentLocale();
  std::string out;
  // The flags act on a caller's picture as well as on the locale's.
  TimePicture(t, lpFormat ? lpFormat : t.timeFormat.c_str(), dwFlags, *lpTime, out);
  return Deliver(out, lpTimeStr, cchTime);
}

LPSTR WINAPI CharUpper(LPSTR lpsz) {
  uintptr_t v = reinterpret_cast<uintptr_t>(lpsz);
  // A value up to 0xFFFF is a single character passed in place of a pointer, and the result is
  // returned the same way: 'a' gives 'A'. A null pointer takes this path too and comes back as
  // null.
  if (v <= 0xFFFF) {
    char c = static_cast<char>(v);
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into the
    // upper bits.
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)));
  }
  // Changes the caller's string in place, so it must be writable. Only ASCII letters change, which
  // leaves the bytes of UTF-8 sequences intact.
  for (char* p = lpsz; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  return lpsz;
}

LPSTR WINAPI CharLower(LPSTR lpsz) {
  uintptr_t v = reinterpret_cast<uintptr_t>(lpsz);
  // Characters and pointers are told apart as in CharUpper.
  if (v <= 0xFFFF) {
    char c = static_cast<char>(v);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)));
  }
  for (char* p = lpsz; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  return lpsz;
}

DWORD WINAPI CharUpperBuff(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  // Goes by the length alone: a zero byte doesn't stop it, so the caller must own all cchLength
  // bytes.
  for (DWORD i = 0; i < cchLength; ++i)
    if (lpsz[i] >= 'a' && lpsz[i] <= 'z') lpsz[i] = static_cast<char>(lpsz[i] - 32);
  return cchLength;
}

DWORD WINAPI CharLowerBuff(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  for (DWORD i = 0; i < cchLength; ++i)
    if (lpsz[i] >= 'A' && lpsz[i] <= 'Z') lpsz[i] = static_cast<char>(lpsz[i] + 32);
  return cchLength;
}

// These tests use fixed ASCII ranges, so they don't depend on the C library's locale, and a byte
// outside ASCII is no letter.
BOOL WINAPI IsCharLower(CHAR ch) { return ch >= 'a' && ch <= 'z'; }
BOOL WINAPI IsCharUpper(CHAR ch) { return ch >= 'A' && ch <= 'Z'; }
BOOL WINAPI IsCharAlpha(CHAR ch) { return IsCharLower(ch) || IsCharUpper(ch); }
BOOL WINAPI IsCharAlphaNumeric(CHAR ch) { return IsCharAlpha(ch) || (ch >= '0' && ch <= '9'); }

int WINAPI CompareString(LCID, DWORD dwCmpFlags, LPCSTR a, int na, LPCSTR b, int nb) {
  if (!a || !b || na < -1 || nb < -1) return detail::Fail(ERROR_INVALID_PARAMETER), 0;
  // A length of -1 means a terminated string; other lengths are taken as given, zero bytes
  // included.
  size_t la = na < 0 ? strlen(a) : static_cast<size_t>(na);
  size_t lb = nb < 0 ? strlen(b) : static_cast<size_t>(nb);
  // The one flag acted on; others are ignored.
  const bool fold = (dwCmpFlags & NORM_IGNORECASE) != 0;
  for (size_t i = 0; i < la && i < lb; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII. The order is by byte
    // value, not by language: "Z" comes before "a" unless case is ignored.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (fold) {
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    }
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // When one string begins with the other, the shorter sorts first: "ab" before "abc". Equal is
  // not 0, which is kept for failure.
  return la == lb ? CSTR_EQUAL : la < lb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

}  // extern "C"

// Gives code outside this namespace the built-in lookup. The table is shared and must not be
// freed; an unknown or null name gives null.
const nv::LocaleTable* NvCoreBuiltinLocale(const char* name) { return nv::BuiltinTable(name); }

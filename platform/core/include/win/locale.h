// Locale information and date and time texts, case mapping and comparison of
// 8-bit text.
//
// Dates and times are written from a locale table, never from the C
// library's current locale. The table is chosen when the library loads:
// NORVALE_LOCALE naming a built-in table ("en-US", "de-DE"), else the C
// library's LC_TIME locale when it is installed (the built-in table of that
// name, else its names, formats and first weekday), else "en-US". Tests install a table of their own choice through
// the test library (<win/localetest.h>). The LCID arguments are accepted and ignored: the
// process has one user locale.
#pragma once
#include <win/types.h>

#ifndef LOCALE_USER_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NEUTRAL 0x0000
#endif
#define LOCALE_NOUSEROVERRIDE 0x80000000

#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDATE 0x00000021
#define LOCALE_ITIME 0x00000023
#define LOCALE_ITLZERO 0x00000025
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_ITIMEMARKPOSN 0x00001005
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C
#define LOCALE_SDAYNAME1 0x0000002A  // Monday; ..7 Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SABBREVMONTHNAME1 0x00000044

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

extern "C" {
// The value as text; returns the characters copied with the terminator, the
// size needed when cchData is 0, or 0 (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_FLAGS for an unknown LCTYPE).
NVAPI int WINAPI GetLocaleInfo(LCID Locale, DWORD LCType, LPSTR lpLCData, int cchData);
// lpDate/lpTime NULL: now. lpFormat NULL: the table's format (short or long
// date by the flags). Pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy;
// h hh H HH m mm s ss t tt; text in single quotes ('' for a quote). Returns
// as GetLocaleInfo; ERROR_INVALID_PARAMETER for a date or time out of range.
NVAPI int WINAPI GetDateFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
                               LPSTR lpDateStr, int cchDate);
NVAPI int WINAPI GetTimeFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
                               LPSTR lpTimeStr, int cchTime);

// Case of 8-bit text (ASCII letters; other bytes, UTF-8 sequences included,
// are left alone). A pointer whose high bits are zero is one character.
NVAPI LPSTR WINAPI CharUpper(LPSTR lpsz);
NVAPI LPSTR WINAPI CharLower(LPSTR lpsz);
NVAPI DWORD WINAPI CharUpperBuff(LPSTR lpsz, DWORD cchLength);
NVAPI DWORD WINAPI CharLowerBuff(LPSTR lpsz, DWORD cchLength);
NVAPI BOOL WINAPI IsCharLower(CHAR ch);
NVAPI BOOL WINAPI IsCharUpper(CHAR ch);
NVAPI BOOL WINAPI IsCharAlpha(CHAR ch);
NVAPI BOOL WINAPI IsCharAlphaNumeric(CHAR ch);
// Byte order (NORM_IGNORECASE folds ASCII); cch -1 for terminated text.
// Returns CSTR_*, 0 on bad arguments.
NVAPI int WINAPI CompareString(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                               int cchCount2);
}

#ifdef __cplusplus
#include <ctime>
#include <string>

namespace nv {

// A locale table. Day names run Monday..Sunday (as LOCALE_SDAYNAME1..7).
struct LocaleTable {
  std::string name;  // "en-US"
  std::string englishLanguage, englishCountry;
  std::string dateSeparator, timeSeparator;
  std::string shortDate, longDate, timeFormat;  // pictures
  std::string am, pm;
  int firstDayOfWeek = 6;  // 0 Monday .. 6 Sunday
  std::string dayNames[7], abbrevDayNames[7];
  std::string monthNames[12], abbrevMonthNames[12];
};

// The table in use. (Tests look up the built-in tables and install one of
// their choice through the test library, <win/localetest.h>.)
NVAPI const LocaleTable& CurrentLocale();

// strftime's codes from the current table: %a %A %b %B %c %d %H %I %j %m %M
// %p %S %U %w %W %x %X %y %Y %z %Z %%, with the '#' flag (%#d no leading
// zero, %#c and %#x the long date). Unknown codes are copied as they stand.
NVAPI std::string FormatTime(const char* format, const struct tm& t);
// The same for a time_t, in local time.
NVAPI std::string FormatTime(const char* format, time_t t);

}  // namespace nv
#endif

// CTime and CTimeSpan: 64-bit seconds, local time round trips and formats
// from the locale table.
#include <mfc.h>
#include <win/localetest.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Reads the parts back, then sends the time through SYSTEMTIME and raw seconds. The equalities do
// not depend on the machine's zone, because both directions convert with the same one.
TEST(CTime, RoundTripAndParts) {
  CTime t(2004, 3, 5, 21, 7, 3);
  EXPECT_EQ(t.GetYear(), 2004);
  EXPECT_EQ(t.GetMonth(), 3);
  EXPECT_EQ(t.GetDay(), 5);
  EXPECT_EQ(t.GetHour(), 21);
  EXPECT_EQ(t.GetMinute(), 7);
  EXPECT_EQ(t.GetSecond(), 3);
  EXPECT_EQ(t.GetDayOfWeek(), 6);  // Friday
  SYSTEMTIME st;
  ASSERT_TRUE(t.GetAsSystemTime(st));
  EXPECT_EQ(CTime(st), t);
  EXPECT_EQ(CTime(t.GetTime()), t);

  // Beyond 2038: the seconds are 64 bits wide.
  CTime late(2100, 12, 31, 23, 59, 59);
  EXPECT_GT(late.GetTime(), static_cast<__time64_t>(0x7FFFFFFF));
  EXPECT_EQ(late.Format("%Y-%m-%d %H:%M:%S"), "2100-12-31 23:59:59");

  CTimeSpan span(1, 2, 3, 4);
  // 86400 + 7200 + 180 + 4 seconds.
  EXPECT_EQ(span.GetTotalSeconds(), 93784);
  EXPECT_EQ((t + span) - t, span);
  EXPECT_EQ((t + span).Format("%d %H:%M:%S"), "06 23:10:07");
  EXPECT_EQ(span.Format("%D days %H:%M:%S %%"), "1 days 02:03:04 %");
  // Parts truncate toward zero and keep the sign: -90 seconds is -1 minute and -30 seconds.
  EXPECT_EQ(CTimeSpan(-90).GetMinutes(), -1);
  EXPECT_EQ(CTimeSpan(-90).GetSeconds(), -30);

  // A FILETIME is UTC: 1 January 1970 00:00:10 UTC.
  FILETIME ft;
  // FILETIME counts 100-nanosecond units, so one second is 10,000,000 of them; the first term is
  // the 1970 epoch on that scale.
  ULONGLONG v = 116444736000000000ULL + 10ULL * 10000000ULL;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  EXPECT_EQ(CTime(ft).GetTime(), 10);
  EXPECT_EQ(CTime(ft).FormatGmt("%H:%M:%S"), "00:00:10");
}

TEST(CTime, FormatReadsTheLocaleTable) {
  CTime t(2004, 3, 5, 9, 7, 3);
  EXPECT_EQ(t.Format("%c"), "3/5/2004 9:07:03 AM");
  EXPECT_EQ(COleDateTime(2004, 3, 5, 9, 7, 3).Format(), "3/5/2004 9:07:03 AM");
  // The locale table is shared by the whole process. It is put back at the end, or later tests
  // would format in German.
  nv::LocaleTable saved = nv::CurrentLocale();
  nv::SetLocaleTable(*nv::BuiltinLocale("de-DE"));
  EXPECT_EQ(t.Format("%c"), "05.03.2004 09:07:03");
  EXPECT_EQ(t.Format("%A %#x"), "Freitag Freitag, 5. M\xC3\xA4rz 2004");
  EXPECT_EQ(COleDateTime(2004, 3, 5, 9, 7, 3).Format("%x %X"), "05.03.2004 09:07:03");
  EXPECT_EQ(COleDateTime(2004, 3, 5, 0, 0, 0).Format(), "05.03.2004");
  nv::SetLocaleTable(saved);
}

TEST(CStringFormat, RunTimeNumberTexts) {
  CString s;
  // 1ULL << 63 would print as negative if the 64-bit argument were read as signed.
  s.Format("%I64d/%I64u/%I64x", -1234567890123LL, 1ULL << 63, 0xABCDEF012LL);
  EXPECT_EQ(s, "-1234567890123/9223372036854775808/abcdef012");
  s.Format("%g bits", 1048576.0);
  // Exponents have at least three digits here, where standard C output would give e+06.
  EXPECT_EQ(s, "1.04858e+006 bits");
  s.AppendFormat(" %.2e", 0.0);
  EXPECT_EQ(s, "1.04858e+006 bits 0.00e+000");
}

}  // namespace

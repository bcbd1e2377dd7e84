// COleDateTime and COleDateTimeSpan: conversions, the OLE rule for dates
// before day 0, spans and formatting.
#include "mfc_test_support.h"

#include <cstdlib>
#include <ctime>

namespace {

// Runs the test body with the local time zone set to UTC.
class UtcZone {
 public:
  // Copies the old TZ before calling setenv, because the pointer from getenv may not survive a
  // change to the environment. tzset then makes the C library use the new zone.
  UtcZone() {
    const char* tz = std::getenv("TZ");
    m_had = tz != nullptr;
    if (m_had) m_old = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Restores the zone even when a failed ASSERT leaves the test early. A TZ that was unset is
  // removed again, not set to an empty string, which can mean something different.
  ~UtcZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells an unset TZ from one that was set but empty.
  bool m_had = false;
  std::string m_old;
};

}  // namespace

TEST(COleDateTime, PartsToDateAndBack) {
  struct Case {
    int y, mo, d, h, mi, s;
    DATE dt;
    int dayOfWeek;
    int dayOfYear;
  };
  // Day of week counts from Sunday as 1. For negative dates the whole part picks the day and the
  // fraction's size gives the time after that day's midnight: -2.75 is day -2, 28 December, plus
  // 0.75 of a day, so 18:00.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0, 7, 364},
      {1899, 12, 31, 0, 0, 0, 1.0, 1, 365},
      {1900, 1, 1, 0, 0, 0, 2.0, 2, 1},
      {2000, 1, 1, 12, 0, 0, 36526.5, 7, 1},
      {1899, 12, 29, 6, 0, 0, -1.25, 6, 363},  // fraction counts forward from day -1
      {1899, 12, 28, 18, 0, 0, -2.75, 5, 362},
      {2024, 2, 29, 0, 0, 0, 45351.0, 5, 60},
      {100, 1, 1, 0, 0, 0, -657434.0, 6, 1},
      {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0, 6, 365},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
    // The tolerance is in days; 1e-9 is under a tenth of a millisecond.
    EXPECT_NEAR(t.m_dt, c.dt, 1e-9);
    COleDateTime back(c.dt);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
    EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(back.GetDayOfYear(), c.dayOfYear);
  }
  // -0.5 is day 0 at noon, the same moment as 0.5.
  EXPECT_EQ(COleDateTime(-0.5).GetHour(), 12);
  EXPECT_EQ(COleDateTime(-0.5).GetDay(), 30);
  EXPECT_TRUE(COleDateTime(-0.5) == COleDateTime(0.5));
  // Parts are rounded to the nearest second, across midnight too.
  COleDateTime late(1.0 - 0.4 / 86400.0);
  // The value is 30 December 23:59:59.6, so rounding carries into the next day.
  EXPECT_EQ(late.GetDay(), 31);
  EXPECT_EQ(late.GetHour(), 0);
  COleDateTime lateNegative(-1.0 - (1.0 - 0.4 / 86400.0));  // 29 Dec 23:59:59.6
  // Rounding must move forward in time, to 30 December, although the stored number lies close to
  // -2.0, which is 28 December.
  EXPECT_EQ(lateNegative.GetDay(), 30);
  EXPECT_EQ(lateNegative.GetSecond(), 0);
}

TEST(COleDateTime, InvalidPartsAndRanges) {
  COleDateTime t;
  EXPECT_EQ(t.GetStatus(), COleDateTime::valid);  // the zero date
  EXPECT_EQ(t.m_dt, 0.0);
  // The setters return the resulting status: 1 for a date that does not exist, 0 for success.
  EXPECT_EQ(t.SetDateTime(2023, 2, 29, 0, 0, 0), 1);
  EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
  // An invalid date reports this error value for its parts, not parts of the earlier date.
  EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
  // The year 99 is just below the lowest accepted year, 100.
  EXPECT_EQ(t.SetDate(99, 1, 1), 1);
  EXPECT_EQ(t.SetTime(24, 0, 0), 1);
  EXPECT_EQ(t.SetTime(23, 59, 59), 0);
  // SetTime stores a time on day 0, 30 December 1899, and makes the invalid object valid again.
  EXPECT_EQ(t.GetDay(), 30);
  EXPECT_EQ(COleDateTime(3.0e6).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime(-700000.0).GetStatus(), COleDateTime::invalid);
  COleDateTime nullDate;
  nullDate.SetStatus(COleDateTime::null);
  // Null formats as empty text, while invalid gives a visible message.
  EXPECT_EQ(nullDate.Format("%Y"), "");
  EXPECT_EQ(COleDateTime(2023, 2, 29, 0, 0, 0).Format("%Y"), "Invalid DateTime");
}

TEST(COleDateTime, ArithmeticUsesTheLinearDayCount) {
  COleDateTime early(-1.25);  // 29 Dec 1899 06:00
  COleDateTime later(-1.75);  // 29 Dec 1899 18:00
  // As plain numbers -1.25 is greater than -1.75, so comparing m_dt directly would put 18:00
  // before 06:00.
  EXPECT_TRUE(early < later);
  EXPECT_TRUE(later > early);
  EXPECT_NEAR((later - early).GetTotalHours(), 12.0, 1e-9);

  COleDateTime t = early + COleDateTimeSpan(1.0);
  // -1.25 is -0.75 on a linear scale (day -1 plus 0.25), and one day more gives 0.25. Adding to
  // the stored number would give -0.25.
  EXPECT_NEAR(t.m_dt, 0.25, 1e-12);
  t -= COleDateTimeSpan(0, 12, 0, 0);
  // Linear 0.25 - 0.5 is -0.25, which is day -1 at 0.75 of the day and is stored as -1.75.
  EXPECT_NEAR(t.m_dt, -1.75, 1e-12);
  EXPECT_EQ(t.GetHour(), 18);
  EXPECT_NEAR((COleDateTime(0.25) - COleDateTime(-1.25)).GetTotalDays(), 1.0, 1e-12);

  // Exactly 24 hours counts as a whole day.
  COleDateTime start(2024, 3, 1, 9, 0, 0), finish(2024, 3, 2, 9, 0, 0);
  EXPECT_FALSE(COleDateTimeSpan(0, 24, 0, 0) > finish - start);

  COleDateTime nullDate;
  nullDate.SetStatus(COleDateTime::null);
  // A null operand makes the result null, and an invalid one makes it invalid.
  EXPECT_EQ((nullDate + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
  COleDateTime bad(2023, 2, 30, 0, 0, 0);
  EXPECT_EQ((bad - start).GetStatus(), COleDateTimeSpan::invalid);
  // 2958465 is 31 December 9999, the last day in range, so the sum falls outside it.
  EXPECT_EQ((COleDateTime(2958465.0) + COleDateTimeSpan(2.0)).GetStatus(), COleDateTime::invalid);
}

TEST(COleDateTime, ConversionsFromSystemFormats) {
  // FILETIME and time_t hold UTC moments but become local parts, so the fixed dates below match
  // only while this guard is alive.
  UtcZone utc;
  // The third field is the day of the week and the fourth the day, so this is 4 July.
  SYSTEMTIME st = {2021, 7, 0, 4, 15, 30, 45, 500};
  COleDateTime fromSt(st);
  EXPECT_EQ(fromSt.GetMinute(), 30);
  SYSTEMTIME back;
  ASSERT_TRUE(fromSt.GetAsSystemTime(back));
  EXPECT_EQ(back.wYear, 2021);
  EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
  // The 500 milliseconds in the input must not push the seconds to 46.
  EXPECT_EQ(back.wSecond, 45);

  FILETIME ft;
  ULONGLONG t2000 = 125911584000000000ULL;  // 1 Jan 2000 00:00 UTC
  ft.dwLowDateTime = static_cast<DWORD>(t2000);
  ft.dwHighDateTime = static_cast<DWORD>(t2000 >> 32);
  EXPECT_EQ(COleDateTime(ft), COleDateTime(2000, 1, 1, 0, 0, 0));
  EXPECT_EQ(COleDateTime(static_cast<time_t>(946684800)), COleDateTime(2000, 1, 1, 0, 0, 0));
  // MS-DOS packed date and time: 10273 is 20 * 512 + 1 * 32 + 1, that is 1980 + 20, month 1, day
  // 1. 25541 is 12 * 2048 + 30 * 32 + 5, and seconds are stored halved, so 5 means 10.
  EXPECT_EQ(COleDateTime(static_cast<WORD>(10273), static_cast<WORD>(25541)), COleDateTime(2000, 1, 1, 12, 30, 10));
  EXPECT_EQ(COleDateTime::GetCurrentTime().GetStatus(), COleDateTime::valid);
}

TEST(COleDateTime, FormatAndParse) {
  COleDateTime t(2000, 1, 1, 13, 5, 9);
  EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2000-01-01 13:05:09");
  EXPECT_EQ(t.Format("%A %B %I%p"), "Saturday January 01PM");
  EXPECT_EQ(t.Format(), "1/1/2000 1:05:09 PM");
  // The default format leaves out a midnight time, and in the next case it leaves out the date
  // when the day is 0.
  EXPECT_EQ(COleDateTime(2000, 1, 1, 0, 0, 0).Format(), "1/1/2000");
  EXPECT_EQ(COleDateTime(0.25).Format(), "6:00:00 AM");
  EXPECT_EQ(t.Format(VAR_DATEVALUEONLY), "1/1/2000");

  COleDateTime p;
  EXPECT_TRUE(p.ParseDateTime("2024-02-29 13:05:09"));
  EXPECT_EQ(p, COleDateTime(2024, 2, 29, 13, 5, 9));
  EXPECT_TRUE(p.ParseDateTime("2/29/2024 1:05 PM"));
  EXPECT_EQ(p, COleDateTime(2024, 2, 29, 13, 5, 0));
  EXPECT_TRUE(p.ParseDateTime("12:00 am"));
  // A time without a date lands on day 0, and 12 am is hour 0, so the value is exactly zero.
  EXPECT_EQ(p, COleDateTime(0.0));
  EXPECT_TRUE(p.ParseDateTime("2024-02-29 13:05", VAR_DATEVALUEONLY));
  // The flag drops the 13:05 that was parsed along with the date.
  EXPECT_EQ(p.GetHour(), 0);
  for (const char* bad : {"2023-02-29", "garbage", "", "13:61", "1/2/3/4", "2024-01-01 10:00 xx"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(p.ParseDateTime(bad));
    EXPECT_EQ(p.GetStatus(), COleDateTime::invalid);
  }
}

TEST(COleDateTimeSpan, PartsRoundToTheSecond) {
  COleDateTimeSpan s(1, 2, 3, 4);
  EXPECT_EQ(s.GetDays(), 1);
  EXPECT_EQ(s.GetHours(), 2);
  EXPECT_EQ(s.GetMinutes(), 3);
  EXPECT_EQ(s.GetSeconds(), 4);
  EXPECT_NEAR(s.GetTotalHours(), 26.0 + 3.0 / 60 + 4.0 / 3600, 1e-9);
  EXPECT_EQ(s.Format("%D days %H:%M:%S %%"), "1 days 02:03:04 %");

  // Half a second short of a day counts as a day.
  COleDateTimeSpan almost(1.0 - 0.4 / 86400.0);
  EXPECT_EQ(almost.GetDays(), 1);
  EXPECT_EQ(almost.GetHours(), 0);
  COleDateTimeSpan negative(-1.5);
  // Both parts carry the sign: -1.5 days is -1 day and -12 hours.
  EXPECT_EQ(negative.GetDays(), -1);
  EXPECT_EQ(negative.GetHours(), -12);

  EXPECT_EQ((s + COleDateTimeSpan(1.0)).GetDays(), 2);
  EXPECT_EQ((s - s).GetTotalSeconds(), 0.0);
  COleDateTimeSpan nullSpan;
  nullSpan.SetStatus(COleDateTimeSpan::null);
  EXPECT_EQ((s + nullSpan).GetStatus(), COleDateTimeSpan::null);
}

TEST(COleDateTime, CorruptArchiveFormsLoadAsInvalid) {
  // Each pair is a status followed by a value. The first and third have unknown status numbers
  // with usable values; the second has a valid status but a date far out of range. Loading must
  // therefore check both halves.
  Bytes bytes = Cat({D(7), F64(1.0), D(0), F64(1.0e300), D(9), F64(0.5)});
  LoadBytes(bytes, [](CArchive& ar) {
    COleDateTime a, b;
    COleDateTimeSpan c;
    ar >> a >> b >> c;
    EXPECT_EQ(a.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(b.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(c.GetStatus(), COleDateTimeSpan::invalid);
  });
}

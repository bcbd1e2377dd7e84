// The clock (tick wrap, FILETIME/SYSTEMTIME) and text conversion.
#include <win/kernel.h>
#include <win/testing.h>

#include <gtest/gtest.h>

#include <string>

// Exercises a Win32-style system layer against fixed expected values: tick counters and file
// times, UTF-8 and UTF-16 conversion, small string helpers, environment variables, global memory
// blocks and the default locale. The cases call the layer directly and check the return value, the
// output buffer and, for many failures, GetLastError straight after the failing call. Table-driven
// cases run one loop over inputs and expected results, with an empty expected string marking a
// conversion that must fail. Some cases change process-wide state, such as the manual clock, the
// TZ variable or an environment variable, and undo it at their end so that later cases start from
// the usual state.
TEST(Clock, TickCountWrapsAt32BitsWhileTheWideCountGoesOn) {
  NvClockSetManual(TRUE);
  // Starts six ticks short of the wrap: 0xFFFFFFFA plus 10 is 0x100000004, which the 32-bit
  // counters show as 4.
  NvClockSetTicks(0xFFFFFFFFull - 5);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFAu);
  DWORD before = GetTickCount();
  NvClockAdvance(10);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(timeGetTime(), 4u);
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  // Unsigned differences across the wrap stay right, as the system relies on.
  EXPECT_EQ(GetTickCount() - before, 10u);
  LARGE_INTEGER qpc, freq;
  QueryPerformanceCounter(&qpc);
  QueryPerformanceFrequency(&freq);
  // Dividing the frequency by 1000 gives counts per millisecond, so the quotient must equal the
  // 64-bit tick count; this needs a frequency of at least 1000.
  EXPECT_EQ(static_cast<ULONGLONG>(qpc.QuadPart) / (static_cast<ULONGLONG>(freq.QuadPart) / 1000), 0x100000004ull);

  // The wall clock moves with the manual clock.
  SYSTEMTIME st{2024, 2, 0, 29, 23, 59, 59, 900};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // Set 100 ms before midnight on a leap day, so advancing 200 ms must carry through every field
  // to 1 March, 00:00:00.100.
  NvClockSetSystemTime(&ft);
  NvClockAdvance(200);
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 0);
  EXPECT_EQ(now.wMilliseconds, 100);
  NvClockSetManual(FALSE);
}

TEST(Clock, FileTimeAndSystemTimeConvertBothWays) {
  struct Case {
    ULONGLONG ft;
    SYSTEMTIME st;
  };
  // A FILETIME counts 100 ns units from 1601, so 10000 units make one millisecond. The last entry
  // is rounded down to a whole millisecond, the finest step a SYSTEMTIME holds. The third field of
  // each SYSTEMTIME is the weekday, with Sunday as 0.
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                                // Monday
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},            // Thursday
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},            // Saturday
      {133538111999990000ull, {2024, 3, 5, 1, 23, 59, 59, 999}},  // Friday, after a leap day
      {0x7FFFFFFFFFFFFFFFull / 10000 * 10000, {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const Case& c : cases) {
    FILETIME ft{static_cast<DWORD>(c.ft), static_cast<DWORD>(c.ft >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ft;
    EXPECT_EQ(st.wYear, c.st.wYear) << c.ft;
    EXPECT_EQ(st.wMonth, c.st.wMonth) << c.ft;
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek) << c.ft;
    EXPECT_EQ(st.wDay, c.st.wDay) << c.ft;
    EXPECT_EQ(st.wHour, c.st.wHour) << c.ft;
    EXPECT_EQ(st.wMinute, c.st.wMinute) << c.ft;
    EXPECT_EQ(st.wSecond, c.st.wSecond) << c.ft;
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds) << c.ft;
    // SystemTimeToFileTime accepts years up to 30827, so the 30828 entry is checked in one
    // direction only.
    if (c.st.wYear <= 30827) {
      FILETIME back;
      ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
      EXPECT_EQ(CompareFileTime(&back, &ft), 0);
    }
  }
  // The high bit makes the value 0x8000000000000000, one past the largest that
  // FileTimeToSystemTime accepts.
  FILETIME bad{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&bad, &st));
  // The weekday is 0 throughout and is ignored on input, so each entry fails on another field;
  // 1600 lies before the 1601 epoch.
  const SYSTEMTIME invalid[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0},  {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& s : invalid) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&s, &ft)) << s.wYear << "-" << s.wMonth << "-" << s.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(Clock, LocalFileTimeRoundTrips) {
  // POSIX zone strings count westward, so CET-1 is one hour ahead of UTC. Noon UTC becomes 14:00
  // in July and 13:00 in January, so the offset must follow the date being converted, not today's.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  SYSTEMTIME summer{2024, 7, 0, 1, 12, 0, 0, 0}, winter{2024, 1, 0, 15, 12, 0, 0, 0};
  for (const SYSTEMTIME* s : {&summer, &winter}) {
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(s, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME l;
    FileTimeToSystemTime(&local, &l);
    EXPECT_EQ(l.wHour, s == &summer ? 14 : 13);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&utc, &back), 0);
  }
  unsetenv("TZ");
  tzset();
}

TEST(Text, Utf8ToUtf16) {
  struct Case {
    std::string in;
    DWORD flags;
    std::u16string out;  // empty: conversion fails
  };
  // The literals are split after \xFF because a hex escape would otherwise take in the following b
  // as another digit.
  const Case cases[] = {
      {"abc", 0, u"abc"},
      {"\xC3\xA9t\xC3\xA9", 0, u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", MB_ERR_INVALID_CHARS, u"\u20AC"},
      {"\xF0\x9F\x98\x80", 0, u"\U0001F600"},
      {"a\xFF" "b", 0, u"a\uFFFDb"},
      {"a\xFF" "b", MB_ERR_INVALID_CHARS, u""},
      {"\xC0\xAF", 0, u"\uFFFD\uFFFD"},              // overlong
      {"\xED\xA0\x80", 0, u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xE2\x82", 0, u"\uFFFD"},                   // truncated sequence: one replacement
      {"\xF4\x90\x80\x80", MB_ERR_INVALID_CHARS, u""},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    // A null buffer of size 0 asks for the number of UTF-16 units needed. This call uses CP_ACP
    // and the one below CP_UTF8, so equal results show that the ANSI code page is UTF-8 here.
    int n = MultiByteToWideChar(CP_ACP, c.flags, c.in.data(), static_cast<int>(c.in.size()), nullptr, 0);
    if (c.out.empty()) {
      EXPECT_EQ(n, 0) << c.in;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.in;
      continue;
    }
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.in;
    std::u16string out(n, u'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, c.flags, c.in.data(), static_cast<int>(c.in.size()), out.data(), n), n);
    EXPECT_EQ(out, c.out) << c.in;
  }
  // -1 counts the terminator; a short buffer fails without overrunning.
  WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, buf, 4), 3);
  EXPECT_EQ(buf[2], u'\0');
  WCHAR small[2] = {u'x', u'y'};
  // "abc" needs four units with its terminator but only one is offered; small[1] lies beyond the
  // stated size and must keep its y.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[1], u'y');
  EXPECT_EQ(MultiByteToWideChar(1252 + 7, 0, "a", 1, buf, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Text, Utf16ToUtf8) {
  struct Case {
    std::u16string in;
    DWORD flags;
    std::string out;  // empty: conversion fails
  };
  const Case cases[] = {
      {u"abc", 0, "abc"},
      {u"\u00E9\u20AC", 0, "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", WC_ERR_INVALID_CHARS, "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"a", 0, "\xEF\xBF\xBD" "a"},  // lone high surrogate
      {std::u16string(1, char16_t(0xDC00)), WC_ERR_INVALID_CHARS, ""},
  };
  for (const Case& c : cases) {
    int n = WideCharToMultiByte(CP_UTF8, c.flags, c.in.data(), static_cast<int>(c.in.size()), nullptr, 0, nullptr,
                                nullptr);
    if (c.out.empty()) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
      continue;
    }
    ASSERT_EQ(n, static_cast<int>(c.out.size()));
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, c.flags, c.in.data(), static_cast<int>(c.in.size()), out.data(), n, nullptr, nullptr);
    EXPECT_EQ(out, c.out);
  }
  BOOL used;
  // UTF-8 has no default character to report, so a non-null last argument is itself the error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Text, StringHelpers) {
  EXPECT_EQ(lstrcmpi("Hello", "hELLO"), 0);
  EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
  EXPECT_NE(lstrcmpi("\xC3\xA9", "\xC3\x89"), 0);  // é and É: only ASCII folds
  char buf[5];
  lstrcpyn(buf, "abcdef", 5);
  EXPECT_STREQ(buf, "abcd");
  // Four bytes fit beside the terminator; after "ab" two remain, and the three-byte sign is
  // dropped whole, not cut.
  lstrcpyn(buf, "ab\xE2\x82\xAC", 5);  // the euro sign does not fit whole
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(lstrlen(nullptr), 0);
  char out[64];
  EXPECT_EQ(wsprintf(out, "%s-%d-%04X", "x", 12, 255), 9);
  EXPECT_STREQ(out, "x-12-00FF");
}

TEST(Environment, VariablesAndExpansion) {
  ASSERT_TRUE(SetEnvironmentVariable("NV_TEST_VAR", "value"));
  char buf[64];
  EXPECT_EQ(GetEnvironmentVariable("NV_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(GetEnvironmentVariable("nv_test_var", buf, sizeof buf), 5u);
  // On success the result excludes the terminator (5); when the buffer is too small it includes it
  // (6).
  EXPECT_EQ(GetEnvironmentVariable("NV_TEST_VAR", buf, 3), 6u);  // size needed
  // The unset name stays as written, percent signs included: 21 characters plus the terminator
  // give 22.
  EXPECT_EQ(ExpandEnvironmentStrings("a%NV_TEST_VAR%b%NV_UNSET_VAR%", buf, sizeof buf), 22u);
  EXPECT_STREQ(buf, "avalueb%NV_UNSET_VAR%");
  ASSERT_TRUE(SetEnvironmentVariable("NV_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariable("NV_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerName(name, &size));
  // On return the size excludes the terminator, whereas GetUserName below reports the same count
  // on success as the size it asked for on failure.
  EXPECT_EQ(size, strlen(name));
  for (char* p = name; *p; ++p) EXPECT_FALSE(islower(static_cast<unsigned char>(*p)));
  DWORD usize = 1;
  EXPECT_FALSE(GetUserName(buf, &usize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  DWORD need = usize;
  usize = sizeof buf;
  ASSERT_TRUE(GetUserName(buf, &usize));
  EXPECT_EQ(usize, need);
}

TEST(Memory, GlobalBlocksAndBadHandles) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 16u);
  // Locked: it cannot grow (it would move).
  EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), nullptr);
  GlobalUnlock(h);
  // The handle survives the resize but the block may move, so p must not be used from here on.
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // GlobalFree returns null on success and hands the handle back on failure.
  EXPECT_EQ(GlobalFree(h), h) << "a freed handle must be refused";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int stack = 0;
  // An address that never came from GlobalAlloc must be refused with null.
  EXPECT_EQ(GlobalLock(&stack), nullptr);
  HLOCAL l = LocalAlloc(LPTR, 8);
  EXPECT_EQ(LocalLock(l), l);  // fixed: the handle is the pointer
  EXPECT_EQ(LocalFree(l), nullptr);
}

TEST(Locale, DefaultsAreUnitedStatesEnglish) {
  // The registration of component categories records its texts under it.
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  // Both calls are held to a fixed value, so the result must not follow the host's language
  // settings.
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
}

// The shared helpers of the core: checked assumptions, the UTF-8/UTF-16
// conversion with its two ways of treating ill-formed input, and the lexical
// path normaliser.
#include <win/assert.h>
#include <win/file.h>
#include <win/utf.h>

#include <gtest/gtest.h>

#include <string>

#ifndef NDEBUG
// Compiled only where NDEBUG is not defined, because the test needs a build in which the macro
// still checks.
TEST(AssertDeathTest, ReportsWhereWhatAndWhy) {
  // The threadsafe style runs the binary again for the dying child instead of only forking, so
  // threads alive in this process cannot upset it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int held = 1;
  NV_ASSERT(held == 1, "never fires");
  // The pattern is matched against what the child writes to stderr, so the condition must appear
  // as its source text and the line number may be any digits.
  EXPECT_DEATH(NV_ASSERT(held == 0, "the pointer must be empty"),
               "helpers_test\\.cpp:[0-9]+: assertion failed: held == 0 \\(the pointer must be empty\\)");
}
#endif

// Under kReplace a cut-off but valid start gives one U+FFFD (E2 82), while bytes that can start
// nothing valid give one each: E0 cannot be followed by 80, so E0 80 AF gives three. Under kLatin1
// each ill-formed byte becomes the code point of its own value, and well-formed sequences still
// decode.
TEST(Utf, Utf8ToUtf16UnderBothPolicies) {
  using nv::utf::Invalid;
  struct Case {
    const char* name;
    // A std::string carries its length, so the row with a NUL inside keeps all three of its bytes.
    std::string in;
    Invalid policy;
    std::u16string out;
  };
  const Case cases[] = {
      {"well-formed", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", Invalid::kReplace, u"A\u00E9\u20AC\U0001F600"},
      {"well-formed, latin-1", "A\xC3\xA9\xF0\x9F\x98\x80", Invalid::kLatin1, u"A\u00E9\U0001F600"},
      {"NUL inside", std::string("a\0b", 3), Invalid::kReplace, std::u16string(u"a\0b", 3)},
      {"truncated at the end", "x\xE2\x82", Invalid::kReplace, u"x\uFFFD"},
      {"truncated before ASCII", "\xE2\x82" "A", Invalid::kReplace, u"\uFFFDA"},
      {"lone continuation", "\x80\xBF", Invalid::kReplace, u"\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", Invalid::kReplace, u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", Invalid::kReplace, u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", Invalid::kReplace, u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Invalid::kReplace, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"largest value", "\xF4\x8F\xBF\xBF", Invalid::kReplace, u"\U0010FFFF"},
      {"8-bit text keeps its bytes", "\xE9t\xE9", Invalid::kLatin1, u"\u00E9t\u00E9"},
      {"truncated, latin-1", "\xE2\x82", Invalid::kLatin1, u"\u00E2\u0082"},
      {"encoded surrogate, latin-1", "\xED\xA0\x80", Invalid::kLatin1, u"\u00ED\u00A0\u0080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nv::utf::Utf8ToUtf16(c.in, c.policy), c.out);
    // The code point form agrees with the UTF-16 one.
    std::u32string cps = nv::utf::Utf8ToUtf32(c.in, c.policy);
    std::u16string again;
    for (char32_t cp : cps) nv::utf::AppendUtf16(again, cp);
    EXPECT_EQ(again, c.out);
  }
}

// D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. In the last row the first high is
// replaced alone and the second must stay available to pair with the low.
TEST(Utf, Utf16ToUtf8ReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {"pair", u"A\U0001F600", "A\xF0\x9F\x98\x80"},
      {"high at the end", std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},
      {"high before a non-surrogate", std::u16string(1, char16_t(0xD83D)) + u"b", "\xEF\xBF\xBD" "b"},
      {"low alone", std::u16string(1, char16_t(0xDE00)) + u"c", "\xEF\xBF\xBD" "c"},
      {"two highs then a low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nv::utf::Utf16ToUtf8(c.in), c.out);
  }
  // Values that are no characters encode as U+FFFD rather than as bytes no
  // decoder accepts.
  std::string s;
  nv::utf::AppendUtf8(s, 0xD800);
  nv::utf::AppendUtf8(s, 0x110000);
  EXPECT_EQ(s, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A rooted path ignores the base and an empty one yields it. From /a/b two ".." reach the root and
// further ones stay there; "..x" is an ordinary name.
TEST(Paths, LexicalAbsolute) {
  struct Case {
    const char* path;
    const char* base;
    const char* out;
  };
  const Case cases[] = {
      {"/a/b/c", "/ignored", "/a/b/c"},
      {"c/d", "/a/b", "/a/b/c/d"},
      {"", "/a/b", "/a/b"},
      {"./c/./d/", "/a", "/a/c/d"},
      {"//a///b", "/", "/a/b"},
      {"../c", "/a/b", "/a/c"},
      {"../../../..", "/a/b", "/"},
      {"/a/../..", "/x", "/"},
      {"c/..", "/", "/"},
      {"..x/.y", "/a", "/a/..x/.y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " from " + c.base);
    EXPECT_EQ(nv::LexicalAbsolute(c.path, c.base), c.out);
  }
}

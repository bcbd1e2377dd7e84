// CString operations.
#include "mfc_test_support.h"

#include <functional>

// Compares CString results with literal values in four independent tests that share no state.
// Operations whose outcome is a string sit in a table of closures, each returning its result by
// value, and one loop runs them. Searches and comparisons are checked through their numeric
// results. Tokenizing and buffer access depend on call order: each step works on the position,
// length or contents left by the step before.
TEST(CString, OperationsTable) {
  struct Case {
    const char* name;
    // The closure runs only when the loop calls it, under that row's trace. Closures that capture
    // by reference read s, so s must outlive the table.
    std::function<CString()> op;
    const char* expected;
  };
  // Twelve characters, W at index 7. Mid(10, 0x7FFFFFFF) therefore has two left to return, and
  // computing start plus count in a 32-bit int would overflow.
  const CString s("Hello, World");
  // Methods that edit in place work on a local t, and the closure returns t, not the call's own
  // result. In "Replace grows from itself" the replacement text is the string being rewritten: "a"
  // becomes "ab", the old "b" follows, giving "abb".
  const Case cases[] = {
      {"Mid", [&] { return s.Mid(7); }, "World"},
      {"Mid count", [&] { return s.Mid(0, 5); }, "Hello"},
      {"Mid past end", [&] { return s.Mid(20, 3); }, ""},
      {"Mid negative", [&] { return s.Mid(-3, 2); }, "He"},
      {"Mid huge count", [&] { return s.Mid(10, 0x7FFFFFFF); }, "ld"},
      {"Left", [&] { return s.Left(3); }, "Hel"},
      {"Left too long", [&] { return s.Left(99); }, "Hello, World"},
      {"Left negative", [&] { return s.Left(-1); }, ""},
      {"Right", [&] { return s.Right(5); }, "World"},
      {"SpanIncluding", [] { return CString("1234abc").SpanIncluding("0123456789"); }, "1234"},
      {"SpanExcluding", [] { return CString("key=value").SpanExcluding("=;"); }, "key"},
      {"MakeUpper ASCII only", [] { return CString("ab\xC3\xA9z").MakeUpper(); }, "AB\xC3\xA9Z"},
      {"MakeLower", [] { return CString("MiXeD").MakeLower(); }, "mixed"},
      {"MakeReverse", [] { return CString("abc").MakeReverse(); }, "cba"},
      {"Trim", [] { return CString(" \t x y \r\n").Trim(); }, "x y"},
      {"TrimLeft char", [] { return CString("xxaxx").TrimLeft('x'); }, "axx"},
      {"TrimRight set", [] { return CString("a.;.;").TrimRight(".;"); }, "a"},
      {"Trim set", [] { return CString("--a-b--").Trim("-"); }, "a-b"},
      {"Replace string", [] { CString t("a.b.c"); t.Replace(".", "::"); return t; }, "a::b::c"},
      {"Replace grows from itself", [] { CString t("ab"); t.Replace("a", t); return t; }, "abb"},
      {"Replace char", [] { CString t("a.b.c"); t.Replace('.', '/'); return t; }, "a/b/c"},
      {"Remove", [] { CString t("a b c"); t.Remove(' '); return t; }, "abc"},
      {"Insert char", [] { CString t("ac"); t.Insert(1, 'b'); return t; }, "abc"},
      {"Insert past end", [] { CString t("ab"); t.Insert(10, "cd"); return t; }, "abcd"},
      {"Delete", [] { CString t("abcdef"); t.Delete(1, 2); return t; }, "adef"},
      {"Delete past end", [] { CString t("abc"); t.Delete(2, 10); return t; }, "ab"},
      {"Format", [] { CString t; t.Format("%d-%s-%05.1f-%X", 42, "x", 3.14159, 255); return t; }, "42-x-003.1-FF"},
      {"AppendFormat", [] { CString t("n="); t.AppendFormat("%u", 7u); return t; }, "n=7"},
      {"Format long", [] { CString t; t.Format("%s", std::string(5000, 'q').c_str()); return t.Right(2); }, "qq"},
      {"operator+", [&] { return "<" + s.Left(1) + '>' + CString("!"); }, "<H>!"},
      {"wide to UTF-8", [] { return CString(u"\u00e9\u20ac"); }, "\xC3\xA9\xE2\x82\xAC"},
      {"repeat", [] { return CString('-', 3); }, "---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.op(), c.expected);
  }
}

TEST(CString, SearchingAndComparing) {
  CString s("abcabc");
  EXPECT_EQ(s.Find('c'), 2);
  // The search starts at index 3, but the result still counts from the start of the string.
  EXPECT_EQ(s.Find('c', 3), 5);
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(s.Find('a', 100), -1);
  EXPECT_EQ(s.ReverseFind('a'), 3);
  EXPECT_EQ(s.FindOneOf("xyc"), 2);
  EXPECT_EQ(s.FindOneOf(""), -1);

  EXPECT_EQ(CString("abc").Compare("abd"), -1);
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_EQ(CString("b").Compare("abc"), 1);
  EXPECT_EQ(CString("HeLLo").CompareNoCase("hello"), 0);
  // Ignoring case puts a before B; plain byte order would reverse them, as B is 0x42 and a is
  // 0x61.
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE("y" != CString("x"));
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString() == nullptr);
}

TEST(CString, TokenizeWalksAllTokens) {
  CString s("  a,b;;c  ");
  int pos = 0;
  std::vector<std::string> tokens;
  // Tokenize moves pos past each token and sets it to -1 when none is left, so the loop tests pos,
  // not the token. Runs such as ";;" yield no empty token.
  for (CString t = s.Tokenize(" ,;", pos); pos != -1; t = s.Tokenize(" ,;", pos)) tokens.emplace_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
  int neg = -5;
  EXPECT_TRUE(s.Tokenize(",", neg).IsEmpty());
  EXPECT_EQ(neg, -1);
}

TEST(CString, BufferAccess) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  std::strcpy(p, "longer text");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "longer text");
  // This sets the length to three at once, leaving "lon", so the write below needs no
  // ReleaseBuffer.
  p = s.GetBufferSetLength(3);
  p[0] = 'L';
  EXPECT_EQ(s, "Lon");
  s.GetBuffer(0);
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, "L");
  EXPECT_EQ(s.GetAt(0), 'L');
  s.SetAt(0, 'M');
  EXPECT_EQ(s[0], 'M');
  bool threw = false;
  try {
    s.GetAt(5);
  } catch (CInvalidArgException* e) {
    // The exception arrives by pointer, and the handler that ends it must release it with Delete.
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_FALSE(s.LoadString(1));  // no resources yet
  // A failed load must leave the old contents in place.
  EXPECT_EQ(s, "M");
}

/*
 * Holds the script language's token table and the text helpers for matching against it. An entry
 * ties a token, either plain text or a pattern with "%[...]" sets, to a command id, match flags
 * and argument rules. ScanPattern interprets such patterns and collects what the sets matched,
 * using CharSet for each set. EqualsNoCase and NoCaseLess share one ASCII folding, so equality and
 * ordering of names agree.
 */
#include "script/ScriptCommandTable.h"

#include <cctype>

namespace dravelx {

namespace {
constexpr UINT N = kArgNumber, T = kArgText, A = kArgAny, V = kArgVariable;
// An entry's flags: how its token is matched and the class of the token.
constexpr UINT Flags(ScriptMatchKind match, ScriptTokenClass cls) { return UINT{match} | UINT{cls}; }
}  // namespace

// The two numbers bound the argument count, and the braces give the kind of each possible
// argument: Mid takes 2 or 3, of kinds A, N, N. Keep the upper bound equal to the length of that
// list. Aliases such as Inc and Add share a command id. The closing entry is told apart by its
// null token, not by kCmdNone, which the decimal entry also uses.
const ScriptCommandEntry ScriptCommandTable[] = {
    {kCmdComment, Flags(kMatchComment, kClassBlockComment), "{", 0, 0, {}},
    {kCmdComment, Flags(kMatchComment, kClassBlockComment), "/*", 0, 0, {}},
    {kCmdComment, Flags(kMatchComment, kClassLineComment), "//", 0, 0, {}},
    {kCmdComment, Flags(kMatchComment, kClassLineComment), "'", 0, 0, {}},
    {kCmdComment, Flags(kMatchComment, kClassLineComment), "#", 0, 0, {}},
    {kCmdRand, kClassCommand, "Rand", 0, 2, {N, N}},
    {kCmdPurge, kClassCommand, "Purge", 0, 0, {}},
    {kCmdSendFile, kClassCommand, "SendFile", 1, 1, {T}},
    {kCmdPrompt, Flags(kMatchText, kClassPrompt), "?%[^ \t\r\n]", 0, 0, {}},
    {kCmdPrompt, kClassPrompt, "?", 0, 2, {A, T}},
    {kCmdPrompt, kClassPrompt, "Get", 0, 2, {A, T}},
    {kCmdSet, kClassCommand, "Set", 1, 2, {V, A}},
    {kCmdVal, kClassCommand, "Val", 1, 2, {V, N}},
    {kCmdClear, kClassCommand, "Clear", 1, 1, {V}},
    {kCmdFail, kClassCommand, "Fail", 0, 1, {T}},
    {kCmdClearFail, kClassCommand, "ClearFail", 0, 0, {}},
    {kCmdWaitForAny, kClassCommand, "WaitForAny", 1, 3, {N, N, V}},
    {kCmdWaitForData, kClassCommand, "WaitForData", 1, 3, {A, N, V}},
    {kCmdDelay, kClassCommand, "Delay", 0, 1, {N}},
    {kCmdSizeOf, kClassCommand, "SizeOf", 1, 1, {A}},
    {kCmdAdd, kClassCommand, "Inc", 1, 2, {V, N}},
    {kCmdAdd, kClassCommand, "Add", 1, 2, {V, N}},
    {kCmdSub, kClassCommand, "Dec", 1, 2, {V, N}},
    {kCmdSub, kClassCommand, "Sub", 1, 2, {V, N}},
    {kCmdMul, kClassCommand, "Mul", 2, 2, {V, N}},
    {kCmdDiv, kClassCommand, "Div", 2, 2, {V, N}},
    {kCmdMod, kClassCommand, "Mod", 2, 2, {V, N}},
    {kCmdHex, kClassCommand, "Hex", 1, 2, {V, N}},
    {kCmdStr2Hex, kClassCommand, "Str2Hex", 1, 1, {V}},
    {kCmdHex2Str, kClassCommand, "Hex2Str", 1, 1, {V}},
    {kCmdReverse, kClassCommand, "Reverse", 1, 1, {V}},
    {kCmdStr, kClassCommand, "Str", 1, 1, {N}},
    {kCmdMsgBox, kClassCommand, "MsgBox", 0, 2, {T, T}},
    {kCmdSetConnection, kClassCommand, "SetConnection", 1, 1, {V}},
    {kCmdIf, kClassBlockOpen, "If", 1, 2, {A, A}},
    {kCmdIfNot, kClassBlockOpen, "IfNot", 1, 2, {A, A}},
    {kCmdIfFailed, kClassBlockOpen, "IfFailed", 0, 0, {}},
    {kCmdIfNotFailed, kClassBlockOpen, "IfNotFailed", 0, 0, {}},
    {kCmdEnd, kClassBlockEnd, "End", 0, 0, {}},
    {kCmdElse, kClassBlockElse, "Else", 0, 0, {}},
    {kCmdLoop, kClassBlockOpen, "Loop", 0, 1, {N}},
    {kCmdBreak, kClassCommand, "Break", 0, 0, {}},
    {kCmdStop, kClassCommand, "Stop", 0, 0, {}},
    {kCmdReturn, kClassCommand, "Return", 0, 1, {A}},
    {kCmdMid, kClassCommand, "Mid", 2, 3, {A, N, N}},
    {kCmdPlaceholder, Flags(kMatchText, kClassCommand), "&%[^ \t\r\n]", 0, 0, {}},
    {kCmdPlaceholder, kClassCommand, "&", 0, 0, {}},
    {kCmdHexNumber, Flags(kMatchNumbered, kClassHex), "$%[0-9a-fA-F]", 0, 0, {}},
    {kCmdHexNumber, Flags(kMatchNumbered, kClassHex), "0x%[0-9a-fA-F]", 0, 0, {}},
    {kCmdQuotedText, Flags(kMatchText, kClassText), "\"%[^\"]", 0, 0, {}},
    {kCmdNone, Flags(kMatchNumbered, kClassDecimal), "%[0-9]", 0, 0, {}},
    {kCmdParameter, Flags(kMatchNumbered, kClassCommand), "%%%[0-9]", 0, 0, {}},
    {kCmdNone, 0, nullptr, 0, 0, {}},
};

// These two entries have no token text, and a null token closes the table, so they stand outside
// it.
const ScriptCommandEntry kLibraryCallEntry = {kCmdLibraryCall, kClassLibraryCall, nullptr, 0, 9, {A, A, A, A, A, A, A, A, A}};
const ScriptCommandEntry kVariableValueEntry = {kCmdNone, kClassVariable, nullptr, 0, 0, {}};

namespace {

// One "%[...]" set: the characters between the brackets, with ranges and an
// optional leading "^". A "]" right after "[" or "[^" belongs to the set.
struct CharSet {
  bool negate = false;
  bool member[256] = {};

  // Parses from pattern[i] (just after "%["); returns the index after "]",
  // or npos when the set is unterminated.
  size_t Parse(std::string_view p, size_t i) {
    // A "^" negates only in first place; later it is an ordinary member.
    if (i < p.size() && p[i] == '^') {
      negate = true;
      ++i;
    }
    size_t first = i;
    // Comparing with first lets a leading "]" join the set instead of closing it.
    while (i < p.size() && (p[i] != ']' || i == first)) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      // A "-" just before the closing "]" is no range and is added as itself.
      if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
        unsigned char hi = static_cast<unsigned char>(p[i + 2]);
        // The counter is wider than a byte so that a range ending at 255 terminates. A reversed
        // range adds nothing.
        for (unsigned v = c; v <= hi; ++v) member[v] = true;
        i += 3;
      } else {
        member[c] = true;
        ++i;
      }
    }
    if (i >= p.size()) return std::string_view::npos;
    return i + 1;
  }
  // Negation is applied here rather than in the table: for "%[^ ]" only the space is marked, and
  // Has is true for every other byte.
  bool Has(char ch) const { return member[static_cast<unsigned char>(ch)] != negate; }
};

}  // namespace

// Returns how many sets matched, not whether the whole pattern did: "0x%[0-9a-fA-F]" on "0x1Fg"
// returns 1 with "1F" captured, and on "12" it stops at the "x" and returns 0. A pattern without
// sets therefore returns 0 even when it matches. Text left over in s is ignored, literals are
// case-sensitive, and captures are appended without clearing the vector.
int ScanPattern(std::string_view p, std::string_view s, std::vector<std::string>* captures) {
  int count = 0;
  size_t i = 0, j = 0;
  while (i < p.size()) {
    char c = p[i];
    // White space in the pattern matches any run of it in the text, including none.
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      ++i;
      continue;
    }
    // "%%" stands for one literal percent sign, so "%%%[0-9]" on "%12" takes the sign first and
    // then captures "12".
    if (c == '%' && i + 1 < p.size() && p[i + 1] == '%') {
      if (j >= s.size() || s[j] != '%') break;
      ++j;
      i += 2;
      continue;
    }
    if (c == '%' && i + 1 < p.size() && p[i + 1] == '[') {
      CharSet set;
      size_t next = set.Parse(p, i + 2);
      if (next == std::string_view::npos) break;
      size_t start = j;
      while (j < s.size() && set.Has(s[j])) ++j;
      if (j == start) break;  // a set must take at least one character
      if (captures) captures->emplace_back(s.substr(start, j - start));
      ++count;
      i = next;
      continue;
    }
    // A "%" followed by neither "%" nor "[" also ends up here and is compared literally.
    if (j >= s.size() || s[j] != c) break;
    ++i;
    ++j;
  }
  return count;
}

namespace {
// Names fold ASCII only, whatever the C library's locale says.
inline int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
}  // namespace

// Bytes above ASCII must match exactly, since folding leaves them alone.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Orders by the first differing folded byte, then by length, so "add" comes before "Added". "Add"
// and "ADD" are equivalent, which makes them the same key in an ordered container using this
// comparison.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = FoldAscii(static_cast<unsigned char>(a[i]));
    int y = FoldAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace dravelx

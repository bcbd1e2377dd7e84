#include "script/ScriptCommandTable.h"

#include <cctype>

namespace dravelx {

namespace {
constexpr UINT N = kArgNumber, T = kArgText, A = kArgAny, V = kArgVariable;
}

const ScriptCommandEntry ScriptCommandTable[] = {
    {27, 0x018B, "{", 0, 0, {}},
    {27, 0x018B, "/*", 0, 0, {}},
    {27, 0x018A, "//", 0, 0, {}},
    {27, 0x018A, "'", 0, 0, {}},
    {27, 0x018A, "#", 0, 0, {}},
    {3, 0x0084, "Rand", 0, 2, {N, N}},
    {31, 0x0084, "Purge", 0, 0, {}},
    {4, 0x0084, "SendFile", 1, 1, {T}},
    {5, 0x0489, "?%[^ \t\r\n]", 0, 0, {}},
    {5, 0x0089, "?", 0, 2, {A, T}},
    {5, 0x0089, "Get", 0, 2, {A, T}},
    {6, 0x0084, "Set", 1, 2, {V, A}},
    {7, 0x0084, "Val", 1, 2, {V, N}},
    {8, 0x0084, "Clear", 1, 1, {V}},
    {9, 0x0084, "Fail", 0, 1, {T}},
    {10, 0x0084, "ClearFail", 0, 0, {}},
    {11, 0x0084, "WaitForAny", 1, 3, {N, N, V}},
    {12, 0x0084, "WaitForData", 1, 3, {A, N, V}},
    {29, 0x0084, "Delay", 0, 1, {N}},
    {38, 0x0084, "SizeOf", 1, 1, {A}},
    {32, 0x0084, "Inc", 1, 2, {V, N}},
    {32, 0x0084, "Add", 1, 2, {V, N}},
    {33, 0x0084, "Dec", 1, 2, {V, N}},
    {33, 0x0084, "Sub", 1, 2, {V, N}},
    {34, 0x0084, "Mul", 2, 2, {V, N}},
    {35, 0x0084, "Div", 2, 2, {V, N}},
    {36, 0x0084, "Mod", 2, 2, {V, N}},
    {37, 0x0084, "Hex", 1, 2, {V, N}},
    {45, 0x0084, "Str2Hex", 1, 1, {V}},
    {46, 0x0084, "Hex2Str", 1, 1, {V}},
    {47, 0x0084, "Reverse", 1, 1, {V}},
    {40, 0x0084, "Str", 1, 1, {N}},
    {39, 0x0084, "MsgBox", 0, 2, {T, T}},
    {48, 0x0084, "SetConnection", 1, 1, {V}},
    {14, 0x0085, "If", 1, 2, {A, A}},
    {15, 0x0085, "IfNot", 1, 2, {A, A}},
    {16, 0x0085, "IfFailed", 0, 0, {}},
    {17, 0x0085, "IfNotFailed", 0, 0, {}},
    {18, 0x0086, "End", 0, 0, {}},
    {19, 0x0087, "Else", 0, 0, {}},
    {23, 0x0085, "Loop", 0, 1, {N}},
    {24, 0x0084, "Break", 0, 0, {}},
    {25, 0x0084, "Stop", 0, 0, {}},
    {30, 0x0084, "Return", 0, 1, {A}},
    {42, 0x0084, "Mid", 2, 3, {A, N, N}},
    {41, 0x0484, "&%[^ \t\r\n]", 0, 0, {}},
    {41, 0x0084, "&", 0, 0, {}},
    {1, 0x0242, "$%[0-9a-fA-F]", 0, 0, {}},
    {1, 0x0242, "0x%[0-9a-fA-F]", 0, 0, {}},
    {2, 0x0443, "\"%[^\"]", 0, 0, {}},
    {0, 0x0241, "%[0-9]", 0, 0, {}},
    {28, 0x0284, "%%%[0-9]", 0, 0, {}},
    {0, 0, nullptr, 0, 0, {}},
};

const ScriptCommandEntry kLibraryCallEntry = {44, 0x0088, nullptr, 0, 9, {A, A, A, A, A, A, A, A, A}};
const ScriptCommandEntry kVariableValueEntry = {0, 0x004E, nullptr, 0, 0, {}};

namespace {

// One "%[...]" set: the characters between the brackets, with ranges and an
// optional leading "^". A "]" right after "[" or "[^" belongs to the set.
struct CharSet {
  bool negate = false;
  bool member[256] = {};

  // Parses from pattern[i] (just after "%["); returns the index after "]",
  // or npos when the set is unterminated.
  size_t Parse(std::string_view p, size_t i) {
    if (i < p.size() && p[i] == '^') {
      negate = true;
      ++i;
    }
    size_t first = i;
    while (i < p.size() && (p[i] != ']' || i == first)) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
        unsigned char hi = static_cast<unsigned char>(p[i + 2]);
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
  bool Has(char ch) const { return member[static_cast<unsigned char>(ch)] != negate; }
};

}  // namespace

int ScanPattern(std::string_view p, std::string_view s, std::vector<std::string>* captures) {
  int count = 0;
  size_t i = 0, j = 0;
  while (i < p.size()) {
    char c = p[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      ++i;
      continue;
    }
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

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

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

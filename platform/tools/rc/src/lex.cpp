// Tokens of resource scripts and of the headers they include.
#include <cctype>
#include <cstdio>

#include <win/assert.h>
#include <win/utf.h>

#include "common.h"

namespace nv::rc {

int Sources::Add(const std::string& path) {
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) return static_cast<int>(i);
  paths.push_back(path);
  return static_cast<int>(paths.size() - 1);
}

std::string Sources::Describe(Location at) const {
  if (at.file < 0 || at.file >= static_cast<int>(paths.size())) return "nvrc";
  return paths[static_cast<size_t>(at.file)] + ":" + std::to_string(at.line);
}

std::u16string Utf8ToUtf16(const std::string& s) { return nv::utf::Utf8ToUtf16(s); }

std::string Utf16ToUtf8(const std::u16string& s) { return nv::utf::Utf16ToUtf8(s); }

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One escape after the backslash at s[i]; appends UTF-16 units of the escape
// (or the backslash and the character when it is no escape: single
// backslashes in paths stay as written). Returns the index after it.
size_t Escape(const std::string& s, size_t i, bool wide, std::u16string& out) {
  char c = i + 1 < s.size() ? s[i + 1] : '\0';
  switch (c) {
    case 'n': out += u'\n'; return i + 2;
    case 'r': out += u'\r'; return i + 2;
    case 't': out += u'\t'; return i + 2;
    case 'a': out += char16_t(0x08); return i + 2;  // right-aligns the rest of a menu item's text
    case 'b': out += char16_t(0x08); return i + 2;
    case 'f': out += char16_t(0x0C); return i + 2;
    case 'v': out += char16_t(0x0B); return i + 2;
    case '\\': out += u'\\'; return i + 2;
    case '"': out += u'"'; return i + 2;
    case '\'': out += u'\''; return i + 2;
    case '?': out += u'?'; return i + 2;
    case 'x':
    case 'X': {
      size_t j = i + 2, max = wide ? 4 : 2;
      uint32_t v = 0;
      while (j < s.size() && j - (i + 2) < max && HexValue(s[j]) >= 0) v = v * 16 + static_cast<uint32_t>(HexValue(s[j++]));
      if (j == i + 2) break;
      out += static_cast<char16_t>(v);
      return j;
    }
    default:
      if (c >= '0' && c <= '7') {
        size_t j = i + 1;
        uint32_t v = 0;
        while (j < s.size() && j - (i + 1) < 3 && s[j] >= '0' && s[j] <= '7') v = v * 8 + static_cast<uint32_t>(s[j++] - '0');
        out += static_cast<char16_t>(v);
        return j;
      }
      break;
  }
  out += u'\\';
  return i + 1;
}

// Each step below reads one token that starts at line[i] into t (whose
// place is set) and returns the index after it.

// A string: "text" or L"text", "" a quote inside it, escapes after a backslash.
size_t LexString(const std::string& line, size_t i, bool wide, Token& t) {
  const size_t n = line.size();
  NV_ASSERT(i < n && (line[i] == '"' || (wide && line[i] == 'L')), "a string starts here");
  t.kind = Tok::String;
  t.wide = wide;
  i += wide ? 2 : 1;
  std::string run;  // plain UTF-8 bytes between escapes
  bool closed = false;
  while (i < n) {
    char d = line[i];
    if (d == '"') {
      if (i + 1 < n && line[i + 1] == '"') {  // "" is a quote inside the text
        run += '"';
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    if (d == '\\') {
      t.str += Utf8ToUtf16(run);
      t.narrow += run;
      run.clear();
      size_t before = t.str.size();
      i = Escape(line, i, wide, t.str);
      for (size_t k = before; k < t.str.size(); ++k) t.narrow += static_cast<char>(t.str[k] & 0xFF);
      continue;
    }
    run += d;
    ++i;
  }
  if (!closed) throw Error(t.at, "unterminated string");
  t.str += Utf8ToUtf16(run);
  t.narrow += run;
  return i;
}

size_t LexIdent(const std::string& line, size_t i, Token& t) {
  NV_ASSERT(i < line.size() && IsIdentStart(line[i]), "a name starts here");
  size_t j = i;
  while (j < line.size() && IsIdentChar(line[j])) ++j;
  t.kind = Tok::Ident;
  t.text = line.substr(i, j - i);
  return j;
}

// A number: hexadecimal after 0x, octal after a 0, else decimal, with any
// L and U suffixes; at most 32 bits.
size_t LexNumber(const std::string& line, size_t i, Token& t) {
  const size_t n = line.size();
  NV_ASSERT(i < n && std::isdigit(static_cast<unsigned char>(line[i])), "a number starts here");
  const char c = line[i];
  size_t j = i;
  uint64_t v = 0;
  bool overflow = false;
  if (c == '0' && j + 1 < n && (line[j + 1] == 'x' || line[j + 1] == 'X')) {
    j += 2;
    size_t start = j;
    while (j < n && HexValue(line[j]) >= 0) {
      v = v * 16 + static_cast<uint64_t>(HexValue(line[j++]));
      overflow = overflow || v > 0xFFFFFFFFull;
    }
    if (j == start) throw Error(t.at, "bad number '" + line.substr(i, j - i) + "'");
  } else if (c == '0') {
    while (j < n && line[j] >= '0' && line[j] <= '9') {
      if (line[j] > '7') throw Error(t.at, "bad octal number");
      v = v * 8 + static_cast<uint64_t>(line[j++] - '0');
      overflow = overflow || v > 0xFFFFFFFFull;
    }
  } else {
    while (j < n && std::isdigit(static_cast<unsigned char>(line[j]))) {
      v = v * 10 + static_cast<uint64_t>(line[j++] - '0');
      overflow = overflow || v > 0xFFFFFFFFull;
    }
  }
  while (j < n && (line[j] == 'L' || line[j] == 'l' || line[j] == 'U' || line[j] == 'u')) {
    if (line[j] == 'L' || line[j] == 'l') t.isLong = true;
    ++j;
  }
  if (j < n && IsIdentChar(line[j])) throw Error(t.at, "bad number '" + line.substr(i, j + 1 - i) + "'");
  if (overflow) throw Error(t.at, "number out of range '" + line.substr(i, j - i) + "'");
  t.kind = Tok::Number;
  t.value = static_cast<uint32_t>(v);
  t.text = line.substr(i, j - i);
  return j;
}

// A character constant ('x' or an escape), a number of its UTF-16 unit.
size_t LexCharacter(const std::string& line, size_t i, Token& t) {
  const size_t n = line.size();
  NV_ASSERT(i < n && line[i] == '\'', "a character constant starts here");
  std::u16string ch;
  size_t j = i + 1;
  if (j < n && line[j] == '\\') {
    j = Escape(line, j, true, ch);
  } else {
    size_t k = j;
    while (k < n && line[k] != '\'') ++k;
    ch = Utf8ToUtf16(line.substr(j, k - j));
    j = k;
  }
  if (j >= n || line[j] != '\'' || ch.size() != 1) throw Error(t.at, "bad character constant");
  t.kind = Tok::Number;
  t.value = ch[0];
  t.text = line.substr(i, j + 1 - i);
  return j + 1;
}

// A punctuator of one or two characters; a control or non-ASCII byte
// outside a string is an error.
size_t LexPunct(const std::string& line, size_t i, Token& t) {
  const size_t n = line.size();
  NV_ASSERT(i < n, "a character is left");
  const char c = line[i];
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
    throw Error(t.at, std::string("stray character ") + hex + " outside a string");
  }
  static const char* const kTwo[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "##"};
  t.kind = Tok::Punct;
  size_t length = 1;
  for (const char* two : kTwo) {
    if (i + 1 < n && line[i] == two[0] && line[i + 1] == two[1]) {
      length = 2;
      break;
    }
  }
  t.text = line.substr(i, length);
  return i + length;
}

}  // namespace

void Lex(const std::string& line, Location at, std::vector<Token>& out) {
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    Token t;
    t.at = at;
    bool wide = c == 'L' && i + 1 < n && line[i + 1] == '"';
    if (c == '"' || wide) i = LexString(line, i, wide, t);
    else if (IsIdentStart(c)) i = LexIdent(line, i, t);
    else if (std::isdigit(static_cast<unsigned char>(c))) i = LexNumber(line, i, t);
    else if (c == '\'') i = LexCharacter(line, i, t);
    else i = LexPunct(line, i, t);
    out.push_back(std::move(t));
  }
}

}  // namespace nv::rc

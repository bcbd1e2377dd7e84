// nvrc: the resource compiler. Shared pieces: source positions and errors,
// tokens, and the little-endian byte buffer the binary forms are built in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace nv::rc {

// A position in the sources; file indexes Sources::paths.
struct Location {
  int file = -1;
  int line = 0;
};

// The first error ends the run; main prints it as "file:line: error: text".
class Error : public std::runtime_error {
 public:
  Error(Location at, const std::string& message) : std::runtime_error(message), where(at) {}
  Location where;
};

// Every file the run has read (scripts, headers, pictures), for messages and
// for the dependency file.
struct Sources {
  std::vector<std::string> paths;
  int Add(const std::string& path);
  std::string Describe(Location at) const;  // "file:line"
};

enum class Tok { Ident, Number, String, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;      // identifier or punctuator
  uint32_t value = 0;    // number
  bool isLong = false;   // number written with an L suffix
  std::u16string str;    // string literal, escapes applied
  std::string narrow;    // the same as bytes: UTF-8 text, escapes as single bytes
  bool wide = false;     // L"..."
  Location at;
  // A macro name that came out of this token's own expansion; never expanded again.
  bool noExpand = false;
};

// Splits one logical line (comments already removed) into tokens.
void Lex(const std::string& line, Location at, std::vector<Token>& out);

// UTF-8 <-> UTF-16. Bad input becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

// Little-endian bytes of a binary resource.
class Bytes {
 public:
  void U8(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // A zero-terminated UTF-16 string.
  void Str(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    U16(0);
  }
  void Raw(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
  // Pads to a multiple of four bytes from the start of the resource.
  void Align4() {
    while (data.size() % 4) U8(0);
  }
  void Put16(size_t at, uint32_t v) {
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  size_t size() const { return data.size(); }
  std::vector<uint8_t> data;
};

// Pictures, as resources keep them (see images.cpp). The message of a thrown
// std::runtime_error describes what is wrong with the file.
std::vector<uint8_t> BitmapResource(const std::vector<uint8_t>& file);
std::vector<uint8_t> IconResource(const std::vector<uint8_t>& file, bool cursor);

}  // namespace nv::rc

// How a program of this computer talks to a running Logger, for both ends: the
// client library that programs load, and the Logger's intake window. The bytes
// are fixed: Loggers and clients of other builds meet on them.
//
// The intake is a hidden window of the class kLogIntakeClass. A program
// registers a port name by sending WM_LOGGER_REGISTER_PORT with a global atom
// of the name in lParam; the answer is the port id (0: not registered). Each
// event then goes as WM_COPYDATA whose dwData is kLogCopyDataEvent and whose
// data is one LogCopyDataRecord; the answer is nonzero when the Logger took it.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

constexpr const char* kLogIntakeClass = "PellionDebugWindow";
constexpr UINT WM_LOGGER_REGISTER_PORT = 0x0400 + 1;
constexpr ULONG_PTR kLogCopyDataEvent = 1;

// One event's record: kSize bytes, numbers little-endian, each text NUL-padded
// in its field (byte 3 is unused and 0).
struct LogCopyDataRecord {
  static constexpr size_t kSize = 506;
  static constexpr size_t kPortIdOffset = 0;
  static constexpr size_t kLevelOffset = 2;
  static constexpr size_t kTextOffset = 4;
  static constexpr size_t kTextSize = 240;
  static constexpr size_t kFileOffset = 244;
  static constexpr size_t kFileSize = 260;
  static constexpr size_t kLineOffset = 504;

  WORD portId = 0;
  BYTE level = 0;
  std::string text;
  std::string fileName;
  WORD line = 0;

  // Writes a record into out (kSize bytes). A text longer than its field less
  // one byte is cut, so that each text ends with a NUL.
  static void Write(BYTE* out, WORD portId, BYTE level, std::string_view text, std::string_view fileName,
                    WORD line) {
    std::memset(out, 0, kSize);
    PutWord(out + kPortIdOffset, portId);
    out[kLevelOffset] = level;
    PutText(out + kTextOffset, kTextSize, text);
    PutText(out + kFileOffset, kFileSize, fileName);
    PutWord(out + kLineOffset, line);
  }

  // Reads a record from the data of a message. A record shorter than kSize is
  // refused; each text ends at its NUL or at the end of its field.
  static bool Parse(const void* data, size_t size, LogCopyDataRecord& out) {
    if (data == nullptr || size < kSize) return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    out.portId = GetWord(p + kPortIdOffset);
    out.level = p[kLevelOffset];
    out.text = GetText(p + kTextOffset, kTextSize);
    out.fileName = GetText(p + kFileOffset, kFileSize);
    out.line = GetWord(p + kLineOffset);
    return true;
  }

 private:
  static void PutWord(BYTE* p, WORD value) {
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
  }
  static WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
  static void PutText(BYTE* field, size_t fieldSize, std::string_view text) {
    if (!text.empty()) std::memcpy(field, text.data(), text.size() < fieldSize ? text.size() : fieldSize - 1);
  }
  static std::string GetText(const BYTE* field, size_t fieldSize) {
    const void* nul = std::memchr(field, 0, fieldSize);
    const size_t n = nul ? static_cast<size_t>(static_cast<const BYTE*>(nul) - field) : fieldSize;
    return std::string(reinterpret_cast<const char*>(field), n);
  }
};

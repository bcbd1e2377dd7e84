/*
 * Turns logger messages, sender details and commands into byte frames and reads them back. Small
 * put and get helpers handle little-endian integers and NUL-terminated texts, and the builders and
 * parsers are strings of those calls in matching order, so a field added or moved on one side must
 * change on the other too. The readers share a position that moves forward only after a bounds
 * check succeeds. Sender details use length-prefixed texts instead of terminated ones, and their
 * reader accepts a frame that stops early.
 */
#include "logger/AsyncNetWire.h"

#include <cstring>

namespace {

void PutU32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Only the low 16 bits of v are written, so the caller has to keep the value within 0xFFFF.
void PutU16(std::vector<BYTE>& out, uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

void PutZ(std::vector<BYTE>& out, std::string_view s) {
  // A text with an embedded NUL would end early on the other side; the frame
  // carries what the reader would see.
  size_t n = s.find('\0');
  if (n == std::string_view::npos) n = s.size();
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  out.push_back(0);
}

bool GetU32(const BYTE* data, size_t size, size_t& pos, uint32_t& v) {
  // Testing pos first keeps the unsigned subtraction from wrapping to a huge remainder.
  if (pos > size || size - pos < 4) return false;
  v = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
      static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
  pos += 4;
  return true;
}

bool GetU16(const BYTE* data, size_t size, size_t& pos, uint32_t& v) {
  if (pos > size || size - pos < 2) return false;
  v = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8;
  pos += 2;
  return true;
}

// A NUL-terminated text that must end within the bytes.
bool GetZ(const BYTE* data, size_t size, size_t& pos, std::string& s) {
  // Even an empty text needs its terminator, so no bytes left means failure. On success pos lands
  // just past the NUL, at most at size.
  if (pos >= size) return false;
  const void* end = std::memchr(data + pos, 0, size - pos);
  if (!end) return false;
  size_t n = static_cast<size_t>(static_cast<const BYTE*>(end) - (data + pos));
  s.assign(reinterpret_cast<const char*>(data + pos), n);
  pos += n + 1;
  return true;
}

}  // namespace

// Folds only the ASCII letters, independent of locale; bytes from 0x80 up must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Splits at the first colon: "PC:-12" gives computer "PC" and instance -12, while "PC" alone gives
// instance 0 with hasInstance false. Text after the digits is ignored, and no digits at all also
// give 0.
void SplitSenderId(std::string_view id, std::string& computer, int& instance, bool& hasInstance) {
  size_t colon = id.find(':');
  hasInstance = colon != std::string_view::npos;
  computer.assign(id.substr(0, colon));
  instance = 0;
  if (!hasInstance) return;
  // Decimal digits after an optional sign, as the C library reads them; the
  // value saturates instead of overflowing on a hostile id.
  std::string_view rest = id.substr(colon + 1);
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
  long long v = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    v = v * 10 + (rest[i] - '0');
    // Clamping at each digit keeps the next multiplication by ten well inside long long, however
    // many digits follow.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  instance = static_cast<int>(negative ? -v : v);
}

std::vector<BYTE> BuildAsyncNetMessage(const AsyncNetMessage& m) {
  std::vector<BYTE> out;
  // The 9 is four bytes of sequence, three terminators and the two single bytes before the
  // payload.
  out.reserve(9 + m.senderId.size() + m.group.size() + m.subChannel.size() + m.payload.size());
  PutU32(out, m.sequence);
  PutZ(out, m.senderId);
  PutZ(out, m.group);
  PutZ(out, m.subChannel);
  out.push_back(m.targetInstance);
  out.push_back(m.type);
  // The payload carries no length of its own and runs to the end of the frame, so it has to stay
  // last.
  out.insert(out.end(), m.payload.begin(), m.payload.end());
  return out;
}

// The texts are read straight into out, so a false result can leave some of them already replaced.
// An empty payload is valid.
bool ParseAsyncNetMessage(const BYTE* data, size_t size, AsyncNetMessage& out) {
  if (!data) return false;
  size_t pos = 0;
  uint32_t seq = 0;
  if (!GetU32(data, size, pos, seq)) return false;
  if (!GetZ(data, size, pos, out.senderId) || !GetZ(data, size, pos, out.group) ||
      !GetZ(data, size, pos, out.subChannel))
    return false;
  if (size - pos < 2) return false;
  out.sequence = seq;
  out.targetInstance = data[pos];
  out.type = data[pos + 1];
  pos += 2;
  out.payload.assign(data + pos, data + size);
  return true;
}

// The length takes one, three or seven bytes: 5 is stored as 05, 300 as FF 2C 01. A length of
// exactly 0xFFFE takes the longest form, because the reader refuses that value in the 16-bit slot.
void AppendArchiveText(std::vector<BYTE>& out, std::string_view text) {
  size_t n = text.size();
  if (n < 0xFF) {
    out.push_back(static_cast<BYTE>(n));
  } else if (n < 0xFFFE) {
    out.push_back(0xFF);
    PutU16(out, static_cast<uint32_t>(n));
  } else {
    out.push_back(0xFF);
    PutU16(out, 0xFFFF);
    PutU32(out, static_cast<uint32_t>(n));
  }
  out.insert(out.end(), text.begin(), text.end());
}

// Works on a copy of the position, so a failed read leaves both pos and text as they were.
bool ReadArchiveText(const BYTE* data, size_t size, size_t& pos, std::string& text) {
  size_t p = pos;
  if (p >= size) return false;
  uint32_t n = data[p++];
  if (n == 0xFF) {
    if (!GetU16(data, size, p, n)) return false;
    // 0xFFFE marks a wide text, which no member writes.
    if (n == 0xFFFE) return false;
    if (n == 0xFFFF && !GetU32(data, size, p, n)) return false;
  }
  if (size - p < n) return false;
  text.assign(reinterpret_cast<const char*>(data + p), n);
  pos = p + n;
  return true;
}

std::vector<BYTE> BuildAsyncNetInfo(const AsyncNetInfo& info) {
  std::vector<BYTE> out;
  // This leading byte tells the reader that a program folder follows the user at the end.
  out.push_back(1);
  AppendArchiveText(out, info.group);
  AppendArchiveText(out, info.subChannel);
  AppendArchiveText(out, info.programFile);
  PutU32(out, info.programTime);
  AppendArchiveText(out, info.reserved);
  AppendArchiveText(out, info.system);
  AppendArchiveText(out, info.user);
  AppendArchiveText(out, info.programFolder);
  return out;
}

// Returns how many fields were read, counting the leading flag, so 9 means complete. A frame
// ending after the program time returns 5, and the later members keep their earlier values.
int ReadAsyncNetInfo(const BYTE* data, size_t size, AsyncNetInfo& info) {
  if (!data || size < 1) return 0;
  size_t pos = 0;
  bool hasFolder = data[pos++] != 0;
  int fields = 1;
  std::string* texts1[] = {&info.group, &info.subChannel, &info.programFile};
  for (std::string* t : texts1) {
    if (!ReadArchiveText(data, size, pos, *t)) return fields;
    ++fields;
  }
  uint32_t time = 0;
  if (!GetU32(data, size, pos, time)) return fields;
  info.programTime = time;
  ++fields;
  std::string* texts2[] = {&info.reserved, &info.system, &info.user};
  for (std::string* t : texts2) {
    if (!ReadArchiveText(data, size, pos, *t)) return fields;
    ++fields;
  }
  if (!hasFolder) {
    info.programFolder.clear();
    // The absent folder counts as read, so a frame without one also reaches 9.
    return fields + 1;
  }
  if (!ReadArchiveText(data, size, pos, info.programFolder)) return fields;
  return fields + 1;
}

std::vector<BYTE> BuildNetCmd(const NetCmd& cmd) {
  std::vector<BYTE> out;
  out.push_back(cmd.command);
  PutU32(out, static_cast<uint32_t>(cmd.a));
  PutU32(out, static_cast<uint32_t>(cmd.b));
  PutZ(out, cmd.s1);
  PutZ(out, cmd.s2);
  PutZ(out, cmd.s3);
  return out;
}

bool ParseNetCmd(const BYTE* data, size_t size, NetCmd& out) {
  // Nine bytes cover the command and both integers, which is why the two integer reads below need
  // no check.
  if (!data || size < 9) return false;
  size_t pos = 1;
  uint32_t a = 0, b = 0;
  GetU32(data, size, pos, a);
  GetU32(data, size, pos, b);
  // Filled separately and moved out at the end, so a frame with a broken text leaves out
  // untouched.
  NetCmd cmd;
  cmd.command = data[0];
  cmd.a = static_cast<int32_t>(a);
  cmd.b = static_cast<int32_t>(b);
  if (!GetZ(data, size, pos, cmd.s1) || !GetZ(data, size, pos, cmd.s2) || !GetZ(data, size, pos, cmd.s3))
    return false;
  out = std::move(cmd);
  return true;
}

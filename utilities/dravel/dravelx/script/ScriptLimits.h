// What a script may ask of its host: the longest value it can make or ask
// for, the slices long work is cut into so that a stop is taken between them,
// and the failure that ends a run which asks for more or whose memory cannot
// be had.
#pragma once

#include <win/types.h>

#include <string>
#include <string_view>

namespace dravelx {

// The longest value a script can make or ask for: a width given to Hex, Val
// or Str2Hex, a WaitForAny count, an argument its values join into, a
// statement's result, a variable, the send queue, a file for SendFile. A
// frame of either framing carries at most 65,539 bytes; 4 MiB is sixty-four
// of those, more than any test sequence sends or waits for at once, and
// little enough that asking for it never troubles the host. Numbers in a
// script reach 2^31 - 1, which would otherwise be taken at its word.
constexpr UINT kMaxScriptValue = 4u << 20;

// Work over a long value goes in slices of this many bytes; the stop flag is
// looked at between them, so that a stop from the host is taken within one.
constexpr UINT kScriptSlice = 64u << 10;

// Raised inside a step when the script asks for more than kMaxScriptValue or
// when the memory a statement needs cannot be had. The step loop stores the
// text in "Failed" and stops the run, as for the interpreter's other errors;
// no statement goes on with a value short of what it asked for.
class CScriptFailure {
 public:
  explicit CScriptFailure(std::string text, ULONGLONG nMissing = 0)
      : m_strText(std::move(text)), m_nMissing(nMissing) {}
  const std::string& Text() const { return m_strText; }
  // For memory that could not be had: how many bytes were asked for.
  ULONGLONG Missing() const { return m_nMissing; }

 private:
  std::string m_strText;
  ULONGLONG m_nMissing;
};

// "'Hex' : 2147483647 bytes exceed the limit of 4194304": a count or width
// that a statement was given.
[[noreturn]] void ThrowAboveLimit(const std::string& statement, ULONGLONG nBytes);
// A value that would grow beyond the limit by joining or queueing; what
// names it ("Value", "Send queue").
[[noreturn]] void ThrowValueAboveLimit(const char* what, ULONGLONG nBytes);
[[noreturn]] void ThrowOutOfMemory(ULONGLONG nBytes);

// Checks a count or width before anything is allocated for it.
inline void CheckCount(const std::string& statement, ULONGLONG nBytes) {
  if (nBytes > kMaxScriptValue) ThrowAboveLimit(statement, nBytes);
}
// Checks that an allocation of nBytes succeeded.
inline void CheckStored(BOOL bOk, ULONGLONG nBytes) {
  if (!bOk) ThrowOutOfMemory(nBytes);
}

// Text for an error message from bytes a script or a device supplied:
// printable ASCII stays as it is, every other byte (controls, DEL and every
// byte from 0x80 up) becomes \xNN with two upper-case digits. Even well-formed
// UTF-8 is escaped: it can spell the C1 controls a terminal obeys (U+009B
// starts a control sequence as ESC [ does) or turn the text's direction, and
// a garbage script's bytes are seldom text anyway.
std::string PrintableText(std::string_view bytes);

}  // namespace dravelx

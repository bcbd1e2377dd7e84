// The command table of the script language and the scan-pattern matcher that
// classifies tokens with it.
#pragma once

#include <win/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravelx {

// Token classes (flags bits 0..7). 0x80 marks a token that begins a
// statement, 0x40 a token that is a value.
enum ScriptTokenClass : UINT {
  kClassMask = 0x00FF,
  kClassStatement = 0x80,
  kClassValue = 0x40,
  kClassCommand = 0x84,
  kClassBlockOpen = 0x85,
  kClassBlockEnd = 0x86,
  kClassBlockElse = 0x87,
  kClassLibraryCall = 0x88,
  kClassPrompt = 0x89,
  kClassLineComment = 0x8A,
  kClassBlockComment = 0x8B,
  kClassDecimal = 0x41,
  kClassHex = 0x42,
  kClassText = 0x43,
  kClassVariable = 0x4E,
};

// How a token is matched (flags bits 8..11).
enum ScriptMatchKind : UINT {
  kMatchMask = 0x0F00,
  kMatchKeyword = 0x000,
  kMatchComment = 0x100,
  kMatchNumbered = 0x200,  // scan pattern; the first capture goes to the handler as a number
  kMatchText = 0x400,      // scan pattern; the whole token goes to the handler
};

enum ScriptArgKind : UINT { kArgNumber = 1, kArgText = 2, kArgAny = 4, kArgVariable = 8 };

// The handler id of each table entry. The interpreter dispatches commands on
// it; the value entries (numbers, quoted text, a variable's value) are told
// apart by their class instead.
enum ScriptCommandId : int {
  kCmdNone = 0,  // a decimal number, a variable's value, and the table's end
  kCmdHexNumber = 1,
  kCmdQuotedText = 2,
  kCmdRand = 3,
  kCmdSendFile = 4,
  kCmdPrompt = 5,
  kCmdSet = 6,
  kCmdVal = 7,
  kCmdClear = 8,
  kCmdFail = 9,
  kCmdClearFail = 10,
  kCmdWaitForAny = 11,
  kCmdWaitForData = 12,
  kCmdIf = 14,
  kCmdIfNot = 15,
  kCmdIfFailed = 16,
  kCmdIfNotFailed = 17,
  kCmdEnd = 18,
  kCmdElse = 19,
  kCmdLoop = 23,
  kCmdBreak = 24,
  kCmdStop = 25,
  kCmdComment = 27,
  kCmdParameter = 28,
  kCmdDelay = 29,
  kCmdReturn = 30,
  kCmdPurge = 31,
  kCmdAdd = 32,
  kCmdSub = 33,
  kCmdMul = 34,
  kCmdDiv = 35,
  kCmdMod = 36,
  kCmdHex = 37,
  kCmdSizeOf = 38,
  kCmdMsgBox = 39,
  kCmdStr = 40,
  kCmdPlaceholder = 41,
  kCmdMid = 42,
  kCmdLibraryCall = 44,
  kCmdStr2Hex = 45,
  kCmdHex2Str = 46,
  kCmdReverse = 47,
  kCmdSetConnection = 48,
};

struct ScriptCommandEntry {
  int id;
  UINT flags;
  const char* pattern;
  int minArgs;
  int maxArgs;
  UINT argKinds[20];

  UINT Class() const { return flags & kClassMask; }
  UINT Match() const { return flags & kMatchMask; }
  bool IsStatement() const { return (flags & kClassStatement) != 0 && !IsComment(); }
  bool IsValue() const { return (flags & kClassValue) != 0 && (flags & kClassStatement) == 0; }
  bool IsComment() const { return Class() == kClassLineComment || Class() == kClassBlockComment; }
};

// Search order matters: the first entry that matches wins. Ends with an entry
// whose id and flags are 0.
extern const ScriptCommandEntry ScriptCommandTable[];
// Produced only by the token lookup: a call of a loaded library item, and a
// word that names an existing variable.
extern const ScriptCommandEntry kLibraryCallEntry;
extern const ScriptCommandEntry kVariableValueEntry;

// Applies a scan pattern to text the way the C library's scanf does for the
// directives the table uses (literal characters, "%%", "%[set]" and "%[^set]",
// blanks matching any white space). Captures are unbounded. Returns the
// number of captures made; matching stops at the first directive that fails.
int ScanPattern(std::string_view pattern, std::string_view text, std::vector<std::string>* captures);

// ASCII case folding, the rule for keywords and names.
bool EqualsNoCase(std::string_view a, std::string_view b);
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

}  // namespace dravelx

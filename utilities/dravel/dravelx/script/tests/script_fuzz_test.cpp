// Replays the script fuzz entry over generated input, so every build (and its
// sanitizers) runs it, not only the libFuzzer build.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script_fuzz.h"

namespace {

// Pieces of the language, so that generated scripts get past the scanner:
// statements with their brackets and commas, blocks, literals of every form,
// captures, library calls and the placeholders of items.
const std::vector<std::string> kPieces = {
    "Set(", "Val(", "Clear(", "Inc(", "Dec(", "Add(", "Sub(", "Mul(", "Div(", "Mod(", "Hex(", "Str(",
    "Str2Hex(", "Hex2Str(", "Reverse(", "Mid(", "SizeOf(", "Rand(", "Fail(", "ClearFail", "Purge",
    "WaitForAny(", "WaitForData(", "Delay(", "If(", "IfNot(", "IfFailed", "IfNotFailed", "Else", "End",
    "Loop(", "Break", "Stop", "Return(", "MsgBox(", "SetConnection(", "BigEndians", "RepeatScript",
    "Failed", "Timeout", "IncomingData", "ReturnData", "(", ")", ",", " ", " ", " ", "\r\n", "\n",
    "x", "y", "@g", "Item(", "item", "%1", "%2", "&", "&a", "&b", "?", "?n=5", "?=$01", "Get(",
    "$", "$0", "$01", "$0102", "$FFFFFFFF", "0x1234", "0x", "0", "1", "7", "255", "65536", "4294967296",
    "\"", "\"ab\"", "\"a b\"", "//", "'", "#", "{", "}", "/*", "*/", "-1", "99999999999999999999"};

std::string ScriptLike(std::mt19937& rng) {
  std::string s;
  const int n = static_cast<int>(rng() % 60);
  for (int i = 0; i < n; ++i) {
    if (rng() % 16 == 0)
      s += static_cast<char>(rng());
    else
      s += kPieces[rng() % kPieces.size()];
  }
  return s;
}

// A line-format library whose items the script above may call.
std::string LibraryLike(std::mt19937& rng) {
  std::string s = rng() % 2 ? "@@@3\r\n" : "";
  const int n = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    s += "T" + std::to_string(i) + (rng() % 2 ? "[Label=Item]" : "[Label=item" + std::to_string(i) + "]");
    if (rng() % 3 == 0) s += "[Chain=C]";
    s += ":" + ScriptLike(rng) + (rng() % 2 ? "~" + ScriptLike(rng) : "") + "\r\n";
  }
  return s;
}

// An archive: the count, titles and scripts, numbers, labels and chains, the
// module id; cut anywhere or with a random byte in the middle.
std::string ArchiveLike(std::mt19937& rng) {
  auto u32 = [](uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
  };
  auto str = [](const std::string& t) { return std::string(1, static_cast<char>(t.size() & 0x7F)) + t.substr(0, 0x7F); };
  const uint32_t n = rng() % 4;
  std::string s = u32(n);
  for (uint32_t i = 0; i < n; ++i) s += str("Title") + str(i % 2 ? "$01 %1 Return(%1)" : "item0(%1) $02");
  for (uint32_t i = 0; i < n; ++i) s += u32(rng() % 3) + u32(rng() % 3) + u32(1);
  for (uint32_t i = 0; i < n; ++i) s += str("item" + std::to_string(i % 2)) + str("");
  s += str("");
  if (rng() % 3 == 0) s.resize(rng() % (s.size() + 1));
  if (rng() % 4 == 0 && !s.empty()) s[rng() % s.size()] = static_cast<char>(rng());
  return s;
}

TEST(ScriptFuzz, GeneratedScriptsAndLibraries) {
  std::mt19937 rng(20261212);
  for (int i = 0; i < 1000; ++i) {
    std::string in;
    switch (i % 4) {
      case 0: in = LibraryLike(rng) + "\n===\n" + ScriptLike(rng); break;
      case 1: in = ArchiveLike(rng) + "\n===\n" + ScriptLike(rng); break;
      case 2: in = ScriptLike(rng); break;
      default:
        in.resize(rng() % 200);
        for (char& c : in) c = static_cast<char>(rng());
        break;
    }
    ASSERT_TRUE(FuzzScriptOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size()))
        << "input " << i << ": " << in;
  }
}

}  // namespace

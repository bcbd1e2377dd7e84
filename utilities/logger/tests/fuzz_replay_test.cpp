// Replays the fuzz entry over pseudo-random inputs from a fixed seed, so that the
// sanitizers of every test run exercise the readers: random bytes, and valid files
// with bytes flipped, cut, or inserted.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "logger_test_support.h"
#include "LoggerFuzzEntry.h"

namespace {

// Builds a valid input for three of the four readers, runs each unchanged through LoggerFuzzOne,
// then runs 3000 random or mutated ones. Byte 0 selects the reader and mutation never touches it,
// so a damaged seed still reaches its own reader; the copy-data reader is reached by random inputs
// alone. The test compares no results itself: a failure shows as a crash, a sanitizer report or a
// failed check inside the entry.
std::vector<BYTE> ValidLgrWithAppendedEvents() {
  LgrFixture f;
  TempFolder folder;
  for (int i = 0; i < 6; ++i) {
    CLogEvent e;
    e.m_level = static_cast<BYTE>(i + 1);
    e.m_text.Assign("event " + std::to_string(i));
    e.m_fileName.Assign("C:\\src\\f" + std::to_string(i % 2) + ".c");
    e.m_flags = static_cast<WORD>((i % 2 ? LEF_BOOKMARK | LEF_COMMENT : 0) | (i % 3 ? LEF_ARGUMENTS : 0));
    e.m_comment.Assign(i % 2 ? "note" : "");
    e.m_arguments.assign(static_cast<size_t>(i), static_cast<BYTE>(i));
    e.m_details.Assign(i == 4 ? "details" : "");
    e.m_arrow = i == 5 ? 0x0102 : 0;
    f.store.AddNewEvent(e);
    // Logging starts after the fourth event, so events 4 and 5 arrive with the file already open.
    if (i == 3) f.doc.LogToFileOn(folder / "seed.lgr");
  }
  f.doc.LogToFileOff();
  return ReadAll(folder / "seed.lgr");
}

std::vector<BYTE> Version1File() {
  Bytes b;
  b.count(1).raw({9}).count(0).count(1).text("t").u32(1).u32(2);
  for (int i = 0; i < 3; ++i) b.u16(0).u16(1 + i).text("old").text("a.c").u16(3).u32(4);
  return b.b;
}

std::vector<BYTE> TraceInput() {
  std::vector<BYTE> b = {0, 24};  // selector, then the split point of text and arguments
  // The literal is split before the 1 because a hex escape takes in every hex digit that follows
  // it.
  const std::string def = std::string("\x01*d\x02len\x02Su\x01src\x02" "1\x01st\x01%D %PF1 %1 %x");
  b.insert(b.end(), def.begin(), def.end());
  for (int i = 0; i < 12; ++i) b.push_back(static_cast<BYTE>(i * 37));
  return b;
}

TEST(FuzzReplay, ReadersSurviveRandomAndMutatedInputs) {
  std::mt19937 rng(20240611u);
  std::vector<std::vector<BYTE>> seeds;
  {
    std::vector<BYTE> lgr = ValidLgrWithAppendedEvents();
    ASSERT_FALSE(lgr.empty());
    lgr.insert(lgr.begin(), 0);  // reader 0: .lgr
    seeds.push_back(lgr);
    std::vector<BYTE> v1 = Version1File();
    v1.insert(v1.begin(), 4);  // 4 % 4 == 0: .lgr again
    seeds.push_back(v1);
    std::vector<BYTE> trace = TraceInput();
    // Replaces the placeholder selector 0, which would send this input to the .lgr reader.
    trace[0] = 1;
    seeds.push_back(trace);
    const std::string ini = "[Criteria]\r\nSeq View=1-5\r\n[x\nnoeq\n=\n";
    std::vector<BYTE> iniInput = {2};
    iniInput.insert(iniInput.end(), ini.begin(), ini.end());
    seeds.push_back(iniInput);
  }
  // The seeds themselves.
  for (const auto& s : seeds) LoggerFuzzOne(s.data(), s.size());

  for (int round = 0; round < 3000; ++round) {
    std::vector<BYTE> input;
    if (round % 5 == 0) {
      input.resize(rng() % 600);
      for (BYTE& b : input) b = static_cast<BYTE>(rng());
    } else {
      input = seeds[rng() % seeds.size()];
      const int edits = 1 + static_cast<int>(rng() % 6);
      // An input cut down to its selector ends the edits; otherwise the modulus below would be
      // zero.
      for (int e = 0; e < edits && input.size() > 1; ++e) {
        const size_t at = 1 + rng() % (input.size() - 1);
        switch (rng() % 4) {
          case 0: input[at] = static_cast<BYTE>(rng()); break;
          case 1: input[at] ^= static_cast<BYTE>(1u << (rng() % 8)); break;
          // Since at is at least 1, the cut keeps the selector byte.
          case 2: input.resize(at); break;
          default: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<BYTE>(rng())); break;
        }
      }
    }
    LoggerFuzzOne(input.data(), input.size());
  }
  // The pool outlives this test, so strings left by the inputs would reach later tests.
  CStringPool::Instance().Clear();
}

}  // namespace

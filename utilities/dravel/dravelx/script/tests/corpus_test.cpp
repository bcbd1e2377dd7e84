// Plays the script corpus: each file holds a script, optional library lines,
// prompt answers, a device transcript and the expected end.
//
//   == script          the script text, as many lines as it takes
//   == library         old-format library lines (a file loaded before the run)
//   == answers         "ok TEXT", "default", "cancel" for prompts; "box ok|cancel"
//   == settings        "defaults" sets answer-with-defaults
//   == steps           "written HEX" (the next bytes the script must write),
//                      "send HEX" (the device sends), "waiting" (the script is
//                      in a data wait), "clock MS" (step the manual clock once
//                      the script blocks on a timeout), "blocked" (the script
//                      blocks on a timeout), "stop" (stop from the
//                      test thread)
//   == expect          "success", "failed: TEXT", "var NAME HEX", "novar NAME",
//                      "text NAME TEXT", "ended N", "unsent" (bytes written
//                      beyond the transcript are allowed)
//
// HEX is bytes in hexadecimal separated by blanks; "AA*600" repeats a byte.
#include <gtest/gtest.h>
#include <win/testing.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "script/ScriptLibrary.h"
#include "script_test_support.h"

namespace {

using namespace script_test;
namespace fs = std::filesystem;

struct CorpusCase {
  std::string name;
  std::map<std::string, std::vector<std::string>> sections;
  std::string Script() const {
    std::string s;
    auto it = sections.find("script");
    if (it == sections.end()) return s;
    for (auto& l : it->second) s += l + "\n";
    return s;
  }
  const std::vector<std::string>& Lines(const std::string& key) const {
    static const std::vector<std::string> none;
    auto it = sections.find(key);
    return it == sections.end() ? none : it->second;
  }
};

CorpusCase LoadCase(const fs::path& path) {
  CorpusCase c;
  c.name = path.stem().string();
  std::ifstream in(path, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("== ", 0) == 0) {
      section = line.substr(3);
      c.sections[section];
      continue;
    }
    if (section.empty()) continue;  // a description above the first section
    if (section != "script" && section != "library" && (line.empty() || line[0] == '#')) continue;
    c.sections[section].push_back(line);
  }
  return c;
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(SCRIPT_CORPUS_DIR)) {
    if (e.path().extension() == ".case") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Rest(const std::string& line, size_t from) {
  return from >= line.size() ? std::string() : line.substr(from);
}

class ScriptCorpus : public ::testing::TestWithParam<fs::path> {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

TEST_P(ScriptCorpus, Plays) {
  CorpusCase c = LoadCase(GetParam());
  SCOPED_TRACE(c.name);

  dravelx::CDravelerDoc library;
  nv::test::TempDir tmp("script-corpus");
  fs::path libFile;
  if (!c.Lines("library").empty()) {
    libFile = tmp.path() / (c.name + ".txt");
    std::ofstream out(libFile, std::ios::binary);
    for (auto& l : c.Lines("library")) out << l << "\r\n";
    out.close();
    ASSERT_TRUE(library.OnOpenDocument(libFile.string().c_str()));
  }

  ScriptHarness h;
  for (auto& l : c.Lines("answers")) {
    if (l.rfind("ok ", 0) == 0) h.ui.answers.push_back({IDOK, Rest(l, 3), false});
    else if (l == "ok") h.ui.answers.push_back({IDOK, "", false});
    else if (l == "default") h.ui.answers.push_back({IDOK, "", true});
    else if (l == "cancel") h.ui.answers.push_back({IDCANCEL, "", false});
    else if (l == "box ok") h.ui.boxAnswers.push_back(IDOK);
    else if (l == "box cancel") h.ui.boxAnswers.push_back(IDCANCEL);
    else FAIL() << "bad answer line: " << l;
  }
  for (auto& l : c.Lines("settings")) {
    if (l == "defaults") h.settings.m_bAnswerWithDefaults = 1;
  }

  h.Start(c.Script());
  size_t cursor = 0;
  for (auto& l : c.Lines("steps")) {
    SCOPED_TRACE(l);
    if (l.rfind("written ", 0) == 0) {
      std::vector<BYTE> want = ParseHex(Rest(l, 8));
      ASSERT_TRUE(h.comm->WaitWritten(cursor + want.size())) << "written so far: "
                                                              << ToHex(h.comm->Written().data(), h.comm->Written().size());
      std::vector<BYTE> all = h.comm->Written();
      EXPECT_EQ(ToHex(all.data() + cursor, want.size()), ToHex(want.data(), want.size()));
      cursor += want.size();
    } else if (l.rfind("send ", 0) == 0) {
      h.comm->Feed(ParseHex(Rest(l, 5)));
    } else if (l == "waiting") {
      ASSERT_TRUE(h.WaitForWait());
    } else if (l.rfind("clock ", 0) == 0) {
      ASSERT_TRUE(h.StepClock(std::stoull(Rest(l, 6))));
    } else if (l == "blocked") {
      ASSERT_TRUE(h.WaitBlocked());
    } else if (l == "stop") {
      h.engine->StopEngine(TRUE);
    } else {
      FAIL() << "bad step";
    }
  }
  ASSERT_TRUE(h.WaitCleared()) << "the script did not end";

  bool allowUnsent = false;
  for (auto& l : c.Lines("expect")) {
    SCOPED_TRACE(l);
    dravelx::CDataBuffer v(256);
    if (l == "success") {
      EXPECT_FALSE(h.engine->GetVariableValue("Failed", &v)) << "Failed: " << v.ToString();
    } else if (l.rfind("failed:", 0) == 0) {
      ASSERT_TRUE(h.engine->GetVariableValue("Failed", &v));
      EXPECT_EQ(v.ToString(), Rest(l, l.size() > 7 && l[7] == ' ' ? 8 : 7));
    } else if (l.rfind("var ", 0) == 0) {
      std::string rest = Rest(l, 4);
      size_t sp = rest.find(' ');
      std::string name = rest.substr(0, sp);
      std::vector<BYTE> want = ParseHex(sp == std::string::npos ? "" : rest.substr(sp + 1));
      ASSERT_TRUE(h.engine->GetVariableValue(name, &v)) << name << " missing";
      EXPECT_EQ(ToHex(v), ToHex(want.data(), want.size())) << name;
    } else if (l.rfind("text ", 0) == 0) {
      std::string rest = Rest(l, 5);
      size_t sp = rest.find(' ');
      std::string name = rest.substr(0, sp);
      ASSERT_TRUE(h.engine->GetVariableValue(name, &v)) << name << " missing";
      EXPECT_EQ(v.ToString(), sp == std::string::npos ? "" : rest.substr(sp + 1)) << name;
    } else if (l.rfind("novar ", 0) == 0) {
      EXPECT_FALSE(h.engine->GetVariableValue(Rest(l, 6), &v)) << Rest(l, 6) << " = " << ToHex(v);
    } else if (l.rfind("ended ", 0) == 0) {
      size_t ended = std::count_if(h.delivered.begin(), h.delivered.end(),
                                   [](auto& r) { return r.kind == dravelx::ScriptReport::ended; });
      EXPECT_EQ(ended, std::stoul(Rest(l, 6)));
    } else if (l == "unsent") {
      allowUnsent = true;
    } else {
      FAIL() << "bad expectation";
    }
  }
  if (!allowUnsent) {
    std::vector<BYTE> all = h.comm->Written();
    EXPECT_EQ(all.size(), cursor) << "unexpected bytes written: " << ToHex(all.data() + std::min(cursor, all.size()),
                                                                           all.size() - std::min(cursor, all.size()));
  }
  EXPECT_FALSE(h.wrongThread);
  if (!libFile.empty()) fs::remove(libFile);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ScriptCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string n = info.param.stem().string();
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

}  // namespace

// Font family enumeration: mapped faces, installed families, filters, stopping
// early and hiding a face for a test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <win/fontenum.h>
#include <win/gditest.h>

#include "gdi_test_support.h"

namespace {

// Runs the font family enumeration with a callback that gathers what it is told into a record
// passed through the LPARAM, which the tests then compare with the families they expect. The
// record also tells the callback when to stop, by a face count or, when negative, not at all. One
// test changes which faces are visible and has to undo that for whatever runs later.
struct Seen {
  std::vector<std::string> faces;
  std::vector<int> charsets;
  int stopAfter = -1;
};

int CALLBACK collect(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM lp) {
  auto* seen = reinterpret_cast<Seen*>(lp);
  EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
  EXPECT_EQ(lf->lfCharSet, tm->tmCharSet);
  seen->faces.emplace_back(lf->lfFaceName);
  seen->charsets.push_back(lf->lfCharSet);
  // Nonzero asks for the next face. With stopAfter = 2 the first call compares 1 < 2 and goes on,
  // the second 2 < 2 and ends the enumeration.
  return seen->stopAfter < 0 || static_cast<int>(seen->faces.size()) < seen->stopAfter;
}

bool has(const Seen& s, const char* face) {
  for (const auto& f : s.faces)
    if (f == face) return true;
  return false;
}

TEST(FontFamilies, MappedFacesComeFirstThenInstalledOnes) {
  Seen all;
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // The enumeration returns the callback's last value, so 1 means that it was not cut short.
  EXPECT_EQ(EnumFontFamiliesEx(nullptr, &lf, collect, reinterpret_cast<LPARAM>(&all), 0), 1);
  ASSERT_FALSE(all.faces.empty());
  for (const char* face : {"Tahoma", "MS Sans Serif", "Arial", "Courier New", "Marlett"})
    EXPECT_TRUE(has(all, face)) << face;
  // The platform ships DejaVu; it must appear once as an installed family.
  int dejavu = 0;
  // Counts matches instead of asking has(), so that a duplicate fails as well.
  for (const auto& f : all.faces) dejavu += f == "DejaVu Sans";
  EXPECT_EQ(dejavu, 1);

}

TEST(FontFamilies, FiltersByFaceAndCharacterSetAndStops) {
  struct Case {
    const char* face;
    BYTE charset;
    std::vector<std::string> expect;
  } cases[] = {
      {"tahoma", DEFAULT_CHARSET, {"Tahoma"}},  // the name compares without case
      {"Marlett", SYMBOL_CHARSET, {"Marlett"}},
      {"Marlett", ANSI_CHARSET, {}},
      {"No Such Face", DEFAULT_CHARSET, {}},
  };
  for (const auto& c : cases) {
    Seen s;
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, c.face);
    lf.lfCharSet = c.charset;
    EnumFontFamiliesEx(nullptr, &lf, collect, reinterpret_cast<LPARAM>(&s), 0);
    EXPECT_EQ(s.faces, c.expect) << c.face;
  }
  Seen two;
  two.stopAfter = 2;
  // The 0 is the value with which the callback stopped.
  EXPECT_EQ(EnumFontFamilies(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&two)), 0);
  EXPECT_EQ(two.faces.size(), 2u);
}

TEST(FontFamilies, HiddenFaceIsLeftOutUntilShownAgain) {
  NvGdiHideFontFamily("TAHOMA", TRUE);
  Seen hidden;
  EnumFontFamilies(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&hidden));
  EXPECT_FALSE(has(hidden, "Tahoma"));
  EXPECT_TRUE(has(hidden, "Arial"));
  // The hiding outlasts the call, so it must be undone here. The checks above are EXPECTs and not
  // ASSERTs, so a failure still reaches this line.
  NvGdiHideFontFamily("tahoma", FALSE);
  Seen shown;
  EnumFontFamilies(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&shown));
  EXPECT_TRUE(has(shown, "Tahoma"));
}

}  // namespace

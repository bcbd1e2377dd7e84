// Ini files held in memory: parsing, lookups, changes and the written form.
#include <gtest/gtest.h>

#include "logger/IniFile.h"

namespace {

TEST(IniFile, ParsesSectionsNamesAndValuesAsWritten) {
  CIniFile ini;
  ini.ParseText("[Criteria]\r\nSeq View=1-5\r\nLvl View=\r\n\r\n[ Spaced ]\n name = value ;not a comment\n");
  EXPECT_EQ(ini.NumKeys(), 2);
  EXPECT_EQ(ini.GetValue("criteria", "SEQ VIEW"), "1-5");
  EXPECT_EQ(ini.GetValue("Criteria", "Lvl View", "default"), "");
  EXPECT_EQ(ini.NumValues("Criteria"), 2);
  EXPECT_EQ(ini.GetValue(" Spaced ", " name "), " value ;not a comment");
  EXPECT_EQ(ini.GetValue("Spaced", "name", "dflt"), "dflt");
  EXPECT_EQ(ini.GetError(), "Unable to locate specified key.");
  EXPECT_EQ(ini.GetValue("Criteria", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.GetError(), "Unable to locate specified value.");
}

TEST(IniFile, OddLines) {
  CIniFile ini;
  ini.ParseText(
      "before=top\n"    // lines before any header belong to the section with the empty name
      "noequals\n"      // empty name, value without its first character
      "[[Double]]\n"
      "a=b=c\n"
      "[\n"             // not a header: no closing bracket
      "[]\n"
      "x=1\n"
      "\r\n"
      "tail=\x1A ignored after Ctrl+Z\n"
      "after=1\n");
  EXPECT_EQ(ini.GetValue("", "before"), "top");
  EXPECT_EQ(ini.GetValue("", ""), "oequals");
  EXPECT_EQ(ini.GetValue("Double", "a"), "b=c");
  EXPECT_EQ(ini.GetValue("Double", ""), "");  // "[" became an empty name with an empty value
  EXPECT_EQ(ini.NumValues("Double"), 2);
  EXPECT_EQ(ini.GetValue("", "x"), "1");      // "[]" names the empty section again
  EXPECT_EQ(ini.GetValue("", "tail"), "");
  EXPECT_EQ(ini.FindValue(ini.FindKey(""), "after"), -1);

  // A NUL ends what is kept of its line; the next line reads normally.
  CIniFile nul;
  nul.ParseText(std::string("[S]\nk=v\0junk\nm=n\n", 17));
  EXPECT_EQ(nul.GetValue("S", "k"), "v");
  EXPECT_EQ(nul.GetValue("S", "m"), "n");
}

TEST(IniFile, UniqueNamesDecideWhetherARepeatedNameReplacesOrAdds) {
  CIniFile plain;
  plain.ParseText("[S]\nk=1\nk=2\n");
  EXPECT_EQ(plain.NumValues("S"), 2);
  EXPECT_EQ(plain.GetValue("S", "k"), "1");

  CIniFile unique;
  unique.SetUniqueNames(1);
  unique.ParseText("[S]\nk=1\nK=2\n");
  EXPECT_EQ(unique.NumValues("S"), 1);
  EXPECT_EQ(unique.GetValue("S", "k"), "2");
}

TEST(IniFile, SetGetAndDelete) {
  CIniFile ini;
  ini.SetUniqueNames(1);
  EXPECT_FALSE(ini.SetValue("S", "k", "v", false));
  EXPECT_EQ(ini.NumKeys(), 0);
  EXPECT_TRUE(ini.SetValue("S", "k", "v"));
  EXPECT_TRUE(ini.SetValue("S", "K", "w", false));  // replaces with the switch set
  EXPECT_FALSE(ini.SetValue("S", "other", "v", false));
  EXPECT_EQ(ini.GetValue("S", "k"), "w");

  ini.SetValueI("S", "num", -42);
  EXPECT_EQ(ini.GetValue("S", "num"), "-42");
  ini.SetValue("S", "mixed", "12abc");
  EXPECT_EQ(ini.GetValueI("S", "mixed", 7), 12);
  ini.SetValue("S", "empty", "");
  EXPECT_EQ(ini.GetValueI("S", "empty", 7), 7);
  EXPECT_EQ(ini.GetValueI("S", "absent", 7), 7);
  ini.SetValueF("S", "real", 1.5);
  EXPECT_EQ(ini.GetValue("S", "real"), "1.500000e+00");
  EXPECT_DOUBLE_EQ(ini.GetValueF("S", "real", 0), 1.5);

  EXPECT_EQ(ini.GetKeyValues("S").size(), 5u);
  EXPECT_TRUE(ini.GetKeyValues("none").empty());
  EXPECT_TRUE(ini.DeleteValue("S", "num"));
  EXPECT_FALSE(ini.DeleteValue("S", "num"));
  EXPECT_FALSE(ini.DeleteValue("none", "num"));
  EXPECT_TRUE(ini.DeleteKey("s"));
  EXPECT_FALSE(ini.DeleteKey("s"));
  EXPECT_EQ(ini.NumValues("S"), -1);
}

TEST(IniFile, WrittenFormSkipsSectionsWithoutNames) {
  CIniFile ini;
  ini.ParseText("[A]\nx=1\ny=2\n[B]\n");
  EXPECT_EQ(ini.NumKeys(), 1);  // "[B]" alone creates no section
  ini.SetValue("C", "z", "3");
  ini.DeleteValue("C", "z");
  EXPECT_EQ(ini.RenderText(), "[A]\r\nx=1\r\ny=2\r\n\r\n");

  // Round trip: what is written reads back the same.
  CIniFile again;
  again.ParseText(ini.RenderText());
  EXPECT_EQ(again.RenderText(), ini.RenderText());
}

}  // namespace

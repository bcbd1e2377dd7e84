/*
 * Checks how a chain text, a run of braced class ids each followed by its connect info, is split
 * into entries, joined for display and written back. The reading tests go through the Parse
 * helper, which fills a fresh vector and also checks that the returned count equals its size.
 * Expected entries are built from two known ids, so the class and the exact connect info can both
 * be compared.
 */
#include "ChainInfo.h"
#include "DravelIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dravel::ChainEntry;
using dravel::ParseChainInfo;

namespace {

const std::u16string kSerial = u"" DRAVEL_CLSID_Dravel_SerialPort;
const std::u16string kOther = u"{17ADBD75-1F2D-4360-8E6D-970D12937FD5}";
NV_DEFINE_GUID(kOtherId, "{17ADBD75-1F2D-4360-8E6D-970D12937FD5}");

std::vector<ChainEntry> Parse(const std::u16string& text) {
  std::vector<ChainEntry> out;
  size_t n = ParseChainInfo(text, &out);
  EXPECT_EQ(n, out.size());
  return out;
}

TEST(ChainInfo, ParsesEntriesBottomFirst) {
  auto one = Parse(kSerial + u"COM3");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].clsid, CLSID_Dravel_SerialPort);
  EXPECT_EQ(one[0].connectInfo, u"COM3");

  // The connect info is kept exactly, blanks included; an entry may have none.
  auto two = Parse(kSerial + u" COM3, 57600 " + kOther + kSerial);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0].connectInfo, u" COM3, 57600 ");
  EXPECT_EQ(two[1].clsid, kOtherId);
  EXPECT_EQ(two[1].connectInfo, u"");
  EXPECT_EQ(two[2].connectInfo, u"");

  // Lower-case digits name the same class.
  std::u16string lower = kSerial;
  // Adding 32 turns u'A' (65) into u'a' (97); digits, dashes and braces stay as they are.
  for (auto& c : lower)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c + 32);
  auto low = Parse(lower + u"COM1");
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].clsid, CLSID_Dravel_SerialPort);
}

TEST(ChainInfo, MalformedTextStopsReading) {
  // Entries read before the malformed place are kept. In "COM3{" + kOther the inner brace opens an
  // entry that begins "{{17ADBD75", which is no id, so reading ends there with 1 entry and the
  // well-formed id behind it is not reached.
  struct Case {
    std::u16string text;
    size_t entries;
  } cases[] = {
      {u"", 0},
      {u" " + kSerial + u"COM3", 0},                          // text before the first "{"
      {u"COM3", 0},
      {u"}" + kSerial, 0},                                     // "}" first
      {u"{C2608FD4-5673-4AE3-A970-9047C8A00EF}COM3", 0},       // 37 characters
      {u"{C2608FD4-5673-4AE3-A970-9047C8A00EFCC}COM3", 0},     // 39 characters
      {u"{C2608FD4-5673-4AE3-A970-9047C8A00EFX}COM3", 0},      // not hexadecimal
      {kSerial.substr(0, 37), 0},                              // no closing brace
      {kSerial + u"COM3" + u"{bad}COM4", 1},                   // a second entry that is malformed is dropped
      {kSerial + u"COM3{" + kOther, 1},                        // "{" inside a connect info ends the entry there
      {kSerial + u"A{" + kOther + u"B", 1},
      {kSerial + u"COM3" + kOther + u"X{junk", 2},
  };
  for (const Case& c : cases) {
    auto got = Parse(c.text);
    EXPECT_EQ(got.size(), c.entries) << nv::com::Utf16ToUtf8(c.text);
  }
  auto kept = Parse(kSerial + u"COM3{" + kOther);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].connectInfo, u"COM3");
}

TEST(ChainInfo, DisplayStringJoinsConnectInfos) {
  EXPECT_EQ(dravel::ChainDisplayString(kSerial + u"COM3"), u"COM3");
  EXPECT_EQ(dravel::ChainDisplayString(kSerial + u"COM3" + kOther + u"Framing"), u"COM3->Framing");
  // Both connect infos are empty, yet the arrow appears: it stands between entries, not between
  // non-empty texts.
  EXPECT_EQ(dravel::ChainDisplayString(kSerial + kOther), u"->");
  EXPECT_EQ(dravel::ChainDisplayString(u" " + kSerial + u"COM3"), u"");
  EXPECT_EQ(dravel::ChainDisplayString(u""), u"");
}

TEST(ChainInfo, FormatEntryUsesRegistryForm) {
  std::u16string e = dravel::FormatChainEntry(CLSID_Dravel_SerialPort, u"COM3");
  EXPECT_EQ(e, kSerial + u"COM3");
  // Nothing separates the two entries; the brace opening the second id ends the first connect
  // info.
  auto back = Parse(e + dravel::FormatChainEntry(kOtherId, u"x"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].clsid, kOtherId);
}

}  // namespace

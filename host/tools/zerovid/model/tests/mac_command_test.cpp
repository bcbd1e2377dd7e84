// The MAC Command dialog's parser and the message it sends.
#include "model/MacCommand.h"
#include "model_test_support.h"

namespace {

// A token is read up to its first non-digit and the rest is dropped, so "12abc" gives 12, and "x7"
// still yields one value, 0. A run of separators yields none.
TEST(MacCommand, Parser) {
  const struct {
    const char* text;
    Bytes values;
  } good[] = {
      {"1, 0x2  3; 0xff", {1, 2, 3, 255}},
      {"", {}},
      {" ,; ;", {}},
      {"x7", {0}},
      {"0x", {0}},
      {"0X10", {0}},      // the prefix is "0x" only; then "0" reads as decimal
      {"12abc 0x1fz", {12, 31}},
      {"255,0,+7", {255, 0, 7}},
      {"-0", {0}},
  };
  for (const auto& c : good) {
    const MacCommandParse parse = ParseMacCommand(c.text);
    EXPECT_TRUE(parse.ok) << c.text;
    EXPECT_EQ(parse.values, c.values) << c.text;
  }
  // One bad token fails the whole string, and badValue holds that token's number. A number too
  // large for 32 bits and -1 both come back as 0xFFFFFFFF.
  const struct {
    const char* text;
    DWORD bad;
  } bad[] = {
      {"256", 256},
      {"1 0x100 2", 256},
      {"99999999999999", 0xFFFFFFFFu},
      {"-1", 0xFFFFFFFFu},
      {"-4294967295", 0xFFFFFFFFu},  // never wraps into the byte range
  };
  for (const auto& c : bad) {
    const MacCommandParse parse = ParseMacCommand(c.text);
    EXPECT_FALSE(parse.ok) << c.text;
    EXPECT_EQ(parse.badValue, c.bad) << c.text;
  }
}

TEST(MacCommand, SendsTheMessageOrTellsWhyNot) {
  CRecordingFrame frame;
  EXPECT_TRUE(SendMacCommand(frame, "1, 0x2  3; 0xff"));
  ASSERT_EQ(frame.Writes().size(), 1u);
  // The length 0x0A is 10: a two-byte count plus four values, each widened to a word with the low
  // byte first.
  EXPECT_EQ(frame.Writes()[0], (Bytes{0x93, 0x80, 0x0A, 0x00, 0x04, 0x00, 1, 0, 2, 0, 3, 0, 0xFF, 0}));

  EXPECT_TRUE(SendMacCommand(frame, ""));
  // No values is still a valid command: count 0, length 2.
  EXPECT_EQ(frame.Writes()[1], (Bytes{0x93, 0x80, 0x02, 0x00, 0x00, 0x00}));

  EXPECT_FALSE(SendMacCommand(frame, "0x100"));
  EXPECT_FALSE(SendMacCommand(frame, "256"));
  EXPECT_FALSE(SendMacCommand(frame, "-1"));
  // Rejected strings write nothing, so only the two earlier messages are there.
  EXPECT_EQ(frame.Writes().size(), 2u);
  ASSERT_EQ(frame.m_boxes.size(), 3u);
  EXPECT_EQ(frame.m_boxes[0].text,
            "Error parsing value string.  A value of 256 was parsed.  Values must be between 0 and 255.");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  // The bad value 0xFFFFFFFF is printed as signed, hence -1.
  EXPECT_EQ(frame.m_boxes[2].text,
            "Error parsing value string.  A value of -1 was parsed.  Values must be between 0 and 255.");
}

}  // namespace

// The binary trace formatter: field definitions, renderings, value names, the
// conditional directives, and the safe formatting of add-in supplied formats.
#include <gtest/gtest.h>

#include <win/user.h>

#include <string>
#include <vector>

#include "logger/TraceFormat.h"

namespace {

// One field of a definition: optional marker, type, size, optional bit count, name.
std::string Field(const char* marker, char type, int size, int bits, const char* name) {
  std::string f = marker;
  f.push_back(type);
  // The size goes in as a raw byte, not a digit. Size 2 therefore has the same value as the field
  // separator, and size 0 puts a NUL inside the string, so a definition must be passed as a
  // std::string with its length.
  f.push_back(static_cast<char>(size));
  // Without a bit count the name follows the size directly, so a name should begin with a
  // printable character that cannot be taken for a count.
  if (bits > 0) f.push_back(static_cast<char>(bits));
  f += name;
  return f;
}

// "\x01" fields separated by "\x02", "\x01", then the display format.
std::string Definition(const std::vector<std::string>& fields, const std::string& format) {
  std::string d = "\x01";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) d.push_back('\x02');
    d += fields[i];
  }
  d.push_back('\x01');
  return d + format;
}

// The default code 2 takes one byte per argument, so {7} gives %d the value 7. Code 0 takes four
// bytes, code 1 takes two, and code 3 leaves argument directives unformatted.
std::string Format(const TraceFormat& tf, const std::vector<BYTE>& args, int code = 2) {
  return tf.FormatTraceText(args.data(), args.size(), code);
}

// Ctrl and Shift going down or up on the keyboard, as a user holds them.
void HoldKeys(bool ctrl, bool shift) {
  // keybd_event feeds the session's real input, so other programs see these keys too, and a key
  // left down outlasts the test that pressed it.
  keybd_event(VK_CONTROL, 0, ctrl ? 0 : KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, shift ? 0 : KEYEVENTF_KEYUP, 0);
}

class TraceFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A key still down from elsewhere could turn on the raw display and change the expected value
    // names.
    HoldKeys(false, false);
  }
  // gtest runs this after a failed assertion as well, so the keys are released even when a test
  // stops early.
  void TearDown() override { HoldKeys(false, false); }
};

TEST_F(TraceFormatTest, TextWithoutDefinitionIsTheWholeFormat) {
  TraceFormat tf;
  tf.SetTraceFormatText("value %d here");
  EXPECT_EQ(tf.format, "value %d here");
  EXPECT_EQ(tf.sourceField, -1);
  EXPECT_EQ(tf.destinationField, -1);
  EXPECT_EQ(Format(tf, {7}), "value 7 here");
}

TEST_F(TraceFormatTest, FieldOffsetsDetailsAndSource) {
  TraceFormat tf;
  tf.SetTraceFormatText(Definition({Field("*", 'd', 2, 0, "len"), Field("S", 'u', 1, 0, "src")}, "msg %D"));
  ASSERT_EQ(tf.formatter.fields.size(), 2u);
  EXPECT_EQ(tf.formatter.fields[0].offset, 0);
  EXPECT_EQ(tf.formatter.fields[1].offset, 2);
  EXPECT_EQ(tf.formatter.fields[0].name, "len");
  EXPECT_EQ(tf.sourceField, 1);
  EXPECT_EQ(tf.destinationField, -1);
  EXPECT_EQ(tf.format, "msg %D");

  const std::vector<BYTE> args = {0x01, 0x02, 0x05};
  // The bytes 01 02 are read low byte first: 0x0201 = 513. %D expands to the details, which list
  // len, marked '*', but not src, marked 'S'.
  EXPECT_EQ(Format(tf, args), "msg len = 513");
  EXPECT_EQ(tf.FieldNumber(1, args.data(), args.size()), 5u);
  EXPECT_EQ(tf.DetailList(args.data(), args.size(), "\r\n"), "len = 513");
  // Arguments too short for a field.
  EXPECT_EQ(tf.FieldText(0, args.data(), 1, 'F'), "len = ???");
  EXPECT_EQ(tf.FieldNumber(0, args.data(), 1), 0u);
}

TEST_F(TraceFormatTest, BitFieldsShareTheirUnit) {
  TraceFormat tf;
  tf.SetTraceFormatText(Definition(
      {Field("", 'u', 1, 0, "a"), Field("", 'u', 1, 4, "lo"), Field("", 'u', 1, 4, "hi"), Field("", 'u', 1, 0, "b")},
      ""));
  const auto& f = tf.formatter.fields;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1].offset, 1);
  EXPECT_EQ(f[1].bitShift, 0);
  EXPECT_EQ(f[2].offset, 1);
  EXPECT_EQ(f[2].bitShift, 4);
  EXPECT_EQ(f[3].offset, 2);
  // In 0xA5, lo takes the low four bits, 5, and hi the next four, 0xA = 10. Together they fill the
  // byte at offset 1, so b starts at offset 2.
  const std::vector<BYTE> args = {9, 0xA5, 3};
  EXPECT_EQ(tf.FieldNumber(1, args.data(), args.size()), 5u);
  EXPECT_EQ(tf.FieldNumber(2, args.data(), args.size()), 10u);
  EXPECT_EQ(tf.FieldNumber(3, args.data(), args.size()), 3u);
}

TEST_F(TraceFormatTest, GapFieldsTakeRoomButNoIndex) {
  TraceFormat tf;
  tf.SetTraceFormatText(Definition({Field("", 'i', 2, 0, "pad"), Field("", 'u', 1, 0, "x")}, "%V0"));
  // The 'i' field is not stored but still moves the offset on by its two bytes. That makes x field
  // 0, and %V0 skips the bytes 1 and 2 to read 42.
  ASSERT_EQ(tf.formatter.fields.size(), 1u);
  EXPECT_EQ(tf.formatter.fields[0].offset, 2);
  EXPECT_EQ(Format(tf, {1, 2, 42}), "42");
}

struct RenderCase {
  char type;
  int size;
  std::vector<BYTE> args;
  const char* expected;
};

TEST_F(TraceFormatTest, FieldRenderings) {
  const RenderCase cases[] = {
      {'h', 3, {0x0A, 0x0B, 0x0C}, "0a 0b 0c "},
      {'X', 6, {1, 2, 3, 4, 5, 6}, "0x060504030201"},
      {'x', 2, {0xAB, 0x0C}, "0x0cab"},
      {'X', 2, {0xAB, 0x0C}, "0x0CAB"},
      {'X', 3, {1, 2, 3}, "0x030201"},
      {'d', 4, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {'u', 4, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {'s', 0, {'a', 'b', 'c'}, "abc"},
      {'s', 5, {'a', 'b', 0, 'x', 'y'}, "ab"},
      {'d', 6, {1, 2, 3, 4, 5, 6}, "???"},
      {'q', 1, {1}, "???"},
      {'u', 2, {1}, "???"},
  };
  for (const RenderCase& c : cases) {
    TraceFormat tf;
    tf.SetTraceFormatText(Definition({Field("", c.type, c.size, 0, "f")}, ""));
    // 'V' asks for the value alone; 'F' would put "f = " in front of it.
    EXPECT_EQ(tf.FieldText(0, c.args.data(), c.args.size(), 'V'), c.expected) << c.type << " size " << c.size;
  }
}

TEST_F(TraceFormatTest, FieldDirectives) {
  TraceFormat tf;
  tf.SetTraceFormatText(Definition({Field("", 'u', 1, 0, "a"), Field("", 'u', 1, 0, "b")}, "%L0=%V1 [%F1] (%F3) 100%% %F"));
  // %L gives the name, %V the value and %F both. %F3 names a field that does not exist and becomes
  // empty, while %F without a number stays as written.
  EXPECT_EQ(Format(tf, {4, 9}), "a=9 [b = 9] () 100% %F");
  // Without formatting the directives of the arguments stay as written.
  EXPECT_EQ(Format(tf, {4, 9}, 3), "a=9 [b = 9] () 100%% %F");
}

TEST_F(TraceFormatTest, ConditionalDirectivesFollowTheSourceField) {
  TraceFormat tf;
  tf.SetTraceFormatText(Definition({Field("S", 'u', 1, 0, "sel"), Field("", 'u', 1, 0, "one"),
                                    Field("", 'u', 1, 0, "two")},
                                   "<%PF1><%PF2><%pF2>"));
  // %PF2 shows field 2 only when sel is 2, but %pF2 shows it for sel 1 as well. A directive whose
  // condition fails leaves nothing behind.
  EXPECT_EQ(Format(tf, {1, 10, 20}), "<one = 10><><two = 20>");
  EXPECT_EQ(Format(tf, {2, 10, 20}), "<><two = 20><two = 20>");
}

TEST_F(TraceFormatTest, ValueNamesAndTheRawModeOfCtrlShift) {
  TraceFormat tf;
  ValueNameTable states;
  states.ranges = {{0, 0, "idle"}, {1, 4, "busy"}};
  ValueNameTable other;
  other.defaultName = "other";
  tf.tables = {states, other};
  tf.SetTraceFormatText(Definition({Field("", '1', 1, 0, "state")}, "%V0 / %1 / %2 / %3"));
  const std::vector<BYTE> args = {5, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0};
  // The byte 2 falls in the range 1 to 4 of the first table, both as the field of type '1' and as
  // the argument of %1. %2 uses the second table, whose default name covers any value, and %3 has
  // no table and gives empty text.
  EXPECT_EQ(Format(tf, {2}, 2), "busy / busy / other / ");
  // 5 lies outside both ranges and the first table has no default name, so the number itself is
  // shown in hex.
  EXPECT_EQ(Format(tf, args, 0), "[0x0005] / [0x0005] / other / ");
  // Either key alone changes nothing; both together show every value raw.
  HoldKeys(true, false);
  EXPECT_EQ(tf.TableValueName(0, 0), "idle");
  HoldKeys(false, true);
  EXPECT_EQ(tf.TableValueName(0, 0), "idle");
  HoldKeys(true, true);
  // Raw mode overrides the default name too, so %2 now shows its argument 3. %3 stays empty
  // because there is still no table for it.
  EXPECT_EQ(Format(tf, args, 0), "[0x0005] / [0x0005] / [0x0003] / ");
  EXPECT_EQ(tf.TableValueName(0, 0), "[0x0000]");
  HoldKeys(false, false);
  EXPECT_EQ(tf.TableValueName(0, 0), "idle");
  EXPECT_EQ(tf.TableValueName(5, 0), "");

  // A shared list of tables wins over the own list.
  std::vector<ValueNameTable> list(1);
  list[0].defaultName = "shared";
  tf.tableRef = std::make_shared<SharedValueNames>();
  tf.tableRef->Set(list);
  // The own table would name the value 1 "busy", so this result can only come from the shared
  // list.
  EXPECT_EQ(tf.TableValueName(0, 1), "shared");
}

struct SafeCase {
  const char* format;
  std::vector<BYTE> args;  // as 4-byte values
  const char* expected;
};

// An add-in's format text is never handed to the C library's formatting with an
// argument list: only integer and character directives take arguments.
TEST_F(TraceFormatTest, FormatsOnlyIntegersAndCharacters) {
  // A '*' takes its width or precision from the arguments before the value: 4 then 7 gives "   7".
  // %hd cuts 0x0001FFFF to 0xFFFF, which is -1. %I64u joins two values, low half first: 1 + 1 *
  // 2^32 = 4294967297. The directives shown as written still use up four values in all, so the
  // last %d reads 5. %c with 0 adds no character, not even a NUL.
  const SafeCase cases[] = {
      {"%d|%u|%x|%X|%o|%c", {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0xAB, 0, 0, 0, 0xAB, 0, 0, 0, 8, 0, 0, 0, 'A', 0, 0, 0},
       "-1|7|ab|AB|10|A"},
      {"[%5d][%-5d][%05d][%.3d][%+d][%#x]", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 255, 0, 0, 0},
       "[    1][2    ][00003][004][+5][0xff]"},
      {"%*d|%.*d", {4, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0}, "   7|009"},
      {"%hd %hhu", {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x02, 0, 0}, "-1 1"},
      {"%I64u %lld", {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "4294967297 -1"},
      // %s is made literal by the definition; %n, %p, %S and floats are shown as written.
      {"%s %5s %n %p %f %d", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}, "%s %5s %n %p %f 5"},
      // Missing arguments read as 0; a lone percent sign is kept.
      {"%d %d 50%! %", {9, 0, 0, 0}, "9 0 50%! %"},
      {"%c|%3c", {0, 0, 0, 0, 'z', 0, 0, 0}, "|  z"},
  };
  for (const SafeCase& c : cases) {
    TraceFormat tf;
    tf.SetTraceFormatText(c.format);
    EXPECT_EQ(tf.FormatTraceText(c.args.data(), c.args.size(), 0), c.expected) << c.format;
  }
}

TEST_F(TraceFormatTest, ArgumentWidthCodes) {
  TraceFormat tf;
  tf.SetTraceFormatText("%u %u %u");
  const std::vector<BYTE> bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(Format(tf, bytes, 0), "67305985 5 0");  // the cut value reads zero-padded
  // The pairs are 0x0201 = 513 and 0x0403 = 1027, and the single byte left over reads as 5.
  EXPECT_EQ(Format(tf, bytes, 1), "513 1027 5");
  EXPECT_EQ(Format(tf, bytes, 2), "1 2 3");
  // Code 7 takes one byte per argument, just as code 2 does.
  EXPECT_EQ(Format(tf, bytes, 7), "1 2 3");
  EXPECT_EQ(Format(tf, bytes, 3), "%u %u %u");
}

TEST_F(TraceFormatTest, ResultIsBoundedAndHugeWidthsAreCapped) {
  TraceFormat tf;
  tf.SetTraceFormatText("%999999999d|%.999999999u|%*d");
  // The third value, 0x7FFFFFFF, is the width for %*d, so a huge width arrives through the
  // arguments as well as the format.
  std::vector<BYTE> args = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 0, 0};
  std::string out = tf.FormatTraceText(args.data(), args.size(), 0);
  EXPECT_LE(out.size(), TraceFormat::kMaxFormattedText);
  // The padding is cut at the limit rather than dropped, so the text fills the bound exactly.
  EXPECT_EQ(out.size(), TraceFormat::kMaxFormattedText);

  // More than 1024 argument values are not taken.
  std::string many;
  for (int i = 0; i < 1100; ++i) many += "%1";
  tf.SetTraceFormatText(many);
  // At one byte each, 5000 bytes are enough for all 1100 directives, so the arguments do not run
  // out before the count limit is met.
  std::vector<BYTE> bytes(5000, 1);
  EXPECT_LE(tf.FormatTraceText(bytes.data(), bytes.size(), 2).size(), TraceFormat::kMaxFormattedText);
}

TEST_F(TraceFormatTest, DamagedDefinitionsParseWithoutReadingPastTheText) {
  // The texts break off after the opening byte, a marker, a type, a size or a bit count. The last
  // one needs an explicit length, since construction from a plain literal would stop at its inner
  // NUL.
  const std::string texts[] = {
      std::string("\x01"), std::string("\x01*"), std::string("\x01*d"), std::string("\x01S"),
      std::string("\x01u\x05"), std::string("\x01u\x05\x1f"), std::string("\x01u\xff\x1f\x01%V0 %F99 %PF"),
      std::string("\x01h\xff name\x02s\x00tail", 16),
  };
  for (const std::string& t : texts) {
    TraceFormat tf;
    tf.SetTraceFormatText(t);
    const std::vector<BYTE> args = {1, 2, 3};
    (void)Format(tf, args, 0);
    (void)tf.DetailList(args.data(), args.size(), ", ");
    // The numbers run from -1, the value that stands for no field, to beyond the last field.
    // Results are discarded, because the test is only that each call returns.
    for (LONG n = -1; n < 4; ++n) (void)tf.FieldText(n, args.data(), args.size(), 'F');
  }
}

}  // namespace

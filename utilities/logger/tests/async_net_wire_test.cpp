// The datagram readers: whole frames read back as written, and every way a
// datagram from the network can be short or unterminated is refused without a
// read past its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/AsyncNetWire.h"

namespace {

std::vector<BYTE> B(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Parses a copy of exactly the given bytes, so a read past them is caught by
// the sanitizers.
bool ParseMessage(const std::vector<BYTE>& bytes, AsyncNetMessage& m) {
  std::vector<BYTE> exact(bytes);
  return ParseAsyncNetMessage(exact.empty() ? nullptr : exact.data(), exact.size(), m);
}

TEST(AsyncNetWire, MessageFrameReadsBackAsWritten) {
  AsyncNetMessage m;
  m.sequence = 0x01020304;
  m.senderId = "PC7:2";
  m.group = "Info";
  m.subChannel = "";
  m.targetInstance = 3;
  m.type = ANT_TEXT;
  m.payload = B(std::string("hi\0", 3));
  std::vector<BYTE> bytes = BuildAsyncNetMessage(m);
  EXPECT_EQ(bytes, B(std::string("\x04\x03\x02\x01PC7:2\0Info\0\0\x03\x03hi\0", 21)));
  AsyncNetMessage r;
  ASSERT_TRUE(ParseMessage(bytes, r));
  EXPECT_EQ(r.sequence, m.sequence);
  EXPECT_EQ(r.senderId, "PC7:2");
  EXPECT_EQ(r.group, "Info");
  EXPECT_EQ(r.subChannel, "");
  EXPECT_EQ(r.targetInstance, 3);
  EXPECT_EQ(r.type, ANT_TEXT);
  EXPECT_EQ(r.payload, m.payload);
}

TEST(AsyncNetWire, DamagedFramesAreRefused) {
  const std::string whole("\x01\0\0\0" "A:1\0G\0S\0\x00\x01", 14);
  AsyncNetMessage m;
  ASSERT_TRUE(ParseMessage(B(whole), m));
  EXPECT_TRUE(m.payload.empty());
  // Every cut of the header is short: the texts or the two bytes after them are missing.
  for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(ParseMessage(B(whole.substr(0, n)), m)) << n;
  // A sender id that runs to the end of the datagram.
  EXPECT_FALSE(ParseMessage(B(std::string("\1\0\0\0PC7:2PC7:2", 14)), m));
}

TEST(AsyncNetWire, ArchiveTextLengthForms) {
  struct Case {
    size_t length;
    std::vector<BYTE> prefix;
  } cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out;
    std::string text(c.length, 'x');
    AppendArchiveText(out, text);
    ASSERT_EQ(out.size(), c.prefix.size() + c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.length;
    size_t pos = 0;
    std::string back;
    ASSERT_TRUE(ReadArchiveText(out.data(), out.size(), pos, back));
    EXPECT_EQ(pos, out.size());
    EXPECT_EQ(back, text);
    // One byte short anywhere is refused and leaves the position alone.
    pos = 0;
    EXPECT_FALSE(ReadArchiveText(out.data(), out.size() - 1, pos, back));
    EXPECT_EQ(pos, 0u);
  }
  // The wide-text marker is not a length.
  const BYTE wide[] = {0xFF, 0xFE, 0xFF, 'a', 'b'};
  size_t pos = 0;
  std::string t;
  EXPECT_FALSE(ReadArchiveText(wide, sizeof wide, pos, t));
}

AsyncNetInfo SampleInfo() {
  AsyncNetInfo i;
  i.group = "Info";
  i.subChannel = "Logger";
  i.programFile = "norvale-logger";
  i.programTime = 1700000000;
  i.system = "Windows 2000 Build 2195";
  i.user = "tester";
  i.programFolder = "/opt/norvale";
  return i;
}

TEST(AsyncNetWire, InfoRecordReadsWholeAndStopsAtACut) {
  std::vector<BYTE> bytes = BuildAsyncNetInfo(SampleInfo());
  AsyncNetInfo r;
  ASSERT_EQ(ReadAsyncNetInfo(bytes.data(), bytes.size(), r), 9);
  EXPECT_EQ(r.group, "Info");
  EXPECT_EQ(r.programTime, 1700000000u);
  EXPECT_EQ(r.user, "tester");
  EXPECT_EQ(r.programFolder, "/opt/norvale");

  // Cut inside the program name: the flag, group and sub-channel are new, the
  // rest keeps what the last record left.
  AsyncNetInfo kept;
  kept.programFile = "old";
  kept.user = "old user";
  size_t cut = 1 + 5 + 7 + 3;
  std::vector<BYTE> shortRec(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
  EXPECT_EQ(ReadAsyncNetInfo(shortRec.data(), shortRec.size(), kept), 3);
  EXPECT_EQ(kept.group, "Info");
  EXPECT_EQ(kept.subChannel, "Logger");
  EXPECT_EQ(kept.programFile, "old");
  EXPECT_EQ(kept.user, "old user");

  // Without the folder flag the folder is emptied, not read.
  bytes[0] = 0;
  AsyncNetInfo noFolder;
  noFolder.programFolder = "stale";
  EXPECT_EQ(ReadAsyncNetInfo(bytes.data(), bytes.size(), noFolder), 9);
  EXPECT_EQ(noFolder.programFolder, "");
}

TEST(AsyncNetWire, NetCommandBoundsAndTrailingBytes) {
  NetCmd c;
  c.command = NetCmd::SetCriterion;
  c.a = 4;
  c.b = -1;
  c.s1 = "1-5";
  c.s3 = "text";
  std::vector<BYTE> bytes = BuildNetCmd(c);
  ASSERT_EQ(bytes.size(), 9u + 4 + 1 + 5);
  bytes.push_back('x');  // ignored
  NetCmd r;
  ASSERT_TRUE(ParseNetCmd(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r.command, NetCmd::SetCriterion);
  EXPECT_EQ(r.a, 4);
  EXPECT_EQ(r.b, -1);
  EXPECT_EQ(r.s1, "1-5");
  EXPECT_EQ(r.s2, "");
  EXPECT_EQ(r.s3, "text");

  bytes.pop_back();
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<BYTE> cutBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(ParseNetCmd(cutBytes.empty() ? nullptr : cutBytes.data(), cutBytes.size(), r)) << n;
  }
}

TEST(AsyncNetWire, SenderIdSplitting) {
  struct Case {
    const char* id;
    const char* computer;
    int instance;
    bool hasInstance;
  } cases[] = {
      {"PC7:3", "PC7", 3, true}, {"PC7", "PC7", 0, false},  {"PC7:", "PC7", 0, true},
      {":2", "", 2, true},       {"A:2:9", "A", 2, true},   {"A:99999999999", "A", 0x7FFFFFFF, true},
  };
  for (const Case& c : cases) {
    std::string computer;
    int instance = -5;
    bool has = false;
    SplitSenderId(c.id, computer, instance, has);
    EXPECT_EQ(computer, c.computer) << c.id;
    EXPECT_EQ(instance, c.instance) << c.id;
    EXPECT_EQ(has, c.hasInstance) << c.id;
  }
}

}  // namespace

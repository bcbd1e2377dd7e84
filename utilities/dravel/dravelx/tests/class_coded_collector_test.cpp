#include <gtest/gtest.h>

#include "collector_test_support.h"

using namespace collector_test;
using dravelx::CPacketCollector;
using dravelx::DravelFrame;

namespace {

TEST(ClassCodedFraming, ParseTable) {
  struct Case {
    std::vector<BYTE> bytes;  // the whole frame, nothing after it
    BYTE cls;
    UINT length;
    UINT header;
    BYTE tag;
    UINT minimum;  // bytes needed before the length is known
  };
  const Case cases[] = {
      {{0x08, 0x00, 0x08, 0xAA}, 1, 4, 1, 0, 3},                  // (w >> 11) + 3 with w = 0x0800
      {{0x0F, 0x00, 0x00}, 1, 3, 1, 0, 3},
      {{0x10, 0x00, 0x20, 1}, 2, 4, 1, 0, 3},               // (w >> 13) + 3
      {{0x18, 0x00, 0x08, 1, 2}, 3, 5, 1, 0, 3},            // 2 * (w >> 11) + 3
      {{0x20, 0x00, 0x20, 1, 2}, 4, 5, 1, 0, 3},            // 2 * (w >> 13) + 3
      {{0x28, 0x00, 0x08, 1, 2, 3, 4}, 5, 7, 1, 0, 3},      // 4 * (w >> 11) + 3
      {{0x30, 0x00, 0x20, 1, 2, 3, 4}, 6, 7, 1, 0, 3},      // 4 * (w >> 13) + 3
      {{0x38, 0xFF, 0xFF, 0xFF}, 7, 4, 1, 0, 4},            // always 4
      {{0x47, 1, 2, 3, 4}, 8, 5, 1, 0, 5},                  // always 5
      {{0x48, 0x00, 0x0A, 1, 2}, 9, 5, 1, 0, 3},            // w = 0x0A00: 1 * 2 + 3
      {{0x48, 0x00, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 11, 1, 0, 3},  // w = 0x0E00: 1 * 8 + 3
      {{0x50, 0x7E}, 10, 2, 1, 0x7E, 2},                    // tagged by b1
      {{0x53, 0x7E, 1, 2, 3}, 10, 5, 1, 0x7E, 2},
      {{0x5A, 9, 9, 9}, 11, 4, 1, 0, 2},                 // (b0 & 7) + 2
      {{0x80, 0x02, 0x00, 0x33, 0x44}, 16, 5, 3, 0x33, 3},  // w + 3, tagged by b3
      {{0x88, 0x01, 0x00, 0x33}, 17, 4, 3, 0, 3},
      {{0xC0, 0x03, 0x11, 0x22, 0x33}, 24, 5, 2, 0x11, 2},  // b1 + 2, tagged by b2
      {{0xC8, 0x01, 0x11}, 25, 3, 2, 0, 2},
      {{0xF0, 0x04, 1, 2, 3, 4}, 30, 6, 1, 0, 6},
      {{0xF8, 1, 2, 3, 0x02, 5, 6}, 31, 7, 1, 0, 5},        // b4 + 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first byte 0x" << std::hex << int(c.bytes[0]));
    DravelFrame f;
    ASSERT_EQ(CPacketCollector::ParseDravelFrame(c.bytes.data(), static_cast<UINT>(c.bytes.size()), f), 1);
    EXPECT_EQ(f.cls, c.cls);
    EXPECT_EQ(f.length, c.length);
    EXPECT_EQ(f.header, c.header);
    EXPECT_EQ(f.tag, c.tag);
    EXPECT_EQ(f.lowBits, c.bytes[0] & 7);
    // One byte short of the frame, or of the minimum: incomplete.
    UINT length = 99;
    EXPECT_EQ(CPacketCollector::ParseDravelFrame(c.bytes.data(), c.length - 1, length), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(CPacketCollector::ParseDravelFrame(c.bytes.data(), c.minimum - 1, length), 1);
    EXPECT_EQ(length, 0u);
  }
  for (BYTE b0 = 0; b0 < 8; ++b0) {
    UINT length = 99;
    EXPECT_EQ(CPacketCollector::ParseDravelFrame(&b0, 1, length), 0) << int(b0);
  }
}

TEST(ClassCodedFraming, Class30IsCutOnlyOnceSixBytesAreBuffered) {
  const BYTE bytes[] = {0xF0, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
  UINT length = 99;
  for (UINT count = 2; count < 6; ++count) {
    CPacketCollector::ParseDravelFrame(bytes, count, length);
    EXPECT_EQ(length, 0u) << count;
  }
  CPacketCollector::ParseDravelFrame(bytes, 6, length);
  EXPECT_EQ(length, 2u);
}

// The tag of classes 16 and 24 is the first payload byte. A frame without
// payload has no tag byte: it must not be taken from whatever follows.
TEST(ClassCodedFraming, AnEmptyTaggedFrameNeverReadsPastItself) {
  const BYTE class16[] = {0x80, 0x00, 0x00, 0x55};
  const BYTE class24[] = {0xC0, 0x00, 0x66};
  DravelFrame f;
  CPacketCollector::ParseDravelFrame(class16, 3, f);  // only the frame is buffered
  EXPECT_EQ(f.length, 3u);
  EXPECT_EQ(f.tag, 0);
  CPacketCollector::ParseDravelFrame(class16, 4, f);  // the next byte has arrived
  EXPECT_EQ(f.tag, 0);
  CPacketCollector::ParseDravelFrame(class24, 2, f);
  EXPECT_EQ(f.length, 2u);
  EXPECT_EQ(f.tag, 0);
  CPacketCollector::ParseDravelFrame(class24, 3, f);
  EXPECT_EQ(f.tag, 0);

  // Through the collector: cut at once with tag 0, the following byte intact.
  RecordingClassCollector c;
  c.RequestPacket(16);
  c.RequestPacket(24);
  c.RequestPacket(1);
  Feed(c, {0x80, 0x00, 0x00});
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0], (ClassEvent{true, 0, 3, 0, {}}));
  Feed(c, {0xC0, 0x00, 0x08, 0x00, 0x00});
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(c.events[1], (ClassEvent{true, 0, 2, 0, {}}));
  EXPECT_EQ(c.events[2], (ClassEvent{false, 1, 0, 0, {0x00, 0x00}}));
}

// A recorded receive stream: noise bytes of class 0, then frames of several
// classes, some requested and some not.
const std::vector<BYTE> kRecorded = {
    0x00, 0x07, 0x03,                    // class 0: skipped one by one
    0x50, 0x7E,                          // class 10, tag 0x7E
    0xC0, 0x03, 0x11, 0x22, 0x33,        // class 24, tag 0x11
    0x38, 0x01, 0x02, 0x03,              // class 7
    0x3A, 0x04, 0x05, 0x06,              // class 7, low bits 2
    0x81, 0x01, 0x00, 0x44,              // class 16, low bits 1, tag 0x44 (not requested)
    0x0B, 0x00, 0x08, 0x99,              // class 1, low bits 3
    0x04,                                // class 0 between frames
    0xF0, 0x01, 0xAB, 0x00, 0x00, 0x00,  // class 30 (length 3), then three class-0 bytes
    0x48, 0x00,                          // start of a class-9 frame
};

const std::vector<ClassEvent> kRecordedEvents = {
    {true, 0x7E, 1, 0, {0x7E}},
    {true, 0x11, 2, 0, {0x11, 0x22, 0x33}},
    {false, 7, 0, 0, {0x01, 0x02, 0x03}},
    {false, 7, 0, 2, {0x04, 0x05, 0x06}},
    {false, 1, 0, 3, {0x00, 0x08, 0x99}},
    {false, 30, 0, 0, {0x01, 0xAB}},
};

void RequestRecorded(CPacketCollector& c) {
  c.RequestPacket(7);
  c.RequestPacket(1);
  c.RequestPacket(30);
  c.RequestPacketEx(1, 0x7E);
  c.RequestPacketEx(2, 0x11);
}

TEST(ClassCodedCollector, RecordedStreamSplitAtEveryPosition) {
  {
    RecordingClassCollector whole;
    RequestRecorded(whole);
    Feed(whole, kRecorded);
    EXPECT_EQ(whole.events, kRecordedEvents);
    EXPECT_EQ(whole.GetBufferedCount(), 2u);
  }
  for (size_t k = 0; k <= kRecorded.size(); ++k) {
    RecordingClassCollector c;
    RequestRecorded(c);
    Feed(c, std::vector<BYTE>(kRecorded.begin(), kRecorded.begin() + k));
    Feed(c, std::vector<BYTE>(kRecorded.begin() + k, kRecorded.end()));
    EXPECT_EQ(c.events, kRecordedEvents) << "split at " << k;
    EXPECT_EQ(c.GetBufferedCount(), 2u);
  }
}

TEST(ClassCodedCollector, TaggedRequestsByKind) {
  const std::vector<BYTE> class24 = {0xC0, 0x03, 0x11, 0x22, 0x33};
  RecordingClassCollector only16;
  only16.RequestPacket(2);  // packet mode on
  EXPECT_EQ(only16.RequestPacketEx(3, 0x11), 0);
  Feed(only16, class24);
  EXPECT_TRUE(only16.events.empty());

  RecordingClassCollector kind2;
  EXPECT_EQ(kind2.RequestPacketEx(2, 0x0111), 0);  // the tag is the low 8 bits
  EXPECT_FALSE(kind2.IsPacketMode());              // RequestPacketEx never switches it
  Feed(kind2, class24);
  ASSERT_EQ(kind2.events.size(), 1u);
  EXPECT_EQ(kind2.events[0], (ClassEvent{true, 0x11, 2, 0, {0x11, 0x22, 0x33}}));
}

TEST(ClassCodedCollector, RequestKeysTable) {
  struct Case {
    const char* what;
    std::function<SHORT(CPacketCollector&)> call;
    SHORT result;
    std::vector<WORD> keys;
    BOOL packetMode;
  };
  const Case cases[] = {
      {"class 0 refused", [](auto& c) { return c.RequestPacket(0); }, 0, {}, FALSE},
      {"32 refused", [](auto& c) { return c.RequestPacket(32); }, 0, {}, FALSE},
      {"33 refused", [](auto& c) { return c.RequestPacket(33); }, 0, {}, FALSE},
      {"-1 is 255: refused", [](auto& c) { return c.RequestPacket(-1); }, 0, {}, FALSE},
      {"266 is class 10", [](auto& c) { return c.RequestPacket(266); }, 1, {10}, TRUE},
      {"31", [](auto& c) { return c.RequestPacket(31); }, 1, {31}, TRUE},
      {"twice", [](auto& c) { c.RequestPacket(5); return c.RequestPacket(5); }, 1, {5}, TRUE},
      {"Ex kind 1", [](auto& c) { return c.RequestPacketEx(1, 0x42); }, 0, {0x420A, 0x4218, 0x4210}, FALSE},
      {"Ex kind 2", [](auto& c) { return c.RequestPacketEx(2, 0x42); }, 0, {0x4218, 0x4210}, FALSE},
      {"Ex kind 3", [](auto& c) { return c.RequestPacketEx(3, 0x42); }, 0, {0x4210}, FALSE},
      {"Ex kind 4", [](auto& c) { return c.RequestPacketEx(4, 0x42); }, 0, {}, FALSE},
      {"clear", [](auto& c) { c.RequestPacket(5); return c.ClearPackets(); }, 1, {}, FALSE},
  };
  for (const Case& c : cases) {
    CPacketCollector collector;
    EXPECT_EQ(c.call(collector), c.result) << c.what;
    EXPECT_EQ(collector.GetRequests(), c.keys) << c.what;
    EXPECT_EQ(collector.IsPacketMode(), c.packetMode) << c.what;
  }
  CPacketCollector c;
  EXPECT_EQ(c.AddRequest(3, 1), 0);        // untagged class with a tag
  EXPECT_EQ(c.AddRequest(16, 0x1FF), 1);   // any tag for 10, 16 and 24; low 8 bits
  EXPECT_EQ(c.GetRequests(), (std::vector<WORD>{0xFF10}));
}

TEST(ClassCodedCollector, ClassZeroBytesAreLostOneByOne) {
  RecordingClassCollector c;
  c.RequestPacket(7);
  Feed(c, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
  EXPECT_EQ(c.GetBufferedCount(), 0u);
  Feed(c, {0x38, 0x01, 0x02});
  EXPECT_EQ(c.GetBufferedCount(), 3u);  // class 7 waits for its fourth byte
  Feed(c, {0x03});
  ASSERT_EQ(c.events.size(), 1u);
}

TEST(ClassCodedCollector, ResetMidFrameAndNestedFeed) {
  RecordingClassCollector c;
  c.RequestPacket(8);
  Feed(c, {0x40, 0x01, 0x02});
  c.Reset();
  Feed(c, {0x41, 1, 2, 3, 4});
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0], (ClassEvent{false, 8, 0, 1, {1, 2, 3, 4}}));

  // A handler that feeds again: the nested bytes are cut after the frames
  // the outer feed had already cut.
  RecordingClassCollector n;
  n.RequestPacket(8);
  int calls = 0;
  n.onEvent = [&](RecordingClassCollector& self, const ClassEvent&) {
    if (++calls == 1) {
      const BYTE more[] = {0x42, 5, 6, 7, 8, 0x43};
      self.Feed(more, sizeof more);
    }
  };
  Feed(n, {0x40, 1, 2, 3, 4, 0x41, 1, 2, 3, 4});
  ASSERT_EQ(n.events.size(), 3u);
  EXPECT_EQ(n.events[1].extendedBits, 1);
  EXPECT_EQ(n.events[2].extendedBits, 2);
  EXPECT_EQ(n.GetBufferedCount(), 1u);
}

}  // namespace

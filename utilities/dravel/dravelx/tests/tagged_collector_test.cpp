#include <gtest/gtest.h>

#include "collector_test_support.h"

using namespace collector_test;

namespace {

// A receive stream as the modem sends it: a link-quality report (type 0x81,
// not requested here), a system-information reply with an odd length and its
// pad byte, an empty estimation-periods reply and a status reply; then the
// first two bytes of a frame that has not finished arriving.
const std::vector<BYTE> kRecorded = {
    0x81, 0x00, 0x06, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60,  // type 0x81, n 6
    0x01, 0x07, 0x05, 0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xEE,  // type 1, tag 7, n 5, pad 0xEE
    0x85, 0x00, 0x00, 0x00,                                      // type 0x85, n 0
    0x8B, 0x80, 0x02, 0x00, 0x00, 0x00,                          // type 0x8B, tag 0x80, n 2
    0x01, 0x00,                                                  // start of the next frame
};

const std::vector<TaggedEvent> kRecordedEvents = {
    {0x01, 0x07, 5, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xEE}},
    {0x85, 0x00, 0, {}},
    {0x8B, 0x80, 2, {0x00, 0x00}},
};

void RequestRecordedTypes(quibx::CPacketCollector& c) {
  c.RequestPacket(0x01);
  c.RequestPacket(0x85);
  c.RequestPacket(0x8B);
}

TEST(TaggedFraming, ParseTaggedFrameTable) {
  struct Case {
    std::vector<BYTE> bytes;
    UINT length;
  };
  const Case cases[] = {
      {{}, 0},
      {{0x01, 0x00, 0x00}, 0},              // three bytes: no header yet
      {{0x01, 0x00, 0x00, 0x00}, 4},        // n = 0: a four-byte frame
      {{0x01, 0x00, 0x01, 0x00, 0xAA}, 0},  // n odd: waits for the pad byte
      {{0x01, 0x00, 0x01, 0x00, 0xAA, 0x00}, 6},
      {{0x01, 0x00, 0x02, 0x00, 0xAA, 0xBB, 0xCC}, 6},  // more than one frame buffered
      {{0x01, 0x00, 0x00, 0x01}, 0},        // n = 256
  };
  for (const Case& c : cases) {
    UINT length = 99;
    EXPECT_EQ(quibx::CPacketCollector::ParseTaggedFrame(c.bytes.data(), static_cast<UINT>(c.bytes.size()), length), 1);
    EXPECT_EQ(length, c.length) << c.bytes.size() << " bytes";
  }
}

TEST(TaggedCollector, RecordedStreamInOneFeed) {
  RecordingTaggedCollector c;
  RequestRecordedTypes(c);
  Feed(c, kRecorded);
  EXPECT_EQ(c.events, kRecordedEvents);
  EXPECT_EQ(c.GetBufferedCount(), 2u);  // the unfinished frame waits
  EXPECT_TRUE(c.IsPacketMode());
}

TEST(TaggedCollector, RecordedStreamSplitAtEveryPosition) {
  for (size_t k = 0; k <= kRecorded.size(); ++k) {
    RecordingTaggedCollector c;
    RequestRecordedTypes(c);
    Feed(c, std::vector<BYTE>(kRecorded.begin(), kRecorded.begin() + k));
    Feed(c, std::vector<BYTE>(kRecorded.begin() + k, kRecorded.end()));
    EXPECT_EQ(c.events, kRecordedEvents) << "split at " << k;
    EXPECT_EQ(c.GetBufferedCount(), 2u);
  }
  RecordingTaggedCollector bytewise;
  RequestRecordedTypes(bytewise);
  for (BYTE b : kRecorded) bytewise.Feed(&b, 1);
  EXPECT_EQ(bytewise.events, kRecordedEvents);
}

TEST(TaggedCollector, HeaderAndFrameCompleteOnlyWhenAllBytesAreThere) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x02);
  Feed(c, {0x02, 0x00, 0x03});
  EXPECT_EQ(c.GetBufferedCount(), 3u);  // nothing cut, nothing consumed
  Feed(c, {0x00, 0x11, 0x22, 0x33});
  EXPECT_TRUE(c.events.empty());  // n = 3 needs the pad byte too
  Feed(c, {0x44});
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0].length, 3);
  EXPECT_EQ(c.events[0].payload, (std::vector<BYTE>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(c.GetBufferedCount(), 0u);
}

TEST(TaggedCollector, LengthsFrom32768OnArriveNegative) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x10);
  std::vector<BYTE> frame = {0x10, 0x01, 0x01, 0x80};  // n = 0x8001, odd
  for (UINT i = 0; i < 0x8001; ++i) frame.push_back(static_cast<BYTE>(i));
  frame.push_back(0x5A);  // pad
  Feed(c, frame);
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0].length, static_cast<SHORT>(0x8001 - 0x10000));
  EXPECT_EQ(c.events[0].payload.size(), 0x8002u);  // the full payload and the pad byte
  EXPECT_EQ(c.events[0].payload.back(), 0x5A);
  // The receive buffer grew in whole steps of 8 KB.
  EXPECT_EQ(c.GetBufferCapacity() % 8192, 0u);
  EXPECT_GT(c.GetBufferCapacity(), frame.size());
}

TEST(TaggedCollector, UnrequestedFramesAreConsumedSilently) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x02);
  Feed(c, {0x03, 0x00, 0x02, 0x00, 0xAA, 0xBB});
  EXPECT_TRUE(c.events.empty());
  EXPECT_EQ(c.GetBufferedCount(), 0u);
  c.RequestPacket(0x03);  // too late for the frame already consumed
  Feed(c, {});
  EXPECT_TRUE(c.events.empty());
  Feed(c, {0x03, 0x01, 0x00, 0x00});
  EXPECT_EQ(c.events.size(), 1u);
}

TEST(TaggedCollector, RequestsAreKeptOnceByTheirLowByte) {
  RecordingTaggedCollector c;
  EXPECT_EQ(c.RequestPacket(0x41), 1);
  EXPECT_EQ(c.RequestPacket(0x0141), 1);
  EXPECT_EQ(c.AddRequest(0x41), 1);
  EXPECT_EQ(c.GetRequests(), (std::vector<WORD>{0x41}));
  Feed(c, {0x41, 0x00, 0x00, 0x00});
  EXPECT_EQ(c.events.size(), 1u);  // once, not once per request

  EXPECT_EQ(c.ClearPackets(), 1);
  EXPECT_FALSE(c.IsPacketMode());
  EXPECT_TRUE(c.GetRequests().empty());
  Feed(c, {0x41, 0x00, 0x00, 0x00});
  EXPECT_EQ(c.events.size(), 1u);
}

TEST(TaggedCollector, ResetInTheMiddleOfAFrameDropsIt) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x05);
  Feed(c, {0x05, 0x00, 0x04, 0x00, 0x01});
  c.Reset();
  EXPECT_EQ(c.GetBufferedCount(), 0u);
  EXPECT_EQ(c.GetBufferCapacity(), 0u);  // storage freed
  // The next byte received is the type of a new frame.
  Feed(c, {0x05, 0x09, 0x00, 0x00});
  ASSERT_EQ(c.events.size(), 1u);
  EXPECT_EQ(c.events[0].tag, 0x09);
  EXPECT_TRUE(c.GetRequests().size() == 1 && c.IsPacketMode());  // requests survive a reset
}

TEST(TaggedCollector, FeedingNothingOrANullPointer) {
  RecordingTaggedCollector c;
  EXPECT_EQ(c.Feed(nullptr, 0), S_OK);
  EXPECT_EQ(c.Feed(nullptr, 3), E_INVALIDARG);
  EXPECT_EQ(c.GetBufferedCount(), 0u);
}

// A host that pumps messages inside its packet handler can reach the
// collector again while a feed is raising frames.
TEST(TaggedCollector, FeedFromInsideTheHandlerKeepsFrameOrder) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x01);
  c.RequestPacket(0x02);
  bool fed = false;
  c.onEvent = [&](RecordingTaggedCollector& self, const TaggedEvent& e) {
    if (e.type == 0x01 && !fed) {
      fed = true;
      // The rest of a frame that was partly buffered, and one more frame.
      std::vector<BYTE> more = {0xCC, 0x02, 0x00, 0x00, 0x00};
      self.Feed(more.data(), static_cast<UINT>(more.size()));
      EXPECT_EQ(self.events.size(), 1u) << "a nested feed raises nothing itself";
    }
  };
  // Frame A (type 1), frame B (type 2), then part of frame C (type 2, n 2).
  Feed(c, {0x01, 0x0A, 0x00, 0x00, 0x02, 0x0B, 0x00, 0x00, 0x02, 0x0C, 0x02, 0x00, 0xBB});
  ASSERT_EQ(c.events.size(), 4u);
  EXPECT_EQ(c.events[0].tag, 0x0A);
  EXPECT_EQ(c.events[1].tag, 0x0B);
  EXPECT_EQ(c.events[2].tag, 0x0C);
  EXPECT_EQ(c.events[2].payload, (std::vector<BYTE>{0xBB, 0xCC}));
  EXPECT_EQ(c.events[3].type, 0x02);
  EXPECT_EQ(c.GetBufferedCount(), 0u);
}

TEST(TaggedCollector, ResetFromInsideTheHandlerClearsOnlyWhatRemains) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x01);
  c.onEvent = [](RecordingTaggedCollector& self, const TaggedEvent& e) {
    if (e.tag == 0x0A) self.Reset();
  };
  // Two complete frames and the start of a third in one feed.
  Feed(c, {0x01, 0x0A, 0x00, 0x00, 0x01, 0x0B, 0x02, 0x00, 0x11, 0x22, 0x01, 0x0C, 0x04});
  ASSERT_EQ(c.events.size(), 2u);  // both cut frames raised, their payloads intact
  EXPECT_EQ(c.events[1].payload, (std::vector<BYTE>{0x11, 0x22}));
  EXPECT_EQ(c.GetBufferedCount(), 0u);  // the partial third frame is gone
  Feed(c, {0x01, 0x0D, 0x00, 0x00});
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(c.events[2].tag, 0x0D);
}

TEST(TaggedCollector, RequestChangesInsideTheHandlerApplyToLaterFrames) {
  RecordingTaggedCollector c;
  c.RequestPacket(0x01);
  c.onEvent = [](RecordingTaggedCollector& self, const TaggedEvent& e) {
    if (e.tag == 0x01) self.RequestPacket(0x02);
    if (e.tag == 0x03) self.ClearPackets();
  };
  Feed(c, {0x01, 0x01, 0x00, 0x00,    // raised; requests type 2
           0x02, 0x02, 0x00, 0x00,    // raised: requested by the handler above
           0x01, 0x03, 0x00, 0x00,    // raised; clears every request
           0x01, 0x04, 0x00, 0x00});  // not raised
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(c.events[1].type, 0x02);
  EXPECT_EQ(c.events[2].tag, 0x03);
}

}  // namespace

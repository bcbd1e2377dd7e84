// Packet events of both controls: frames cut from streams however they are
// split, the requests that choose them, and the partial frame that neither a
// reset nor a new connection may carry over.
#include "control_test_support.h"

namespace control_test {
namespace {

class QuibXTest : public ControlWorld {
 protected:
  void SetUp() override { SetUpWorld(kQuibX); }
  // Leaves the fixture with a live transport that Top() returns. The reference is to the object in
  // the fixture's ctl, so it ends with the next Make() or with TearDown.
  Control& Connected() {
    Control& x = Make();
    x.PutText(PACKETCTL_DISPID_CONNECT, Entry(CLSID_EventTransport, "dev"));
    EXPECT_TRUE(Top());
    return x;
  }
};

// Derived from QuibXTest just to reuse Connected(); the override of SetUp decides which control
// Make() builds.
class DravelXTest : public QuibXTest {
 protected:
  void SetUp() override { SetUpWorld(kDravelX); }
};

// One line per event, such as "4:65,0,0,[]" for id 4. The thread the sink recorded is left out, so
// these comparisons do not depend on it.
std::vector<std::string> Texts(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(std::to_string(e.id) + ":" + e.args);
  return out;
}

std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---------------------------------------------------------------- QuibX

TEST_F(QuibXTest, OnPacketCarriesTypeTagSignedLengthAndPaddedPayloadHoweverTheStreamIsSplit) {
  // Each frame is a type byte, a tag byte, a 16-bit length with the low byte first, and the
  // payload filled up to an even size. In the first frame 05 00 is length 5, so six payload bytes
  // follow, and the frame takes 10 of the 26 bytes.
  const std::vector<BYTE> stream = Cat({
      {0x41, 0x07, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00},  // odd length: the pad byte travels
      {0x10, 0x01, 0x02, 0x00, 0xEE, 0xEE},                          // not requested: consumed silently
      {0x42, 0x80, 0x00, 0x00},                                      // empty payload
      {0x41, 0xFF, 0x02, 0x00, 0xCA, 0xFE},
  });
  const std::vector<std::string> expected = {"4:65,7,5,[01 02 03 04 05 00]", "4:66,128,0,[]", "4:65,255,2,[CA FE]"};
  Control& x = Connected();
  EXPECT_EQ(x.Call(QUIBX_DISPID_CLEARPACKETS), "1");
  EXPECT_EQ(x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x41)}), "1");
  EXPECT_EQ(x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x42)}), "1");
  // Runs 27 rounds, from split 0 to split 26; in the first and the last one of the two blocks is
  // empty. The same control serves them all: the stream ends on a frame boundary, so a byte
  // wrongly kept from one round would spoil the next.
  for (size_t split = 0; split <= stream.size(); ++split) {
    SCOPED_TRACE(split);
    x.sink.events.clear();
    Top()->Receive(std::vector<BYTE>(stream.begin(), stream.begin() + static_cast<long>(split)));
    Top()->Receive(std::vector<BYTE>(stream.begin() + static_cast<long>(split), stream.end()));
    EXPECT_EQ(Texts(x.sink.events), expected);
  }
}

TEST_F(QuibXTest, ALengthFieldAbove32767ArrivesNegativeWithTheWholePayload) {
  Control& x = Connected();
  x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x05)});
  // 0x8001 is 32769, which reads as 32769 - 65536 = -32767 in a signed short. The frame is 4
  // header bytes, 32769 payload bytes and one pad byte.
  std::vector<BYTE> frame = {0x05, 0x01, 0x01, 0x80};  // n = 0x8001, odd
  frame.resize(4 + 0x8001 + 1, 0x5A);
  Top()->Receive(frame);
  ASSERT_EQ(x.sink.events.size(), 1u);
  const std::string& args = x.sink.events[0].args;
  EXPECT_EQ(args.substr(0, args.find('[')), "5,1,-32767,");
  // Hex() puts one space between two bytes and none elsewhere, so spaces plus one is the byte
  // count: 0x8002, or 32770.
  EXPECT_EQ(std::count(args.begin(), args.end(), ' ') + 1, 0x8002);  // payload and pad byte
}

TEST_F(QuibXTest, RequestingATypeWithHighBitsRequestsItsLowByteOnce) {
  Control& x = Connected();
  // 0x0141 and 0x41 share the low byte 0x41. Both calls answer 1, yet the one frame must raise one
  // event, so the second request may not add a second delivery.
  EXPECT_EQ(x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x0141)}), "1");
  EXPECT_EQ(x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x41)}), "1");
  Top()->Receive({0x41, 0x00, 0x00, 0x00});
  EXPECT_EQ(Texts(x.sink.events), std::vector<std::string>{"4:65,0,0,[]"});
}

TEST_F(QuibXTest, ClearPacketsReturnsToOnDataForEveryBlock) {
  Control& x = Connected();
  x.Call(QUIBX_DISPID_REQUESTPACKET, {Control::Short(0x41)});
  // With no request left, the bytes are no longer cut into frames: each Receive comes out as one
  // event 1 holding just that block, even the single byte 0x01.
  EXPECT_EQ(x.Call(QUIBX_DISPID_CLEARPACKETS), "1");
  Top()->Receive({0x41, 0x00, 0x00, 0x00});
  Top()->Receive({0x01});
  EXPECT_EQ(Texts(x.sink.events), (std::vector<std::string>{"1:[41 00 00 00]", "1:[01]"}));
}

// ---------------------------------------------------------------- DravelX

TEST_F(DravelXTest, FramesAreRaisedAsOnPacketOrOnPacketExByClass) {
  Control& x = Connected();
  EXPECT_EQ(x.Call(DRAVELX_DISPID_REQUESTPACKET, {Control::Short(1)}), "1");
  // Both RequestPacketEx calls answer 0 although their frames are raised below, so a 0 from this
  // method does not mean that the request was refused.
  EXPECT_EQ(x.Call(DRAVELX_DISPID_REQUESTPACKETEX, {Control::Short(1), Control::Short(0x7E)}), "0");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_REQUESTPACKETEX, {Control::Short(2), Control::Short(0x11)}), "0");
  EXPECT_EQ(x.Call(DRAVELX_DISPID_REQUESTPACKET, {Control::Short(0)}), "0");
  // The class is the first byte shifted right by 3, the low bits are its last three: 0x09 gives 1
  // and 1, 0x50 gives 10 and 0, 0xC0 gives 24 and 0. For class 1 the length is 2 + 3 = 5 bytes in
  // all, and its two length bytes stay in the event data. For class 24 the length byte 03 counts
  // the bytes after it and is left out of the data.
  Top()->Receive(Cat({
      {0x00, 0x03},                          // class 0: skipped byte by byte
      {0x09, 0x00, 0x10, 0xAA, 0xBB},        // class 1, low bits 1, length (0x1000 >> 11) + 3
      {0x50, 0x7E},                          // class 10, tag 0x7E
      {0xC0, 0x03, 0x11, 0x22, 0x33},        // class 24, tag 0x11
      {0xC0, 0x01, 0x12},                    // class 24, tag 0x12: not requested
  }));
  EXPECT_EQ(Texts(x.sink.events), (std::vector<std::string>{"6:1,1,[00 10 AA BB]", "7:126,1,0,[7E]",
                                                             "7:17,2,0,[11 22 33]"}));
}

// ---------------------------------------------------------------- the partial frame

struct PartialCase {
  Kind kind;
  short request;
  // Must be longer than three bytes, since the test sends the first three on their own and the
  // rest later.
  std::vector<BYTE> frame;
  std::string event;
};

void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.kind.name; }

class PartialFrameTest : public ControlWorld, public ::testing::WithParamInterface<PartialCase> {
 protected:
  void SetUp() override { SetUpWorld(GetParam().kind); }
};

// A frame half received when the connection is made again: the same
// connection text, also after a disconnection, picks the stream up where it
// was, so the rest completes the frame; a manager reset, another device or the
// container's reset drops the half, and the next whole frame comes out intact.
TEST_P(PartialFrameTest, TheHalfReceivedFrameSurvivesTheSameConnectionAndNothingElse) {
  const PartialCase& c = GetParam();
  const std::string dev = Entry(CLSID_EventTransport, "dev");
  enum Drop { managerReset, sameTextAgain, disconnectedBetween, otherText, resetState };
  // Each round starts from a new control with its own request, so no outcome depends on the round
  // before it.
  for (Drop drop : {managerReset, sameTextAgain, disconnectedBetween, otherText, resetState}) {
    SCOPED_TRACE(drop);
    Control& x = Make();
    x.PutText(PACKETCTL_DISPID_CONNECT, dev);
    x.Call(kind.requestPacket, {Control::Short(c.request)});
    ASSERT_TRUE(Top());
    // Three bytes cut the QuibX frame inside its four-byte header and the DravelX frame inside its
    // payload.
    Top()->Receive(std::vector<BYTE>(c.frame.begin(), c.frame.begin() + 3));
    std::vector<std::string> expected;
    // By default the whole frame is sent again. Had the old half survived, the new bytes would be
    // appended to it and the event would come out wrong. The two cases that keep the half send
    // only the remainder.
    std::vector<BYTE> next = c.frame;
    switch (drop) {
      case managerReset:
        ASSERT_TRUE(g_manager);
        g_manager->ResetAll();
        // The manager's reset is itself reported, as event 2 without arguments, and comes ahead of
        // the packet event. The connection stays up, so nothing is reconnected here.
        expected.push_back("2:");
        break;
      case sameTextAgain:
        x.PutText(PACKETCTL_DISPID_CONNECT, dev);
        next.assign(c.frame.begin() + 3, c.frame.end());
        break;
      case disconnectedBetween:
        x.PutText(PACKETCTL_DISPID_CONNECT, "");
        x.PutText(PACKETCTL_DISPID_CONNECT, dev);
        next.assign(c.frame.begin() + 3, c.frame.end());
        break;
      case otherText:
        x.PutText(PACKETCTL_DISPID_CONNECT, Entry(CLSID_EventTransport, "other"));
        break;
      case resetState:
        // The packet request is not made again after this, so the expected packet event also shows
        // that the request outlasts InitNew.
        x.ResetState();
        x.PutText(PACKETCTL_DISPID_CONNECT, dev);
        break;
    }
    ASSERT_TRUE(Top());
    Top()->Receive(next);
    expected.push_back(c.event);
    EXPECT_EQ(Texts(x.sink.events), expected);
    ctl.reset();
  }
}

// 0xC8 shifted right by 3 is class 25 with low bits 0, and its length byte 02 covers AA BB.
INSTANTIATE_TEST_SUITE_P(BothControls, PartialFrameTest,
                         ::testing::Values(PartialCase{kQuibX, 0x41, {0x41, 0x07, 0x02, 0x00, 0xAA, 0xBB},
                                                       "4:65,7,2,[AA BB]"},
                                           PartialCase{kDravelX, 25, {0xC8, 0x02, 0xAA, 0xBB}, "6:25,0,[AA BB]"}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace control_test

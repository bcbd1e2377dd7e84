// The device's replies from the view's dispatcher and data layer to the
// readers that wait for them, the frame's switches, and the flash reply
// that arrives with no flash dialog open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doubles/RecordingFrame.h"
#include "transfer/DataTransfer.h"
#include "transfer/DataTransferReceiver.h"

namespace {

using Bytes = std::vector<BYTE>;

enum class Call { SystemInfo, PhyParams, MacPib, Flash, Text, ReceiverReply, Confirmation, RpyAck };

// A reader that logs each call under its name.
class CLoggingReader : public IReplyReader {
 public:
  CLoggingReader(std::vector<std::pair<std::string, Call>>& log, std::string name, bool takesFlash = false)
      : m_log(log), m_name(std::move(name)), m_bTakesFlash(takesFlash) {}

  void OnSystemInfoReply(std::span<const BYTE>) override { Log(Call::SystemInfo); }
  void OnPhyParamsReply(std::span<const BYTE>) override { Log(Call::PhyParams); }
  void OnMacPibReply(std::span<const BYTE>) override { Log(Call::MacPib); }
  bool OnFlashReply(std::span<const BYTE>) override {
    Log(Call::Flash);
    return m_bTakesFlash;
  }
  void OnTextReceived(std::span<const BYTE>) override { Log(Call::Text); }
  void OnReceiverReply(std::span<const BYTE>) override { Log(Call::ReceiverReply); }
  void OnSendConfirmation(WORD) override { Log(Call::Confirmation); }
  void OnRpyAcknowledgement(BYTE) override { Log(Call::RpyAck); }

  // Runs in the reader's next call, after it is logged.
  std::function<void()> m_during;

 private:
  void Log(Call call) {
    m_log.emplace_back(m_name, call);
    if (auto during = std::exchange(m_during, nullptr)) during();
  }
  std::vector<std::pair<std::string, Call>>& m_log;
  std::string m_name;
  bool m_bTakesFlash;
};

// The data after the header of a DATA_TRANSFER from a device that is not
// G3: the CRC words, the 16-byte prefix of its kind, then the body.
Bytes DataTransfer(WORD kind, WORD status, const Bytes& body = {}) {
  Bytes b(4 + 16, 0);
  b[4] = static_cast<BYTE>(kind);
  b[4 + 10] = static_cast<BYTE>(status);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes PlcBody(WORD subType, const Bytes& rest) {
  Bytes b = {'$', 'P', 'L', 'C', static_cast<BYTE>(subType), 0};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

class Routing : public ::testing::Test {
 protected:
  void SetUp() override { view.SetMainFrame(&frame); }
  void Deliver(BYTE type, const Bytes& data, BYTE tag = 0) {
    view.OnDevicePacket(type, tag, static_cast<SHORT>(data.size()), std::span<const BYTE>(data));
  }

  CRecordingFrame frame;
  CZerovidView view;
  CDataTransferReceiver receiver{view};
  std::vector<std::pair<std::string, Call>> log;
};

TEST_F(Routing, EachReplyReachesEveryReaderInTheOrderTheyCame) {
  struct Case {
    const char* name;
    BYTE type;
    Bytes data;
    std::vector<Call> calls;  // what each reader hears; empty: nothing
  } cases[] = {
      {"PHY parameters", GET_PHY_PARAMS, Bytes(8, 0), {Call::PhyParams}},
      {"text message", DATA_TRANSFER, DataTransfer(3, 0, PlcBody(PlcSubTypeText, {'h', 'i'})), {Call::Text}},
      {"receiver's reply", DATA_TRANSFER, DataTransfer(3, 0, PlcBody(PlcSubTypeReply, Bytes(12, 0))),
       {Call::ReceiverReply}},
      {"flash reply", FIRMWARE_FLASH, Bytes(8, 0), {Call::Flash}},
      {"MAC PIB reply", GET_MAC_PIB, Bytes(6, 0), {Call::MacPib}},
      {"send confirmation", DATA_TRANSFER, DataTransfer(2, 0), {Call::Confirmation}},
      {"system information", GET_SYSTEM_INFO, Bytes(46, 0), {Call::SystemInfo}},
      {"RPY acknowledgement", DATA_TRANSFER, Bytes(4, 0), {Call::RpyAck}},
      {"type 10", UNNAMED_0A, Bytes(8, 0), {}},
      {"type 11", UNNAMED_0B, Bytes(8, 0), {}},
  };
  CLoggingReader first(log, "first"), second(log, "second");
  frame.ReplyReaders().Add(&first);
  frame.ReplyReaders().Add(&second);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Deliver(c.type, c.data);
    std::vector<std::pair<std::string, Call>> expected;
    for (const char* reader : {"first", "second"}) {
      for (Call call : c.calls) expected.emplace_back(reader, call);
    }
    EXPECT_EQ(log, expected);
  }
  // With the readers gone, nothing arrives anywhere and nothing fails.
  frame.ReplyReaders().Remove(&first);
  frame.ReplyReaders().Remove(&second);
  log.clear();
  frame.m_boxes.clear();
  for (const Case& c : cases) Deliver(c.type, c.data);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_TRUE(frame.Writes().empty());
}

TEST_F(Routing, AViewWhoseReceiverIsGoneDropsDataTransfers) {
  CLoggingReader dialog(log, "dialog");
  frame.ReplyReaders().Add(&dialog);
  const Bytes text = DataTransfer(3, 0, PlcBody(PlcSubTypeText, {'h', 'i'}));
  CZerovidView alone;
  alone.SetMainFrame(&frame);
  {
    CDataTransferReceiver receiver{alone};
    alone.OnDevicePacket(DATA_TRANSFER, 0, static_cast<SHORT>(text.size()), std::span<const BYTE>(text));
    EXPECT_EQ(log.size(), 1u);
  }
  EXPECT_EQ(alone.GetDataTransferReader(), nullptr);
  log.clear();
  alone.OnDevicePacket(DATA_TRANSFER, 0, static_cast<SHORT>(text.size()), std::span<const BYTE>(text));
  EXPECT_TRUE(log.empty());
  frame.ReplyReaders().Remove(&dialog);
}

TEST_F(Routing, AReaderThatLeavesDuringAReplyHearsNoMoreAndTheOthersStillDo) {
  // A handler that asks the user runs the message loop, where a dialog can
  // close (or open) before the reply has reached every reader.
  auto first = std::make_unique<CLoggingReader>(log, "first");
  auto second = std::make_unique<CLoggingReader>(log, "second");
  CLoggingReader third(log, "third"), late(log, "late");
  CReplyReaders& readers = frame.ReplyReaders();
  for (IReplyReader* r : {static_cast<IReplyReader*>(first.get()), static_cast<IReplyReader*>(second.get()),
                          static_cast<IReplyReader*>(&third)}) {
    readers.Add(r);
  }
  first->m_during = [&] {
    readers.Remove(second.get());
    second.reset();
    readers.Add(&late);
  };
  Deliver(DATA_TRANSFER, DataTransfer(2, 0));
  EXPECT_EQ(log, (std::vector<std::pair<std::string, Call>>{{"first", Call::Confirmation},
                                                            {"third", Call::Confirmation}}));
  log.clear();
  Deliver(DATA_TRANSFER, Bytes(4, 0));
  EXPECT_EQ(log, (std::vector<std::pair<std::string, Call>>{
                     {"first", Call::RpyAck}, {"third", Call::RpyAck}, {"late", Call::RpyAck}}));
}

TEST_F(Routing, TheSendFileSwitchAndBothTransferSwitches) {
  DeviceState& d = frame.m_device;
  frame.OnSendFileEnable(false);
  EXPECT_FALSE(d.m_bSendFileEnabled);
  EXPECT_TRUE(d.m_bSendMessageEnabled);
  frame.OnSendFileEnable(true);
  EXPECT_TRUE(d.m_bSendFileEnabled);
  frame.OnTransferEnable(false);
  EXPECT_FALSE(d.m_bSendFileEnabled);
  EXPECT_FALSE(d.m_bSendMessageEnabled);
  frame.OnTransferEnable(true);
  EXPECT_TRUE(d.m_bSendFileEnabled && d.m_bSendMessageEnabled);
}

TEST_F(Routing, AFlashReplyNoReaderTakesWarnsOnlyOfDfuModeAndNeedsItsStatusWord) {
  struct Case {
    Bytes reply;  // the data after the header: CRC words left 0, number, status
    bool warns;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 7, 0}, true},
      {{0, 0, 0, 0, 0, 0, 7, 0, 9, 9}, true},
      {{0, 0, 0, 0, 0, 0, 0, 0}, false},
      {{0, 0, 0, 0, 0, 0, 7, 1}, false},
      // Too short to hold the status word: dropped, nothing read past it.
      {{0, 0, 0, 0, 0, 0, 7}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    frame.m_boxes.clear();
    // A copy of exactly the reply's size, so a read past it is caught.
    std::unique_ptr<BYTE[]> reply(new BYTE[c.reply.size() + (c.reply.empty() ? 1 : 0)]);
    std::copy(c.reply.begin(), c.reply.end(), reply.get());
    view.OnDevicePacket(FIRMWARE_FLASH, 0, static_cast<SHORT>(c.reply.size()),
                        std::span<const BYTE>(reply.get(), c.reply.size()));
    if (c.warns) {
      ASSERT_EQ(frame.m_boxes.size(), 1u);
      EXPECT_EQ(frame.m_boxes[0].text, "Unsupported Message, PLC may be in DFU mode.");
      EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    } else {
      EXPECT_TRUE(frame.m_boxes.empty()) << c.reply.size();
    }
  }
  // The flash dialog open: the reply is its own, and the frame says nothing.
  CLoggingReader flash(log, "flash", true);
  frame.ReplyReaders().Add(&flash);
  frame.m_boxes.clear();
  Deliver(FIRMWARE_FLASH, {0, 0, 0, 0, 0, 0, 7, 0});
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(log, (std::vector<std::pair<std::string, Call>>{{"flash", Call::Flash}}));
}

}  // namespace

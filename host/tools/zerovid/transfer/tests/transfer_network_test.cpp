// End to end: Zerovid hosts talking through fake modems. Files cross a
// faulty line between two hosts, text messages go both ways, firmware is
// flashed into a modem and rebuilt there, and the PHY parameters of every
// device type and firmware band go in and come back.
#include <win32.h>

#include <cstring>
#include <map>
#include <random>

#include "TransferStation.h"
#include "transfer/DataTransfer.h"
#include "transfer/PhyParams.h"
#include "transfer_test_support.h"

using fakemodem::CTransferNetwork;
using fakemodem::CTransferStation;
using fakemodem::DeviceModel;
using fakemodem::FlashTarget;
using fakemodem::LinkFaultRates;

namespace {

// The same seed gives the same bytes on every run, so a failing transfer can be repeated exactly.
// Each byte is the low eight bits of one generator output.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (BYTE& x : b) x = static_cast<BYTE>(random());
  return b;
}

DeviceModel Device(BYTE type, DWORD firmware = 0x02000000) {
  DeviceModel m = DeviceModel::Make(type);
  m.firmwareVersion = firmware;
  return m;
}

// Covers a transfer from a to b only. Both ends are asked, because the sender's state alone does
// not tell whether b still has the file in hand.
bool Idle(const CTransferNetwork& net) {
  return !net.a.sendFile.IsSending() && !net.a.sendFile.IsFinishing() &&
         net.a.sendFile.GetState() == CSendFileLogic::StateIdle && !net.b.receiver.IsReceiving();
}

// Both stations run in one process and share the test's working folder. The source lies in the
// folder itself and b's copy under Files, so the two can have the same name without overwriting
// each other.
class TransferNetworkTest : public TempFolderTest {
 protected:
  // Sends a file from a to b and waits until both sides are done.
  void SendFile(CTransferNetwork& net, const Bytes& content, const char* packetSize, bool stream = false,
                bool noNacks = false) {
    WriteWholeFile(Folder() / "source.bin", content);
    CSendFileLogic& s = net.a.sendFile;
    s.SetPath((Folder() / "source.bin").string());
    s.Controls().SetText(CSendFileLogic::IDC_PACKET_SIZE, packetSize);
    s.Controls().SetCheck(CSendFileLogic::IDC_STREAM, stream ? 1 : 0);
    s.Controls().SetCheck(CSendFileLogic::IDC_NO_NACKS, noNacks ? 1 : 0);
    s.OnStreamClicked();
    s.OnSend();
    // A failed ASSERT here returns from this helper only, and the calling test carries on. Callers
    // therefore still compare the received file themselves, which fails as well if nothing was
    // sent.
    ASSERT_TRUE(s.IsSending());
    ASSERT_TRUE(net.RunUntil([&net] { return Idle(net); }));
  }

  // To be called once traffic has settled, since a delivery still waiting in a modem counts as a
  // failure.
  void ExpectCleanModems(CTransferNetwork& net) {
    for (CTransferStation* st : {&net.a, &net.b}) {
      // The streamed message is evaluated only when the expectation fails, so front() is never
      // called on an empty list.
      EXPECT_TRUE(st->modem.Errors().empty()) << st->modem.Errors().front();
      EXPECT_EQ(st->modem.UnexpectedHostAcks(), 0u);
      EXPECT_EQ(st->modem.PendingDeliveries(), 0u);
    }
  }
};

}  // namespace

// Each case builds its own pair of stations and sets the same fault rates, so the cases differ in
// device type, packet size and seed.
TEST_F(TransferNetworkTest, FileCrossesAFaultyLineByteForByte) {
  struct Case {
    BYTE type;
    const char* packetSize;
    unsigned seed;
  };
  const Case cases[] = {{3, "1024", 11}, {1, "600", 12}};
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a BYTE would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.type));
    CTransferNetwork net(Device(c.type), Device(c.type));
    // The stations connect before the faults are switched on below, so the connection itself runs
    // over a line without random faults.
    net.Connect();
    ASSERT_EQ(net.a.frame.m_device.m_nDeviceType, c.type);
    ASSERT_TRUE(net.a.frame.m_device.m_bRpyFlowControl);
    LinkFaultRates rates;
    rates.drop = 0.03;
    rates.corrupt = 0.04;
    rates.duplicate = 0.04;
    rates.delay = 0.05;
    rates.maxDelayMs = 2500;
    // One seed drives both the faults and the content, which keeps a case repeatable.
    rates.seed = c.seed;
    net.link.SetRandomFaults(rates);

    // 307,277 bytes is a multiple of neither packet size: divided by 1024 or by 600 it leaves 77,
    // so the end of the file does not fall on a packet boundary. The content differs between the
    // cases, so the file left in Files by the first cannot pass for the second's.
    const Bytes content = RandomBytes(300 * 1024 + 77, c.seed);
    SendFile(net, content, c.packetSize);
    EXPECT_EQ(ReadWholeFile(Received("source.bin")), content);

    // The line really was bad, both ways.
    size_t dropped = 0, corrupted = 0, duplicated = 0;
    // Index 1 is the direction from b back to a, index 0 the one from a to b.
    for (int d = 0; d < 2; ++d) {
      dropped += net.link.GetCounts(d).dropped;
      corrupted += net.link.GetCounts(d).corrupted;
      duplicated += net.link.GetCounts(d).duplicated;
    }
    EXPECT_GT(dropped, 5u);
    EXPECT_GT(corrupted, 5u);
    EXPECT_GT(duplicated, 5u);
    // At least one of the receiver's replies must have been lost, so the sender also had to cope
    // with a missing answer and not just with damaged data.
    EXPECT_GT(net.link.GetCounts(1).dropped, 0u);
    ExpectCleanModems(net);

    EXPECT_EQ(net.a.view.GetTransfer().m_nTotalTxFiles, 1u);
    EXPECT_EQ(net.b.view.GetTransfer().m_nTotalRxFiles, 1u);
    // Equal content alone would not show that recovery took place. The receiver must have counted
    // CRC errors and the sender must have sent something again.
    EXPECT_GT(net.b.view.GetTransfer().m_nTotalRxCrcErrors, 0u);
    EXPECT_GT(net.a.view.GetTransfer().m_nTotalTxResends, 0u);
    EXPECT_TRUE(net.b.frame.m_device.m_bSendFileEnabled);
    EXPECT_FALSE(net.a.sendFile.IsFileOpen());
  }
}

TEST_F(TransferNetworkTest, StreamedFilesWithoutFaults) {
  for (bool noNacks : {false, true}) {
    SCOPED_TRACE(noNacks);
    CTransferNetwork net(Device(1), Device(1));
    net.Connect();
    const Bytes content = RandomBytes(40000, 5);
    // 40,000 bytes are 156 times 256 with 64 left over, so the streamed file ends off a packet
    // boundary too.
    SendFile(net, content, "256", true, noNacks);
    EXPECT_EQ(ReadWholeFile(Received("source.bin")), content);
    // No receiver reply at all crossed back.
    EXPECT_EQ(net.link.GetCounts(1).sent, 0u);
    ExpectCleanModems(net);
  }
}

TEST_F(TransferNetworkTest, TextMessagesBothWays) {
  for (BYTE type : {BYTE(3), BYTE(2)}) {
    SCOPED_TRACE(static_cast<int>(type));
    CTransferNetwork net(Device(type), Device(type));
    net.Connect();
    // A hidden message dialog ignores confirmations and RPY acknowledgements. It is shown first so
    // that an unwanted one would raise a message box, which the checks on m_boxes below would
    // catch.
    net.a.sendMessageHost.ShowWindow(true);
    net.a.sendMessage.Controls().SetText(CSendMessageLogic::IDC_MESSAGE, "Hello over the mains");
    net.a.sendMessage.OnSend();
    // The dialog on b starts hidden and shows itself when a text arrives, so its visibility is the
    // sign of delivery.
    ASSERT_TRUE(net.RunUntil([&net] { return net.b.sendMessage.IsVisible(); }, 60000));
    // The condition never holds, so this simply runs the network for the full 100 ms and lets the
    // acknowledgements still under way arrive.
    net.RunUntil([] { return false; }, 100);
    EXPECT_EQ(net.b.sendMessage.Controls().GetText(CSendMessageLogic::IDC_RECEIVED), "Hello over the mains");

    net.b.sendMessage.Controls().SetText(CSendMessageLogic::IDC_MESSAGE, "and back");
    net.b.sendMessage.OnSend();
    // The dialog on a is already visible and cannot signal the arrival, so the network runs for a
    // fixed second instead.
    net.RunUntil([] { return false; }, 1000);
    EXPECT_EQ(net.a.sendMessage.Controls().GetText(CSendMessageLogic::IDC_RECEIVED), "and back");

    // Each delivered text was acknowledged exactly once, and the sender's
    // confirmation and RPY acknowledgement raised no error.
    EXPECT_EQ(net.b.modem.HostAcks(), net.b.modem.PacketsDelivered());
    EXPECT_EQ(net.a.modem.HostAcks(), net.a.modem.PacketsDelivered());
    EXPECT_TRUE(net.a.frame.m_boxes.empty());
    EXPECT_TRUE(net.b.frame.m_boxes.empty());
    EXPECT_EQ(net.b.view.GetTransfer().m_nTotalRxMessages, 1u);
    ExpectCleanModems(net);
  }
}

namespace {

// An S-record file of data records of every length (odd ones included)
// around a header, an S1 record and an end record. The images are what the
// device builds, by byte offset: record addresses count 16-bit words.
std::string FirmwareFile(std::map<ULONGLONG, BYTE>& binaryImage, std::map<ULONGLONG, BYTE>& textImage) {
  std::mt19937 random(77);
  std::string file;
  // Appends one record. The count byte covers the address, the data and the checksum, and the
  // checksum is 0xFF less the low byte of the sum of all bytes before it. In the end record below,
  // 04 + 02 + 00 + 00 is 06, which gives F9.
  auto record = [&file](int type, DWORD address, int addressBytes, const Bytes& data) {
    Bytes body;
    body.push_back(static_cast<BYTE>(addressBytes + data.size() + 1));
    // The address goes in high byte first: 0x020000 in three bytes becomes 02 00 00.
    for (int i = addressBytes - 1; i >= 0; --i) body.push_back(static_cast<BYTE>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (BYTE b : body) sum += b;
    body.push_back(static_cast<BYTE>(0xFF - (sum & 0xFF)));
    char text[8];
    std::snprintf(text, sizeof text, "S%d", type);
    file += text;
    for (BYTE b : body) {
      std::snprintf(text, sizeof text, "%02X", b);
      file += text;
    }
    file += "\r\n";
  };
  const std::string name = "hexflash.srec";
  record(0, 0, 2, Bytes(name.begin(), name.end()));
  const Bytes boot = {0xDE, 0xAD, 0xBE};
  record(1, 0x0100, 2, boot);
  // Word address 0x0100 is byte offset 0x0200. These three bytes are expected in the text image
  // only; the binary image has no entry for the S1 record.
  for (size_t i = 0; i < 3; ++i) textImage[2 * 0x0100 + i] = boot[i];
  DWORD address = 0x020000;
  for (int r = 0; r < 150; ++r) {
    const size_t n = 1 + random() % 40;
    Bytes data(n);
    for (BYTE& b : data) b = static_cast<BYTE>(random());
    record(2, address, 3, data);
    // With five bytes at word 0x020000, both images get offsets 0x040000 to 0x040004. The binary
    // image alone also gets a zero at 0x040005, and the next record starts at word 0x020003 at the
    // earliest.
    for (size_t i = 0; i < n; ++i) {
      binaryImage[2 * address + i] = data[i];
      textImage[2 * address + i] = data[i];
    }
    // An odd record's last word is padded with a zero the device writes.
    if (n % 2) binaryImage[2 * address + n] = 0;
    // The next record right after this one's last word, or a word or two on.
    address += static_cast<DWORD>((n + 1) / 2 + random() % 3);
  }
  file += "S804020000F9\r\n";
  return file;
}

}  // namespace

// The same file is flashed twice, as binary and as text, each time into a new station, and the
// image built in the modem is compared with the one expected for that mode.
TEST_F(TransferNetworkTest, FirmwareIsRebuiltInTheModem) {
  std::map<ULONGLONG, BYTE> binaryImage, textImage;
  const std::string firmware = FirmwareFile(binaryImage, textImage);
  WriteTextFile(Folder() / "firmware.srec", firmware);

  for (bool text : {false, true}) {
    SCOPED_TRACE(text);
    CTransferStation st(Device(3));
    st.Connect();
    FlashTarget& target = st.modem.Flash();
    target.eraseMs = 4500;  // longer than the dialog's start timeout
    // Packets 3 and 7 each get an error reply once and packet 9 gets no answer once. These three
    // disturbances are what the error count of 3 at the end stands for.
    target.replyOnce[3] = 2;
    target.replyOnce[7] = 3;
    target.silentOnce.push_back(9);
    st.OpenFlashDialog();
    st.flash.SetPath((Folder() / "firmware.srec").string());
    st.flash.Controls().SetCheck(CFirmwareFlashLogic::IDC_TEXT, text ? 1 : 0);
    st.flash.OnFlash();
    // Packet 9 goes unanswered: the user gives up on it after a minute.
    st.RunUntil([&st] { return !st.flash.IsFlashing(); }, 60000);
    // The wait above may run out without the flash having ended, so its result is not checked. The
    // NACK is sent only if the dialog really is stuck on packet 9; it carries that packet number
    // and reply 2, the same reply planted for packet 3.
    if (st.flash.GetPacketNumber() == 9 && st.flash.IsFlashing()) {
      // The device answers nothing for it: resend by hand through a NACK.
      st.modem.Send(FIRMWARE_FLASH, Bytes{9, 0, 2, 0});
      st.RunUntil([&st] { return !st.flash.IsFlashing(); });
    }
    EXPECT_FALSE(st.flash.IsFlashing());
    EXPECT_EQ(st.flash.Controls().GetText(CFirmwareFlashLogic::IDC_STATUS), "Finished.");
    EXPECT_TRUE(target.ended);
    EXPECT_TRUE(target.errors.empty()) << target.errors.front();
    // The cast loses nothing here: a data record takes at most 94 characters, so 150 of them make
    // 14,100, well below 65,536.
    EXPECT_EQ(target.announcedLength, static_cast<WORD>(firmware.size()));
    // Maps compare keys as well as values, so a byte written where none is expected fails just
    // like a wrong or missing one.
    EXPECT_EQ(target.image, text ? textImage : binaryImage);
    EXPECT_EQ(st.flash.GetErrorCount(), 3u);
    EXPECT_TRUE(st.frame.m_boxes.empty());
  }
}

TEST_F(TransferNetworkTest, FlashTargetRefusals) {
  // One well-formed record: count 07 is three address bytes, three data bytes and the checksum,
  // and the sum 6E gives 91. A refusal can therefore only come from the device's start reply.
  WriteTextFile(Folder() / "fw.srec", "S20701000011223391\r\n");
  struct Case {
    FlashTarget::Start start;
    const char* status;
  };
  const Case cases[] = {
      {FlashTarget::NotSupported, "Firmware flash is not supported."},
      {FlashTarget::NoFlashUtility, "Firmware Flash utility on the FLASH-D is missing."},
      {FlashTarget::EraseError, "Erase error."},
      {FlashTarget::Silent, "Timeout, firmware flash is not supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    CTransferStation st(Device(1));
    st.Connect();
    st.modem.Flash().start = c.start;
    // Only the erase error is given a delay, so that the failure arrives after the dialog has been
    // waiting for a while.
    st.modem.Flash().eraseMs = c.start == FlashTarget::EraseError ? 1000 : 0;
    st.OpenFlashDialog();
    st.flash.SetPath((Folder() / "fw.srec").string());
    st.flash.OnFlash();
    // The Silent case ends only through the dialog's own start timeout, so this wait has to last
    // longer than that.
    st.RunUntil([&st] { return !st.flash.IsFlashing(); });
    EXPECT_EQ(st.flash.Controls().GetText(CFirmwareFlashLogic::IDC_STATUS), c.status);
    EXPECT_FALSE(st.flash.IsFileOpen());
  }

  // A device in DFU mode answering while no flash dialog is open.
  CTransferStation st(Device(1));
  st.Connect();
  st.modem.Send(FIRMWARE_FLASH, Bytes{0, 0, 7, 0});
  st.PumpUntilQuiet();
  ASSERT_EQ(st.frame.m_boxes.size(), 1u);
  EXPECT_EQ(st.frame.m_boxes[0].text, "Unsupported Message, PLC may be in DFU mode.");
  // Reply 6 in the same situation must stay quiet. Boxes accumulate in the list, so a count still
  // at 1 means no second one was raised.
  st.modem.Send(FIRMWARE_FLASH, Bytes{0, 0, 6, 0});
  st.PumpUntilQuiet();
  EXPECT_EQ(st.frame.m_boxes.size(), 1u);
}

TEST_F(TransferNetworkTest, PhyParametersOfEveryBandGoInAndComeBack) {
  struct Band {
    BYTE type;
    DWORD firmware;
    const char* txMask;  // as typed
    const char* rxMask;
  };
  // Masks are typed either as ten or twelve hex bytes or as the name of a preset. Except in the
  // two mixed-length rows, TX and RX differ in value as well, and in all rows they differ from
  // each other, so swapped masks would be noticed.
  const Band bands[] = {
      {1, 0x02000000, "01.02.03.04.05.06.07.08.09.0A", "0A.09.08.07.06.05.04.03.02.01"},
      {2, 0x01030100, "FF.00.FF.00.FF.00.FF.00.FF.00", "00.00.00.00.00.00.00.00.00.01"},
      {4, 0x01000000, "11.22.33.44.55.66.77.88.99.AA", "AA.99.88.77.66.55.44.33.22.11"},
      {5, 0x02000000, "80.80.80.80.80.80.80.80.80.80", "01.01.01.01.01.01.01.01.01.01"},
      {3, 0x01020000, "01.02.03.04.05.06.07.08.09.0A", "0A.0B.0C.0D.0E.0F.10.11.12.13"},
      {3, 0x01030100, "F0.F1.F2.F3.F4.F5.F6.F7.F8.F9", "00.11.22.33.44.55.66.77.88.99"},
      {3, 0x01040000, "Cenelec BC", "Cenelec A 25"},
      {3, 0x01040000, "01.02.03.04.05.06.07.08.09.0A.0B.0C", "Cenelec B"},
      {3, 0x02000000, "Cenelec B", "Cenelec BCD"},
      {3, 0x02010000, "FCC Full Band", "C0.C1.C2.C3.C4.C5.C6.C7.C8.C9.CA.CB"},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(testing::Message() << "type " << int(band.type) << " firmware " << std::hex << band.firmware);
    CTransferStation st(Device(band.type, band.firmware));
    st.Connect();
    const WORD type = band.type;
    const DWORD firmware = band.firmware;
    const std::vector<std::string> list = GetToneMaskListNames(type, firmware, true);

    PhyParams p;
    p.flags = PhyFlagFec | PhyFlagTxTestMode | PhyFlagRxRobo | PhyFlagPrm | PhyFlagSweepMcs;
    p.modulation = 2;
    p.txLevel = 6;
    p.ppduLength = 377;
    // 123456 does not fit in 16 bits and would come back as 57920 if it were cut, just as the PPDU
    // length 377 would come back as 121 from a single byte.
    p.interPpduTime = 123456;
    p.ppduCount = 12;
    p.txPattern = MakeDataPatternWord(PhyPatternStaticByte, 0xA5);
    p.rxGain = 5;
    p.rxPattern = MakeDataPatternWord(PhyPatternRamp, 0);
    ASSERT_TRUE(ParseToneMask(band.txMask, type, firmware, list, p.txToneMask));
    ASSERT_TRUE(ParseToneMask(band.rxMask, type, firmware, list, p.rxToneMask));
    // Both kinds of sub-band setting are filled in for every band, but each is compared only when
    // the form of the reply carries it.
    const WORD subBands[6] = {1, 1, 0, 1, 0, 1};
    std::copy(std::begin(subBands), std::end(subBands), p.subBandFlags);
    p.subBandSelection = 0x00000FFF;

    st.Write(BuildSetPhyTxTestMode(p, type, firmware));
    st.Write(BuildSetPhyRxTestMode(p, type, firmware));
    st.PumpUntilQuiet();
    EXPECT_TRUE(st.modem.Errors().empty()) << st.modem.Errors().front();
    EXPECT_TRUE(st.frame.m_boxes.empty()) << st.frame.m_boxes.front().text;
    st.Write(BuildGetPhyParams());
    st.PumpUntilQuiet();
    // Exactly one reply must have come in, so the one parsed next is the answer to this request.
    ASSERT_EQ(st.frame.m_nPhyReplies, 1u);

    PhyParamsReply reply;
    ASSERT_TRUE(ParsePhyParamsReply(st.frame.m_lastPhyReply, reply));
    const PhyParams& back = reply.params;
    // The reply may also carry flags outside the two test-mode sets; they are masked off before
    // the comparison.
    EXPECT_EQ(back.flags & (kPhyTxTestFlags | kPhyRxTestFlags), p.flags);
    EXPECT_EQ(back.modulation, p.modulation);
    EXPECT_EQ(back.txLevel, p.txLevel);
    EXPECT_EQ(back.ppduLength, p.ppduLength);
    EXPECT_EQ(back.interPpduTime, p.interPpduTime);
    EXPECT_EQ(back.ppduCount, p.ppduCount);
    EXPECT_EQ(back.txPattern, p.txPattern);
    EXPECT_EQ(back.rxGain, p.rxGain);
    EXPECT_EQ(back.rxPattern, p.rxPattern);
    // Only the bytes the reply really carries are compared, since the mask size depends on its
    // form.
    EXPECT_EQ(std::memcmp(back.txToneMask, p.txToneMask, reply.maskSize), 0);
    EXPECT_EQ(std::memcmp(back.rxToneMask, p.rxToneMask, reply.maskSize), 0);
    if (reply.form == PhyReplyForm::SubBandFlags) {
      EXPECT_TRUE(std::equal(std::begin(subBands), std::end(subBands), back.subBandFlags));
    }
    if (reply.form == PhyReplyForm::SubBandSelection) {
      EXPECT_EQ(back.subBandSelection, p.subBandSelection);
    }

    // The texts shown for the reply are the texts typed (12-byte masks of a
    // form that names no preset set stay as the dialog had them).
    const ReplyToneMaskTexts texts = DescribeReplyToneMasks(reply, type);
    // A missing text falls back to the typed one and passes, which is why the check after these
    // two limits when the TX text may be missing.
    EXPECT_EQ(texts.tx.value_or(band.txMask), band.txMask);
    EXPECT_EQ(texts.rx.value_or(band.rxMask), band.rxMask);
    EXPECT_TRUE(texts.tx.has_value() || type != DeviceTypeG3 || reply.form == PhyReplyForm::LongMasks);

    // The system settings go in too.
    p.flags = PhyFlagTxRobo | PhyFlagAgc | PhyFlagRxToneMask;
    // The level changes from 6 to 1, so an old reply or a setting that was not taken over would
    // show up in the check below.
    p.txLevel = 1;
    st.Write(BuildSetPhyTxSystemParams(p, type, firmware));
    st.Write(BuildSetPhyRxSystemParams(p, type, firmware));
    st.Write(BuildGetPhyParams());
    st.PumpUntilQuiet();
    ASSERT_TRUE(ParsePhyParamsReply(st.frame.m_lastPhyReply, reply));
    EXPECT_EQ(reply.params.flags & (kPhyTxSystemFlags | kPhyRxSystemFlags), p.flags);
    EXPECT_EQ(reply.params.txLevel, 1);
    EXPECT_TRUE(st.frame.m_boxes.empty());
  }

  // A message in another band's layout is refused by the device, and the
  // host says so.
  CTransferStation st(Device(3, 0x02000000));
  st.Connect();
  // The station is type 3, but the message is laid out for DeviceTypePrimeIec432 with firmware 0.
  // The parameters are plain defaults, as the layout is what matters here.
  st.Write(BuildSetPhyTxSystemParams(PhyParams(), DeviceTypePrimeIec432, 0));
  st.PumpUntilQuiet();
  ASSERT_EQ(st.frame.m_boxes.size(), 1u);
  EXPECT_EQ(st.frame.m_boxes[0].text, "Error setting PHY TX System Parameters.");
}

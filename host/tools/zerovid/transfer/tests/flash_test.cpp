// The S-record reader and the Firmware Flash dialog's states, with every
// device reply, on the manual clock.
#include <win32.h>

#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"
#include "transfer/DataTransfer.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SRecord.h"
#include "transfer_test_support.h"

// Checks how single S-record lines are parsed or refused, then drives the firmware flash logic
// through whole conversations with a pretend device. The fixture joins a recording frame, a manual
// dialog host and the logic, so a test stores an image, presses the button, plays the device's
// replies and reads back the packets that went out. The exchange runs in lockstep: a start packet,
// numbered data packets and an end packet, each sent once the one before is acknowledged. Time
// moves only when a test moves it. Reading the sent packets also consumes them, so a test must
// drain what it does not check before it counts later ones.
TEST(SRecordReader, LinesAndTheirRecords) {
  struct Case {
    const char* line;
    bool valid;
    int type;
    DWORD address;
    Bytes data;
  };
  const Case cases[] = {
      {"S20701000011223391", true, 2, 0x010000, {0x11, 0x22, 0x33}},
      {"s20701000011223391", false, 0, 0, {}},
      {"S00600004844521B", true, 0, 0, {'H', 'D', 'R'}},
      {"S1050010ABCD72", true, 1, 0x0010, {0xAB, 0xCD}},
      {"S1050010abcd72", true, 1, 0x0010, {0xAB, 0xCD}},  // either case
      {"S30900001000DEADBEEFAE", true, 3, 0x1000, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"S5030001FB", true, 5, 0x0001, {}},
      {"S70500000000FA", true, 7, 0, {}},
      {"S804010000FA", true, 8, 0x010000, {}},
      {"S9030000FC", true, 9, 0, {}},
      {"S20701000011223392", false, 0, 0, {}},  // checksum one off
      {"S20701000011223390", false, 0, 0, {}},
      {"S4030000FC", false, 0, 0, {}},  // no address length for S4
      {"S6030000FC", false, 0, 0, {}},
      {"S20201FC", false, 0, 0, {}},            // count below the address
      {"S2070100001122", false, 0, 0, {}},      // shorter than its count
      {"S20701000011G23391", false, 0, 0, {}},  // a non-hex digit
      {"S20701G00011223391", false, 0, 0, {}},  // ... even where the checksum would fit ("G0" as "00")
      {"S2", false, 0, 0, {}},
      {"", false, 0, 0, {}},
      {"X20701000011223391", false, 0, 0, {}},
  };
  // The checksum is 0xFF minus the low byte of the sum over count, address and data. For the first
  // case 07+01+00+00+11+22+33 is 0x6E, and 0xFF - 0x6E gives the 91 that ends the line; the 92 and
  // 90 variants must fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SRecord r;
    ASSERT_EQ(ParseSRecord(c.line, r), c.valid);
    // For a refused line only the return value is checked, so the zeros in those rows promise
    // nothing about what r holds afterwards.
    if (!c.valid) continue;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(Bytes(r.data, r.data + r.dataCount), c.data);
  }
  // The longest record: 252 data bytes of S1.
  std::string longest = "S1FF0000";
  // The sum starts at 0xFF because the count byte is part of it: 255 counts 2 address bytes, 252
  // data bytes and the checksum. The two address bytes are 0 and add nothing.
  unsigned sum = 0xFF;
  for (int i = 0; i < 252; ++i) {
    longest += "A5";
    sum += 0xA5;
  }
  char checksum[3];
  // Here the sum is 255 + 252 * 165 = 41835, or 0xA36B, so the checksum is 0xFF - 0x6B = 0x94. Two
  // digits and the terminating null fill the three-character buffer exactly.
  std::snprintf(checksum, sizeof checksum, "%02X", 0xFF - (sum & 0xFF));
  longest += checksum;
  SRecord r;
  ASSERT_TRUE(ParseSRecord(longest, r));
  EXPECT_EQ(r.dataCount, 252u);
}

namespace {

using L = CFirmwareFlashLogic;

class FlashTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    host.Attach(&logic);
    // Questions are answered with Yes unless a test sets IDNO first, so a second Press during a
    // flash confirms the abort.
    frame.m_nBoxAnswer = IDYES;
  }

  // The path reaches the dialog through the profile entry, which must therefore be set before
  // OnInitDialog. The text mode box is set afterwards, and has to be set before Press starts the
  // flash.
  void Open(const std::string& text, bool textMode = false) {
    WriteTextFile(Folder() / "fw.srec", text);
    host.m_profile["General/FirmwareFlashFile"] = (Folder() / "fw.srec").string();
    logic.OnInitDialog();
    logic.Controls().SetCheck(L::IDC_TEXT, textMode ? 1 : 0);
  }
  void Run() { host.RunUntilIdle(); }
  // Moving the clock alone runs nothing; the host has to be run afterwards for timers that have
  // come due to take effect.
  void Advance(DWORD ms) {
    NvClockAdvance(ms);
    Run();
  }
  void Press() {
    logic.OnFlash();
    Run();
  }
  // Builds the eight reply bytes: four zeros, the packet number at offset 4 and the status at
  // offset 6, both low byte first. Answer(1, s) thus puts 01 00 at offset 4. Running the host
  // afterwards lets the logic send its next packet before the test looks.
  void Answer(WORD number, WORD status) {
    const Bytes data = {0,
                        0,
                        0,
                        0,
                        static_cast<BYTE>(number),
                        static_cast<BYTE>(number >> 8),
                        static_cast<BYTE>(status),
                        static_cast<BYTE>(status >> 8)};
    logic.OnFlashReply(data);
    Run();
  }
  // Packets sent since the last call: (number, format) pairs, format -1 for
  // start, end and abort.
  std::vector<Bytes> Take() {
    // Each element returned is a whole packet as written, not a pair. The frame keeps every write,
    // and m_seen is the count already handed out: with 3 writes and m_seen at 2, only the third is
    // returned.
    const auto writes = frame.Writes();
    std::vector<Bytes> out(writes.begin() + static_cast<std::ptrdiff_t>(m_seen), writes.end());
    m_seen = writes.size();
    return out;
  }
  // In a sent packet the number sits at offset 8, whereas in a reply's data it sits at offset 4.
  static WORD Number(const Bytes& packet) { return Le16At(packet, 8); }
  std::string Status() const { return logic.Controls().GetText(L::IDC_STATUS); }

  // The frame and the host must stay declared before the logic, because members are built in
  // declaration order and the logic is constructed from both.
  CRecordingFrame frame;
  CManualDialogHost host;
  CFirmwareFlashLogic logic{frame, host};

 private:
  size_t m_seen = 0;
};

// Five lines of which two are S2 records, so binary mode sends two data packets and text mode
// five.
const char kImage[] =
    "S00600004844521B\r\n"
    "S20701000011223391\r\n"
    "S1050010ABCD72\r\n"
    "S20801001001020304DC\r\n"
    "S804010000FA\r\n";

}  // namespace

TEST_F(FlashTest, BinaryFlashWithEveryAcknowledgement) {
  Open(kImage);
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_FLASH));
  Press();
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  // The start packet carries the file's size with line ends: 78 characters and five CR LF pairs
  // make 90. The subtraction drops the literal's terminating null.
  EXPECT_EQ(sent[0], BuildFlashStart(sizeof kImage - 1).GetBytes());
  EXPECT_EQ(Status(), "Waiting for firmware flash start ACK...");
  EXPECT_EQ(logic.GetState(), L::State::AwaitStartAck);
  EXPECT_EQ(host.TimerPeriod(kTransferTimerId), kFlashStartTimeout);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_FLASH), "Abort");
  // The casts give the entries one common type, which a braced list in a range-based for needs.
  for (int id : {static_cast<int>(IDC_CLOSE), static_cast<int>(L::IDC_PATH), static_cast<int>(L::IDC_BROWSE),
                 static_cast<int>(L::IDC_TEXT)}) {
    EXPECT_FALSE(logic.Controls().IsEnabled(id)) << id;
  }

  // Only S2 records go in binary mode: packets 1 and 2.
  Answer(0, FlashReplyAck);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  SRecord first;
  ParseSRecord("S20701000011223391", first);
  EXPECT_EQ(sent[0], BuildFlashBinaryData(1, first).GetBytes());
  EXPECT_EQ(Status(), "Packet Number 1 - Waiting for ACK...");
  EXPECT_EQ(logic.GetState(), L::State::AwaitPacketAck);

  // A NACK resends the same bytes and counts an error.
  Answer(1, FlashReplyBadCrc);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Number(sent[0]), 1u);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_ERRORS), "1");
  EXPECT_EQ(Status(), "Packet Number 1 - Waiting for resend ACK...");
  Answer(1, FlashReplyMissing);
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(logic.GetErrorCount(), 2u);

  Answer(1, FlashReplyAck);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Number(sent[0]), 2u);
  // The record's address follows at offset 12. 0x010010 belongs to the fourth line of the image,
  // which shows that the S1 line between the two S2 records was passed over without using up a
  // number.
  EXPECT_EQ(Le32At(sent[0], 12), 0x010010u);
  // A stale acknowledgement must not skip a record.
  Answer(1, FlashReplyAck);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(logic.GetPacketNumber(), 2u);

  Answer(2, FlashReplyAck);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], BuildFlashEnd().GetBytes());
  EXPECT_EQ(Status(), "Waiting for firmware flash end ACK...");
  // The end packet is acknowledged under its own number, not under the next data number, which
  // would be 3.
  Answer(kFlashPacketEnd, FlashReplyAck);
  EXPECT_EQ(Status(), "Finished.");
  EXPECT_FALSE(logic.IsFlashing());
  EXPECT_FALSE(logic.IsFileOpen());
  EXPECT_EQ(logic.GetState(), L::State::Idle);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_FLASH), "Flash");
  EXPECT_TRUE(logic.Controls().IsEnabled(IDC_CLOSE));
  EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, 1);

  // Replies after the end change nothing.
  Answer(3, FlashReplyAck);
  EXPECT_TRUE(Take().empty());
}

TEST_F(FlashTest, TextModeSendsEveryLine) {
  Open(kImage, true);
  Press();
  // Drops the start packet, so that the first Take in the loop sees packet 1 alone.
  Take();
  Answer(0, FlashReplyAck);
  const char* lines[] = {"S00600004844521B", "S20701000011223391", "S1050010ABCD72", "S20801001001020304DC",
                         "S804010000FA"};
  // Each pass checks the packet that the previous acknowledgement released, then acknowledges it.
  // The fifth acknowledgement releases the end packet, which is checked after the loop. The
  // expected lines have no CR LF, so line ends must not travel.
  for (WORD n = 1; n <= 5; ++n) {
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 1u) << n;
    EXPECT_EQ(sent[0], BuildFlashTextData(n, lines[n - 1]).GetBytes());
    Answer(n, FlashReplyAck);
  }
  EXPECT_EQ(Number(Take().at(0)), kFlashPacketEnd);
}

TEST_F(FlashTest, StartAnswersAndTheThreeSecondTimeout) {
  struct Case {
    const char* what;
    std::vector<WORD> statuses;  // answers to the start packet, in order
    DWORD wait;                  // then this much time passes
    const char* status;
    bool flashing;
  };
  const Case cases[] = {
      {"silence", {}, 3000, "Timeout, firmware flash is not supported.", false},
      {"just before the timeout", {}, 2999, "Waiting for firmware flash start ACK...", true},
      {"erase keeps it waiting", {FlashReplyEraseInProgress}, 10000, "Erase in progress...", true},
      {"erase complete", {FlashReplyEraseInProgress, FlashReplyEraseComplete}, 10000, "Erase complete.", true},
      {"not supported", {FlashReplyAbort}, 0, "Firmware flash is not supported.", false},
      {"no flash utility", {FlashReplyNoFlashUtility}, 0, "Firmware Flash utility on the FLASH-D is missing.", false},
      {"erase error", {FlashReplyEraseInProgress, FlashReplyEraseError}, 10000, "Erase error.", false},
  };
  // The cases share one logic object, so each has to leave it idle before the next one calls Open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kImage);
    Press();
    for (WORD s : c.statuses) Answer(0, s);
    // 10000 ms is well past the 3000 ms limit, so the erase cases pass only if the erase reply
    // stops the start timeout.
    Advance(c.wait);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(logic.IsFlashing(), c.flashing);
    // The file is open exactly as long as the flash runs; a timeout or an error that left it open
    // would fail here.
    EXPECT_EQ(logic.IsFileOpen(), c.flashing);
    if (c.flashing) {
      // The start's acknowledgement still gets it going.
      Answer(0, FlashReplyAck);
      EXPECT_EQ(logic.GetState(), L::State::AwaitPacketAck);
      // The same status reads differently by state: on the start packet it means that flashing is
      // not supported, on a data packet it is an abort. It also brings the logic back to idle for
      // the next case.
      Answer(1, FlashReplyAbort);
      EXPECT_EQ(Status(), "Abort received.");
      EXPECT_FALSE(logic.IsFlashing());
    }
    Take();
  }
}

TEST_F(FlashTest, DfuModeIsReported) {
  Open(kImage);
  Press();
  Answer(0, FlashReplyDfuMode);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Unsupported Message, PLC may be in DFU mode.");
  EXPECT_EQ(frame.m_boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  // This reply only warns; the flash goes on waiting and is not ended by it.
  EXPECT_TRUE(logic.IsFlashing());
}

TEST_F(FlashTest, BadRecordsAbortWithTheLineNumber) {
  // Line 3 is broken; the packet number there is 2 in text mode.
  Open("S00600004844521B\nS20701000011223391\nS20701000011223392\n", true);
  Press();
  // Each acknowledgement makes the logic read one more line, so the broken third line is met only
  // after packet 2 has been acknowledged.
  Answer(0, FlashReplyAck);
  Answer(1, FlashReplyAck);
  Answer(2, FlashReplyAck);
  ASSERT_FALSE(frame.m_boxes.empty());
  EXPECT_EQ(frame.m_boxes.back().text, "Invalid SREC encountered, line 3, aborting!");
  auto sent = Take();
  ASSERT_FALSE(sent.empty());
  // Take returns the start and both data packets too, so the abort is looked for at the end.
  EXPECT_EQ(sent.back(), BuildFlashAbort().GetBytes());
  EXPECT_EQ(Status(), "Waiting for abort ACK...");
  EXPECT_TRUE(logic.IsAborting());
  // NACKs while aborting are counted but not resent.
  Answer(3, FlashReplyBadCrc);
  EXPECT_TRUE(Take().empty());
  Answer(kFlashPacketAbort, FlashReplyAck);
  EXPECT_EQ(Status(), "Received abort ACK.");
  EXPECT_FALSE(logic.IsFlashing());

  // A stray character where the checksum still fits is refused before
  // anything of the line is sent, in text mode too.
  Open("S00600004844521B\nS20701G00011223391\n", true);
  // Boxes pile up in the frame over the whole test. Without clearing them, the check for a
  // non-empty list would pass on the box from the first file.
  frame.m_boxes.clear();
  Press();
  Take();
  Answer(0, FlashReplyAck);
  Answer(1, FlashReplyAck);
  ASSERT_FALSE(frame.m_boxes.empty());
  EXPECT_EQ(frame.m_boxes.back().text, "Invalid SREC encountered, line 2, aborting!");
  sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), BuildFlashAbort().GetBytes());
  for (const Bytes& packet : sent) EXPECT_NE(packet, BuildFlashTextData(2, "S20701G00011223391").GetBytes());
  Answer(kFlashPacketAbort, FlashReplyAck);
  EXPECT_FALSE(logic.IsFlashing());

  // A line too long for the packet.
  std::string line = "S1";
  line += std::string(300, '0');
  Open(line + "\n", true);
  frame.m_boxes.clear();
  Press();
  Answer(0, FlashReplyAck);
  ASSERT_FALSE(frame.m_boxes.empty());
  EXPECT_EQ(frame.m_boxes.back().text, "Invalid SREC encountered, line 1, aborting!");
}

TEST_F(FlashTest, AbortingFromTheFlashButton) {
  Open(kImage);
  Press();
  Answer(0, FlashReplyAck);
  Take();
  frame.m_nBoxAnswer = IDNO;
  Press();
  // Pressing the button during a flash asks first, and No leaves everything as it was, with
  // nothing sent.
  EXPECT_EQ(frame.m_boxes.back().text, "Abort firmware flash?");
  EXPECT_TRUE(Take().empty());

  frame.m_nBoxAnswer = IDYES;
  Press();
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], BuildFlashAbort().GetBytes());
  EXPECT_EQ(Status(), "Aborting...");
  EXPECT_EQ(logic.GetState(), L::State::AwaitAbortAck);
  // The device says nothing: a second press gives up on it.
  Press();
  EXPECT_EQ(Status(), "Aborted");
  EXPECT_FALSE(logic.IsFlashing());
  EXPECT_FALSE(logic.IsFileOpen());
}

TEST_F(FlashTest, ClosingWhileFlashingAbortsAndCleansUp) {
  Open(kImage);
  Press();
  Answer(0, FlashReplyAck);
  Take();

  frame.m_nBoxAnswer = IDNO;
  logic.OnClose();
  EXPECT_FALSE(host.m_bEnded);
  EXPECT_TRUE(logic.IsFlashing());

  frame.m_nBoxAnswer = IDYES;
  logic.OnClose();
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], BuildFlashAbort().GetBytes());
  // Closing sends one abort packet but does not wait for its acknowledgement: the dialog ends at
  // once, with the file closed and the progress and error count reset.
  EXPECT_TRUE(host.m_bEnded);
  EXPECT_FALSE(logic.IsFlashing());
  EXPECT_FALSE(logic.IsFileOpen());
  EXPECT_EQ(logic.Controls().Get(L::IDC_PROGRESS).pos, 0);
  EXPECT_EQ(logic.Controls().GetText(L::IDC_ERRORS), "0");

  // Opened again, it starts clean.
  host.m_bEnded = false;
  // The same logic object is initialised again with the path still in the profile, so leftovers of
  // the aborted flash would show here.
  logic.OnInitDialog();
  Press();
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(logic.GetState(), L::State::AwaitStartAck);
}

TEST_F(FlashTest, OpenErrorAndAnEmptyPath) {
  logic.OnInitDialog();
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_FLASH));
  logic.SetPath((Folder() / "nowhere.srec").string());
  // A path enables the button without the file having to exist; the failure appears only when the
  // flash is started.
  EXPECT_TRUE(logic.Controls().IsEnabled(L::IDC_FLASH));
  EXPECT_EQ(host.m_profile["General/FirmwareFlashFile"], (Folder() / "nowhere.srec").string());
  Press();
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Error opening file " + (Folder() / "nowhere.srec").string() + ".");
  EXPECT_FALSE(logic.IsFlashing());
  EXPECT_TRUE(Take().empty());
  // Replies while idle are ignored.
  Answer(0, FlashReplyAck);
  EXPECT_TRUE(Take().empty());
}

// A device that answers while the packet is still being sent (the packet
// control dispatches its events during the write): every answer finds the
// state that waits for it, and the flash finishes.
TEST_F(FlashTest, AnswersArrivingDuringTheSendAreTaken) {
  Open(kImage);
  bool answering = false;
  frame.m_onMessage = [&](const CRecordingFrame::Message& m) {
    // The flag keeps the callback from entering itself: a packet written from inside OnFlashReply
    // would get no answer here.
    if (answering || m.what != CRecordingFrame::Heard::Write) return;
    const Bytes packet = frame.Writes().back();
    // The number takes bytes 8 and 9, so a shorter packet cannot hold one.
    if (packet.size() < 10) return;
    const WORD number = Number(packet);
    answering = true;
    const Bytes data = {0, 0, 0, 0, static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), FlashReplyAck, 0};
    // The reply goes straight to the logic instead of through Answer, which would also run the
    // host in the middle of the write.
    logic.OnFlashReply(data);
    answering = false;
  };
  Press();
  // Ten steps of 100 ms stay below the 3000 ms start timeout, and the bound ends the loop if an
  // answer is lost. Four answers are needed: start, packets 1 and 2, and end.
  for (int i = 0; i < 10 && Status() != "Finished."; ++i) Advance(100);
  EXPECT_EQ(Status(), "Finished.");
  EXPECT_EQ(logic.GetErrorCount(), 0u);
}

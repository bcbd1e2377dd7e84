// The system configuration dialog: the records each change group sends,
// the checks before sending, the text parsers, the reset question, the
// profile defaults, the read-back check and the reply decoding.
#include <cstring>
#include <functional>

#include "settings/SystemConfig.h"
#include "settings_test_support.h"

namespace {

using L = CSystemConfigLogic;

// A GET_SYSTEM_INFO reply (offsets from the header CRC word).
struct ReplyBuilder {
  // 62 bytes reach the last word at offset 60, which is the control port of an IPv4 device or the
  // segment length of a G3 one. The IPv6 tail is longer and needs Length(66). Every setter returns
  // the builder, so calls chain and a later one overwrites an earlier one.
  Bytes b = Bytes(62, 0);
  ReplyBuilder& Type(BYTE type, BYTE mode = 0) {
    b[26] = type;
    b[27] = mode;
    return *this;
  }
  // Low byte first. The buffer must already reach at + 1, so a longer reply calls Length() before
  // writing its tail.
  ReplyBuilder& Word(size_t at, WORD v) {
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
    return *this;
  }
  ReplyBuilder& Byte(size_t at, BYTE v) {
    b[at] = v;
    return *this;
  }
  // The bytes must fit inside the current length, since the copy does not grow the buffer.
  ReplyBuilder& Fill(size_t at, std::initializer_list<BYTE> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return *this;
  }
  // Growing adds zero bytes. To build a cut reply, call it last: Word(60, 200).Length(60) writes
  // the word and then removes it.
  ReplyBuilder& Length(size_t n) {
    b.resize(n);
    return *this;
  }
};

// A plain reply of a device of the type: revision D, firmware 2.0.0.0,
// serial 01.02.03, EUI 00:11:22:33:44:55, host SCI-B, diag SCI-A, MAC
// 2 / 4 / 4.
ReplyBuilder Device(BYTE type, BYTE mode = 0) {
  ReplyBuilder r;
  // The firmware version is stored low byte first, so {0, 0, 0, 2} is 2.0.0.0. The word at 8 is
  // the serial number's length, and its bytes start at 10 with room for 16.
  r.Type(type, mode).Word(28, 'D').Fill(4, {0, 0, 0, 2}).Word(8, 3).Fill(10, {1, 2, 3});
  // The port byte holds the host port from bit 0 and the diag port from bit 2: 1 is host position
  // 1 with diag position 0, and 5 would be position 1 for both.
  r.Fill(30, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}).Byte(36, 1).Word(38, 2).Word(40, 4).Word(42, 4);
  return r;
}

// The device is played by a reply buffer and a message handler. A read request is answered from
// the buffer while the dialog is still inside its write, and a settings message goes through
// Take(), which changes the buffer. A later read-back thus shows what the device accepted.
class SystemConfigTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // Tests that set no answer decline the reset.
    frame.m_nBoxAnswer = IDNO;
    // The device: answers GET_SYSTEM_INFO with its reply; a SET_SYSTEM_CONFIG
    // changes the reply when the device takes it.
    frame.m_onMessage = [this](const CRecordingFrame::Message& m) {
      // Other events of the frame pass through here too, and byte 0 is read below, so empty writes
      // are left out.
      if (m.what != CRecordingFrame::Heard::Write || m.bytes.empty()) return;
      if (m.bytes[0] == GET_SYSTEM_INFO && answers) {
        // The dialog gets a view of these bytes. A copy keeps them steady should it send settings,
        // and so change the buffer, while it is still handling the reply.
        const Bytes reply = device.b;
        logic.OnSystemInfoReply(reply);
      }
      // The two flags are independent: a device can answer but keep its old values, or take the
      // values and stay silent.
      if (m.bytes[0] == SET_SYSTEM_CONFIG && takesSettings) Take(CrcPayloadOf(m.bytes));
    };
  }

  // Moves the value of each known record to the place where a reply reports it. Records 4, 6 and 8
  // have no branch and are skipped by their length, so after PHY mode, IP or G3 changes the device
  // still reports its old values.
  void Take(const Bytes& records) {
    for (size_t at = 0; at + 4 <= records.size();) {
      const WORD id = Le16At(records, at), n = Le16At(records, at + 2);
      const BYTE* v = records.data() + at + 4;
      if (id == 1) device.Byte(36, v[0]);
      if (id == 3) {
        device.Word(8, static_cast<WORD>(v[0] | (v[1] << 8)));
        // In the record the length word comes first, then 16 serial bytes, six EUI bytes from 18
        // and the mode at 24. The flags byte at 25 is not carried over.
        std::memcpy(&device.b[10], v + 2, 16);
        std::memcpy(&device.b[30], v + 18, 6);
        device.Byte(27, v[24]);
      }
      if (id == 5) {
        std::memcpy(&device.b[38], v, 6);
        // The record has the profile before the flags, while the reply has the flags at 44 and the
        // profile at 45.
        device.Byte(45, v[6]).Byte(44, v[7]);
      }
      if (id == 7) std::memcpy(&device.b[46], v, 6);
      at += 4 + n;
    }
  }

  // Reopens the fixture's dialog on another device. The answer arrives inside OnInitDialog()
  // provided answers is true, so tests that want silence turn it off after this call. Messages,
  // boxes and waits of the opening are dropped; other counters and the profile live on.
  void Open(const ReplyBuilder& r) {
    device = r;
    logic.SetVisible(true);
    logic.OnInitDialog();
    frame.m_messages.clear();
    frame.m_boxes.clear();
    frame.m_waits.clear();
  }

  // The SET_SYSTEM_CONFIG payloads sent.
  std::vector<Bytes> Sets() const {
    std::vector<Bytes> out;
    for (const Bytes& w : frame.Writes()) {
      // CrcPayloadOf() cuts at the header's length, so a padding byte at the end does not show up
      // in the comparison.
      if (w[0] == SET_SYSTEM_CONFIG) out.push_back(CrcPayloadOf(w));
    }
    return out;
  }

  CRecordingFrame frame;
  CManualDialogHost host;
  // Must follow frame and host, which its constructor takes.
  L logic{frame, host};
  ReplyBuilder device;
  bool answers = true;
  bool takesSettings = true;
};

TEST_F(SystemConfigTest, ARepliedFormShowsTheDevice) {
  // The words from 46 are the LLC addresses, and the last one, 7, is the destination address. Bit
  // 0x80 of byte 37 is flow control, bit 2 of byte 44 the PAC default, and byte 45 the security
  // profile.
  Open(Device(1, 3).Word(46, 5).Word(48, 6).Word(50, 7).Byte(37, 0x80).Byte(44, 2).Byte(45, 9));
  const auto& c = logic.Controls();
  EXPECT_EQ(c.GetText(L::IDC_DEVICE_TYPE), "PRIME IEC432-LLC Convergence");
  EXPECT_EQ(c.GetText(L::IDC_FW_VERSION), "2.0.0.0");
  EXPECT_EQ(c.GetText(L::IDC_HW_REVISION), "Rev. D");
  EXPECT_EQ(c.Get(L::IDC_DEVICE_MODE).items,
            (std::vector<std::string>{"IEC432-LLC", "Kestra - MAC", "Kestra - IEC432-LLC", "Point-to-Point", "MAC",
                                      "Embedded Kestra"}));
  EXPECT_EQ(c.GetCurSel(L::IDC_DEVICE_MODE), 3);
  EXPECT_EQ(c.GetText(L::IDC_SERIAL), "01.02.03");
  EXPECT_EQ(c.GetText(L::IDC_SERIAL_LENGTH), "3");
  EXPECT_EQ(c.GetText(L::IDC_EUI), "00:11:22:33:44:55");
  EXPECT_EQ(c.GetCurSel(L::IDC_HOST_PORT), 1);
  EXPECT_EQ(c.GetCheck(L::IDC_RPY_FLOW_CONTROL), 1);
  EXPECT_EQ(c.GetCheck(L::IDC_DEFAULT_PAC), 1);
  EXPECT_EQ(c.GetText(L::IDC_SECURITY_PROFILE), "9");
  EXPECT_EQ(c.GetText(L::IDC_DEST_ADDR), "7");
  EXPECT_FALSE(logic.IsApplyEnabled());
}

TEST_F(SystemConfigTest, ReplyTailsByDeviceTypeAndLength) {
  // The bytes from 46 mean something different for each device type. With IPv4, address, mask and
  // gateway take four bytes each from 48 and the port follows at 60. With IPv6, two halves of
  // eight bytes push the port to 64. The IPv6 row leaves byte 37 at zero, so the flag in byte 46
  // alone must select that layout.
  const struct {
    const char* name;
    ReplyBuilder reply;
    std::vector<std::pair<int, std::string>> texts;
  } cases[] = {
      {"IPv4", Device(2).Byte(46, 0).Fill(48, {10, 0, 0, 1, 255, 255, 255, 0, 10, 0, 0, 254}).Word(60, 8100),
       {{L::IDC_SOURCE_ADDR, "10.0.0.1"}, {L::IDC_NETMASK, "255.255.255.0"}, {L::IDC_GATEWAY, "10.0.0.254"},
        {L::IDC_CONTROL_PORT, "8100"}}},
      {"IPv6 from the tail's own flag", Device(2).Length(66).Byte(46, 0x40).Word(48, 0xfe80).Word(54, 1).Word(56, 0xabcd)
           .Word(62, 0x12).Word(64, 9000),
       {{L::IDC_ADDR_PREFIX, "fe80:0000:0000:0001"}, {L::IDC_SOURCE_ADDR, "abcd:0000:0000:0012"},
        {L::IDC_CONTROL_PORT, "9000"}}},
      {"G3 of 62 bytes", Device(3).Word(46, 1).Fill(48, {1, 2, 3, 4, 5, 6, 7, 0xab}).Word(56, 0x781D)
           .Word(58, 3).Word(60, 200),
       {{L::IDC_G3_LONG_ADDRESS, "01.02.03.04.05.06.07.ab"}, {L::IDC_G3_PAN_ID, "30749"},
        {L::IDC_G3_SHORT_ADDRESS, "3"}, {L::IDC_SEGMENT_LENGTH, "200"}}},
      {"G3 of 60 bytes has no segment length", Device(3).Word(60, 200).Length(60),
       {{L::IDC_SEGMENT_LENGTH, "0"}}},
      // A short reply fills only the fields it carries whole.
      {"cut inside the MAC fields", Device(1).Word(38, 1).Word(40, 3).Length(41),
       {{L::IDC_RX_MAX_HOLD_PPDU, "1"}, {L::IDC_MAX_CONN, "0"}, {L::IDC_SRC_LSAP, "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame f;
    CManualDialogHost h;
    // The row cut to 41 bytes has only the low half of the word at 40. The form must keep this
    // stored 0 and not show a 3 made from half a word.
    h.m_profile["System Config/MacCmMaxConns"] = "0";
    L dlg{f, h};
    dlg.OnInitDialog();
    dlg.OnSystemInfoReply(c.reply.b);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(dlg.Controls().GetText(id), text) << id;
  }
}

TEST_F(SystemConfigTest, ModeListsAndAnUnknownMode) {
  // Mode 7 is shown at position 3 of this type's list, so mode codes are not list positions. The
  // lists differ by device type.
  Open(Device(5, 7));
  EXPECT_EQ(logic.Controls().Get(L::IDC_DEVICE_MODE).items,
            (std::vector<std::string>{"Tessel", "Point-to-Point", "MAC", "Embedded Kestra"}));
  EXPECT_EQ(logic.Controls().GetCurSel(L::IDC_DEVICE_MODE), 3);
  Open(Device(2));
  EXPECT_EQ(logic.Controls().Get(L::IDC_DEVICE_MODE).items.front(), "IPv4");
  // This dialog is driven by hand because Open() would clear the very box the test looks for.
  CRecordingFrame f;
  CManualDialogHost h;
  L dlg{f, h};
  dlg.OnInitDialog();
  // The G3 list has no entry for mode 5, so the dialog warns and falls back to the first position.
  const Bytes r = Device(3, 5).b;
  dlg.OnSystemInfoReply(r);
  EXPECT_EQ(BoxTexts(f), std::vector<std::string>{"Invalid device mode received, setting device mode to default!"});
  EXPECT_EQ(dlg.Controls().GetCurSel(L::IDC_DEVICE_MODE), 0);
  EXPECT_EQ(dlg.Controls().Get(L::IDC_DEVICE_MODE).items,
            (std::vector<std::string>{"G3", "Point-to-Point", "MAC", "Embedded Kestra"}));
}

TEST_F(SystemConfigTest, ChangeGroupsSendTheirRecords) {
  // One changed field sends its whole group, other groups stay out. The MAC row edits only the
  // connection count, but record 5 carries all three words, the profile and the flags. The LLC row
  // shows the byte order: 0x102 goes out as 2, 1. In the IPv4 row port 8099 is 0x1FA3, sent as
  // 0xA3, 0x1F.
  const struct {
    const char* name;
    ReplyBuilder device;
    std::function<void(CDialogControls&)> edit;
    // Left empty where the edit must not lead to any settings message, as with fields a Tessel
    // device does not have.
    Bytes payload;
  } cases[] = {
      {"MAC", Device(1), [](CDialogControls& c) { c.SetText(L::IDC_MAX_CONN, "2"); },
       {5, 0, 8, 0, 2, 0, 2, 0, 4, 0, 0, 0}},
      {"MAC flags and profile", Device(4),
       [](CDialogControls& c) {
         // ARQ is bit 1 and PAC bit 2 of the last byte, so both together give 3, after the profile
         // byte 7.
         c.SetCheck(L::IDC_DEFAULT_ARQ, 1);
         c.SetCheck(L::IDC_DEFAULT_PAC, 1);
         c.SetText(L::IDC_SECURITY_PROFILE, "7");
       },
       {5, 0, 8, 0, 2, 0, 4, 0, 4, 0, 7, 3}},
      {"ports", Device(1), [](CDialogControls& c) { c.SetCurSel(L::IDC_DIAG_PORT, 1); }, {1, 0, 1, 0, 5}},
      {"PHY mode", Device(1), [](CDialogControls& c) { c.SetCurSel(L::IDC_PHY_MODE, 1); }, {4, 0, 2, 0, 1, 0}},
      {"system", Device(1),
       [](CDialogControls& c) {
         // Letters of either case are accepted. All three edits belong to record 3, so they travel
         // in one record, with the three serial bytes padded to 16 by zeros.
         c.SetText(L::IDC_EUI, "0a:0B:0c:0d:0e:0f");
         c.SetCurSel(L::IDC_DEVICE_MODE, 4);
         c.SetCheck(L::IDC_RPY_FLOW_CONTROL, 1);
       },
       {3, 0, 26, 0, 3, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15, 4, 0x80 | 0x20}},
      {"LLC", Device(4), [](CDialogControls& c) { c.SetText(L::IDC_DEST_ADDR, "0x102"); },
       {7, 0, 6, 0, 0, 0, 0, 0, 2, 1}},
      {"Tessel has no destination address", Device(5), [](CDialogControls& c) { c.SetText(L::IDC_DEST_ADDR, "9"); },
       {}},
      {"Tessel has no system record", Device(5), [](CDialogControls& c) { c.SetText(L::IDC_EUI, "zz"); }, {}},
      {"IPv4, unset bytes zero", Device(2).Fill(48, {1, 2, 3, 4, 255, 0, 0, 0, 1, 2, 3, 1}).Word(60, 8099),
       [](CDialogControls& c) { c.SetText(L::IDC_SOURCE_ADDR, "1.2.3.5"); },
       {6, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 0, 0, 0, 0, 255, 0, 0, 0, 1, 2, 3, 1, 0xA3, 0x1F}},
      {"G3", Device(3).Fill(48, {1, 2, 3, 4, 5, 6, 7, 8}).Word(60, 128),
       [](CDialogControls& c) { c.SetText(L::IDC_G3_LONG_ADDRESS, "a.2.3.4.5.6.7.FF"); },
       {8, 0, 16, 0, 0, 0, 10, 2, 3, 4, 5, 6, 7, 0xFF, 0, 0, 0, 0, 128, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    // This device answers but never changes, so the read-back may well end in an error box. The
    // test looks only at the bytes sent.
    ReplyBuilder dev = c.device;
    f.m_nBoxAnswer = IDNO;
    f.m_onMessage = [&](const CRecordingFrame::Message& m) {
      if (m.what == CRecordingFrame::Heard::Write && m.bytes[0] == GET_SYSTEM_INFO) dlg.OnSystemInfoReply(dev.b);
    };
    dlg.OnInitDialog();
    f.m_messages.clear();
    c.edit(dlg.Controls());
    // The edits above go straight to the controls, so the comparison with the snapshot is started
    // by hand.
    dlg.UpdateApplyState();
    EXPECT_TRUE(dlg.OnApply()) << (f.m_boxes.empty() ? "" : f.m_boxes[0].text);
    std::vector<Bytes> sets;
    for (const Bytes& w : f.Writes()) {
      if (w[0] == SET_SYSTEM_CONFIG) {
        sets.push_back(CrcPayloadOf(w));
        // Eight bytes of header and CRC words plus the payload, rounded up to even: the 32 bytes
        // of the IPv4 record make 40.
        EXPECT_EQ(w.size(), (sets.back().size() + 9) & ~size_t{1});
        EXPECT_EQ(CheckHostMessage(w, false), HostCheck::Ok);
      }
    }
    if (c.payload.empty()) {
      EXPECT_TRUE(sets.empty());
    } else {
      // Comparing the whole list also proves that there was one message and that it held no second
      // record.
      EXPECT_EQ(sets, std::vector<Bytes>{c.payload});
    }
  }
}

TEST_F(SystemConfigTest, ChecksRunInOrderAndStopBeforeSending) {
  // Rows with two bad fields fix the order of the checks: a serial length of 17 is reported before
  // a connection count of 9. A port of 80 stops an IPv4 device, but on type 1, where that edit is
  // disabled, it is passed over and the next bad field is reported. Number messages end with the
  // rejected value.
  const struct {
    const char* name;
    ReplyBuilder device;
    std::vector<std::pair<int, const char*>> texts;
    // For changes that are not text, such as list positions; nullptr when the row has none.
    std::function<void(CDialogControls&)> more;
    const char* message;
    int focus;
  } cases[] = {
      {"same ports on IPv4", Device(2), {}, [](CDialogControls& c) { c.SetCurSel(L::IDC_DIAG_PORT, 1); },
       "The DATA and DIAG ports cannot be the same for IPv4 systems.", L::IDC_HOST_PORT},
      {"serial length", Device(1), {{L::IDC_SERIAL_LENGTH, "17"}, {L::IDC_MAX_CONN, "9"}}, nullptr,
       "Please enter a value between 0 and 16 (17).", L::IDC_SERIAL_LENGTH},
      {"control port while enabled", Device(2), {{L::IDC_CONTROL_PORT, "80"}}, nullptr,
       "Please enter a value between 1024 and 65535 (80).", L::IDC_CONTROL_PORT},
      {"control port while disabled", Device(1), {{L::IDC_CONTROL_PORT, "80"}, {L::IDC_RX_MAX_HOLD_PPDU, "3"}},
       nullptr, "Please enter a value between 1 and 2 (3).", L::IDC_RX_MAX_HOLD_PPDU},
      {"segment length from 2.0.0.0", Device(3), {{L::IDC_SEGMENT_LENGTH, "257"}}, nullptr,
       "Please enter a value between 1 and 256 (257).", L::IDC_SEGMENT_LENGTH},
      {"max conn", Device(1), {{L::IDC_MAX_CONN, "0"}, {L::IDC_MAX_CONN_QUEUE_LEN, "0"}}, nullptr,
       "Please enter a value between 1 and 4 (0).", L::IDC_MAX_CONN},
      {"queue", Device(4), {{L::IDC_MAX_CONN_QUEUE_LEN, "5"}}, nullptr, "Please enter a value between 1 and 4 (5).",
       L::IDC_MAX_CONN_QUEUE_LEN},
      {"EUI of five pieces", Device(1), {{L::IDC_EUI, "00:11:22:33:44"}}, nullptr,
       "The EUI has to be in the hex format of \"xx:xx:xx:xx:xx:xx\".", L::IDC_EUI},
      {"serial without a byte", Device(1), {{L::IDC_SERIAL, "1.2.3"}}, nullptr,
       "The Serial Number has to be in the hex format of \"xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx.xx\".",
       L::IDC_SERIAL},
      {"IPv4 address", Device(2).Word(60, 8099), {{L::IDC_NETMASK, "255.255.256.0"}}, nullptr, "Invalid IPv4 address.",
       L::IDC_NETMASK},
      {"IPv6 half", Device(2).Byte(37, 0x40).Byte(46, 0x40), {{L::IDC_ADDR_PREFIX, "fe80::1"}}, nullptr,
       "The IPv6 Address has to be in the hex format of \"xxxx:xxxx:xxxx:xxxx\".", L::IDC_ADDR_PREFIX},
      {"G3 long address", Device(3).Word(60, 128), {{L::IDC_G3_LONG_ADDRESS, "1.2.3.4.5.6.7.100"}}, nullptr,
       "The G3 Long Address has to be in the hex format of \"xx.xx.xx.xx.xx.xx.xx.xx\".", L::IDC_G3_LONG_ADDRESS},
      {"profile is a byte", Device(1), {{L::IDC_SECURITY_PROFILE, "256"}}, nullptr,
       "Enter an integer between 0 and 255.", L::IDC_SECURITY_PROFILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    dlg.OnInitDialog();
    const Bytes r = c.device.b;
    // The reply is fed in by hand and this frame has no device behind it, so the write list needs
    // only the clearing in the loop below.
    dlg.OnSystemInfoReply(r);
    for (const auto& [id, text] : c.texts) dlg.Controls().SetText(id, text);
    if (c.more) c.more(dlg.Controls());
    dlg.UpdateApplyState();
    // Apply and OK must refuse in the same way. OK returns nothing, so its refusal shows in the
    // host, which must not have been ended.
    for (bool ok : {false, true}) {
      f.m_boxes.clear();
      f.m_messages.clear();
      if (ok) dlg.OnOK(); else EXPECT_FALSE(dlg.OnApply());
      EXPECT_EQ(BoxTexts(f), std::vector<std::string>{c.message});
      EXPECT_EQ(h.m_nFocus, c.focus);
      EXPECT_TRUE(f.Writes().empty());
      EXPECT_FALSE(h.m_bEnded);
    }
  }
  // A Tessel device is not checked.
  Open(Device(5));
  logic.Controls().SetText(L::IDC_MAX_CONN, "0");
  logic.UpdateApplyState();
  EXPECT_TRUE(logic.OnApply());
  // A count of 0 is refused on type 1 but goes out here.
  EXPECT_EQ(Sets().size(), 1u);
}

TEST_F(SystemConfigTest, TextParsers) {
  // Eight bytes fit the longest results, the IPv6 half and the G3 address. An EUI fills six and an
  // IPv4 address four.
  BYTE out[8] = {};
  EXPECT_TRUE(ParseEui("0a:Bc:00:ff:10:01", out));
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x0a, 0xbc, 0, 0xff, 0x10, 0x01}));
  // An EUI piece needs exactly two hexadecimal digits, so a lone "a" fails here although the G3
  // address parser takes it.
  for (const char* bad : {"", "0a:bc:00:ff:10", "0a:bc:00:ff:10:01:02", "a:bc:00:ff:10:01", "0g:bc:00:ff:10:01"}) {
    EXPECT_FALSE(ParseEui(bad, out)) << bad;
  }
  EXPECT_TRUE(ParseIpv4Address("192.168.0.255", out));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{192, 168, 0, 255}));
  // Pieces are decimal, from 0 to 255, and there must be four. An empty piece between two dots is
  // refused and not read as zero.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "1.2.3.-4", "a.b.c.d"}) {
    EXPECT_FALSE(ParseIpv4Address(bad, out)) << bad;
  }
  EXPECT_TRUE(ParseIpv6Half("fe80:0:AB:1234", out));
  // Groups keep their order in the text, but each is stored as a word with the low byte first:
  // fe80 becomes 0x80, 0xfe. This is the order the reply uses as well.
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x80, 0xfe, 0, 0, 0xab, 0, 0x34, 0x12}));
  // A group has one to four digits and there are exactly four groups. The "::" shorthand is not
  // expanded.
  for (const char* bad : {"", "fe80:0:ab", "fe80::ab:1", "12345:0:0:0", "fe80:0:0:0:1"}) {
    EXPECT_FALSE(ParseIpv6Half(bad, out)) << bad;
  }
  EXPECT_TRUE(ParseG3LongAddress("1.02.a.Ff.0.0.0.9", out));
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 2, 0xa, 0xff, 0, 0, 0, 9}));
  // One or two hexadecimal digits per piece. The trailing dot fails because it leaves an empty
  // eighth piece.
  for (const char* bad : {"", "1.2.3.4.5.6.7", "1.2.3.4.5.6.7.8.9", "1.2.3.4.5.6.7.100", "1.2.3.4.5.6.7."}) {
    EXPECT_FALSE(ParseG3LongAddress(bad, out)) << bad;
  }
}

TEST_F(SystemConfigTest, SerialNumberTakesTwoDigitPiecesUpToTheAnnouncedCount) {
  // The length sent is the smaller of the announced count and the number of good pieces. Four
  // pieces with a count of 2 send two bytes. In the last row "123" has three digits and ends the
  // reading, so the valid "0c" after it is lost too and the length is 2.
  const struct {
    const char* text;
    const char* length;
    WORD sentLength;
    Bytes sent;
  } cases[] = {
      {"01.02.03", "16", 3, {1, 2, 3}},
      {"01.02.03.04", "2", 2, {1, 2}},
      {"0a.0b.123.0c", "16", 2, {0xa, 0xb}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    frame.m_messages.clear();
    Open(Device(1));
    logic.Controls().SetText(L::IDC_SERIAL, c.text);
    logic.Controls().SetText(L::IDC_SERIAL_LENGTH, c.length);
    logic.UpdateApplyState();
    // Both flags change only after Open(), which needs an answer. From here on the device is
    // silent and keeps its old values, so all that is looked at is the message sent.
    takesSettings = false;
    answers = false;
    ASSERT_TRUE(logic.OnApply());
    ASSERT_EQ(Sets().size(), 1u);
    const Bytes p = Sets()[0];
    // The payload starts with four bytes of record id and length, so the serial length is at 4 and
    // the 16 serial bytes run from 6 to 21.
    EXPECT_EQ(Le16At(p, 4), c.sentLength);
    Bytes serial(16, 0);
    std::copy(c.sent.begin(), c.sent.end(), serial.begin());
    EXPECT_EQ(Bytes(p.begin() + 6, p.begin() + 22), serial);
    // The Open() of the next row needs a device that answers again.
    answers = true;
  }
  // Leaving the box counts the bytes.
  Open(Device(1));
  logic.Controls().SetText(L::IDC_SERIAL, "aa.bb.cc.dd");
  // Only leaving the box updates the count; the edit before it was made straight on the control.
  logic.OnSerialKillFocus();
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SERIAL_LENGTH), "4");
}

TEST_F(SystemConfigTest, ResetQuestionAndReadBack) {
  // Yes: a reset, then the read-back matches.
  Open(Device(1));
  frame.m_nBoxAnswer = IDYES;
  logic.Controls().SetText(L::IDC_MAX_CONN, "3");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  EXPECT_EQ(BoxTexts(frame),
            std::vector<std::string>{"Device must be reset for new settings to take affect, reset device now?"});
  std::vector<BYTE> types;
  for (const Bytes& w : frame.Writes()) types.push_back(w[0]);
  // The order matters: the settings must be sent before the reset, and the read-back must come
  // after it, so that it shows what the restarted device really holds.
  EXPECT_EQ(types, (std::vector<BYTE>{SET_SYSTEM_CONFIG, RESET_DEVICE, GET_SYSTEM_INFO}));
  // The length and order of the pauses are fixed here, so a change to the dialog's timing has to
  // be made in this list too.
  EXPECT_EQ(frame.m_waits, (std::vector<DWORD>{1000, 3000, 1000}));
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CONN), "3");
  EXPECT_FALSE(logic.IsVerifyPending());
  // The reset device is told its report set-up again.
  EXPECT_EQ(frame.m_nRenewControlSetup, 1);

  // No: no reset, and nothing to tell again.
  Open(Device(1));
  frame.m_nBoxAnswer = IDNO;
  logic.Controls().SetText(L::IDC_MAX_CONN, "2");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  // Open() does not clear this counter, so a value still at 1 means that declining the reset added
  // nothing.
  EXPECT_EQ(frame.m_nRenewControlSetup, 1);
  // The remaining parts accept the reset again.
  frame.m_nBoxAnswer = IDYES;

  // A device that keeps its old values.
  Open(Device(1));
  // Set after Open(), which leaves the opening as before; only the settings sent from now on are
  // ignored.
  takesSettings = false;
  logic.Controls().SetText(L::IDC_MAX_CONN, "3");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  EXPECT_EQ(BoxTexts(frame),
            (std::vector<std::string>{"Device must be reset for new settings to take affect, reset device now?",
                                      "Error!  Values refreshed from the device do not match values written to the "
                                      "device!"}));
  // The form wrote 3 but ends up showing the 4 the device reported, so after a failed check the
  // user sees the real state.
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CONN), "4");

  // A device that does not answer.
  Open(Device(1));
  // Silence starts after the opening, so the form is filled from the device and only the read-back
  // goes missing.
  answers = false;
  logic.Controls().SetText(L::IDC_MAX_CONN, "1");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  EXPECT_EQ(BoxTexts(frame).back(), "Timeout waiting on values to refreshed from the device!");
  // The timeout ends the pending check as well, and the dialog does not stay in that state.
  EXPECT_FALSE(logic.IsVerifyPending());

  // Tessel: no question.
  answers = true;
  takesSettings = true;
  Open(Device(5));
  logic.Controls().SetText(L::IDC_SRC_LSAP, "3");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  // Neither the reset question nor a complaint about the read-back may appear for this type.
  EXPECT_EQ(BoxTexts(frame), std::vector<std::string>{});
}

TEST_F(SystemConfigTest, ProfileHoldsTheDefaultsAndTheLastAppliedValues) {
  host.m_profile["System Config/Serial"] = "0a.0b";
  host.m_profile["System Config/ControlPort"] = "9100";
  host.m_profile["System Config/MacCmMaxConns"] = "2";
  // A reply would overwrite the stored values, so the device stays silent for this part.
  answers = false;
  logic.OnInitDialog();
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SERIAL), "0a.0b");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_CONTROL_PORT), "9100");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CONN), "2");
  // Nothing is stored for this field or the next, so they show the dialog's own defaults.
  EXPECT_EQ(logic.Controls().GetText(L::IDC_SEGMENT_LENGTH), "128");
  EXPECT_EQ(logic.Controls().GetText(L::IDC_RX_MAX_HOLD_PPDU), "0");

  answers = true;
  // The IPv6 flag is set both in the flags byte 37 and in the tail's byte 46.
  Open(Device(2).Byte(37, 0x40).Byte(46, 0x40));
  logic.Controls().SetText(L::IDC_GATEWAY, "1.1.1.1");  // IPv6 form: not part of the IP group
  logic.Controls().SetText(L::IDC_MAX_CONN_QUEUE_LEN, "3");
  logic.UpdateApplyState();
  ASSERT_TRUE(logic.OnApply());
  EXPECT_EQ(host.m_profile["System Config/MacMaxConnQueueLen"], "3");
  // Apply stores the whole form, not only what it sends: the gateway is kept although the IPv6
  // form leaves it out of the IP group.
  EXPECT_EQ(host.m_profile["System Config/Gateway"], "1.1.1.1");
  EXPECT_EQ(host.m_profile["System Config/IPv6"], "1");
  // The host port is stored as its list position, here the 1 that came from the device's port
  // byte.
  EXPECT_EQ(host.m_profile["System Config/DataPort"], "1");
}

TEST_F(SystemConfigTest, TheNextOpeningShowsWhatWasAppliedWhileTheDeviceIsSilent) {
  // An IPv6 device; every field the profile keeps gets a value of its own.
  Open(Device(2).Byte(37, 0x40).Byte(46, 0x40));
  CDialogControls& form = logic.Controls();
  const std::pair<int, std::string> texts[] = {
      {L::IDC_SERIAL, "0a.0b.0c"},           {L::IDC_EUI, "01:02:03:04:05:06"},
      {L::IDC_RX_MAX_HOLD_PPDU, "1"},        {L::IDC_MAX_CONN, "3"},
      {L::IDC_MAX_CONN_QUEUE_LEN, "2"},      {L::IDC_SECURITY_PROFILE, "7"},
      {L::IDC_SEGMENT_LENGTH, "100"},        {L::IDC_CONTROL_PORT, "9000"},
      {L::IDC_SOURCE_ADDR, "fe80:0000:0000:0001"}, {L::IDC_NETMASK, "255.255.0.0"},
      {L::IDC_GATEWAY, "10.0.0.1"},          {L::IDC_SRC_LSAP, "5"},
      {L::IDC_DEST_LSAP, "6"},               {L::IDC_DEST_ADDR, "7"},
  };
  for (const auto& [id, text] : texts) form.SetText(id, text);
  // Kept out of the table because the profile does not store the prefix, and the table is compared
  // with the next opening in full.
  form.SetText(L::IDC_ADDR_PREFIX, "2001:0db8:0000:0000");
  // Both ports are swapped from what the device reported, so values left over from the reply could
  // not pass. They also stay different from each other, which IPv4 systems require.
  const std::pair<int, int> positions[] = {{L::IDC_HOST_PORT, 0}, {L::IDC_DIAG_PORT, 1}, {L::IDC_PHY_MODE, 1}};
  for (const auto& [id, position] : positions) form.SetCurSel(id, position);
  const std::pair<int, int> checks[] = {{L::IDC_DEFAULT_ARQ, 1}, {L::IDC_DEFAULT_PAC, 1}, {L::IDC_IPV6, 1}};
  for (const auto& [id, check] : checks) form.SetCheck(id, check);
  logic.UpdateApplyState();
  // Take() ignores the IP record, so the read-back still carries the device's old addresses and
  // port. The profile has to hold what was applied, not what came back.
  ASSERT_TRUE(logic.OnApply()) << (frame.m_boxes.empty() ? "" : frame.m_boxes[0].text);

  // The next opening, with no answer from the device: the form is what was
  // applied, the IPv6 box with the IPv6 address it goes with.
  CRecordingFrame silent;
  // It shares the host, and with it the stored profile, with the first dialog. Its own frame has
  // no handler, so the opening request gets no answer.
  L next{silent, host};
  next.OnInitDialog();
  const CDialogControls& shown = next.Controls();
  for (const auto& [id, text] : texts) EXPECT_EQ(shown.GetText(id), text) << id;
  for (const auto& [id, position] : positions) EXPECT_EQ(shown.GetCurSel(id), position) << id;
  for (const auto& [id, check] : checks) EXPECT_EQ(shown.GetCheck(id), check) << id;
  // The device alone knows the prefix.
  EXPECT_EQ(shown.GetText(L::IDC_ADDR_PREFIX), "");
}

TEST_F(SystemConfigTest, AReplyOverUnappliedEditsAsksUnlessItIsTheReadBack) {
  Open(Device(1));
  logic.Controls().SetText(L::IDC_MAX_CONN, "1");
  logic.UpdateApplyState();
  frame.m_nBoxAnswer = IDNO;
  // The fixture's device answers within this call, so the question has been asked and refused by
  // the next line.
  logic.RequestSystemInfo();
  EXPECT_EQ(BoxTexts(frame),
            std::vector<std::string>{"System Information received from the device, do you want to update the form?"});
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CONN), "1");
  frame.m_nBoxAnswer = IDYES;
  logic.RequestSystemInfo();
  // The device's own 4 replaces the refused edit, and the form then has nothing left to apply. The
  // read-back after Apply skips this question, as the box lists of the reset test show.
  EXPECT_EQ(logic.Controls().GetText(L::IDC_MAX_CONN), "4");
  EXPECT_FALSE(logic.IsApplyEnabled());
}

TEST_F(SystemConfigTest, EepromRestoreOnTheFirstReplyOfAnOldBoard) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"0102 0304 0506", "01.02.03.04.05.06"},
      {"0102-0304-0506", "0102-0304-0506"},
      {"0102X", "0102X"},  // too short to rewrite
      {"01.02", "01.02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CRecordingFrame f;
    CManualDialogHost h;
    // Stored before OnInitDialog(), which reads the profile.
    h.m_profile["System Config/Serial"] = c.stored;
    L dlg{f, h};
    dlg.SetVisible(true);
    dlg.OnInitDialog();
    ReplyBuilder old = Device(1).Word(28, 'C').Word(40, 1);
    // A revision C board whose 16 serial bytes all read 0xFF is what the dialog here takes for a
    // device without an EEPROM.
    std::fill(old.b.begin() + 10, old.b.begin() + 26, 0xFF);
    dlg.OnSystemInfoReply(old.b);
    // The next line indexes the list, so the test has to stop here if no box came.
    ASSERT_FALSE(f.m_boxes.empty());
    EXPECT_EQ(f.m_boxes[0].text, "Device does not have an EEPROM, restoring defaults from registry.");
    EXPECT_EQ(dlg.Controls().GetText(L::IDC_SERIAL), c.shown);
    // The restored values differ from the device, so Apply is offered to write them.
    EXPECT_TRUE(dlg.IsApplyEnabled());
    // The rest of the reply is not taken.
    EXPECT_EQ(dlg.Controls().GetText(L::IDC_MAX_CONN), "0");
    // Only the first reply restores.
    f.m_boxes.clear();
    // The restored values count as unapplied edits, so the second reply asks before it replaces
    // them. With yes it is taken in full, and the device's connection count of 1 appears.
    f.m_nBoxAnswer = IDYES;
    dlg.OnSystemInfoReply(old.b);
    EXPECT_EQ(dlg.Controls().GetText(L::IDC_MAX_CONN), "1");
  }
}

TEST_F(SystemConfigTest, EnableStatesByDeviceType) {
  // The order is fixed by the strings below, one letter per id. "...YY.YYY." for type 1 enables
  // the source LSAP, destination address, automatic mode, connection count and PHY mode. A new id
  // needs a letter in every row.
  const int kIds[] = {L::IDC_CONTROL_PORT, L::IDC_ADDR_PREFIX, L::IDC_NETMASK,  L::IDC_SRC_LSAP,
                      L::IDC_DEST_ADDR,    L::IDC_G3_PAN_ID,   L::IDC_AUTOMATIC_MODE, L::IDC_MAX_CONN,
                      L::IDC_PHY_MODE,     L::IDC_SEGMENT_LENGTH};
  const struct {
    BYTE type;
    BYTE flags;
    DWORD firmware;
    std::string enabled;  // one letter per id above
  } cases[] = {
      {1, 0, 0x02000000, "...YY.YYY."},
      {2, 0, 0x02000000, "Y.Y...Y..."},
      {2, 0x40, 0x02000000, "YY....Y..."},
      {3, 0, 0x02000000, ".....Y.Y.Y"},
      {3, 0x40, 0x01030100, "YY...Y.Y.."},
      {4, 0, 0, "...YY.YYY."},
      {5, 0, 0, "...Y..Y..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << int(c.flags));
    CRecordingFrame f;
    CManualDialogHost h;
    L dlg{f, h};
    dlg.OnInitDialog();
    // Only the flags byte is set and the tail's own flag stays zero, yet 0x40 must swap the
    // netmask for the prefix on type 2.
    ReplyBuilder r = Device(c.type).Byte(37, c.flags);
    // The number is split low byte first, as the reply stores it: 0x01030100 becomes 0, 1, 3, 1.
    r.Fill(4, {static_cast<BYTE>(c.firmware), static_cast<BYTE>(c.firmware >> 8), static_cast<BYTE>(c.firmware >> 16),
               static_cast<BYTE>(c.firmware >> 24)});
    dlg.OnSystemInfoReply(r.b);
    std::string got;
    for (int id : kIds) got += dlg.Controls().IsEnabled(id) ? 'Y' : '.';
    EXPECT_EQ(got, c.enabled);
  }
  // Automatic Mode follows the mode list.
  Open(Device(1));
  // Position 3 is Point-to-Point in this type's list, where automatic mode does not apply.
  logic.Controls().SetCurSel(L::IDC_DEVICE_MODE, 3);
  logic.OnIpv6OrModeChanged();
  EXPECT_FALSE(logic.Controls().IsEnabled(L::IDC_AUTOMATIC_MODE));
}

TEST_F(SystemConfigTest, TesselLsapsStayBelow64) {
  Open(Device(5));
  // 64 is the first value refused and 63 the last one allowed, so the pair fixes the limit from
  // both sides.
  logic.Controls().SetText(L::IDC_SRC_LSAP, "64");
  logic.Controls().SetText(L::IDC_DEST_LSAP, "63");
  logic.OnLsapChanged();
  EXPECT_EQ(BoxTexts(frame), std::vector<std::string>{"Invalid TESSEL address, should be between 0-63."});
  // The refused address falls back to 0 while the good one in the other box is still taken.
  EXPECT_EQ(logic.Fields().llcSourceLsap, 0u);
  EXPECT_EQ(logic.Fields().llcDestinationLsap, 63u);
  // The source is back at the device's own 0, so it is the destination, now 63, that makes the
  // difference.
  EXPECT_TRUE(logic.IsApplyEnabled());
  // Other types take any LSAP.
  Open(Device(1));
  logic.Controls().SetText(L::IDC_SRC_LSAP, "200");
  logic.OnLsapChanged();
  EXPECT_TRUE(frame.m_boxes.empty());
  EXPECT_EQ(logic.Fields().llcSourceLsap, 200u);
}

}  // namespace

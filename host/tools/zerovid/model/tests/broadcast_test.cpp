// The broadcast receiver's replies in the Elementary Stream, Network,
// Channel and PID Mapping panes: each record's rows, the status names, the
// value names, and every record cut at every length.
#include <functional>

#include "model/PaneHeadings.h"
#include "model/ZerovidView.h"
#include "model_test_support.h"

namespace {

using Lines = std::vector<std::string>;
using Show = void (CZerovidView::*)(const BYTE*, UINT);

Bytes Address(BYTE first) {
  Bytes a(16);
  // Sixteen consecutive values: 0x10 gives 10 to 1f, and 0xF0 ends exactly at ff without wrapping.
  for (int i = 0; i < 16; ++i) a[i] = static_cast<BYTE>(first + i);
  return a;
}

template <class V>
void Append(V& b, const V& more) {
  // The two arguments must be different containers, since inserting a vector's own range into
  // itself is not allowed.
  b.insert(b.end(), more.begin(), more.end());
}

// Writing at b.size() puts each field right behind the last, so the order of the calls below is
// the layout of the record.
void AppendWord(Bytes& b, WORD v) { PutWord(b, b.size(), v); }
void AppendDword(Bytes& b, DWORD v) { PutDword(b, b.size(), v); }

// Bandwidth 7, priority ON, time slice OFF, MPE-FEC ON, 64 QAM, Alpha=2,
// in-depth, HP 3/4, LP 7/8, guard 1/8, mode 8, other frequency ON.
constexpr DWORD kParameters = 1 | (1 << 3) | (1 << 5) | (2 << 6) | (2 << 10) | (1 << 12) | (2 << 13) | (4 << 16) |
                              (2 << 19) | (1 << 21) | (1 << 23);
// Has to change together with kParameters. For example, 2 << 13 is code 2 for HP and shows 3/4,
// while 4 << 16 is code 4 for LP and shows 7/8; Time Slice is OFF because no term sets it.
const Lines kParameterRows = {"Bandwidth = 7",        "Priority = ON",         "Time Slice = OFF",
                              "MPE_FEC = ON",         "Constellations = 64 QAM", "Hierarchy = Alpha=2",
                              "InterLeaver = In-Depth Interleaver", "Code Rate(HP) = 3/4", "Code Rate(LP) = 7/8",
                              "Guard Interval = 1/8", "TX Mode = 8",           "Other Frequency = ON"};

// The cell list shows the same parameter rows one level deeper, below the cell's own line.
Lines Indented(const Lines& lines, const std::string& indent) {
  Lines out;
  for (const std::string& l : lines) out.push_back(indent + l);
  return out;
}

// One good reply and the text it must produce. The member pointer lets a single test body drive
// every Show method. Item 0, the status, is kept out of rows because the tests check it
// separately.
struct Fixture {
  const char* what;
  Show show;
  FramePane pane;
  int category;
  Bytes record;
  Lines rows;  // the category's lines after item 0
};

// The leading space is part of the expected text, so these rows have two spaces after the equals
// sign. The PID mapping row has one and therefore spells its address out.
const char* const kIp = " 10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:1e:1f";
const char* const kMask = " f0:f1:f2:f3:f4:f5:f6:f7:f8:f9:fa:fb:fc:fd:fe:ff";

// Each record starts with status byte 0, which the error test overwrites at record[0]. Several
// fixtures write to the same category, so their order also checks that one reply's rows replace
// those of another.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> f;
  {
    // Status, then a count of 2. Each stream takes 4 + 16 + 16 = 36 bytes, 74 in all.
    Bytes b{0, 2};
    for (DWORD id : {0x1234u, 0xABCDEF01u}) {
      AppendDword(b, id);
      Append(b, Address(0x10));
      Append(b, Address(0xF0));
    }
    f.push_back({"IP streams", &CZerovidView::ShowActiveIpStreams, FramePane::ElementaryStream, 1, b,
                 {"Platform [0] = 0x00001234", std::string("IP Address [0] = ") + kIp, std::string("IP Mask [0] = ") + kMask,
                  "Platform [1] = 0xabcdef01", std::string("IP Address [1] = ") + kIp, std::string("IP Mask [1] = ") + kMask}});
    // A count of zero is not an empty list: one line says that there are none.
    f.push_back({"no IP streams", &CZerovidView::ShowActiveIpStreams, FramePane::ElementaryStream, 1, Bytes{0, 0},
                 {"Active IP Filters = None"}});
  }
  {
    Bytes b{0, 0};
    AppendWord(b, 0x1FFF);
    // 0xFFFFFFFF must appear as 0xffffffff, so a counter using all 32 bits keeps its full value.
    for (DWORD v : {1u, 0xFFFFFFFFu, 3u, 4u, 5u, 6u}) AppendDword(b, v);
    f.push_back({"stream statistics", &CZerovidView::ShowStreamStatistics, FramePane::ElementaryStream, 3, b,
                 {"PID = 0x1fff", "Errored TS Frames = 0x1", "Total TS Frames = 0xffffffff", "Errored MPE Frames = 0x3",
                  "Errored FEC Frames = 0x4", "Total MPE Frames = 0x5", "Total FEC Frames = 0x6"}});
  }
  {
    // The networks differ in length, 8 and 12 bytes, so the second is found only if the first
    // one's stream count is honoured. In the rows, Transport ID counts from 0 while the numbers on
    // the lines below it count from 1.
    Bytes b{0, 0};
    AppendWord(b, 2);
    AppendWord(b, 0x100);  // network 0: id, one stream
    AppendWord(b, 1);
    AppendWord(b, 7);
    AppendWord(b, 8);
    AppendWord(b, 0x200);  // network 1: id, two streams
    AppendWord(b, 2);
    for (WORD v : {9, 10, 11, 12}) AppendWord(b, v);
    f.push_back({"networks", &CZerovidView::ShowNetworks, FramePane::NetworkInfo, 0, b,
                 {"Network[0]", "  Network ID = 256", "  TS Count = 1", "  Transport ID = 0",
                  "    Original Network ID 1 = 7", "    TS ID 1 = 8", "Network[1]", "  Network ID = 512",
                  "  TS Count = 2", "  Transport ID = 0", "    Original Network ID 1 = 9", "    TS ID 1 = 10",
                  "  Transport ID = 1", "    Original Network ID 2 = 11", "    TS ID 2 = 12"}});
  }
  {
    Bytes b{0, 0};
    AppendWord(b, 2);
    AppendDword(b, 0xA1);
    AppendWord(b, 1);
    Append(b, Address(0x10));
    AppendDword(b, 0xB2);
    // A platform without addresses still gets its own line, with nothing under it.
    AppendWord(b, 0);
    f.push_back({"platforms", &CZerovidView::ShowPlatforms, FramePane::NetworkInfo, 1, b,
                 {"Total Platform = 2", "Platform[0] = 0xa1", std::string("  IP [0] = ") + kIp, "Platform[1] = 0xb2"}});
  }
  {
    Bytes b{0, 0, 0, 0};
    AppendDword(b, 0x77);
    // Expected as a number divided by 100000: 61800000 gives 618, and the text keeps the decimal
    // point.
    AppendDword(b, 61800000);
    AppendDword(b, kParameters);
    Lines rows{"TS Network ID = 0x77", "Center Frequency = 618."};
    Append(rows, kParameterRows);
    f.push_back({"channel parameters", &CZerovidView::ShowChannelParameters, FramePane::ChannelInfo, 0, b, rows});
  }
  {
    Bytes b{0, 0, 0, 0};
    AppendDword(b, 0x55);
    AppendDword(b, 1);
    // Five words have rows; the sixth is a 0 without one. It brings the frequency to offset 12 + 6
    // * 2 = 24.
    for (WORD v : {0x2A, 100, 200, 300, 400, 0}) AppendWord(b, v);
    // This frequency is shown as stored, unlike the one in the channel parameters.
    AppendDword(b, 474000);
    AppendDword(b, kParameters);
    Lines rows{"TS Network ID = 0x55", "Cell Count = 1", "Cell ID[0] = 0x2a", "  Latitude = 100", "  Longitude = 200",
               "  Extended Latitude = 300", "  Extended Longitude = 400", "  Frequency = 474000"};
    Append(rows, Indented(kParameterRows, "  "));
    f.push_back({"cell list", &CZerovidView::ShowCellFrequencyList, FramePane::ChannelInfo, 1, b, rows});
    // With no cells the list stays empty, so not even the network ID in the record is shown.
    Bytes none{0, 0, 0, 0};
    AppendDword(none, 0x55);
    AppendDword(none, 0);
    f.push_back({"no cells", &CZerovidView::ShowCellFrequencyList, FramePane::ChannelInfo, 1, none, {}});
  }
  {
    Bytes b{0, 3, 0, 0};
    AppendDword(b, 0x99);
    // Time slice is bit 0 and MPE-FEC starts at bit 1, both 1 here. Code 2 from bit 3 shows frame
    // size 768, and 40 and 200 are shown as plain numbers.
    AppendDword(b, 1 | (1 << 1) | (2 << 3) | (40 << 8) | (200u << 16));
    f.push_back({"MPE parameters", &CZerovidView::ShowMpeParameters, FramePane::ChannelInfo, 2, b,
                 {"Network Level = Transport Stream (Default)", "Level ID = 0x99", "Time Slice = ON", "MPE_FEC = ON",
                  "Frame Size = 768", "Maximum Burst Duration = 40", "Maximum Average Rate = 200"}});
    // Level 9, MPE-FEC code 3 and frame size code 5 have no names and must show <Invalid>, while
    // the plain numbers beside them still show 0.
    Bytes odd{0, 9, 0, 0};
    AppendDword(odd, 1);
    AppendDword(odd, (3 << 1) | (5 << 3));
    f.push_back({"MPE values without names", &CZerovidView::ShowMpeParameters, FramePane::ChannelInfo, 2, odd,
                 {"Network Level = <Invalid>", "Level ID = 0x1", "Time Slice = OFF", "MPE_FEC = <Invalid>",
                  "Frame Size = <Invalid>", "Maximum Burst Duration = 0", "Maximum Average Rate = 0"}});
  }
  {
    Bytes b{0, 1, 0, 0};
    AppendDword(b, 0xC3);
    b.insert(b.end(), {1, 0, 0, 0});  // one entry, then padding to +8
    Append(b, Address(0x10));
    b.insert(b.end(), {2, 0, 0, 0});  // two items from +20
    // Each item is four words, the last of them 0 and not shown.
    for (WORD v : {0x11, 0x22, 0x33, 0}) AppendWord(b, v);
    // PID 8191, which is 0x1FFF, is expected as words here; the stream statistics above print the
    // same value as a number.
    for (WORD v : {0x44, 0x55, 8191, 0}) AppendWord(b, v);
    f.push_back({"PID mapping", &CZerovidView::ShowPidMapping, FramePane::PidMapping, 0, b,
                 {"Platform[0] = 0xc3", "  IP = 10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:1e:1f", "    TSNW ID = 0x11",
                  "    Network ID = 0x22", "    PID = 0x33", "    TSNW ID = 0x44", "    Network ID = 0x55",
                  "    PID = <not yet discovered>"}});
  }
  return f;
}

class BroadcastTest : public ViewTest {
 protected:
  // The frame's constructor builds headings for other panes, not for these four. Without them the
  // categories would have no item 0 to hold a status. A failed attach ends the test before its
  // body runs.
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(view.AttachPanes());
    BuildElementaryStreamHeadings(frame.Pane(FramePane::ElementaryStream));
    BuildNetworkInfoHeadings(frame.Pane(FramePane::NetworkInfo));
    BuildChannelInfoHeadings(frame.Pane(FramePane::ChannelInfo));
    BuildPidMappingHeadings(frame.Pane(FramePane::PidMapping));
  }
  // The lines of the category after item 0.
  Lines Rows(const Fixture& f) {
    // Tree lists the status line first because it is the category's first child. It is dropped
    // only when it matches item 0, so a missing status line does not cost a real row.
    Lines all = frame.Pane(f.pane).Tree(f.category);
    const std::string status = frame.Pane(f.pane).Text(f.category, 0);
    if (!all.empty() && all.front() == status) all.erase(all.begin());
    return all;
  }
  void Run(const Fixture& f, const Bytes& record) {
    // Exactly the record's bytes on the heap: a read past them is caught.
    std::unique_ptr<BYTE[]> copy(record.empty() ? nullptr : new BYTE[record.size()]);
    if (!record.empty()) std::memcpy(copy.get(), record.data(), record.size());
    (view.*f.show)(copy.get(), static_cast<UINT>(record.size()));
  }
};

TEST_F(BroadcastTest, GoodRepliesListTheirRowsAndReplacePreviousOnes) {
  for (const Fixture& f : Fixtures()) {
    CRecordingPane& pane = frame.Pane(f.pane);
    // The extra line stands for leftovers of an earlier reply and must be gone after the run.
    pane.InsertChild(pane.GetItem(f.category, -1), "stale row", nullptr);
    // Fixtures share panes, so the count is taken afresh for each one; exactly one more redraw-on
    // call is expected from the run.
    const int on = pane.m_nRedrawOn;
    Run(f, f.record);
    EXPECT_EQ(pane.Value(f.category, 0), "OK") << f.what;
    EXPECT_EQ(Rows(f), f.rows) << f.what;
    EXPECT_EQ(pane.m_nRedrawOn, on + 1) << f.what;
    EXPECT_FALSE(pane.m_bRedrawOff) << f.what;
  }
}

TEST_F(BroadcastTest, ErrorStatusesAreNamedAndMostRepliesListNothing) {
  // Picks both sides of each edge: 23 is the last name of the low range and 24 is past it, 128 and
  // 131 bound the upper range, and 127 and 132 lie just outside.
  struct Status {
    BYTE value;
    const char* name;
  } statuses[] = {{1, "ERR_ACTIVE_SCAN"},    {12, "ERR_MEM_FULL"},          {23, "ERR_INVALID_BW"},
                  {24, "Undefined"},         {127, "Undefined"},            {128, "ERR_PID_NOT_FOUND"},
                  {131, "ERR_FXN_NOT_AVAILABLE"}, {132, "Undefined"},       {255, "Undefined"}};
  for (const Status& s : statuses) {
    for (const Fixture& f : Fixtures()) {
      Bytes record = f.record;
      // Only the status changes and the rest of the record stays good, so an empty list can only
      // come from the status.
      record[0] = s.value;
      Run(f, record);
      EXPECT_EQ(frame.Pane(f.pane).Value(f.category, 0), s.name) << f.what;
      // Networks and PID mappings are listed whatever the status.
      const bool listed = f.show == &CZerovidView::ShowNetworks || f.show == &CZerovidView::ShowPidMapping;
      EXPECT_EQ(Rows(f), listed ? f.rows : Lines{}) << f.what << " status " << int(s.value);
    }
  }
  // All the names of the table.
  const char* names[] = {"OK", "ERR_ACTIVE_SCAN", "ERR_ACTIVE_FILTERS", "ERR_ACTIVE_SET_PLATFORM",
                         "ERR_ACTIVE_GET_NW_CLOCK", "ERR_SVR_NOT_FOUND", "ERR_INT_FAIL", "ERR_PLATFORM_NOT_FOUND",
                         "ERR_FILTER_ACTIVE", "ERR_MAX_FILTER", "ERR_FILTER_COUNT", "ERR_FILTER_SPEC", "ERR_MEM_FULL",
                         "ERR_FILTER_NOT_ACTIVE", "ERR_HOST_MEM_FULL", "ERR_CRC_CHECKSUM", "ERR_NW_CLK_REQ_TIMEOUT",
                         "ERR_CFG_PARAM_ERROR", "ERR_ACTIVE_HO", "ERR_NW_CLK_NO_CHAN", "ERR_INT_UPDATE_IN_PROGRESS",
                         "ERR_BAD_FREQ_RANGE_ALL", "ERR_BAD_FREQ_RANGE_PARTIAL", "ERR_INVALID_BW"};
  // The position in the table is the status value, 0 to 23, so an entry put in the middle would
  // shift all the names after it.
  for (BYTE i = 0; i < std::size(names); ++i) EXPECT_STREQ(CZerovidView::GetBroadcastStatusName(i), names[i]);
  // Together with 128 and 131 in the loop above, these two cover the upper range.
  EXPECT_STREQ(CZerovidView::GetBroadcastStatusName(129), "ERR_IP_ADDR_NOT_FOUND");
  EXPECT_STREQ(CZerovidView::GetBroadcastStatusName(130), "ERR_MPE_PARAM_NOT_FOUND");
}

TEST_F(BroadcastTest, ValueCodesWithoutANameShowInvalid) {
  // Bandwidth 5, constellation 3, code rate 5, transmission mode 3.
  Bytes b{0, 0, 0, 0};
  AppendDword(b, 1);
  AppendDword(b, 100000);
  // The LP code rate is out of range too, with code 6. Fields not set here stay 0.
  AppendDword(b, 5 | (3 << 6) | (5 << 13) | (6 << 16) | (3 << 21));
  // Just the method, pane and category matter to Run, since the record is passed separately.
  Run({"", &CZerovidView::ShowChannelParameters, FramePane::ChannelInfo, 0, {}, {}}, b);
  const Lines rows = frame.Pane(FramePane::ChannelInfo).Tree(0);
  // Looks for single rows instead of comparing the whole list, so the rows of the fields left at 0
  // are not checked.
  for (const char* expected : {"Bandwidth = <Invalid>", "Constellations = <Invalid>", "Code Rate(HP) = <Invalid>",
                               "Code Rate(LP) = <Invalid>", "TX Mode = <Invalid>", "Center Frequency = 1."})
    EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << expected;
}

TEST_F(BroadcastTest, RealTimeParametersWriteDeltaTAndKeepOtherLines) {
  CRecordingPane& pane = frame.Pane(FramePane::ElementaryStream);
  // Other replies clear such a line; this one must leave it in place.
  pane.InsertChild(pane.GetItem(2, -1), "kept", nullptr);
  Bytes good{0, 0};
  AppendWord(good, 1234);
  view.ShowRealTimeParameters(good.data(), static_cast<UINT>(good.size()));
  EXPECT_EQ(pane.Value(2, 0), "OK");
  EXPECT_EQ(pane.Value(2, 1), "1234");
  // The record still holds 1234, so <Invalid> below has to come from the status alone.
  good[0] = 5;
  view.ShowRealTimeParameters(good.data(), static_cast<UINT>(good.size()));
  EXPECT_EQ(pane.Value(2, 0), "ERR_SVR_NOT_FOUND");
  EXPECT_EQ(pane.Value(2, 1), "<Invalid>");
  // It was added after the category's items, so it is still the last line if nothing was removed
  // or appended.
  EXPECT_EQ(pane.CategoryLines(2).back(), "kept");
}

TEST_F(BroadcastTest, EveryRecordCutAtEveryLengthKeepsTheRowsThatFit) {
  for (const Fixture& f : Fixtures()) {
    // Runs up to and including the full size, so the 74-byte IP record is tried 75 times.
    for (size_t n = 0; n <= f.record.size(); ++n) {
      // Fresh headings for each cut keep the status and rows of the previous, shorter cut from
      // being taken for this one's.
      BuildElementaryStreamHeadings(frame.Pane(FramePane::ElementaryStream));
      BuildNetworkInfoHeadings(frame.Pane(FramePane::NetworkInfo));
      BuildChannelInfoHeadings(frame.Pane(FramePane::ChannelInfo));
      BuildPidMappingHeadings(frame.Pane(FramePane::PidMapping));
      Run(f, Bytes(f.record.begin(), f.record.begin() + static_cast<long>(n)));
      CRecordingPane& pane = frame.Pane(f.pane);
      // One byte is enough for the status; with none it must stay empty.
      EXPECT_EQ(pane.Value(f.category, 0), n == 0 ? "" : "OK") << f.what << " cut at " << n;
      const Lines rows = Rows(f);
      // Has to stop the test on failure, because the next check would otherwise step past the end
      // of f.rows.
      ASSERT_LE(rows.size(), f.rows.size()) << f.what << " cut at " << n;
      // Only a prefix is demanded: a cut may lose rows at the end but not change or reorder the
      // earlier ones. How many rows must survive is not checked until the record is complete.
      EXPECT_EQ(rows, Lines(f.rows.begin(), f.rows.begin() + static_cast<long>(rows.size())))
          << f.what << " cut at " << n;
      if (n == f.record.size()) {
        EXPECT_EQ(rows, f.rows) << f.what;
      }
    }
  }
  // Without a pane nothing is read or written.
  CZerovidView alone;
  // Taken by value because front() refers into a temporary list that is gone after this statement.
  const Fixture f = Fixtures().front();
  // There is nothing to compare afterwards; the test passes if the call returns.
  alone.ShowActiveIpStreams(f.record.data(), static_cast<UINT>(f.record.size()));
}

}  // namespace

// The Transfer Information pane, on the manual clock.
#include <win/clock.h>
#include <win/testing.h>

#include "model_test_support.h"

namespace {

// Puts the clock under manual control, so time moves only through NvClockAdvance and durations
// come out exact. The mode belongs to the clock and not to the fixture, which is why TearDown has
// to switch it back: a later test would otherwise run on a stopped clock.
class TransferPaneTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    NvClockSetManual(TRUE);
  }
  void TearDown() override { NvClockSetManual(FALSE); }
  CRecordingPane& Pane() { return frame.TransferInfo(); }
};

// Builds the report of a single packet. The counts are increments and not running totals, so a
// caller simulates progress by sending several of these.
TransferStatus TxPacket(const char* file, DWORD bytes, LONGLONG start = 0) {
  TransferStatus s;
  s.m_strTxFile = file;
  s.m_nTxPackets = 1;
  s.m_nTxBytes = bytes;
  s.m_tTxStart = start;
  return s;
}

// Three reports of 1 packet and 100 bytes must give 3 and 300, both in the current transfer
// (category 0) and in the TX totals (category 2).
TEST_F(TransferPaneTest, ProgressAddsUpInCurrentAndTotals) {
  for (int i = 0; i < 3; ++i) {
    const TransferStatus s = TxPacket("image.bin", 100);
    view.UpdateTxTransferPane(&s);
  }
  EXPECT_EQ(Pane().Text(0, 0), "File = image.bin");
  EXPECT_EQ(Pane().Text(0, 1), "Packets sent = 3");
  EXPECT_EQ(Pane().Text(0, 2), "Bytes sent = 300");
  EXPECT_EQ(Pane().Text(2, 0), "Packets sent = 3");
  EXPECT_EQ(Pane().Text(2, 1), "Bytes sent = 300");

  // No file: the current lines empty, the counts still go to the totals.
  TransferStatus done;
  done.m_nTxErrors = 1;
  done.m_nTxResends = 2;
  view.UpdateTxTransferPane(&done);
  EXPECT_EQ(Pane().Text(0, 0), "File = ");
  // Item 7, the last error, is left out of this range; it follows its own rule, tested in
  // LastError.
  for (int item = 1; item <= 6; ++item) EXPECT_EQ(Pane().Value(0, item), "") << item;
  EXPECT_EQ(Pane().Text(2, 4), "Errors = 1");
  EXPECT_EQ(Pane().Text(2, 6), "Resends = 2");
  // The stored count is zeroed along with its line; otherwise the next file would continue from 3.
  EXPECT_EQ(view.GetTransfer().m_nTxPackets, 0u);
}

TEST_F(TransferPaneTest, DurationAndRate) {
  const LONGLONG start = GetTransferTime();
  TransferStatus first = TxPacket("a.bin", 0, start);
  // The opening report carries neither packets nor bytes, so the rate further down rests on the
  // second report alone.
  first.m_nTxPackets = 0;
  view.UpdateTxTransferPane(&first);
  EXPECT_EQ(Pane().Value(0, 5), "");  // 0 s: nothing new to show

  NvClockAdvance(75 * 1000);
  // 75 s reads as 1:15, and 15000 bytes * 8 bits / 75 s gives 1600 bps.
  const TransferStatus second = TxPacket("a.bin", 15000, start);
  view.UpdateTxTransferPane(&second);
  EXPECT_EQ(Pane().Text(0, 5), "Duration = 1:15");
  EXPECT_EQ(Pane().Text(0, 6), "bps = 1600");
  EXPECT_EQ(Pane().Text(2, 7), "Duration = 1:15");
  EXPECT_EQ(Pane().Text(2, 8), "bps = 1600");

  // The totals run only while a file is current.
  TransferStatus idle;
  view.UpdateTxTransferPane(&idle);  // 0 s more
  NvClockAdvance(600 * 1000);
  view.UpdateTxTransferPane(&idle);  // not counted: nothing was running
  // Had the 600 idle seconds been counted, the total would be 675 s, shown as 11:15.
  EXPECT_EQ(Pane().Value(2, 7), "1:15");
}

TEST_F(TransferPaneTest, LastError) {
  TransferStatus s = TxPacket("a.bin", 10);
  s.m_strTxLastError = "Timeout";
  view.UpdateTxTransferPane(&s);
  EXPECT_EQ(Pane().Text(0, 7), "Last Error = Timeout");
  // Progress without an error keeps it while packets have been counted.
  const TransferStatus more = TxPacket("a.bin", 10);
  view.UpdateTxTransferPane(&more);
  EXPECT_EQ(Pane().Value(0, 7), "Timeout");
  EXPECT_EQ(view.GetTransfer().m_strTxLastError, "Timeout");
}

// The same two counts have different item numbers in the two categories: CRC errors are item 3 of
// the current transfer but item 5 of the totals, missing packets item 4 but item 6.
TEST_F(TransferPaneTest, ReceivedCrcErrorCountsInBothItems) {
  TransferStatus s;
  s.m_strRxFile = "in.txt";
  s.m_nRxPackets = 1;
  s.m_nRxBytes = 64;
  s.m_nRxCrcErrors = 1;
  s.m_nRxMissing = 2;
  view.UpdateRxTransferPane(&s);
  EXPECT_EQ(Pane().Text(1, 0), "File = in.txt");
  EXPECT_EQ(Pane().Text(1, 3), "CRC Errors = 1");
  EXPECT_EQ(Pane().Text(1, 4), "Missing Packets = 2");
  EXPECT_EQ(Pane().Text(3, 0), "Packets received = 1");
  EXPECT_EQ(Pane().Text(3, 5), "CRC Errors = 1");
  EXPECT_EQ(Pane().Text(3, 6), "Missing Packets = 2");
  // The TX side is untouched.
  EXPECT_EQ(Pane().Text(0, 0), "File = ");
}

TEST_F(TransferPaneTest, TotalsOfFinishedTransfers) {
  TransferStatus first;
  first.m_nTotalTxPackets = 4;
  first.m_nTotalTxBytes = 400;
  first.m_nTotalTxMessages = 1;
  view.AddTxTotals(&first);
  const std::vector<std::string> before = Pane().CategoryLines(2);

  TransferStatus file;
  file.m_nTotalTxFiles = 1;
  view.AddTxTotals(&file);
  const std::vector<std::string> after = Pane().CategoryLines(2);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i == 2) {
      EXPECT_EQ(after[i], "Files sent = 1");
    } else {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  EXPECT_EQ(after[0], "Packets sent = 4");
  EXPECT_EQ(after[3], "Messages sent = 1");

  TransferStatus rx;
  rx.m_nTotalRxFiles = 1;
  rx.m_nTotalRxAborts = 2;
  rx.m_nTotalRxMissing = 3;
  view.AddRxTotals(&rx);
  EXPECT_EQ(Pane().Text(3, 2), "Files received = 1");
  EXPECT_EQ(Pane().Text(3, 4), "Aborts = 2");
  EXPECT_EQ(Pane().Text(3, 6), "Missing Packets = 3");

  // A new document zeroes the totals.
  view.OnInitialUpdate();
  EXPECT_EQ(view.GetTransfer().m_nTotalTxPackets, 0u);
  EXPECT_EQ(view.GetTransfer().m_nTotalRxFiles, 0u);
}

// With no pane in the frame, updates must neither fail nor count: the stored packet number stays
// 0. A null status has to be accepted as well.
TEST_F(TransferPaneTest, NothingWithoutThePane) {
  frame.RemovePane(FramePane::TransferInfo);
  CZerovidView v;
  v.SetMainFrame(&frame);
  const TransferStatus s = TxPacket("a.bin", 10);
  v.UpdateTxTransferPane(&s);
  v.AddTxTotals(&s);
  EXPECT_EQ(v.GetTransfer().m_nTxPackets, 0u);
  v.UpdateTxTransferPane(nullptr);
}

}  // namespace

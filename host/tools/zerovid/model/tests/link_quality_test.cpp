// Link-quality reports, channel sync status and estimation periods.
#include <cmath>

#include "model_test_support.h"

namespace {

struct Report {
  WORD rssi = 10;
  WORD snr = 7;
  WORD errorPackets[8] = {};
  WORD packets[8] = {};
  DWORD errorBits[8] = {};
  DWORD bits[8] = {};
  DWORD period = 1000;
  DWORD onTime = 5000;
  DWORD dataBits = 2000;
  Bytes subBand;  // G3 only: 12 or 24 bytes

  Bytes Data() const {
    Bytes b(112, 0);
    PutWord(b, 0, rssi);
    PutWord(b, 2, snr);
    for (int i = 0; i < 8; ++i) {
      PutWord(b, 4 + 2 * i, errorPackets[i]);
      PutWord(b, 20 + 2 * i, packets[i]);
      PutDword(b, 36 + 4 * i, errorBits[i]);
      PutDword(b, 68 + 4 * i, bits[i]);
    }
    PutDword(b, 100, period);
    PutDword(b, 104, onTime);
    PutDword(b, 108, dataBits);
    b.insert(b.end(), subBand.begin(), subBand.end());
    return b;
  }
};

class LinkQualityTest : public RealPanesViewTest {
 protected:
  void SetUp() override {
    RealPanesViewTest::SetUp();
    MakeDevice(DeviceTypePrimeIec432);
    frame.SetupStatisticsModulations();
  }
  // A report whose packet counts move, so the status chart gets points.
  void Send(Report r) {
    ++m_counter;
    r.packets[7] = static_cast<WORD>(m_counter);
    Deliver(LINK_QUALITY_REPORT, r.Data());
  }
  // Sends n reports of a period; returns the labels they got on the BER bar.
  std::vector<std::string> SendMany(int n, DWORD period) {
    std::vector<std::string> labels;
    Report r;
    r.period = period;
    r.bits[0] = 100;
    r.errorBits[0] = 1;
    for (int i = 0; i < n; ++i) {
      Send(r);
      labels.push_back(frame.Ber().Labels().back());
    }
    return labels;
  }

  int m_counter = 0;
};

INSTANTIATE_TEST_SUITE_P(DoublesAndRealPanes, LinkQualityTest, ::testing::Bool());

TEST_P(LinkQualityTest, ArithmeticPointsAndItems) {
  Report r;
  r.bits[0] = 1000;
  r.errorBits[0] = 10;  // 0.01
  r.bits[1] = 0;        // nothing to rate
  r.bits[2] = 100;
  r.errorBits[2] = 0;   // no errors: log10(0) has no point
  r.bits[3] = 8;
  r.errorBits[3] = 2;   // 0.25
  r.packets[0] = 50;
  r.errorPackets[0] = 5;  // 0.1
  r.packets[4] = 3;
  r.errorPackets[4] = 3;  // 1
  Send(r);

  CRecordingPane& s = frame.Statistics();
  EXPECT_EQ(s.Text(4, 0), "RSSI (dBuV) = 90");
  EXPECT_EQ(s.Text(4, 1), "SNR (dB) = 21");
  EXPECT_EQ(s.Text(5, 0), "Total Error Bits = 12");
  EXPECT_EQ(s.Text(5, 1), "DBPSK = 0.01");
  EXPECT_EQ(s.Text(5, 2), "DQPSK = ");
  EXPECT_EQ(s.Text(5, 3), "D8PSK = 0.");
  EXPECT_EQ(s.Text(5, 4), "DBPSK+FEC = 0.25");
  EXPECT_EQ(s.Text(6, 0), "Total Error Packets = 8");
  EXPECT_EQ(s.Text(6, 1), "DBPSK = 0.1");
  EXPECT_EQ(s.Text(6, 5), "DQPSK+FEC = 1.");
  EXPECT_EQ(s.Text(7, 0), "PHY ontime throughput (bps) = 5000");
  EXPECT_EQ(s.Text(7, 1), "PHY actual data throughput (bps) = 2000.");

  // Status chart: RSSI and SNR.
  ASSERT_EQ(status.Channel(0).size(), 1u);
  EXPECT_FALSE(status.Channel(0)[0].empty);
  EXPECT_EQ(status.Channel(0)[0].value, 90);
  EXPECT_EQ(status.Channel(1)[0].value, 21);
  EXPECT_EQ(status.Channel(0)[0].colour, 0xFFFFFFu);
  EXPECT_EQ(status.m_nRedraws, 1);

  // BER bar: one sample on every channel; a real point only where errors
  // were rated.
  const CRecordingChart& ber = frame.Ber();
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ber.Channel(i).size(), 1u) << i;
  EXPECT_DOUBLE_EQ(ber.Channel(0)[0].value, -2.0);
  EXPECT_TRUE(ber.Channel(1)[0].empty);
  EXPECT_TRUE(ber.Channel(2)[0].empty);
  EXPECT_DOUBLE_EQ(ber.Channel(3)[0].value, std::log10(0.25));
  for (const auto& point : ber.Channel(0)) EXPECT_TRUE(std::isfinite(point.value));
  const CRecordingChart& per = frame.Per();
  EXPECT_DOUBLE_EQ(per.Channel(0)[0].value, -1.0);
  EXPECT_DOUBLE_EQ(per.Channel(4)[0].value, 0.0);
  EXPECT_TRUE(per.Channel(1)[0].empty);
  EXPECT_EQ(view.GetReportsReceived(), 1u);
  EXPECT_EQ(view.GetReportsProcessed(), 1u);

  // Totals run on; a modulation without bits adds nothing.
  r.errorBits[1] = 1000;
  Send(r);
  EXPECT_EQ(s.Text(5, 0), "Total Error Bits = 24");
}

TEST_P(LinkQualityTest, UnchangedPacketCountsGiveEmptyStatusPoints) {
  Report r;
  r.packets[0] = 4;
  Deliver(LINK_QUALITY_REPORT, r.Data());
  Deliver(LINK_QUALITY_REPORT, r.Data());
  CRecordingPane& s = frame.Statistics();
  EXPECT_EQ(s.Text(4, 0), "RSSI (dBuV) = ");
  EXPECT_EQ(s.Text(4, 1), "SNR (dB) = ");
  ASSERT_EQ(status.Channel(0).size(), 2u);
  EXPECT_FALSE(status.Channel(0)[0].empty);
  EXPECT_TRUE(status.Channel(0)[1].empty);
  EXPECT_TRUE(status.Channel(1)[1].empty);
  // The sample's label still reaches the x axis.
  EXPECT_EQ(status.Labels().size(), 2u);
}

TEST_P(LinkQualityTest, ModulationZeroWithoutPointLabelsTheAxis) {
  // Channel 0 gets no point (no bits, or no errors): the label goes to the
  // x axis so labels stay one per sample.
  Report r;
  r.bits[1] = 10;
  r.errorBits[1] = 1;
  Send(r);
  r.bits[0] = 10;
  Send(r);
  EXPECT_EQ(frame.Ber().Labels().size(), 2u);
  EXPECT_EQ(frame.Ber().Channel(0).size(), 2u);
}

TEST_P(LinkQualityTest, TimeLabelsEverySixtyReports) {
  const std::vector<std::string> labels = SendMany(3600, 1000);
  for (int i = 0; i < 3600; ++i) {
    const int n = i + 1;
    if (n % 60 == 0) {
      const int seconds = n;
      char expect[16];
      std::snprintf(expect, sizeof expect, "%02d:%02d", seconds / 3600, (seconds / 60) % 60);
      ASSERT_EQ(labels[i], expect) << n;
    } else {
      ASSERT_EQ(labels[i], "") << n;
    }
  }
  EXPECT_EQ(labels[59], "00:01");
  EXPECT_EQ(labels[3599], "01:00");
}

TEST_P(LinkQualityTest, PeriodChangeLabels) {
  struct Case {
    int before;  // reports at 1000 ms first
    const char* label;
  };
  const Case cases[] = {{30, "*"}, {3, ""}, {59, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    CRecordingFrame f;
    f.m_device.m_nDeviceType = DeviceTypePrimeIec432;
    CRecordingChart chart;
    CZerovidView v;
    v.SetMainFrame(&f);
    v.SetStatusChart(&chart);
    Report r;
    r.bits[0] = 10;
    r.errorBits[0] = 1;
    for (int i = 0; i < c.before; ++i) {
      r.packets[0] = static_cast<WORD>(i + 1);
      const Bytes d = r.Data();
      v.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(d.size()), std::span<const BYTE>(d));
    }
    r.period = 2000;
    const Bytes d = r.Data();
    v.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(d.size()), std::span<const BYTE>(d));
    EXPECT_EQ(f.Ber().Labels().back(), c.label);
    // The elapsed time restarted: 60 reports of 2 s later comes "00:02".
    for (int i = 0; i < 60; ++i) {
      v.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(d.size()), std::span<const BYTE>(d));
    }
    EXPECT_EQ(f.Ber().Labels().back(), "00:02");
  }
}

// Periods below a second (and 0) never divide by zero: time is counted in
// milliseconds, a label still comes every 60 reports, and the actual
// throughput is rated per millisecond of the period.
TEST_P(LinkQualityTest, SubSecondAndZeroPeriods) {
  // The first report changes the period (1000 to 250 ms) and restarts the
  // time; 60 reports later, 15 s have passed.
  const std::vector<std::string> fast = SendMany(120, 250);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(fast[i], i == 60 ? "00:00" : "") << i;
  Report r;
  r.period = 500;
  r.dataBits = 1000;
  Send(r);
  EXPECT_EQ(frame.Statistics().Value(7, 1), "2000.");

  r.period = 0;
  for (int i = 0; i < 70; ++i) Send(r);
  EXPECT_EQ(frame.Statistics().Value(7, 1), "0");
  EXPECT_EQ(view.GetReportsProcessed(), 191u);
}

TEST_P(LinkQualityTest, BadLengthsAndUnknownDevice) {
  Report r;
  Bytes data = r.Data();
  data.resize(110);
  Deliver(LINK_QUALITY_REPORT, data);
  ASSERT_EQ(frame.m_boxes.size(), 1u);
  EXPECT_EQ(frame.m_boxes[0].text, "Bad Link Quality Report message");
  EXPECT_EQ(frame.m_boxes[0].caption, "Bad Link Quality Report Message");
  EXPECT_EQ(view.GetReportsReceived(), 0u);
  EXPECT_EQ(frame.Statistics().Value(4, 0), "");

  // Before the device type is known reports are dropped without a word.
  CRecordingFrame f;
  CZerovidView v;
  v.SetMainFrame(&f);
  data = r.Data();
  v.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(data.size()), std::span<const BYTE>(data));
  data.resize(20);
  v.OnDevicePacket(LINK_QUALITY_REPORT, 0, static_cast<SHORT>(data.size()), std::span<const BYTE>(data));
  EXPECT_TRUE(f.m_boxes.empty());
  EXPECT_EQ(v.GetReportsReceived(), 0u);
}

TEST_P(LinkQualityTest, SubBandSnr) {
  Report r;
  for (int i = 0; i < 24; ++i) r.subBand.push_back(static_cast<BYTE>(i));
  // A PRIME device leaves the item alone.
  Send(r);
  EXPECT_EQ(frame.Statistics().Value(4, 2), "");

  MakeDevice(DeviceTypeG3);
  Send(r);
  EXPECT_EQ(frame.Statistics().Value(4, 2),
            "0 3 6 9 12 15 18 21 24 27 30 33 36 39 42 45 48 51 54 57 60 63 66 69");
  r.subBand.resize(12);
  Send(r);
  EXPECT_EQ(frame.Statistics().Value(4, 2), "0 6 12 18 24 30");
  // A base report from a G3 device leaves it as it is.
  r.subBand.clear();
  Send(r);
  EXPECT_EQ(frame.Statistics().Value(4, 2), "0 6 12 18 24 30");
}

TEST_P(LinkQualityTest, BarsFollowTheStatusChartSampleIndex) {
  Report r;
  Send(r);
  Send(r);
  Send(r);
  EXPECT_EQ(status.GetSampleIndex(), 3);
  EXPECT_EQ(frame.Ber().GetSampleIndex(), 3);
  EXPECT_EQ(frame.Per().GetSampleIndex(), 3);
}

TEST_P(LinkQualityTest, ChannelSyncStatus) {
  Bytes data;
  for (int i = 0; i < 5; ++i) PutDword(data, 4 * i, 1000u * (i + 1));
  PutDword(data, 16, 0xFFFFFFFFu);
  Deliver(CHANNEL_SYNC_STATUS, data);
  CRecordingPane& s = frame.Statistics();
  EXPECT_EQ(s.Text(1, 1), "Time since last packet = 1000");
  EXPECT_EQ(s.Text(1, 2), "Time since switched on = 2000");
  EXPECT_EQ(s.Text(1, 3), "Number of packets detected, since switched on = 3000");
  EXPECT_EQ(s.Text(1, 4), "Number of header CRC failures = 4000");
  EXPECT_EQ(s.Text(1, 5), "Number of PHY TX packets = 4294967295");
  EXPECT_EQ(view.GetChannelSyncMessages(), 1u);
  // A short one shows the counters that arrived.
  data.resize(6);
  PutDword(data, 0, 7);
  Deliver(CHANNEL_SYNC_STATUS, data);
  EXPECT_EQ(s.Value(1, 1), "7");
  EXPECT_EQ(s.Value(1, 2), "2000");
}

TEST_P(LinkQualityTest, EstimationPeriods) {
  Deliver(ESTIMATION_PERIODS, Bytes{0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00});
  EXPECT_EQ(frame.m_device.m_astrEstimationPeriods[0], "20");
  EXPECT_EQ(frame.m_device.m_astrEstimationPeriods[1], "30");
  EXPECT_EQ(frame.m_device.m_astrEstimationPeriods[2], "10");
  EXPECT_EQ(view.GetEstimationPeriod(0), 20.0);
  EXPECT_EQ(view.GetEstimationPeriod(2), 10.0);
  // Short: only what arrived.
  Deliver(ESTIMATION_PERIODS, Bytes{0x00, 0x05, 0x00, 0x06});
  EXPECT_EQ(frame.m_device.m_astrEstimationPeriods[0], "20");
  EXPECT_EQ(frame.m_device.m_astrEstimationPeriods[2], "5");
}

}  // namespace

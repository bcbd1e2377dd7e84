// The .dlq document: what Save writes, New clears and Open brings back, and
// a damaged file that fails to open without leaving charts half replaced.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include <fstream>
#include <iterator>

#include "app/ZerovidDoc.h"
#include "charts/ChartEx.h"

namespace {

// The frame's side of the document: four charts, and a count of resets.
class CChartFrame : public CWnd, public IDocumentFrame {
 public:
  void ResetPanes() override {
    ++m_nResets;
    for (CChartEx& c : m_charts) c.ResetChannels(-1, TRUE);
  }
  void SetupStatisticsModulations() override {}
  void SetupChartLegends() override {}
  // The one list serves both saving and loading, so its order must not change: m_charts[3] goes
  // fifth, after the null entry.
  void SerializeCharts(CArchive& ar) override {
    SerializeParts(ar, {&m_charts[0], &m_charts[1], &m_charts[2], nullptr, &m_charts[3]});
  }
  CChartEx m_charts[4];
  int m_nResets = 0;
};

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error, so callers check the size or
  // contents.
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  // The temporary stream truncates any earlier file and closes at the end of this statement, so
  // the bytes are on disk before the caller opens the path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// Sums the flag arrays over the 13 channels, so empty points count too: after Fill a chart has 5
// on channel 0 and 5 on channel 1, giving 10.
int Points(CChartEx& chart) {
  int n = 0;
  for (int c = 0; c < 13; ++c) n += static_cast<int>(chart.GetFlags(c).GetSize());
  return n;
}

class Document : public ::testing::Test {
 protected:
  void SetUp() override { m_app.m_pMainWnd = &m_frame; }
  // Members are destroyed in reverse order, m_frame before m_app, so the pointer is cleared while
  // the frame still exists.
  void TearDown() override { m_app.m_pMainWnd = nullptr; }
  void Fill() {
    for (int chart = 0; chart < 4; ++chart) {
      for (int i = 0; i < 5; ++i) {
        m_frame.m_charts[chart].SetSampleIndex(i);
        // The values shift by chart, -1 to -5 in the first and -4 to -8 in the last, so no two
        // charts hold the same data.
        m_frame.m_charts[chart].AddPoint(-1.0 - i - chart, 0, "12:00", RGB(1, 2, 3));
        m_frame.m_charts[chart].AddEmptyPoint(1);
      }
    }
  }
  CWinApp m_app{"Zerovid"};
  CChartFrame m_frame;
  CZerovidDoc m_doc;
  nv::test::TempDir m_tmp;
  nv::test::ScriptedMessageBoxes m_boxes;
};

}  // namespace

TEST_F(Document, SaveRightAfterStartHoldsFourEmptyChartsAndReloads) {
  const std::string path = m_tmp / "empty.dlq";
  ASSERT_TRUE(m_doc.OnSaveDocument(path.c_str()));
  const std::vector<BYTE> bytes = ReadAll(path);
  // Each archive: the count 13, then 13 times four empty arrays, then no labels.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 13);
  ASSERT_TRUE(m_doc.OnOpenDocument(path.c_str()));
  for (CChartEx& c : m_frame.m_charts) EXPECT_EQ(Points(c), 0);
  EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Document, PointsSurviveSaveNewAndOpen) {
  Fill();
  const std::string path = m_tmp / "points.dlq";
  ASSERT_TRUE(m_doc.OnSaveDocument(path.c_str()));
  ASSERT_TRUE(m_doc.OnNewDocument());
  for (CChartEx& c : m_frame.m_charts) EXPECT_EQ(Points(c), 0);
  // Taken after New, so the check below counts only the reset made by Open.
  const int resets = m_frame.m_nResets;
  ASSERT_TRUE(m_doc.OnOpenDocument(path.c_str()));
  EXPECT_EQ(m_frame.m_nResets, resets + 1);
  for (CChartEx& c : m_frame.m_charts) EXPECT_EQ(Points(c), 10);
  EXPECT_FALSE(m_doc.IsModified());
  // Saved again, the file is the same.
  const std::string again = m_tmp / "again.dlq";
  ASSERT_TRUE(m_doc.OnSaveDocument(again.c_str()));
  EXPECT_EQ(ReadAll(again), ReadAll(path));
}

TEST_F(Document, ADamagedFileFailsAndLeavesNoChartHalfReplaced) {
  Fill();
  const std::string good = m_tmp / "good.dlq";
  ASSERT_TRUE(m_doc.OnSaveDocument(good.c_str()));
  const std::vector<BYTE> bytes = ReadAll(good);
  const std::string bad = m_tmp / "bad.dlq";

  std::vector<std::vector<BYTE>> damaged;
  // Every proper prefix, from zero bytes to one byte short of the whole file.
  for (size_t cut = 0; cut < bytes.size(); ++cut) damaged.emplace_back(bytes.begin(), bytes.begin() + cut);
  // A fourteenth channel in the last chart's archive.
  std::vector<BYTE> fourteen = bytes;
  // The search starts at the final quarter: 402 bytes would give 402 - 100 = 302.
  const size_t last = bytes.size() - (bytes.size() / 4);
  for (size_t at = last; at + 4 <= bytes.size(); ++at) {
    if (fourteen[at] == 13 && fourteen[at + 1] == 0 && fourteen[at + 2] == 0 && fourteen[at + 3] == 0) {
      fourteen[at] = 14;
      break;
    }
  }
  // Fails if no little-endian 13 was found to alter.
  ASSERT_NE(fourteen, bytes);
  damaged.push_back(fourteen);

  for (const std::vector<BYTE>& file : damaged) {
    SCOPED_TRACE(file.size());
    // Refills the charts each round; otherwise they would still be empty from the previous failure
    // and the zero counts below would prove nothing.
    ASSERT_TRUE(m_doc.OnOpenDocument(good.c_str()));
    WriteAll(bad, file);
    const size_t boxes = m_boxes.Count();
    EXPECT_FALSE(m_doc.OnOpenDocument(bad.c_str()));
    EXPECT_EQ(m_boxes.Count(), boxes + 1);
    for (CChartEx& c : m_frame.m_charts) ASSERT_EQ(Points(c), 0);
  }
}

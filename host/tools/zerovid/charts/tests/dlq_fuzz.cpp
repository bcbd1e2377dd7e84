// Fuzz entry for Zerovid's .dlq documents: four chart archives back to back,
// the packet error, bit error and power charts and the view's status chart,
// each read by its own chart in turn as the document reads them. Whatever
// the bytes, a chart whose archive is refused keeps what it showed (the
// ones read before it have their new data); every chart still draws; and
// a document read in full writes and reads back to the same bytes.
//
// The charts draw on one memory DC made once per process: making a bitmap
// for every chart of every input cost more than the drawing.
#include <mfc.h>
#include <win/displaytest.h>
#include <win/gdisurface.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "charts/ChartEx.h"
#include "charts/MyChart.h"
#include "fuzz_check.h"
#include "fuzz_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 32-bit bitmap in a memory DC. Every drawing starts from the DC as it
// was made: what a chart leaves selected or set in it is undone after it.
class Canvas {
 public:
  Canvas() {
    uint32_t* bits = nullptr;
    bitmap_ = NvGdiCreateDib32(kWidth, kHeight, &bits);
    NV_FUZZ_CHECK(bitmap_ != nullptr);
    dc_.Attach(::CreateCompatibleDC(nullptr));
    ::SelectObject(dc_.GetSafeHdc(), bitmap_);
  }
  template <class Chart>
  void Draw(Chart& chart) {
    const int saved = dc_.SaveDC();
    NV_FUZZ_CHECK(saved != 0);
    chart.DrawChart(dc_, CRect(0, 0, kWidth, kHeight));
    NV_FUZZ_CHECK(dc_.RestoreDC(saved));
  }

 private:
  static constexpr int kWidth = 360, kHeight = 240;
  HBITMAP bitmap_ = nullptr;
  CDC dc_;
};

Canvas& TheCanvas() {
  static Canvas* canvas = new Canvas;
  return *canvas;
}

template <class Base>
class Drawn : public Base {
 public:
  void Draw() { TheCanvas().Draw(*this); }
};

struct Charts {
  Charts() {
    for (auto& chart : bars) {
      chart = std::make_unique<Drawn<CChartEx>>();
      chart->SetValueRange(0.0, 100.0);
      chart->SetMaxPoints(120);
    }
    bars[2]->SetLegend(FALSE, TRUE);
    status.SetChartType(CKitChartCtrl::TypeLine, FALSE);
    status.SetValueRange(-20, 100);
    status.SetMaxPoints(370);
    status.SetValueFormat("%.f dB");
    for (int i = 0; i < 30; ++i) {
      bars[0]->AddPoint(i * 3.0, 0, "t", RGB(255, 0, 0));
      status.AddPoint(i - 10.0, 1, "s", RGB(0, 0, 255));
      if (i % 7 == 0) status.MarkLastPointUp(1);
    }
  }
  CObject* Part(int i) { return i < 3 ? static_cast<CObject*>(bars[i].get()) : &status; }
  void DrawAll() {
    for (auto& chart : bars) chart->Draw();
    status.Draw();
  }
  std::unique_ptr<Drawn<CChartEx>> bars[3];
  Drawn<CMyChart> status;
};

Bytes Stored(CObject& part) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    part.Serialize(ar);
    ar.Close();
  }
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

Bytes StoredDocument(Charts& charts) {
  Bytes out;
  for (int i = 0; i < 4; ++i) {
    const Bytes part = Stored(*charts.Part(i));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Reads the document; the index of the part that refused its archive, or -1.
int Load(Charts& charts, const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  for (int i = 0; i < 4; ++i) {
    const Bytes before = Stored(*charts.Part(i));
    try {
      charts.Part(i)->Serialize(ar);
    } catch (CException* e) {
      e->Delete();
      NV_FUZZ_CHECK(Stored(*charts.Part(i)) == before);
      return i;
    }
  }
  return -1;
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool headless = nv::test::UseHeadless(800, 600);
  NV_FUZZ_CHECK(headless);
  Charts charts;
  const int refused = Load(charts, data, size);
  charts.DrawAll();
  if (refused >= 0) return 0;
  const Bytes saved = StoredDocument(charts);
  Charts again;
  NV_FUZZ_CHECK(Load(again, saved.data(), saved.size()) == -1);
  NV_FUZZ_CHECK(StoredDocument(again) == saved);
  return 0;
}

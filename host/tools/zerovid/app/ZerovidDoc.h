// Zerovid's document. It holds nothing itself: a .dlq file is the chart
// data of the main frame's three chart panes and the view's status chart,
// one chart archive each, back to back, and the frame reads and writes them.
// A new document or an opened file first empties every pane and chart and
// rebuilds them for the connected device.
#pragma once

#include <mfc.h>

#include <initializer_list>

// What the document asks of the main frame.
class IDocumentFrame {
 public:
  virtual ~IDocumentFrame() = default;
  // Empties the charts (keeping their scale, names and pens) and rebuilds
  // the panes' skeletons.
  virtual void ResetPanes() = 0;
  virtual void SetupStatisticsModulations() = 0;
  virtual void SetupChartLegends() = 0;
  // The PER, BER and Power charts, then the view's status chart.
  virtual void SerializeCharts(CArchive& ar) = 0;
};

// Each part's archive in turn (null parts are skipped).
void SerializeParts(CArchive& ar, std::initializer_list<CObject*> parts);

class CZerovidDoc : public CDocument {
  DECLARE_DYNCREATE(CZerovidDoc)
 public:
  CZerovidDoc();
  ~CZerovidDoc() override;

  BOOL OnNewDocument() override;
  // Also after a load that failed part-way (the class library empties the
  // document again), so no chart is left holding the file's data while the
  // others do not.
  void DeleteContents() override;
  void Serialize(CArchive& ar) override;

 private:
  // The application's main window as the document's frame; null before it
  // exists (the first document of start-up) or when it is no such frame.
  static IDocumentFrame* Frame();
};

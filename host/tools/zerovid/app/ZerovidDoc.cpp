/*
 * Passes clearing and serializing on to the main frame, looked up afresh at each call; without one
 * the chart work is skipped.
 */
#include "app/ZerovidDoc.h"

IMPLEMENT_DYNCREATE(CZerovidDoc, CDocument)

void SerializeParts(CArchive& ar, std::initializer_list<CObject*> parts) {
  for (CObject* part : parts) {
    if (part) part->Serialize(ar);
  }
}

CZerovidDoc::CZerovidDoc() = default;
CZerovidDoc::~CZerovidDoc() = default;

IDocumentFrame* CZerovidDoc::Frame() {
  return dynamic_cast<IDocumentFrame*>(AfxGetMainWnd());
}

BOOL CZerovidDoc::OnNewDocument() {
  // The base class calls DeleteContents, so a new document resets the charts without further code
  // here.
  return CDocument::OnNewDocument();
}

void CZerovidDoc::DeleteContents() {
  if (IDocumentFrame* frame = Frame()) {
    frame->ResetPanes();
    frame->SetupStatisticsModulations();
    frame->SetupChartLegends();
  }
  CDocument::DeleteContents();
}

void CZerovidDoc::Serialize(CArchive& ar) {
  if (IDocumentFrame* frame = Frame()) frame->SerializeCharts(ar);
}

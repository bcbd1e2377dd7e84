// A chart with its font set directly and its y labels recorded, for tests
// that draw on a memory DC without a window.
#pragma once

#include <mfc.h>

#include <string>
#include <utility>
#include <vector>

#include "kittesting.h"

namespace charts_test {

template <class Base>
class Probe : public Base {
 public:
  using Base::DrawChart;
  void UseFont(HFONT hFont) { this->m_hFont = hFont; }
  // The border a window with WS_BORDER gives the chart.
  void UseBorder(int nBorder) { this->m_nBorder = nBorder; }
  // Every y label the chart formatted, bottom up: a chart formats a label
  // once and keeps it for the following paints, so these are the labels of
  // the first paint (and of later ones that needed new labels).
  std::vector<std::pair<double, std::string>> labels;
  const std::vector<std::pair<double, std::string>>& Labels() const { return labels; }

 protected:
  void FormatAxisLabel(double dValue, CString& strText) override {
    Base::FormatAxisLabel(dValue, strText);
    labels.emplace_back(dValue, std::string(strText));
  }
};

// The text height of a font as the chart reads it.
inline int TextHeightOf(HFONT hFont) {
  kit::MemDC dc(4, 4);
  HGDIOBJ old = ::SelectObject(dc.hdc(), hFont);
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc.hdc(), &tm);
  ::SelectObject(dc.hdc(), old);
  return tm.tmHeight;
}

inline int TextWidthOf(HFONT hFont, const char* text) {
  kit::MemDC dc(4, 4);
  HGDIOBJ old = ::SelectObject(dc.hdc(), hFont);
  SIZE size{};
  ::GetTextExtentPoint32(dc.hdc(), text, static_cast<int>(std::strlen(text)), &size);
  ::SelectObject(dc.hdc(), old);
  return size.cx;
}

inline HFONT GuiFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

// The LineTo calls of a recording as (x1, y1, x2, y2).
inline std::vector<std::vector<long>> Lines(const NvGdiRecorder& recorder) {
  std::vector<std::vector<long>> lines;
  for (const NvGdiCall& c : recorder.calls())
    if (c.op == "LineTo") lines.push_back(c.args);
  return lines;
}

}  // namespace charts_test

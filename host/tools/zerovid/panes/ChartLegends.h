// The channels of the frame's error-rate charts for a device type, and the
// reset of its panes and charts when a new document starts. The frame calls
// these and then shows and redraws what they changed.
#pragma once

#include <win/types.h>

class CChartBar;
class CChartEx;
class IInformationPane;

// One channel per modulation of the device type, in the modulation colours
// with the given pen: packet error rate from 10^-6, bit error rate from
// 10^-8, both labelled as powers of ten. Channels beyond the modulations
// keep their settings; nothing changes while no device type is known.
void SetupChartLegends(CChartBar& per, CChartBar& ber, WORD deviceType, int nPenWidth, int nPenStyle);

// The frame's panes and charts; null members are skipped.
struct FramePanes {
  IInformationPane* statistics = nullptr;
  IInformationPane* elementaryStream = nullptr;
  IInformationPane* channelInfo = nullptr;
  IInformationPane* networkInfo = nullptr;
  IInformationPane* transferInfo = nullptr;
  IInformationPane* phyPib = nullptr;
  IInformationPane* macPib = nullptr;
  IInformationPane* systemInfo = nullptr;
  IInformationPane* pidMapping = nullptr;
  CChartBar* per = nullptr;
  CChartBar* ber = nullptr;
  CChartBar* power = nullptr;
  // The view's status chart.
  CChartEx* status = nullptr;
};

// Empties every chart with its scale, names and pens kept, and rebuilds the
// headings of every pane (the Statistics modulations go until they are
// added again).
void ResetPanes(const FramePanes& panes, WORD deviceType);

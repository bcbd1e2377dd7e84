/*
 * Sets up the packet and bit error-rate charts from the device type's modulation list, and empties
 * the frame's panes and charts for a new start. Both charts pass through one helper and differ
 * only in their lower bound and in whether marked names are skipped. The reset does not set up
 * legends again, so names and pens last until the next setup call.
 */
#include "panes/ChartLegends.h"

#include <string>
#include <vector>

#include "charts/ChartBar.h"
#include "model/DeviceState.h"
#include "model/PaneHeadings.h"

namespace {

void SetupChart(CChartBar& bar, double dMin, WORD deviceType, int nPenWidth, int nPenStyle, bool bSkipMarked) {
  bar.SetValueRange(dMin, 0.0);
  CChartEx& chart = *bar.GetChart();
  chart.SetLogScale(TRUE);
  const std::vector<std::string> names = GetModulationNames(deviceType);
  // The shorter list ends the loop, so extra names cannot read past the colour table. Three names
  // set channels 0 to 2 and leave channel 3 onwards alone.
  for (size_t i = 0; i < names.size() && i < std::size(kModulationColours); ++i) {
    // A channel whose name is marked with a leading "-" is left alone.
    if (bSkipMarked && names[i].starts_with("-")) continue;
    const int channel = static_cast<int>(i);
    chart.SetSeriesLine(channel, kModulationColours[i], nPenWidth, nPenStyle);
    chart.SetSeriesName(channel, names[i].c_str());
  }
}

}  // namespace

void SetupChartLegends(CChartBar& per, CChartBar& ber, WORD deviceType, int nPenWidth, int nPenStyle) {
  if (deviceType == DeviceTypeUnknown) return;
  SetupChart(per, -6.0, deviceType, nPenWidth, nPenStyle, false);
  SetupChart(ber, -8.0, deviceType, nPenWidth, nPenStyle, true);
  per.Redraw();
  ber.Redraw();
}

void ResetPanes(const FramePanes& p, WORD deviceType) {
  for (CChartBar* bar : {p.per, p.ber, p.power})
    if (bar != nullptr) bar->ResetChannels(-1, TRUE);
  if (p.statistics) BuildStatisticsHeadings(*p.statistics);
  if (p.elementaryStream) BuildElementaryStreamHeadings(*p.elementaryStream);
  if (p.channelInfo) BuildChannelInfoHeadings(*p.channelInfo);
  if (p.networkInfo) BuildNetworkInfoHeadings(*p.networkInfo);
  if (p.transferInfo) BuildTransferHeadings(*p.transferInfo);
  if (p.phyPib) BuildPhyPibHeadings(*p.phyPib);
  if (p.macPib) BuildMacPibHeadings(*p.macPib, deviceType);
  if (p.systemInfo) BuildSystemInfoHeadings(*p.systemInfo, deviceType);
  if (p.pidMapping) BuildPidMappingHeadings(*p.pidMapping);
  if (p.status != nullptr) p.status->ResetChannels(-1, TRUE);
}

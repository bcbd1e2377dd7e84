// The headings of the frame's information panes: the numbered categories
// and items every pane starts from, whose values the receive code fills in
// later by number (the numbers, gaps included, are the contract with those
// writers), and the modulations each device type reports on.
//
// Each builder empties the pane, adds its categories and items with empty
// values and opens every line.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

class IInformationPane;

void BuildStatisticsHeadings(IInformationPane& pane);
void BuildElementaryStreamHeadings(IInformationPane& pane);
void BuildChannelInfoHeadings(IInformationPane& pane);
void BuildNetworkInfoHeadings(IInformationPane& pane);
void BuildPidMappingHeadings(IInformationPane& pane);
void BuildTransferHeadings(IInformationPane& pane);
void BuildPhyPibHeadings(IInformationPane& pane);
// A G3 device's lines come from its attribute table, in the table's order;
// every other type (and an unknown one) has the fixed PRIME lists.
void BuildMacPibHeadings(IInformationPane& pane, WORD deviceType);
// The G3 configuration category has items for a G3 device only.
void BuildSystemInfoHeadings(IInformationPane& pane, WORD deviceType);
void BuildDataHeadings(IInformationPane& pane);

// The modulations of a device type, in channel order: three for G3, eight
// for the others.
std::vector<std::string> GetModulationNames(WORD deviceType);
// Channel colours of the error-rate charts, channels 0 to 7.
extern const COLORREF kModulationColours[8];

// Adds the modulation items 1.. of the BER (5) and PER (6) categories of
// the Statistics pane; nothing while no device type is known.
void AddStatisticsModulations(IInformationPane& pane, WORD deviceType);

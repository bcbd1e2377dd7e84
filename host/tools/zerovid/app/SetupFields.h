// Which settings the set-up dialogs edit: for each dialog one table of the
// values it shares with the settings that hold them. The frame copies the
// table's values into the dialog's logic before the dialog opens and, on OK,
// back: the same rows both ways, so a value cannot go in without coming out.
#pragma once

#include <span>

#include "app/AppSettings.h"
#include "app/SetupDialogs.h"
#include "model/DeviceState.h"

// One value a settings record (Source) and a dialog's logic share.
template <class Source, class Logic>
struct SetupField {
  void (*toLogic)(const Source& source, Logic& logic);
  void (*fromLogic)(const Logic& logic, Source& source);
};

// The rows of one table: Field<&Source::m_x, &Logic::m_y>() copies between
// the two members, converting to each side's type.
template <class Source, class Logic>
struct SetupFields {
  using Row = SetupField<Source, Logic>;

  template <auto SourceMember, auto LogicMember>
  static constexpr Row Field() {
    return {[](const Source& s, Logic& l) { l.*LogicMember = static_cast<Type<LogicMember>>(s.*SourceMember); },
            [](const Logic& l, Source& s) { s.*SourceMember = static_cast<Type<SourceMember>>(l.*LogicMember); }};
  }

  static void ToLogic(std::span<const Row> rows, const Source& source, Logic& logic) {
    for (const Row& row : rows) row.toLogic(source, logic);
  }
  static void FromLogic(std::span<const Row> rows, const Logic& logic, Source& source) {
    for (const Row& row : rows) row.fromLogic(logic, source);
  }

 private:
  template <class T>
  struct MemberType;
  template <class Class, class Value>
  struct MemberType<Value Class::*> {
    using type = Value;
  };
  template <auto Member>
  using Type = typename MemberType<decltype(Member)>::type;
};

using ControlSetupFields = SetupFields<ControlSetupValues, CControlSetupLogic>;
using ElementaryStreamFields = SetupFields<ZerovidSettings, CElementaryStreamLogic>;
using ChannelInfoFields = SetupFields<ZerovidSettings, CChannelInfoLogic>;
using NetworkInfoFields = SetupFields<ZerovidSettings, CNetworkInfoLogic>;
using SidbInfoFields = SetupFields<ZerovidSettings, CSidbInfoLogic>;

// Control Setup: the report set-up the device was last told. (The run mode
// goes in as well, but only to be shown.)
inline constexpr ControlSetupFields::Row kControlSetupFields[] = {
    ControlSetupFields::Field<&ControlSetupValues::m_bLinkQualityReport, &CControlSetupLogic::m_bLinkQualityReport>(),
    ControlSetupFields::Field<&ControlSetupValues::m_bMacStatistics, &CControlSetupLogic::m_bMacStatistics>(),
    ControlSetupFields::Field<&ControlSetupValues::m_bSyncParameter, &CControlSetupLogic::m_bSyncParameter>(),
    ControlSetupFields::Field<&ControlSetupValues::m_nReportOutputPeriod,
                              &CControlSetupLogic::m_nReportOutputPeriod>(),
};

inline constexpr ElementaryStreamFields::Row kElementaryStreamFields[] = {
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssPid, &CElementaryStreamLogic::m_dwPid>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssActiveEs, &CElementaryStreamLogic::m_bActiveEs>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssActiveIp, &CElementaryStreamLogic::m_bActiveIp>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssRealTimeParameters,
                                  &CElementaryStreamLogic::m_bRealTimeParameters>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssEsStatistics, &CElementaryStreamLogic::m_bEsStatistics>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_nEssUpdatePeriod, &CElementaryStreamLogic::m_nUpdatePeriod>(),
    ElementaryStreamFields::Field<&ZerovidSettings::m_bEssAutoRefresh, &CElementaryStreamLogic::m_bAutoUpdate>(),
};

inline constexpr ChannelInfoFields::Row kChannelInfoFields[] = {
    ChannelInfoFields::Field<&ZerovidSettings::m_nCisTsNetworkId, &CChannelInfoLogic::m_dwTsNetworkId>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_nCisLevelId, &CChannelInfoLogic::m_dwLevelId>(),
    // Only the low 8 bits of the stored level reach the dialog.
    ChannelInfoFields::Field<&ZerovidSettings::m_nCisLevel, &CChannelInfoLogic::m_nLevel>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_bCisChannelParams, &CChannelInfoLogic::m_bChannelParams>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_bCisMpeParams, &CChannelInfoLogic::m_bMpeParams>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_bCisCellFrequencyList, &CChannelInfoLogic::m_bCellFrequencyList>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_nCisUpdatePeriod, &CChannelInfoLogic::m_nUpdatePeriod>(),
    ChannelInfoFields::Field<&ZerovidSettings::m_bCisAutoRefresh, &CChannelInfoLogic::m_bAutoUpdate>(),
};

inline constexpr NetworkInfoFields::Row kNetworkInfoFields[] = {
    NetworkInfoFields::Field<&ZerovidSettings::m_bNisNetworkInfo, &CNetworkInfoLogic::m_bNetworkInfo>(),
    NetworkInfoFields::Field<&ZerovidSettings::m_bNisPlatformInfo, &CNetworkInfoLogic::m_bPlatformInfo>(),
    NetworkInfoFields::Field<&ZerovidSettings::m_nNisUpdatePeriod, &CNetworkInfoLogic::m_nUpdatePeriod>(),
    NetworkInfoFields::Field<&ZerovidSettings::m_bNisAutoRefresh, &CNetworkInfoLogic::m_bAutoUpdate>(),
};

inline constexpr SidbInfoFields::Row kSidbInfoFields[] = {
    SidbInfoFields::Field<&ZerovidSettings::m_strSisIpAddress, &CSidbInfoLogic::m_strIpAddress>(),
    SidbInfoFields::Field<&ZerovidSettings::m_bSisIpRelatedMpeParams, &CSidbInfoLogic::m_bIpRelatedMpeParams>(),
    SidbInfoFields::Field<&ZerovidSettings::m_bSisVersionInfo, &CSidbInfoLogic::m_bVersionInfo>(),
    SidbInfoFields::Field<&ZerovidSettings::m_bSisServiceInformationDatabase,
                          &CSidbInfoLogic::m_bServiceInformationDatabase>(),
    SidbInfoFields::Field<&ZerovidSettings::m_nSisUpdatePeriod, &CSidbInfoLogic::m_nUpdatePeriod>(),
    SidbInfoFields::Field<&ZerovidSettings::m_bSisAutoRefresh, &CSidbInfoLogic::m_bAutoUpdate>(),
};

/*
 * Moves the settings between ZerovidSettings and the application's profile, and drops the saved
 * window layout when the product version changes. Load and Save walk the same table and pick the
 * profile call by which member pointer an entry has set. ResetLayoutOnVersionChange works apart
 * from the table and keeps its own "Version" value in the same section.
 */
#include "app/AppSettings.h"

#include <win32.h>

namespace {

// One table drives reading and writing, so the two never disagree on a
// name or an order. Exactly one member pointer of an entry is set.
struct Entry {
  const char* name;
  WORD ZerovidSettings::*word = nullptr;
  BYTE ZerovidSettings::*byte = nullptr;
  int ZerovidSettings::*integer = nullptr;
  std::string ZerovidSettings::*text = nullptr;
};

// A member without an entry here is neither loaded nor saved, such as the auto refresh flags,
// m_nCisLevel and m_nCisLevelId. BOOL members use the integer pointer because BOOL is an int.
// Renaming an entry loses the value a user has stored under the old name.
const Entry kEntries[] = {
    {.name = "PEREstimationPeriod", .word = &ZerovidSettings::m_nPerEstimationPeriod},
    {.name = "PreViterbiSetupPeriod", .word = &ZerovidSettings::m_nPreViterbiSetupPeriod},
    {.name = "VBerEstimationPeriod", .word = &ZerovidSettings::m_nVberEstimationPeriod},
    {.name = "ReportPeriod", .word = &ZerovidSettings::m_nReportPeriod},
    {.name = "DataPattern", .text = &ZerovidSettings::m_strDataPattern},
    {.name = "DataPatternByte", .byte = &ZerovidSettings::m_nDataPatternByte},
    {.name = "ESS PID", .integer = &ZerovidSettings::m_nEssPid},
    {.name = "ESS ActiveES", .integer = &ZerovidSettings::m_nEssActiveEs},
    {.name = "ESS ActiveIP", .integer = &ZerovidSettings::m_nEssActiveIp},
    {.name = "ESS RealTimeParameters", .integer = &ZerovidSettings::m_nEssRealTimeParameters},
    {.name = "ESS ESStatistics", .integer = &ZerovidSettings::m_nEssEsStatistics},
    {.name = "ESS UpdatePeriod", .integer = &ZerovidSettings::m_nEssUpdatePeriod},
    {.name = "CIS TSNetworkID", .integer = &ZerovidSettings::m_nCisTsNetworkId},
    {.name = "CIS ChannelParams", .integer = &ZerovidSettings::m_bCisChannelParams},
    {.name = "CIS MPEParams", .integer = &ZerovidSettings::m_bCisMpeParams},
    {.name = "CIS CellFrequencyList", .integer = &ZerovidSettings::m_bCisCellFrequencyList},
    {.name = "CIS UpdatePeriod", .integer = &ZerovidSettings::m_nCisUpdatePeriod},
    {.name = "NIS NetworkInfo", .integer = &ZerovidSettings::m_bNisNetworkInfo},
    {.name = "NIS PlatformInfo", .integer = &ZerovidSettings::m_bNisPlatformInfo},
    {.name = "NIS UpdatePeriod", .integer = &ZerovidSettings::m_nNisUpdatePeriod},
    {.name = "SIS IPAddress", .text = &ZerovidSettings::m_strSisIpAddress},
    {.name = "SIS IPRelatedMPEParams", .integer = &ZerovidSettings::m_bSisIpRelatedMpeParams},
    {.name = "SIS VersionInfo", .integer = &ZerovidSettings::m_bSisVersionInfo},
    {.name = "SIS ServiceInformationDatabase", .integer = &ZerovidSettings::m_bSisServiceInformationDatabase},
    {.name = "SIS UpdatePeriod", .integer = &ZerovidSettings::m_nSisUpdatePeriod},
    {.name = "TDS TableID", .integer = &ZerovidSettings::m_nTdsTableId},
};

}  // namespace

void ZerovidSettings::Load(CWinApp& app) {
  for (const Entry& e : kEntries) {
    if (e.word) {
      // The cast keeps the low 16 bits of the stored number: 65546 (0x1000A) would load as 10.
      this->*e.word = static_cast<WORD>(app.GetProfileInt(kGeneralSection, e.name, this->*e.word));
    } else if (e.byte) {
      // The table has a single byte entry, so the pen is read once per Load. Without a byte entry
      // it would not be read at all.
      this->*e.byte = static_cast<BYTE>(app.GetProfileInt(kGeneralSection, e.name, this->*e.byte));
      // The pen is read after the data pattern, with its own defaults.
      m_nPenWidth = static_cast<int>(app.GetProfileInt(kGeneralSection, "PenWidth", 2));
      m_nPenStyle = static_cast<int>(app.GetProfileInt(kGeneralSection, "PenStyle", 0));
    } else if (e.integer) {
      this->*e.integer = static_cast<int>(app.GetProfileInt(kGeneralSection, e.name, this->*e.integer));
    } else {
      // Reached when no other pointer is set. A new kind of member needs its own branch before
      // this one, or a null text pointer would be used.
      this->*e.text = static_cast<LPCSTR>(app.GetProfileString(kGeneralSection, e.name, (this->*e.text).c_str()));
    }
  }
}

void ZerovidSettings::Save(CWinApp& app) const {
  for (const Entry& e : kEntries) {
    if (e.word) {
      app.WriteProfileInt(kGeneralSection, e.name, this->*e.word);
    } else if (e.byte) {
      app.WriteProfileInt(kGeneralSection, e.name, this->*e.byte);
    } else if (e.integer) {
      app.WriteProfileInt(kGeneralSection, e.name, this->*e.integer);
    } else {
      app.WriteProfileString(kGeneralSection, e.name, (this->*e.text).c_str());
    }
  }
}

BOOL ResetLayoutOnVersionChange(CWinApp& app, LPCSTR productVersion) {
  const CString stored = app.GetProfileString(kGeneralSection, "Version", "");
  // A std::string must not be compared with a null pointer, so null is replaced first.
  const char* current = productVersion ? productVersion : "";
  if (std::string(static_cast<LPCSTR>(stored)) == current) return FALSE;
  // The version is stored after the deletion, so a run that ends between the two resets again next
  // time. DelRegTree takes the whole path, while the profile calls take only a section name.
  app.DelRegTree(HKEY_CURRENT_USER, CString("Software\\Norvale\\Zerovid\\GUI Settings"));
  app.WriteProfileString(kGeneralSection, "Version", current);
  return TRUE;
}

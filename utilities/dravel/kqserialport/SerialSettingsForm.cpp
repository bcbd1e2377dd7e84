/*
 * Keeps one editable CPortData record per present port and moves values between the shown record
 * and the controls. Init has to run first; Load then fills the controls, while Select and Ok both
 * pass through Save before doing anything else. The shown port is an index into m_ports, but
 * records are keyed by port number.
 */
#include "SerialSettingsForm.h"

#include <ConnectInfo.h>

#include <climits>

const int kBaudRates[18] = {300,   600,   1200,  2400,   4800,   9600,   14400,  19200,  28800,
                            38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600};

bool ParseDialogInteger(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digits = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    // Stops long before v can overflow. The one value above INT_MAX is let through for
    // -2147483648; without the minus the range check below refuses it.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (i == digits) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != text.size()) return false;
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  // Zero needs its digit first: "0" and "00" pass, while " 0", "+0" and "-0" are refused.
  if (v == 0 && text[0] != '0') return false;
  *value = static_cast<int>(v);
  return true;
}

void CSerialSettingsForm::Init(const std::string& preset, const std::vector<int>& presentPorts,
                               const CProfileEx& profile) {
  m_ports.clear();
  m_records.clear();
  m_shown = -1;
  CPortData scratch;
  // Parsed here only to learn which port the preset names.
  scratch.LoadFromText(preset);
  for (int n : presentPorts) {
    m_ports.push_back(n);
    CPortData rec;
    rec.LoadFromProfile(profile, n);
    if (scratch.m_nPort == n && m_shown < 0) {
      m_shown = static_cast<int>(m_ports.size()) - 1;
      rec.LoadFromText(preset);
    }
    m_records[n] = rec;
  }
  // With no ports m_shown stays -1 and ShownPort gives 0.
  if (m_shown < 0 && !m_ports.empty()) m_shown = 0;
}

int CSerialSettingsForm::ShownPort() const {
  return (m_shown >= 0 && m_shown < static_cast<int>(m_ports.size())) ? m_ports[static_cast<size_t>(m_shown)] : 0;
}

CPortData& CSerialSettingsForm::Shown() {
  int port = ShownPort();
  auto it = m_records.find(port);
  // With no port present, a default record under key 0 gives Load and Save something to work on.
  if (it == m_records.end()) {
    CPortData rec;
    rec.m_nPort = port;
    it = m_records.emplace(port, rec).first;
  }
  return it->second;
}

CPortData* CSerialSettingsForm::Record(int port) {
  auto it = m_records.find(port);
  return it == m_records.end() ? nullptr : &it->second;
}

SerialFormControls CSerialSettingsForm::Load() {
  CPortData& r = Shown();
  // A check box has three states, so a value outside 0 to 2 shows as unchecked.
  auto check = [](int v) { return (v < 0 || v > 2) ? 0 : v; };
  SerialFormControls c;
  c.dataBitsIndex = r.m_nEightDataBits;
  c.parityIndex = r.m_nParity;
  c.baudText = std::to_string(r.m_nBaud);
  c.stopBitsIndex = r.m_nStopBits;
  c.rtsCtsCheck = check(r.m_nRtsCts);
  c.xonXoffCheck = check(r.m_nXonXoff);
  c.dtrCheck = check(r.m_nDtr);
  return c;
}

bool CSerialSettingsForm::Save(const SerialFormControls& c) {
  int baud = 0;
  if (!ParseDialogInteger(c.baudText, &baud)) return false;
  CPortData& r = Shown();
  r.m_nEightDataBits = c.dataBitsIndex;
  r.m_nParity = c.parityIndex;
  r.m_nBaud = baud;
  r.m_nStopBits = c.stopBitsIndex;
  r.m_nRtsCts = c.rtsCtsCheck;
  r.m_nXonXoff = c.xonXoffCheck;
  r.m_nDtr = c.dtrCheck;
  // Set even when no value differs, so a port left through Select is stored by Ok too.
  r.m_bChanged = 1;
  return true;
}

bool CSerialSettingsForm::Select(int index, const SerialFormControls& controls) {
  if (!Save(controls)) return false;
  // An index out of range keeps the shown port, yet the save stands and the result is true.
  if (index >= 0 && index < static_cast<int>(m_ports.size())) m_shown = index;
  return true;
}

bool CSerialSettingsForm::Ok(const SerialFormControls& controls, const CProfileEx& profile,
                             const std::function<IPortSettingsTarget*(int port)>& portObject) {
  if (!Save(controls)) return false;
  for (auto& [port, rec] : m_records)
    if (rec.m_bChanged) rec.ApplyAndStore(profile, portObject ? portObject(port) : nullptr);
  return true;
}

/*
 * Keeps the logger's add-in ports and general settings, and stores both in the registry under the
 * current profile. The profile has to be set before anything is loaded or saved, since it names
 * the key. The port list is guarded by one mutex that is held just for list work; activating,
 * deactivating and saving happen after it is released. The actual work on an add-in goes through
 * callbacks, and where one is not set that step is skipped. Adding or removing a port rewrites the
 * stored port layout.
 */
#include "logger/LoggerAppCore.h"

#include <win/registry.h>
#include <win/user.h>

#include <algorithm>
#include <map>

#include "logger/AddInHost.h"
#include "logger/AsyncNetWire.h"
#include "logger/RegistryKey.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The cast is unchecked, so the list must hold nothing but CAddInPort objects; both places that
// insert keep to that.
CAddInPort* AsPort(const CPortRef& ref) { return static_cast<CAddInPort*>(ref.get()); }

}  // namespace

CAddInPort::~CAddInPort() {
  // A port is deactivated on the intake thread before it leaves the list; a
  // sink still held here would only mean the intake ended without it.
  if (m_sink) m_sink->ReleaseSink();
}

// Copies the identity and texts but not the sink, so activation does not carry over. The caller
// must hand the new object to a reference, as the list code here does.
CAddInPort* CAddInPort::CopyPort() const {
  auto* copy = new CAddInPort;
  copy->m_portId = m_portId;
  copy->m_displayName = m_displayName;
  copy->m_description = m_description;
  copy->m_classText = m_classText;
  copy->m_fileText = m_fileText;
  return copy;
}

// The port id is added within the low 16 bits and never carries into the high half. Instance 3
// with port 5 gives 305; instance 655 with port 40 gives 65540, which wraps to 4.
LONG AddInPortNumber(int instanceNumber, LONG portId) {
  DWORD base = static_cast<DWORD>(instanceNumber * 100);
  DWORD low = (base + static_cast<DWORD>(portId)) & 0xFFFF;
  return static_cast<LONG>((base & 0xFFFF0000u) | low);
}

// Ports still active are deactivated here, so whatever the deactivate callback uses must still
// exist at this point.
CLoggerAppCore::~CLoggerAppCore() { DeleteAllPorts(); }

void CLoggerAppCore::SetProfile(std::string profileName, int instanceNumber) {
  m_profileName = std::move(profileName);
  m_instanceNumber = instanceNumber;
}

void CLoggerAppCore::LoadGeneralSettings() {
  CRegistryKey key(HKEY_CURRENT_USER, kCompany, m_profileName.c_str());
  m_settings.useRemoteEditor = key.GetInt("General", "UseRemoteEditor", 0);
  m_settings.remoteComputerName = key.GetString("General", "RemoteComputerName", "");
  m_settings.saveAndClearCount = key.GetInt("General", "SaveAndClear_LogsCount", 100000);
  m_settings.saveAndClearPrefix = key.GetString("General", "SaveAndClear_FilenamePrefix", "AutoSave");
  m_settings.saveAndClearFolder = key.GetString("General", "SaveAndClear_FolderPath", "");
  int baseId = key.GetInt("General", "BaseID", 1);
  // A stored value outside 1 to 5000 restarts the numbering at 1.
  m_settings.baseId = baseId <= 0 || baseId > 5000 ? 1 : baseId;
}

// The base id is left out on purpose of this list: WriteBaseId stores it separately, and saving
// the settings does not put the loaded value back over it.
void CLoggerAppCore::SaveGeneralSettings() {
  CRegistryKey key(HKEY_CURRENT_USER, kCompany, m_profileName.c_str());
  key.SetInt("General", "UseRemoteEditor", m_settings.useRemoteEditor);
  key.SetString("General", "RemoteComputerName", m_settings.remoteComputerName.c_str());
  key.SetInt("General", "SaveAndClear_LogsCount", m_settings.saveAndClearCount);
  key.SetString("General", "SaveAndClear_FilenamePrefix", m_settings.saveAndClearPrefix.c_str());
  key.SetString("General", "SaveAndClear_FolderPath", m_settings.saveAndClearFolder.c_str());
}

void CLoggerAppCore::WriteBaseId(int baseId) {
  CRegistryKey(HKEY_CURRENT_USER, kCompany, m_profileName.c_str()).SetInt("General", "BaseID", baseId);
}

// Hands out a copy of the list, so callers can walk it without the lock while the references keep
// the ports alive.
std::vector<CPortRef> CLoggerAppCore::GetPorts() {
  std::lock_guard<std::mutex> lock(m_portLock);
  return m_ports;
}

int CLoggerAppCore::GetPortCount() {
  std::lock_guard<std::mutex> lock(m_portLock);
  return static_cast<int>(m_ports.size());
}

// An index is only good until the list changes, so a stale one may give null or a different port.
CPortRef CLoggerAppCore::GetPort(int index) {
  std::lock_guard<std::mutex> lock(m_portLock);
  if (index < 0 || index >= static_cast<int>(m_ports.size())) return nullptr;
  return m_ports[static_cast<size_t>(index)];
}

void CLoggerAppCore::AppendPort(CAddInPort* port) {
  CPortRef ref = CPortRef::Adopt(port);
  std::lock_guard<std::mutex> lock(m_portLock);
  m_ports.push_back(std::move(ref));
}

void CLoggerAppCore::DeleteAllPorts() {
  // Emptying the list by swap means other threads see no ports while these are being deactivated.
  std::vector<CPortRef> gone;
  {
    std::lock_guard<std::mutex> lock(m_portLock);
    gone.swap(m_ports);
  }
  // Deactivated outside the lock: the add-in may call back into the Logger.
  // Events that came through a port keep it (inactive) for as long as they live.
  for (CPortRef& p : gone)
    if (AsPort(p)->IsActive() && m_deactivatePort) m_deactivatePort(*AsPort(p));
}

int CLoggerAppCore::CountPortsOfAddIn(const CAddInPort& port) {
  std::lock_guard<std::mutex> lock(m_portLock);
  return static_cast<int>(std::count_if(m_ports.begin(), m_ports.end(), [&](const CPortRef& p) {
    return EqualNoCase(AsPort(p)->m_classText, port.m_classText);
  }));
}

// The last port of an add-in is refused, so each add-in keeps an entry to copy further ports from.
// The count takes the lock itself, so the caller must not hold it.
bool CLoggerAppCore::RemovePort(CAddInPort* port) {
  if (!port || CountPortsOfAddIn(*port) <= 1) return false;
  CPortRef removed;
  {
    std::lock_guard<std::mutex> lock(m_portLock);
    auto it = std::find_if(m_ports.begin(), m_ports.end(), [&](const CPortRef& p) { return p.get() == port; });
    if (it == m_ports.end()) return false;
    // This reference keeps the port alive through the deactivation below, after the list has let
    // go of it.
    removed = *it;
    m_ports.erase(it);
  }
  if (AsPort(removed)->IsActive() && m_deactivatePort) m_deactivatePort(*AsPort(removed));
  SaveAddIns();
  return true;
}

// Gives the new port the lowest free id of its add-in, counting from 0. With ids 0, 1, 3 the new
// port gets 2 and goes in before 3; with 0, 1 it gets 2 and goes after 1. Returns the list
// position, or -1 if the add-in has no port yet.
int CLoggerAppCore::AddPort(const CAddInPort& port) {
  int position = -1;
  {
    std::lock_guard<std::mutex> lock(m_portLock);
    LONG expected = 0;
    LONG lastId = -1;
    int last = -1;
    for (size_t i = 0; i < m_ports.size(); ++i) {
      CAddInPort* p = AsPort(m_ports[i]);
      if (!EqualNoCase(p->m_classText, port.m_classText)) continue;
      // The first mismatch marks a gap only because an add-in's ports stand in the list in
      // ascending id order; inserting at this spot preserves that.
      if (p->m_portId != expected) {
        position = static_cast<int>(i);
        break;
      }
      ++expected;
      lastId = p->m_portId;
      last = static_cast<int>(i);
    }
    if (position < 0 && last < 0) return -1;
    CAddInPort* copy = port.CopyPort();
    if (position >= 0) {
      copy->m_portId = expected;
    } else {
      copy->m_portId = lastId + 1;
      position = last + 1;
    }
    m_ports.insert(m_ports.begin() + position, CPortRef::Adopt(copy));
  }
  // Has to come after the lock is released, because saving takes the same mutex through GetPorts.
  SaveAddIns();
  return position;
}

// Add-ins come from a shared key, while their port count, ids and active flags come from the
// profile. The activate callback must be set beforehand, or ports stored as active stay inactive.
void CLoggerAppCore::LoadAddIns() {
  CRegistryKey installed(HKEY_CURRENT_USER, kCompany, kAddInsKeyApp, "AddIns");
  CRegistryKey profile(HKEY_CURRENT_USER, kCompany, m_profileName.c_str());
  HKEY base = installed.OpenBase();
  if (!base) return;
  // The names are collected first so the key is closed before any add-in is activated.
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[261];
    DWORD size = sizeof name;
    if (RegEnumKeyEx(base, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(base);

  for (const std::string& n : names) {
    auto* first = new CAddInPort;
    first->m_classText = n;
    first->m_displayName = installed.GetString(n.c_str(), "DisplayName", "");
    first->m_description = installed.GetString(n.c_str(), "Description", "");
    first->m_fileText = installed.GetString(n.c_str(), "Filename", "");
    std::string section = "AddIns\\" + n;
    int count = profile.GetInt(section.c_str(), "NumOfPorts", 1);
    // An installed add-in gets at least one port, even if the profile stores zero or less.
    if (count <= 0) count = 1;
    if (count > 255) count = 255;  // ids and flags are one byte each
    std::vector<BYTE> active, ids;
    profile.GetBinary(section.c_str(), "PortsActive", active);
    bool hasIds = profile.GetBinary(section.c_str(), "Port IDs", ids);
    CAddInPort* previous = nullptr;
    for (int i = 0; i < count; ++i) {
      CAddInPort* port = i == 0 ? first : previous->CopyPort();
      size_t u = static_cast<size_t>(i);
      // Without stored ids the ports are numbered 0, 1, 2 in order.
      if (!hasIds)
        port->m_portId = i;
      else if (u < ids.size())
        port->m_portId = ids[u];
      // else the previous port's id, copied with it
      AppendPort(port);
      // Activation follows the append, so the port is already in the list when the add-in starts.
      // Ports beyond the stored flags stay inactive.
      if (u < active.size() && active[u] && m_activatePort) m_activatePort(*port);
      previous = port;
    }
  }
  if (m_mainWindow) PostMessage(m_mainWindow, WM_LOGGER_PORTS_CHANGED, 0, 0);
}

void CLoggerAppCore::SaveAddIns() {
  struct Group {
    std::vector<BYTE> active;
    std::vector<BYTE> ids;
  };
  // A vector rather than a map keeps the add-ins in list order. Byte i of both arrays describes
  // the same port: an active port 0 and an inactive port 1 give flags 01 00 and ids 00 01.
  std::vector<std::pair<std::string, Group>> groups;
  for (const CPortRef& ref : GetPorts()) {
    CAddInPort* p = AsPort(ref);
    // Names differing only in case fall into one group, and registry key names ignore case, so
    // loading finds the section under the original spelling.
    std::string name = Lower(p->m_classText);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
    if (it == groups.end()) it = groups.insert(groups.end(), {name, Group{}});
    it->second.active.push_back(p->IsActive() ? 1 : 0);
    it->second.ids.push_back(static_cast<BYTE>(p->m_portId));
  }
  CRegistryKey profile(HKEY_CURRENT_USER, kCompany, m_profileName.c_str());
  for (const auto& [name, g] : groups) {
    std::string section = "AddIns\\" + name;
    profile.SetInt(section.c_str(), "NumOfPorts", static_cast<int>(g.ids.size()));
    profile.SetBinary(section.c_str(), "PortsActive", g.active.data(), static_cast<DWORD>(g.active.size()));
    profile.SetBinary(section.c_str(), "Port IDs", g.ids.data(), static_cast<DWORD>(g.ids.size()));
  }
}

bool CLoggerAppCore::SetupPort(CAddInPort& port) { return m_setupPort && m_setupPort(port); }

// The status is added in parentheses only for an active port whose callback returns true.
std::string CLoggerAppCore::GetPortDisplayText(CAddInPort& port, bool withStatus) {
  std::string text = port.GetDisplayText(false);
  std::string status;
  if (withStatus && port.IsActive() && m_portStatusText && m_portStatusText(port, status))
    text += " (" + status + ")";
  return text;
}

void CLoggerAppCore::LockModule() {
  // fetch_add returns the count before the change, so just the step from 0 to 1 reports true;
  // further locks are silent.
  if (m_moduleLocks.fetch_add(1) == 0 && m_onModuleLock) m_onModuleLock(true);
}

void CLoggerAppCore::UnlockModule() {
  // A previous count of 1 means the last lock is gone. Each call must pair with an earlier
  // LockModule for this to hold.
  if (m_moduleLocks.fetch_sub(1) == 1 && m_onModuleLock) m_onModuleLock(false);
}

#include "logger/EventStore.h"

#include "logger/Criterion.h"
#include "logger/LoggerText.h"
#include "logger/SaveAndClear.h"

using Guard = std::lock_guard<std::recursive_mutex>;

CEventStore::CEventStore() = default;

CEventStore& CEventStore::Instance() {
  static CEventStore* store = new CEventStore;
  return *store;
}

size_t CEventStore::GetEventCount() {
  Guard guard(m_eventLock);
  return m_events.size();
}

bool CEventStore::AddNewEvent(const CLogEvent& incoming) {
  CViewScheme* scheme = m_scheme;
  // Every criterion is tested against the scheme's rules as one copy: no lock
  // per criterion, and one view of the rules for the whole event.
  const std::shared_ptr<const CSchemeRules> rules = scheme ? scheme->Rules() : nullptr;
  auto matches = [&](int member, const CLogEvent& e, CMatchLine& l) { return rules->Member(member).Matches(e, l); };
  // The criteria share one text line: it is built at most once per event.
  CMatchLine line(incoming);
  if (scheme && matches(CViewScheme::kFilterNewLogs, incoming, line)) return false;

  CLogEvent event(incoming);
  {
    Guard guard(m_eventLock);
    event.m_sequence = m_nextSequence++;
  }

  if (scheme && matches(CViewScheme::kCritical, event, line)) {
    event.m_flags |= LEF_CRITICAL;
    if (!m_criticalAlarmPending.exchange(true) && m_host) {
      const bool autoSave = m_saveAndClear && m_saveAndClear->m_active.load();
      m_host->SendCriticalCommand(event.GetDisplayText(), event.GetFileName(false), event.GetLine(),
                                  autoSave ? m_saveAndClear->m_fileCounter.load() : 0);
    }
  }
  if (scheme) {
    if (matches(CViewScheme::kTool1, event, line)) scheme->m_tool1.Run();
    if (matches(CViewScheme::kTool2, event, line)) scheme->m_tool2.Run();
  }

  // Whether the row is listed is decided before the locks are taken, so that they
  // are held only for the two appends.
  const bool listed = !scheme || rules->Member(CViewScheme::kViewFilter).empty ||
                      matches(CViewScheme::kViewFilter, event, line);
  const bool toDebug = m_logToDebugOutput.load();
  std::string debugText = toDebug ? event.GetDisplayText() : std::string();

  // The event is moved into the store unless Log To File still needs it afterwards.
  const bool toFile = m_logToFile && m_logToFile->IsOn();
  size_t index;
  {
    // The row's index must name this event. Appending the row while the event lock
    // is still held keeps save-and-clear (which removes events and rebuilds the rows
    // under that lock) from slipping in between and leaving a stale index behind.
    Guard events(m_eventLock);
    if (event.m_level >= 1 && event.m_level <= kLevels) m_levelPresent[event.m_level - 1] = true;
    index = m_events.size();
    if (toFile)
      m_events.push_back(event);
    else
      m_events.push_back(std::move(event));
    if (listed) {
      Guard shown(m_shownLock);
      if (m_shown.capacity() == 0) m_shown.reserve(kShownGrowth);
      m_shown.push_back(static_cast<DWORD>(index));
    }
  }

  if (toDebug && m_host) m_host->DebugOutput(debugText + "\n");
  if (toFile) m_logToFile->WriteEvent(event);

  if (listed && !m_refreshPending.exchange(true) && m_host) m_host->PostViewMessage(WM_LOGGER_VIEW_UPDATE, 0);

  if (m_saveAndClear && m_saveAndClear->m_active.load() && !m_saveAndClear->m_heldByFailure.load() &&
      index >= m_saveAndClear->m_count.load()) {
    if (!m_autoSavePending.exchange(true) && m_host) m_host->PostViewMessage(WM_LOGGER_SAVE_AND_CLEAR, 0);
  }
  return true;
}

void CEventStore::ClearStore() {
  if (m_logToFile) m_logToFile->Close();
  m_criticalAlarmPending = false;
  {
    Guard events(m_eventLock);
    m_nextSequence = 1;
    // The memory stays for the next log (up to a cap), so that filling it again does
    // not fault every page in anew.
    m_events.clear();
    for (bool& present : m_levelPresent) present = false;
    Guard shown(m_shownLock);
    if (m_shown.capacity() > kShownKeep)
      std::vector<DWORD>().swap(m_shown);
    else
      m_shown.clear();
  }
  CStringPool::Instance().ClearUnreferenced();
  if (m_scheme) m_scheme->m_viewFilter.SetRules("", nullptr, nullptr);
}

void CEventStore::RemoveFirstEvents(size_t count) {
  Guard events(m_eventLock);
  m_events.EraseFront(count);
}

void CEventStore::SetBaseId(int baseId) {
  Guard guard(m_portLock);
  m_baseId = baseId <= 0 || baseId > kMaxBaseId ? 1 : baseId;
}

int CEventStore::GetBaseId() {
  Guard guard(m_portLock);
  return m_baseId;
}

int CEventStore::RegisterPort(const std::string& name, bool& isNew) {
  Guard guard(m_portLock);
  for (size_t i = 0; i < m_ports.size(); ++i) {
    if (logger::EqualNoCase(m_ports[i], name)) {
      isNew = false;
      return m_baseId + static_cast<int>(i);
    }
  }
  m_ports.push_back(name);
  isNew = true;
  return m_baseId + static_cast<int>(m_ports.size()) - 1;
}

bool CEventStore::IsRegisteredPortId(DWORD portId) {
  Guard guard(m_portLock);
  return portId >= static_cast<DWORD>(m_baseId) && portId < static_cast<DWORD>(m_baseId) + m_ports.size();
}

int CEventStore::GetPortCount() {
  Guard guard(m_portLock);
  return static_cast<int>(m_ports.size());
}

/*
 * Saves events to a numbered series of files and removes them from the store once saved. Step
 * builds the path from folder, prefix, session number and file counter, hands it to the saver and
 * advances the counter on success. The session number lives in an ini file beside the series, and
 * EndSession raises it only if a file was saved.
 */
#include "logger/SaveAndClear.h"

#include <win/kernel.h>
#include <win/profile.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "logger/EventStore.h"
#include "logger/LoggerText.h"

namespace {
const char kSection[] = "General";
const char kSessionKey[] = "SaveAndClear_Session";
}  // namespace

// An empty folder setting means the current directory. The result ends in a backslash unless no
// folder could be found.
std::string CSaveAndClear::GetSeriesFolder() const {
  std::string folder = m_folder;
  if (folder.empty()) {
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectory(MAX_PATH, buf);
    if (n > 0 && n <= MAX_PATH) folder.assign(buf, n);
  }
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string CSaveAndClear::GetSeriesIniPath() const {
  return GetSeriesFolder() + (m_prefix.empty() ? std::string("AutoSave") : m_prefix) + ".ini";
}

int CSaveAndClear::ReadSessionNumber() const {
  const std::string ini = GetSeriesIniPath();
  return static_cast<int>(GetPrivateProfileInt(kSection, kSessionKey, 1, ini.c_str()));
}

std::string CSaveAndClear::GetSeriesFileName() const {
  const std::string prefix = m_prefix.empty() ? std::string("AutoSave") : m_prefix;
  char tail[64];
  // Session 3 with file counter 12 gives " Session 03 - #0012.lgr".
  std::snprintf(tail, sizeof tail, " Session %02d - #%04d.lgr", ReadSessionNumber(), m_fileCounter.load());
  return GetSeriesFolder() + prefix + tail;
}

void CSaveAndClear::NextSeriesFile() {
  ++m_fileCounter;
  m_sessionUsed = true;
}

void CSaveAndClear::Configure(bool active, DWORD count, std::string folder, std::string prefix) {
  m_count = count;
  m_folder = std::move(folder);
  m_prefix = std::move(prefix);
  m_failureReported = false;
  m_heldByFailure = false;
  m_active = active;
}

// The ini path depends on folder and prefix, so call this before Configure changes them.
void CSaveAndClear::EndSession() {
  m_fileCounter = 1;
  m_active = false;
  // A new log: its first failed save is told again.
  m_heldByFailure = false;
  m_failureReported = false;
  if (m_sessionUsed) {
    const std::string ini = GetSeriesIniPath();
    const int next = ReadSessionNumber() + 1;
    WritePrivateProfileString(kSection, kSessionKey, logger::Decimal(static_cast<long long>(next)).c_str(),
                              ini.c_str());
    m_sessionUsed = false;
  }
}

CSaveAndClear::StepResult CSaveAndClear::Step(CEventStore& store, DWORD count, const Saver& saver,
                                              const std::function<void()>& rebuildRows, std::string* savedPath) {
  const std::string path = GetSeriesFileName();
  DWORD written = 0;
  const bool saved = saver && saver(path, count, written);
  StepResult result;
  if (saved) {
    NextSeriesFile();
    m_failureReported = false;
    m_heldByFailure = false;
    result = StepResult::Saved;
    if (savedPath) *savedPath = path;
  } else {
    // Only the first failure in a row gives Failed; a successful save, Configure or EndSession
    // starts the count anew.
    result = m_failureReported ? StepResult::FailedAgain : StepResult::Failed;
    m_failureReported = true;
    m_heldByFailure = true;
  }
  // The lock is taken after the saver has returned, so removal goes by the number it reported as
  // written.
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  // Exactly the events the file holds leave the store; after a failed save they all
  // stay.
  if (saved) store.RemoveFirstEvents(written);
  if (rebuildRows) {
    rebuildRows();
  } else if (saved && written) {
    // Without a view to rebuild them, the rows follow the events they name.
    std::lock_guard<std::recursive_mutex> shown(store.ShownLock());
    // Rows are positions in the store: after 3 events leave, rows 1, 3 and 5 become 0 and 2.
    auto& rows = store.Shown();
    size_t keep = 0;
    for (DWORD row : rows)
      if (row >= written) rows[keep++] = row - written;
    rows.resize(keep);
  }
  // Cleared after a failed save as well, still under the event lock.
  store.m_autoSavePending = false;
  return result;
}

// Save-and-clear: while active, each time the store holds more events than the
// count, the oldest events up to that count go into the next file of a numbered
// series and leave the store.
//
// The step removes exactly the events the save wrote, and only when the save
// succeeded: a failed save keeps them. It is reported once, and the automatic
// saves stop there (the store keeps growing, nothing is lost) until the settings
// are set again or a save asked for otherwise succeeds; retrying at every new
// event would only fail the same way again and again.
#pragma once

#include <win/types.h>

#include <atomic>
#include <functional>
#include <string>

class CEventStore;

class CSaveAndClear {
 public:
  CSaveAndClear() = default;

  // Settings (the count, folder and prefix are kept in the profile by the program).
  std::atomic<bool> m_active{false};
  std::atomic<DWORD> m_count{100000};
  std::string m_folder;
  std::string m_prefix = "AutoSave";
  std::atomic<int> m_fileCounter{1};
  bool m_sessionUsed = false;
  // A save failed: the trigger of the new-event path posts nothing until the
  // settings are set again or a save succeeds.
  std::atomic<bool> m_heldByFailure{false};

  // The four settings at once (the dialog's OK, a peer's command): a failure
  // held before is forgotten, so the next trigger tries again and a new failure
  // is reported.
  void Configure(bool active, DWORD count, std::string folder, std::string prefix);

  // The series folder with a trailing backslash (the current directory when empty).
  std::string GetSeriesFolder() const;
  std::string GetSeriesIniPath() const;
  std::string GetSeriesFileName() const;
  void NextSeriesFile();
  // Ends the session: inactive, counter 1, and the folder's session number moves on
  // when the session wrote a file. A failure held or told before is forgotten.
  void EndSession();
  int ReadSessionNumber() const;

  enum class StepResult {
    Saved,         // the file was written and its events left the store
    Failed,        // the save failed for the first time since the last success or the
                   // settings were set: tell the user
    FailedAgain,   // the save failed again; the user was told already
  };
  // Saves the first count events (0: all) and removes what was written. The saver
  // writes the first `count` events of the store to `path` and reports how many it
  // wrote; it returns false when the file could not be written.
  using Saver = std::function<bool(const std::string& path, DWORD count, DWORD& written)>;
  // rebuildRows runs under the event lock once the events are gone (the list view
  // rebuilds its rows there); savedPath receives the file written, for the recent
  // file list.
  StepResult Step(CEventStore& store, DWORD count, const Saver& saver,
                  const std::function<void()>& rebuildRows = {}, std::string* savedPath = nullptr);

 private:
  bool m_failureReported = false;
};

// .lgr files: the readers of every version, the writer, and Log To File.
//
// Layout (version 5, little-endian, archive counts and texts):
//   version byte, the View Filter's three rules, the event count n, n event
//   records, then the string pool (count, then text and id per entry).
//
// Log To File appends events to a saved file while logging runs. Each appended
// event is one self-delimiting block after the pool:
//   32-bit length L of what follows,
//   archive count k and k pool entries (text, id): the texts this event uses that
//     no earlier block of the session carried,
//   one version-5 event record.
// A file without appended events is exactly the version-5 layout; readers that stop
// after the pool still read the saved part of a file with blocks. A block cut short
// (the Logger was killed while writing it) ends the appended events; every complete
// block before it is read. Bytes after the pool that do not read as a block (records
// appended in the plain layout, which readers stop before, or damage) are left out
// with a note: the saved part and the blocks before them still open.
#pragma once

#include <win/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "logger/EventStore.h"
#include "logger/LogEvent.h"

class CArchive;
class CCriterion;
class CEventStore;
class CFile;
class CViewSchemeList;

constexpr BYTE LGR_VERSION = 5;

// A whole file as read, before it replaces the store: a damaged file never touches
// the log that is open. Its events hold their pool ids detached (see
// CLogEvent::ReadRecordDetached) until the image is committed.
class LgrImage {
 public:
  LgrImage() = default;
  LgrImage(const LgrImage&) = delete;
  LgrImage& operator=(const LgrImage&) = delete;
  LgrImage(LgrImage&& other) noexcept { *this = std::move(other); }
  LgrImage& operator=(LgrImage&& other) noexcept;
  ~LgrImage() { Reset(); }
  // Drops everything read; the events' ids are forgotten, never released.
  void Reset();

  int version = LGR_VERSION;  // the file's version byte; 1 for the old layout
  std::string seqRule, lvlRule, txtRule;
  CEventArray events;
  std::vector<std::pair<std::string, std::string>> v1Texts;  // text and file name per version-1 event
  std::vector<std::pair<DWORD, std::string>> pool;
  size_t savedEvents = 0;  // events before the appended blocks
  bool tornTail = false;   // the last appended block was cut short
  // What follows the saved part (or the appended blocks read) is no block of
  // ours: records another program appended while logging, or damage. Left out.
  bool unreadTail = false;

  // How far the current reader got: what a file that it refused said of itself.
  struct Progress {
    enum Part { kHeader, kEvents, kTexts, kAppended } part = kHeader;
    unsigned long long declaredEvents = 0;
    unsigned long long declaredTexts = 0;
    size_t eventsRead = 0;  // whole events, saved and appended
  } progress;
};

// What reading a file found to tell the user: why no reader took it, or what a
// reader that took it had to leave out. Empty where the file gives no sign (a
// flipped bit inside a text reads as another text).
struct LgrReadReport {
  std::string problem;  // one or more sentences; empty when a reader took the file
  std::string note;     // the file was read, but not all of it
};

class CLgrFile {
 public:
  // The readers throw the archive's exceptions (CArchiveException, CFileException)
  // on damaged data. totalSize bounds every length read from the file.
  static void ReadCurrent(CArchive& ar, size_t totalSize, LgrImage& image);
  // The old layout (version 1, no version byte). A damaged tail ends the events
  // unless strict, when it makes the whole read fail.
  static void ReadOld(CArchive& ar, size_t totalSize, bool strict, LgrImage& image);
  // Tries the readers in the order of opening (the current reader, then the old
  // one); false when none accepts the data. The report says why, or what was
  // left out of a file that was taken.
  static bool Parse(const BYTE* data, size_t size, LgrImage& image, LgrReadReport* report = nullptr);

  // Writes the store as a version-5 file: the first saveCount events when it is
  // above 0, else all. Returns the number of events written.
  static DWORD Write(CArchive& ar, CEventStore& store, const CCriterion& viewFilter, long saveCount);
  // One appended block; `written` holds the pool ids earlier blocks carried.
  static void WriteAppendedEvent(CArchive& ar, const CLogEvent& event, std::unordered_set<DWORD>& written);
};

// Log To File: the open file and its storing archive, behind one lock shared by
// the intake thread's writes and the user-interface thread's open and close.
class CLogToFile : public IEventFileWriter {
 public:
  CLogToFile();
  ~CLogToFile() override;
  CLogToFile(const CLogToFile&) = delete;
  CLogToFile& operator=(const CLogToFile&) = delete;

  // Opens a saved file for appending (read and write, shared with nobody, neither
  // created nor truncated). False (and off) when it cannot be opened.
  bool Open(const std::string& path);
  void Close() override;
  bool IsOn() const override;
  // Appends one event. A write that fails turns Log To File off and keeps the
  // file's path, so that the program can tell the user.
  void WriteEvent(const CLogEvent& event) override;
  // The path of a file whose write failed since the last call, taken once
  // (also when Log To File was turned on again meanwhile); false when none.
  bool TakeFailure(std::string* path);

 private:
  void CloseLocked();

  mutable std::mutex m_lock;
  CFile* m_file = nullptr;
  CArchive* m_archive = nullptr;
  std::unordered_set<DWORD> m_writtenIds;
  std::string m_path;                       // the file open for appending
  std::optional<std::string> m_failedPath;  // a write to it failed, not told yet
};

// The document's work on the store: load, save, the prefix copy of save-and-clear,
// and the Log To File switch. The document class of the program wraps it.
class CLogDocumentCore {
 public:
  CLogDocumentCore(CEventStore& store, CViewSchemeList& schemes, CLogToFile& logToFile)
      : m_store(store), m_schemes(schemes), m_logToFile(logToFile) {}

  // Opens a file: reads it whole, tries the readers, and only when one accepts it
  // turns Log To File off, clears the store and takes the file's events. A file
  // that no reader accepts changes nothing and returns false.
  bool Load(const std::string& path, LgrReadReport* report = nullptr);
  bool LoadFromMemory(const BYTE* data, size_t size, LgrReadReport* report = nullptr);
  // Replaces the store with an image that a reader accepted.
  void Commit(LgrImage&& image);

  // Saves the store (the first saveCount events when above 0) into path. The file
  // is written beside its final name and moved over it only when complete, so a
  // failed save leaves an existing file as it was. Returns the events written, or
  // -1 when the save failed; why then says so in a sentence.
  long Save(const std::string& path, long saveCount = -1, std::string* why = nullptr);
  // Saves the first count events (0: all) without making path the document's.
  long SavePrefixCopy(const std::string& path, DWORD count, std::string* why = nullptr) {
    return Save(path, count == 0 ? -1 : static_cast<long>(count), why);
  }

  // The document's contents go: Log To File off, the store cleared.
  void DeleteContents();
  // Log To File on: save to path first, then open it for appending.
  bool LogToFileOn(const std::string& path);
  void LogToFileOff() { m_logToFile.Close(); }

 private:
  CEventStore& m_store;
  CViewSchemeList& m_schemes;
  CLogToFile& m_logToFile;
};

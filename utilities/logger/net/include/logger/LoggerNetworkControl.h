// CLoggerNetworkControl: the Logger's control channel, a member of the group
// "LoggerNetworkControl". Other programs send it commands as data messages;
// the Logger sends its peers the critical-event command.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "logger/AsyncGlobalComm.h"

class CEventStore;
class CLogDocumentCore;
class CSaveAndClear;
class CViewSchemeList;

// What the commands act on. The program wires its document, view and frame;
// tests wire a core of their own.
class INetCommandTarget {
 public:
  virtual ~INetCommandTarget() = default;
  // The frame that takes the New command (nullptr: none yet).
  virtual HWND GetFrameWindow() = 0;
  virtual CViewSchemeList* GetSchemes() = 0;
  virtual CSaveAndClear* GetSaveAndClear() = 0;
  // Saving needs the list view: while it does not exist a save does nothing.
  virtual bool HasListView() = 0;
  // The whole log into path, without making it the document's path.
  virtual bool SaveLogCopy(const std::string& path) = 0;
  // Every event into the next auto-save file, then out of the store.
  virtual void SaveAndClearAll() = 0;
};

// The target over the Logger's core objects, for a frame window given by handle.
class CLoggerNetCoreTarget : public INetCommandTarget {
 public:
  CLoggerNetCoreTarget(CEventStore& store, CViewSchemeList& schemes, CLogDocumentCore& doc, CSaveAndClear& saveAndClear)
      : m_store(store), m_schemes(schemes), m_doc(doc), m_saveAndClear(saveAndClear) {}

  HWND GetFrameWindow() override { return m_frame; }
  CViewSchemeList* GetSchemes() override { return &m_schemes; }
  CSaveAndClear* GetSaveAndClear() override { return &m_saveAndClear; }
  bool HasListView() override { return m_listView; }
  bool SaveLogCopy(const std::string& path) override;
  void SaveAndClearAll() override;

  HWND m_frame = nullptr;
  bool m_listView = true;
  // Runs once the saved events left the store (the list view rebuilds its rows).
  std::function<void()> m_rebuildRows;

 private:
  CEventStore& m_store;
  CViewSchemeList& m_schemes;
  CLogDocumentCore& m_doc;
  CSaveAndClear& m_saveAndClear;
};

class CLoggerNetworkControl : public CAsyncGlobalComm {
 public:
  static constexpr const char* kGroup = "LoggerNetworkControl";
  static constexpr UINT kNewCommand = 57600;
  // Peers that joined, at most this many: a Join beyond them forgets the peer
  // that joined first. Ids longer than a member's never join.
  static constexpr size_t kMaxPeers = 64;

  CLoggerNetworkControl() = default;
  ~CLoggerNetworkControl() override;

  void SetTarget(INetCommandTarget* target) { m_target = target; }
  INetCommandTarget* GetTarget() const { return m_target; }

  // An empty sub-channel opens nothing and succeeds.
  bool OpenControl(const char* subChannel, int firstInstance);
  void Close() override;

  // Without a target: to every joined peer, false when any send failed.
  bool SendNetCmd(const char* target, BYTE command, int a, int b, const char* s1, const char* s2, const char* s3);
  bool SendClearLog(const char* target = nullptr);
  bool SendSetCriterion(BYTE kind, int index, const char* seq, const char* lvl, const char* txt,
                        const char* target = nullptr);
  bool SendSelectView(const char* name, const char* target = nullptr);
  bool SendSaveLog(const char* path, const char* target = nullptr);
  bool SendSetAutoSave(bool active, int count, const char* folder, const char* prefix, const char* target = nullptr);
  bool SendJoin(const char* target = nullptr);
  bool SendLeave(const char* target = nullptr);
  bool SendCriticalEvent(const char* text, const char* fileName, int line, int autoSaveNumber);

  // Runs one command as if it came from senderId.
  void RunCommand(const NetCmd& cmd, const std::string& senderId);

  std::vector<std::string> GetPeers();
  const std::string& GetCurrentSender() const { return m_currentSender; }

  // A peer may only have the log saved as a log file, inside the folder of a
  // drive: anything else would let whoever reaches the group overwrite the
  // user's files.
  static bool IsAcceptedSavePath(const std::string& path);
  // The same for the save-and-clear series: a folder inside a drive's folder
  // (or none: where the Logger runs) and a prefix that is a name, not a path.
  static bool IsAcceptedAutoSave(const std::string& folder, const std::string& prefix);
  // "X:\rest" whose file, once ".." is resolved on the text and links are
  // followed on the disk, lies inside the folder drive X maps to.
  static bool StaysInItsDrive(const std::string& path);

 protected:
  void OnDataMessage(const BYTE* data, DWORD length, const std::string& senderId) override;

 private:
  void SetCriterion(const NetCmd& cmd);

  std::string m_currentSender;
  std::vector<std::string> m_peers;
  std::recursive_mutex m_peerLock;
  INetCommandTarget* m_target = nullptr;
};

// CStringPool and CPooledString: the process-wide pool of interned event texts.
//
// Every text an event carries (text, file name, details, comment) is a 32-bit id
// into this pool, so the many events that repeat one text share one copy. Id 0
// means "no text". Handles count their references; an entry leaves the pool when
// its last handle lets go, unless purging is suspended (while a save runs, so the
// ids it wrote stay valid until the pool itself is written).
#pragma once

#include <win/types.h>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CArchive;

class CStringPool {
 public:
  CStringPool() = default;
  CStringPool(const CStringPool&) = delete;
  CStringPool& operator=(const CStringPool&) = delete;

  // The one pool of the process. It is never destroyed, so events held by other
  // process-wide objects may release their texts at any point of the shutdown.
  static CStringPool& Instance();

  // The pool's lock (recursive): held by every operation; callers that need several
  // operations to appear as one may hold it around them.
  std::recursive_mutex& Lock() const { return m_lock; }

  // Handle operations; each returns the id the handle holds afterwards.
  DWORD Intern(DWORD current, std::string_view text);
  DWORD Share(DWORD current, DWORD other);
  void Release(DWORD id);
  // The archive rule for an id read into a handle: a different id releases the
  // current one and takes one reference on the new id (its text may arrive later).
  DWORD Adopt(DWORD current, DWORD id);

  std::string GetText(DWORD id) const;
  // Appends the text of id to out; false (and nothing appended) for an unknown id.
  bool AppendText(DWORD id, std::string& out) const;

  void Clear();
  // Clearing for a new log: entries still held by handles outside the store keep
  // their ids and texts (a handle must never come to name another text); every other
  // entry goes, and an emptied pool starts again at id 1.
  void ClearUnreferenced();
  void Purge();
  void SetPurgeSuspended(bool suspended);
  bool IsPurgeSuspended() const;

  // The pool's part of a .lgr file: the entry count (archive count), then per entry
  // its text (archive text) and its id (32 bits), in id order.
  void Serialize(CArchive& ar);
  // Entries that have a text, in id order (what Serialize writes).
  std::vector<std::pair<DWORD, std::string>> GetEntries() const;
  // Loading: forgets every text (reference counts stay), enters the pairs and moves
  // the next id past every id the pool knows, and at least to 2.
  void LoadEntries(const std::vector<std::pair<DWORD, std::string>>& entries);
  // Appended-event loading: adds pairs without forgetting the texts already held.
  void AddEntries(const std::vector<std::pair<DWORD, std::string>>& entries);

  // The ids of every entry the pool keeps (with or without a text), in no order.
  std::vector<DWORD> GetIds() const;

  // Inspection (tests and diagnostics).
  LONG GetCount(DWORD id) const;  // -1 when the id has no count
  bool HasEntry(DWORD id) const;
  DWORD FindText(std::string_view text) const;  // 0 when unknown
  size_t GetSize() const;  // entries that have a text
  DWORD GetNextId() const;

 private:
  struct Entry {
    std::string text;
    LONG refs = 0;
    bool counted = false;  // has a reference count (some handle held or holds it)
    bool hasText = false;
  };

  void EraseEntry(std::unordered_map<DWORD, Entry>::iterator it);
  void EnterPair(DWORD id, const std::string& text);
  void BumpNextId();

  mutable std::recursive_mutex m_lock;
  std::unordered_map<DWORD, Entry> m_entries;
  // Keys view the text of the entry they map to (entries are stable nodes).
  std::unordered_map<std::string_view, DWORD> m_byText;
  DWORD m_nextId = 1;
  bool m_purgeSuspended = false;
};

// A handle on one pool entry; copies share the entry, destruction releases it.
class CPooledString {
 public:
  CPooledString() noexcept = default;
  explicit CPooledString(std::string_view text) { Assign(text); }
  CPooledString(const CPooledString& other) : m_id(other.m_id ? CStringPool::Instance().Share(0, other.m_id) : 0) {}
  CPooledString(CPooledString&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
  ~CPooledString() {
    if (m_id) CStringPool::Instance().Release(m_id);
  }
  CPooledString& operator=(const CPooledString& other) {
    Assign(other);
    return *this;
  }
  CPooledString& operator=(CPooledString&& other) noexcept {
    if (this != &other) {
      if (m_id) CStringPool::Instance().Release(m_id);
      m_id = std::exchange(other.m_id, 0);
    }
    return *this;
  }

  void Assign(std::string_view text) { m_id = CStringPool::Instance().Intern(m_id, text); }
  void Assign(const CPooledString& other) {
    if (this != &other && other.m_id != m_id) m_id = CStringPool::Instance().Share(m_id, other.m_id);
  }
  void Release() {
    if (m_id) CStringPool::Instance().Release(m_id);
    m_id = 0;
  }
  // The archive rule: see CStringPool::Adopt.
  void ReadId(DWORD id) { m_id = CStringPool::Instance().Adopt(m_id, id); }
  // For loaders: an id held without a reference, then counted or forgotten.
  void AttachDetached(DWORD id) { m_id = id; }
  void BindDetached() {
    if (m_id) CStringPool::Instance().Adopt(0, m_id);
  }
  void DropDetached() { m_id = 0; }

  std::string GetText() const { return m_id ? CStringPool::Instance().GetText(m_id) : std::string(); }
  bool AppendText(std::string& out) const { return m_id && CStringPool::Instance().AppendText(m_id, out); }
  DWORD GetId() const { return m_id; }
  bool IsEmpty() const { return m_id == 0; }

 private:
  DWORD m_id = 0;
};

/*
 * Keeps texts under numeric ids and counts the references to each id. Intern, Share and Adopt
 * exchange a caller's current id for another, counting the new one up and passing the old one to
 * Release. Keys of the text map are views into the entries' own strings, so a key must go before
 * its string changes or dies. The mutex is recursive because these methods call Release while
 * holding it.
 */
#include "logger/StringPool.h"

#include <algorithm>

using Guard = std::lock_guard<std::recursive_mutex>;

// The pool is never deleted, so code that still runs during static destruction can use it.
CStringPool& CStringPool::Instance() {
  static CStringPool* pool = new CStringPool;
  return *pool;
}

void CStringPool::EraseEntry(std::unordered_map<DWORD, Entry>::iterator it) {
  if (it->second.hasText) {
    // A damaged or merged file may hold one text under two ids; the text map keeps
    // one of them, and must not lose it when the other goes.
    auto t = m_byText.find(std::string_view(it->second.text));
    if (t != m_byText.end() && t->second == it->first) m_byText.erase(t);
  }
  m_entries.erase(it);
}

void CStringPool::Release(DWORD id) {
  if (id == 0) return;
  Guard guard(m_lock);
  auto it = m_entries.find(id);
  if (it == m_entries.end()) return;
  Entry& e = it->second;
  // An uncounted entry is taken as 0, so releasing it drops it too; a count of 3 becomes 2 and the
  // entry stays.
  const LONG before = e.counted ? e.refs : 0;
  e.counted = true;
  e.refs = before - 1;
  if (before <= 1) {
    // While purging is suspended the entry keeps its id and text at count 0, so Intern can revive
    // it or Purge collect it later.
    e.refs = 0;
    if (!m_purgeSuspended) EraseEntry(it);
  }
}

DWORD CStringPool::Intern(DWORD current, std::string_view text) {
  if (text.empty()) {
    Release(current);
    return 0;
  }
  Guard guard(m_lock);
  auto known = m_byText.find(text);
  if (known != m_byText.end()) {
    const DWORD id = known->second;
    // The caller already holds this reference, so the count must not move.
    if (id == current) return id;
    Entry& e = m_entries[id];
    e.refs = e.counted ? e.refs + 1 : 1;
    e.counted = true;
    Release(current);
    return id;
  }
  Release(current);
  const DWORD id = m_nextId++;
  if (m_nextId == 0) m_nextId = 1;  // 0 is never an id
  Entry& e = m_entries[id];
  e.text.assign(text);
  e.hasText = true;
  e.counted = true;
  e.refs = 1;
  // The key must view the stored copy, not the caller's text, which may be gone after this call. A
  // rehash does not move the entries of an unordered_map, so the view holds.
  m_byText[std::string_view(e.text)] = id;
  return id;
}

DWORD CStringPool::Share(DWORD current, DWORD other) {
  if (current == other) return current;
  Guard guard(m_lock);
  Release(current);
  if (other == 0) return 0;
  auto it = m_entries.find(other);
  if (it == m_entries.end()) {
    // The other handle's entry is gone only if the pool was cleared under it; keep
    // the id with a count so that it never names another text later.
    Entry& e = m_entries[other];
    e.counted = true;
    e.refs = 1;
    return other;
  }
  Entry& e = it->second;
  e.refs = e.counted ? e.refs + 1 : 1;
  e.counted = true;
  return other;
}

// Takes a reference on an id whose text may not be known yet; EnterPair can fill it in later
// without touching the count. With m_nextId at 3, adopting 7 moves it to 8.
DWORD CStringPool::Adopt(DWORD current, DWORD id) {
  if (id == current) return current;
  Guard guard(m_lock);
  Release(current);
  if (id == 0) return 0;
  Entry& e = m_entries[id];
  e.refs = e.counted ? e.refs + 1 : 1;
  e.counted = true;
  // An id whose text arrives later must never be handed to a new text meanwhile.
  if (id >= m_nextId) m_nextId = id == 0xFFFFFFFFu ? 1 : id + 1;
  return id;
}

std::string CStringPool::GetText(DWORD id) const {
  if (id == 0) return {};
  Guard guard(m_lock);
  auto it = m_entries.find(id);
  return it == m_entries.end() ? std::string() : it->second.text;
}

// Unlike GetText, tells an entry without text (false) from one whose text is empty (true).
bool CStringPool::AppendText(DWORD id, std::string& out) const {
  if (id == 0) return false;
  Guard guard(m_lock);
  auto it = m_entries.find(id);
  if (it == m_entries.end() || !it->second.hasText) return false;
  out += it->second.text;
  return true;
}

void CStringPool::Clear() {
  Guard guard(m_lock);
  m_byText.clear();
  m_entries.clear();
  m_nextId = 1;
  m_purgeSuspended = false;
}

// Unlike Purge, also drops uncounted entries, such as loaded texts that were never referenced.
// Numbering restarts only when nothing is left, as surviving ids are still in use.
void CStringPool::ClearUnreferenced() {
  Guard guard(m_lock);
  m_purgeSuspended = false;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    auto next = std::next(it);
    if (!it->second.counted || it->second.refs <= 0) EraseEntry(it);
    it = next;
  }
  if (m_entries.empty()) m_nextId = 1;
}

// Uncounted entries stay, because a loaded text may still be claimed through Adopt.
void CStringPool::Purge() {
  Guard guard(m_lock);
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    auto next = std::next(it);
    if (it->second.counted && it->second.refs == 0) EraseEntry(it);
    it = next;
  }
}

void CStringPool::SetPurgeSuspended(bool suspended) {
  Guard guard(m_lock);
  m_purgeSuspended = suspended;
}

bool CStringPool::IsPurgeSuspended() const {
  Guard guard(m_lock);
  return m_purgeSuspended;
}

std::vector<std::pair<DWORD, std::string>> CStringPool::GetEntries() const {
  Guard guard(m_lock);
  std::vector<std::pair<DWORD, std::string>> out;
  out.reserve(m_byText.size());
  for (const auto& [id, e] : m_entries)
    if (e.hasText) out.emplace_back(id, e.text);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

void CStringPool::EnterPair(DWORD id, const std::string& text) {
  if (id == 0) return;  // 0 never names a text
  Entry& e = m_entries[id];
  if (e.hasText) {
    auto t = m_byText.find(std::string_view(e.text));
    if (t != m_byText.end() && t->second == id) m_byText.erase(t);
  }
  e.text = text;
  e.hasText = true;
  // The first id given a text keeps the text's mapping; a later duplicate stays
  // reachable through its id only.
  m_byText.try_emplace(std::string_view(e.text), id);
}

// Numbering continues above the highest id present: 9 gives 10, an empty pool gives 2, and the top
// value wraps to 1.
void CStringPool::BumpNextId() {
  DWORD highest = 0;
  for (const auto& kv : m_entries) highest = std::max(highest, kv.first);
  m_nextId = highest == 0xFFFFFFFFu ? 1 : std::max<DWORD>(highest + 1, 2);
}

// Counted entries survive, as their ids may still be held outside; those the new list does not
// mention remain without text.
void CStringPool::LoadEntries(const std::vector<std::pair<DWORD, std::string>>& entries) {
  Guard guard(m_lock);
  m_byText.clear();
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    auto next = std::next(it);
    if (!it->second.counted) {
      m_entries.erase(it);
    } else {
      it->second.text.clear();
      it->second.hasText = false;
    }
    it = next;
  }
  for (const auto& [id, text] : entries) EnterPair(id, text);
  BumpNextId();
}

void CStringPool::AddEntries(const std::vector<std::pair<DWORD, std::string>>& entries) {
  Guard guard(m_lock);
  for (const auto& [id, text] : entries) EnterPair(id, text);
  BumpNextId();
}

std::vector<DWORD> CStringPool::GetIds() const {
  Guard guard(m_lock);
  std::vector<DWORD> ids;
  ids.reserve(m_entries.size());
  for (const auto& kv : m_entries) ids.push_back(kv.first);
  return ids;
}

// Returns -1 for an unknown or uncounted id, as distinct from a counted one at 0.
LONG CStringPool::GetCount(DWORD id) const {
  Guard guard(m_lock);
  auto it = m_entries.find(id);
  return it == m_entries.end() || !it->second.counted ? -1 : it->second.refs;
}

bool CStringPool::HasEntry(DWORD id) const {
  Guard guard(m_lock);
  return m_entries.count(id) != 0;
}

DWORD CStringPool::FindText(std::string_view text) const {
  Guard guard(m_lock);
  auto it = m_byText.find(text);
  return it == m_byText.end() ? 0 : it->second;
}

size_t CStringPool::GetSize() const {
  Guard guard(m_lock);
  size_t n = 0;
  for (const auto& kv : m_entries) n += kv.second.hasText ? 1 : 0;
  return n;
}

DWORD CStringPool::GetNextId() const {
  Guard guard(m_lock);
  return m_nextId;
}

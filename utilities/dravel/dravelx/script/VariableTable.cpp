/*
 * Keeps named values behind one lock, with names compared without regard to case. The three
 * setters end in Store, which finds or makes the entry, lets a fill function write it and copies
 * the result out while the lock is still held. Values leave as copies, so a caller never holds a
 * reference into the map that another thread could erase.
 */
#include "script/VariableTable.h"

namespace dravelx {

// The caller must hold m_lock, which is not recursive. An existing entry keeps its first spelling:
// storing "count" after "Count" changes the value, not the name.
CVariableTable::Entry& CVariableTable::FindOrCreate(const std::string& name) {
  auto it = m_entries.find(name);
  if (it == m_entries.end()) {
    auto e = std::make_unique<Entry>();
    e->name = name;
    it = m_entries.emplace(name, std::move(e)).first;
  }
  return *it->second;
}

template <class Fill>
bool CVariableTable::Store(const std::string& name, CDataBuffer* pStored, Fill&& fill) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Noted before FindOrCreate, which would make the name exist; a failed fill then erases only an
  // entry this call made.
  bool existed = m_entries.count(name) != 0;
  Entry& e = FindOrCreate(name);
  if (!fill(e.value)) {
    if (!existed) m_entries.erase(name);
    return false;
  }
  if (pStored) pStored->AssignBuffer(e.value);
  return true;
}

bool CVariableTable::SetBytes(const std::string& name, const BYTE* pData, UINT nCount, CDataBuffer* pStored) {
  // Assign keeps the labels the value carried; a placeholder target stays one.
  return Store(name, pStored, [&](CDataBuffer& v) { return v.Assign(pData, nCount) != FALSE; });
}

bool CVariableTable::SetText(const std::string& name, const std::string& text, CDataBuffer* pStored) {
  return SetBytes(name, reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()), pStored);
}

bool CVariableTable::SetValue(const std::string& name, const CDataBuffer& value, CDataBuffer* pStored) {
  return Store(name, pStored, [&](CDataBuffer& v) {
    v.AssignBuffer(value);
    // A copy that could not get its memory leaves the former bytes, which are
    // never as long as the value.
    return &v == &value || v.GetLength() == value.GetLength();
  });
}

void CVariableTable::Delete(const std::string& name) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_entries.erase(name);
}

bool CVariableTable::Exists(const std::string& name) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_entries.count(name) != 0;
}

std::string CVariableTable::GetText(const std::string& name) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Not const, because a read can insert: after GetText of a missing name, Exists answers true.
  return FindOrCreate(name).value.ToString();
}

bool CVariableTable::GetValue(const std::string& name, CDataBuffer* pValue, UINT* pLength) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_entries.find(name);
  if (it == m_entries.end()) return false;
  if (pValue) pValue->AssignBuffer(it->second->value);
  if (pLength) *pLength = it->second->value.GetLength();
  return true;
}

std::string CVariableTable::StoredName(const std::string& name) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_entries.find(name);
  return it == m_entries.end() ? std::string() : it->second->name;
}

void CVariableTable::RemoveAll() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_entries.clear();
}

CVariableTable& SharedVariables() {
  // Built on first use, and initialised once even if several threads arrive together.
  static CVariableTable table;
  return table;
}

}  // namespace dravelx

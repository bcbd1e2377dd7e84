#include "script/VariableTable.h"

namespace dravelx {

CVariableTable::Entry& CVariableTable::FindOrCreate(const std::string& name) {
  auto it = m_entries.find(name);
  if (it == m_entries.end()) {
    auto e = std::make_unique<Entry>();
    e->name = name;
    it = m_entries.emplace(name, std::move(e)).first;
  }
  return *it->second;
}

CDataBuffer CVariableTable::SetBytes(const std::string& name, const BYTE* pData, UINT nCount) {
  std::lock_guard<std::mutex> guard(m_lock);
  Entry& e = FindOrCreate(name);
  // Assign keeps the labels the value carried; a placeholder target stays one.
  e.value.Assign(pData, nCount);
  return CDataBuffer(e.value);
}

CDataBuffer CVariableTable::SetText(const std::string& name, const std::string& text) {
  return SetBytes(name, reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
}

CDataBuffer CVariableTable::SetValue(const std::string& name, const CDataBuffer& value) {
  std::lock_guard<std::mutex> guard(m_lock);
  Entry& e = FindOrCreate(name);
  e.value.AssignBuffer(value);
  return CDataBuffer(e.value);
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
  return FindOrCreate(name).value.ToString();
}

bool CVariableTable::GetValue(const std::string& name, CDataBuffer* pValue) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_entries.find(name);
  if (it == m_entries.end()) return false;
  if (pValue) pValue->AssignBuffer(it->second->value);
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
  static CVariableTable table;
  return table;
}

}  // namespace dravelx

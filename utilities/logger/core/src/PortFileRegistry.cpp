/*
 * Maps file indexes to source paths and lower-case file names, without folders, back to indexes.
 * AddSourcePath fills both maps and the lookups read them, all under one mutex so that they are
 * seen in step.
 */
#include "logger/PortFileRegistry.h"

#include "logger/LoggerText.h"

using logger::AfterLastBackslash;

// Returns false for index 0 or when the index already belongs to a file of another name.
bool CPortFileRegistry::AddSourcePath(DWORD index, std::string_view path) {
  if (index == 0) return false;  // 0 means "no file" everywhere
  const bool hasFolder = path.find('\\') != std::string_view::npos;
  std::string name = logger::ToLower(AfterLastBackslash(path));

  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_pathByIndex.find(index);
  if (it != m_pathByIndex.end()) {
    std::string_view recorded = it->second;
    std::string_view recordedName = AfterLastBackslash(recorded);
    if (!recordedName.empty() && !logger::EqualNoCase(recordedName, name)) return false;
    // A bare name gives way to a path with a folder: "main.cpp" becomes "c:\src\main.cpp". A
    // recorded folder is not replaced.
    if (recorded.find('\\') == std::string_view::npos && hasFolder) {
      it->second.assign(path);
      m_indexByName[name] = index;
    }
    return true;
  }
  m_pathByIndex.emplace(index, std::string(path));
  // When two indexes share a file name, the one added last answers for that name.
  m_indexByName[name] = index;
  return true;
}

bool CPortFileRegistry::ResolveName(std::string_view name, DWORD& index, std::string& path) const {
  std::string key = logger::ToLower(AfterLastBackslash(name));
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_indexByName.find(key);
  index = it == m_indexByName.end() ? 0 : it->second;
  if (index != 0) {
    auto p = m_pathByIndex.find(index);
    path = p == m_pathByIndex.end() ? std::string() : p->second;
    return true;
  }
  // An unknown name that has a folder is accepted as its own path, with index 0.
  if (name.find('\\') != std::string_view::npos) {
    path.assign(name);
    return true;
  }
  return false;
}

std::string CPortFileRegistry::GetFullPath(DWORD index) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_pathByIndex.find(index);
  return it == m_pathByIndex.end() ? std::string() : it->second;
}

std::string CPortFileRegistry::GetShortName(DWORD index) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_pathByIndex.find(index);
  return it == m_pathByIndex.end() ? std::string() : std::string(AfterLastBackslash(it->second));
}

void CPortFileRegistry::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pathByIndex.clear();
  m_indexByName.clear();
}

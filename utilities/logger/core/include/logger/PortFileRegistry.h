// CPortFileRegistry: the source files an add-in port names by number.
//
// The add-in fills it on the intake thread while the list view reads it on the
// user-interface thread, so it carries a lock of its own.
#pragma once

#include <win/types.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class CPortFileRegistry {
 public:
  // Records that index stands for path; false (and no change) when the index already
  // names another file. A path with a folder completes an index given by a bare name.
  bool AddSourcePath(DWORD index, std::string_view path);
  // Looks a file name up by its name alone (the folder does not count).
  bool ResolveName(std::string_view name, DWORD& index, std::string& path) const;
  std::string GetFullPath(DWORD index) const;
  std::string GetShortName(DWORD index) const;
  void Clear();

 private:
  mutable std::mutex m_lock;
  std::map<DWORD, std::string> m_pathByIndex;
  std::unordered_map<std::string, DWORD> m_indexByName;
};

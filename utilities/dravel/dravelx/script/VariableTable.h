// Named script values. Every interpreter has a table of its own; one
// process-wide table holds the variables whose names begin with "@".
#pragma once

#include <win/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dravel_support/DataBuffer.h"
#include "script/ScriptCommandTable.h"

namespace dravelx {

class CVariableTable {
 public:
  CVariableTable() = default;
  CVariableTable(const CVariableTable&) = delete;
  CVariableTable& operator=(const CVariableTable&) = delete;

  // Each store returns a copy of the stored value (the caller reports it
  // after the table's lock is gone). Labels already on the value stay for
  // SetBytes and SetText; SetValue copies the given labels.
  CDataBuffer SetBytes(const std::string& name, const BYTE* pData, UINT nCount);
  CDataBuffer SetText(const std::string& name, const std::string& text);
  CDataBuffer SetValue(const std::string& name, const CDataBuffer& value);
  void Delete(const std::string& name);
  bool Exists(const std::string& name) const;
  // Reading a missing name creates it empty.
  std::string GetText(const std::string& name);
  bool GetValue(const std::string& name, CDataBuffer* pValue) const;
  // The spelling the name was first stored with; empty when missing.
  std::string StoredName(const std::string& name) const;
  void RemoveAll();

 private:
  struct Entry {
    std::string name;
    CDataBuffer value{256};
  };
  Entry& FindOrCreate(const std::string& name);

  mutable std::mutex m_lock;
  std::map<std::string, std::unique_ptr<Entry>, NoCaseLess> m_entries;
};

// The table of "@" names, shared by every engine of the process.
CVariableTable& SharedVariables();

}  // namespace dravelx

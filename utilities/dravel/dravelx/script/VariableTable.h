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

  // Each store answers whether the value was stored whole; when its memory
  // cannot be had the variable stays as it was (a new one is not made).
  // pStored receives a copy of the stored value, which the caller reports
  // after the table's lock is gone. Labels already on the value stay for
  // SetBytes and SetText; SetValue copies the given labels.
  bool SetBytes(const std::string& name, const BYTE* pData, UINT nCount, CDataBuffer* pStored = nullptr);
  bool SetText(const std::string& name, const std::string& text, CDataBuffer* pStored = nullptr);
  bool SetValue(const std::string& name, const CDataBuffer& value, CDataBuffer* pStored = nullptr);
  void Delete(const std::string& name);
  bool Exists(const std::string& name) const;
  // Reading a missing name creates it empty.
  std::string GetText(const std::string& name);
  // Whether the name exists. *pLength receives the stored value's length:
  // a copy in *pValue of another length could not get its memory.
  bool GetValue(const std::string& name, CDataBuffer* pValue, UINT* pLength = nullptr) const;
  // The spelling the name was first stored with; empty when missing.
  std::string StoredName(const std::string& name) const;
  void RemoveAll();

 private:
  struct Entry {
    std::string name;
    CDataBuffer value{256};
  };
  Entry& FindOrCreate(const std::string& name);
  // Stores with fill(value) -> stored whole; undoes a new entry on failure.
  template <class Fill>
  bool Store(const std::string& name, CDataBuffer* pStored, Fill&& fill);

  mutable std::mutex m_lock;
  std::map<std::string, std::unique_ptr<Entry>, NoCaseLess> m_entries;
};

// The table of "@" names, shared by every engine of the process.
CVariableTable& SharedVariables();

}  // namespace dravelx

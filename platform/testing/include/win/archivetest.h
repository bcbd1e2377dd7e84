// Test support of archives: an object's record as its Serialize stores it,
// and an object reading a record, both in memory.
#pragma once
#include <mfc/archive.h>
#include <mfc/file.h>

#include <vector>

namespace nv::test {

inline std::vector<BYTE> StoredRecord(CObject& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
  }
  const auto length = static_cast<UINT>(file.GetLength());
  std::vector<BYTE> bytes(length);
  file.SeekToBegin();
  file.Read(bytes.data(), length);
  return bytes;
}

// Archive exceptions reach the caller as Serialize throws them.
inline void LoadRecord(CObject& object, std::vector<BYTE> bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
}

}  // namespace nv::test

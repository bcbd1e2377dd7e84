// The archive forms of the pool and of a criterion.
#include <mfc/archive.h>
#include <mfc/file.h>

#include "logger/Criterion.h"
#include "logger/StringPool.h"

void CStringPool::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The count and the entries come from this one list, so they agree even when another thread
    // interns a text during the save.
    const auto entries = GetEntries();
    ar.WriteCount(entries.size());
    for (const auto& [id, text] : entries) {
      ar << CString(text.data(), static_cast<int>(text.size()));
      ar << id;
    }
    return;
  }
  const unsigned long long count = ar.ReadCount();
  // Every entry takes at least five bytes: a count beyond the file is damage.
  CFile* file = ar.GetFile();
  // Tested before the reserve, so a damaged count cannot claim huge memory: a file of 100 bytes
  // admits at most 20 entries.
  if (file && count > file->GetLength() / 5) AfxThrowArchiveException(CArchiveException::endOfFile);
  std::vector<std::pair<DWORD, std::string>> entries;
  entries.reserve(static_cast<size_t>(count));
  for (unsigned long long i = 0; i < count; ++i) {
    CString text;
    DWORD id;
    ar >> text >> id;
    entries.emplace_back(id, std::string(text.GetString(), static_cast<size_t>(text.GetLength())));
  }
  // The pool changes only after the whole list was read; an exception midway leaves its old texts
  // in place.
  LoadEntries(entries);
}

void CCriterion::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    std::string seq, lvl, txt;
    GetRules(seq, lvl, txt);
    ar << CString(seq.data(), static_cast<int>(seq.size()));
    ar << CString(lvl.data(), static_cast<int>(lvl.size()));
    ar << CString(txt.data(), static_cast<int>(txt.size()));
  } else {
    CString seq, lvl, txt;
    ar >> seq >> lvl >> txt;
    SetRules(seq, lvl, txt);
  }
}

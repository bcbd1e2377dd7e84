// Reading and writing an ini file through the platform's files.
#include <win/kernel.h>

#include <mfc/exceptions.h>
#include <mfc/file.h>

#include <vector>

#include "logger/IniFile.h"

namespace {
// An ini file larger than this is not a settings file; it is refused unread.
constexpr ULONGLONG kMaxIniSize = 16u << 20;
}  // namespace

bool CIniFile::ReadFile() {
  CFileStatus status;
  if (m_path.empty() || !CFile::GetStatus(m_path.c_str(), status)) return false;
  std::string content;
  bool ok = false;
  CFile file;
  if (file.Open(m_path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
    try {
      const ULONGLONG length = file.GetLength();
      if (length <= kMaxIniSize) {
        content.resize(static_cast<size_t>(length));
        UINT got = content.empty() ? 0 : file.Read(content.data(), static_cast<UINT>(content.size()));
        content.resize(got);
        ok = true;
      }
      file.Close();
    } catch (CException* e) {
      e->Delete();
      file.Abort();
      ok = false;
    }
  }
  if (!ok) {
    m_error = "Unable to open ini file.";
    return false;
  }
  ParseText(content);
  return true;
}

void CIniFile::WriteFile() const {
  if (m_path.empty()) return;
  const std::string text = RenderText();
  // Written beside the file and moved over it, so that a failed write never leaves
  // half a file behind.
  const std::string temp = m_path + ".nvtmp";
  CFile file;
  if (!file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
    return;
  try {
    if (!text.empty()) file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    DeleteFile(temp.c_str());
    return;
  }
  if (!MoveFileEx(temp.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFile(temp.c_str());
}

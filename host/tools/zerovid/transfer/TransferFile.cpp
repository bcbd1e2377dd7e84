/*
 * Reads one file from front to back, in blocks with Read or by lines with ReadLine, which works
 * through a read-ahead buffer. Both move the same file position and add to m_nTaken, but Read does
 * not look in the buffer, so a file must be read one way only. Open begins with Close, which
 * resets the handle, the counts and the buffer together.
 */
#include "transfer/TransferFile.h"

#include <win32.h>

namespace {

// What ReadLine asks the file for at a time.
constexpr DWORD kLineChunk = 4096;

}  // namespace

bool CTransferFile::Open(const std::string& path) {
  Close();
  m_hFile = ::CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  LARGE_INTEGER size{};
  if (m_hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(m_hFile, &size)) {
    Close();
    return false;
  }
  m_nLength = static_cast<ULONGLONG>(size.QuadPart);
  return true;
}

void CTransferFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_nLength = 0;
  m_nTaken = 0;
  // clear keeps the reserved read-ahead for the next file.
  m_lineBuffer.clear();
  m_nLineAt = 0;
  m_bEof = false;
}

bool CTransferFile::Read(std::span<BYTE> into, DWORD& got) {
  got = 0;
  if (!::ReadFile(m_hFile, into.data(), static_cast<DWORD>(into.size()), &got, nullptr)) {
    got = 0;
    return false;
  }
  m_nTaken += got;
  return true;
}

void CTransferFile::ReserveLineBuffer() {
  m_lineBuffer.reserve(kLineChunk);
}

CTransferFile::LineResult CTransferFile::ReadLine(std::string& line, size_t maxLine) {
  line.clear();
  bool any = false;
  for (;;) {
    if (m_nLineAt == m_lineBuffer.size()) {
      if (m_bEof) break;
      m_lineBuffer.resize(kLineChunk);
      DWORD got = 0;
      if (!::ReadFile(m_hFile, m_lineBuffer.data(), kLineChunk, &got, nullptr)) {
        m_lineBuffer.clear();
        m_nLineAt = 0;
        return LineResult::Error;
      }
      // The size now marks the end of the valid bytes, which the refill test above compares with
      // m_nLineAt.
      m_lineBuffer.resize(got);
      m_nLineAt = 0;
      if (got == 0) {
        m_bEof = true;
        break;
      }
    }
    const char c = m_lineBuffer[m_nLineAt++];
    ++m_nTaken;
    any = true;
    if (c == '\n') break;
    if (line.size() <= maxLine) line.push_back(c);
  }
  // A blank line also leaves line empty, so any decides: "\n" gives Line with no text, and a last
  // line without "\n" is still returned.
  if (!any) return LineResult::End;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineResult::Line;
}

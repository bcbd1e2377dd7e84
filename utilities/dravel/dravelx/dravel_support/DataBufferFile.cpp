// Loading files into the full data buffer, through the platform's files so
// that drive paths and the suite's share modes apply.
#include <win32.h>

#include <limits>

#include "dravel_support/DataBuffer.h"

namespace quibx {

BOOL CDataBuffer::AppendFile(const char* pszFileName) {
  if (pszFileName == nullptr || *pszFileName == 0) return FALSE;
  HANDLE hFile = ::CreateFile(pszFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(hFile, &size) || size.QuadPart < 0 ||
      static_cast<ULONGLONG>(size.QuadPart) >= std::numeric_limits<UINT>::max()) {
    ::CloseHandle(hFile);
    return FALSE;
  }
  const UINT s = static_cast<UINT>(size.QuadPart);
  const UINT old = m_nLength;
  BYTE* p = Reserve(s, s + 1);
  if (p == nullptr && s > 0) {
    ::CloseHandle(hFile);
    return FALSE;
  }
  UINT done = 0;
  while (done < s) {
    DWORD got = 0;
    if (!::ReadFile(hFile, p + done, s - done, &got, nullptr) || got == 0) break;
    done += got;
  }
  ::CloseHandle(hFile);
  if (done < s) {
    // A short or failed read keeps only what the buffer held before.
    m_nLength = old;
    Terminate();
    return FALSE;
  }
  Terminate();
  return TRUE;
}

BOOL CDataBuffer::LoadFile(const char* pszFileName) {
  Clear();
  return AppendFile(pszFileName);
}

}  // namespace quibx

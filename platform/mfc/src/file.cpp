// CFile, CMemFile, CSharedFile and CStdioFile.
#include <mfc/file.h>

#include <win/kernel.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

// Implements one file interface over three kinds of storage: a Win32 handle, a growable memory
// block and a global memory handle, plus a line reader layered on the Win32 handle. The
// handle-based class turns failed system calls into file exceptions that carry the OS error and
// the path. The memory class keeps a position, a data length and a buffer size, and gets its
// storage through Alloc, Realloc and Free, which the global memory class replaces. The line reader
// fetches blocks ahead of its caller, so the OS file pointer can stand past the logical position
// until the unread part is dropped.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Seconds since 1970 from a FILETIME (100 ns units since 1601).
time_t TimeFromFileTime(const FILETIME& ft) {
  // The two halves are joined by shifting because FILETIME holds them as separate 32-bit fields.
  ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr ULONGLONG kEpochDiff = 116444736000000000ULL;
  // The subtraction below is unsigned, so a time before 1970 would wrap to a huge value; it
  // becomes 0 instead, which GetStatus treats as not recorded. A time 25,000,000 units after the
  // epoch gives 2 seconds, the fraction being cut off.
  if (t < kEpochDiff) return 0;
  return static_cast<time_t>((t - kEpochDiff) / 10000000ULL);
}

// The five bits kept all lie in the low byte, so the cast loses nothing. FILE_ATTRIBUTE_NORMAL is
// masked out, so a plain file reports 0.
BYTE AttributeFromWin32(DWORD dwAttributes) {
  return static_cast<BYTE>(dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE));
}

// Cuts a name that is too long to MAX_PATH - 1 characters, so the terminator always fits in the
// array.
void CopyName(char (&dest)[MAX_PATH], LPCSTR src) {
  size_t n = std::min<size_t>(std::strlen(src), MAX_PATH - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// Takes the later of the two kinds of slash, so mixed paths work: in "a\b/c" the result is 3.
// Without a separator both searches give -1, and so does this.
int SeparatorPos(const CString& path) {
  return std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
}

}  // namespace

// ---------------------------------------------------------------------------
// CFile

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle without taking it over: the destructor leaves it open, though an explicit Close
// or Abort still closes it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// The handle starts as hFileNull so that a failed Open leaves nothing to close. The failure
// collected in the local exception object is thrown again from its three fields.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Uses Abort, not Close, because Close can throw and a destructor must not. Only handles that the
// object opened itself, or duplicated from such an object, are closed here.
CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

// Reports failure through the return value and, when given, pError; it does not throw for a file
// that cannot be opened. Handle, ownership flag and name are filled in together only on success,
// and a failed call leaves the object without a file or a name.
BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (pError != nullptr) {
    pError->m_cause = CFileException::none;
    pError->m_lOsError = -1;
    pError->m_strFileName = lpszFileName;
  }
  if (lpszFileName == nullptr || *lpszFileName == '\0') {
    if (pError != nullptr) {
      pError->m_cause = CFileException::badPath;
      pError->m_lOsError = ERROR_INVALID_NAME;
    }
    return FALSE;
  }
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  m_strFileName.Empty();

  // Keep the path absolute so that it still names the file after the current
  // directory changes.
  char full[MAX_PATH * 4];
  DWORD n = GetFullPathName(lpszFileName, sizeof full, full, nullptr);
  // GetFullPathName returns 0 on failure and the needed size when the buffer is too small, so both
  // cases fall back to the name as it was passed.
  m_strFileName = (n > 0 && n < sizeof full) ? CString(full) : CString(lpszFileName);

  DWORD dwAccess = 0;
  // The access mode is a two-bit number and not a set of flags, so it is compared as a whole; the
  // one value without a name here opens for reading.
  switch (nOpenFlags & 3) {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default: dwAccess = GENERIC_READ; break;
  }
  DWORD dwShareMode = 0;
  // The deny modes are the reverse of Win32 sharing: denying writers means sharing reads only. The
  // default shares nothing, so other opens of the file fail while this one lasts.
  switch (nOpenFlags & 0x70) {
    case shareDenyWrite: dwShareMode = FILE_SHARE_READ; break;
    case shareDenyRead: dwShareMode = FILE_SHARE_WRITE; break;
    case shareDenyNone: dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: dwShareMode = 0; break;  // shareCompat and shareExclusive
  }
  // The handle is inheritable by child processes unless modeNoInherit is given.
  SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
  DWORD dwCreateFlag;
  // modeCreate alone empties an existing file; with modeNoTruncate an existing file is opened with
  // its contents kept, and created only if missing. Without modeCreate a missing file is an error.
  if (nOpenFlags & modeCreate)
    dwCreateFlag = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  else
    dwCreateFlag = OPEN_EXISTING;
  DWORD dwFlags = FILE_ATTRIBUTE_NORMAL;
  if (nOpenFlags & osNoBuffer) dwFlags |= FILE_FLAG_NO_BUFFERING;
  if (nOpenFlags & osWriteThrough) dwFlags |= FILE_FLAG_WRITE_THROUGH;
  if (nOpenFlags & osRandomAccess) dwFlags |= FILE_FLAG_RANDOM_ACCESS;
  if (nOpenFlags & osSequentialScan) dwFlags |= FILE_FLAG_SEQUENTIAL_SCAN;

  HANDLE hFile = ::CreateFile(lpszFileName, dwAccess, dwShareMode, &sa, dwCreateFlag, dwFlags, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    if (pError != nullptr) {
      // The error code is read before any other call that could overwrite it.
      pError->m_lOsError = static_cast<LONG>(::GetLastError());
      pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
    }
    m_strFileName.Empty();
    return FALSE;
  }
  m_hFile = hFile;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

// The new object has its own handle, but both handles refer to the same open file and so share one
// file pointer: a read or seek through one moves the other. The caller must delete the returned
// object.
CFile* CFile::Duplicate() const {
  if (m_hFile == hFileNull) AfxThrowInvalidArgException();
  HANDLE hDup = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(), &hDup, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  CFile* pFile = new CFile(hDup);
  pFile->m_bCloseOnDelete = m_bCloseOnDelete;
  pFile->m_strFileName = m_strFileName;
  return pFile;
}

// Returns the new position counted from the start of the file. Any nFrom other than begin or
// current counts from the end, and a seek past the end does not by itself lengthen the file.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  DWORD dwMethod = nFrom == begin ? FILE_BEGIN : (nFrom == current ? FILE_CURRENT : FILE_END);
  LARGE_INTEGER dist;
  dist.QuadPart = lOff;
  LARGE_INTEGER newPos;
  newPos.QuadPart = 0;
  if (!::SetFilePointerEx(m_hFile, dist, &newPos, dwMethod))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(newPos.QuadPart);
}

// Moves by zero from the current place, which makes the system report the position without
// changing it.
ULONGLONG CFile::GetPosition() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER pos;
  pos.QuadPart = 0;
  if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(pos.QuadPart);
}

// Does nothing when no file is open, unlike Read, Write and Seek, which throw in that state.
void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!::FlushFileBuffers(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
}

// The members are reset before the error is thrown, so even after a failed close the object counts
// as closed and the destructor will not close the handle a second time. The name is copied first
// because the exception still needs it.
void CFile::Close() {
  BOOL bError = FALSE;
  DWORD dwError = 0;
  if (m_hFile != hFileNull) {
    bError = !::CloseHandle(m_hFile);
    if (bError) dwError = ::GetLastError();
  }
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (bError) CFileException::ThrowOsError(static_cast<LONG>(dwError), name);
}

// Same end state as Close, but a failed CloseHandle is ignored, so this can run during
// destruction.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

// A count below nCount is not an error: it means the data ended early, and 0 means the end was
// reached. A zero-byte request returns before the buffer and handle are checked.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  DWORD dwRead = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  return dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  DWORD dwWritten = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &dwWritten, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  // A write that succeeds but stores fewer bytes than asked is reported as a full disk, so a
  // normal return means all nCount bytes were accepted.
  if (dwWritten != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// SetEndOfFile cuts or extends at the file pointer, so the seek has to come first. The position is
// left at the new end, wherever it was before.
void CFile::SetLength(ULONGLONG dwNewLen) {
  Seek(static_cast<LONGLONG>(dwNewLen), begin);
  if (!::SetEndOfFile(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!::GetFileSizeEx(m_hFile, &size))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

void CFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

// The name is filled in even when the result is FALSE; the other fields then keep their cleared
// values.
BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  CopyName(rStatus.m_szFullName, m_strFileName);
  if (m_hFile == hFileNull) return FALSE;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(m_hFile, &info)) return FALSE;
  rStatus.m_ctime = TimeFromFileTime(info.ftCreationTime);
  rStatus.m_atime = TimeFromFileTime(info.ftLastAccessTime);
  rStatus.m_mtime = TimeFromFileTime(info.ftLastWriteTime);
  rStatus.m_size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  rStatus.m_attribute = AttributeFromWin32(info.dwFileAttributes);
  // Some file systems record no creation or access time; the modification time stands in for a
  // value that came out as 0.
  if (rStatus.m_ctime == 0) rStatus.m_ctime = rStatus.m_mtime;
  if (rStatus.m_atime == 0) rStatus.m_atime = rStatus.m_mtime;
  return TRUE;
}

// Asks by path, so the file need not be opened. The lookup uses the name as passed, while the
// absolute form goes only into the result.
BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
  rStatus = CFileStatus();
  if (lpszFileName == nullptr) return FALSE;
  char full[MAX_PATH];
  DWORD n = GetFullPathName(lpszFileName, sizeof full, full, nullptr);
  CopyName(rStatus.m_szFullName, (n > 0 && n < sizeof full) ? full : lpszFileName);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesEx(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
  rStatus.m_ctime = TimeFromFileTime(data.ftCreationTime);
  rStatus.m_atime = TimeFromFileTime(data.ftLastAccessTime);
  rStatus.m_mtime = TimeFromFileTime(data.ftLastWriteTime);
  rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  rStatus.m_attribute = AttributeFromWin32(data.dwFileAttributes);
  if (rStatus.m_ctime == 0) rStatus.m_ctime = rStatus.m_mtime;
  if (rStatus.m_atime == 0) rStatus.m_atime = rStatus.m_mtime;
  return TRUE;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (!::MoveFile(lpszOldName, lpszNewName))
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
  if (!::DeleteFile(lpszFileName)) CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), lpszFileName);
}

CString CFile::GetFileName() const {
  int n = SeparatorPos(m_strFileName);
  return n < 0 ? m_strFileName : m_strFileName.Mid(n + 1);
}

// Cuts at the last dot only, so "a.tar.gz" gives "a.tar". A dot at index 0 does not start an
// extension: ".profile" stays whole.
CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot <= 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const { return m_strFileName; }

// Changes only the stored name, as used by the name getters and in exceptions; neither the open
// handle nor the file on disk is touched.
void CFile::SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

// ---------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes),
      m_nPosition(0),
      m_nBufferSize(0),
      m_nFileSize(0),
      m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE) {}

// The delegated constructor sets the buffer to null first, so Attach finds no earlier block to
// free.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

// The caller keeps ownership, since m_bAutoDelete becomes FALSE. A buffer attached with a grow
// step may be passed to Realloc, so it must come from the matching allocator.
void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  if (lpBuffer == nullptr && nBufferSize != 0) AfxThrowInvalidArgException();
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_nBufferSize = nBufferSize;
  // With no grow step the whole buffer counts as existing data; with one it is just room to write
  // into. A 100-byte buffer gives length 100 for step 0, but length 0 for step 16.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_lpBuffer = lpBuffer;
  m_bAutoDelete = FALSE;
}

// Hands the block to the caller, who must free it. The length is reset here, so read it before the
// call; the block itself may be larger than the data.
BYTE* CMemFile::Detach() {
  BYTE* lpBuffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nFileSize = 0;
  m_nBufferSize = 0;
  m_nPosition = 0;
  return lpBuffer;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) { return static_cast<BYTE*>(std::malloc(nBytes)); }

// Frees explicitly for size 0, because what realloc does with a zero size differs between C
// libraries.
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) {
  if (nBytes == 0) {
    Free(lpMem);
    return nullptr;
  }
  return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes) {
  return static_cast<BYTE*>(std::memcpy(lpMemTarget, lpMemSource, nBytes));
}

void CMemFile::Free(BYTE* lpMem) { std::free(lpMem); }

// Changes only the capacity, not the length or position. The members are set after the allocation
// has succeeded, so a failure leaves the recorded buffer and size as they were.
void CMemFile::GrowFile(SIZE_T dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  // An attached buffer without a grow step is fixed.
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  // Double the buffer at least (whole grow steps), so writing a
  // large file does not copy it again and again.
  SIZE_T nNewBufferSize = std::max(dwNewLen, m_nBufferSize * 2);
  // Rounds up to whole steps. With step 1024 and a 1024-byte buffer, a need of 1500 becomes 2048
  // by doubling; a need of 5000 takes 5 steps, 5120 bytes.
  SIZE_T nSteps = (nNewBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
  if (nSteps > SIZE_MAX / m_nGrowBytes) AfxThrowMemoryException();
  nNewBufferSize = nSteps * m_nGrowBytes;
  BYTE* lpNew = m_lpBuffer == nullptr ? Alloc(nNewBufferSize) : Realloc(m_lpBuffer, nNewBufferSize);
  if (lpNew == nullptr) AfxThrowMemoryException();
  m_lpBuffer = lpNew;
  m_nBufferSize = nNewBufferSize;
}

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  rStatus.m_size = m_nFileSize;
  return TRUE;
}

// Only moves the position: with length 100, seeking 50 past the end gives position 150 and the
// length stays 100 until a write. A result before the start, or one that would overflow, throws
// and leaves the position alone.
ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
  LONGLONG base = nFrom == begin ? 0 : (nFrom == current ? static_cast<LONGLONG>(m_nPosition)
                                                          : static_cast<LONGLONG>(m_nFileSize));
  if ((lOff < 0 && base + lOff < 0) || (lOff > 0 && base > LLONG_MAX - lOff))
    AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
  m_nPosition = static_cast<SIZE_T>(base + lOff);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
  if (dwNewLen > SIZE_MAX / 2) AfxThrowMemoryException();
  SIZE_T nNewLen = static_cast<SIZE_T>(dwNewLen);
  if (nNewLen > m_nBufferSize) GrowFile(nNewLen);
  // Added bytes are cleared because neither malloc nor an earlier, longer use of the buffer leaves
  // zeros there.
  if (nNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, nNewLen - m_nFileSize);
  // Shrinking pulls the position back to the new end; growing leaves it alone, unlike
  // CFile::SetLength.
  if (nNewLen < m_nPosition) m_nPosition = nNewLen;
  m_nFileSize = nNewLen;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  // The position may lie past the end after a seek, and the unsigned subtraction below would then
  // wrap.
  if (m_nPosition >= m_nFileSize) return 0;
  SIZE_T nRead = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
  Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, nRead);
  m_nPosition += nRead;
  return static_cast<UINT>(nRead);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  if (m_nPosition > SIZE_MAX / 2) AfxThrowMemoryException();
  SIZE_T nEnd = m_nPosition + nCount;
  if (nEnd > m_nBufferSize) GrowFile(nEnd);
  // A write after a seek past the end leaves zeros in the gap, not stale memory.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
  m_nPosition = nEnd;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

void CMemFile::Abort() { Close(); }

// Also clears the grow step, so a closed file refuses to grow until Attach supplies a new one.
void CMemFile::Close() {
  m_nGrowBytes = 0;
  m_nPosition = 0;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

CFile* CMemFile::Duplicate() const { AfxThrowNotSupportedException(); }

void CMemFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

void CMemFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

// ---------------------------------------------------------------------------
// CSharedFile

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes)
    : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags), m_hGlobalMemory(nullptr), m_bAllowGrow(TRUE) {}

// Must release the block here: by the time the base destructor runs, virtual calls no longer reach
// this class, and the base Free would pass a global memory pointer to std::free.
CSharedFile::~CSharedFile() {
  if (m_lpBuffer != nullptr) Close();
}

// Keeps the handle beside the pointer, since resizing and freeing work on the handle. The block
// stays locked while the file uses it, which keeps the pointer valid.
BYTE* CSharedFile::Alloc(SIZE_T nBytes) {
  m_hGlobalMemory = ::GlobalAlloc(m_nAllocFlags, nBytes);
  if (m_hGlobalMemory == nullptr) return nullptr;
  return static_cast<BYTE*>(::GlobalLock(m_hGlobalMemory));
}

// The pointer argument is ignored in favour of the stored handle. The block is unlocked first so
// that it can move, and locking it again yields the possibly new address. A null return makes
// GrowFile throw.
BYTE* CSharedFile::Realloc(BYTE*, SIZE_T nBytes) {
  if (!m_bAllowGrow) return nullptr;
  ::GlobalUnlock(m_hGlobalMemory);
  HGLOBAL hNew = ::GlobalReAlloc(m_hGlobalMemory, nBytes, m_nAllocFlags);
  if (hNew == nullptr) {
    ::GlobalLock(m_hGlobalMemory);  // the old block stays ours
    return nullptr;
  }
  m_hGlobalMemory = hNew;
  return static_cast<BYTE*>(::GlobalLock(m_hGlobalMemory));
}

void CSharedFile::Free(BYTE*) {
  if (m_hGlobalMemory == nullptr) return;
  ::GlobalUnlock(m_hGlobalMemory);
  ::GlobalFree(m_hGlobalMemory);
  m_hGlobalMemory = nullptr;
}

// Gives the unlocked handle to the caller, who then owns it. The members are cleared first, so the
// destructor finds nothing to free. If trimming fails, the untrimmed block is still returned with
// its data intact.
HGLOBAL CSharedFile::Detach() {
  HGLOBAL hMem = m_hGlobalMemory;
  if (hMem == nullptr) return nullptr;
  SIZE_T nFileSize = m_nFileSize;
  m_hGlobalMemory = nullptr;
  m_lpBuffer = nullptr;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  m_nPosition = 0;
  ::GlobalUnlock(hMem);
  // Readers take the block's size as the data's: leave no slack after it.
  if (nFileSize > 0) {
    HGLOBAL hTrimmed = ::GlobalReAlloc(hMem, nFileSize, m_nAllocFlags);
    if (hTrimmed != nullptr) hMem = hTrimmed;
  }
  return hMem;
}

// Takes over the handle: it is freed on Close or destruction unless Detach hands it out first. The
// length is taken from GlobalSize, which may be somewhat more than was originally requested.
void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow) {
  if (m_lpBuffer != nullptr) Close();
  m_hGlobalMemory = hGlobalMemory;
  m_lpBuffer = static_cast<BYTE*>(::GlobalLock(m_hGlobalMemory));
  m_nBufferSize = m_nFileSize = m_lpBuffer != nullptr ? ::GlobalSize(m_hGlobalMemory) : 0;
  m_nPosition = 0;
  m_bAllowGrow = bAllowGrow;
  m_bAutoDelete = TRUE;
}

// ---------------------------------------------------------------------------
// CStdioFile

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  // The text flag is dropped because the file is always opened as raw bytes; line endings are
  // handled in ReadString, and writes go out unchanged.
  if (!Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText), &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Cleans up at this level; Abort sets the handle to null, so the base destructor has nothing left
// to close.
CStdioFile::~CStdioFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

// Moves the OS file pointer back over the bytes fetched but not consumed. After a 4096-byte block
// of which 100 were used, it seeks by -3996, so the next operation starts at byte 100.
void CStdioFile::DropReadAhead() {
  size_t nUnread = m_readAhead.size() - m_nReadPos;
  m_readAhead.clear();
  m_nReadPos = 0;
  if (nUnread > 0) CFile::Seek(-static_cast<LONGLONG>(nUnread), current);
}

// Returns the next byte without consuming it, or -1 at the end of the file. It refills only when
// the block is used up, so no unread byte is overwritten. The unsigned cast keeps byte 0xFF
// distinct from -1.
int CStdioFile::PeekByte() {
  if (m_nReadPos == m_readAhead.size()) {
    m_readAhead.resize(4096);
    UINT n = CFile::Read(m_readAhead.data(), static_cast<UINT>(m_readAhead.size()));
    m_readAhead.resize(n);
    m_nReadPos = 0;
    if (n == 0) return -1;
  }
  return static_cast<unsigned char>(m_readAhead[m_nReadPos]);
}

void CStdioFile::WriteString(LPCSTR lpsz) {
  if (lpsz == nullptr) AfxThrowInvalidArgException();
  Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Stores at most nMax - 1 characters and keeps the line feed, so a result without one means the
// buffer was full or the file ended. The rest of a long line is left for the next call.
LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
  if (lpsz == nullptr || nMax == 0) AfxThrowInvalidArgException();
  UINT nRead = 0;
  while (nRead + 1 < nMax) {
    int ch = PeekByte();
    if (ch < 0) break;
    ++m_nReadPos;
    // The carriage return is already consumed, so this peeks at the byte after it, even across a
    // block boundary. One not followed by a line feed is kept as data.
    if (ch == '\r' && PeekByte() == '\n') continue;  // CR LF reads as LF
    lpsz[nRead++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  lpsz[nRead] = '\0';
  return nRead == 0 ? nullptr : lpsz;
}

// Returns the line without its ending. An empty line gives TRUE and an empty string; FALSE means
// no bytes were left at all.
BOOL CStdioFile::ReadString(CString& rString) {
  std::string line;
  bool bAny = false;
  for (;;) {
    int ch = PeekByte();
    if (ch < 0) break;
    bAny = true;
    // Take the run up to the next line feed in one go.
    const char* start = m_readAhead.data() + m_nReadPos;
    size_t nAvail = m_readAhead.size() - m_nReadPos;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', nAvail));
    size_t nTake = lf != nullptr ? static_cast<size_t>(lf - start) : nAvail;
    line.append(start, nTake);
    m_nReadPos += nTake;
    if (lf != nullptr) {
      ++m_nReadPos;
      // Tested on the collected line and not on the block, so a CR that ended the previous block
      // is removed too.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
  }
  rString = CString(line.data(), static_cast<int>(line.size()));
  return bAny;
}

// The OS pointer is ahead by the unread bytes: at 4096 with 3996 unread, the logical position is
// 100.
ULONGLONG CStdioFile::GetPosition() const {
  return CFile::GetPosition() - (m_readAhead.size() - m_nReadPos);
}

// Dropping the unread bytes first makes a seek relative to the current position count from where
// the caller has read to, not from the end of the block.
ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
  DropReadAhead();
  return CFile::Seek(lOff, nFrom);
}

// Empties the read-ahead before going to the file, so line reads and binary reads can be mixed
// without losing or repeating bytes.
UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (lpBuf == nullptr) AfxThrowInvalidArgException();
  BYTE* pDest = static_cast<BYTE*>(lpBuf);
  size_t nBuffered = std::min<size_t>(nCount, m_readAhead.size() - m_nReadPos);
  std::memcpy(pDest, m_readAhead.data() + m_nReadPos, nBuffered);
  m_nReadPos += nBuffered;
  if (nBuffered == nCount) return nCount;
  return static_cast<UINT>(nBuffered) + CFile::Read(pDest + nBuffered, nCount - static_cast<UINT>(nBuffered));
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  // Without this the data would land after the block read ahead, not at the position the caller
  // sees.
  DropReadAhead();
  CFile::Write(lpBuf, nCount);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
  DropReadAhead();
  CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

void CStdioFile::Flush() {
  // The check keeps a flush without an open file silent, since CFile::Seek throws on a null
  // handle.
  if (m_hFile != hFileNull) DropReadAhead();
  CFile::Flush();
}

// Discards the unread bytes without seeking back, as the handle is about to go; clearing them also
// keeps them out of a file opened later with the same object.
void CStdioFile::Close() {
  m_readAhead.clear();
  m_nReadPos = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_readAhead.clear();
  m_nReadPos = 0;
  CFile::Abort();
}

CFile* CStdioFile::Duplicate() const { AfxThrowNotSupportedException(); }

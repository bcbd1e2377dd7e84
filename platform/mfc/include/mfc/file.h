// Files: CFile over the kernel file API, CMemFile in memory, CSharedFile over
// a global memory block and CStdioFile for text lines.
#pragma once

#include <mfc/cstring.h>
#include <mfc/exceptions.h>
#include <mfc/object.h>

#include <ctime>
#include <string>

struct CFileStatus {
  time_t m_ctime = 0;  // creation, last write and last access (seconds since 1970)
  time_t m_mtime = 0;
  time_t m_atime = 0;
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;
  char m_szFullName[MAX_PATH] = {};
};

class NVAPI CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT {
    modeRead = 0x00000,
    modeWrite = 0x00001,
    modeReadWrite = 0x00002,
    shareCompat = 0x00000,
    shareExclusive = 0x00010,
    shareDenyWrite = 0x00020,
    shareDenyRead = 0x00030,
    shareDenyNone = 0x00040,
    modeNoInherit = 0x00080,
    modeCreate = 0x01000,
    modeNoTruncate = 0x02000,
    typeText = 0x04000,
    typeBinary = 0x08000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10,
                   archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  // Wraps an open handle; the handle is not closed when the object goes.
  explicit CFile(HANDLE hFile);
  // Opens or throws CFileException.
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;

  operator HANDLE() const { return m_hFile; }

  virtual ULONGLONG GetPosition() const;
  virtual BOOL GetStatus(CFileStatus& rStatus) const;
  virtual CString GetFileName() const;   // name after the last separator
  virtual CString GetFileTitle() const;  // the name without its extension
  virtual CString GetFilePath() const;   // the path as given to Open, made absolute
  virtual void SetFilePath(LPCSTR lpszNewName);

  // FALSE on failure, with the cause in *pError when given.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

  static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  static void Remove(LPCSTR lpszFileName);
  static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);

  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }

  virtual CFile* Duplicate() const;
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual ULONGLONG GetLength() const;
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual void LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
  virtual void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);
  // Closes without throwing.
  virtual void Abort();
  virtual void Flush();
  virtual void Close();

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};

class NVAPI CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)

 public:
  // The buffer grows in multiples of nGrowBytes as data is written.
  explicit CMemFile(UINT nGrowBytes = 1024);
  CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  // Works on a caller's buffer. With nGrowBytes 0 the file is the whole
  // buffer and cannot grow (writing past it throws CMemoryException);
  // otherwise the file starts empty and the buffer, which must come from
  // malloc, is reallocated as it grows. The caller keeps ownership.
  void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  // Gives the buffer (malloc'ed when the file allocated it) to the caller and
  // empties the file.
  BYTE* Detach();

  ULONGLONG GetPosition() const override { return m_nPosition; }
  BOOL GetStatus(CFileStatus& rStatus) const override;
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
  void SetLength(ULONGLONG dwNewLen) override;
  ULONGLONG GetLength() const override { return m_nFileSize; }
  // Reads what is there: fewer bytes (or none) at the end.
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  void Abort() override;
  void Flush() override {}
  void Close() override;
  CFile* Duplicate() const override;
  void LockRange(ULONGLONG dwPos, ULONGLONG dwCount) override;
  void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount) override;

 protected:
  virtual BYTE* Alloc(SIZE_T nBytes);
  virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
  virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes);
  virtual void Free(BYTE* lpMem);
  virtual void GrowFile(SIZE_T dwNewLen);

  SIZE_T m_nGrowBytes;
  SIZE_T m_nPosition;
  SIZE_T m_nBufferSize;
  SIZE_T m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;
};

// A memory file in a global memory block, for the clipboard and data objects.
class NVAPI CSharedFile : public CMemFile {
  DECLARE_DYNAMIC(CSharedFile)

 public:
  explicit CSharedFile(UINT nAllocFlags = 0x2002 /* GMEM_DDESHARE | GMEM_MOVEABLE */, UINT nGrowBytes = 4096);
  ~CSharedFile() override;

  // Gives the block (trimmed to the file's length) to the caller, unlocked.
  HGLOBAL Detach();
  // Works on an existing block; the file is the whole block and owns it
  // (frees it when closed) until Detach.
  void SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow = TRUE);

 protected:
  BYTE* Alloc(SIZE_T nBytes) override;
  BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override;
  void Free(BYTE* lpMem) override;

  UINT m_nAllocFlags;
  HGLOBAL m_hGlobalMemory;
  BOOL m_bAllowGrow;
};

// Text lines over a file. Text is stored as given: WriteString writes the
// characters as they are (no line-end translation), ReadString(CString&)
// strips the line end and accepts CR LF or LF.
class NVAPI CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)

 public:
  CStdioFile();
  CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
  ~CStdioFile() override;

  virtual void WriteString(LPCSTR lpsz);
  // Reads a line into lpsz (at most nMax - 1 characters), keeping a line
  // feed (CR LF is returned as LF); NULL at the end of the file.
  virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
  // FALSE at the end of the file when nothing was read.
  virtual BOOL ReadString(CString& rString);

  ULONGLONG GetPosition() const override;
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  void SetLength(ULONGLONG dwNewLen) override;
  ULONGLONG GetLength() const override;
  void Flush() override;
  void Close() override;
  void Abort() override;
  CFile* Duplicate() const override;

 protected:
  // Read-ahead of ReadString; given back to the file before other access.
  void DropReadAhead();
  int PeekByte();

  std::string m_readAhead;
  size_t m_nReadPos = 0;
};

// CArchive: buffering, strings, counts and the object map.
#include <mfc/archive.h>
#include <mfc/collections.h>
#include <mfc/file.h>
#include <mfc/memory.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Each object or class in the stream starts with a 16-bit tag. Zero is null, 1 to 0x7FFE refers
// back to an object, 0x8000 plus an index refers back to a class, and 0xFFFF announces a new class
// record. 0x7FFF says that a 32-bit tag follows, whose top bit marks a class. Short indexes end at
// 0x7FFE, so the largest short class tag is 0xFFFE and cannot be mistaken for wNewClassTag.
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD dwBigClassTag = 0x80000000u;
// Keeps every index well below the top bit that dwBigClassTag uses.
constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;

// The archive whose next object read came through ReadNewObject. That read
// takes no back-reference, and refuses one before it looks at the object
// named: the object's owner may have deleted it since it was read.
thread_local const CArchive* t_pNewObjectOnly = nullptr;

}  // namespace

namespace nv::mfc {

// One table of everything that took an index: classes and objects share the
// counter. Loading keeps what each index names, so that a class index cannot
// be taken for an object or the other way round.
struct ArchiveMaps {
  // kGone marks an index whose object was deleted. The slot stays, because removing it would shift
  // all later indexes away from those in the stream.
  enum Kind : BYTE { kNull, kClass, kObject, kGone };
  struct LoadEntry {
    void* p;
    UINT schema;
    Kind kind;
  };
  // Keyed by address, so while storing, an object must stay alive until the archive is done. A new
  // object at a freed address would be written as a reference to the old one.
  std::unordered_map<const void*, DWORD> store;
  // Slot 0 stands for null, so real indexes start at 1 and the null tag needs no special lookup.
  std::vector<LoadEntry> load{LoadEntry{nullptr, 0, kNull}};
};

}  // namespace nv::mfc

using nv::mfc::ArchiveMaps;

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf) : m_nMode(nMode), m_pFile(pFile) {
  if (pFile == nullptr) AfxThrowInvalidArgException();
  if (lpBuf != nullptr) {
    // A caller's buffer that is too small is refused, while an own buffer is simply raised to 128
    // bytes.
    if (nBufSize < 16) AfxThrowInvalidArgException();
    m_lpBufStart = static_cast<BYTE*>(lpBuf);
    m_bUserBuf = TRUE;
  } else {
    if (nBufSize < 128) nBufSize = 128;
    m_lpBufStart = static_cast<BYTE*>(nv::mfc::Allocate(static_cast<size_t>(nBufSize)));
    m_bUserBuf = FALSE;
  }
  m_nBufSize = static_cast<UINT>(nBufSize);
  m_lpBufCur = m_lpBufStart;
  // m_lpBufMax has two meanings. When loading it is the end of the bytes read so far, so the
  // buffer starts out empty; when storing it is the end of the space available.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  // The destructor compares against this count instead of zero, so an archive created while
  // another exception is already unwinding still closes normally.
  m_nUncaught = std::uncaught_exceptions();
  // Copied now because errors are also reported after the file has been detached.
  m_strFileName = pFile->GetFilePath();
}

CArchive::~CArchive() {
  if (m_pFile != nullptr && !(m_nMode & bNoFlushOnDelete)) {
    if (std::uncaught_exceptions() > m_nUncaught) {
      // An exception is passing through, so the object data is probably incomplete; what is still
      // buffered is dropped instead of written.
      Abort();
    } else {
      try {
        // Close may write and therefore throw. The handlers stop the exception here, since one
        // leaving a destructor would end the program.
        Close();
      } catch (CException* e) {
        e->Delete();
      } catch (...) {
      }
    }
  }
  Abort();
  // A buffer passed in by the caller remains the caller's to free.
  if (!m_bUserBuf) nv::mfc::Free(m_lpBufStart);
  delete m_pMaps;
}

void CArchive::ThrowReadOnly() { AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName); }

void CArchive::ThrowWriteOnly() { AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName); }

// The schema can be taken once. A second call inside the same Serialize gets (UINT)-1, so the
// caller has to keep the value.
UINT CArchive::GetObjectSchema() {
  UINT nResult = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return nResult;
}

void CArchive::Flush() {
  if (IsLoading()) {
    // The file is ahead of the archive by the unread bytes. With 4096 read and 100 consumed it
    // seeks back 3996, so that whoever uses the file next continues where the archive stopped.
    if (m_lpBufMax != m_lpBufCur && m_pFile != nullptr)
      m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax;
  } else {
    if (m_lpBufCur == m_lpBufStart) return;
    if (m_pFile == nullptr) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
    // Reset only after Write has returned, so a failed write leaves the bytes in the buffer.
    m_lpBufCur = m_lpBufStart;
  }
}

// Detaches the file without closing it. If Flush throws, m_pFile stays set and the archive still
// counts as open.
void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() {
  m_pFile = nullptr;
  // Pending output is discarded. When loading, bytes already buffered stay readable.
  if (IsStoring()) m_lpBufCur = m_lpBufStart;
}

// Makes nBytesNeeded more bytes available in one piece behind the unread ones. With a 128-byte
// buffer, 3 bytes unread and 5 needed, the 3 move to the front and the file is asked for up to
// 125, until at least 8 are there.
void CArchive::FillBuffer(UINT nBytesNeeded) {
  if (!IsLoading()) ThrowWriteOnly();
  size_t nUnused = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  size_t nTotalNeeded = nUnused + nBytesNeeded;
  if (nTotalNeeded > m_nBufSize) AfxThrowArchiveException(CArchiveException::bufferFull, m_strFileName);
  // The two ranges may overlap, hence memmove.
  if (nUnused > 0 && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, nUnused);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + nUnused;
  if (m_pFile == nullptr) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  size_t nRead = nUnused;
  // A file may deliver less than asked for, so it loops until the need is met or a read returns
  // nothing.
  while (nRead < nTotalNeeded) {
    UINT n = m_pFile->Read(m_lpBufStart + nRead, static_cast<UINT>(m_nBufSize - nRead));
    if (n == 0) break;
    nRead += n;
    // Advanced after each read, so bytes that did arrive remain usable if a later read throws.
    m_lpBufMax = m_lpBufStart + nRead;
  }
  if (nRead < nTotalNeeded) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// Returns fewer bytes than asked for at the end of the data and does not throw for it; EnsureRead
// turns a short count into an exception.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (nMax == 0) return 0;
  if (!IsLoading()) ThrowWriteOnly();
  BYTE* pDest = static_cast<BYTE*>(lpBuf);
  UINT nLeft = nMax;
  while (nLeft > 0) {
    if (m_lpBufCur == m_lpBufMax) {
      if (m_pFile == nullptr) break;
      // This branch is reached only with an empty buffer, so bypassing it cannot put bytes out of
      // order.
      if (nLeft >= m_nBufSize) {
        // Large reads go straight to the caller's memory.
        UINT n = m_pFile->Read(pDest, nLeft);
        if (n == 0) break;
        pDest += n;
        nLeft -= n;
        continue;
      }
      UINT n = m_pFile->Read(m_lpBufStart, m_nBufSize);
      m_lpBufCur = m_lpBufStart;
      m_lpBufMax = m_lpBufStart + n;
      if (n == 0) break;
    }
    UINT nChunk = std::min<UINT>(nLeft, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    std::memcpy(pDest, m_lpBufCur, nChunk);
    m_lpBufCur += nChunk;
    pDest += nChunk;
    nLeft -= nChunk;
  }
  return nMax - nLeft;
}

void CArchive::EnsureRead(void* lpBuf, UINT nBytes) {
  if (Read(lpBuf, nBytes) != nBytes) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// Fills the buffer before writing it out. With 100 of 128 bytes used, a write of 50 puts in 28,
// flushes, and leaves 22 in the buffer; a write of 300 puts in 28, flushes, and sends the other
// 272 straight to the file.
void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (nMax == 0) return;
  if (!IsStoring()) ThrowReadOnly();
  const BYTE* pSrc = static_cast<const BYTE*>(lpBuf);
  UINT nFit = std::min<UINT>(nMax, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
  std::memcpy(m_lpBufCur, pSrc, nFit);
  m_lpBufCur += nFit;
  pSrc += nFit;
  nMax -= nFit;
  if (nMax == 0) return;
  // The buffer is full here, so Flush does not return early and throws if the file is gone. That
  // is why m_pFile needs no test below.
  Flush();
  if (nMax >= m_nBufSize) {
    m_pFile->Write(pSrc, nMax);
  } else {
    std::memcpy(m_lpBufCur, pSrc, nMax);
    m_lpBufCur += nMax;
  }
}

// ---------------------------------------------------------------------------
// Text lines

void CArchive::WriteString(LPCSTR lpsz) {
  // Only the characters are written, without length or line end. Text meant for ReadString needs
  // its '\n' from the caller.
  if (lpsz != nullptr) Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString) {
  if (!IsLoading()) ThrowWriteOnly();
  std::string line;
  bool bAny = false;
  bool bEnd = false;
  while (!bEnd) {
    if (m_lpBufCur == m_lpBufMax) {
      if (m_pFile == nullptr) break;
      UINT n = m_pFile->Read(m_lpBufStart, m_nBufSize);
      m_lpBufCur = m_lpBufStart;
      m_lpBufMax = m_lpBufStart + n;
      if (n == 0) break;
    }
    size_t nAvail = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    const BYTE* pLF = static_cast<const BYTE*>(std::memchr(m_lpBufCur, '\n', nAvail));
    size_t nTake = pLF != nullptr ? static_cast<size_t>(pLF - m_lpBufCur) : nAvail;
    line.append(reinterpret_cast<const char*>(m_lpBufCur), nTake);
    m_lpBufCur += nTake;
    // Set even for an empty line, which lets the caller tell a blank line (TRUE) from the end of
    // the data (FALSE).
    bAny = true;
    if (pLF != nullptr) {
      ++m_lpBufCur;
      bEnd = true;
      // Tested on the collected line and not on the buffer, because the '\r' may have come from
      // the previous fill.
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
  }
  rString = CString(line.data(), static_cast<int>(line.size()));
  return bAny;
}

// The terminator can land at lpsz[nMax], so the memory must hold nMax + 1 characters. The rest of
// a longer line is left for the next call.
LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax) {
  if (!IsLoading()) ThrowWriteOnly();
  UINT nRead = 0;
  bool bAny = false;
  while (nRead < nMax) {
    if (m_lpBufCur == m_lpBufMax) {
      if (m_pFile == nullptr) break;
      UINT n = m_pFile->Read(m_lpBufStart, m_nBufSize);
      m_lpBufCur = m_lpBufStart;
      m_lpBufMax = m_lpBufStart + n;
      if (n == 0) break;
    }
    char ch = static_cast<char>(*m_lpBufCur++);
    bAny = true;
    if (ch == '\n') break;
    lpsz[nRead++] = ch;
  }
  // At the end of the data the caller's memory is left untouched.
  if (!bAny) return nullptr;
  if (nRead > 0 && lpsz[nRead - 1] == '\r') --nRead;
  lpsz[nRead] = '\0';
  return lpsz;
}

// ---------------------------------------------------------------------------
// Counts and strings

DWORD_PTR CArchive::ReadCount() {
  WORD wCount = GetRaw<WORD>();
  if (wCount != 0xFFFF) return wCount;
  return GetRaw<DWORD>();
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
  // 0xFFFF is the escape to the long form, so 65534 takes 2 bytes while 65535 already takes 6.
  if (dwCount < 0xFFFF) {
    PutRaw<WORD>(static_cast<WORD>(dwCount));
  } else {
    if (dwCount > 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    PutRaw<WORD>(0xFFFF);
    PutRaw<DWORD>(static_cast<DWORD>(dwCount));
  }
}

namespace {

void WriteStringForm(CArchive& ar, const char* pch, size_t nLength) {
  // 0xFFFFFFFF is excluded because the reader takes it as a sign that a 64-bit length follows.
  if (nLength > 0xFFFFFFFEu) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  // A length of 254 is one byte, and 255 needs 0xFF and a word. The word form stops at 0xFFFD,
  // since the reader takes 0xFFFE as the mark for wide text.
  if (nLength < 255) {
    ar << static_cast<BYTE>(nLength);
  } else if (nLength < 0xFFFE) {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLength);
  } else {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(nLength);
  }
  ar.Write(pch, static_cast<UINT>(nLength));
}

}  // namespace

CArchive& CArchive::operator<<(const CString& s) {
  WriteStringForm(*this, s.GetString(), static_cast<size_t>(s.GetLength()));
  return *this;
}

CArchive& CArchive::operator<<(LPCSTR psz) {
  if (psz == nullptr) psz = "";
  WriteStringForm(*this, psz, std::strlen(psz));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  // Length prefix; 0xFF 0xFFFE marks wide text with a second prefix.
  size_t nCharSize = 1;
  // Counts characters, not bytes; for wide text these are 16-bit units.
  ULONGLONG nLength;
  BYTE bLength = GetRaw<BYTE>();
  if (bLength < 0xFF) {
    nLength = bLength;
  } else {
    WORD wLength = GetRaw<WORD>();
    bool bDone = false;
    if (wLength == 0xFFFE) {
      nCharSize = 2;
      bLength = GetRaw<BYTE>();
      if (bLength < 0xFF) {
        nLength = bLength;
        // wLength still holds the 0xFFFE marker at this point, and without the flag it would be
        // taken for the length.
        bDone = true;
      } else {
        wLength = GetRaw<WORD>();
      }
    }
    if (!bDone) {
      if (wLength < 0xFFFF) {
        nLength = wLength;
      } else {
        DWORD dwLength = GetRaw<DWORD>();
        nLength = dwLength < 0xFFFFFFFFu ? dwLength : GetRaw<ULONGLONG>();
      }
    }
  }

  ULONGLONG nBytes = nLength * nCharSize;
  // nLength is tested by itself as well, because the product can wrap: 2^63 wide characters would
  // come out as 0 bytes.
  if (nLength > static_cast<ULONGLONG>(INT_MAX) || nBytes > static_cast<ULONGLONG>(INT_MAX))
    AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  // A corrupt length must not allocate for data that is not there: where the
  // file can tell what is left, check against it; read in bounded chunks in
  // any case.
  size_t nBuffered = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  if (nBytes > nBuffered && m_pFile != nullptr) {
    try {
      ULONGLONG nLength2 = m_pFile->GetLength();
      ULONGLONG nPos = m_pFile->GetPosition();
      if (nPos <= nLength2 && nBytes > nBuffered + (nLength2 - nPos))
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    } catch (CArchiveException*) {
      throw;
    } catch (CException* e) {
      e->Delete();  // the file cannot tell; the chunked read guards
    }
  }
  std::string data;
  size_t nWant = static_cast<size_t>(nBytes);
  while (data.size() < nWant) {
    // Grows by 64 KB at first and then by what has already arrived: 300 KB is read as 64, 64, 128
    // and 44. Memory therefore stays in proportion to data that really exists.
    size_t nChunk = std::min(nWant - data.size(), std::max<size_t>(data.size(), 64 * 1024));
    size_t nOld = data.size();
    try {
      data.resize(nOld + nChunk);
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    EnsureRead(data.data() + nOld, static_cast<UINT>(nChunk));
  }
  if (nCharSize == 2) {
    std::u16string wide(static_cast<size_t>(nLength), u'\0');
    // The units are stored low byte first and assembled byte by byte, so the result does not
    // depend on the machine's byte order.
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<char16_t>(static_cast<BYTE>(data[2 * i]) | (static_cast<BYTE>(data[2 * i + 1]) << 8));
    s = NvUtf16ToUtf8(wide.data(), wide.size());
  } else {
    // The length is passed along, so a zero byte inside the text does not cut it short.
    s = CString(data.data(), static_cast<int>(data.size()));
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Objects and classes

ArchiveMaps& CArchive::Maps() {
  // Created on first use, so an archive that holds only plain values has no tables.
  if (m_pMaps == nullptr) m_pMaps = new ArchiveMaps;
  return *m_pMaps;
}

void CArchive::CheckCount() {
  if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
}

void CArchive::SetStoreParams(UINT nHashSize, UINT) {
  // Only a sizing hint, taken while nothing has been stored yet.
  if (IsStoring() && Maps().store.empty()) Maps().store.reserve(nHashSize);
}

void CArchive::SetLoadParams(UINT nGrowBy) {
  // A size of 1 means that just the null slot is there.
  if (IsLoading() && Maps().load.size() == 1) Maps().load.reserve(nGrowBy);
}

// Gives an object an index without writing or reading anything, so that objects inside it can
// refer to it. Storing and loading must call this at the same point, or all later indexes
// disagree.
void CArchive::MapObject(const CObject* pOb) {
  ArchiveMaps& maps = Maps();
  if (pOb == nullptr) return;
  CheckCount();
  if (IsStoring()) {
    maps.store[pOb] = m_nMapCount++;
  } else {
    maps.load.push_back({const_cast<CObject*>(pOb), 0, ArchiveMaps::kObject});
    ++m_nMapCount;
  }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  if (!IsStoring()) ThrowReadOnly();
  if (pClassRef == nullptr) AfxThrowInvalidArgException();
  if (pClassRef->m_wSchema == 0xFFFF) {
    TRACE("CArchive: class %s is not serializable\n", pClassRef->m_lpszClassName);
    AfxThrowNotSupportedException();
  }
  ArchiveMaps& maps = Maps();
  auto it = maps.store.find(pClassRef);
  if (it != maps.store.end()) {
    DWORD nClassIndex = it->second;
    if (nClassIndex < wBigObjectTag) {
      PutRaw<WORD>(static_cast<WORD>(wClassTag | nClassIndex));
    } else {
      PutRaw<WORD>(wBigObjectTag);
      PutRaw<DWORD>(dwBigClassTag | nClassIndex);
    }
    return;
  }
  // The class takes its index after its record, and ReadClass follows the same order. The first
  // object of a class writes 0xFFFF and the record, with the class as index 1 and the object as 2.
  // A second object of that class writes 0x8001 and becomes 3, and the first one written again is
  // just 0x0002.
  PutRaw<WORD>(wNewClassTag);
  pClassRef->Store(*this);
  CheckCount();
  maps.store[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
  if (!IsStoring()) ThrowReadOnly();
  if (pOb == nullptr) {
    PutRaw<WORD>(wNullTag);
    return;
  }
  ArchiveMaps& maps = Maps();
  auto it = maps.store.find(pOb);
  if (it != maps.store.end()) {
    DWORD nObIndex = it->second;
    if (nObIndex < wBigObjectTag) {
      PutRaw<WORD>(static_cast<WORD>(nObIndex));
    } else {
      PutRaw<WORD>(wBigObjectTag);
      PutRaw<DWORD>(nObIndex);
    }
    return;
  }
  WriteClass(pOb->GetRuntimeClass());
  CheckCount();
  // The index is taken before the object writes itself. If it is reached again through something
  // it contains, a reference is written instead of recursing without end.
  maps.store[pOb] = m_nMapCount++;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  if (!IsLoading()) ThrowWriteOnly();
  if (pClassRefRequested != nullptr && pClassRefRequested->m_wSchema == 0xFFFF) {
    TRACE("CArchive: class %s is not serializable\n", pClassRefRequested->m_lpszClassName);
    AfxThrowNotSupportedException();
  }
  ArchiveMaps& maps = Maps();

  WORD wTag = GetRaw<WORD>();
  // Both tag sizes are brought to the 32-bit form: 0x8005 becomes 0x80000005 and 0x0005 stays 5.
  // wNewClassTag becomes 0x80007FFF, which has the class bit and so passes the test below.
  DWORD obTag;
  if (wTag == wBigObjectTag)
    obTag = GetRaw<DWORD>();
  else
    obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag & 0xFFFFu);

  if (!(obTag & dwBigClassTag)) {
    // An object reference where a class was expected.
    if (pObTag == nullptr) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    *pObTag = obTag;
    return nullptr;
  }

  CRuntimeClass* pClassRef;
  UINT nSchema;
  if (wTag == wNewClassTag) {
    pClassRef = CRuntimeClass::Load(*this, &nSchema);
    if (pClassRef == nullptr) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // A differing schema is accepted only from a class marked VERSIONABLE_SCHEMA, whose Serialize
    // can ask GetObjectSchema which one it is reading.
    if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
      AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
    CheckCount();
    maps.load.push_back({pClassRef, nSchema, ArchiveMaps::kClass});
    ++m_nMapCount;
  } else {
    DWORD nClassIndex = obTag & ~dwBigClassTag;
    // The index comes from the stream and the table holds untyped pointers, so range and kind must
    // be checked before the cast.
    if (nClassIndex == 0 || nClassIndex >= maps.load.size() || maps.load[nClassIndex].kind != ArchiveMaps::kClass)
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    pClassRef = static_cast<CRuntimeClass*>(maps.load[nClassIndex].p);
    nSchema = maps.load[nClassIndex].schema;
  }

  if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);

  // ReadObject takes the schema here and sets m_nObjectSchema itself around Serialize. Without a
  // place for it, the schema goes straight to the member.
  if (pSchema != nullptr)
    *pSchema = nSchema;
  else
    m_nObjectSchema = nSchema;
  if (pObTag != nullptr) *pObTag = obTag;
  return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
  if (IsStoring())
    WriteClass(pClassRef);
  else
    ReadClass(pClassRef, NULL, NULL);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  if (!IsLoading()) ThrowWriteOnly();
  // Only this read: the objects it reads inside the new one may refer back.
  const bool bNewOnly = t_pNewObjectOnly == this;
  t_pNewObjectOnly = nullptr;
  UINT nSchema = 0;
  DWORD obTag = 0;
  CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
  ArchiveMaps& maps = Maps();

  if (pClassRef == nullptr) {
    // Back-reference (or null).
    if (obTag >= maps.load.size()) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    // Null is accepted even for ReadNewObject. An index whose object was deleted is kGone and is
    // refused before its pointer is touched.
    const ArchiveMaps::LoadEntry& entry = maps.load[obTag];
    if (entry.kind == ArchiveMaps::kNull) return nullptr;
    if (bNewOnly || entry.kind != ArchiveMaps::kObject)
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    CObject* pOb = static_cast<CObject*>(entry.p);
    if (pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return pOb;
  }

  // A class that cannot be created is as unusable as an unknown one.
  if (pClassRef->m_pfnCreateObject == nullptr) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  nv::mfc::CheckAllocation();
  CObject* pOb = pClassRef->CreateObject();
  if (pOb == nullptr) AfxThrowMemoryException();

  // The object takes its index before it reads itself, so that objects inside
  // it can refer back to it.
  size_t nIndex = maps.load.size();
  // Until the table knows the object, nothing else refers to it, so a failure here has to delete
  // it.
  try {
    CheckCount();
    maps.load.push_back({pOb, 0, ArchiveMaps::kObject});
  } catch (...) {
    delete pOb;
    throw;
  }
  ++m_nMapCount;
  // Reading objects inside this one changes the member, so the outer object's value is put back on
  // both ways out.
  UINT nSchemaSave = m_nObjectSchema;
  m_nObjectSchema = nSchema;
  try {
    CNestingScope nesting(*this);
    pOb->Serialize(*this);
  } catch (...) {
    // The half-read object is deleted; it and whatever was read inside it can
    // no longer be referred to.
    m_nObjectSchema = nSchemaSave;
    // Starts at the object's own index and so covers everything read inside it. Class entries stay
    // valid, since the class descriptions outlive the failed object.
    for (size_t i = nIndex; i < maps.load.size(); ++i) {
      if (maps.load[i].kind == ArchiveMaps::kObject) {
        maps.load[i].kind = ArchiveMaps::kGone;
        maps.load[i].p = nullptr;
      }
    }
    delete pOb;
    throw;
  }
  m_nObjectSchema = nSchemaSave;
  return pOb;
}

CObject* CArchive::ReadNewObject(const CRuntimeClass* pClassRefRequested) {
  // A back-reference would give the object a second owner (null is no
  // object at all).
  t_pNewObjectOnly = this;
  return ReadObject(pClassRefRequested);
}

void CArchive::EnterNesting() {
  if (!IsLoading()) return;
  // Each level of nested records uses stack, so the depth is limited and overly deep data ends in
  // an exception.
  if (m_nNesting >= kMaxNesting) {
    TRACE("CArchive: records nested deeper than %d\n", kMaxNesting);
    AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  }
  ++m_nNesting;
}

void CArchive::LeaveNesting() {
  if (IsLoading() && m_nNesting > 0) --m_nNesting;
}

// FALSE means that the amount is unknown, not that nothing is left.
BOOL CArchive::GetBytesLeft(ULONGLONG* pnBytes) const {
  if (!IsLoading() || pnBytes == nullptr) return FALSE;
  ULONGLONG nBuffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
  if (m_pFile == nullptr) {
    *pnBytes = nBuffered;
    return TRUE;
  }
  try {
    ULONGLONG nLength = m_pFile->GetLength();
    // The file position is already past the buffered bytes, so both parts are added. For a
    // 1000-byte file at position 512 with 100 bytes consumed, 412 + 488 gives 900.
    ULONGLONG nPos = m_pFile->GetPosition();
    *pnBytes = nBuffered + (nLength > nPos ? nLength - nPos : 0);
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

// Returns 1 before the tables exist, the same as a fresh table with its null slot, so a mark taken
// early still fits later.
size_t CArchive::GetLoadMark() const { return m_pMaps == nullptr ? 1 : m_pMaps->load.size(); }

namespace {

// The plain object collections hold pointers without owning them: their
// destructors leave the elements alone. Classes derived from them may well
// free their elements (a typed list that owns its items), so only these
// exact classes count; anything else frees what it owns itself.
template <class F>
bool ForEachHeldObject(CObject* pOb, F&& f) {
  // The callback may receive null elements and must not change the collection during the walk.
  const CRuntimeClass* pClass = pOb->GetRuntimeClass();
  if (pClass == RUNTIME_CLASS(CObArray)) {
    auto* a = static_cast<CObArray*>(pOb);
    for (INT_PTR i = 0; i < a->GetSize(); ++i) f(a->GetAt(i));
  } else if (pClass == RUNTIME_CLASS(CObList)) {
    auto* l = static_cast<CObList*>(pOb);
    for (POSITION pos = l->GetHeadPosition(); pos != nullptr;) f(l->GetNext(pos));
  } else if (pClass == RUNTIME_CLASS(CMapStringToOb)) {
    auto* m = static_cast<CMapStringToOb*>(pOb);
    CString key;
    CObject* pValue = nullptr;
    for (POSITION pos = m->GetStartPosition(); pos != nullptr;) {
      m->GetNextAssoc(pos, key, pValue);
      f(pValue);
    }
  } else if (pClass == RUNTIME_CLASS(CMapWordToOb)) {
    auto* m = static_cast<CMapWordToOb*>(pOb);
    WORD key = 0;
    CObject* pValue = nullptr;
    for (POSITION pos = m->GetStartPosition(); pos != nullptr;) {
      m->GetNextAssoc(pos, key, pValue);
      f(pValue);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

void CArchive::DeleteObjectsLoadedSince(size_t nMark, CObject* const* ppObjects, INT_PTR nCount) {
  // With no elements to delete, the table is left alone and the objects read since the mark can
  // still be referred to.
  if (m_pMaps == nullptr || nCount <= 0) return;
  // Only objects this load created may be deleted: anything read before the
  // mark belongs to someone else.
  std::unordered_set<CObject*> created;
  for (size_t i = nMark; i < m_pMaps->load.size(); ++i) {
    const ArchiveMaps::LoadEntry& entry = m_pMaps->load[i];
    if (entry.kind == ArchiveMaps::kObject) created.insert(static_cast<CObject*>(entry.p));
  }
  // The container's own elements go, and with each plain object collection
  // among them the elements it read (it would not free them itself). Each
  // object goes once however often it is held.
  std::unordered_set<CObject*> doomed;
  std::vector<CObject*> pending;
  // The insert into doomed succeeds once per object. That removes duplicates and also ends the
  // search when collections contain each other.
  auto take = [&](CObject* pOb) {
    if (pOb != nullptr && created.count(pOb) != 0 && doomed.insert(pOb).second) pending.push_back(pOb);
  };
  for (INT_PTR i = 0; i < nCount; ++i) take(ppObjects[i]);
  // A work list instead of recursion, so deep nesting costs no stack. For elements A, A and a
  // plain list holding A and B, doomed ends up as A, the list and B.
  while (!pending.empty()) {
    CObject* pOb = pending.back();
    pending.pop_back();
    ForEachHeldObject(pOb, take);
  }
  // Everything read since the mark may hang off a deleted object: none of
  // it can be referred to any more. What the deleted objects read inside
  // themselves otherwise is theirs to free.
  for (size_t i = nMark; i < m_pMaps->load.size(); ++i) {
    ArchiveMaps::LoadEntry& entry = m_pMaps->load[i];
    if (entry.kind != ArchiveMaps::kObject) continue;
    entry.kind = ArchiveMaps::kGone;
    entry.p = nullptr;
  }
  // Deletion waits until the search is over, because the collections had to be walked while their
  // elements still existed.
  for (CObject* pOb : doomed) delete pOb;
}

// ---------------------------------------------------------------------------
// Class records

void CRuntimeClass::Store(CArchive& ar) const {
  // The record is the schema, the name's length and the name without a terminator; Load reads it
  // in this order.
  size_t nLen = std::strlen(m_lpszClassName);
  if (nLen > 0xFFFF) AfxThrowNotSupportedException();
  ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(nLen);
  ar.Write(m_lpszClassName, static_cast<UINT>(nLen));
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD wSchema;
  WORD nLen;
  ar >> wSchema >> nLen;
  // The length is a 16-bit value, so a damaged record allocates at most 65535 characters.
  std::string name(nLen, '\0');
  ar.EnsureRead(name.data(), nLen);
  if (pwSchemaNum != nullptr) *pwSchemaNum = wSchema;
  // A zero byte inside the name would make the lookup see only the part before it and possibly
  // find a different class.
  if (std::strlen(name.c_str()) != name.size()) return nullptr;
  // An unknown name returns null, which ReadClass reports as badClass.
  CRuntimeClass* pClass = FromName(name.c_str());
  if (pClass == nullptr) TRACE("CArchive: unknown class %s\n", name.c_str());
  return pClass;
}

// CArchive: the object archive over a CFile.
//
// Byte form (all integers little-endian, no host sizes or padding):
//   BYTE/char/bool 1 byte; WORD/short/WCHAR 2; LONG/DWORD/int/UINT/BOOL/float 4;
//   double/LONGLONG/ULONGLONG 8.
//   CString: length n as one byte (n <= 254), else 0xFF + WORD (n <= 0xFFFD),
//   else 0xFF, WORD 0xFFFF, DWORD n; then the bytes. Reading also accepts the
//   wide form 0xFF, WORD 0xFFFE, a second prefix and n UTF-16 units.
//   Count: WORD n (n <= 0xFFFE), else WORD 0xFFFF and DWORD n.
//   Objects and classes share one index counter starting at 1 (0 = null):
//   null = WORD 0; back-reference = WORD index (<= 0x7FFE) or 0x7FFF + DWORD;
//   class reference = WORD 0x8000|index (index < 0x7FFF) or 0x7FFF + DWORD
//   0x80000000|index; new class = WORD 0xFFFF, WORD schema, WORD name length,
//   name; a new object is its class reference followed by its Serialize.
#pragma once

#include <mfc/cstring.h>
#include <mfc/exceptions.h>
#include <mfc/object.h>

#include <bit>
#include <concepts>
#include <cstring>

class CFile;
class CDocument;

namespace nv::mfc {

template <class T>
inline T ByteSwap(T v) {
  if constexpr (sizeof(T) == 1) {
    return v;
  } else {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
      unsigned char t = b[i];
      b[i] = b[sizeof(T) - 1 - i];
      b[sizeof(T) - 1 - i] = t;
    }
    std::memcpy(&v, b, sizeof(T));
    return v;
  }
}

// Archives are little-endian whatever the host.
template <class T>
inline T ToLittleEndian(T v) {
  if constexpr (std::endian::native == std::endian::little)
    return v;
  else
    return ByteSwap(v);
}

struct ArchiveMaps;

}  // namespace nv::mfc

class NVAPI CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // nBufSize is raised to at least 128 bytes. lpBuf, when given, is used as
  // the buffer and must hold nBufSize bytes for the archive's lifetime.
  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
  // Flushes and closes a storing archive, unless it is destroyed while an
  // exception unwinds (then it is aborted so that no half-written data lands).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  // Schema of the object being read (from its class record); reading it
  // resets it to (UINT)-1.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  // Raw bytes. Read returns fewer bytes at the end of the data.
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);

  // Storing: writes the buffer to the file. Loading: gives the unread part of
  // the buffer back to the file (seeks back).
  void Flush();
  void Close();
  // Detaches from the file without writing what is buffered.
  void Abort();

  // Text lines. WriteString writes the text as it is (no line end added).
  // ReadString reads up to a line feed, which it strips together with a
  // carriage return before it; FALSE / NULL at the end of the data. The
  // buffer form reads at most nMax characters into lpsz (nMax + 1 bytes).
  void WriteString(LPCSTR lpsz);
  BOOL ReadString(CString& rString);
  LPSTR ReadString(LPSTR lpsz, UINT nMax);

  // Counts of the collections.
  DWORD_PTR ReadCount();
  void WriteCount(DWORD_PTR dwCount);

  // Objects and classes.
  CObject* ReadObject(const CRuntimeClass* pClass);
  void WriteObject(const CObject* pOb);
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL, UINT* pSchema = NULL,
                           DWORD* pObTag = NULL);
  void WriteClass(const CRuntimeClass* pClassRef);
  void SerializeClass(const CRuntimeClass* pClassRef);
  // Enters an object that is not written to the archive into the map, so
  // that later references to it are back-references (it takes an index).
  void MapObject(const CObject* pOb);
  void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);

  // Loading: how many bytes are left to read (buffered and in the file), so
  // that a reader can refuse to reserve memory for data that cannot be
  // there. FALSE when the file cannot tell (a stream without a length).
  BOOL GetBytesLeft(ULONGLONG* pnBytes) const;
  // Loading: a mark in the table of objects read so far. A container whose
  // load fails passes the mark taken before it started and the objects it
  // had read; those created since the mark are deleted (each once) and can
  // no longer be referred to. Objects that existed before the mark belong
  // to someone else and are left alone. A plain object collection among
  // them (exactly CObArray, CObList, CMapStringToOb or CMapWordToOb, which
  // never free their elements) takes the elements it read along with it;
  // any other object frees what it owns in its destructor.
  size_t GetLoadMark() const;
  void DeleteObjectsLoadedSince(size_t nMark, CObject* const* ppObjects, INT_PTR nCount);
  void SetLoadParams(UINT nGrowBy = 1024);

  // Loading an object that its reader is to own: null, or an object read
  // here for the first time. A back-reference would give an object that
  // someone already holds (or that holds the reader) a second owner, and
  // each would free it: it is refused (badIndex).
  CObject* ReadNewObject(const CRuntimeClass* pClassRefRequested);

  // Loading: records nest (an object read inside the one reading it, or a
  // record that reads records of its own kind). A read nested deeper than
  // this is refused as damage (genericException) before it can exhaust the
  // stack; no saved state nests anywhere near it.
  static constexpr int kMaxNesting = 64;
  // One level of nesting while it lives; ReadObject keeps one around each
  // object it reads. A record that reads records of its own kind without
  // object records (a tree of nodes) keeps one around each of them.
  // Storing counts nothing: what is in memory is written as it is.
  class CNestingScope {
   public:
    explicit CNestingScope(CArchive& ar) : m_ar(ar) { m_ar.EnterNesting(); }
    ~CNestingScope() { m_ar.LeaveNesting(); }
    CNestingScope(const CNestingScope&) = delete;
    CNestingScope& operator=(const CNestingScope&) = delete;

   private:
    CArchive& m_ar;
  };
  void EnterNesting();
  void LeaveNesting();
  int GetNesting() const { return m_nNesting; }

  // Primitives.
  template <class B>
    requires std::same_as<B, bool>
  CArchive& operator<<(B b) {
    PutRaw<BYTE>(b ? 1 : 0);
    return *this;
  }
  CArchive& operator<<(char ch) { PutRaw(ch); return *this; }
  CArchive& operator<<(signed char ch) { PutRaw(ch); return *this; }
  CArchive& operator<<(unsigned char by) { PutRaw(by); return *this; }
  CArchive& operator<<(short w) { PutRaw(w); return *this; }
  CArchive& operator<<(unsigned short w) { PutRaw(w); return *this; }
  CArchive& operator<<(char16_t ch) { PutRaw(ch); return *this; }
  CArchive& operator<<(int i) { PutRaw(i); return *this; }
  CArchive& operator<<(unsigned int u) { PutRaw(u); return *this; }
  CArchive& operator<<(long l) { PutRaw<int64_t>(l); return *this; }
  CArchive& operator<<(unsigned long l) { PutRaw<uint64_t>(l); return *this; }
  CArchive& operator<<(long long l) { PutRaw<int64_t>(l); return *this; }
  CArchive& operator<<(unsigned long long l) { PutRaw<uint64_t>(l); return *this; }
  CArchive& operator<<(float f) { PutRaw(std::bit_cast<uint32_t>(f)); return *this; }
  CArchive& operator<<(double d) { PutRaw(std::bit_cast<uint64_t>(d)); return *this; }

  CArchive& operator>>(bool& b) { b = GetRaw<BYTE>() != 0; return *this; }
  CArchive& operator>>(char& ch) { ch = GetRaw<char>(); return *this; }
  CArchive& operator>>(signed char& ch) { ch = GetRaw<signed char>(); return *this; }
  CArchive& operator>>(unsigned char& by) { by = GetRaw<unsigned char>(); return *this; }
  CArchive& operator>>(short& w) { w = GetRaw<short>(); return *this; }
  CArchive& operator>>(unsigned short& w) { w = GetRaw<unsigned short>(); return *this; }
  CArchive& operator>>(char16_t& ch) { ch = GetRaw<char16_t>(); return *this; }
  CArchive& operator>>(int& i) { i = GetRaw<int>(); return *this; }
  CArchive& operator>>(unsigned int& u) { u = GetRaw<unsigned int>(); return *this; }
  CArchive& operator>>(long& l) { l = GetRaw<int64_t>(); return *this; }
  CArchive& operator>>(unsigned long& l) { l = GetRaw<uint64_t>(); return *this; }
  CArchive& operator>>(long long& l) { l = GetRaw<int64_t>(); return *this; }
  CArchive& operator>>(unsigned long long& l) { l = GetRaw<uint64_t>(); return *this; }
  CArchive& operator>>(float& f) { f = std::bit_cast<float>(GetRaw<uint32_t>()); return *this; }
  CArchive& operator>>(double& d) { d = std::bit_cast<double>(GetRaw<uint64_t>()); return *this; }

  // Strings (the CString form; a plain C string is written the same way).
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(LPCSTR psz);
  CArchive& operator>>(CString& s);

  friend CArchive& operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
  }

  // Reads exactly nBytes into lpBuf or throws endOfFile.
  void EnsureRead(void* lpBuf, UINT nBytes);
  // Makes at least nBytesNeeded more bytes available in the buffer or throws
  // endOfFile.
  void FillBuffer(UINT nBytesNeeded);

  CDocument* m_pDocument = nullptr;
  CString m_strFileName;  // for exception messages

 protected:
  template <class T>
  void PutRaw(T v) {
    if (!IsStoring()) ThrowReadOnly();
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) Flush();
    T le = nv::mfc::ToLittleEndian(v);
    std::memcpy(m_lpBufCur, &le, sizeof(T));
    m_lpBufCur += sizeof(T);
  }
  template <class T>
  T GetRaw() {
    if (!IsLoading()) ThrowWriteOnly();
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T))
      FillBuffer(static_cast<UINT>(sizeof(T) - static_cast<size_t>(m_lpBufMax - m_lpBufCur)));
    T v;
    std::memcpy(&v, m_lpBufCur, sizeof(T));
    m_lpBufCur += sizeof(T);
    return nv::mfc::ToLittleEndian(v);
  }
  [[noreturn]] void ThrowReadOnly();
  [[noreturn]] void ThrowWriteOnly();
  void CheckCount();
  nv::mfc::ArchiveMaps& Maps();

  UINT m_nMode;
  CFile* m_pFile;
  BYTE* m_lpBufStart = nullptr;
  BYTE* m_lpBufCur = nullptr;
  BYTE* m_lpBufMax = nullptr;
  UINT m_nBufSize;
  BOOL m_bUserBuf;
  UINT m_nObjectSchema = static_cast<UINT>(-1);
  DWORD m_nMapCount = 1;
  int m_nUncaught;
  int m_nNesting = 0;
  nv::mfc::ArchiveMaps* m_pMaps = nullptr;
};

// Geometry structures as their LONG fields in declaration order.
inline CArchive& operator<<(CArchive& ar, const POINT& pt) { return ar << pt.x << pt.y; }
inline CArchive& operator<<(CArchive& ar, const SIZE& sz) { return ar << sz.cx << sz.cy; }
inline CArchive& operator<<(CArchive& ar, const RECT& rc) {
  return ar << rc.left << rc.top << rc.right << rc.bottom;
}
inline CArchive& operator>>(CArchive& ar, POINT& pt) { return ar >> pt.x >> pt.y; }
inline CArchive& operator>>(CArchive& ar, SIZE& sz) { return ar >> sz.cx >> sz.cy; }
inline CArchive& operator>>(CArchive& ar, RECT& rc) {
  return ar >> rc.left >> rc.top >> rc.right >> rc.bottom;
}

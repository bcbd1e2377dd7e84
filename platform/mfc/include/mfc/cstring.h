// CString: the 8-bit string of the MFC-style classes. Text is UTF-8; case
// changes and case-insensitive comparisons fold ASCII letters only.
#pragma once

#include <mfc/memory.h>
#include <win/types.h>

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

class NVAPI CString {
 public:
  // The text lives in storage of the MFC-style classes, so a failed growth
  // throws CMemoryException and leaves the text as it was.
  using Buffer = std::basic_string<char, std::char_traits<char>, nv::mfc::Allocator<char>>;

  CString() = default;
  CString(const CString& s) = default;
  CString(CString&& s) noexcept = default;
  CString(LPCSTR psz);  // NULL gives the empty string
  CString(std::nullptr_t) {}
  CString(LPCSTR pch, int nLength);
  CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}
  explicit CString(char ch, int nRepeat = 1);
  CString(LPCWSTR pwsz);  // UTF-16 to UTF-8
  CString(LPCWSTR pwch, int nLength);
  ~CString() = default;

  CString& operator=(const CString& s) = default;
  CString& operator=(CString&& s) noexcept = default;
  CString& operator=(LPCSTR psz);
  CString& operator=(std::nullptr_t) {
    m_str.clear();
    return *this;
  }
  CString& operator=(char ch);
  CString& operator=(LPCWSTR pwsz);

  CString& operator+=(const CString& s);
  CString& operator+=(LPCSTR psz);
  CString& operator+=(char ch);

  // Length and content.
  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  char operator[](int nIndex) const { return GetAt(nIndex); }
  operator LPCSTR() const { return m_str.c_str(); }
  LPCSTR GetString() const { return m_str.c_str(); }
  void SetString(LPCSTR psz);
  void SetString(LPCSTR pch, int nLength);
  void Append(LPCSTR psz);
  void Append(LPCSTR pch, int nLength);
  void Append(const CString& s) { m_str += s.m_str; }
  void AppendChar(char ch) { m_str += ch; }
  void Truncate(int nNewLength);

  // Comparison: <0, 0 or >0 as the bytes compare.
  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  int Collate(LPCSTR psz) const;
  int CollateNoCase(LPCSTR psz) const;

  // Extraction; out-of-range arguments are clamped.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR pszCharSet) const;
  CString SpanExcluding(LPCSTR pszCharSet) const;
  CString Tokenize(LPCSTR pszTokens, int& iStart) const;

  // In-place changes.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR pszOld, LPCSTR pszNew);
  int Remove(char ch);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR psz);
  int Delete(int nIndex, int nCount = 1);
  CString& Trim();
  CString& Trim(char chTarget);
  CString& Trim(LPCSTR pszTargets);
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(LPCSTR pszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(LPCSTR pszTargets);

  // Searching: index of the first match, or -1.
  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int nStart) const;
  int Find(LPCSTR pszSub) const { return Find(pszSub, 0); }
  int Find(LPCSTR pszSub, int nStart) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR pszCharSet) const;

  // printf-style formatting.
  // The run time's printf dialect (win/crt.h): %I64d and friends, three-digit
  // exponents. Not checked as printf formats, which it is not quite.
  void Format(LPCSTR pszFormat, ...);
  void FormatV(LPCSTR pszFormat, va_list args);
  void AppendFormat(LPCSTR pszFormat, ...);
  void AppendFormatV(LPCSTR pszFormat, va_list args);

  // String resource of the current module; FALSE when there is none.
  BOOL LoadString(UINT nID);

  // Direct buffer access. GetBuffer(n) gives room for n characters and a
  // terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
  LPSTR GetBuffer();
  LPSTR GetBuffer(int nMinBufLength);
  LPSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
  void Preallocate(int nLength);
  void FreeExtra() { m_str.shrink_to_fit(); }
  LPSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() {}

  std::string_view str() const { return m_str; }

 private:
  Buffer m_str;
};

NVAPI CString operator+(const CString& a, const CString& b);
NVAPI CString operator+(const CString& a, LPCSTR b);
NVAPI CString operator+(LPCSTR a, const CString& b);
NVAPI CString operator+(const CString& a, char b);
NVAPI CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

// UTF-16 <-> UTF-8 for the string forms that carry wide text. Unpaired
// surrogates and invalid bytes become U+FFFD.
NVAPI CString NvUtf16ToUtf8(const WCHAR* pwch, size_t nLength);
NVAPI std::u16string NvUtf8ToUtf16(const char* pch, size_t nLength);

// CString.
#include <mfc/cstring.h>
#include <mfc/exceptions.h>
#include <win/crt.h>
#include <win/utf.h>

#include "resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Implements a byte string over one owned buffer, m_str, which the members read or change
// directly. Positions and lengths arrive as int and are range-checked or clamped before they
// become size_t. A null text pointer generally counts as empty text, though the substring search
// answers -1 and the formatting members throw. Case folding and white space cover ASCII alone, and
// wide text is converted to UTF-8 on the way in. The formatting members all end in AppendFormatV.
// Code that writes through GetBuffer must call ReleaseBuffer afterwards to settle the length
// again.
bool IsAsciiSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Independent of the locale: bytes outside the ASCII letters, including those of multi-byte UTF-8
// sequences, pass through unchanged.
char FoldLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }
char FoldUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

int Sign(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

// strcmp, strcoll and strchr need a real string, so callers pass optional text through here first.
LPCSTR NonNull(LPCSTR psz) { return psz != nullptr ? psz : ""; }

// strchr also matches the set's own terminator, so without the first test an embedded NUL would
// count as a member of every set.
bool InSet(LPCSTR pszSet, char ch) { return ch != '\0' && std::strchr(pszSet, ch) != nullptr; }

// The buffer's allocator throws CMemoryException itself; this catches the
// length limit, which the system's code also expects as CMemoryException.
template <class F>
void Guard(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
}

}  // namespace

CString::CString(LPCSTR psz) {
  if (psz != nullptr) m_str = psz;
}

// Copies exactly nLength bytes, embedded NULs included. A null pointer or a length of zero or less
// leaves the string empty.
CString::CString(LPCSTR pch, int nLength) {
  if (pch != nullptr && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) Guard([&] { m_str.assign(static_cast<size_t>(nRepeat), ch); });
}

CString::CString(LPCWSTR pwsz) {
  if (pwsz != nullptr) {
    // Counts 16-bit units rather than characters; a surrogate pair adds two.
    size_t n = 0;
    while (pwsz[n] != 0) ++n;
    *this = NvUtf16ToUtf8(pwsz, n);
  }
}

CString::CString(LPCWSTR pwch, int nLength) {
  if (pwch != nullptr && nLength > 0) *this = NvUtf16ToUtf8(pwch, static_cast<size_t>(nLength));
}

CString& CString::operator=(LPCSTR psz) {
  if (psz == nullptr)
    m_str.clear();
  else
    m_str = psz;  // assign handles a pointer into our own text
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

// The constructor turns null into an empty string, so assigning null clears the text.
CString& CString::operator=(LPCWSTR pwsz) { return *this = CString(pwsz); }

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}

CString& CString::operator+=(LPCSTR psz) {
  if (psz != nullptr) m_str += psz;
  return *this;
}

CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}

// An index equal to the length is rejected too, so the terminator can't be read through here.
char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  m_str[static_cast<size_t>(nIndex)] = ch;
}

void CString::SetString(LPCSTR psz) { *this = psz; }

void CString::SetString(LPCSTR pch, int nLength) {
  if (pch == nullptr || nLength <= 0)
    m_str.clear();
  else
    m_str.assign(pch, static_cast<size_t>(nLength));
}

void CString::Append(LPCSTR psz) { *this += psz; }

void CString::Append(LPCSTR pch, int nLength) {
  if (pch != nullptr && nLength > 0) m_str.append(pch, static_cast<size_t>(nLength));
}

// Can shorten but not extend: a negative length, or one at or beyond the current length, changes
// nothing.
void CString::Truncate(int nNewLength) {
  if (nNewLength >= 0 && nNewLength < GetLength()) m_str.resize(static_cast<size_t>(nNewLength));
}

int CString::Compare(LPCSTR psz) const { return Sign(std::strcmp(m_str.c_str(), NonNull(psz))); }

// Compares byte by byte after folding to lower case, which decides where punctuation sorts: '_'
// (0x5F) comes before 'Z', since that is compared as 'z' (0x7A). The unsigned casts put bytes from
// 0x80 up after ASCII. An embedded NUL ends the comparison.
int CString::CompareNoCase(LPCSTR psz) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(NonNull(psz));
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(FoldLower(static_cast<char>(*a)));
    unsigned char cb = static_cast<unsigned char>(FoldLower(static_cast<char>(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    // The bytes are equal here, so a zero means both strings ended together.
    if (ca == 0) return 0;
  }
}

// The order follows the C locale's collation setting, unlike Compare, which goes by byte value.
int CString::Collate(LPCSTR psz) const { return Sign(std::strcoll(m_str.c_str(), NonNull(psz))); }

// Folds copies of both sides and leaves this string alone. The folding is ASCII, so accented
// letters keep their case when they reach strcoll.
int CString::CollateNoCase(LPCSTR psz) const {
  CString a(*this), b(psz);
  a.MakeLower();
  b.MakeLower();
  return a.Collate(b);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// The sums are done in long long because first + count could overflow an int when a caller passes
// a huge count. With a length of 5, Mid(3, 10) gives 13 > 5, so count becomes 2; a start past the
// end gives an empty string.
CString CString::Mid(int nFirst, int nCount) const {
  long long first = std::max(nFirst, 0);
  long long count = std::max(nCount, 0);
  long long len = GetLength();
  if (first > len) first = len;
  if (first + count > len) count = len - first;
  return CString(m_str.data() + first, static_cast<int>(count));
}

CString CString::Left(int nCount) const {
  int n = std::clamp(nCount, 0, GetLength());
  return CString(m_str.data(), n);
}

// With a length of 5, Right(2) copies 2 bytes from offset 3. Clamping n first keeps the offset
// from going negative.
CString CString::Right(int nCount) const {
  int n = std::clamp(nCount, 0, GetLength());
  return CString(m_str.data() + (GetLength() - n), n);
}

// Returns the leading run of characters found in the set. An embedded NUL ends this run, but
// SpanExcluding passes over one, because InSet answers false for it.
CString CString::SpanIncluding(LPCSTR pszCharSet) const {
  pszCharSet = NonNull(pszCharSet);
  size_t n = 0;
  while (n < m_str.size() && InSet(pszCharSet, m_str[n])) ++n;
  return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const {
  pszCharSet = NonNull(pszCharSet);
  size_t n = 0;
  while (n < m_str.size() && !InSet(pszCharSet, m_str[n])) ++n;
  return Left(static_cast<int>(n));
}

// iStart is the caller's cursor and must be handed back unchanged between calls. For "a,,b" split
// at ",", the first call returns "a" and sets iStart to 2; the second skips the comma there,
// returns "b" and sets 5; the third finds 5 beyond the length 4, sets -1 and returns empty text.
// Test iStart, not the token, to see the end.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
  if (iStart < 0) {
    iStart = -1;
    return CString();
  }
  int len = GetLength();
  // With no delimiters the whole rest of the text is the token, and iStart keeps its value.
  if (pszTokens == nullptr || *pszTokens == '\0') {
    if (iStart < len) return Mid(iStart);
  } else if (iStart < len) {
    int i = iStart;
    while (i < len && InSet(pszTokens, m_str[static_cast<size_t>(i)])) ++i;
    if (i < len) {
      int j = i;
      while (j < len && !InSet(pszTokens, m_str[static_cast<size_t>(j)])) ++j;
      // Steps over the delimiter that ended the token. When the text ended it instead, this gives
      // len + 1, which the next call treats as finished.
      iStart = j + 1;
      return Mid(i, j - i);
    }
  }
  iStart = -1;
  return CString();
}

CString& CString::MakeUpper() {
  for (char& ch : m_str) ch = FoldUpper(ch);
  return *this;
}

CString& CString::MakeLower() {
  for (char& ch : m_str) ch = FoldLower(ch);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

// Counts matches, so replacing a character by itself still returns how often it occurs.
int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (char& ch : m_str) {
    if (ch == chOld) {
      ch = chNew;
      ++n;
    }
  }
  return n;
}

// Works left to right and doesn't search inserted text again. Replacing "aa" by "b" in "aaa"
// matches at 0, moves pos to 2, then copies the last "a": the result is "ba" and the count 1.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew) {
  // Empty search text would match at pos without advancing it, and the loop below would not end.
  if (pszOld == nullptr || *pszOld == '\0') return 0;
  Buffer oldText(pszOld), newText(NonNull(pszNew));  // either may point into this string
  Buffer result;
  int n = 0;
  size_t pos = 0;
  for (;;) {
    size_t hit = m_str.find(oldText, pos);
    if (hit == Buffer::npos) break;
    result.append(m_str, pos, hit - pos);
    result += newText;
    pos = hit + oldText.size();
    ++n;
  }
  if (n == 0) return 0;
  // Copies the tail after the last match; pos may equal the length here, which appends nothing.
  result.append(m_str, pos, Buffer::npos);
  m_str.swap(result);
  return n;
}

int CString::Remove(char ch) {
  size_t before = m_str.size();
  // std::remove moves the kept characters to the front and returns their new end; the erase then
  // cuts off the leftovers.
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

// The index is clamped, so a negative one inserts at the front and one past the end appends.
// Returns the new length.
int CString::Insert(int nIndex, char ch) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_str.insert(static_cast<size_t>(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  Buffer text(NonNull(psz));  // it may point into this string
  m_str.insert(static_cast<size_t>(nIndex), text);
  return GetLength();
}

// Returns the new length, even when nothing was deleted. With a length of 5, Delete(3, 10) takes
// the smaller of 10 and 2 and removes the last two characters.
int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < GetLength()) {
    long long count = std::min<long long>(nCount, GetLength() - nIndex);
    m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(count));
  }
  return GetLength();
}

// Measures the whole run first and erases it once, so the remaining text is moved a single time.
CString& CString::TrimLeft() {
  size_t n = 0;
  while (n < m_str.size() && IsAsciiSpace(m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimLeft(char chTarget) {
  size_t n = 0;
  while (n < m_str.size() && m_str[n] == chTarget) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets) {
  pszTargets = NonNull(pszTargets);
  size_t n = 0;
  while (n < m_str.size() && InSet(pszTargets, m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsAsciiSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(char chTarget) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == chTarget) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets) {
  pszTargets = NonNull(pszTargets);
  size_t n = m_str.size();
  while (n > 0 && InSet(pszTargets, m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

// Trimming the right end first leaves fewer bytes for TrimLeft to move down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  // Nothing can match at the end of the text, so a start equal to the length fails here, while the
  // substring search below accepts it.
  if (nStart >= GetLength()) return -1;
  size_t pos = m_str.find(ch, static_cast<size_t>(nStart));
  return pos == Buffer::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCSTR pszSub, int nStart) const {
  if (pszSub == nullptr) return -1;
  if (nStart < 0) nStart = 0;
  // A start equal to the length is valid: strstr then sees an empty tail, where an empty pszSub is
  // found and the length is returned.
  if (nStart > GetLength()) return -1;
  // Like strstr: the search stops at an embedded NUL of either string.
  const char* base = m_str.c_str();
  const char* hit = std::strstr(base + nStart, pszSub);
  return hit == nullptr ? -1 : static_cast<int>(hit - base);
}

int CString::ReverseFind(char ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == Buffer::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCSTR pszCharSet) const {
  pszCharSet = NonNull(pszCharSet);
  for (size_t i = 0; i < m_str.size(); ++i)
    if (InSet(pszCharSet, m_str[i])) return static_cast<int>(i);
  return -1;
}

void CString::Format(LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

// Formats into a separate string and swaps at the end. The arguments may therefore point into this
// string, as in s.Format("%s!", (LPCSTR)s), and an exception leaves the old text in place.
void CString::FormatV(LPCSTR pszFormat, va_list args) {
  CString result;
  result.AppendFormatV(pszFormat, args);
  m_str.swap(result.m_str);
}

void CString::AppendFormat(LPCSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args) {
  if (pszFormat == nullptr) AfxThrowInvalidArgException();
  // The run time's dialect (%I64d, three-digit exponents), not the C library's.
  std::string text = nv::FormatV(pszFormat, args);
  Guard([&] { m_str.append(text); });
}

// Loads into a temporary so that a missing resource leaves the present text unchanged.
BOOL CString::LoadString(UINT nID) {
  CString text;
  if (!nv::mfc::LoadStringResource(nID, text)) return FALSE;
  *this = std::move(text);
  return TRUE;
}

LPSTR CString::GetBuffer() { return m_str.data(); }

// Raises the length itself, not just the capacity, so GetLength reports nMinBufLength until
// ReleaseBuffer is called. The added bytes are zero, and a smaller request doesn't shorten the
// text.
LPSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) Guard([&] { m_str.resize(static_cast<size_t>(nMinBufLength)); });
  return m_str.data();
}

// Sets the length exactly: a smaller value cuts the text and a larger one pads it with NULs.
LPSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) AfxThrowInvalidArgException();
  Guard([&] { m_str.resize(static_cast<size_t>(nNewLength)); });
  return m_str.data();
}

// A negative length means "up to the first NUL": after GetBuffer(100) and writing "abc",
// ReleaseBuffer(-1) leaves a length of 3. A length beyond the present size throws, since the
// caller was not given that many bytes to fill.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0)
    m_str.resize(strnlen(m_str.c_str(), m_str.size()));
  else if (static_cast<size_t>(nNewLength) <= m_str.size())
    m_str.resize(static_cast<size_t>(nNewLength));
  else
    AfxThrowInvalidArgException();
}

// Reserves capacity and leaves the length and text as they are.
void CString::Preallocate(int nLength) {
  if (nLength > 0) Guard([&] { m_str.reserve(static_cast<size_t>(nLength)); });
}

// These operators copy the left side and append with +=, so a null LPCSTR on either side acts as
// empty text.
CString operator+(const CString& a, const CString& b) {
  CString s(a);
  s += b;
  return s;
}
CString operator+(const CString& a, LPCSTR b) {
  CString s(a);
  s += b;
  return s;
}
CString operator+(LPCSTR a, const CString& b) {
  CString s(a);
  s += b;
  return s;
}
CString operator+(const CString& a, char b) {
  CString s(a);
  s += b;
  return s;
}
CString operator+(char a, const CString& b) {
  CString s(a);
  s += b;
  return s;
}

// ---------------------------------------------------------------------------
// UTF conversions

CString NvUtf16ToUtf8(const WCHAR* pwch, size_t nLength) {
  // The explicit length lets embedded NULs through the conversion; nLength counts 16-bit units.
  std::string out = nv::utf::Utf16ToUtf8(std::u16string_view(pwch, nLength));
  return CString(out.data(), static_cast<int>(out.size()));
}

std::u16string NvUtf8ToUtf16(const char* pch, size_t nLength) {
  return nv::utf::Utf8ToUtf16(std::string_view(pch, nLength));
}

// Helpers shared by the tests of the MFC-style classes.
#pragma once

#include <mfc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// Little-endian pieces of an expected byte form.
inline Bytes W(WORD w) { return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}; }
inline Bytes D(DWORD d) {
  return {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24)};
}
inline Bytes Q(ULONGLONG q) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(q >> (8 * i));
  return b;
}
inline Bytes F64(double d) {
  ULONGLONG q;
  std::memcpy(&q, &d, 8);
  return Q(q);
}
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Runs f on a storing archive over a memory file and returns the bytes.
template <class F>
Bytes StoreBytes(F&& f, int nBufSize = 4096) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store, nBufSize);
    f(ar);
    ar.Close();
  }
  size_t n = static_cast<size_t>(file.GetLength());
  BYTE* p = file.Detach();
  Bytes out(p, p + n);
  std::free(p);
  return out;
}

// Runs f on a loading archive over the bytes.
template <class F>
void LoadBytes(const Bytes& bytes, F&& f, int nBufSize = 4096) {
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, nBufSize);
  f(ar);
}

// Runs f and returns the cause of the CArchiveException it throws (-1 when
// it throws none, -2 for another exception).
template <class F>
int ArchiveCause(F&& f) {
  try {
    f();
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    return -2;
  }
  return -1;
}

// Archives in memory for the chart tests: what an object stores, and what
// loading given bytes into it does.
#pragma once

#include <mfc.h>

#include <cstdint>
#include <vector>

namespace charts_test {

using Bytes = std::vector<uint8_t>;

template <class Body>
Bytes Store(Body body) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    body(ar);
    ar.Close();
  }
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

inline Bytes Stored(CObject& object) {
  return Store([&](CArchive& ar) { object.Serialize(ar); });
}

// -1 when the load went through, else the archive exception's cause (any
// other exception: -2).
inline int Load(const Bytes& in, CObject& object) {
  Bytes copy = in;
  CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
  try {
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    ar.Close();
    return -1;
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  } catch (CException* e) {
    e->Delete();
    return -2;
  }
}

// Little-endian pieces of an expected archive.
inline void Put(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutI32(Bytes& b, int32_t v) { Put(b, static_cast<uint32_t>(v), 4); }
// An archive count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
inline void PutCount(Bytes& b, uint32_t n) {
  if (n < 0xFFFF) {
    Put(b, n, 2);
  } else {
    Put(b, 0xFFFF, 2);
    Put(b, n, 4);
  }
}

}  // namespace charts_test

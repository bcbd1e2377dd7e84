/*
 * Collects bytes in one block grown by realloc and hands them out as a separate SAFEARRAY copy.
 */
#include "VarData.h"

#include <cstdlib>
#include <cstring>

bool CVarData::Append(DWORD count, const BYTE* bytes) {
  if (count == 0) return true;
  if (!bytes) return false;
  unsigned long long need = static_cast<unsigned long long>(m_size) + count;
  if (need > m_capacity) {
    // Takes the next multiple of the step above need: with step 256, a need of 600 gives 768, and
    // so does 512.
    unsigned long long cap = static_cast<unsigned long long>(m_growStep) * (need / m_growStep + 1);
    if (cap > 0xFFFFFFFFull) return false;
    void* p = std::realloc(m_data, static_cast<size_t>(cap));
    // A failed realloc leaves the old block and its bytes valid.
    if (!p) return false;
    m_data = static_cast<BYTE*>(p);
    m_capacity = static_cast<DWORD>(cap);
  }
  std::memcpy(m_data + m_size, bytes, count);
  m_size += count;
  return true;
}

void CVarData::Clear() {
  std::free(m_data);
  m_data = nullptr;
  m_size = 0;
  m_capacity = 0;
}

VARIANT CVarData::ToVariant() const {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, m_size);
  if (!sa) return v;
  if (m_size) std::memcpy(sa->pvData, m_data, m_size);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = sa;
  return v;
}

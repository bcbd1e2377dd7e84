// CVarData: the growable receive buffer of a shared port.
#pragma once

#include <com.h>

class CVarData {
 public:
  CVarData() = default;
  explicit CVarData(DWORD growStep) : m_growStep(growStep ? growStep : 256) {}
  ~CVarData() { Clear(); }
  CVarData(const CVarData&) = delete;
  CVarData& operator=(const CVarData&) = delete;

  // Appends the bytes; false (and nothing appended) when the block cannot grow.
  bool Append(DWORD count, const BYTE* bytes);
  void Clear();
  // A VARIANT of VT_ARRAY|VT_UI1 holding a copy of the bytes (lower bound 0);
  // empty when the array cannot be made. The caller clears it.
  VARIANT ToVariant() const;

  DWORD Size() const { return m_size; }
  DWORD Capacity() const { return m_capacity; }
  const BYTE* Data() const { return m_data; }
  void SetGrowStep(DWORD step) { m_growStep = step ? step : 256; }

 private:
  BYTE* m_data = nullptr;
  DWORD m_size = 0;
  DWORD m_growStep = 256;
  DWORD m_capacity = 0;
};

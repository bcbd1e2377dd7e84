// Shared helpers of the planner data tests: dates, archives in memory and
// the rule classes registered once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <win/localetest.h>

#include "kitappointment.h"
#include "kitappointmentproperty.h"
#include "kitrecurrence.h"

inline COleDateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return COleDateTime(y, m, d, h, mi, s);
}

using Bytes = std::vector<unsigned char>;

// Writes through an archive into memory.
template <class Fn>
Bytes Store(Fn fn) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    fn(ar);
    ar.Close();
  }
  ULONGLONG n = file.GetLength();
  Bytes out(static_cast<size_t>(n));
  file.SeekToBegin();
  if (n) file.Read(out.data(), static_cast<UINT>(n));
  return out;
}

// Reads from bytes through an archive; the archive exception's cause, or -1
// when the read succeeded.
template <class Fn>
int Load(const Bytes& bytes, Fn fn) {
  CMemFile file;
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  int cause = -1;
  {
    CArchive ar(&file, CArchive::load);
    try {
      fn(ar);
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
  }
  return cause;
}

// Little-endian byte builder for expected archive forms.
struct ByteWriter {
  Bytes b;
  ByteWriter& u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
  ByteWriter& u16(unsigned v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
  ByteWriter& u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
  ByteWriter& f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    u32(static_cast<uint32_t>(v));
    return u32(static_cast<uint32_t>(v >> 32));
  }
  ByteWriter& date(double d, uint32_t status = 0) { u32(status); return f64(d); }
  ByteWriter& newClass(const char* name) {
    u16(0xFFFF).u16(1).u16(static_cast<unsigned>(std::strlen(name)));
    for (const char* p = name; *p; ++p) u8(static_cast<unsigned char>(*p));
    return *this;
  }
  ByteWriter& str(const std::string& s) {
    u8(static_cast<unsigned>(s.size()));
    for (char c : s) u8(static_cast<unsigned char>(c));
    return *this;
  }
};

// The four rule classes under the ids 1 to 4 in a registrator of the test's
// own, as the planner control registers them.
CKitRecurrenceRuleRegistrator& TestRegistrator();

enum { RULE_DAILY = 1, RULE_WEEKLY = 2, RULE_MONTHLY = 3, RULE_YEARLY = 4 };

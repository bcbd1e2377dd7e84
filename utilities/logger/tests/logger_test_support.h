// Helpers for the .lgr tests: hand-built bytes, a temporary folder, and a document
// wired to its own store and schemes.
#pragma once

#include <win/testsandbox.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestProfileStore.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/ViewSchemes.h"

// Little-endian bytes in the archive's forms.
struct Bytes {
  std::vector<BYTE> b;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<BYTE>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(unsigned long v) { return u16(v & 0xFFFF).u16((v >> 16) & 0xFFFF); }
  // Counts up to 65534 take two bytes. From 65535 on, the marker 0xFFFF comes first and the count
  // follows in four, so 65535 itself becomes FF FF FF FF 00 00.
  Bytes& count(unsigned long n) { return n < 0xFFFF ? u16(n) : u16(0xFFFF).u32(n); }
  Bytes& text(const std::string& s) {
    if (s.size() < 255) {
      u8(static_cast<unsigned>(s.size()));
    } else {
      // A 300-byte text starts FF 2C 01. The length keeps only its low 16 bits, so texts must stay
      // within 65535 bytes.
      u8(0xFF).u16(static_cast<unsigned>(s.size()));
    }
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const std::vector<BYTE>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

using TempFolder = nv::test::TempDir;

// A file that can't be opened gives an empty vector, just like an empty file.
inline std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A store, schemes and document of their own, on the process-wide pool.
struct LgrFixture {
  LgrFixture() {
    CStringPool::Instance().Clear();
    store.SetViewScheme(&schemes.m_current);
    store.SetLogToFile(&logToFile);
  }
  // Runs before the members are destroyed. The store is emptied first, so it holds no events when
  // the shared pool is cleared.
  ~LgrFixture() {
    logToFile.Close();
    store.ClearStore();
    CStringPool::Instance().Clear();
  }

  // Goes in through AddNewEvent, so an added event can also set off the store's automatic save.
  void Add(BYTE level, const std::string& text, const std::string& file = "", WORD line = 0, LONG time = 0,
           WORD ms = 0) {
    CLogEvent e;
    e.m_level = level;
    e.m_text.Assign(text);
    e.m_fileName.Assign(file);
    e.m_line = line;
    e.m_time = time;
    e.m_milliseconds = ms;
    store.AddNewEvent(e);
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    for (const CLogEvent& e : store.Events()) out.push_back(e.GetDisplayText());
    return out;
  }

  // The order of these members matters: each is built from those above it. The store also points
  // to the current scheme, so it must be destroyed before the schemes.
  TestProfileStore profileStore;
  CLoggerProfile profile{&profileStore};
  CViewSchemeList schemes{profile};
  CEventStore store;
  CLogToFile logToFile;
  CLogDocumentCore doc{store, schemes, logToFile};
};

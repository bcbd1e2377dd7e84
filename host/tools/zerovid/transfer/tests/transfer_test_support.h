// Shared helpers of the transfer tests: a temporary working folder (received
// files go to ".\Files" under it), the manual clock, and byte helpers.
#pragma once

#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

inline WORD Le16At(const Bytes& b, size_t at) {
  return static_cast<WORD>(b.at(at) | (b.at(at + 1) << 8));
}

inline DWORD Le32At(const Bytes& b, size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<DWORD>(b.at(at + 3)) << 24);
}

inline Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs each test in a fresh folder of its own, on the manual clock.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = std::filesystem::current_path();
    ASSERT_TRUE(m_temp.Ok());
    m_folder = m_temp.path();
    std::filesystem::current_path(m_folder);
    NvClockSetManual(TRUE);
  }
  void TearDown() override {
    NvClockSetManual(FALSE);
    std::filesystem::current_path(m_previous);
  }

  const std::filesystem::path& Folder() const { return m_folder; }
  std::filesystem::path Received(const std::string& name) const { return m_folder / "Files" / name; }

 private:
  std::filesystem::path m_previous;
  nv::test::TempDir m_temp{"zerovid-transfer"};
  std::filesystem::path m_folder;
};

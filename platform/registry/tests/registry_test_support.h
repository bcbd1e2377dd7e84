// A temporary folder and a registry database inside it, for one test.
#pragma once
#include <win/registry.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nv::test {

// A file that cannot be opened yields an empty string, just as an empty file does.
inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content; the stream closes on return, so a following read sees the new
// bytes.
inline void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

class TempRegistry : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir = tmp_.path();
    db = dir / "registry.db";
    ASSERT_EQ(NvRegistryUseDatabase(db.c_str()), ERROR_SUCCESS);
  }
  void TearDown() override { NvRegistryClose(); }

 private:
  // Destroyed with the fixture, after TearDown has closed the registry.
  nv::test::TempDir tmp_{"nvreg"};

 protected:
  std::filesystem::path dir;
  std::filesystem::path db;
};

}  // namespace nv::test

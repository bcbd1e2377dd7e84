// A private session directory, registry and temporary folder for each test
// program, so tests never touch the user's own.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class NvTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/nvcore-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("NORVALE_SESSION", (root_ + "/session").c_str(), 1);
    setenv("NORVALE_REGISTRY", (root_ + "/registry.db").c_str(), 1);
    setenv("TMP", root_.c_str(), 1);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root_.c_str());
  }
  static const std::string& Root() { return root_; }

 private:
  static inline std::string root_;
};

// A fresh folder per test under the program's root.
inline std::string NvTestDir(const char* name) {
  std::string dir = NvTestEnvironment::Root() + "/" + name;
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << dir;
  return dir;
}

#define NV_TEST_ENVIRONMENT() \
  static ::testing::Environment* const nv_test_env_ = ::testing::AddGlobalTestEnvironment(new NvTestEnvironment)

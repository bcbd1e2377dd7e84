// A second process for the cross-process tests: the helper program run with a
// command, an argument and optional extra environment, read line by line.
#pragma once
#include <gtest/gtest.h>
#include <win/childprocess.h>

#include <string>
#include <vector>

namespace nv::test {

class IpcHelper : public ChildProcess {
 public:
  // `env` entries ("NAME=value") are put before the test's own environment.
  IpcHelper(const char* cmd, const std::string& arg, const std::vector<std::string>& env = {})
      : ChildProcess(NV_IPC_HELPER, {cmd, arg}, env) {}
};

}  // namespace nv::test

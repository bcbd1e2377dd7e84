// A folder of scratch files for a fuzz entry, made once per process and
// removed when the process ends. It is in memory (/dev/shm) where the system
// has that, so that a database or file an entry writes and syncs for every
// input costs no disk I/O; else it is under /tmp. A process that aborts on a
// finding leaves its folder behind, as a finding's evidence.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"

namespace nv::fuzz {

inline const std::string& ScratchDir() {
  static const std::string* dir = [] {
    std::string made;
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      if (::access(parent, W_OK | X_OK) != 0) continue;
      std::string pattern = std::string(parent) + "/nv-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) {
        made = pattern;
        break;
      }
    }
    NV_FUZZ_CHECK(!made.empty());
    auto* kept = new std::string(made);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return kept;
  }();
  return *dir;
}

}  // namespace nv::fuzz

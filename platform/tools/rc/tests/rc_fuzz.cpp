// Fuzz entry for resource scripts. The bytes are a script; when it compiles,
// what the compiler wrote must be what the platform's readers take: every
// menu loads from a buffer of exactly its size, and every string block is
// sixteen counted strings that end where the data ends. Compiling the same
// script twice gives the same resources.
#include <unistd.h>

#include <win32.h>

#include <fstream>
#include <string>
#include <vector>

#include "../src/compiler.h"
#include "fuzz_check.h"

namespace {

std::vector<nv::rc::Resource> CompileScript(const std::string& path) {
  nv::rc::Sources sources;
  nv::rc::Preprocessor pp(sources, {});
  std::vector<nv::rc::Token> tokens = pp.Run(path);
  return nv::rc::Compile(tokens, pp, sources);
}

void CheckStringBlock(const std::vector<uint8_t>& data) {
  size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    NV_FUZZ_CHECK(at + 2 <= data.size());
    const size_t n = data[at] | data[at + 1] << 8;
    at += 2 + 2 * n;
  }
  NV_FUZZ_CHECK(at == data.size());
}

void CheckMenu(const std::vector<uint8_t>& data) {
  // A copy of exactly the resource's size: a read past it is a finding.
  std::vector<uint8_t> exact(data);
  HMENU menu = LoadMenuIndirect(exact.data());
  NV_FUZZ_CHECK(menu != nullptr);
  DestroyMenu(menu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  // Files named by the script would be read whole; devices never end.
  for (const char* word : {"include", "/dev", "/proc", "/sys"})
    if (script.find(word) != std::string::npos) return 0;
  static const std::string path = "/tmp/nv-rc-fuzz-" + std::to_string(getpid()) + ".rc";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << script;
  }
  std::vector<nv::rc::Resource> first;
  try {
    first = CompileScript(path);
  } catch (const nv::rc::Error&) {
    unlink(path.c_str());
    return 0;
  }
  const std::vector<nv::rc::Resource> second = CompileScript(path);
  unlink(path.c_str());
  NV_FUZZ_CHECK(second.size() == first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    const nv::rc::Resource& r = first[i];
    NV_FUZZ_CHECK(second[i].data == r.data && second[i].nameId == r.nameId && second[i].name == r.name);
    if (!r.typeName.empty()) continue;
    if (r.typeId == 6) CheckStringBlock(r.data);
    if (r.typeId == 4) CheckMenu(r.data);
  }
  return 0;
}

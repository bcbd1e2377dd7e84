// Engine settings a fuzz entry asks of libFuzzer, as defaults: a flag of the
// same name given on the command line wins.
//
//   NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")
//
// libFuzzer calls LLVMFuzzerInitialize before it reads its flags; the seed
// replay of builds without libFuzzer never calls it.
//
// Why an entry turns the entropic schedule off: for every input the schedule
// counts how often each coverage feature was reached, and looks every
// feature that fewer than 256 inputs reached up in a plain list of all such
// features. An entry whose inputs run through windows, layouts and drawing
// reaches tens of thousands of features, most of them rarely while a run is
// young, so that look-up cost several times the input itself for the first
// thousands of inputs: a minute's run spent most of its time there and tried
// a few hundred inputs. The plain schedule tries several times as many.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace nv::fuzz {

inline void AddEngineDefaults(int* argc, char*** argv, std::initializer_list<const char*> flags) {
  static std::vector<char*>* args = nullptr;  // what argv points at from now on
  args = new std::vector<char*>(*argv, *argv + *argc);
  for (const char* flag : flags) {
    const std::string_view name(flag, std::strcspn(flag, "="));
    bool given = false;
    for (int i = 1; i < *argc; ++i) {
      const std::string_view arg((*argv)[i]);
      given = given || (arg.substr(0, name.size()) == name && (arg.size() == name.size() || arg[name.size()] == '='));
    }
    if (!given) args->insert(args->begin() + 1, const_cast<char*>(flag));
  }
  *argc = static_cast<int>(args->size());
  args->push_back(nullptr);
  *argv = args->data();
}

}  // namespace nv::fuzz

#define NV_FUZZ_ENGINE_DEFAULTS(...)                                \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {   \
    nv::fuzz::AddEngineDefaults(argc, argv, {__VA_ARGS__});        \
    return 0;                                                      \
  }

// Test kit for saved state: the bytes of binary values, and a registry that
// refuses to store the values named to it, as a full disk or a read-only
// database would, for every load and save of the framework while the object
// lives.
//
//   kit::RefusedValues refused({"IsVisible"});
//   EXPECT_FALSE(bar.SaveState("Test"));
#pragma once

#include <mfc.h>

#include <set>
#include <string>
#include <vector>

namespace kit {

// The bytes of a binary value (empty when there is none), and a value
// written with the given bytes, its key made when missing.
std::vector<BYTE> ReadValue(const CString& key, const char* name);
bool WriteValue(const CString& key, const char* name, const std::vector<BYTE>& bytes);

class RefusedValues {
 public:
  // `times` < 0 refuses every write of the names; otherwise only the first
  // `times` of them, and the later ones are stored.
  explicit RefusedValues(std::set<std::string> names, int times = -1);
  ~RefusedValues();
  RefusedValues(const RefusedValues&) = delete;
  RefusedValues& operator=(const RefusedValues&) = delete;

  // How many writes were refused so far.
  static int Refusals();
};

}  // namespace kit

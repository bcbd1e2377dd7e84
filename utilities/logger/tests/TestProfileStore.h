// An in-memory registry profile for tests: section -> key -> value, all as text.
#pragma once

#include <map>
#include <string>

#include "logger/LoggerProfile.h"
#include "logger/LoggerText.h"

// Numbers and texts share one map, so a value written as a number can be read back as text, and a
// test can look into values directly.
class TestProfileStore : public IProfileStore {
 public:
  int GetProfileInt(const char* section, const char* key, int defaultValue) override {
    auto v = Find(section, key);
    // The default is only for a missing key; a text that is present goes through TextToInt
    // whatever it holds.
    return v ? logger::TextToInt(*v) : defaultValue;
  }
  bool WriteProfileInt(const char* section, const char* key, int value) override {
    values[Key(section, key)] = std::to_string(value);
    return true;
  }
  std::string GetProfileString(const char* section, const char* key, const char* defaultValue) override {
    auto v = Find(section, key);
    return v ? *v : std::string(defaultValue);
  }
  bool WriteProfileString(const char* section, const char* key, const char* value) override {
    values[Key(section, key)] = value;
    return true;
  }

  static std::string Key(const char* section, const char* key) {
    // Both parts are lower-cased, so lookups ignore case: Main and Size give main|size.
    return logger::ToLower(section) + "|" + logger::ToLower(key);
  }
  const std::string* Find(const char* section, const char* key) const {
    auto it = values.find(Key(section, key));
    return it == values.end() ? nullptr : &it->second;
  }

  std::map<std::string, std::string> values;
};

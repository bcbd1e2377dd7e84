// CProfilePerInstance: which registry profile this running instance uses.
//
// Each running instance claims the lowest free number n through a named event
// "PPI-<program>-<n>" that it holds signalled while it runs. The platform
// frees a named event when the last process holding it ends, so a Logger that
// crashed gives its number back at once.
#pragma once

#include <win/types.h>

#include <string>

class CProfilePerInstance {
 public:
  static constexpr int kMaxInstance = 200;

  CProfilePerInstance() = default;
  ~CProfilePerInstance();
  CProfilePerInstance(const CProfilePerInstance&) = delete;
  CProfilePerInstance& operator=(const CProfilePerInstance&) = delete;

  // Claims a number (once) and returns the profile name to use: the given one
  // for number 0 or without a claim, "<profile> <n + 1>" otherwise.
  std::string Claim(const std::string& programName, const std::string& profileName);
  // The claimed number, -1 before a claim or when every number was taken.
  int GetInstance() const { return m_instance; }
  // Gives the number back (the destructor does too).
  void Release();

 private:
  HANDLE m_event = nullptr;
  int m_instance = -1;
};

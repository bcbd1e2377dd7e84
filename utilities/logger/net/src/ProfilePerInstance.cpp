#include "logger/ProfilePerInstance.h"

#include <win/kernel.h>

CProfilePerInstance::~CProfilePerInstance() { Release(); }

void CProfilePerInstance::Release() {
  if (m_event) ::CloseHandle(m_event);
  m_event = nullptr;
  m_instance = -1;
}

std::string CProfilePerInstance::Claim(const std::string& programName, const std::string& profileName) {
  if (m_event) return m_instance > 0 ? profileName + " " + std::to_string(m_instance + 1) : profileName;
  // Two instances starting together must not both see a number free: the
  // search is one process at a time.
  HANDLE lock = ::CreateMutex(nullptr, FALSE, "_CProfilePerInstance_");
  bool locked = lock && ::WaitForSingleObject(lock, INFINITE) != WAIT_FAILED;
  for (int n = 0; n <= kMaxInstance && !m_event; ++n) {
    std::string name = "PPI-" + programName + "-" + std::to_string(n);
    HANDLE h = ::CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    if (!h) continue;
    if (::WaitForSingleObject(h, 0) == WAIT_OBJECT_0) {
      ::CloseHandle(h);  // held by a running instance
      continue;
    }
    ::SetEvent(h);
    m_event = h;
    m_instance = n;
  }
  if (locked) ::ReleaseMutex(lock);
  if (lock) ::CloseHandle(lock);
  if (m_instance > 0) return profileName + " " + std::to_string(m_instance + 1);
  return profileName;
}

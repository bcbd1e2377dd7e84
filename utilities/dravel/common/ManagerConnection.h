// A client's connection to DravelManager: the manager interface and the
// advise cookie of the client's _IDravelManagerEvents sink.
#pragma once

#include "DravelInterfaces.h"

namespace dravel {

class CManagerConnection {
 public:
  CManagerConnection() = default;
  ~CManagerConnection();
  CManagerConnection(const CManagerConnection&) = delete;
  CManagerConnection& operator=(const CManagerConnection&) = delete;

  // Creates the manager and advises the sink on it. Returns the result of the
  // creation; when only the advise fails the manager is released again.
  HRESULT Connect(_IDravelManagerEvents* pSink);
  // E_FAIL without a manager; otherwise the result of the unadvise.
  HRESULT Disconnect();
  // E_FAIL without a manager; otherwise the manager's answer.
  HRESULT ResetAll();

  bool IsConnected() const { return m_pManager != nullptr; }
  DWORD Cookie() const { return m_dwCookie; }

 private:
  IDravelManager* m_pManager = nullptr;
  DWORD m_dwCookie = 0;
};

}  // namespace dravel

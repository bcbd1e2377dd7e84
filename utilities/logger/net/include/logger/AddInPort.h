// CAddInPort: one port of an installed add-in, as the port list keeps it.
#pragma once

#include <com.h>

#include <atomic>
#include <string>

#include "logger/AddInPortBase.h"
#include "logger/LoggerAddIn.h"

class CAddInEventSinkBase;

class CAddInPort : public CAddInPortBase {
 public:
  CAddInPort() = default;
  ~CAddInPort() override;
  // A further port of the same add-in: the id and texts, inactive, with empty
  // trace formats and file registry.
  CAddInPort* CopyPort() const;

  bool IsActive() const { return m_active.load(); }

  std::string m_description;
  std::string m_classText;  // the add-in's subkey under "AddIns": a ProgID or {class id}
  std::string m_fileText;
  // Set by whoever holds the add-in object (the intake thread); read by the
  // user-interface thread for the port panes and the saved configuration.
  std::atomic<bool> m_active{false};

  // The add-in object, its advised sink and the cookie, while the port is
  // active. Touched on the intake thread only.
  CComPtr<ILoggerAddIn> m_addIn;
  CAddInEventSinkBase* m_sink = nullptr;  // holds a reference
  DWORD m_cookie = 0;
};

// The number SetPortId hands an add-in: the instance number n (0 for the first
// running Logger, -1 without one) times 100, plus the port id added on the low
// 16 bits only.
LONG AddInPortNumber(int instanceNumber, LONG portId);

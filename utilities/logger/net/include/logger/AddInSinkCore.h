// What an add-in's event sink does with each call, apart from COM: the
// arguments arrive as plain values, and the sink's port (none once the port
// was deactivated) receives the definitions.
//
// A port's trace formats are read by the user-interface thread while the
// intake thread defines them, so a definition never changes a stored format:
// it builds a changed copy and replaces the stored one whole.
#pragma once

#include <win/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "logger/AddInPortBase.h"

class CEventStore;
class CLogEvent;

// One element of a value-name list: a 32-bit number, a text, or anything else
// (ignored).
using AddInValue = std::variant<std::monostate, int32_t, std::string>;

// The argument array of OnLogEvent: its element size and raw bytes; absent
// when the VARIANT had no array.
struct AddInArguments {
  bool isArray = false;
  size_t elementSize = 0;
  std::vector<BYTE> bytes;
};

class CAddInSinkCore {
 public:
  explicit CAddInSinkCore(CEventStore& store) : m_store(store) {}

  void SetPort(CAddInPortBase* port) { m_port = port; }
  CAddInPortBase* GetPort() const { return m_port.get(); }

  // Builds the event and hands it on (m_take), or to the store when nobody takes it.
  void OnLogEvent(BYTE level, DWORD traceId, DWORD fileIndex, const std::string& fileName, WORD line,
                  const std::string& text, const AddInArguments& args);
  void AddSourcePath(DWORD fileIndex, const std::string& path);
  void DefineTraceFormat(DWORD traceId, const std::string& format, DWORD fileIndex, const std::string& fileName,
                         WORD line);
  void SetTraceFlag(WORD value) { m_traceFlag = value != 0; }
  void ResetPort();
  void DefineValueNames(DWORD traceId, int16_t argIndex, const std::vector<AddInValue>& values);

  // Splits the text argument at U+0001 (runs count as one, leading ones are
  // skipped): text, details, and the arrow pair from tokens 3 ("from") and 4 ("to").
  static void SplitText(const std::string& text, std::string& eventText, std::string& details, WORD& arrow,
                        bool& hasArrow);

  // Where the events go: the add-in host hands them to the intake, which holds
  // them while there is no list view (a sink on its own stores them).
  std::function<void(const CLogEvent&)> m_take;
  bool m_traceFlag = true;

 private:
  CEventStore& m_store;
  CPortRef m_port;
};

// CAddInPortBase: what an event needs of the add-in port it came from.
//
// The add-in host's CAddInPort derives from it and adds the add-in object, its
// event sink and the registry configuration. This part carries the port's name,
// its trace formats and its file registry, which the intake thread fills while
// the user-interface thread reads them for the list.
#pragma once

#include <win/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "logger/PortFileRegistry.h"
#include "logger/TraceFormat.h"

class CAddInPortBase {
 public:
  CAddInPortBase() = default;
  CAddInPortBase(const CAddInPortBase&) = delete;
  CAddInPortBase& operator=(const CAddInPortBase&) = delete;
  virtual ~CAddInPortBase();

  // "%s %d" of the display name and the port id plus 1; the add-in host appends the
  // add-in's status text when asked for it.
  virtual std::string GetDisplayText(bool withStatus) const;

  // The registry's path for a file name when it resolves, else the name unchanged.
  std::string ResolvePath(std::string_view name) const;

  // Trace formats by trace id. A format is replaced as a whole, so a reader on
  // another thread keeps the one it found for as long as it uses it.
  std::shared_ptr<const TraceFormat> FindTraceFormat(DWORD traceId) const;
  void SetTraceFormat(DWORD traceId, std::shared_ptr<const TraceFormat> format);
  void ClearTraceFormats();

  CPortFileRegistry& GetFileRegistry() { return m_files; }
  const CPortFileRegistry& GetFileRegistry() const { return m_files; }

  LONG m_portId = 0;
  std::string m_displayName;

 private:
  mutable std::mutex m_formatLock;
  std::map<DWORD, std::shared_ptr<const TraceFormat>> m_traceFormats;
  CPortFileRegistry m_files;
};

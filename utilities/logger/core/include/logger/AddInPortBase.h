// CAddInPortBase: what an event needs of the add-in port it came from.
//
// A port counts its references: every event that came through it holds one,
// so a port removed from the list (or the whole list deleted) lives on, inactive,
// for as long as a stored event still shows its name, trace formats and files.
// The creator of a port holds the first reference.
//
// The add-in host's CAddInPort derives from it and adds the add-in object, its
// event sink and the registry configuration. This part carries the port's name,
// its trace formats and its file registry, which the intake thread fills while
// the user-interface thread reads them for the list.
#pragma once

#include <win/types.h>

#include <atomic>
#include <cstddef>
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

  void AddRef() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the port with its last reference.
  void Release() const {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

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
  mutable std::atomic<long> m_refs{1};
  mutable std::mutex m_formatLock;
  std::map<DWORD, std::shared_ptr<const TraceFormat>> m_traceFormats;
  CPortFileRegistry m_files;
};

// A counted reference to a port.
class CPortRef {
 public:
  CPortRef() = default;
  CPortRef(std::nullptr_t) {}  // NOLINT: a null reference
  CPortRef(CAddInPortBase* port) : m_port(port) {  // NOLINT: takes a reference of its own
    if (m_port) m_port->AddRef();
  }
  CPortRef(const CPortRef& other) : CPortRef(other.m_port) {}
  CPortRef(CPortRef&& other) noexcept : m_port(other.m_port) { other.m_port = nullptr; }
  CPortRef& operator=(CPortRef other) noexcept {
    std::swap(m_port, other.m_port);
    return *this;
  }
  ~CPortRef() {
    if (m_port) m_port->Release();
  }
  // Takes over the creator's reference of a new port.
  static CPortRef Adopt(CAddInPortBase* port) {
    CPortRef ref;
    ref.m_port = port;
    return ref;
  }

  CAddInPortBase* get() const { return m_port; }
  operator CAddInPortBase*() const { return m_port; }  // NOLINT: reads like the pointer it holds
  CAddInPortBase* operator->() const { return m_port; }
  CAddInPortBase& operator*() const { return *m_port; }

 private:
  CAddInPortBase* m_port = nullptr;
};

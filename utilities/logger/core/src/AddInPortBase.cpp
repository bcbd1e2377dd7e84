/*
 * Names an add-in port for display, completes bare file names through its file registry, and keeps
 * its trace formats by id under a separate lock.
 */
#include "logger/AddInPortBase.h"

#include "logger/LoggerText.h"

CAddInPortBase::~CAddInPortBase() = default;

std::string CAddInPortBase::GetDisplayText(bool /*withStatus*/) const {
  return m_displayName + " " + logger::Decimal(static_cast<long long>(m_portId) + 1);
}

std::string CAddInPortBase::ResolvePath(std::string_view name) const {
  DWORD index = 0;
  std::string path;
  if (m_files.ResolveName(name, index, path)) return path;
  return std::string(name);
}

std::shared_ptr<const TraceFormat> CAddInPortBase::FindTraceFormat(DWORD traceId) const {
  std::lock_guard<std::mutex> guard(m_formatLock);
  auto it = m_traceFormats.find(traceId);
  // The shared pointer keeps the format alive for the caller even when the id is replaced or
  // erased afterwards.
  return it == m_traceFormats.end() ? nullptr : it->second;
}

void CAddInPortBase::SetTraceFormat(DWORD traceId, std::shared_ptr<const TraceFormat> format) {
  std::lock_guard<std::mutex> guard(m_formatLock);
  // A null format removes the id instead of storing null.
  if (format)
    m_traceFormats[traceId] = std::move(format);
  else
    m_traceFormats.erase(traceId);
}

void CAddInPortBase::ClearTraceFormats() {
  std::lock_guard<std::mutex> guard(m_formatLock);
  m_traceFormats.clear();
}

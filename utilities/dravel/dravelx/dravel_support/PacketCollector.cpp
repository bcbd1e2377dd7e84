#include "dravel_support/PacketCollector.h"

#include <algorithm>
#include <limits>

#include "dravel_support/DataBuffer.h"

namespace dravel_support {

namespace {
// The receive buffer grows in large steps: one reallocation per 8 KB at most.
constexpr int kReceiveGrowBy = 8192;
}  // namespace

template <class TBuffer>
CCollectorCore<TBuffer>::CCollectorCore() : m_buffer(256) {
  std::lock_guard<std::mutex> lock(m_bufferLock);
  m_buffer.SetGrowBy(kReceiveGrowBy);
}

template <class TBuffer>
CCollectorCore<TBuffer>::~CCollectorCore() = default;

template <class TBuffer>
HRESULT CCollectorCore<TBuffer>::Feed(const BYTE* pData, UINT nCount) {
  if (pData == nullptr && nCount > 0) return E_INVALIDARG;
  std::unique_lock<std::mutex> lock(m_bufferLock);
  // When the buffer cannot grow the bytes of this call are lost; what is
  // already buffered is still cut.
  if (nCount > 0) m_buffer.Append(pData, nCount);
  if (m_bRaising) return S_OK;  // the feed that is raising will cut these bytes
  m_bRaising = true;
  try {
    for (;;) {
      CutFrames();
      if (m_cutFrames.empty()) break;
      lock.unlock();
      for (const CutFrame& frame : m_cutFrames) RaiseFrame(m_cutBytes.data() + frame.offset, frame);
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    m_bRaising = false;
    throw;
  }
  m_bRaising = false;
  return S_OK;
}

template <class TBuffer>
void CCollectorCore<TBuffer>::CutFrames() {
  m_cutFrames.clear();
  const BYTE* data = m_buffer.GetData();
  UINT remaining = m_buffer.GetLength();
  UINT pos = 0;
  while (remaining > 0) {
    CutFrame frame;
    if (ParseFrame(data + pos, remaining, frame) == 0) {
      ++pos;
      --remaining;
      continue;
    }
    if (frame.length == 0 || frame.length > remaining) break;
    frame.offset = pos;
    m_cutFrames.push_back(frame);
    pos += frame.length;
    remaining -= frame.length;
  }
  if (pos == 0) return;
  // The consumed bytes leave the receive buffer in one move; the frames are
  // raised from this copy, which no nested feed or reset can reach.
  m_cutBytes.assign(data, data + pos);
  while (pos > 0) {
    UINT chunk = std::min<UINT>(pos, static_cast<UINT>(std::numeric_limits<int>::max()));
    m_buffer.Erase(0, static_cast<int>(chunk));
    pos -= chunk;
  }
}

template <class TBuffer>
void CCollectorCore<TBuffer>::Reset() {
  std::lock_guard<std::mutex> lock(m_bufferLock);
  m_buffer.Clear();
}

template <class TBuffer>
void CCollectorCore<TBuffer>::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_listLock);
  std::vector<WORD>().swap(m_requests);
}

template <class TBuffer>
void CCollectorCore<TBuffer>::AddKey(WORD key) {
  std::lock_guard<std::mutex> lock(m_listLock);
  if (std::find(m_requests.begin(), m_requests.end(), key) == m_requests.end()) m_requests.push_back(key);
}

template <class TBuffer>
bool CCollectorCore<TBuffer>::NextRequestMatch(WORD key, size_t& i) const {
  std::lock_guard<std::mutex> lock(m_listLock);
  for (; i < m_requests.size(); ++i) {
    if (m_requests[i] == key) return true;
  }
  return false;
}

template <class TBuffer>
UINT CCollectorCore<TBuffer>::GetBufferedCount() const {
  std::lock_guard<std::mutex> lock(m_bufferLock);
  return m_buffer.GetLength();
}

template <class TBuffer>
UINT CCollectorCore<TBuffer>::GetBufferCapacity() const {
  std::lock_guard<std::mutex> lock(m_bufferLock);
  return m_buffer.GetCapacity();
}

template <class TBuffer>
std::vector<WORD> CCollectorCore<TBuffer>::GetRequests() const {
  std::lock_guard<std::mutex> lock(m_listLock);
  return m_requests;
}

template class CCollectorCore<quibx::CDataBuffer>;
template class CCollectorCore<dravelx::CDataBuffer>;

}  // namespace dravel_support

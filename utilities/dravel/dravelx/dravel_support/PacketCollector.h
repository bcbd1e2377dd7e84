// The packet collector shared by both controls: receive buffer, request list,
// the feed loop that cuts frames, and reset. Each control's framing
// (quibx::CPacketCollector, dravelx::CPacketCollector) supplies the frame
// parser and the routine that raises a cut frame.
//
// Frames are raised outside the buffer walk: a feed cuts every complete frame,
// moves those bytes out of the receive buffer and only then runs the packet
// callbacks. A host that pumps messages inside its packet handler may feed the
// collector again (the bytes are appended and cut by the feed that is already
// raising, after its current frames, so the order of frames holds) or reset it
// (which drops what is still buffered, not the frames already cut).
#pragma once

#include <win/types.h>

#include <atomic>
#include <mutex>
#include <span>
#include <vector>

typedef struct tagVARIANT VARIANT;

namespace dravel_support {

// One frame cut from the stream: where it lies among the cut bytes, its
// whole length, and what the framing needs to remember to raise it.
struct CutFrame {
  UINT offset = 0;
  UINT length = 0;
  DWORD info = 0;
};

template <class TBuffer>
class CCollectorCore {
 public:
  // Received bytes in; complete frames out through the packet callbacks.
  // E_INVALIDARG for a null pointer with a non-zero count.
  HRESULT Feed(const BYTE* pData, UINT nCount);
  // The control's data callback: E_INVALIDARG, nothing buffered, unless the
  // VARIANT holds a one-dimensional array (as many bytes as it has elements).
  HRESULT Feed(const VARIANT& varData);
  // Drops every buffered byte (the partial frame); requests stay.
  void Reset();
  // Empties the request list and frees its storage.
  void ClearRequests();

  // Packet mode: 1 while received data goes to the collector rather than to
  // the control's OnData event.
  BOOL IsPacketMode() const { return m_bPacketMode.load(); }
  void SetPacketMode(BOOL bOn) { m_bPacketMode.store(bOn ? TRUE : FALSE); }

  UINT GetBufferedCount() const;
  UINT GetBufferCapacity() const;
  std::vector<WORD> GetRequests() const;

  virtual ~CCollectorCore();

 protected:
  CCollectorCore();
  CCollectorCore(const CCollectorCore&) = delete;
  CCollectorCore& operator=(const CCollectorCore&) = delete;

  // 0: no frame starts at p (the byte is skipped); 1: frame.length is the
  // whole frame's length, or 0 while it is incomplete. Runs under the buffer
  // lock and must not call out.
  virtual int ParseFrame(const BYTE* p, UINT nCount, CutFrame& frame) = 0;
  // Raises one cut frame; runs with no lock held.
  virtual void RaiseFrame(const BYTE* pFrame, const CutFrame& frame) = 0;

  // Appends the key unless it is already listed.
  void AddKey(WORD key);
  // Finds the next request equal to key at or after index i, reading the
  // list afresh, so a handler may change the list between two matches.
  bool NextRequestMatch(WORD key, size_t& i) const;

 private:
  void CutFrames();

  mutable std::mutex m_bufferLock;
  TBuffer m_buffer;
  bool m_bRaising = false;  // a feed is raising frames (guarded by the buffer lock)

  // Owned by the feed that raises; nobody else touches them.
  std::vector<BYTE> m_cutBytes;
  std::vector<CutFrame> m_cutFrames;

  mutable std::mutex m_listLock;
  std::vector<WORD> m_requests;

  std::atomic<BOOL> m_bPacketMode{FALSE};
};

}  // namespace dravel_support

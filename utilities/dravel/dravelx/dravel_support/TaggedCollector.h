// QuibX's packet collector: tagged frames.
//
//   offset 0  type (8 bits)
//          1  tag (8 bits)
//          2  payload length n (16 bits, little-endian)
//          4  n payload bytes, then one pad byte when n is odd
//
// No start marker and no checksum: the collector never skips a byte, so after
// a broken frame only a reset brings it back in step.
#pragma once

#include "dravel_support/DataBuffer.h"
#include "dravel_support/PacketCollector.h"

namespace quibx {

class CPacketCollector : public dravel_support::CCollectorCore<CDataBuffer> {
 public:
  CPacketCollector() = default;
  ~CPacketCollector() override = default;

  // Always 1; frameLength is the whole frame's length (header, payload and
  // pad byte) or 0 while the frame is incomplete.
  static int ParseTaggedFrame(const BYTE* p, UINT nCount, UINT& frameLength);

  // Requests the type given by the low 8 bits; always 1.
  int AddRequest(int nType);
  // The control's RequestPacket: requests the type and switches packet mode on.
  SHORT RequestPacket(SHORT nFormat);
  // The control's ClearPackets: no requests, packet mode off.
  SHORT ClearPackets();

 protected:
  // One requested frame: nLength is the length field as a signed 16-bit
  // number; payload holds the payload and its pad byte. The payload is valid
  // only during the call. The collector's own version does nothing.
  virtual void OnFramedPacket(BYTE nType, BYTE nTag, SHORT nLength, std::span<const BYTE> payload);

 private:
  int ParseFrame(const BYTE* p, UINT nCount, dravel_support::CutFrame& frame) override;
  void RaiseFrame(const BYTE* pFrame, const dravel_support::CutFrame& frame) override;
};

}  // namespace quibx

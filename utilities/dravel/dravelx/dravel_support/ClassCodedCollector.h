// DravelX's packet collector: class-coded frames.
//
// The top five bits of a frame's first byte are its class; the class decides
// how many bytes must be buffered before the length can be read, the frame's
// length, where its payload starts and, for classes 10, 16 and 24, a tag that
// the host can ask for separately. Class 0 bytes start no frame and are
// skipped one by one. Requests are keys: tag * 256 + class.
#pragma once

#include "dravel_support/DataBuffer.h"
#include "dravel_support/PacketCollector.h"

namespace dravelx {

// What the framing knows about the frame at the start of some bytes.
struct DravelFrame {
  BYTE cls = 0;       // first byte >> 3
  BYTE lowBits = 0;   // first byte & 7, passed as nExtended
  BYTE tag = 0;       // classes 10, 16 and 24 only; 0 otherwise
  UINT header = 0;    // offset of the payload
  UINT length = 0;    // whole frame, first byte included; 0 while incomplete
};

class CPacketCollector : public dravel_support::CCollectorCore<CDataBuffer> {
 public:
  // Kinds of OnPacketEx, by tagged class.
  enum { kindClass10 = 1, kindClass24 = 2, kindClass16 = 3 };

  CPacketCollector() = default;
  ~CPacketCollector() override = default;

  // 0 when no frame starts at p (class 0); otherwise 1 with frameLength set
  // to the frame's length, or 0 while it is incomplete.
  static int ParseDravelFrame(const BYTE* p, UINT nCount, UINT& frameLength);
  static int ParseDravelFrame(const BYTE* p, UINT nCount, DravelFrame& frame);

  static WORD MakeKey(BYTE cls, BYTE tag) { return static_cast<WORD>(tag * 256 + cls); }

  // Both arguments are taken as their low 8 bits. 1 when the key is listed
  // (now or before), 0 when refused: untagged classes take only tag 0, and
  // class 0 and classes above 31 are never requested.
  int AddRequest(int nClass, int nTag);

  // The control's members: RequestPacket switches packet mode on when the
  // class is accepted; RequestPacketEx adds tagged keys, returns 0 and leaves
  // packet mode alone; ClearPackets drops every key and switches packet mode off.
  SHORT RequestPacket(SHORT nFormat);
  SHORT RequestPacketEx(SHORT nType, SHORT nFormat);
  SHORT ClearPackets();

 protected:
  // One requested frame. The collector's version raises OnPacketEx for the
  // tagged classes and OnPacket for all others. The payload is valid only
  // during the call.
  virtual void OnClassPacket(BYTE nClass, BYTE nTag, BYTE nLowBits, std::span<const BYTE> payload);
  virtual void OnPacket(SHORT nFormat, SHORT nExtended, std::span<const BYTE> payload);
  virtual void OnPacketEx(SHORT nFormat, SHORT nType, SHORT nExtended, std::span<const BYTE> payload);

 private:
  int ParseFrame(const BYTE* p, UINT nCount, dravel_support::CutFrame& frame) override;
  void RaiseFrame(const BYTE* pFrame, const dravel_support::CutFrame& frame) override;
};

}  // namespace dravelx

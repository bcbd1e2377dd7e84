/*
 * Splits buffered bytes into class-coded frames and passes the requested ones to overridable
 * handlers. ParseFrame measures a frame and packs its tag and payload offset into one integer,
 * which RaiseFrame later unpacks to build the payload view and the request key. Requests use that
 * same key form, so a frame reaches OnClassPacket only when its class and tag match the list. From
 * there the tagged classes go to OnPacketEx and the others to OnPacket.
 */
#include "dravel_support/ClassCodedCollector.h"

namespace dravelx {

namespace {

// Bytes that must be buffered, counted from the first, before a frame's
// length can be read; 0 for class 0, which starts no frame.
constexpr BYTE kMinimum[32] = {
    0,                       // 0
    3, 3, 3, 3, 3, 3,        // 1-6
    4,                       // 7
    5,                       // 8
    3,                       // 9
    2, 2, 2, 2, 2, 2,        // 10-15
    3, 3, 3, 3, 3, 3, 3, 3,  // 16-23
    2, 2, 2, 2, 2, 2,        // 24-29
    6,                       // 30
    5,                       // 31
};

}  // namespace

int CPacketCollector::ParseDravelFrame(const BYTE* p, UINT nCount, DravelFrame& frame) {
  frame = DravelFrame{};
  if (p == nullptr || nCount == 0) return 1;
  const BYTE b0 = p[0];
  const BYTE cls = b0 >> 3;
  frame.cls = cls;
  frame.lowBits = b0 & 7;
  if (kMinimum[cls] == 0) return 0;
  // The minimum covers the highest index read below: w needs 3 bytes for p[2], class 31 needs 5
  // for p[4], and the classes with a minimum of 2 read no further than p[1].
  if (nCount < kMinimum[cls]) return 1;

  // Every class with a minimum of 3 or more may read w.
  const UINT w = kMinimum[cls] >= 3 ? p[1] + 256u * p[2] : 0;
  UINT length = 0;
  UINT header = 1;
  UINT tagAt = 0;  // offset of the tag byte, 0 for untagged classes
  switch (cls) {
    // The top 5 bits of w count the bytes beyond the first three: p[1] = 0x00 and p[2] = 0x28 give
    // w = 0x2800, 5 after the shift and a length of 8.
    case 1: length = (w >> 11) + 3; break;
    case 2: length = (w >> 13) + 3; break;
    case 3: length = 2 * (w >> 11) + 3; break;
    case 4: length = 2 * (w >> 13) + 3; break;
    case 5: length = 4 * (w >> 11) + 3; break;
    case 6: length = 4 * (w >> 13) + 3; break;
    case 7: length = 4; break;
    case 8: length = 5; break;
    // Bits 9 and 10 scale the 5-bit count by 1, 2, 4 or 8. With w = 0x2C00 the count is 5 and the
    // shift 2, so the length is 20 + 3 = 23.
    case 9: length = ((w >> 11) << ((w >> 9) & 3)) + 3; break;
    case 30: length = p[1] + 2u; break;
    case 31: length = p[4] + 5u; break;
    default:
      if (cls <= 15) {  // 10-15
        // The low bits give lengths from 2 to 9, so a class 10 frame has a tag byte even at its
        // shortest. First byte 0x53 is class 10 with low bits 3, length 5.
        length = (b0 & 7) + 2u;
        if (cls == 10) tagAt = 1;
      } else if (cls <= 23) {  // 16-23
        length = w + 3;
        header = 3;
        if (cls == 16) tagAt = 3;
      } else {  // 24-29
        length = p[1] + 2u;
        header = 2;
        if (cls == 24) tagAt = 2;
      }
      break;
  }
  // Until the whole frame is buffered, length, header and tag stay 0, and the 0 length tells the
  // caller to wait.
  if (length > nCount) return 1;
  frame.length = length;
  frame.header = header;
  // The tag is the payload's first byte. A class-16 frame with w = 0 or a
  // class-24 frame with a zero length byte has no payload: its tag is 0, not
  // the first byte of whatever follows the frame.
  if (tagAt != 0 && tagAt < length) frame.tag = p[tagAt];
  return 1;
}

int CPacketCollector::ParseDravelFrame(const BYTE* p, UINT nCount, UINT& frameLength) {
  DravelFrame frame;
  int r = ParseDravelFrame(p, nCount, frame);
  frameLength = frame.length;
  return r;
}

int CPacketCollector::AddRequest(int nClass, int nTag) {
  const BYTE cls = static_cast<BYTE>(nClass & 0xFF);
  const BYTE tag = static_cast<BYTE>(nTag & 0xFF);
  // The tagged classes take any tag, including 0. Masking comes first, so nClass 266 (0x10A) is
  // accepted as class 10.
  if (cls != 10 && cls != 16 && cls != 24 && (tag != 0 || cls < 1 || cls > 31)) return 0;
  AddKey(MakeKey(cls, tag));
  return 1;
}

SHORT CPacketCollector::RequestPacket(SHORT nFormat) {
  if (AddRequest(nFormat, 0) == 0) return 0;
  SetPacketMode(TRUE);
  return 1;
}

// A higher nType narrows the set of classes: 1 requests three, 2 drops class 10, and 3 leaves
// class 16 alone. Other values add nothing, and the result is 0 either way.
SHORT CPacketCollector::RequestPacketEx(SHORT nType, SHORT nFormat) {
  const int tag = nFormat & 0xFF;
  switch (nType) {
    case 1:
      AddRequest(10, tag);
      AddRequest(24, tag);
      AddRequest(16, tag);
      break;
    case 2:
      AddRequest(24, tag);
      AddRequest(16, tag);
      break;
    case 3:
      AddRequest(16, tag);
      break;
    default:
      break;
  }
  return 0;
}

SHORT CPacketCollector::ClearPackets() {
  ClearRequests();
  SetPacketMode(FALSE);
  return 1;
}

void CPacketCollector::OnClassPacket(BYTE nClass, BYTE nTag, BYTE nLowBits, std::span<const BYTE> payload) {
  switch (nClass) {
    case 10: OnPacketEx(nTag, kindClass10, nLowBits, payload); break;
    case 24: OnPacketEx(nTag, kindClass24, nLowBits, payload); break;
    case 16: OnPacketEx(nTag, kindClass16, nLowBits, payload); break;
    default: OnPacket(nClass, nLowBits, payload); break;
  }
}

void CPacketCollector::OnPacket(SHORT, SHORT, std::span<const BYTE>) {}

void CPacketCollector::OnPacketEx(SHORT, SHORT, SHORT, std::span<const BYTE>) {}

int CPacketCollector::ParseFrame(const BYTE* p, UINT nCount, dravel_support::CutFrame& cut) {
  DravelFrame frame;
  int r = ParseDravelFrame(p, nCount, frame);
  cut.length = frame.length;
  // The tag fills the low 8 bits and the payload offset sits above it: tag 5 in a class 24 frame,
  // with header 2, gives 0x205. RaiseFrame relies on this layout.
  cut.info = frame.tag | (frame.header << 8);
  return r;
}

void CPacketCollector::RaiseFrame(const BYTE* pFrame, const dravel_support::CutFrame& cut) {
  const BYTE cls = pFrame[0] >> 3;
  const BYTE lowBits = pFrame[0] & 7;
  const BYTE tag = static_cast<BYTE>(cut.info & 0xFF);
  const UINT header = cut.info >> 8;
  // A complete frame is at least as long as its header, so the subtraction cannot wrap; a class 16
  // frame with w = 0 has length 3, header 3 and an empty payload. The span points into pFrame and
  // copies nothing.
  const std::span<const BYTE> payload(pFrame + header, cut.length - header);
  const WORD key = MakeKey(cls, tag);
  for (size_t i = 0; NextRequestMatch(key, i); ++i) OnClassPacket(cls, tag, lowBits, payload);
}

}  // namespace dravelx

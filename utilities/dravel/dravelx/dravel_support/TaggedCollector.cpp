/*
 * Cuts length-prefixed frames from the received bytes and hands each to OnFramedPacket once per
 * matching request. The base feed loop calls ParseFrame under its buffer lock and RaiseFrame later
 * without it. Requests affect only the raising, so frames nobody requested are still consumed.
 */
#include "dravel_support/TaggedCollector.h"

namespace quibx {

int CPacketCollector::ParseTaggedFrame(const BYTE* p, UINT nCount, UINT& frameLength) {
  frameLength = 0;
  if (p == nullptr || nCount < 4) return 1;
  UINT n = p[2] + 256u * p[3];
  // The pad keeps frames even: n = 5 and n = 6 both give 10.
  UINT length = 4 + n + (n & 1);
  if (nCount >= length) frameLength = length;
  return 1;
}

int CPacketCollector::AddRequest(int nType) {
  AddKey(static_cast<WORD>(nType & 0xFF));
  return 1;
}

SHORT CPacketCollector::RequestPacket(SHORT nFormat) {
  AddRequest(nFormat);
  SetPacketMode(TRUE);
  return 1;
}

SHORT CPacketCollector::ClearPackets() {
  ClearRequests();
  SetPacketMode(FALSE);
  return 1;
}

void CPacketCollector::OnFramedPacket(BYTE, BYTE, SHORT, std::span<const BYTE>) {}

int CPacketCollector::ParseFrame(const BYTE* p, UINT nCount, dravel_support::CutFrame& frame) {
  return ParseTaggedFrame(p, nCount, frame.length);
}

void CPacketCollector::RaiseFrame(const BYTE* pFrame, const dravel_support::CutFrame& frame) {
  const BYTE type = pFrame[0];
  const BYTE tag = pFrame[1];
  const auto length = static_cast<SHORT>(static_cast<WORD>(pFrame[2] | (pFrame[3] << 8)));
  const std::span<const BYTE> payload(pFrame + 4, frame.length - 4);
  // The list is read again for each match, so OnFramedPacket may change it.
  for (size_t i = 0; NextRequestMatch(type, i); ++i) OnFramedPacket(type, tag, length, payload);
}

}  // namespace quibx

/*
 * Keeps the list of objects waiting for device replies and hands a reply to them in the order they
 * were added. The receive code calls one of the reply methods, which wraps that call in a lambda
 * and leaves the walk to ForEach. The flash reply differs in that it also gathers an answer.
 */
#include "model/ReplyReaders.h"

#include <algorithm>

void CReplyReaders::Add(IReplyReader* reader) {
  if (reader != nullptr && !Contains(reader)) m_readers.push_back(reader);
}

void CReplyReaders::Remove(const IReplyReader* reader) {
  m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), reader), m_readers.end());
}

bool CReplyReaders::Contains(const IReplyReader* reader) const {
  return std::find(m_readers.begin(), m_readers.end(), reader) != m_readers.end();
}

template <class Call>
void CReplyReaders::ForEach(Call call) {
  // A reader's handler may run the message loop, and the list may change
  // under it: the turns are taken from a copy, and each reader is looked up
  // again before its turn.
  const std::vector<IReplyReader*> turns = m_readers;
  for (IReplyReader* reader : turns) {
    // Looking the address up before using it matters because an earlier handler may have removed
    // the reader, whose object may be gone by now.
    if (Contains(reader)) call(*reader);
  }
}

void CReplyReaders::OnSystemInfoReply(std::span<const BYTE> data) {
  ForEach([&](IReplyReader& r) { r.OnSystemInfoReply(data); });
}

void CReplyReaders::OnPhyParamsReply(std::span<const BYTE> payload) {
  ForEach([&](IReplyReader& r) { r.OnPhyParamsReply(payload); });
}

void CReplyReaders::OnMacPibReply(std::span<const BYTE> records) {
  ForEach([&](IReplyReader& r) { r.OnMacPibReply(records); });
}

bool CReplyReaders::OnFlashReply(std::span<const BYTE> data) {
  bool taken = false;
  // The call stands left of the || so that it is made even when taken is already true; the other
  // way round, readers after the first taker would miss the reply.
  ForEach([&](IReplyReader& r) { taken = r.OnFlashReply(data) || taken; });
  return taken;
}

void CReplyReaders::OnTextReceived(std::span<const BYTE> text) {
  ForEach([&](IReplyReader& r) { r.OnTextReceived(text); });
}

void CReplyReaders::OnReceiverReply(std::span<const BYTE> reply) {
  ForEach([&](IReplyReader& r) { r.OnReceiverReply(reply); });
}

void CReplyReaders::OnSendConfirmation(WORD status) {
  ForEach([&](IReplyReader& r) { r.OnSendConfirmation(status); });
}

void CReplyReaders::OnRpyAcknowledgement(BYTE tag) {
  ForEach([&](IReplyReader& r) { r.OnRpyAcknowledgement(tag); });
}

// The readers of the modem's replies: the dialogs (and the frame's port
// connection) that wait for what the device answers. A reader is added to
// the frame's list while it waits (a dialog while its window is open) and
// the receive code calls it directly, in the order the readers were added.
//
// Every call is synchronous on the user-interface thread: the bytes are the
// receive code's own and are valid only during the call, so a reader copies
// what it keeps. A reader may be added or removed while a reply is handed
// out (a handler that asks the user runs the message loop, and a dialog
// can close meanwhile): one removed is not called again, one added hears
// the next reply.
#pragma once

#include <win/types.h>

#include <span>
#include <vector>

class IReplyReader {
 public:
  // GET_SYSTEM_INFO, after the view has parsed it: the data after the
  // header (the CRC words first), as long as the length field says.
  virtual void OnSystemInfoReply(std::span<const BYTE> /*data*/) {}
  // GET_PHY_PARAMS: the reply's payload.
  virtual void OnPhyParamsReply(std::span<const BYTE> /*payload*/) {}
  // GET_MAC_PIB, after the MAC PIB pane has it: a PRIME device's attribute
  // records; empty for a G3 device, whose attribute objects hold the values.
  virtual void OnMacPibReply(std::span<const BYTE> /*records*/) {}
  // FIRMWARE_FLASH: the data after the header. true when the reader took it
  // (the flash dialog is open).
  virtual bool OnFlashReply(std::span<const BYTE> /*data*/) { return false; }
  // DATA_TRANSFER: a text message from the peer.
  virtual void OnTextReceived(std::span<const BYTE> /*text*/) {}
  // DATA_TRANSFER: a file receiver's reply, from its magic on.
  virtual void OnReceiverReply(std::span<const BYTE> /*reply*/) {}
  // DATA_TRANSFER: the device's confirmation of a sent packet.
  virtual void OnSendConfirmation(WORD /*status*/) {}
  // An empty DATA_TRANSFER: the device's RPY acknowledgement, with its
  // flags byte.
  virtual void OnRpyAcknowledgement(BYTE /*tag*/) {}

 protected:
  ~IReplyReader() = default;
};

// The list the receive code hands replies to; it reads as one reader that
// passes each reply to all of its own.
class CReplyReaders final : public IReplyReader {
 public:
  CReplyReaders() = default;
  CReplyReaders(const CReplyReaders&) = delete;
  CReplyReaders& operator=(const CReplyReaders&) = delete;

  // Adding one already there (or null), or removing one that is not,
  // changes nothing. Removing compares the address alone: a reader may be
  // removed on its way out.
  void Add(IReplyReader* reader);
  void Remove(const IReplyReader* reader);
  bool Contains(const IReplyReader* reader) const;
  bool IsEmpty() const { return m_readers.empty(); }

  void OnSystemInfoReply(std::span<const BYTE> data) override;
  void OnPhyParamsReply(std::span<const BYTE> payload) override;
  void OnMacPibReply(std::span<const BYTE> records) override;
  // true when any reader took it.
  bool OnFlashReply(std::span<const BYTE> data) override;
  void OnTextReceived(std::span<const BYTE> text) override;
  void OnReceiverReply(std::span<const BYTE> reply) override;
  void OnSendConfirmation(WORD status) override;
  void OnRpyAcknowledgement(BYTE tag) override;

 private:
  // Calls each reader that is on the list when the reply comes and still
  // on it when its turn comes.
  template <class Call>
  void ForEach(Call call);

  std::vector<IReplyReader*> m_readers;
};

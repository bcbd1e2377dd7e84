/*
 * Turns one byte string into a run of device messages for a view whose frame and charts are
 * recording doubles, then walks the same bytes as G3 records. The view gets its frame and status
 * chart first, since the messages act through them. While messages run, a callback holds the byte
 * counts passed on against the size just delivered; panes and charts are checked once at the end.
 */
#include "dispatcher_fuzz.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#include "doubles/RecordingChart.h"
#include "doubles/RecordingFrame.h"
#include "model/G3Attributes.h"
#include "model/ZerovidView.h"
#include "protocol/HostMessage.h"

namespace {

// Types the dispatcher acts on, so most messages reach a handler.
const BYTE kTypes[] = {DATA_TRANSFER,       GET_SYSTEM_INFO,     GET_PHY_PIB,    GET_MAC_PIB,
                       RESET_DEVICE,        0x0A,                0x0B,           SET_SYSTEM_CONFIG,
                       SET_MAC_PIB,         LINK_QUALITY_REPORT, CHANNEL_SYNC_STATUS, ESTIMATION_PERIODS,
                       GET_PHY_PARAMS,      SET_PHY_TX_TEST_MODE, MAC_COMMAND,   FIRMWARE_FLASH};

const WORD kDeviceTypes[] = {DeviceTypeUnknown, DeviceTypePrimeIec432, DeviceTypePrimeIp,
                             DeviceTypeG3,      DeviceTypeTorv,        DeviceTypeTessel};

bool ChartsFinite(const CRecordingChart& chart) {
  for (int c = 0; c < CRecordingChart::kChannels; ++c) {
    for (const auto& p : chart.Channel(c)) {
      if (!std::isfinite(p.value)) return false;
    }
  }
  return true;
}

}  // namespace

bool FuzzDispatcherOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  CRecordingFrame frame;
  CRecordingChart status;
  CZerovidView view;
  view.SetMainFrame(&frame);
  view.SetStatusChart(&status);
  // Byte 0 serves twice: modulo 6 picks the type and the top bit turns on RPY flow control. 0x83
  // is 131, which leaves 5, so Tessel with flow control.
  frame.m_device.m_nDeviceType = kDeviceTypes[data[0] % std::size(kDeviceTypes)];
  frame.m_device.m_bRpyFlowControl = (data[0] & 0x80) != 0;
  frame.InitMacPibPane();

  bool ok = true;
  // Every forwarded count must lie within the message's data.
  size_t delivered = 0;
  frame.m_onMessage = [&ok, &delivered](const CRecordingFrame::Message& m) {
    using H = CRecordingFrame::Heard;
    // An acknowledgement's value is the message tag, not a byte count, so it is left out of the
    // comparison.
    if (m.what != H::Write && m.what != H::RpyAcknowledgement && m.value > delivered) ok = false;
  };

  size_t at = 1;
  while (at + 6 <= size && ok) {
    const BYTE selector = data[at];
    // Selectors below 0xE0 fold onto the 16 listed types, so 0x25 gives entry 5, 0x0A; higher ones
    // pass unchanged.
    const BYTE type = selector < 0xE0 ? kTypes[selector % std::size(kTypes)] : selector;
    const BYTE tag = data[at + 1];
    // Read apart from the count, so it may disagree with the data or be negative: FF FF gives -1.
    const SHORT length = static_cast<SHORT>(data[at + 2] | (data[at + 3] << 8));
    size_t count = static_cast<size_t>(data[at + 4] | (data[at + 5] << 8)) % 512;
    at += 6;
    count = std::min(count, size - at);
    auto copy = std::make_unique<BYTE[]>(count == 0 ? 1 : count);
    if (count) std::memcpy(copy.get(), data + at, count);
    at += count;
    // Set before the call, because the callback reads it while the view handles the message.
    delivered = count;
    view.OnDevicePacket(type, tag, length, std::span<const BYTE>(copy.get(), count));
  }

  // The whole input as a G3 reply's records, too.
  auto records = std::make_unique<BYTE[]>(size);
  std::memcpy(records.get(), data, size);
  const std::span<const BYTE> all(records.get(), size);
  size_t position = 0;
  int steps = 0;
  while (position < all.size()) {
    const size_t before = position;
    ParsePibRecord(all, position);
    if (position <= before || ++steps > 100000) return false;  // always moves on
  }

  for (FramePane pane : {FramePane::SystemInfo, FramePane::Statistics, FramePane::TransferInfo, FramePane::PhyPib,
                         FramePane::MacPib}) {
    const CRecordingPane& p = frame.Pane(pane);
    if (p.m_nNullDeletes != 0 || p.m_nNullInserts != 0) return false;
  }
  return ok && ChartsFinite(status) && ChartsFinite(frame.Ber()) && ChartsFinite(frame.Per());
}

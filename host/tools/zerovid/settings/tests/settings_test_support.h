// Shared helpers of the settings dialog tests: the frame double, the dialog
// host double on the manual clock, and byte helpers.
#pragma once

#include <gtest/gtest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "doubles/ManualDialogHost.h"
#include "doubles/RecordingFrame.h"

using Bytes = std::vector<BYTE>;

inline WORD Le16At(const Bytes& b, size_t at) {
  return static_cast<WORD>(b.at(at) | (b.at(at + 1) << 8));
}

// The payload of a CRC-family message as sent (after the two CRC words),
// cut to the header's length field.
inline Bytes CrcPayloadOf(const Bytes& wire) {
  const WORD length = Le16At(wire, 2);
  return Bytes(wire.begin() + 8, wire.begin() + 4 + length);
}

inline std::vector<std::string> BoxTexts(const CRecordingFrame& frame) {
  std::vector<std::string> out;
  for (const auto& box : frame.m_boxes) out.push_back(box.text);
  return out;
}

class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { NvClockSetManual(TRUE); }
  void TearDown() override { NvClockSetManual(FALSE); }
};

// Shared fixture of the device model tests: a view wired to a recording
// frame and status chart, and builders of device messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doubles/RecordingChart.h"
#include "real_panes.h"
#include "doubles/RecordingFrame.h"
#include "model/ZerovidView.h"
#include "protocol/HostMessage.h"

using Bytes = std::vector<BYTE>;

inline void PutWord(Bytes& b, size_t at, WORD v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}

inline void PutDword(Bytes& b, size_t at, DWORD v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The fields of a GET_SYSTEM_INFO reply; Bytes() lays them out as the data
// after the header (two CRC words first), with the tail appended at 46.
struct SystemInfo {
  DWORD firmware = 0x01030100;
  WORD serialLength = 4;
  BYTE serial[16] = {0xDE, 0xAD, 0xBE, 0xEF};
  BYTE type = DeviceTypePrimeIec432;
  BYTE mode = DeviceModePointToPoint;
  WORD hardwareRevision = 0x0044;
  BYTE eui[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  BYTE ports = 0x04;  // host SCI-A, diag SCI-B
  BYTE flags = 0x80;
  WORD holdPpdu = 7;
  WORD maxConn = 8;
  WORD maxQueue = 9;
  BYTE macDefaults = 0x01;
  BYTE security = 2;
  Bytes tail;

  Bytes Data() const {
    Bytes b(46, 0);
    PutDword(b, 4, firmware);
    PutWord(b, 8, serialLength);
    std::memcpy(b.data() + 10, serial, 16);
    b[26] = type;
    b[27] = mode;
    PutWord(b, 28, hardwareRevision);
    std::memcpy(b.data() + 30, eui, 6);
    b[36] = ports;
    b[37] = flags;
    PutWord(b, 38, holdPpdu);
    PutWord(b, 40, maxConn);
    PutWord(b, 42, maxQueue);
    b[44] = macDefaults;
    b[45] = security;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  }
};

class ViewTest : public ::testing::Test {
 protected:
  // With realPanes the view writes to the frame's real panes and chart bars
  // as well, and each test ends by comparing them with the doubles.
  explicit ViewTest(bool realPanes = false) : m_bRealPanes(realPanes) {}
  void SetUp() override {
    view.SetMainFrame(&frame);
    view.SetStatusChart(&status);
    if (m_bRealPanes) real = std::make_unique<RealPanes>(frame, status, view);
  }
  void TearDown() override {
    if (real) real->ExpectSameAsRecorded();
    real.reset();
  }

  // Delivers one message as QuibX does: the bytes after the header, padded
  // to even; length is the header's length field (by default the data size).
  void Deliver(BYTE type, const Bytes& data, BYTE tag = 0, int length = -1) {
    Bytes padded = data;
    if (padded.size() % 2) padded.push_back(0xEE);
    const SHORT nLength = static_cast<SHORT>(length < 0 ? static_cast<int>(data.size()) : length);
    view.OnDevicePacket(type, tag, nLength, std::span<const BYTE>(padded));
  }

  // A CRC-family reply: the two CRC words (left 0), the status, then records.
  static Bytes Reply(WORD status, const Bytes& records = {}) {
    Bytes b(4, 0);
    PutWord(b, 4, status);
    b.insert(b.end(), records.begin(), records.end());
    return b;
  }

  void MakeDevice(BYTE type, BYTE flags = 0x80) {
    SystemInfo info;
    info.type = type;
    info.flags = flags;
    if (type == DeviceTypeG3) info.tail.assign(14, 0);
    Deliver(GET_SYSTEM_INFO, info.Data());
    frame.m_boxes.clear();
    frame.m_messages.clear();
  }

  CRecordingFrame frame;
  CRecordingChart status;
  CZerovidView view;
  bool m_bRealPanes;
  std::unique_ptr<RealPanes> real;
};

// A suite of ViewTest that runs with the doubles alone and with the real
// panes behind them.
class RealPanesViewTest : public ViewTest, public ::testing::WithParamInterface<bool> {
 protected:
  RealPanesViewTest() : ViewTest(GetParam()) {}
};

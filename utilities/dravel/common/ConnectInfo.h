// ConnectInfo: the serial transport's settings text, for example
// "COM3, 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, NoDTR".
#pragma once

#include <com.h>

#include <string>
#include <string_view>

namespace dravel {

// The markers that mean "the text did not name this value".
inline constexpr int kNotNamed = -1;
inline constexpr int kSleepNotNamed = -2;

// Flow-control bits of the flow word.
inline constexpr int kFlowRtsCts = 0x02;
inline constexpr int kFlowXonXoff = 0x10;

// Reads the text and writes only the values it names; the caller presets
// each value (normally to its marker) and keeps its own where the marker
// survives. NULL or empty text names nothing.
void ParseConnectInfo(std::string_view text, int* port, int* baud, int* parity, int* dataBits, int* stopBits,
                      int* flow, int* dtr, int* sleepTimeout);
void ParseConnectInfo(const OLECHAR* text, int* port, int* baud, int* parity, int* dataBits, int* stopBits,
                      int* flow, int* dtr, int* sleepTimeout);

// The text of a set of values. port outside 1..64: no "COMn, " prefix;
// sleepTimeout -1: "NoSleepTimeout", below -1: empty; deviceSleep 1 asleep,
// 0 awake, negative: not reported.
std::string FormatConnectInfoText(int sleepTimeout, int port, int baud, int parity, int dataBits, int stopBits,
                                  int flow, int deviceSleep, int dtr);
// The same as a new BSTR the caller frees (NULL when out of memory).
BSTR FormatConnectInfo(int sleepTimeout, int port, int baud, int parity, int dataBits, int stopBits, int flow,
                       int deviceSleep, int dtr);

// All eight values with their markers, for callers that want them together.
struct ConnectInfoValues {
  int port = kNotNamed;
  int baud = kNotNamed;
  int parity = kNotNamed;
  int dataBits = kNotNamed;
  int stopBits = kNotNamed;
  int flow = kNotNamed;
  int dtr = kNotNamed;
  int sleepTimeout = kSleepNotNamed;

  void Parse(std::string_view text) {
    ParseConnectInfo(text, &port, &baud, &parity, &dataBits, &stopBits, &flow, &dtr, &sleepTimeout);
  }
};

}  // namespace dravel

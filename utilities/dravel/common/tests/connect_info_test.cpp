/*
 * Checks both directions of the serial settings text: ParseConnectInfo, which reads tokens into
 * eight integers, and the formatter, which writes them as a comma-separated list. Parsing changes
 * only the values that the text names, so the tables start from a ConnectInfoValues full of
 * markers and expect the markers to remain wherever the text is silent. The last test joins the
 * two directions by formatting combinations of values and reading them back.
 */
#include "ConnectInfo.h"

#include <gtest/gtest.h>

#include <string>

using dravel::ConnectInfoValues;
using dravel::FormatConnectInfoText;

namespace {

struct ParseCase {
  const char* text;
  ConnectInfoValues want;  // markers where the text names nothing
};

// The arguments follow the order of the ParseConnectInfo out parameters, with the sleep timeout
// last. The formatter takes the sleep timeout first, so its argument lists cannot be copied here.
ConnectInfoValues V(int port, int baud, int parity, int dataBits, int stopBits, int flow, int dtr, int sleep) {
  ConnectInfoValues v;
  v.port = port;
  v.baud = baud;
  v.parity = parity;
  v.dataBits = dataBits;
  v.stopBits = stopBits;
  v.flow = flow;
  v.dtr = dtr;
  v.sleepTimeout = sleep;
  return v;
}
const int N = -1;   // not named
// The sleep timeout needs its own marker because -1 is a real value for it: "NoSleepTimeout"
// yields -1, while a text without a timeout leaves -2.
const int NS = -2;  // sleep timeout not named

// Uses EXPECT, so one bad token reports every field that differs and the table goes on; the text
// is added to each message to identify the case.
void ExpectValues(const ConnectInfoValues& got, const ConnectInfoValues& want, const std::string& text) {
  EXPECT_EQ(got.port, want.port) << text;
  EXPECT_EQ(got.baud, want.baud) << text;
  EXPECT_EQ(got.parity, want.parity) << text;
  EXPECT_EQ(got.dataBits, want.dataBits) << text;
  EXPECT_EQ(got.stopBits, want.stopBits) << text;
  EXPECT_EQ(got.flow, want.flow) << text;
  EXPECT_EQ(got.dtr, want.dtr) << text;
  EXPECT_EQ(got.sleepTimeout, want.sleepTimeout) << text;
}

TEST(ConnectInfoParse, EveryTokenRule) {
  // The codes are not the printed numbers: stop bits "1", "1.5" and "2" become 0, 1 and 2, and
  // None, Odd and Even become 0, 1 and 2. Flow is a bit word, 0x02 for RTSCTS and 0x10 for
  // XONXOFF, so both give 0x12 and "noxonxoff" after both leaves 0x02. A bare number is tried as
  // stop or data bits first: "8" is data bits, "10" names nothing and "11" is a baud rate.
  const ParseCase cases[] = {
      // Rule 1: "COM" with capitals and a number; anything may follow the digits.
      {"COM5", V(5, N, N, N, N, N, N, NS)},
      {"COM12abc", V(12, N, N, N, N, N, N, NS)},
      {"COM0", V(0, N, N, N, N, N, N, NS)},
      {"com5", V(N, N, N, N, N, N, N, NS)},
      {"Com5", V(N, N, N, N, N, N, N, NS)},
      {"COM", V(N, N, N, N, N, N, N, NS)},
      {"COMx", V(N, N, N, N, N, N, N, NS)},
      // Rules 2-4: parity words in any letter case.
      {"Even", V(N, N, 2, N, N, N, N, NS)},
      {"EVEN", V(N, N, 2, N, N, N, N, NS)},
      {"none", V(N, N, 0, N, N, N, N, NS)},
      {"oDd", V(N, N, 1, N, N, N, N, NS)},
      // Rules 5-9: stop bits and data bits are whole tokens.
      {"1", V(N, N, N, N, 0, N, N, NS)},
      {"1.5", V(N, N, N, N, 1, N, N, NS)},
      {"2", V(N, N, N, N, 2, N, N, NS)},
      {"8", V(N, N, N, 8, N, N, N, NS)},
      {"7", V(N, N, N, 7, N, N, N, NS)},
      // Rules 10-13: the flow word starts from 0 when the text first names it.
      {"RTSCTS", V(N, N, N, N, N, 0x02, N, NS)},
      {"rtscts", V(N, N, N, N, N, 0x02, N, NS)},
      {"XONXOFF", V(N, N, N, N, N, 0x10, N, NS)},
      {"RTSCTS XONXOFF", V(N, N, N, N, N, 0x12, N, NS)},
      {"RTSCTS NoRTSCTS", V(N, N, N, N, N, 0, N, NS)},
      {"NoXONXOFF", V(N, N, N, N, N, 0, N, NS)},
      {"XONXOFF RTSCTS noxonxoff", V(N, N, N, N, N, 0x02, N, NS)},
      // Rules 14-17: sleep timeout and DTR.
      {"NoSleepTimeout", V(N, N, N, N, N, N, N, -1)},
      {"SleepTimeout=2000", V(N, N, N, N, N, N, N, 2000)},
      {"sleeptimeout=300", V(N, N, N, N, N, N, N, 300)},
      {"SleepTimeout=0", V(N, N, N, N, N, N, N, 0)},
      {"SleepTimeout=-1", V(N, N, N, N, N, N, N, -1)},
      {"SleepTimeout=150ms", V(N, N, N, N, N, N, N, 150)},
      {"SleepTimeout=", V(N, N, N, N, N, N, N, NS)},
      {"SleepTimeout=abc", V(N, N, N, N, N, N, N, NS)},
      {"DTR", V(N, N, N, N, N, N, 1, NS)},
      {"nodtr", V(N, N, N, N, N, N, 0, NS)},
      {"DTR NoDTR", V(N, N, N, N, N, N, 0, NS)},
      // Rule 18: a leading number above 10 is the baud rate.
      {"9600", V(N, 9600, N, N, N, N, N, NS)},
      {"9600bps", V(N, 9600, N, N, N, N, N, NS)},
      {"+4800", V(N, 4800, N, N, N, N, N, NS)},
      {"11", V(N, 11, N, N, N, N, N, NS)},
      {"10", V(N, N, N, N, N, N, N, NS)},
      {"5", V(N, N, N, N, N, N, N, NS)},
      {"-9600", V(N, N, N, N, N, N, N, NS)},
      {"2.5", V(N, N, N, N, N, N, N, NS)},
      {"99999999999", V(N, N, N, N, N, N, N, NS)},
      // Tokens that match nothing are skipped.
      {"DeviceSleep=1", V(N, N, N, N, N, N, N, NS)},
      {"Mark", V(N, N, N, N, N, N, N, NS)},
      {"", V(N, N, N, N, N, N, N, NS)},
      {" ,;: ,", V(N, N, N, N, N, N, N, NS)},
      // Separators, runs of them, and later tokens overriding earlier ones.
      {"COM3,19200;Odd:7 2", V(3, 19200, 1, 7, 2, N, N, NS)},
      {"COM3 ,, ;  COM4", V(4, N, N, N, N, N, N, NS)},
      {"9600 115200", V(N, 115200, N, N, N, N, N, NS)},
      {"19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR", V(N, 19200, 0, 8, 0, 0, 0, -1)},
      {"COM3, 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, NoDTR",
       V(3, 19200, 0, 8, 0, 0, 0, 2000)},
      {"COM1, 57600, Even, 7, 2, RTSCTS, XONXOFF, SleepTimeout=10, DeviceSleep=1, DTR",
       V(1, 57600, 2, 7, 2, 0x12, 1, 10)},
  };
  for (const ParseCase& c : cases) {
    // A new object for each case, because parsing leaves unnamed values alone and results of the
    // previous text would otherwise show through.
    ConnectInfoValues got;
    got.Parse(c.text);
    ExpectValues(got, c.want, c.text);
  }
}

TEST(ConnectInfoParse, KeepsTheCallersValuesWhereTheTextIsSilent) {
  // No preset is a marker, so a value that was wrongly reset would be noticed. Flow starts as
  // 0x10, and naming RTSCTS adds 0x02 to give 0x12.
  int port = 7, baud = 1234, parity = 2, data = 7, stop = 1, flow = 0x10, dtr = 1, sleep = 500;
  dravel::ParseConnectInfo(std::string_view("COM3 RTSCTS"), &port, &baud, &parity, &data, &stop, &flow, &dtr, &sleep);
  EXPECT_EQ(port, 3);
  EXPECT_EQ(baud, 1234);
  EXPECT_EQ(parity, 2);
  EXPECT_EQ(data, 7);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(flow, 0x12);  // a named flow word builds on a value that is not the marker
  EXPECT_EQ(dtr, 1);
  EXPECT_EQ(sleep, 500);
}

TEST(ConnectInfoParse, WideTextAndNull) {
  ConnectInfoValues v;
  dravel::ParseConnectInfo(static_cast<const OLECHAR*>(nullptr), &v.port, &v.baud, &v.parity, &v.dataBits,
                           &v.stopBits, &v.flow, &v.dtr, &v.sleepTimeout);
  // A null text counts as one that names nothing: the call returns with the markers untouched.
  ExpectValues(v, ConnectInfoValues{}, "NULL");
  // Parity stands before the baud rate here; tokens are recognised by their form, not by their
  // position.
  dravel::ParseConnectInfo(u"COM9 Odd 57600", &v.port, &v.baud, &v.parity, &v.dataBits, &v.stopBits, &v.flow, &v.dtr,
                           &v.sleepTimeout);
  EXPECT_EQ(v.port, 9);
  EXPECT_EQ(v.parity, 1);
  EXPECT_EQ(v.baud, 57600);
}

// Fields are in the argument order of FormatConnectInfoText. The initialisers in the table are
// positional, so reordering these fields would silently shift the values.
struct FormatCase {
  int sleep, port, baud, parity, data, stop, flow, deviceSleep, dtr;
  const char* want;
};

TEST(ConnectInfoFormat, Table) {
  // The sleep timeout has three forms: -2 writes an empty word, -1 writes NoSleepTimeout, and 0 or
  // more writes the number. Empty words keep their separators, so { -2, 1, 9600, 1, 8, 1, 0x02,
  // -1, 1 } ends in "NoXONXOFF, , , DTR". Only the port prefix disappears together with its comma.
  const FormatCase cases[] = {
      {-1, -1, 19200, 0, 8, 0, 0, -1, 0, "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR"},
      {2000, 3, 19200, 0, 8, 0, 0, 0, 0,
       "COM3, 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, NoDTR"},
      {0, 64, 115200, 2, 7, 2, 0x12, 1, 1,
       "COM64, 115200, Even, 7, 2, RTSCTS, XONXOFF, SleepTimeout=0, DeviceSleep=1, DTR"},
      {-2, 1, 9600, 1, 8, 1, 0x02, -1, 1, "COM1, 9600, Odd, 8, 1.5, RTSCTS, NoXONXOFF, , , DTR"},
      // Unknown parity and stop-bit codes leave empty words between the separators.
      {-1, -1, 9600, 3, 8, 5, 0x10, -1, 0, "9600, , 8, , NoRTSCTS, XONXOFF, NoSleepTimeout, , NoDTR"},
      // Ports outside 1..64 write no prefix.
      {-1, 0, 9600, 0, 8, 0, 0, -1, 0, "9600, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR"},
      {-1, 65, 9600, 0, 8, 0, 0, -1, 0, "9600, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(FormatConnectInfoText(c.sleep, c.port, c.baud, c.parity, c.data, c.stop, c.flow, c.deviceSleep, c.dtr),
              c.want);
}

TEST(ConnectInfoFormat, BstrFormAndRoundTrip) {
  // The caller owns the returned BSTR and frees it with SysFreeString.
  BSTR b = dravel::FormatConnectInfo(2000, 3, 19200, 0, 8, 0, 0, 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(nv::com::ToUtf8(b), "COM3, 19200, None, 8, 1, NoRTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, NoDTR");
  SysFreeString(b);

  // Every combination of the word-coded values survives formatting and parsing.
  for (int parity = 0; parity <= 2; ++parity)
    for (int stop = 0; stop <= 2; ++stop)
      for (int flow : {0, 0x02, 0x10, 0x12})
        for (int dtr = 0; dtr <= 1; ++dtr)
          for (int sleep : {-1, 0, 1500}) {
            // The device sleep is varied in the text but missing from the expected values, since
            // the parser skips that token. Port 7 lies within 1..64 and 38400 is above 10, so both
            // survive the trip; a port of 65 would be dropped from the text and come back as the
            // marker.
            std::string text = FormatConnectInfoText(sleep, 7, 38400, parity, 7, stop, flow, sleep >= 0 ? 1 : -1, dtr);
            ConnectInfoValues v;
            v.Parse(text);
            ExpectValues(v, V(7, 38400, parity, 7, stop, flow, dtr, sleep), text);
          }
}

}  // namespace

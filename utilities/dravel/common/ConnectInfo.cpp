/*
 * Turns serial settings text into separate values and back. Reading cuts the text at separators
 * and passes each token to ApplyToken, which knows a token by its form and not by its position, so
 * fields may come in any order and a later one replaces an earlier one for the same value. Unknown
 * tokens, "DeviceSleep=" among them, are skipped without an error. Writing uses a fixed order of
 * fields. The wide-character versions convert the text and leave the work to the narrow ones.
 */
#include "ConnectInfo.h"

#include <climits>
#include <cstdio>

namespace dravel {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The decimal integer at the start of the text (optional sign, then at least
// one digit; whatever follows the digits is ignored). A number that does not
// fit an int reads as no number rather than as some other value.
bool LeadingInt(std::string_view s, int* value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // The limit is one above INT_MAX so that "-2147483648" can still be read; without the minus
    // sign the range check below refuses it. Testing after each digit also keeps a long run of
    // digits from overflowing v.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The point and the equals sign are not separators, so "1.5" and "SleepTimeout=2000" stay whole.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ':' || c == ';'; }

void StartFlow(int* flow) {
  // The marker -1 has every bit set, so setting a flag in it would change nothing. Starting from
  // 0, "RTSCTS" gives 0x02 and a following "XONXOFF" gives 0x12; flags already read are kept.
  if (*flow == kNotNamed) *flow = 0;
}

void ApplyToken(std::string_view tok, int* port, int* baud, int* parity, int* dataBits, int* stopBits, int* flow,
                int* dtr, int* sleepTimeout) {
  int n = 0;
  // Unlike the keywords, "COM" must be in capitals. The number is not checked against a range
  // here.
  if (tok.size() > 3 && tok.substr(0, 3) == "COM" && LeadingInt(tok.substr(3), &n)) {
    *port = n;
  } else if (EqualsNoCase(tok, "Even")) {
    *parity = 2;
  } else if (EqualsNoCase(tok, "None")) {
    *parity = 0;
  } else if (EqualsNoCase(tok, "Odd")) {
    *parity = 1;
  } else if (tok == "1") {
    *stopBits = 0;
  } else if (tok == "1.5") {
    *stopBits = 1;
  } else if (tok == "2") {
    *stopBits = 2;
  } else if (tok == "8") {
    *dataBits = 8;
  } else if (tok == "7") {
    *dataBits = 7;
  } else if (EqualsNoCase(tok, "RTSCTS")) {
    StartFlow(flow);
    *flow |= kFlowRtsCts;
  } else if (EqualsNoCase(tok, "NoRTSCTS")) {
    StartFlow(flow);
    *flow &= ~kFlowRtsCts;
  } else if (EqualsNoCase(tok, "XONXOFF")) {
    StartFlow(flow);
    *flow |= kFlowXonXoff;
  } else if (EqualsNoCase(tok, "NoXONXOFF")) {
    StartFlow(flow);
    *flow &= ~kFlowXonXoff;
  } else if (EqualsNoCase(tok, "NoSleepTimeout")) {
    *sleepTimeout = -1;
  } else if (EqualsNoCase(tok, "NoDTR")) {
    *dtr = 0;
  } else if (EqualsNoCase(tok, "DTR")) {
    *dtr = 1;
  } else if (StartsWithNoCase(tok, "SleepTimeout=")) {
    // 13 is the length of "SleepTimeout=". Without a readable number after it the value stays as
    // it was.
    if (LeadingInt(tok.substr(13), &n)) *sleepTimeout = n;
  } else if (LeadingInt(tok, &n)) {
    // The exact matches above have already taken 1, 2, 7 and 8. Other numbers up to 10 are
    // ignored, so "9" changes nothing while "19200" sets the baud rate.
    if (n > 10) *baud = n;
  }
}

}  // namespace

void ParseConnectInfo(std::string_view text, int* port, int* baud, int* parity, int* dataBits, int* stopBits,
                      int* flow, int* dtr, int* sleepTimeout) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    // No token is left when the text ends in separators. A run of them counts as one, so the empty
    // fields that the formatter may write are passed over.
    if (i > start) ApplyToken(text.substr(start, i - start), port, baud, parity, dataBits, stopBits, flow, dtr,
                              sleepTimeout);
  }
}

void ParseConnectInfo(const OLECHAR* text, int* port, int* baud, int* parity, int* dataBits, int* stopBits,
                      int* flow, int* dtr, int* sleepTimeout) {
  std::string s = nv::com::ToUtf8(text);
  ParseConnectInfo(std::string_view(s), port, baud, parity, dataBits, stopBits, flow, dtr, sleepTimeout);
}

std::string FormatConnectInfoText(int sleepTimeout, int port, int baud, int parity, int dataBits, int stopBits,
                                  int flow, int deviceSleep, int dtr) {
  // The index is the code that ApplyToken stores, so stop bits 0 is written as "1" and read back
  // as 0.
  static const char* const kParity[] = {"None", "Odd", "Even"};
  static const char* const kStop[] = {"1", "1.5", "2"};
  std::string prefix;
  if (port >= 1 && port <= 64) prefix = "COM" + std::to_string(port) + ", ";
  std::string sleep;
  if (sleepTimeout == -1) sleep = "NoSleepTimeout";
  else if (sleepTimeout >= 0) sleep = "SleepTimeout=" + std::to_string(sleepTimeout);
  std::string device;
  if (deviceSleep >= 0) device = "DeviceSleep=" + std::to_string(deviceSleep);
  std::string out = prefix;
  out += std::to_string(baud);
  out += ", ";
  // A code outside the table leaves its field empty but keeps the comma: parity 3 at 19200 baud
  // and 8 data bits gives "19200, , 8".
  out += (parity >= 0 && parity <= 2) ? kParity[parity] : "";
  out += ", ";
  out += std::to_string(dataBits);
  out += ", ";
  out += (stopBits >= 0 && stopBits <= 2) ? kStop[stopBits] : "";
  out += ", ";
  out += (flow & kFlowRtsCts) ? "RTSCTS" : "NoRTSCTS";
  out += ", ";
  out += (flow & kFlowXonXoff) ? "XONXOFF" : "NoXONXOFF";
  out += ", ";
  out += sleep;
  out += ", ";
  out += device;
  out += ", ";
  out += dtr ? "DTR" : "NoDTR";
  return out;
}

BSTR FormatConnectInfo(int sleepTimeout, int port, int baud, int parity, int dataBits, int stopBits, int flow,
                       int deviceSleep, int dtr) {
  std::u16string w = nv::com::Utf8ToUtf16(
      FormatConnectInfoText(sleepTimeout, port, baud, parity, dataBits, stopBits, flow, deviceSleep, dtr));
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

}  // namespace dravel

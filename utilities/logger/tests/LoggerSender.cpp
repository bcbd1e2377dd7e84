// A program that logs through the client library, for the intake tests: each
// argument is one step, and each step prints its result on a line.
//
//   reg:<name>            the port id
//   send:<id>:<text>      1 when the Logger took the event, else 0
//   short:<id>            a record cut to 100 bytes
//   other                 a message with dwData 2
//   many:<id>:<n>         n events; prints how many the Logger took
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logger_client.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string step = argv[i];
    long result = -1;
    if (step.rfind("reg:", 0) == 0) {
      result = LoggerRegisterPort(step.c_str() + 4);
    } else if (step.rfind("send:", 0) == 0) {
      char* rest = nullptr;
      WORD id = static_cast<WORD>(std::strtoul(step.c_str() + 5, &rest, 10));
      result = LoggerSendEvent(id, 3, rest && *rest == ':' ? rest + 1 : "", "sender.c", 12);
    } else if (step.rfind("short:", 0) == 0) {
      unsigned char record[100] = {};
      WORD id = static_cast<WORD>(std::strtoul(step.c_str() + 6, nullptr, 10));
      record[0] = static_cast<unsigned char>(id);
      record[1] = static_cast<unsigned char>(id >> 8);
      result = LoggerSendRecord(1, record, sizeof record);
    } else if (step == "other") {
      unsigned char record[506] = {};
      result = LoggerSendRecord(2, record, sizeof record);
    } else if (step.rfind("many:", 0) == 0) {
      char* rest = nullptr;
      WORD id = static_cast<WORD>(std::strtoul(step.c_str() + 5, &rest, 10));
      long n = rest && *rest == ':' ? std::strtol(rest + 1, nullptr, 10) : 0;
      result = 0;
      for (long k = 0; k < n; ++k) result += LoggerSendEvent(id, 2, "a benchmark event of ordinary length", "bench.c", 7);
    }
    std::printf("%ld\n", result);
    std::fflush(stdout);
  }
  return 0;
}

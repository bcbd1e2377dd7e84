#include "LineErrors.h"

#include <win/comm.h>

std::string LineErrorText(DWORD errors) {
  static const struct {
    DWORD flag;
    const char* word;
  } kWords[] = {
      {CE_OVERRUN, "ErrOverrun "}, {CE_RXPARITY, "ErrRXParity "}, {CE_FRAME, "ErrFrame "}, {CE_RXOVER, "ErrRXOver "},
      {CE_BREAK, "ErrBreak "},     {CE_TXFULL, "ErrTXFull "},     {CE_PTO, "ErrPTO "},     {CE_IOE, "ErrIOE "},
      {CE_DNS, "ErrDNS "},         {CE_OOP, "ErrOOP "},           {CE_MODE, "ErrMode "},
  };
  std::string text;
  for (const auto& w : kWords)
    if (errors & w.flag) text += w.word;
  // The event text was limited to 128 characters; every word together is far shorter.
  return text;
}

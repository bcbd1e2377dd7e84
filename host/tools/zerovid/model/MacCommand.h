// The MAC Command dialog's logic: the typed list of byte values and the raw
// MAC_COMMAND message it sends. The dialog window calls SendMacCommand from
// its Send button and stays open.
#pragma once

#include <win/types.h>

#include <string_view>
#include <vector>

class IMainFrame;

struct MacCommandParse {
  bool ok = true;
  std::vector<BYTE> values;
  // The first value above 255 when !ok.
  DWORD badValue = 0;
};

// Tokens are separated by any run of blanks, commas and semicolons; each
// reads as "0x" and hexadecimal digits, else as decimal digits, else as 0.
MacCommandParse ParseMacCommand(std::string_view text);

// Parses the text and sends the message through the frame, or shows why not
// (the dialog then puts the focus back into the edit). true when sent.
bool SendMacCommand(IMainFrame& frame, std::string_view text);

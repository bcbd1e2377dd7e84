// The words by which the serial server reports line errors in an
// OnConnectInfoChange text, for example "ErrOverrun ErrFrame ".
#pragma once

#include <win/types.h>

#include <string>

// The word of every set flag, in the fixed order, each followed by one blank.
std::string LineErrorText(DWORD errors);

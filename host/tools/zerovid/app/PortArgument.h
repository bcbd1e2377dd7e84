// The serial port Zerovid starts on: the stored one, unless the first
// argument after the program begins with "COM" (exactly so); then every
// "COM" is taken out of it and the rest read as a decimal number (its
// leading digits, 0 without any). Other arguments are not looked at.
#pragma once

#include <string>
#include <vector>

int ChoosePort(int nStoredPort, const std::vector<std::string>& args);
// The process's own arguments, the program first.
std::vector<std::string> GetProcessArguments();

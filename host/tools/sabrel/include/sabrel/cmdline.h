// Sabrel's command line.
#pragma once

#include <iostream>
#include <string>
#include <vector>

namespace sabrel {

struct Options {
  std::string input;    // -i
  std::string output;   // -o
  std::string hex;      // -h
  std::string appboot;  // -a
  std::string bit;      // -b
  std::string dfu;      // -d
  std::string image;    // -f
  bool flashImage = false;  // -f was given
};

void PrintUsage(std::ostream& out);

// Parses the arguments after the program name. Each option is "-x value" or
// "-xvalue"; letters compare without regard to case and a later option
// replaces an earlier one. On a usage error prints the message and the
// usage text and returns false.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::ostream& out);

// The main line after the command line; returns the exit status (-1 on failure).
int RunSabrel(const Options& options, std::ostream& out = std::cout);

// The whole program; returns the exit status (-1 on failure).
int RunSabrel(int argc, const char* const* argv, std::ostream& out = std::cout);

}  // namespace sabrel

/*
 * Picks the starting port from the command line, which is fetched as UTF-16 and handed on as
 * UTF-8.
 */
#include "app/PortArgument.h"

#include <win32.h>
#include <win/utf.h>

#include <cstdlib>

int ChoosePort(int nStoredPort, const std::vector<std::string>& args) {
  if (args.size() < 2) return nStoredPort;
  std::string arg = args[1];
  if (arg.compare(0, 3, "COM") != 0) return nStoredPort;
  // Each search starts again from the front: "COM7" leaves "7", and "COCOMM3" first becomes
  // "COM3", then "3".
  for (size_t at; (at = arg.find("COM")) != std::string::npos;) arg.erase(at, 3);
  return std::atoi(arg.c_str());
}

std::vector<std::string> GetProcessArguments() {
  std::vector<std::string> out;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.push_back(nv::utf::Utf16ToUtf8(argv[i]));
  ::LocalFree(argv);
  return out;
}

/*
 * Finds the first reason a port is out of reach by checking from the registry down to the port.
 * Each component's server key is read, the path is cut out of its command, and the file is looked
 * for. Only when all components pass is the port itself considered.
 */
#include "app/PortDiagnosis.h"

#include <ControlIds.h>
#include <DravelIds.h>
#include <win32.h>

#include "model/Text.h"

namespace {

const NeededComponent kComponents[] = {
    {"the packet control QuibX", QUIBX_CLSID_QuibXCtrl, false,
     "run regsvr with the module quibx.so (scripts/register registers everything of a build tree)"},
    {"the transport chain DravelChain", DRAVEL_CLSID_DravelChain, false,
     "run regsvr with the module dravelchain.so (scripts/register registers everything of a build tree)"},
    {"the serial server DravelSerialPort", DRAVEL_CLSID_Dravel_SerialPort, true,
     "run the server once with /RegServer (kqserialport /RegServer; scripts/register registers everything of a "
     "build tree)"},
};

// The default value of the class's server key; false when the key is not
// there (or holds no text).
bool ReadServerKey(const NeededComponent& c, std::string& value) {
  // A program of its own is registered under LocalServer32, a module under InprocServer32; looking
  // under the wrong one would report a registered component as missing.
  const std::string key =
      std::string("CLSID\\") + c.clsid + (c.localServer ? "\\LocalServer32" : "\\InprocServer32");
  HKEY h = nullptr;
  if (::RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  char text[1024] = {};
  // The last byte stays out of the call's reach and zero, so text stored without a terminator
  // still ends. A value too long for the buffer fails the call and counts as missing.
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const LONG rc = ::RegQueryValueEx(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  ::RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  value.assign(text, strnlen(text, sizeof text));
  return !value.empty();
}

// The program or module a server key names: its first word, quotes taken
// off (a local server's command may carry arguments).
std::string FirstPath(const std::string& command) {
  // For "/opt/my app/srv" /x in quotes this gives /opt/my app/srv; without quotes the path would
  // end at the first blank. A missing closing quote takes the rest.
  size_t at = command.find_first_not_of(" \t");
  if (at == std::string::npos) return {};
  if (command[at] == '"') {
    const size_t end = command.find('"', at + 1);
    return command.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
  const size_t end = command.find_first_of(" \t", at);
  return command.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

// The table is static, so the pointer stays valid and the caller frees nothing; count may be null.
const NeededComponent* GetNeededComponents(size_t* count) {
  if (count != nullptr) *count = sizeof kComponents / sizeof kComponents[0];
  return kComponents;
}

std::string ExplainComponent(const NeededComponent& c) {
  std::string command;
  if (!ReadServerKey(c, command)) {
    return FormatText("%s is not registered, so no port can be reached. To register it, %s.", c.name,
                      c.howToRegister);
  }
  const std::string path = FirstPath(command);
  if (::GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return FormatText("the registry names %s as %s, which is not there, so no port can be reached. To register "
                      "it again, %s.",
                      c.name, path.c_str(), c.howToRegister);
  }
  return {};
}

std::string ExplainPortFailure(int nPort, const std::function<bool(int)>& portExists) {
  size_t count = 0;
  const NeededComponent* components = GetNeededComponents(&count);
  for (size_t i = 0; i < count; ++i) {
    std::string why = ExplainComponent(components[i]);
    if (!why.empty()) return why;
  }
  // An empty portExists skips this test, and the server is then given as the reason.
  if (portExists && !portExists(nPort)) return "there is no such port: no device is attached to it.";
  return "the serial server could not open the port: its device may be gone, or another program holds it.";
}

// Why Zerovid cannot reach a serial port, in words a person can act on.
// Zerovid reaches the modem through three registered components: the packet
// control it hosts, the transport chain the control builds and the serial
// server at its bottom. A registry that lacks one of them (a machine where
// they were never registered, or a damaged registry that lost them in its
// salvage), or names one at a path where nothing is, keeps every port out of
// reach: the reason says which one, and how to register it. Otherwise the
// port itself is the reason: it does not exist, or the server could not
// open it.
#pragma once

#include <functional>
#include <string>

// One component Zerovid needs: its name for a person, its class identifier
// in braces, whether it is a program of its own (a local server, else a
// shared module loaded into Zerovid), and how it is registered.
struct NeededComponent {
  const char* name;
  const char* clsid;
  bool localServer;
  const char* howToRegister;
};

// The packet control, the chain and the serial server, in the order a
// connection needs them.
const NeededComponent* GetNeededComponents(size_t* count);

// What the registry says of a component: empty when it names a program or
// module that is there, else why not (with how to register it).
std::string ExplainComponent(const NeededComponent& component);

// The reason port n could not be reached, as sentences that follow "COMn: ".
// portExists tells whether COMn exists at all.
std::string ExplainPortFailure(int nPort, const std::function<bool(int)>& portExists);

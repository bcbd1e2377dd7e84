// DravelSerialPort's process: registration from the command line, or the
// local server that serves every client of every serial port from one
// process. Its main thread is the only apartment: every COM call, every event
// and every call to DravelManager happens there; the reader threads and the
// idle timer reach it only through the thread messages of the shared ports.
#include "DravelSerial.h"

#include <DravelTypeInfo.h>
#include <LocalServer.h>
#include <TransportCategory.h>

namespace {

NV_REGISTRY_SCRIPT(dravel::IDR_KQSERIALPORT, dravel::kSerialAppIdScript);
NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELSERIAL, dravel::kSerialClassScript);

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_Dravel_SerialPort, CDravelSerial)
END_OBJECT_MAP()

dravel::CLocalServerModule _Module;

}  // namespace

extern "C" int DravelTypeLibLinked();

// The server's entry point: registration switches, or the server itself.
int SerialServerMain(int argc, char** argv) {
  // The type library lives in its own file, which registers it when loaded.
  (void)DravelTypeLibLinked();
  // The port objects record the thread that builds them as the target of
  // their messages: the main thread, before the server starts.
  CPortTable ports;
  dravel::ServerDescription server;
  server.objectMap = ObjectMap;
  server.libid = &LIBID_KQSERIALPORTLib;
  server.appIdResource = dravel::IDR_KQSERIALPORT;
  server.registerExtra = [] { dravel::RegisterTransportCategory(); };
  server.serveThreadMessage = [](const MSG& msg) { return CMySerialPort::DispatchThreadMessage(msg); };
  server.beforeExit = [] { CMySerialPort::StopIdleTimer(); };
  return _Module.Run(argc, argv, server);
}

int main(int argc, char** argv) { return SerialServerMain(argc, argv); }

// DravelManager's process: registration from the command line, or the local
// server of the one manager object, with its icon in the notification area.
#include "DravelManager.h"

#include <DravelTypeInfo.h>
#include <LocalServer.h>

namespace {

NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELMANAGER, dravel::kManagerServerScript);
NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELMANAGER_CLASS, dravel::kManagerClassScript);

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_DravelManager, CDravelManager)
END_OBJECT_MAP()

dravel::CLocalServerModule _Module;

}  // namespace

extern "C" int DravelTypeLibLinked();

int main(int argc, char** argv) {
  // The type library lives in its own file, which registers it when loaded.
  (void)DravelTypeLibLinked();
  // The singleton's class object builds the one manager object (and its
  // icon) while serving; the manager is not a transport: no category.
  dravel::ServerDescription server;
  server.objectMap = ObjectMap;
  server.libid = &LIBID_DRAVELMANAGERLib;
  server.appIdResource = dravel::IDR_DRAVELMANAGER;
  return _Module.Run(argc, argv, server);
}

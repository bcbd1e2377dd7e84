// Registry scripts of the three servers. %MODULE% is the full path of the
// registering module; NoRemove keys stay on unregistration, ForceRemove keys
// are replaced whole.
#pragma once

#include "DravelIds.h"

namespace dravel {

// Resource ids of the scripts.
inline constexpr UINT IDR_KQSERIALPORT = 100;   // serial server: AppID part
// IDR_KQSERIALPORT and this id belong to one module, so they must differ; kSerialAppIdScript and
// kSerialClassScript hold the two parts.
inline constexpr UINT IDR_DRAVELSERIAL = 101;   // serial server: the class
// The number repeats IDR_DRAVELSERIAL because the two scripts belong to different modules; a
// module holding both could not tell them apart by id.
inline constexpr UINT IDR_DRAVELCHAIN = 101;    // chain library: the class
inline constexpr UINT IDR_DRAVELMANAGER = 100;  // manager server: AppID and class
inline constexpr UINT IDR_DRAVELMANAGER_CLASS = 101;  // manager class: AppID part again

// Arguments must be string literals, since the macro joins adjacent literals. COM gets from an
// executable's file name to its AppID through the second key, whose AppID value leads back to the
// first. The text has no HKCR braces of its own and must stand inside them.
#define DRAVEL_APPID_PART(appid, name, exe) \
  "  NoRemove AppID\n"                       \
  "  {\n"                                    \
  "    " appid " = s '" name "'\n"           \
  "    '" exe "'\n"                          \
  "    {\n"                                  \
  "      val AppID = s '" appid "'\n"        \
  "    }\n"                                  \
  "  }\n"

// With Chain.DravelChain.1 as progid and Chain.DravelChain as vprogid, both keys get the same
// CLSID and only the second gets CurVer, naming Chain.DravelChain.1. Swapping the two arguments
// would still compile but put CurVer under the versioned key.
#define DRAVEL_PROGID_PART(progid, vprogid, desc, clsid) \
  "  " progid " = s '" desc "'\n"                        \
  "  {\n"                                                \
  "    CLSID = s '" clsid "'\n"                          \
  "  }\n"                                                \
  "  " vprogid " = s '" desc "'\n"                       \
  "  {\n"                                                \
  "    CLSID = s '" clsid "'\n"                          \
  "    CurVer = s '" progid "'\n"                        \
  "  }\n"

// The class script names this AppID only as a value, so this script must run too for the AppID key
// itself to exist.
inline constexpr char kSerialAppIdScript[] =
    "HKCR\n"
    "{\n" DRAVEL_APPID_PART(DRAVEL_APPID_KqSerialPort, "KqSerialPort", "KqSerialPort.EXE") "}\n";

// NoRemove on CLSID matters because other classes share that branch; only the key of this class is
// replaced or removed.
inline constexpr char kSerialClassScript[] =
    "HKCR\n"
    "{\n" DRAVEL_PROGID_PART("DravelSerialPort.DravelSerial.1", "DravelSerialPort.DravelSerial", "DravelComm Class",
                             DRAVEL_CLSID_Dravel_SerialPort)
    "  NoRemove CLSID\n"
    "  {\n"
    "    ForceRemove " DRAVEL_CLSID_Dravel_SerialPort " = s 'DravelComm Class'\n"
    "    {\n"
    "      ProgID = s 'DravelSerialPort.DravelSerial.1'\n"
    "      VersionIndependentProgID = s 'DravelSerialPort.DravelSerial'\n"
    "      LocalServer32 = s '%MODULE%'\n"
    "      val AppID = s '" DRAVEL_APPID_KqSerialPort "'\n"
    "      'TypeLib' = s '" DRAVEL_LIBID_KQSERIALPORTLib "'\n"
    "    }\n"
    "  }\n"
    "}\n";

// InprocServer32 loads the module into the client, so no AppID is needed. Apartment keeps each
// object's calls on the thread of the single-threaded apartment it was created in.
inline constexpr char kChainClassScript[] =
    "HKCR\n"
    "{\n" DRAVEL_PROGID_PART("Chain.DravelChain.1", "Chain.DravelChain", "DravelChain Class", DRAVEL_CLSID_DravelChain)
    "  NoRemove CLSID\n"
    "  {\n"
    "    ForceRemove " DRAVEL_CLSID_DravelChain " = s 'DravelChain Class'\n"
    "    {\n"
    "      ProgID = s 'Chain.DravelChain.1'\n"
    "      VersionIndependentProgID = s 'Chain.DravelChain'\n"
    "      InprocServer32 = s '%MODULE%'\n"
    "      {\n"
    "        val ThreadingModel = s 'Apartment'\n"
    "      }\n"
    "      'TypeLib' = s '" DRAVEL_LIBID_CHAINLib "'\n"
    "    }\n"
    "  }\n"
    "}\n";

#define DRAVEL_MANAGER_APPID_PART DRAVEL_APPID_PART(DRAVEL_APPID_DravelManager, "DravelManager", "DravelManager.EXE")

// Complete in itself: the class's AppID value refers to a key that the same script writes.
inline constexpr char kManagerServerScript[] =
    "HKCR\n"
    "{\n" DRAVEL_MANAGER_APPID_PART
    DRAVEL_PROGID_PART("DravelManager.DravelManager.1", "DravelManager.DravelManager", "DravelManager Class",
                       DRAVEL_CLSID_DravelManager)
    "  NoRemove CLSID\n"
    "  {\n"
    "    ForceRemove " DRAVEL_CLSID_DravelManager " = s 'DravelManager Class'\n"
    "    {\n"
    "      ProgID = s 'DravelManager.DravelManager.1'\n"
    "      VersionIndependentProgID = s 'DravelManager.DravelManager'\n"
    "      LocalServer32 = s '%MODULE%'\n"
    "      val AppID = s '" DRAVEL_APPID_DravelManager "'\n"
    "      'TypeLib' = s '" DRAVEL_LIBID_DRAVELMANAGERLib "'\n"
    "    }\n"
    "  }\n"
    "}\n";

// Repeats AppID keys that kManagerServerScript also writes, with the same values, so registering
// both in either order gives the same result.
inline constexpr char kManagerClassScript[] = "HKCR\n{\n" DRAVEL_MANAGER_APPID_PART "}\n";

}  // namespace dravel

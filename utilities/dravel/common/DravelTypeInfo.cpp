/*
 * Describes the Dravel interfaces as constant tables and binds them into three type libraries. The
 * tables build on each other by address: member lists feed interface descriptions, these and the
 * class entries feed the libraries, and only the interface and library descriptions are visible
 * outside. Nothing here is derived from DravelInterfaces.h beyond what the macros take from it, so
 * a method appended there needs its row appended here, in the same position and with the next id.
 */
#include "DravelTypeInfo.h"

namespace dravel {

namespace {

using nv::com::CoClassDesc;
using nv::com::CoClassEntry;
using nv::com::InterfaceDesc;
using nv::com::MemberDesc;
using nv::com::TypeLibDesc;

// Members in slot order; the ids simply count the slots after IUnknown's.
const MemberDesc kCommMembers[] = {
    NV_METHOD(IDravelComm, Connect, 1, "strConnectInfo,pTargetDravel", "method Connect"),
    NV_METHOD(IDravelComm, Disconnect, 2, "", "method Disconnect"),
    NV_METHOD(IDravelComm, SetupDialog, 3, "hParent,strDefConnectInfo,bConnect,pNewConnectInfo", "method SetupDialog"),
    NV_METHOD(IDravelComm, GetDescription, 4, "pstrDescription", "method GetDescription"),
    NV_METHOD(IDravelComm, GetIcon, 5, "phIcon", "method GetIcon"),
    NV_METHOD(IDravelComm, WriteData, 6, "lSize,pData,pWritten", "method WriteData"),
    NV_METHOD(IDravelComm, GetConnectionInfo, 7, "pbstrConnectionInfo", "method GetConnectionInfo"),
    NV_METHOD(IDravelComm, GetNextDravel, 8, "ppIDravelComm", "method GetNextDravel"),
    NV_METHOD(IDravelComm, EnumPorts, 9, "ppEnum", "method EnumPorts"),
    NV_METHOD(IDravelComm, GetShortName, 10, "pbstrName", "method GetShortName"),
    NV_METHOD(IDravelComm, Reset, 11, "", "method Reset"),
};

// IUnknown fills slots 0 to 2, so id 1 is slot 3 and OnConnectInfoChange, id 2, is slot 4. A row
// out of order would describe a different slot from the one the sink implements.
const MemberDesc kCommEventsMembers[] = {
    NV_METHOD(_IDravelCommEvents, OnRecieveData, 1, "varData", "method OnRecieveData"),
    NV_METHOD(_IDravelCommEvents, OnConnectInfoChange, 2, "bstrNewConnectInfo", "method OnConnectInfoChange"),
};

// Clone, id 4, lands in slot 6 by the same count. This Reset is separate from the Reset of
// IDravelComm, which has id 11 in its own table.
const MemberDesc kEnumMembers[] = {
    NV_METHOD(IEnumDravelPorts, Next, 1, "cNames,rgpbstrName,pcFetched", "method Next"),
    NV_METHOD(IEnumDravelPorts, Skip, 2, "cNames", "method Skip"),
    NV_METHOD(IEnumDravelPorts, Reset, 3, "", "method Reset"),
    NV_METHOD(IEnumDravelPorts, Clone, 4, "ppEnumName", "method Clone"),
};

// Parameter names are one comma-separated text in declaration order. In CreateUsingChainInfo the
// out pointer comes second, before bstrDefaultInfo, and the text has to follow that.
const MemberDesc kChainMembers[] = {
    NV_METHOD(IDravelChain, SetupChain, 1, "bstrDefaultChainInfo,pbstrNewChainInfo", "method SetupChain"),
    NV_METHOD(IDravelChain, GetChainInfo, 2, "pIDravelComm,pbstrChainInfo", "method GetChainInfo"),
    NV_METHOD(IDravelChain, CreateUsingChainInfo, 3, "bstrChainInfo,ppIDravelComm,bstrDefaultInfo",
              "method CreateUsingChainInfo"),
    NV_METHOD(IDravelChain, GetDisplayString, 4, "bstrChainInfo,pbstrDisplayString", "method GetDisplayString"),
};

// An empty name list stands for a method without parameters.
const MemberDesc kManagerMembers[] = {
    NV_METHOD(IDravelManager, ResetAll, 1, "", "method ResetAll"),
};

// OnResetData carries no data, so a sink learns only that a reset happened.
const MemberDesc kManagerEventsMembers[] = {
    NV_METHOD(_IDravelManagerEvents, OnResetData, 1, "", "method OnResetData"),
};

}  // namespace

// The transport interfaces are marshalled by the chain's own proxies and
// stubs. The event interface is also automation-compatible; it derives from
// IUnknown, so it carries no dual flag (a dual interface would put its
// methods behind IDispatch's four and the automation marshaller would call
// the wrong slots). The manager interfaces are automation-compatible so that
// the registered type library marshals them.
const InterfaceDesc kIDravelCommDesc = {&IID_IDravelComm, "IDravelComm", "IDravelComm Interface", TKIND_INTERFACE,
                                        0, kCommMembers, _countof(kCommMembers)};
// Both methods take only a VARIANT or a BSTR, types the automation marshaller can carry with their
// lengths. A parameter added to this interface must stay within the automation types for the flag
// to hold.
const InterfaceDesc kIDravelCommEventsDesc = {&IID__IDravelCommEvents, "_IDravelCommEvents",
                                              "_IDravelCommEvents Interface", TKIND_INTERFACE,
                                              TYPEFLAG_FOLEAUTOMATION, kCommEventsMembers,
                                              _countof(kCommEventsMembers)};
// Next fills an array of cNames strings through rgpbstrName. A type library cannot express that
// length, so automation marshalling would treat the pointer as a single BSTR; the flag therefore
// stays 0.
const InterfaceDesc kIEnumDravelPortsDesc = {&IID_IEnumDravelPorts, "IEnumDravelPorts", "IEnumDravelPorts Interface",
                                             TKIND_INTERFACE, 0, kEnumMembers, _countof(kEnumMembers)};
// Two methods pass IDravelComm pointers, an interface which itself has no automation flag.
const InterfaceDesc kIDravelChainDesc = {&IID_IDravelChain, "IDravelChain", "IDravelChain Interface",
                                         TKIND_INTERFACE, 0, kChainMembers, _countof(kChainMembers)};
const InterfaceDesc kIDravelManagerDesc = {&IID_IDravelManager, "IDravelManager", "IDravelManager Interface",
                                           TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION, kManagerMembers,
                                           _countof(kManagerMembers)};
// One description serves two libraries: the serial library and the manager library both list it,
// so a change here shows in both.
const InterfaceDesc kIDravelManagerEventsDesc = {&IID__IDravelManagerEvents, "_IDravelManagerEvents",
                                                 "_IDravelManagerEvents Interface", TKIND_INTERFACE,
                                                 TYPEFLAG_FOLEAUTOMATION, kManagerEventsMembers,
                                                 _countof(kManagerEventsMembers)};

namespace {

// _IDravelManagerEvents is listed although no class entry below names it: it is the interface
// through which the manager tells a transport to drop its undelivered bytes.
const InterfaceDesc* const kSerialInterfaces[] = {&kIDravelCommDesc, &kIEnumDravelPortsDesc,
                                                  &kIDravelCommEventsDesc, &kIDravelManagerEventsDesc};
// FSOURCE marks the events as outgoing: the object calls them on a client's sink and does not
// implement them. Each direction has its own default, so FDEFAULT on both entries is no conflict.
const CoClassEntry kSerialImpl[] = {{&IID_IDravelComm, IMPLTYPEFLAG_FDEFAULT},
                                    {&IID__IDravelCommEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const CoClassDesc kSerialClasses[] = {{&CLSID_Dravel_SerialPort, "Dravel_SerialPort", "DravelComm Class",
                                       TYPEFLAG_FCANCREATE, kSerialImpl, _countof(kSerialImpl)}};

// The list is closed over its references: IDravelChain hands out IDravelComm, whose EnumPorts
// hands out IEnumDravelPorts. Leaving one out would leave a parameter type undescribed in this
// library.
const InterfaceDesc* const kChainInterfaces[] = {&kIDravelChainDesc, &kIDravelCommDesc, &kIEnumDravelPortsDesc};
// No source entry, so the library announces no events for the chain object.
const CoClassEntry kChainImpl[] = {{&IID_IDravelChain, IMPLTYPEFLAG_FDEFAULT}};
const CoClassDesc kChainClasses[] = {
    {&CLSID_DravelChain, "DravelChain", "DravelChain Class", TYPEFLAG_FCANCREATE, kChainImpl, _countof(kChainImpl)}};

const InterfaceDesc* const kManagerInterfaces[] = {&kIDravelManagerEventsDesc, &kIDravelManagerDesc};
// Clients implement the second interface and advise it on the manager, as
// CManagerConnection::Connect does.
const CoClassEntry kManagerImpl[] = {{&IID_IDravelManager, IMPLTYPEFLAG_FDEFAULT},
                                     {&IID__IDravelManagerEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const CoClassDesc kManagerClasses[] = {{&CLSID_DravelManager, "DravelManager", "DravelManager Class",
                                        TYPEFLAG_FCANCREATE, kManagerImpl, _countof(kManagerImpl)}};

}  // namespace

// The extern declarations in the header give these constants external linkage; a namespace-scope
// const is otherwise private to its file. The _countof values follow the arrays, so a new
// interface or class needs only its array entry.
const TypeLibDesc kKqSerialPortLib = {&LIBID_KQSERIALPORTLib, "KQSERIALPORTLib", "Dravel KqSerialPort 1.0",
                                      nullptr, 1, 0, 0, 0, kSerialInterfaces, _countof(kSerialInterfaces),
                                      kSerialClasses, _countof(kSerialClasses)};
const TypeLibDesc kChainLib = {&LIBID_CHAINLib, "CHAINLib", "Chain 1.0 Type Library", nullptr, 1, 0, 0, 0,
                               kChainInterfaces, _countof(kChainInterfaces), kChainClasses,
                               _countof(kChainClasses)};
// Shares no class with the serial library, so each can be registered alone.
const TypeLibDesc kDravelManagerLib = {&LIBID_DRAVELMANAGERLib, "DRAVELMANAGERLib", "DravelManager 1.0 Type Library",
                                       nullptr, 1, 0, 0, 0, kManagerInterfaces, _countof(kManagerInterfaces),
                                       kManagerClasses, _countof(kManagerClasses)};

}  // namespace dravel

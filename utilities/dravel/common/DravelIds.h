// Fixed identifiers of the transport servers. Every deliverable that meets
// the transports (the three servers, both packet controls, Zerovid) takes
// them from here. They are published in the registry of every machine the
// suite was installed on: never change one.
#pragma once

#include <com.h>

// Interfaces.
#define DRAVEL_IID_IDravelComm "{C060CC68-7B2F-4B94-943D-E5778443E273}"
#define DRAVEL_IID__IDravelCommEvents "{F012DEC3-BCE0-41D5-A500-2D4587C1A4CA}"
#define DRAVEL_IID_IEnumDravelPorts "{D71C02BB-63F7-408E-A89A-8E4264A5A619}"
#define DRAVEL_IID_IDravelChain "{58FE57B9-B9EC-4296-ACEE-680DF2848D49}"
#define DRAVEL_IID_IDravelManager "{5BB1CD1C-A54D-4932-BAF1-600AEC2DC0FB}"
#define DRAVEL_IID__IDravelManagerEvents "{37D80F4E-D042-44B5-A2FB-CF5647E0108F}"

// Classes.
#define DRAVEL_CLSID_Dravel_SerialPort "{C2608FD4-5673-4AE3-A970-9047C8A00EFC}"
#define DRAVEL_CLSID_DravelChain "{EBE96C5D-0D3D-4059-872C-A22AD7E55D37}"
#define DRAVEL_CLSID_DravelManager "{B45BA229-5170-4676-91BB-3DDB03F9D6BD}"
// The proxy/stub class of the transport interfaces, carried by DravelChain.
#define DRAVEL_CLSID_DravelChainPS "{C9584D4F-0A82-4586-A2F6-54E4AFBA5BFD}"

// Type libraries (all version 1.0).
#define DRAVEL_LIBID_KQSERIALPORTLib "{1EFBF2F6-4A5F-4973-AA4C-4601B3719AFC}"
#define DRAVEL_LIBID_CHAINLib "{8EFF4426-CA99-465C-B97D-6F17A8A16C05}"
#define DRAVEL_LIBID_DRAVELMANAGERLib "{864A2267-D0E0-4539-8E27-034530CAD9CF}"

// Applications of the two local servers.
#define DRAVEL_APPID_KqSerialPort "{73F9EFBB-2CEE-404C-AB6E-A63331ACA761}"
#define DRAVEL_APPID_DravelManager "{92F377F0-B115-415F-8C24-CC756303E161}"

// The component category of transports.
#define DRAVEL_CATID_TransportCategory "{63E1B511-3D41-4677-AAB1-71C8EADF122C}"

// The category's description: "Dravel Communication", a blank, an at sign and the site tag.
#define DRAVEL_TRANSPORT_CATEGORY_DESCRIPTION "Dravel Communication @norvale"

NV_DEFINE_GUID(IID_IDravelComm, DRAVEL_IID_IDravelComm);
NV_DEFINE_GUID(IID__IDravelCommEvents, DRAVEL_IID__IDravelCommEvents);
NV_DEFINE_GUID(IID_IEnumDravelPorts, DRAVEL_IID_IEnumDravelPorts);
NV_DEFINE_GUID(IID_IDravelChain, DRAVEL_IID_IDravelChain);
NV_DEFINE_GUID(IID_IDravelManager, DRAVEL_IID_IDravelManager);
NV_DEFINE_GUID(IID__IDravelManagerEvents, DRAVEL_IID__IDravelManagerEvents);

NV_DEFINE_GUID(CLSID_Dravel_SerialPort, DRAVEL_CLSID_Dravel_SerialPort);
NV_DEFINE_GUID(CLSID_DravelChain, DRAVEL_CLSID_DravelChain);
NV_DEFINE_GUID(CLSID_DravelManager, DRAVEL_CLSID_DravelManager);
NV_DEFINE_GUID(CLSID_DravelChainPS, DRAVEL_CLSID_DravelChainPS);

NV_DEFINE_GUID(LIBID_KQSERIALPORTLib, DRAVEL_LIBID_KQSERIALPORTLib);
NV_DEFINE_GUID(LIBID_CHAINLib, DRAVEL_LIBID_CHAINLib);
NV_DEFINE_GUID(LIBID_DRAVELMANAGERLib, DRAVEL_LIBID_DRAVELMANAGERLib);

NV_DEFINE_GUID(APPID_KqSerialPort, DRAVEL_APPID_KqSerialPort);
NV_DEFINE_GUID(APPID_DravelManager, DRAVEL_APPID_DravelManager);

NV_DEFINE_GUID(CATID_TransportCategory, DRAVEL_CATID_TransportCategory);

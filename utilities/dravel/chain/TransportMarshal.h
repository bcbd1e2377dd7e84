// Proxies and stubs of the transport interfaces (IDravelChain, IDravelComm,
// IEnumDravelPorts, _IDravelCommEvents), carried by DravelChain: any client
// that talks to the serial server across processes needs them registered.
#pragma once

#include <DravelInterfaces.h>

#include <com/marshal.h>

namespace dravel {

// The table of the four marshallers (lives as long as the module).
const nv::com::InterfaceMarshaller* TransportMarshallers(UINT* count);

// The stubs, for tests that drive them with hand-made requests.
HRESULT ChainStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out);
HRESULT CommStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out);
HRESULT EnumStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out);
HRESULT EventsStub(IUnknown* object, ULONG method, nv::com::MarshalReader& in, nv::com::MarshalWriter& out);

// The most names one IEnumDravelPorts::Next may ask for across processes.
inline constexpr ULONG kMaxNamesPerCall = 4096;

}  // namespace dravel

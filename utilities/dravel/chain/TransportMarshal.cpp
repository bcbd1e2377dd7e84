/*
 * Carries calls on the four transport interfaces between processes. A proxy checks the caller's
 * pointers, writes the arguments and sends them under a method number; the stub of the same
 * interface reads them, calls the real object, and writes back the results and the HRESULT. Both
 * halves must agree on method numbers and on the order and type of each value, so a change to one
 * needs the same change in the other. The marshaller table ties each interface to its proxy and
 * stub.
 */
#include "TransportMarshal.h"

#include <WriteLater.h>

#include <com/lateranswer.h>

#include <memory>
#include <vector>

namespace dravel {

namespace {

using nv::com::InterfaceProxy;
using nv::com::MarshalReader;
using nv::com::MarshalWriter;

// Reads through a local so that a value the caller did not ask for is still consumed from the
// reply. With a null out the value is dropped; otherwise out is stored even after a failed read,
// and then holds zero unless the reader changed it.
template <class T>
bool ReadInto(MarshalReader& r, T* out, bool (MarshalReader::*get)(T*)) {
  T v{};
  bool ok = (r.*get)(&v);
  if (out) *out = v;
  return ok;
}

// ---- IDravelChain -----------------------------------------------------------------

class ChainProxy : public InterfaceProxy<IDravelChain> {
 public:
  // Numbering starts at 3 because IUnknown's three methods take slots 0 to 2. The out pointer is
  // checked and cleared before the call, so a call that fails on the way leaves null behind.
  STDMETHODIMP SetupChain(BSTR bstrDefaultChainInfo, BSTR* pbstrNewChainInfo) override {
    if (!pbstrNewChainInfo) return E_POINTER;
    *pbstrNewChainInfo = nullptr;
    return Call(3, [&](MarshalWriter& w) { w.Bstr(bstrDefaultChainInfo); },
                [&](MarshalReader& r) { return r.Bstr(pbstrNewChainInfo); });
  }
  STDMETHODIMP GetChainInfo(IDravelComm* pIDravelComm, BSTR* pbstrChainInfo) override {
    if (!pbstrChainInfo) return E_POINTER;
    *pbstrChainInfo = nullptr;
    return Call(4, [&](MarshalWriter& w) { w.Interface(pIDravelComm); },
                [&](MarshalReader& r) { return r.Bstr(pbstrChainInfo); });
  }
  STDMETHODIMP CreateUsingChainInfo(BSTR bstrChainInfo, IDravelComm** ppIDravelComm, BSTR bstrDefaultInfo) override {
    if (!ppIDravelComm) return E_POINTER;
    *ppIDravelComm = nullptr;
    return Call(
        5,
        [&](MarshalWriter& w) {
          // The chain text goes first and the default second, although the method takes them on
          // either side of the out pointer; ChainStub reads them in this order.
          w.Bstr(bstrChainInfo);
          w.Bstr(bstrDefaultInfo);
        },
        [&](MarshalReader& r) { return r.Interface(ppIDravelComm); });
  }
  STDMETHODIMP GetDisplayString(BSTR bstrChainInfo, BSTR* pbstrDisplayString) override {
    if (!pbstrDisplayString) return E_POINTER;
    *pbstrDisplayString = nullptr;
    return Call(6, [&](MarshalWriter& w) { w.Bstr(bstrChainInfo); },
                [&](MarshalReader& r) { return r.Bstr(pbstrDisplayString); });
  }
};

// ---- IDravelComm ------------------------------------------------------------------

class CommProxy : public InterfaceProxy<IDravelComm> {
 public:
  STDMETHODIMP Connect(BSTR strConnectInfo, IDravelComm* pTargetDravel) override {
    return Call(3, [&](MarshalWriter& w) {
      w.Bstr(strConnectInfo);
      w.Interface(pTargetDravel);
    });
  }
  STDMETHODIMP Disconnect() override { return Call(4, nullptr); }
  STDMETHODIMP SetupDialog(INT hParent, BSTR strDefConnectInfo, LONG bConnect, BSTR* pNewConnectInfo) override {
    // A transport may leave the text untouched; only a text that came back is stored.
    return Call(
        5,
        [&](MarshalWriter& w) {
          w.I4(hParent);
          w.Bstr(strDefConnectInfo);
          w.I4(bConnect);
          // The stub cannot see the caller's pointer, so this byte tells it whether to hand the
          // transport a place for the new text.
          w.Byte(pNewConnectInfo ? 1 : 0);
        },
        [&](MarshalReader& r) {
          BSTR text = nullptr;
          if (!r.Bstr(&text)) return false;
          // The text read from the reply belongs to this proxy until it is stored for the caller;
          // if the caller gave no place for it, it must be freed here. SysFreeString accepts null.
          if (text && pNewConnectInfo) *pNewConnectInfo = text;
          else SysFreeString(text);
          return true;
        });
  }
  STDMETHODIMP GetDescription(BSTR* pstrDescription) override {
    if (!pstrDescription) return E_POINTER;
    *pstrDescription = nullptr;
    return Call(6, nullptr, [&](MarshalReader& r) { return r.Bstr(pstrDescription); });
  }
  STDMETHODIMP GetIcon(INT* phIcon) override {
    if (!phIcon) return E_POINTER;
    return Call(7, nullptr, [&](MarshalReader& r) {
      // Icons travel as a LONG while the interface uses INT, hence the local in between.
      LONG v = 0;
      bool ok = r.I4(&v);
      *phIcon = v;
      return ok;
    });
  }
  STDMETHODIMP WriteData(LONG lSize, BYTE* pData, LONG* pWritten) override {
    // Exactly lSize bytes travel; there is nothing to copy from a NULL buffer.
    if (lSize > 0 && !pData) return E_POINTER;
    // A negative size carries no bytes but is itself sent unchanged: lSize = -5 gives count 0, and
    // CommStub, working out the same 0 from -5, accepts the request and lets the transport judge
    // the size. lSize = 4 gives count 4.
    ULONG count = lSize > 0 ? static_cast<ULONG>(lSize) : 0;
    return Call(
        8,
        [&](MarshalWriter& w) {
          w.I4(lSize);
          w.Bytes(pData, count);
          w.Byte(pWritten ? 1 : 0);
        },
        [&](MarshalReader& r) { return ReadInto(r, pWritten, &MarshalReader::I4); });
  }
  STDMETHODIMP GetConnectionInfo(BSTR* pbstrConnectionInfo) override {
    if (!pbstrConnectionInfo) return E_POINTER;
    *pbstrConnectionInfo = nullptr;
    return Call(9, nullptr, [&](MarshalReader& r) { return r.Bstr(pbstrConnectionInfo); });
  }
  STDMETHODIMP GetNextDravel(IDravelComm** ppIDravelComm) override {
    if (!ppIDravelComm) return E_POINTER;
    *ppIDravelComm = nullptr;
    return Call(10, nullptr, [&](MarshalReader& r) { return r.Interface(ppIDravelComm); });
  }
  STDMETHODIMP EnumPorts(IEnumDravelPorts** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return Call(11, nullptr, [&](MarshalReader& r) { return r.Interface(ppEnum); });
  }
  STDMETHODIMP GetShortName(BSTR* pbstrName) override {
    if (!pbstrName) return E_POINTER;
    *pbstrName = nullptr;
    return Call(12, nullptr, [&](MarshalReader& r) { return r.Bstr(pbstrName); });
  }
  STDMETHODIMP Reset() override { return Call(13, nullptr); }
};

// ---- IEnumDravelPorts -------------------------------------------------------------

class EnumProxy : public InterfaceProxy<IEnumDravelPorts> {
 public:
  // Settles the simple cases without a call: zero names succeed at once, and a request for several
  // names needs pcFetched, since otherwise the caller could not tell how many slots were filled.
  // Requests above kMaxNamesPerCall are refused here and again in EnumStub.
  STDMETHODIMP Next(ULONG cNames, BSTR* rgpbstrName, ULONG* pcFetched) override {
    if (pcFetched) *pcFetched = 0;
    if (cNames == 0) return S_OK;
    if (!rgpbstrName || (cNames > 1 && !pcFetched)) return E_POINTER;
    if (cNames > kMaxNamesPerCall) return E_INVALIDARG;
    // Slots beyond the number fetched stay null, so the caller can tell them from real names.
    for (ULONG i = 0; i < cNames; ++i) rgpbstrName[i] = nullptr;
    return Call(3, [&](MarshalWriter& w) { w.U4(cNames); },
                [&](MarshalReader& r) {
                  ULONG n = 0;
                  // A count above cNames would make the loop write past the caller's array.
                  if (!r.U4(&n) || n > cNames) return false;
                  for (ULONG i = 0; i < n; ++i) {
                    if (!r.Bstr(&rgpbstrName[i])) {
                      // Undoes a partly read reply: if the third of three names fails, i is 2 and
                      // slots 0 to 2 are freed and cleared. The failing slot is included in case
                      // the reader stored something in it. pcFetched is still 0, as it is set
                      // after the last name has arrived.
                      for (ULONG k = 0; k <= i; ++k) {
                        SysFreeString(rgpbstrName[k]);
                        rgpbstrName[k] = nullptr;
                      }
                      return false;
                    }
                  }
                  if (pcFetched) *pcFetched = n;
                  return true;
                });
  }
  STDMETHODIMP Skip(ULONG cNames) override {
    return Call(4, [&](MarshalWriter& w) { w.U4(cNames); });
  }
  STDMETHODIMP Reset() override { return Call(5, nullptr); }
  STDMETHODIMP Clone(IEnumDravelPorts** ppEnumName) override {
    if (!ppEnumName) return E_POINTER;
    *ppEnumName = nullptr;
    return Call(6, nullptr, [&](MarshalReader& r) { return r.Interface(ppEnumName); });
  }
};

// ---- _IDravelCommEvents ------------------------------------------------------------

class EventsProxy : public InterfaceProxy<_IDravelCommEvents> {
 public:
  STDMETHODIMP OnRecieveData(VARIANT varData) override {
    return Call(3, [&](MarshalWriter& w) { w.Variant(&varData); });
  }
  STDMETHODIMP OnConnectInfoChange(BSTR bstrNewConnectInfo) override {
    return Call(4, [&](MarshalWriter& w) { w.Bstr(bstrNewConnectInfo); });
  }
};

// The stubs are defined further down, outside the unnamed namespace; their declarations in the
// header let the table name them here.
const nv::com::InterfaceMarshaller kMarshallers[] = {
    NV_INTERFACE_MARSHALLER(IDravelChain, ChainProxy, ChainStub),
    NV_INTERFACE_MARSHALLER(IDravelComm, CommProxy, CommStub),
    NV_INTERFACE_MARSHALLER(IEnumDravelPorts, EnumProxy, EnumStub),
    NV_INTERFACE_MARSHALLER(_IDravelCommEvents, EventsProxy, EventsStub),
};

}  // namespace

// The count is optional and is computed from the array, so it follows when a row is added.
const nv::com::InterfaceMarshaller* TransportMarshallers(UINT* count) {
  if (count) *count = _countof(kMarshallers);
  return kMarshallers;
}

// The cast does no QueryInterface, so object must already be an IDravelChain pointer. Results are
// written after failed calls too, because the holders start out empty and the reply keeps its
// layout. Arguments that cannot be read end the call with the reader's status before the object is
// touched.
HRESULT ChainStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* p = static_cast<IDravelChain*>(object);
  switch (method) {
    case 3: {
      CComBSTR def;
      // Reading into m_str is sound because the holder is new and empty; its destructor then frees
      // the text.
      if (!in.Bstr(&def.m_str)) return in.Status();
      CComBSTR result;
      HRESULT hr = p->SetupChain(def, &result);
      out.Bstr(result);
      return hr;
    }
    case 4: {
      CComPtr<IDravelComm> comm;
      if (!in.Interface(&comm.p)) return in.Status();
      CComBSTR result;
      HRESULT hr = p->GetChainInfo(comm, &result);
      out.Bstr(result);
      return hr;
    }
    case 5: {
      CComBSTR info, def;
      if (!in.Bstr(&info.m_str) || !in.Bstr(&def.m_str)) return in.Status();
      CComPtr<IDravelComm> top;
      HRESULT hr = p->CreateUsingChainInfo(info, &top.p, def);
      // The new top must be written before the block ends, when the holder gives up the stub's own
      // reference.
      out.Interface(top.p);
      return hr;
    }
    case 6: {
      CComBSTR info;
      if (!in.Bstr(&info.m_str)) return in.Status();
      CComBSTR result;
      HRESULT hr = p->GetDisplayString(info, &result);
      out.Bstr(result);
      return hr;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

// Same pattern as ChainStub, except for writes, which may be answered after this function has
// returned.
HRESULT CommStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* p = static_cast<IDravelComm*>(object);
  switch (method) {
    case 3: {
      CComBSTR info;
      // The target may be null, as it is for the bottom transport of a chain.
      CComPtr<IDravelComm> target;
      if (!in.Bstr(&info.m_str) || !in.Interface(&target.p)) return in.Status();
      return p->Connect(info, target);
    }
    case 4:
      return p->Disconnect();
    case 5: {
      LONG parent = 0, connect = 0;
      BYTE wantText = 0;
      CComBSTR def;
      if (!in.I4(&parent) || !in.Bstr(&def.m_str) || !in.I4(&connect) || !in.Byte(&wantText)) return in.Status();
      CComBSTR result;
      // With no text wanted, result stays empty and is still sent, because the proxy expects a
      // text in the reply.
      HRESULT hr = p->SetupDialog(parent, def, connect, wantText ? &result.m_str : nullptr);
      out.Bstr(result);
      return hr;
    }
    case 6: {
      CComBSTR text;
      HRESULT hr = p->GetDescription(&text);
      out.Bstr(text);
      return hr;
    }
    case 7: {
      INT icon = 0;
      HRESULT hr = p->GetIcon(&icon);
      out.I4(icon);
      return hr;
    }
    case 8: {
      LONG size = 0;
      const BYTE* data = nullptr;
      ULONG count = 0;
      BYTE wantCount = 0;
      if (!in.I4(&size) || !in.Bytes(&data, &count) || !in.Byte(&wantCount)) return in.Status();
      // The count and the bytes that came must agree.
      if (count != (size > 0 ? static_cast<ULONG>(size) : 0)) return RPC_E_INVALID_DATA;
      // A transport that finishes its writes later answers once the write
      // has ended; this thread goes back to its other callers meanwhile.
      CComPtr<IDravelWriteLater> later;
      // Deferred writing is tried on real objects; one that is itself a proxy takes the plain
      // WriteData path below.
      if (!nv::com::IsProxy(p) &&
          SUCCEEDED(p->QueryInterface(__uuidof(IDravelWriteLater), reinterpret_cast<void**>(&later))) && later) {
        nv::com::LaterAnswer answer = nv::com::AnswerLater();
        // An empty answer means this call cannot be answered later, so control falls through to
        // the synchronous write.
        if (answer) {
          // Shared ownership keeps the answer alive after this frame is gone, for as long as a
          // copy of the callback exists.
          auto pending = std::make_shared<nv::com::LaterAnswer>(std::move(answer));
          later->WriteLater(size, data, [pending](HRESULT hr, LONG n) {
            // The count goes out here even if the caller wanted none, giving the same reply layout
            // as the synchronous path.
            pending->Send(hr, [&](MarshalWriter& w) { w.I4(n); });
          });
          // This S_OK says nothing about the write itself, whose result and count go out through
          // the callback.
          return S_OK;
        }
      }
      LONG written = 0;
      HRESULT hr = p->WriteData(size, const_cast<BYTE*>(data), wantCount ? &written : nullptr);
      out.I4(written);
      return hr;
    }
    case 9: {
      CComBSTR text;
      HRESULT hr = p->GetConnectionInfo(&text);
      out.Bstr(text);
      return hr;
    }
    case 10: {
      CComPtr<IDravelComm> next;
      HRESULT hr = p->GetNextDravel(&next.p);
      out.Interface(next.p);
      return hr;
    }
    case 11: {
      CComPtr<IEnumDravelPorts> e;
      HRESULT hr = p->EnumPorts(&e.p);
      out.Interface(e.p);
      return hr;
    }
    case 12: {
      CComBSTR text;
      HRESULT hr = p->GetShortName(&text);
      out.Bstr(text);
      return hr;
    }
    case 13:
      return p->Reset();
  }
  return RPC_E_INVALIDMETHOD;
}

HRESULT EnumStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter& out) {
  auto* p = static_cast<IEnumDravelPorts*>(object);
  switch (method) {
    case 3: {
      ULONG n = 0;
      if (!in.U4(&n)) return in.Status();
      // The limit is tested before the vector is sized, so a huge request cannot cause a huge
      // allocation. A zero count is written to keep the reply readable.
      if (n > kMaxNamesPerCall) {
        out.U4(0);
        return E_INVALIDARG;
      }
      // One slot is kept even for n = 0, so the enumerator gets a valid pointer.
      std::vector<BSTR> names(n ? n : 1, nullptr);
      ULONG fetched = 0;
      HRESULT hr = p->Next(n, names.data(), &fetched);
      // A failed call sends no names, and a count above n would index past the vector.
      if (FAILED(hr) || fetched > n) fetched = 0;
      out.U4(fetched);
      for (ULONG i = 0; i < fetched; ++i) out.Bstr(names[i]);
      // Frees each slot, not just the fetched ones: with n = 5 and 3 fetched, three names are sent
      // and five slots released. Null slots do no harm.
      for (BSTR b : names) SysFreeString(b);
      return hr;
    }
    case 4: {
      ULONG n = 0;
      if (!in.U4(&n)) return in.Status();
      return p->Skip(n);
    }
    case 5:
      return p->Reset();
    case 6: {
      CComPtr<IEnumDravelPorts> clone;
      HRESULT hr = p->Clone(&clone.p);
      out.Interface(clone.p);
      return hr;
    }
  }
  return RPC_E_INVALIDMETHOD;
}

// The writer has no name because events return nothing beyond their HRESULT. The argument holders
// free the variant and the text once the handler returns, so a handler that wants to keep them has
// to copy them.
HRESULT EventsStub(IUnknown* object, ULONG method, MarshalReader& in, MarshalWriter&) {
  auto* p = static_cast<_IDravelCommEvents*>(object);
  switch (method) {
    case 3: {
      CComVariant data;
      if (!in.Variant(&data)) return in.Status();
      return p->OnRecieveData(data);
    }
    case 4: {
      CComBSTR text;
      if (!in.Bstr(&text.m_str)) return in.Status();
      return p->OnConnectInfoChange(text);
    }
  }
  return RPC_E_INVALIDMETHOD;
}

}  // namespace dravel

/*
 * Turns chain-info texts into connected stacks of transports and back into readable text. A text
 * is parsed into entries ordered bottom first; CreateUsingChainInfo makes an object for each
 * entry, connects each to the one before it and returns the top. GetChainInfo walks the other way,
 * from a given top down through GetNextDravel, so its description lists the top first.
 */
#include "DravelChain.h"

#include <ChainInfo.h>

#include <win/styles.h>
#include <win/user.h>

#include <vector>

STDMETHODIMP CDravelChain::SetupChain(BSTR bstrDefaultChainInfo, BSTR* pbstrNewChainInfo) {
  if (!pbstrNewChainInfo) return E_POINTER;
  *pbstrNewChainInfo = nullptr;
  std::u16string result;
  std::u16string def = bstrDefaultChainInfo ? std::u16string(bstrDefaultChainInfo) : std::u16string();
  // Cancelling is not an error: the caller gets S_FALSE and a null text.
  if (ShowChainSetupDialog(GetActiveWindow(), def, &result) != IDOK) return S_FALSE;
  *pbstrNewChainInfo = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
  return *pbstrNewChainInfo ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CDravelChain::GetChainInfo(IDravelComm* pIDravelComm, BSTR* pbstrChainInfo) {
  if (!pIDravelComm || !pbstrChainInfo) return E_POINTER;
  CComBSTR text;
  HRESULT hr = pIDravelComm->GetDescription(&text);
  if (FAILED(hr)) return hr;
  CComPtr<IDravelComm> current = pIDravelComm;
  for (;;) {
    CComPtr<IDravelComm> next;
    hr = current->GetNextDravel(&next.p);
    // A null next transport marks the bottom and ends the walk.
    if (FAILED(hr) || !next) break;
    CComBSTR description;
    HRESULT dhr = next->GetDescription(&description);
    if (FAILED(dhr)) return dhr;
    std::u16string joined = std::u16string(text.m_str ? text.m_str : u"") + u"->" +
                            std::u16string(description.m_str ? description.m_str : u"");
    text = joined.c_str();
    current = next;
  }
  *pbstrChainInfo = text.Detach();
  return hr;
}

STDMETHODIMP CDravelChain::CreateUsingChainInfo(BSTR bstrChainInfo, IDravelComm** ppIDravelComm, BSTR bstrDefaultInfo) {
  if (!ppIDravelComm) return E_POINTER;
  *ppIDravelComm = nullptr;
  std::vector<dravel::ChainEntry> entries;
  // Null, empty or malformed text yields no entries and stops here, before an object is made.
  if (dravel::ParseChainInfo(bstrChainInfo, &entries) == 0) return E_INVALIDARG;

  // Every transport first; the serial transport lives in its own server.
  std::vector<CComPtr<IDravelComm>> created;
  // Creating the whole set before the first Connect means an unregistered class fails the call
  // while no transport has been connected yet.
  for (const dravel::ChainEntry& e : entries) {
    CComPtr<IDravelComm> t;
    if (FAILED(CoCreateInstance(e.clsid, nullptr, CLSCTX_SERVER, IID_IDravelComm, reinterpret_cast<void**>(&t.p))) ||
        !t)
      return E_FAIL;
    created.push_back(t);
  }

  // Then connect them bottom-up, each on the one below it.
  for (size_t i = 0; i < entries.size(); ++i) {
    CComBSTR info(static_cast<int>(entries[i].connectInfo.size()), entries[i].connectInfo.c_str());
    // Entry 0 stands on nothing; entry 1 gets created[0], entry 2 gets created[1].
    IDravelComm* target = i ? created[i - 1].p : nullptr;
    HRESULT hr = created[i]->Connect(info, target);
    if (FAILED(hr) && i == 0 && bstrDefaultInfo) {
      // A bottom transport that needs something below it: build that from the default.
      CComPtr<IDravelComm> base;
      // The nested call passes no default of its own, so the fallback goes one level deep. If it
      // fails, hr keeps the first refusal.
      if (SUCCEEDED(CreateUsingChainInfo(bstrDefaultInfo, &base.p, nullptr))) hr = created[0]->Connect(info, base);
    }
    if (FAILED(hr)) return E_FAIL;
  }
  *ppIDravelComm = created.back().Detach();
  // The vector now drops its references to the lower transports; they live on through the
  // reference each upper one keeps to its target.
  return S_OK;
}

STDMETHODIMP CDravelChain::GetDisplayString(BSTR bstrChainInfo, BSTR* pbstrDisplayString) {
  if (!pbstrDisplayString) return E_POINTER;
  std::u16string text = dravel::ChainDisplayString(bstrChainInfo ? std::u16string_view(bstrChainInfo)
                                                                 : std::u16string_view());
  *pbstrDisplayString = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *pbstrDisplayString ? S_OK : E_OUTOFMEMORY;
}

// CDravelChain: the chain object (class DravelChain). It holds no state
// between calls: it builds stacks of transports from chain-info texts,
// describes them and shows the chain setup dialog.
#pragma once

#include <DravelInterfaces.h>
#include <DravelScripts.h>

#include <com.h>

#include <string>

class ATL_NO_VTABLE CDravelChain : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<CDravelChain, &CLSID_DravelChain>,
                                   public IDravelChain {
 public:
  DECLARE_REGISTRY_RESOURCEID(dravel::IDR_DRAVELCHAIN)
  DECLARE_NOT_AGGREGATABLE(CDravelChain)

  BEGIN_COM_MAP(CDravelChain)
  COM_INTERFACE_ENTRY(IDravelChain)
  END_COM_MAP()

  STDMETHOD(SetupChain)(BSTR bstrDefaultChainInfo, BSTR* pbstrNewChainInfo) override;
  STDMETHOD(GetChainInfo)(IDravelComm* pIDravelComm, BSTR* pbstrChainInfo) override;
  STDMETHOD(CreateUsingChainInfo)(BSTR bstrChainInfo, IDravelComm** ppIDravelComm, BSTR bstrDefaultInfo) override;
  STDMETHOD(GetDisplayString)(BSTR bstrChainInfo, BSTR* pbstrDisplayString) override;
};

// The chain setup dialog (dialog 102), modal, owned by `owner`, preset from a
// chain-info text. IDOK with the chain the user built in *result, or IDCANCEL.
INT_PTR ShowChainSetupDialog(HWND owner, const std::u16string& defaultChainInfo, std::u16string* result);

/*
 * Turns a list of port names into a COM enumerator holding its own copies, so the caller's vector
 * may go as soon as the call returns.
 */
#include "PortEnum.h"

namespace dravel {

namespace {
typedef CComObject<CComEnum<IEnumDravelPorts, &IID_IEnumDravelPorts, BSTR, _CopyBSTR>> PortEnumObject;
}

HRESULT CreatePortEnumerator(const std::vector<std::string>& names, IEnumDravelPorts** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  PortEnumObject* e = nullptr;
  if (FAILED(PortEnumObject::CreateInstance(&e)) || !e) return E_OUTOFMEMORY;
  std::vector<CComBSTR> held;
  std::vector<BSTR> raw;
  // Reserving prevents a reallocation of held that could free strings already listed in raw.
  held.reserve(names.size());
  for (const std::string& n : names) {
    held.emplace_back(n);
    if (!held.back().m_str) {
      delete e;
      return E_OUTOFMEMORY;
    }
    raw.push_back(held.back().m_str);
  }
  // The enumerator keeps its own copies; ours go with `held`.
  HRESULT hr = e->Init(raw.data(), raw.data() + raw.size(), nullptr, AtlFlagCopy);
  if (FAILED(hr)) {
    delete e;
    return hr;
  }
  // The object starts with no references, hence the plain deletes above; this takes the caller's.
  return e->QueryInterface(IID_IEnumDravelPorts, reinterpret_cast<void**>(ppEnum));
}

}  // namespace dravel

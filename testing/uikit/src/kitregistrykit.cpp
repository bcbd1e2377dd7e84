#include "kitregistrykit.h"

#include "kitregistry.h"

namespace kit {
namespace {

std::set<std::string> g_refused;
int g_refusals = 0;
int g_times = -1;

bool Refuse(LPCTSTR name) {
  if (name == nullptr || g_refused.count(name) == 0) return false;
  if (g_times >= 0 && g_refusals >= g_times) return false;
  ++g_refusals;
  return true;
}

}  // namespace

// Every kind of value reaches the registry through one of these three.
class RefusingRegistry : public CKitRegistry {
  DECLARE_DYNCREATE(RefusingRegistry)
 public:
  using CKitRegistry::Write;
  BOOL Write(LPCTSTR lpszKey, LPBYTE pData, UINT nBytes) override {
    return !Refuse(lpszKey) && CKitRegistry::Write(lpszKey, pData, nBytes);
  }
  BOOL Write(LPCTSTR lpszKey, LPCTSTR lpszVal) override {
    return !Refuse(lpszKey) && CKitRegistry::Write(lpszKey, lpszVal);
  }
  BOOL Write(LPCTSTR lpszKey, DWORD dwVal) override { return !Refuse(lpszKey) && CKitRegistry::Write(lpszKey, dwVal); }
};
IMPLEMENT_DYNCREATE(RefusingRegistry, CKitRegistry)

RefusedValues::RefusedValues(std::set<std::string> names, int times) {
  g_refused = std::move(names);
  g_refusals = 0;
  g_times = times;
  RegistryHolder::SetRegistryClass(RUNTIME_CLASS(RefusingRegistry));
}

RefusedValues::~RefusedValues() {
  RegistryHolder::SetRegistryClass(nullptr);
  g_refused.clear();
}

int RefusedValues::Refusals() { return g_refusals; }

std::vector<BYTE> ReadValue(const CString& key, const char* name) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  BYTE* data = nullptr;
  UINT length = 0;
  std::vector<BYTE> bytes;
  if (reg.Open(key) && reg.Read(name, &data, &length) && data != nullptr) bytes.assign(data, data + length);
  delete[] data;
  return bytes;
}

bool WriteValue(const CString& key, const char* name, const std::vector<BYTE>& bytes) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  return reg.CreateKey(key) && reg.Write(name, const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
}

}  // namespace kit

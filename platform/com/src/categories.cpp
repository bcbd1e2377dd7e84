// The standard component categories manager, served by the platform itself.
#include <com/enumimpl.h>

#include "activation.h"
#include "regutil.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace nv::com {

namespace {

// Everything here is kept in the registry under HKEY_CLASSES_ROOT. A category is a subkey of this
// key, named by its GUID, with one string value per locale. A class names the categories it
// implements or requires as subkeys of its own CLSID key, so the two sides can be written and
// removed independently.
const char kCategories[] = "Component Categories";

// Locale ids become value names this way, without prefix or leading zeros: 0x409 gives "409". A
// 32-bit value needs at most eight digits and the terminator, so the buffer has room.
std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The "user" and "system" default locales are ours: US English.
LCID Resolve(LCID lcid) { return (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) ? 0x409 : lcid; }

std::string CategoryKey(REFCATID catid) { return std::string(kCategories) + "\\" + GuidToString(catid); }
std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid); }

// The description for a locale: its own value, else the first one there is.
bool ReadDescription(REFCATID catid, LCID lcid, std::string* text) {
  reg::Key k;
  if (k.Open(HKEY_CLASSES_ROOT, CategoryKey(catid)) != ERROR_SUCCESS) return false;
  // The exact locale wins. The loop below is reached when the category has no readable text under
  // that name.
  if (reg::ReadString(k.get(), Hex(Resolve(lcid)).c_str(), text)) return true;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // RegEnumValue overwrites len with the length of the name it found, so it has to be set to the
    // full buffer size again on each pass.
    DWORD len = sizeof name;
    DWORD type = 0;
    LONG r = RegEnumValue(k.get(), i, name, &len, nullptr, &type, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // A key's default value has an empty name and is not a locale's text, so it is passed over.
    if (r != ERROR_SUCCESS || len == 0) continue;
    if (reg::ReadString(k.get(), name, text)) return true;
  }
  return false;
}

// A missing key gives an empty list, the same as a key without subkeys; callers that must tell the
// two apart check KeyExists first. Subkeys whose names do not parse as GUIDs are skipped.
std::vector<GUID> GuidSubKeys(const std::string& path) {
  std::vector<GUID> out;
  reg::Key k;
  if (k.Open(HKEY_CLASSES_ROOT, path) != ERROR_SUCCESS) return out;
  for (const std::string& name : reg::SubKeyNames(k.get())) {
    GUID g;
    if (GuidFromString(name, &g)) out.push_back(g);
  }
  return out;
}

bool Contains(const std::vector<GUID>& v, const GUID& g) {
  for (const GUID& x : v)
    if (x == g) return true;
  return false;
}

typedef CComEnum<IEnumGUID, &IID_IEnumGUID, GUID, _Copy<GUID>> EnumGuid;
typedef CComEnum<IEnumCATEGORYINFO, &IID_IEnumCATEGORYINFO, CATEGORYINFO, _Copy<CATEGORYINFO>> EnumCategoryInfo;

// Turns a list into a COM enumerator. AtlFlagCopy makes the enumerator copy the items, so the
// caller's vector may go away as soon as this returns.
template <class EnumClass, class Itf, class T>
HRESULT MakeEnum(std::vector<T>& items, Itf** pp) {
  CComObject<EnumClass>* e = nullptr;
  HRESULT hr = CComObject<EnumClass>::CreateInstance(&e);
  if (FAILED(hr)) return hr;
  T* data = items.empty() ? nullptr : items.data();
  hr = e->Init(data, data ? data + items.size() : nullptr, nullptr, AtlFlagCopy);
  if (SUCCEEDED(hr)) hr = e->QueryInterface(__uuidof(Itf), reinterpret_cast<void**>(pp));
  // The new object starts with no references and QueryInterface takes the first. When a step
  // before that fails there is nothing to Release, so the object is deleted directly.
  if (FAILED(hr)) delete e;
  return hr;
}

// Holds no state of its own: each call reads or writes the registry, so separate instances see the
// same categories. The implemented and required variants share the private helpers and differ just
// in the subkey name they pass.
class CCategoriesManager : public CComObjectRootEx<CComMultiThreadModel>, public ICatRegister, public ICatInformation {
 public:
  BEGIN_COM_MAP(CCategoriesManager)
  COM_INTERFACE_ENTRY(ICatRegister)
  COM_INTERFACE_ENTRY(ICatInformation)
  END_COM_MAP()

  // ICatRegister
  STDMETHOD(RegisterCategories)(ULONG cCategories, CATEGORYINFO* rgCategoryInfo) override {
    if (cCategories && !rgCategoryInfo) return E_POINTER;
    // Entries are written one by one and the first failure ends the call; those already written
    // stay registered.
    for (ULONG i = 0; i < cCategories; ++i) {
      const CATEGORYINFO& ci = rgCategoryInfo[i];
      // A description may fill all 128 characters without a terminator, so the length is counted
      // with a bound: 128 non-zero characters give n = 128 and the array is not read past its end.
      size_t n = 0;
      while (n < 128 && ci.szDescription[n]) ++n;
      reg::Key k;
      if (k.Create(HKEY_CLASSES_ROOT, CategoryKey(ci.catid)) != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
      std::string text = Utf16ToUtf8(std::u16string_view(ci.szDescription, n));
      if (reg::WriteString(k.get(), Hex(Resolve(ci.lcid)).c_str(), text) != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
    }
    return S_OK;
  }
  STDMETHOD(UnRegisterCategories)(ULONG cCategories, CATID* rgcatid) override {
    if (cCategories && !rgcatid) return E_POINTER;
    // Removes the category's own key with its descriptions. Classes that list the category keep
    // their entries, and a failure leaves the earlier removals in place.
    for (ULONG i = 0; i < cCategories; ++i)
      if (reg::DeleteTree(HKEY_CLASSES_ROOT, CategoryKey(rgcatid[i])) != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
    return S_OK;
  }
  STDMETHOD(RegisterClassImplCategories)(REFCLSID rclsid, ULONG c, CATID* rgcatid) override {
    return AddClassCategories(rclsid, "Implemented Categories", c, rgcatid);
  }
  STDMETHOD(UnRegisterClassImplCategories)(REFCLSID rclsid, ULONG c, CATID* rgcatid) override {
    return RemoveClassCategories(rclsid, "Implemented Categories", c, rgcatid);
  }
  STDMETHOD(RegisterClassReqCategories)(REFCLSID rclsid, ULONG c, CATID* rgcatid) override {
    return AddClassCategories(rclsid, "Required Categories", c, rgcatid);
  }
  STDMETHOD(UnRegisterClassReqCategories)(REFCLSID rclsid, ULONG c, CATID* rgcatid) override {
    return RemoveClassCategories(rclsid, "Required Categories", c, rgcatid);
  }

  // ICatInformation
  STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** ppenum) override {
    if (!ppenum) return E_POINTER;
    *ppenum = nullptr;
    std::vector<CATEGORYINFO> items;
    for (const GUID& catid : GuidSubKeys(kCategories)) {
      CATEGORYINFO ci{};
      ci.catid = catid;
      // This is the locale asked for, even when ReadDescription falls back to a text stored for
      // another one.
      ci.lcid = Resolve(lcid);
      std::string text;
      if (ReadDescription(catid, lcid, &text)) {
        std::u16string w = Utf8ToUtf16(text);
        // At most 127 characters are copied into the zeroed 128-character array, so the last one
        // remains the terminator. A text of 200 characters is cut to 127.
        size_t n = w.size() < 127 ? w.size() : 127;
        std::memcpy(ci.szDescription, w.data(), n * sizeof(OLECHAR));
      }
      // A category without any description is still listed, with empty text.
      items.push_back(ci);
    }
    return MakeEnum<EnumCategoryInfo>(items, ppenum);
  }
  STDMETHOD(GetCategoryDesc)(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc) override {
    if (!pszDesc) return E_POINTER;
    *pszDesc = nullptr;
    // Checked first so that an unknown category and a known one without text give different
    // errors.
    if (!reg::KeyExists(HKEY_CLASSES_ROOT, CategoryKey(rcatid))) return CAT_E_CATIDNOEXIST;
    std::string text;
    if (!ReadDescription(rcatid, lcid, &text)) return CAT_E_NODESCRIPTION;
    std::u16string w = Utf8ToUtf16(text);
    // The text is handed over to the caller, who frees it with CoTaskMemFree. The extra character
    // is for the terminator, which c_str() supplies in the copy below.
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    *pszDesc = p;
    return S_OK;
  }
  STDMETHOD(EnumClassesOfCategories)(ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                     const CATID* rgcatidReq, IEnumGUID** ppenumClsid) override {
    if (!ppenumClsid) return E_POINTER;
    *ppenumClsid = nullptr;
    // A count of ULONG(-1) means that the caller does not ask about that list, so its pointer may
    // be null. A null pointer with any other non-zero count is refused here, because Qualifies
    // reads the arrays unchecked.
    if ((cImplemented != ULONG(-1) && cImplemented && !rgcatidImpl) ||
        (cRequired != ULONG(-1) && cRequired && !rgcatidReq))
      return E_INVALIDARG;
    std::vector<GUID> classes;
    // Walks all registered classes and opens their category keys in turn, so the cost grows with
    // the number of classes. The result is a snapshot; later registrations do not show up in the
    // enumerator.
    for (const GUID& clsid : GuidSubKeys("CLSID"))
      if (Qualifies(clsid, cImplemented, rgcatidImpl, cRequired, rgcatidReq)) classes.push_back(clsid);
    return MakeEnum<EnumGuid>(classes, ppenumClsid);
  }
  STDMETHOD(IsClassOfCategories)(REFCLSID rclsid, ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                 const CATID* rgcatidReq) override {
    if ((cImplemented != ULONG(-1) && cImplemented && !rgcatidImpl) ||
        (cRequired != ULONG(-1) && cRequired && !rgcatidReq))
      return E_INVALIDARG;
    if (!reg::KeyExists(HKEY_CLASSES_ROOT, ClassKey(rclsid))) return REGDB_E_CLASSNOTREG;
    return Qualifies(rclsid, cImplemented, rgcatidImpl, cRequired, rgcatidReq) ? S_OK : S_FALSE;
  }
  STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) override {
    return ClassCategories(rclsid, "Implemented Categories", ppenumCatid);
  }
  STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) override {
    return ClassCategories(rclsid, "Required Categories", ppenumCatid);
  }

 private:
  // The class itself is not checked for being registered. A failure part way leaves the categories
  // already added.
  static HRESULT AddClassCategories(REFCLSID clsid, const char* sub, ULONG c, const CATID* rgcatid) {
    if (c && !rgcatid) return E_POINTER;
    std::string base = ClassKey(clsid) + "\\" + sub;
    for (ULONG i = 0; i < c; ++i) {
      reg::Key k;
      if (k.Create(HKEY_CLASSES_ROOT, base + "\\" + GuidToString(rgcatid[i])) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    }
    return S_OK;
  }
  static HRESULT RemoveClassCategories(REFCLSID clsid, const char* sub, ULONG c, const CATID* rgcatid) {
    if (c && !rgcatid) return E_POINTER;
    std::string base = ClassKey(clsid) + "\\" + sub;
    for (ULONG i = 0; i < c; ++i)
      if (reg::DeleteTree(HKEY_CLASSES_ROOT, base + "\\" + GuidToString(rgcatid[i])) != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    reg::Key k;
    // Once the last category is gone the empty parent key goes too, with the handle closed before
    // the deletion. This is tidying up: its result is ignored, and it also runs when c is 0.
    if (k.Open(HKEY_CLASSES_ROOT, base) == ERROR_SUCCESS && !reg::HasSubKeys(k.get())) {
      k.Close();
      reg::DeleteTree(HKEY_CLASSES_ROOT, base);
    }
    return S_OK;
  }
  static HRESULT ClassCategories(REFCLSID clsid, const char* sub, IEnumGUID** pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    // Separates a class that is not registered, which is an error, from one without categories,
    // which gets an empty enumerator.
    if (!reg::KeyExists(HKEY_CLASSES_ROOT, ClassKey(clsid))) return REGDB_E_CLASSNOTREG;
    std::vector<GUID> cats = GuidSubKeys(ClassKey(clsid) + "\\" + sub);
    return MakeEnum<EnumGuid>(cats, pp);
  }
  // Implements at least one of the listed categories (when they are asked
  // about), and requires none outside the listed ones.
  static bool Qualifies(REFCLSID clsid, ULONG cImpl, const CATID* impl, ULONG cReq, const CATID* req) {
    std::string base = ClassKey(clsid);
    if (cImpl != ULONG(-1) && cImpl > 0) {
      std::vector<GUID> have = GuidSubKeys(base + "\\Implemented Categories");
      bool any = false;
      for (ULONG i = 0; i < cImpl && !any; ++i) any = Contains(have, impl[i]);
      if (!any) return false;
    }
    // Zero differs from ULONG(-1) here: with an empty list, a class that requires anything at all
    // fails. For needs {A, B}, offering {A} fails and offering {A, B, C} passes.
    if (cReq != ULONG(-1)) {
      std::vector<GUID> needs = GuidSubKeys(base + "\\Required Categories");
      std::vector<GUID> offered(req, req + cReq);
      for (const GUID& g : needs)
        if (!Contains(offered, g)) return false;
    }
    return true;
  }
};

HRESULT CreateManager(REFIID riid, void** ppv) {
  CComObject<CCategoriesManager>* p = nullptr;
  HRESULT hr = CComObject<CCategoriesManager>::CreateInstance(&p);
  if (FAILED(hr)) return hr;
  // The reference taken here keeps the object alive across QueryInterface. If the interface is
  // refused, the Release below drops the last reference and destroys the object.
  p->AddRef();
  hr = p->QueryInterface(riid, ppv);
  p->Release();
  return hr;
}

// Has the creator signature that CComClassFactory calls for each new instance; pv is the outer
// object, and aggregation is refused.
HRESULT WINAPI CreateManagerObject(void* pv, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pv) return CLASS_E_NOAGGREGATION;
  return CreateManager(riid, ppv);
}

}  // namespace

namespace detail {

HRESULT GetBuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (clsid != CLSID_StdComponentCategoriesMgr) return CLASS_E_CLASSNOTAVAILABLE;
  // The factory receives the creator function through the void pointer and calls it later from
  // CreateInstance. CComObjectNoLock keeps a held class object from counting as a lock on the
  // module.
  return CComCreator<CComObjectNoLock<CComClassFactory>>::CreateInstance(
      reinterpret_cast<void*>(&CreateManagerObject), riid, ppv);
}

}  // namespace detail

// Applies a class's category map, a table that must end with an _ATL_CATMAP_ENTRY_END entry. A
// class without a map succeeds with nothing done.
HRESULT RegisterClassCategories(REFCLSID clsid, const _ATL_CATMAP_ENTRY* pMap, BOOL bRegister) {
  if (!pMap) return S_OK;
  std::vector<CATID> impl, req;
  for (const _ATL_CATMAP_ENTRY* e = pMap; e->iType != _ATL_CATMAP_ENTRY_END; ++e) {
    if (!e->pcatid) continue;
    if (e->iType == _ATL_CATMAP_ENTRY_IMPLEMENTED) impl.push_back(*e->pcatid);
    else if (e->iType == _ATL_CATMAP_ENTRY_REQUIRED) req.push_back(*e->pcatid);
  }
  CComPtr<ICatRegister> cr;
  // The manager is created directly, so this works without going through class activation.
  HRESULT hr = CreateManager(IID_ICatRegister, reinterpret_cast<void**>(&cr));
  if (FAILED(hr)) return hr;
  if (bRegister) {
    if (!impl.empty()) hr = cr->RegisterClassImplCategories(clsid, static_cast<ULONG>(impl.size()), impl.data());
    // Required categories are touched only if the implemented ones succeeded; nothing is rolled
    // back if this second step fails.
    if (SUCCEEDED(hr) && !req.empty())
      hr = cr->RegisterClassReqCategories(clsid, static_cast<ULONG>(req.size()), req.data());
  } else {
    if (!impl.empty()) hr = cr->UnRegisterClassImplCategories(clsid, static_cast<ULONG>(impl.size()), impl.data());
    if (SUCCEEDED(hr) && !req.empty())
      hr = cr->UnRegisterClassReqCategories(clsid, static_cast<ULONG>(req.size()), req.data());
  }
  return hr;
}

}  // namespace nv::com

// Type libraries described in code: the process's table of descriptions,
// ITypeLib/ITypeInfo over them, Invoke through a description, and the
// registry keys of a registered library.
#include <com/object.h>

#include "regutil.h"

#include <win/assert.h>
#include <win/system.h>

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace nv::com {

namespace {

// A private interface through which RegisterTypeLib recognises our own libraries.
NV_DEFINE_GUID(IID_NvTypeLibInternal, "6F0B3B52-7C1E-4D55-9A0E-3E4B6C2D9F10");

bool NameEquals(const char* a, const OLECHAR* w) {
  if (!a || !w) return false;
  size_t i = 0;
  for (; a[i] && w[i]; ++i) {
    unsigned ca = static_cast<unsigned char>(a[i]);
    unsigned cw = w[i];
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cw >= 'A' && cw <= 'Z') cw += 32;
    if (ca != cw) return false;
  }
  return a[i] == 0 && w[i] == 0;
}

BSTR AllocText(const char* s) {
  if (!s) return nullptr;
  std::u16string w = Utf8ToUtf16(s);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::vector<std::string> SplitNames(const char* list) {
  std::vector<std::string> out;
  if (!list) return out;
  std::string cur;
  for (const char* p = list;; ++p) {
    if (*p == ',' || *p == 0) {
      size_t b = cur.find_first_not_of(" \t");
      size_t e = cur.find_last_not_of(" \t");
      out.push_back(b == std::string::npos ? std::string() : cur.substr(b, e - b + 1));
      cur.clear();
      if (*p == 0) break;
    } else {
      cur.push_back(*p);
    }
  }
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

bool IsMissing(const VARIANT* v) { return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

struct MemberInfo {
  const MemberDesc* desc;
  std::vector<std::string> paramNames;
  FUNCDESC funcdesc;
  std::vector<ELEMDESC> elems;
  std::vector<TYPEDESC> inner;
  TYPEDESC resultInner;
};

class TypeLibObject;

class TypeInfoObject final : public ITypeInfo {
 public:
  TypeInfoObject(TypeLibObject* lib, UINT index, const InterfaceDesc* itf, const CoClassDesc* cls);

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
      *ppv = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  STDMETHOD(GetTypeAttr)(TYPEATTR** ppTypeAttr) override;
  STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) override {
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** ppFuncDesc) override;
  STDMETHOD(GetVarDesc)(UINT, VARDESC** ppVarDesc) override {
    if (ppVarDesc) *ppVarDesc = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHOD(GetNames)(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
  STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* pRefType) override;
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* pImplTypeFlags) override;
  STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
  STDMETHOD(Invoke)(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                    EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                              BSTR* pBstrHelpFile) override;
  STDMETHOD(GetDllEntry)(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_BADMODULEKIND; }
  STDMETHOD(GetRefTypeInfo)(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
  STDMETHOD(AddressOfMember)(MEMBERID, INVOKEKIND, PVOID* ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
  STDMETHOD(GetMops)(MEMBERID, BSTR* pBstrMops) override {
    if (!pBstrMops) return E_INVALIDARG;
    *pBstrMops = nullptr;
    return S_OK;
  }
  STDMETHOD(GetContainingTypeLib)(ITypeLib** ppTLib, UINT* pIndex) override;
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC*) override {}  // owned by the type information
  STDMETHOD_(void, ReleaseVarDesc)(VARDESC*) override {}

  const InterfaceDesc* Interface() const { return m_itf; }
  const CoClassDesc* CoClass() const { return m_cls; }
  const GUID& Guid() const { return m_itf ? *m_itf->iid : *m_cls->clsid; }
  const char* Name() const { return m_itf ? m_itf->name : m_cls->name; }
  const char* Help() const { return m_itf ? m_itf->helpString : m_cls->helpString; }

  HRESULT InvokeMember(void* pThis, DISPID id, WORD flags, DISPPARAMS* dp, VARIANT* pResult, EXCEPINFO* ei,
                       UINT* argErr);

 private:
  const MemberInfo* FindMember(DISPID id, WORD flags) const;
  const MemberInfo* FindByDispid(DISPID id) const;
  bool Alive() const;

  TypeLibObject* m_lib;
  UINT m_index;
  const InterfaceDesc* m_itf;
  const CoClassDesc* m_cls;
  std::vector<MemberInfo> m_members;
};

class TypeLibObject final : public ITypeLib {
 public:
  TypeLibObject(const TypeLibDesc* desc, std::string modulePath) : m_desc(desc), m_modulePath(std::move(modulePath)) {
    for (UINT i = 0; i < desc->cInterfaces; ++i)
      m_infos.push_back(new TypeInfoObject(this, static_cast<UINT>(m_infos.size()), desc->interfaces[i], nullptr));
    for (UINT i = 0; i < desc->cCoClasses; ++i)
      m_infos.push_back(new TypeInfoObject(this, static_cast<UINT>(m_infos.size()), nullptr, &desc->coclasses[i]));
  }
  ~TypeLibObject() {
    for (TypeInfoObject* t : m_infos) delete t;
  }

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeLib) {
      *ppv = static_cast<ITypeLib*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_NvTypeLibInternal) {
      *ppv = this;  // no reference: only used while the caller holds one
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(m_ref.fetch_add(1) + 1); }
  STDMETHOD_(ULONG, Release)() override {
    LONG n = m_ref.fetch_sub(1) - 1;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  STDMETHOD_(UINT, GetTypeInfoCount)() override { return Alive() ? static_cast<UINT>(m_infos.size()) : 0; }
  STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** ppTInfo) override {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    if (index >= m_infos.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ppTInfo = m_infos[index];
    AddRef();
    return S_OK;
  }
  STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* pTKind) override {
    if (!pTKind) return E_INVALIDARG;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    if (index >= m_infos.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pTKind = m_infos[index]->Interface() ? m_infos[index]->Interface()->kind : TKIND_COCLASS;
    return S_OK;
  }
  STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** ppTinfo) override {
    if (!ppTinfo) return E_INVALIDARG;
    *ppTinfo = nullptr;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    for (TypeInfoObject* t : m_infos) {
      if (t->Guid() == guid) {
        *ppTinfo = t;
        AddRef();
        return S_OK;
      }
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHOD(GetLibAttr)(TLIBATTR** ppTLibAttr) override {
    if (!ppTLibAttr) return E_INVALIDARG;
    *ppTLibAttr = nullptr;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    auto* a = new (std::nothrow) TLIBATTR{};
    if (!a) return E_OUTOFMEMORY;
    a->guid = *Desc()->libid;
    a->lcid = Desc()->lcid;
    a->syskind = SYS_WIN32;
    a->wMajorVerNum = Desc()->major;
    a->wMinorVerNum = Desc()->minor;
    a->wLibFlags = Desc()->libFlags;
    *ppTLibAttr = a;
    return S_OK;
  }
  STDMETHOD(GetTypeComp)(ITypeComp** ppTComp) override {
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetDocumentation)(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                              BSTR* pBstrHelpFile) override {
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    const char* name;
    const char* doc;
    if (index == -1) {
      name = Desc()->name;
      doc = Desc()->helpString;
    } else if (index >= 0 && static_cast<size_t>(index) < m_infos.size()) {
      name = m_infos[static_cast<size_t>(index)]->Name();
      doc = m_infos[static_cast<size_t>(index)]->Help();
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    if (pBstrName) *pBstrName = AllocText(name);
    if (pBstrDocString) *pBstrDocString = AllocText(doc);
    if (pdwHelpContext) *pdwHelpContext = 0;
    if (pBstrHelpFile) *pBstrHelpFile = AllocText(Desc()->helpFile);
    return S_OK;
  }
  STDMETHOD(IsName)(LPOLESTR szNameBuf, ULONG, BOOL* pfName) override {
    if (!szNameBuf || !pfName) return E_INVALIDARG;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    *pfName = FALSE;
    for (TypeInfoObject* t : m_infos) {
      if (NameEquals(t->Name(), szNameBuf)) *pfName = TRUE;
      if (const InterfaceDesc* itf = t->Interface())
        for (UINT i = 0; i < itf->cMembers; ++i)
          if (NameEquals(itf->members[i].name, szNameBuf)) *pfName = TRUE;
    }
    return S_OK;
  }
  STDMETHOD(FindName)(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId, USHORT* pcFound) override {
    if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound) return E_INVALIDARG;
    if (!Alive()) return TYPE_E_INVALIDSTATE;
    USHORT max = *pcFound, found = 0;
    for (TypeInfoObject* t : m_infos) {
      if (found >= max) break;
      if (NameEquals(t->Name(), szNameBuf)) {
        ppTInfo[found] = t;
        AddRef();
        rgMemId[found++] = MEMBERID_NIL;
        continue;
      }
      if (const InterfaceDesc* itf = t->Interface()) {
        for (UINT i = 0; i < itf->cMembers; ++i) {
          if (NameEquals(itf->members[i].name, szNameBuf)) {
            ppTInfo[found] = t;
            AddRef();
            rgMemId[found++] = itf->members[i].dispid;
            break;
          }
        }
      }
    }
    *pcFound = found;
    return S_OK;
  }
  STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* p) override { delete p; }

  const TypeLibDesc* Desc() const { return m_desc.load(); }
  const std::string& ModulePath() const { return m_modulePath; }
  TypeInfoObject* Info(size_t i) const { return i < m_infos.size() ? m_infos[i] : nullptr; }
  size_t InfoCount() const { return m_infos.size(); }
  // The module that described the library is going away.
  void Orphan() { m_desc.store(nullptr); }
  bool Alive() const { return m_desc.load() != nullptr; }
  // Index of the type information of a GUID, or -1.
  int IndexOf(REFGUID g) const {
    for (size_t i = 0; i < m_infos.size(); ++i)
      if (m_infos[i]->Guid() == g) return static_cast<int>(i);
    return -1;
  }

 private:
  std::atomic<LONG> m_ref{1};
  std::atomic<const TypeLibDesc*> m_desc;
  std::string m_modulePath;
  std::vector<TypeInfoObject*> m_infos;
};

// ---- TypeInfoObject ---------------------------------------------------------

void FillTypeDesc(VARTYPE vt, TYPEDESC* td, TYPEDESC* inner) {
  if (vt & VT_BYREF) {
    inner->vt = static_cast<VARTYPE>(vt & ~VT_BYREF);
    inner->lptdesc = nullptr;
    if (inner->vt & VT_ARRAY) inner->vt = VT_SAFEARRAY;  // element type lost: arrays by reference are rare
    td->vt = VT_PTR;
    td->lptdesc = inner;
  } else if (vt & VT_ARRAY) {
    inner->vt = static_cast<VARTYPE>(vt & ~VT_ARRAY);
    inner->lptdesc = nullptr;
    td->vt = VT_SAFEARRAY;
    td->lptdesc = inner;
  } else {
    td->vt = vt == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : vt;
    td->lptdesc = nullptr;
  }
}

TypeInfoObject::TypeInfoObject(TypeLibObject* lib, UINT index, const InterfaceDesc* itf, const CoClassDesc* cls)
    : m_lib(lib), m_index(index), m_itf(itf), m_cls(cls) {
  if (!itf) return;
  m_members.resize(itf->cMembers);
  for (UINT i = 0; i < itf->cMembers; ++i) {
    MemberInfo& m = m_members[i];
    const MemberDesc& d = itf->members[i];
    m.desc = &d;
    m.paramNames = SplitNames(d.paramNames);
    UINT n = d.sig->cParams;
    m.elems.resize(n);
    m.inner.resize(n);
    for (UINT p = 0; p < n; ++p) {
      VARTYPE vt = d.sig->vts[p];
      FillTypeDesc(vt, &m.elems[p].tdesc, &m.inner[p]);
      USHORT flags = (vt & VT_BYREF) ? (PARAMFLAG_FIN | PARAMFLAG_FOUT) : PARAMFLAG_FIN;
      if (p + d.cOptional >= n) flags |= PARAMFLAG_FOPT;
      m.elems[p].paramdesc.wParamFlags = flags;
      m.elems[p].paramdesc.pparamdescex = nullptr;
    }
    FUNCDESC& f = m.funcdesc;
    std::memset(&f, 0, sizeof f);
    f.memid = d.dispid;
    f.lprgelemdescParam = n ? m.elems.data() : nullptr;
    f.funckind = itf->kind == TKIND_DISPATCH ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
    f.invkind = d.kind;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(n);
    f.cParamsOpt = static_cast<SHORT>(d.cOptional);
    f.oVft = 0;
    FillTypeDesc(d.sig->vtResult, &f.elemdescFunc.tdesc, &m.resultInner);
  }
}

ULONG TypeInfoObject::AddRef() { return m_lib->AddRef(); }
ULONG TypeInfoObject::Release() { return m_lib->Release(); }
bool TypeInfoObject::Alive() const { return m_lib->Alive(); }

HRESULT TypeInfoObject::GetTypeAttr(TYPEATTR** ppTypeAttr) {
  if (!ppTypeAttr) return E_INVALIDARG;
  *ppTypeAttr = nullptr;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  auto* a = new (std::nothrow) TYPEATTR{};
  if (!a) return E_OUTOFMEMORY;
  const TypeLibDesc* lib = m_lib->Desc();
  a->guid = Guid();
  a->lcid = lib->lcid;
  a->memidConstructor = MEMBERID_NIL;
  a->memidDestructor = MEMBERID_NIL;
  a->wMajorVerNum = lib->major;
  a->wMinorVerNum = lib->minor;
  a->cbAlignment = sizeof(void*);
  if (m_itf) {
    a->typekind = m_itf->kind;
    a->cFuncs = static_cast<WORD>(m_itf->cMembers);
    a->wTypeFlags = m_itf->flags;
    WORD base = (m_itf->kind == TKIND_DISPATCH || (m_itf->flags & TYPEFLAG_FDUAL)) ? 7 : 3;
    a->cbSizeVft = static_cast<WORD>(
        (m_itf->kind == TKIND_DISPATCH ? base : base + m_itf->cMembers) * sizeof(void*));
    a->cbSizeInstance = sizeof(void*);
  } else {
    a->typekind = TKIND_COCLASS;
    a->wTypeFlags = m_cls->flags;
    a->cImplTypes = static_cast<WORD>(m_cls->cInterfaces);
  }
  *ppTypeAttr = a;
  return S_OK;
}

HRESULT TypeInfoObject::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
  if (!ppFuncDesc) return E_INVALIDARG;
  *ppFuncDesc = nullptr;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  if (index >= m_members.size()) return TYPE_E_ELEMENTNOTFOUND;
  *ppFuncDesc = &m_members[index].funcdesc;
  return S_OK;
}

const MemberInfo* TypeInfoObject::FindByDispid(DISPID id) const {
  for (const MemberInfo& m : m_members)
    if (m.desc->dispid == id) return &m;
  return nullptr;
}

HRESULT TypeInfoObject::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
  if (!rgBstrNames || !pcNames) return E_INVALIDARG;
  *pcNames = 0;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  const MemberInfo* m = FindByDispid(memid);
  if (!m) return TYPE_E_ELEMENTNOTFOUND;
  UINT n = 0;
  if (n < cMaxNames) rgBstrNames[n++] = AllocText(m->desc->name);
  if (m->desc->kind == INVOKE_FUNC)
    for (const std::string& p : m->paramNames)
      if (n < cMaxNames) rgBstrNames[n++] = AllocText(p.c_str());
  *pcNames = n;
  return S_OK;
}

HRESULT TypeInfoObject::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
  if (!pRefType) return E_INVALIDARG;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  if (!m_cls || index >= m_cls->cInterfaces) return TYPE_E_ELEMENTNOTFOUND;
  int i = m_lib->IndexOf(*m_cls->interfaces[index].iid);
  if (i < 0) return TYPE_E_ELEMENTNOTFOUND;
  *pRefType = static_cast<HREFTYPE>(i);
  return S_OK;
}

HRESULT TypeInfoObject::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
  if (!pImplTypeFlags) return E_INVALIDARG;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  if (!m_cls || index >= m_cls->cInterfaces) return TYPE_E_ELEMENTNOTFOUND;
  *pImplTypeFlags = m_cls->interfaces[index].implFlags;
  return S_OK;
}

HRESULT TypeInfoObject::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_INVALIDARG;
  *ppTInfo = nullptr;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  TypeInfoObject* t = m_lib->Info(hRefType);
  if (!t) return TYPE_E_ELEMENTNOTFOUND;
  t->AddRef();
  *ppTInfo = t;
  return S_OK;
}

HRESULT TypeInfoObject::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
  if (!rgszNames || !pMemId) return E_INVALIDARG;
  if (cNames == 0) return E_INVALIDARG;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  for (UINT i = 0; i < cNames; ++i) pMemId[i] = DISPID_UNKNOWN;
  const MemberInfo* found = nullptr;
  for (const MemberInfo& m : m_members) {
    if (NameEquals(m.desc->name, rgszNames[0])) {
      found = &m;
      break;
    }
  }
  if (!found) return DISP_E_UNKNOWNNAME;
  pMemId[0] = found->desc->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < cNames; ++i) {
    bool ok = false;
    for (size_t p = 0; p < found->paramNames.size(); ++p) {
      if (NameEquals(found->paramNames[p].c_str(), rgszNames[i])) {
        pMemId[i] = static_cast<MEMBERID>(p);
        ok = true;
        break;
      }
    }
    if (!ok) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

const MemberInfo* TypeInfoObject::FindMember(DISPID id, WORD flags) const {
  static const struct {
    WORD flag;
    INVOKEKIND kind;
  } kOrder[] = {{DISPATCH_METHOD, INVOKE_FUNC},
                {DISPATCH_PROPERTYGET, INVOKE_PROPERTYGET},
                {DISPATCH_PROPERTYPUT, INVOKE_PROPERTYPUT},
                {DISPATCH_PROPERTYPUTREF, INVOKE_PROPERTYPUTREF}};
  for (const auto& o : kOrder) {
    if (!(flags & o.flag)) continue;
    for (const MemberInfo& m : m_members)
      if (m.desc->dispid == id && m.desc->kind == o.kind) return &m;
  }
  return nullptr;
}

HRESULT TypeInfoObject::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                               VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  if (!m_itf) return TYPE_E_WRONGTYPEKIND;
  if (!pvInstance) return E_INVALIDARG;
  return InvokeMember(pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}

// The argument arrays of one call: where each parameter's argument comes
// from (an element of rgvarg, and its index there for the caller's error
// position), the converted copies, and the pointers the member's code reads
// (one more for the [retval]). On the stack for the usual few parameters.
class InvokeArgs {
 public:
  explicit InvokeArgs(UINT n) {
    if (n > kLocal) {
      srcHeap_.assign(n, nullptr);
      idxHeap_.assign(n, 0);
      convHeap_.resize(n);
      argsHeap_.assign(n + 1, nullptr);
      src = srcHeap_.data();
      srcIdx = idxHeap_.data();
      conv = convHeap_.data();
      args = argsHeap_.data();
    }
    for (UINT i = 0; i < n; ++i) {
      src[i] = nullptr;
      srcIdx[i] = 0;
      VariantInit(&conv[i]);
    }
  }
  InvokeArgs(const InvokeArgs&) = delete;
  InvokeArgs& operator=(const InvokeArgs&) = delete;

  // Clears the first `count` converted copies, those the call owns (views
  // and references are not).
  void ClearConverted(UINT count) {
    for (UINT i = 0; i < count; ++i)
      if (conv[i].wReserved1 == 0 && !(conv[i].vt & VT_BYREF)) VariantClear(&conv[i]);
  }

 private:
  static constexpr UINT kLocal = 16;
  VARIANT* srcLocal_[kLocal];
  UINT idxLocal_[kLocal];
  VARIANT convLocal_[kLocal];
  VARIANT* argsLocal_[kLocal + 1];
  std::vector<VARIANT*> srcHeap_, argsHeap_;
  std::vector<UINT> idxHeap_;
  std::vector<VARIANT> convHeap_;

 public:
  VARIANT** src = srcLocal_;
  UINT* srcIdx = idxLocal_;
  VARIANT* conv = convLocal_;
  VARIANT** args = argsLocal_;
};

// Puts each argument of the call at its parameter (n of them): the
// positional ones in order (rgvarg holds them last to first), the named ones
// at the parameter they name, and a property put's value (the named
// DISPID_PROPERTYPUT argument or, without names, the last argument) at the
// last parameter.
HRESULT PlaceArguments(const DISPPARAMS& dp, bool isPut, UINT n, InvokeArgs& a, UINT* argErr) {
  NV_ASSERT(dp.cNamedArgs <= dp.cArgs, "the caller checked the counts");
  const UINT named = dp.cNamedArgs;
  UINT positional = dp.cArgs - named;
  UINT slots = n;
  UINT putValue = UINT(-1);  // index in rgvarg of the put value among the named arguments
  if (isPut) {
    if (n == 0) return DISP_E_BADPARAMCOUNT;
    slots = n - 1;
    for (UINT j = 0; j < named; ++j)
      if (dp.rgdispidNamedArgs[j] == DISPID_PROPERTYPUT) putValue = j;
    if (putValue != UINT(-1)) {
      a.src[n - 1] = &dp.rgvarg[putValue];
      a.srcIdx[n - 1] = putValue;
    } else if (named == 0 && positional > 0) {
      a.src[n - 1] = &dp.rgvarg[0];
      a.srcIdx[n - 1] = 0;
      positional -= 1;  // the remaining positional arguments sit above it
    } else {
      return DISP_E_PARAMNOTOPTIONAL;
    }
  }
  if (positional > slots) return DISP_E_BADPARAMCOUNT;
  for (UINT i = 0; i < positional; ++i) {
    UINT at = dp.cArgs - 1 - i;
    a.src[i] = &dp.rgvarg[at];
    a.srcIdx[i] = at;
  }
  for (UINT j = 0; j < named; ++j) {
    if (j == putValue) continue;
    DISPID p = dp.rgdispidNamedArgs[j];
    if (p < 0 || static_cast<UINT>(p) >= slots || a.src[p]) {
      if (argErr) *argErr = j;
      return DISP_E_PARAMNOTFOUND;
    }
    a.src[p] = &dp.rgvarg[j];
    a.srcIdx[p] = j;
  }
  return S_OK;
}

// The bytes a by-reference argument points at for a by-value parameter of
// type vt.
size_t ReferencedSize(VARTYPE vt) {
  if (vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN) return sizeof(void*);
  if (vt == VT_I1 || vt == VT_UI1) return 1;
  if (vt == VT_I2 || vt == VT_UI2 || vt == VT_BOOL) return 2;
  if (vt == VT_I8 || vt == VT_UI8 || vt == VT_R8 || vt == VT_DATE || vt == VT_CY) return 8;
  return 4;
}

// Makes the argument `s` fit a parameter of type vt: *arg is `s` itself, or
// `conv` holding a converted copy, a view of `s` (wReserved1 set: not to be
// cleared) or a reference. A type mismatch or overflow otherwise.
HRESULT FitArgument(VARTYPE vt, VARIANT* s, VARIANT* conv, VARIANT** arg) {
  NV_ASSERT(s && conv && arg, "the argument is present and has its places");
  if (vt == VT_VARIANT) {
    *arg = s;
  } else if (vt == (VT_VARIANT | VT_BYREF)) {
    conv->vt = VT_VARIANT | VT_BYREF;
    conv->pvarVal = (s->vt == (VT_VARIANT | VT_BYREF)) ? s->pvarVal : s;
    *arg = conv;
  } else if (vt & VT_BYREF) {
    if (s->vt == vt) {
      *arg = s;
    } else if (s->vt == (VT_VARIANT | VT_BYREF) && s->pvarVal && s->pvarVal->vt == (vt & ~VT_BYREF)) {
      conv->vt = vt;
      conv->byref = &s->pvarVal->llVal;
      *arg = conv;
    } else {
      return DISP_E_TYPEMISMATCH;
    }
  } else if (s->vt == vt) {
    *arg = s;
  } else if ((s->vt & VT_BYREF) && !(s->vt & VT_ARRAY) && (s->vt & ~VT_BYREF) == vt && s->byref) {
    // A by-reference argument for a by-value parameter: read through it.
    conv->vt = vt;
    conv->llVal = 0;
    std::memcpy(&conv->llVal, s->byref, ReferencedSize(vt));
    conv->wReserved1 = 1;  // a view: not ours to clear
    *arg = conv;
  } else if (s->vt == (vt | VT_BYREF) && (vt & VT_ARRAY) && s->pparray) {
    conv->vt = vt;
    conv->parray = *s->pparray;
    conv->wReserved1 = 1;
    *arg = conv;
  } else if ((vt & VT_ARRAY) || (s->vt & VT_ARRAY)) {
    return DISP_E_TYPEMISMATCH;
  } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && (s->vt == VT_EMPTY || s->vt == VT_NULL)) {
    conv->vt = vt;
    conv->punkVal = nullptr;
    *arg = conv;
  } else {
    HRESULT c = VariantChangeType(conv, s, 0, vt);
    if (FAILED(c)) return c == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    *arg = conv;
  }
  return S_OK;
}

// Fits every placed argument to its parameter's declared type; an optional
// VARIANT parameter left out gets the "missing" marker. *converted: how many
// converted copies may own values, whatever the outcome.
HRESULT FitArguments(const MemberDesc& d, const DISPPARAMS& dp, InvokeArgs& a, UINT* converted, UINT* argErr) {
  static VARIANT s_missing = [] {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }();
  const UINT n = d.sig->cParams;
  HRESULT hr = S_OK;
  UINT done = 0;  // conv[0..done) may own values
  for (UINT i = 0; i < n && SUCCEEDED(hr); ++i, done = i) {
    VARTYPE vt = d.sig->vts[i];
    VARIANT* s = a.src[i];
    bool optional = i + d.cOptional >= n;
    if (!s || IsMissing(s)) {
      if (optional && vt == VT_VARIANT) {
        a.args[i] = &s_missing;
        continue;
      }
      if (s && argErr) *argErr = a.srcIdx[i];
      hr = (!s && dp.cNamedArgs == 0) ? DISP_E_BADPARAMCOUNT : DISP_E_PARAMNOTOPTIONAL;
      break;
    }
    hr = FitArgument(vt, s, &a.conv[i], &a.args[i]);
    if (FAILED(hr) && argErr) *argErr = a.srcIdx[i];
  }
  *converted = done;
  return hr;
}

// Calls the member's code with the fitted arguments, its [retval] going to
// *result. A failure that is not a dispatch error is reported as an
// exception carrying its code.
HRESULT CallMember(const Signature& sig, void* pThis, VARIANT** args, VARIANT* result, EXCEPINFO* ei) {
  NV_ASSERT(sig.invoke != nullptr, "the member has code behind it");
  VARIANT resultRef;
  VariantInit(&resultRef);
  if (sig.vtResult != VT_EMPTY) {
    resultRef.vt = static_cast<VARTYPE>(sig.vtResult | VT_BYREF);
    resultRef.byref = sig.vtResult == VT_VARIANT ? static_cast<void*>(result) : static_cast<void*>(&result->llVal);
    args[sig.cParams] = &resultRef;
  }
  HRESULT hr = sig.invoke(pThis, args);
  if (SUCCEEDED(hr)) {
    if (sig.vtResult != VT_EMPTY && sig.vtResult != VT_VARIANT) result->vt = sig.vtResult;
    return S_OK;
  }
  if (HRESULT_FACILITY(hr) == FACILITY_DISPATCH) return hr;
  if (ei) {
    std::memset(ei, 0, sizeof *ei);
    ei->scode = hr;
  }
  return DISP_E_EXCEPTION;
}

// Dispatch to a member: map positional and named arguments to parameters,
// convert each to its declared type, call, and hand back the [retval].
HRESULT TypeInfoObject::InvokeMember(void* pThis, DISPID id, WORD flags, DISPPARAMS* dp, VARIANT* pResult,
                                     EXCEPINFO* ei, UINT* argErr) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!dp) dp = &none;
  if (dp->cNamedArgs > dp->cArgs || (dp->cArgs && !dp->rgvarg) || (dp->cNamedArgs && !dp->rgdispidNamedArgs))
    return E_INVALIDARG;
  const MemberInfo* m = FindMember(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  const MemberDesc& d = *m->desc;
  const Signature& sig = *d.sig;
  if (!sig.invoke) return DISP_E_MEMBERNOTFOUND;  // a dispinterface member: no code behind the description

  InvokeArgs a(sig.cParams);
  const bool isPut = d.kind == INVOKE_PROPERTYPUT || d.kind == INVOKE_PROPERTYPUTREF;
  HRESULT hr = PlaceArguments(*dp, isPut, sig.cParams, a, argErr);
  if (FAILED(hr)) return hr;
  UINT converted = 0;
  hr = FitArguments(d, *dp, a, &converted, argErr);
  VARIANT result;
  VariantInit(&result);
  if (SUCCEEDED(hr)) hr = CallMember(sig, pThis, a.args, &result, ei);
  a.ClearConverted(converted);

  if (SUCCEEDED(hr) && pResult) {
    *pResult = result;  // the caller owns it now
  } else {
    if (pResult) VariantInit(pResult);
    if (SUCCEEDED(hr)) VariantClear(&result);
  }
  return hr;
}

HRESULT TypeInfoObject::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                         DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  const char* name;
  const char* doc;
  if (memid == MEMBERID_NIL) {
    name = Name();
    doc = Help();
  } else {
    const MemberInfo* m = FindByDispid(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    name = m->desc->name;
    doc = m->desc->helpString;
  }
  if (pBstrName) *pBstrName = AllocText(name);
  if (pBstrDocString) *pBstrDocString = AllocText(doc);
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = AllocText(m_lib->Desc()->helpFile);
  return S_OK;
}

HRESULT TypeInfoObject::CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!Alive()) return TYPE_E_INVALIDSTATE;
  if (!m_cls) return TYPE_E_WRONGTYPEKIND;
  return CoCreateInstance(*m_cls->clsid, pUnkOuter, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, riid, ppvObj);
}

HRESULT TypeInfoObject::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
  if (!ppTLib) return E_INVALIDARG;
  m_lib->AddRef();
  *ppTLib = m_lib;
  if (pIndex) *pIndex = m_index;
  return S_OK;
}

// ---- the process's table of libraries ---------------------------------------

struct Table {
  std::mutex lock;
  std::vector<TypeLibObject*> libs;  // one reference each
  std::vector<void*> loadedModules;  // modules loaded only for their type libraries
};

// Never destroyed: modules unregister their libraries from static destructors
// that may run after ours.
Table& T() {
  static Table* t = new Table;
  return *t;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// A held reference, or null.
TypeLibObject* FindLib(REFGUID libid, WORD major, WORD minor) {
  std::lock_guard<std::mutex> g(T().lock);
  TypeLibObject* best = nullptr;
  for (TypeLibObject* l : T().libs) {
    const TypeLibDesc* d = l->Desc();
    if (!d || *d->libid != libid || d->major != major || d->minor < minor) continue;
    if (!best || d->minor > best->Desc()->minor) best = l;
  }
  if (best) best->AddRef();
  return best;
}

TypeLibObject* FindLibByModule(const std::string& path) {
  std::string want = RealPath(path);
  std::lock_guard<std::mutex> g(T().lock);
  for (TypeLibObject* l : T().libs) {
    if (l->Alive() && l->ModulePath() == want) {
      l->AddRef();
      return l;
    }
  }
  return nullptr;
}

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

std::string VersionKey(WORD major, WORD minor) { return Hex(major) + "." + Hex(minor); }

bool ParseVersion(const std::string& s, WORD* major, WORD* minor) {
  size_t dot = s.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= s.size()) return false;
  std::string ma = s.substr(0, dot), mi = s.substr(dot + 1);
  char* end = nullptr;
  unsigned long a = std::strtoul(ma.c_str(), &end, 16);
  if (*end) return false;
  unsigned long b = std::strtoul(mi.c_str(), &end, 16);
  if (*end || a > 0xFFFF || b > 0xFFFF) return false;
  *major = static_cast<WORD>(a);
  *minor = static_cast<WORD>(b);
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The file a registered library lives in: TypeLib\{libid}\<version>\<lcid>\win32.
HRESULT RegisteredPath(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path) {
  std::string base = "TypeLib\\" + GuidToString(libid);
  reg::Key k;
  if (k.Open(HKEY_CLASSES_ROOT, base) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
  std::string bestKey;
  WORD bestMinor = 0;
  for (const std::string& v : reg::SubKeyNames(k.get())) {
    WORD a, b;
    if (!ParseVersion(v, &a, &b) || a != major || b < minor) continue;
    if (bestKey.empty() || b > bestMinor) {
      bestKey = v;
      bestMinor = b;
    }
  }
  if (bestKey.empty()) return TYPE_E_LIBNOTREGISTERED;
  std::string ver = base + "\\" + bestKey;
  for (LCID l : {lcid, static_cast<LCID>(lcid & 0x3FF), static_cast<LCID>(0)}) {
    for (const char* plat : {"win32", "win64"}) {
      if (reg::ReadString(HKEY_CLASSES_ROOT, ver + "\\" + Hex(l) + "\\" + plat, nullptr, path) && !path->empty())
        return S_OK;
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}

// Loads a module for the libraries it describes (once per process).
void LoadModuleFor(const std::string& path) {
  void* h = LoadLibrary(path.c_str());
  if (!h) return;
  std::lock_guard<std::mutex> g(T().lock);
  T().loadedModules.push_back(h);
}

TypeLibObject* Internal(ITypeLib* ptlib) {
  void* p = nullptr;
  if (!ptlib || FAILED(ptlib->QueryInterface(IID_NvTypeLibInternal, &p))) return nullptr;
  return static_cast<TypeLibObject*>(p);
}

bool RegisteredForAutomation(const InterfaceDesc* itf) {
  return itf->kind == TKIND_DISPATCH || (itf->flags & (TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL));
}

}  // namespace

TypeLibRegistration::TypeLibRegistration(const TypeLibDesc& desc) : m_desc(&desc) {
  auto* lib = new TypeLibObject(&desc, RealPath(ModulePathOf(&desc)));
  std::lock_guard<std::mutex> g(T().lock);
  T().libs.push_back(lib);
}

TypeLibRegistration::~TypeLibRegistration() {
  TypeLibObject* lib = nullptr;
  {
    std::lock_guard<std::mutex> g(T().lock);
    auto& libs = T().libs;
    for (auto it = libs.begin(); it != libs.end(); ++it) {
      if ((*it)->Desc() == m_desc) {
        lib = *it;
        libs.erase(it);
        break;
      }
    }
  }
  if (lib) {
    lib->Orphan();
    lib->Release();
  }
}

std::string ModulePathOf(const void* address) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map && map->l_name &&
      map->l_name[0]) {
    return RealPath(map->l_name);
  }
  // The program itself.
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return buf;
}

HRESULT GetInterfaceTypeInfo(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  if (libid != GUID_NULL) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(libid, major, minor, LOCALE_NEUTRAL, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(iid, ppTInfo);
    lib->Release();
    return hr;
  }
  // Any library of the process that describes it...
  {
    std::lock_guard<std::mutex> g(T().lock);
    for (TypeLibObject* l : T().libs) {
      if (!l->Alive()) continue;
      int i = l->IndexOf(iid);
      if (i >= 0) {
        ITypeInfo* t = l->Info(static_cast<size_t>(i));
        t->AddRef();
        *ppTInfo = t;
        return S_OK;
      }
    }
  }
  // ...or the one the registry names for the interface.
  std::string text, version;
  std::string key = "Interface\\" + GuidToString(iid) + "\\TypeLib";
  GUID reglib;
  WORD a = 1, b = 0;
  if (!reg::ReadString(HKEY_CLASSES_ROOT, key, nullptr, &text) || !GuidFromString(text, &reglib))
    return TYPE_E_ELEMENTNOTFOUND;
  if (reg::ReadString(HKEY_CLASSES_ROOT, key, "Version", &version)) ParseVersion(version, &a, &b);
  return GetInterfaceTypeInfo(reglib, a, b, iid, ppTInfo);
}

const InterfaceDesc* FindInterfaceDesc(REFIID iid) {
  ITypeInfo* ti = nullptr;
  if (FAILED(GetInterfaceTypeInfo(GUID_NULL, 0, 0, iid, &ti))) return nullptr;
  const InterfaceDesc* d = static_cast<TypeInfoObject*>(ti)->Interface();
  ti->Release();  // the library stays registered while its module is loaded
  return d;
}

HRESULT RegisterModuleTypeLib(const GUID* plibid, const std::string& modulePath, BOOL bRegister) {
  TypeLibObject* lib = nullptr;
  if (plibid && *plibid != GUID_NULL) {
    std::lock_guard<std::mutex> g(T().lock);
    for (TypeLibObject* l : T().libs) {
      const TypeLibDesc* d = l->Desc();
      if (d && *d->libid == *plibid && (!lib || d->minor > lib->Desc()->minor)) lib = l;
    }
    if (lib) lib->AddRef();
  } else {
    lib = FindLibByModule(modulePath);
  }
  if (!lib) return TYPE_E_CANTLOADLIBRARY;
  HRESULT hr;
  if (bRegister) {
    // The file registered is the one that holds the description: a program
    // may keep its libraries in a shared object of their own, which other
    // processes can load where they could not load the program.
    std::string file = lib->ModulePath().empty() ? modulePath : lib->ModulePath();
    std::u16string path = Utf8ToUtf16(file), dir = Utf8ToUtf16(DirectoryOf(file));
    hr = RegisterTypeLib(lib, path.c_str(), dir.c_str());
  } else {
    const TypeLibDesc* d = lib->Desc();
    hr = d ? UnRegisterTypeLib(*d->libid, d->major, d->minor, d->lcid, SYS_WIN32) : TYPE_E_INVALIDSTATE;
  }
  lib->Release();
  return hr;
}

}  // namespace nv::com

using namespace nv::com;

extern "C" {

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  if (TypeLibObject* l = FindLib(rguid, wVerMajor, wVerMinor)) {
    *pptlib = l;
    return S_OK;
  }
  std::string path;
  HRESULT hr = RegisteredPath(rguid, wVerMajor, wVerMinor, lcid, &path);
  if (FAILED(hr)) return hr;
  LoadModuleFor(path);
  if (TypeLibObject* l = FindLib(rguid, wVerMajor, wVerMinor)) {
    *pptlib = l;
    return S_OK;
  }
  return TYPE_E_CANTLOADLIBRARY;
}

HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
  if (!szFile || !pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string path = ToUtf8(szFile);
  TypeLibObject* lib = FindLibByModule(path);
  if (!lib) {
    LoadModuleFor(path);
    lib = FindLibByModule(path);
  }
  if (!lib) return TYPE_E_CANTLOADLIBRARY;
  if (regkind == REGKIND_REGISTER) {
    std::u16string dir = Utf8ToUtf16(DirectoryOf(RealPath(path)));
    HRESULT hr = RegisterTypeLib(lib, szFile, dir.c_str());
    if (FAILED(hr)) {
      lib->Release();
      return hr;
    }
  }
  *pptlib = lib;
  return S_OK;
}

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) { return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib); }

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  TypeLibObject* lib = Internal(ptlib);
  if (!lib || !szFullPath) return E_INVALIDARG;
  const TypeLibDesc* d = lib->Desc();
  if (!d) return TYPE_E_INVALIDSTATE;
  std::string libid = GuidToString(*d->libid);
  std::string ver = "TypeLib\\" + libid + "\\" + VersionKey(d->major, d->minor);
  reg::Key k;
  if (k.Create(HKEY_CLASSES_ROOT, ver) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  const char* title = (d->helpString && *d->helpString) ? d->helpString : d->name;
  bool ok = reg::WriteString(k.get(), nullptr, title ? title : "") == ERROR_SUCCESS;
  reg::Key sub;
  ok = ok && sub.Create(HKEY_CLASSES_ROOT, ver + "\\" + Hex(d->lcid) + "\\win32") == ERROR_SUCCESS &&
       reg::WriteString(sub.get(), nullptr, ToUtf8(szFullPath)) == ERROR_SUCCESS;
  ok = ok && sub.Create(HKEY_CLASSES_ROOT, ver + "\\FLAGS") == ERROR_SUCCESS &&
       reg::WriteString(sub.get(), nullptr, std::to_string(d->libFlags)) == ERROR_SUCCESS;
  ok = ok && sub.Create(HKEY_CLASSES_ROOT, ver + "\\HELPDIR") == ERROR_SUCCESS &&
       reg::WriteString(sub.get(), nullptr, ToUtf8(szHelpDir)) == ERROR_SUCCESS;
  if (!ok) return TYPE_E_REGISTRYACCESS;
  // Automation-compatible interfaces and dispinterfaces go to the automation marshaller.
  for (UINT i = 0; i < d->cInterfaces; ++i) {
    const InterfaceDesc* itf = d->interfaces[i];
    if (!RegisteredForAutomation(itf)) continue;
    std::string key = "Interface\\" + GuidToString(*itf->iid);
    std::string ps = GuidToString(itf->kind == TKIND_DISPATCH ? CLSID_PSDispatch : CLSID_PSOAInterface);
    ok = k.Create(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS &&
         reg::WriteString(k.get(), nullptr, itf->name ? itf->name : "") == ERROR_SUCCESS;
    ok = ok && sub.Create(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid") == ERROR_SUCCESS &&
         reg::WriteString(sub.get(), nullptr, ps) == ERROR_SUCCESS;
    ok = ok && sub.Create(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32") == ERROR_SUCCESS &&
         reg::WriteString(sub.get(), nullptr, ps) == ERROR_SUCCESS;
    ok = ok && sub.Create(HKEY_CLASSES_ROOT, key + "\\TypeLib") == ERROR_SUCCESS &&
         reg::WriteString(sub.get(), nullptr, libid) == ERROR_SUCCESS &&
         reg::WriteString(sub.get(), "Version", VersionKey(d->major, d->minor)) == ERROR_SUCCESS;
    if (!ok) return TYPE_E_REGISTRYACCESS;
  }
  return S_OK;
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
  std::string libid = GuidToString(libID);
  std::string base = "TypeLib\\" + libid;
  std::string ver = base + "\\" + VersionKey(wVerMajor, wVerMinor);
  if (!reg::KeyExists(HKEY_CLASSES_ROOT, ver)) return TYPE_E_REGISTRYACCESS;
  // Interface keys that name this library and version.
  std::vector<std::string> interfaces;
  {
    reg::Key k;
    if (k.Open(HKEY_CLASSES_ROOT, "Interface") == ERROR_SUCCESS) {
      for (const std::string& iid : reg::SubKeyNames(k.get())) {
        std::string text, version;
        std::string tl = "Interface\\" + iid + "\\TypeLib";
        if (!reg::ReadString(HKEY_CLASSES_ROOT, tl, nullptr, &text)) continue;
        GUID g;
        if (!GuidFromString(text, &g) || g != libID) continue;
        WORD a = 0, b = 0;
        if (reg::ReadString(HKEY_CLASSES_ROOT, tl, "Version", &version) &&
            (!ParseVersion(version, &a, &b) || a != wVerMajor || b != wVerMinor))
          continue;
        interfaces.push_back(iid);
      }
    }
  }
  for (const std::string& iid : interfaces) reg::DeleteTree(HKEY_CLASSES_ROOT, "Interface\\" + iid);
  if (reg::DeleteTree(HKEY_CLASSES_ROOT, ver) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  reg::Key k;
  if (k.Open(HKEY_CLASSES_ROOT, base) == ERROR_SUCCESS && !reg::HasSubKeys(k.get())) {
    k.Close();
    reg::DeleteTree(HKEY_CLASSES_ROOT, base);
  }
  return S_OK;
}

HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid) {
  if (!ptinfo) return E_INVALIDARG;
  return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) {
  if (!ptinfo) return E_INVALIDARG;
  return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}

HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult, UINT* puArgErr) {
  if (!pdispparams || !pvarResult) return E_INVALIDARG;
  if (pdispparams->cNamedArgs > pdispparams->cArgs) return E_INVALIDARG;
  // A named argument with the position's index wins over the positional one.
  VARIANT* src = nullptr;
  UINT index = 0;
  for (UINT j = 0; j < pdispparams->cNamedArgs; ++j) {
    if (pdispparams->rgdispidNamedArgs[j] == static_cast<DISPID>(position)) {
      src = &pdispparams->rgvarg[j];
      index = j;
    }
  }
  UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
  if (!src && position < positional) {
    index = pdispparams->cArgs - 1 - position;
    src = &pdispparams->rgvarg[index];
  }
  if (!src) return DISP_E_PARAMNOTFOUND;
  VariantInit(pvarResult);
  HRESULT hr = VariantChangeType(pvarResult, src, 0, vtTarg);
  if (FAILED(hr)) {
    if (puArgErr) *puArgErr = index;
    return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

}  // extern "C"

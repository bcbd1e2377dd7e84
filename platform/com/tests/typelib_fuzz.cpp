// Fuzz entry for type information built from tables. The bytes describe a
// library (interfaces with their members and parameter types, classes with
// the interfaces they implement); it is registered, loaded back by its id,
// and everything the type information answers must agree with the tables:
// kinds, counts, flags, names, dispatch ids, parameter types and the first
// match wherever names or ids repeat.
#include <com.h>
#include <com/typelib.h>

#include <cctype>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

using namespace nv::com;

// Hands out the input one byte at a time and gives 0 once it runs out, so any input, however
// short, describes a complete library. An empty one gives no interfaces and no classes. It keeps
// only a pointer, so the data must outlive it.
class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t Byte() { return at_ < n_ ? p_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // One of a few short names, so that repeats (in any case) are common.
  std::string Name(bool mayBeEmpty = true) {
    // The empty name must stay last: taking the remainder by 7 instead of 8 is what leaves it out.
    static const char* const kNames[] = {"Open", "open", "Close", "Value", "Count", "x", "Item", ""};
    return kNames[Byte() % (mayBeEmpty ? 8 : 7)];
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

const VARTYPE kTypes[] = {VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_DISPATCH, VT_BOOL,
                          VT_VARIANT, VT_UNKNOWN, VT_UI1, VT_I8, VT_CY};
const INVOKEKIND kKinds[] = {INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF};

// One byte picks both the base type and its modifiers. For example 0xC2 is 194, and 194 % 12 is 2,
// so the base is VT_I4; bits 0x40 and 0x80 are both set, so the result is a by-reference array of
// VT_I4.
VARTYPE PickType(Bytes& b) {
  const uint8_t c = b.Byte();
  VARTYPE vt = kTypes[c % std::size(kTypes)];
  // VT_EMPTY stands for no type and reads back as VT_VOID, so it takes no modifiers.
  if (vt == VT_EMPTY) return vt;
  if (c & 0x40) vt |= VT_BYREF;
  if (c & 0x80) vt |= VT_ARRAY;
  return vt;
}

// The run number separates inputs and the kind separates library (0), interface (1) and class (2)
// ids, so ids can repeat only within one kind of one run.
GUID MakeGuid(uint32_t run, uint16_t kind, uint16_t n) {
  return GUID{run, kind, n, {0x8a, 0x11, 0x42, 0x5e, 0x90, 0x0c, 0x3d, 0x77}};
}

// What a declared type reads back as in a type description.
void CheckTypeDesc(VARTYPE vt, const TYPEDESC& td) {
  // By-reference is tested first because it is the outer layer: VT_I4 with both modifiers reads
  // back as VT_PTR to VT_SAFEARRAY, not the other way round.
  if (vt & VT_BYREF) {
    NV_FUZZ_CHECK(td.vt == VT_PTR && td.lptdesc);
    const VARTYPE inner = vt & ~VT_BYREF;
    NV_FUZZ_CHECK(td.lptdesc->vt == ((inner & VT_ARRAY) ? VARTYPE(VT_SAFEARRAY) : inner));
  } else if (vt & VT_ARRAY) {
    NV_FUZZ_CHECK(td.vt == VT_SAFEARRAY && td.lptdesc && td.lptdesc->vt == (vt & ~VT_ARRAY));
  } else {
    NV_FUZZ_CHECK(td.vt == (vt == VT_EMPTY ? VARTYPE(VT_VOID) : vt));
  }
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Utf8(BSTR s) { return s ? Utf16ToUtf8(std::u16string_view(s, SysStringLen(s))) : std::string(); }

// The tables and everything they point into, kept alive while registered.
struct Library {
  // Deques, because the tables hold raw pointers to these elements and appending to a deque never
  // moves the ones already there. A vector would move them as it grew, and short strings would
  // take their characters along.
  std::deque<std::string> texts;
  std::deque<std::vector<VARTYPE>> types;
  std::deque<Signature> sigs;
  std::deque<std::vector<MemberDesc>> members;
  std::deque<InterfaceDesc> interfaces;
  // A plain vector will do here, as with coclasses: Build takes its data pointer only after the
  // last element is in.
  std::vector<const InterfaceDesc*> interfacePtrs;
  std::deque<GUID> guids;
  std::deque<std::vector<CoClassEntry>> entries;
  std::vector<CoClassDesc> coclasses;
  std::vector<std::vector<std::string>> paramNames;  // per interface, per member: the split names
  GUID libid{};
  TypeLibDesc desc{};

  const char* Text(std::string s) { return texts.emplace_back(std::move(s)).c_str(); }
};

// Fills the tables from the bytes, innermost first: parameter types, then signature, member,
// interface and class. Each inner vector is complete before its data pointer is stored, since a
// later push_back could move its contents.
void Build(Bytes& b, uint32_t run, Library* lib) {
  const UINT nItf = b.Byte() % 4;
  for (UINT i = 0; i < nItf; ++i) {
    // Ids repeat now and then: the first one listed must win.
    const GUID* iid = &lib->guids.emplace_back(MakeGuid(run, 1, b.Byte() % 5));
    auto& ms = lib->members.emplace_back();
    const UINT nMembers = b.Byte() % 6;
    for (UINT m = 0; m < nMembers; ++m) {
      std::vector<VARTYPE>& vts = lib->types.emplace_back();
      const UINT nParams = b.Byte() % 5;
      std::string names;
      for (UINT p = 0; p < nParams; ++p) {
        vts.push_back(PickType(b));
        if (p) names += ", ";
        // Parameter names are never empty, so the joined text, such as "Open, x", holds exactly
        // one name for each parameter.
        names += b.Name(false);
      }
      Signature& sig = lib->sigs.emplace_back();
      sig = Signature{PickType(b), nParams, vts.data(), nullptr, nullptr, nullptr, nullptr};
      MemberDesc d{};
      // Gives ids from -2 to 5, so negative ids occur and members often share one.
      d.dispid = static_cast<DISPID>(static_cast<int8_t>(b.Byte() % 8 - 2));
      d.kind = kKinds[b.Byte() % 4];
      d.name = lib->Text(b.Name());
      d.paramNames = nParams ? lib->Text(names) : nullptr;
      d.sig = &sig;
      d.helpString = (b.Byte() & 1) ? lib->Text("help") : nullptr;
      // Ranges from 0 to one more than the parameter count, to cover a table that claims more
      // optional parameters than it has.
      d.cOptional = static_cast<USHORT>(b.Byte() % (nParams + 2));
      ms.push_back(d);
    }
    const TYPEKIND kind = (b.Byte() & 1) ? TKIND_DISPATCH : TKIND_INTERFACE;
    const WORD flags = b.Word();
    lib->interfaces.push_back(InterfaceDesc{iid, lib->Text("I" + b.Name()), nullptr, kind, flags, ms.data(), nMembers});
    lib->interfacePtrs.push_back(&lib->interfaces.back());
  }
  const UINT nCls = b.Byte() % 3;
  for (UINT c = 0; c < nCls; ++c) {
    auto& es = lib->entries.emplace_back();
    const UINT n = b.Byte() % 4;
    for (UINT k = 0; k < n; ++k) {
      // Ids 0..4 may be the library's interfaces, 5..6 are not in it.
      const GUID* iid = &lib->guids.emplace_back(MakeGuid(run, 1, b.Byte() % 7));
      es.push_back(CoClassEntry{iid, static_cast<INT>(b.Byte() % 4)});
    }
    const GUID* clsid = &lib->guids.emplace_back(MakeGuid(run, 2, b.Byte() % 3));
    lib->coclasses.push_back(CoClassDesc{clsid, lib->Text("C" + b.Name()), nullptr, b.Word(), es.data(), n});
  }
  lib->libid = MakeGuid(run, 0, 0);
  lib->desc = TypeLibDesc{&lib->libid, "FuzzLib", nullptr, nullptr, 1, static_cast<WORD>(b.Byte()), 0, 0,
                          lib->interfacePtrs.data(), nItf, lib->coclasses.data(), nCls};
}

// Numbers the types as the library does: interfaces first, then classes. With 2 interfaces, index
// 2 is the first class.
const GUID& GuidAt(const Library& lib, UINT i) {
  return i < lib.desc.cInterfaces ? *lib.desc.interfaces[i]->iid : *lib.coclasses[i - lib.desc.cInterfaces].clsid;
}

// Gives the index that a lookup by id must answer with, or -1 when the library does not hold the
// id.
int FirstIndexOf(const Library& lib, const GUID& g) {
  const UINT n = lib.desc.cInterfaces + lib.desc.cCoClasses;
  for (UINT i = 0; i < n; ++i)
    if (GuidAt(lib, i) == g) return static_cast<int>(i);
  return -1;
}

void CheckInterface(const InterfaceDesc& d, ITypeInfo* ti) {
  TYPEATTR* a = nullptr;
  NV_FUZZ_CHECK(SUCCEEDED(ti->GetTypeAttr(&a)));
  NV_FUZZ_CHECK(a->guid == *d.iid && a->typekind == d.kind && a->cFuncs == d.cMembers && a->wTypeFlags == d.flags);
  ti->ReleaseTypeAttr(a);

  for (UINT j = 0; j < d.cMembers; ++j) {
    const MemberDesc& m = d.members[j];
    FUNCDESC* f = nullptr;
    NV_FUZZ_CHECK(SUCCEEDED(ti->GetFuncDesc(j, &f)));
    NV_FUZZ_CHECK(f->memid == m.dispid && f->invkind == m.kind);
    NV_FUZZ_CHECK(f->cParams == static_cast<SHORT>(m.sig->cParams) && f->cParamsOpt == m.cOptional);
    CheckTypeDesc(m.sig->vtResult, f->elemdescFunc.tdesc);
    for (UINT p = 0; p < m.sig->cParams; ++p) {
      const VARTYPE vt = m.sig->vts[p];
      CheckTypeDesc(vt, f->lprgelemdescParam[p].tdesc);
      const USHORT flags = f->lprgelemdescParam[p].paramdesc.wParamFlags;
      // The tables have no direction flags of their own; a by-reference type alone makes a
      // parameter an out parameter.
      NV_FUZZ_CHECK(!!(flags & PARAMFLAG_FOUT) == !!(vt & VT_BYREF));
      // Optional parameters are the trailing ones: with 3 parameters and 1 optional, only index 2
      // passes (2 + 1 >= 3). A count above the total makes them all optional.
      NV_FUZZ_CHECK(!!(flags & PARAMFLAG_FOPT) == (p + m.cOptional >= m.sig->cParams));
    }
    ti->ReleaseFuncDesc(f);

    // Names answer for the first member with the id; ids for the first with the name.
    const MemberDesc* first = nullptr;
    for (UINT k = 0; k < d.cMembers && !first; ++k)
      if (d.members[k].dispid == m.dispid) first = &d.members[k];
    // Room enough: Build gives a member at most 4 parameters, so at most 5 names come back.
    BSTR names[8] = {};
    UINT got = 0;
    NV_FUZZ_CHECK(SUCCEEDED(ti->GetNames(m.dispid, names, 8, &got)));
    NV_FUZZ_CHECK(got >= 1 && Utf8(names[0]) == first->name);
    // Parameter names are expected only when the first member with the id is a method; a property
    // answers with its own name alone.
    const UINT params = first->kind == INVOKE_FUNC && first->paramNames ? first->sig->cParams : 0;
    NV_FUZZ_CHECK(got == 1 + params);
    for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);

    const MemberDesc* byName = nullptr;
    // The search always finds something, at the latest the member itself, so byName is not null
    // below.
    for (UINT k = 0; k < d.cMembers && !byName; ++k)
      if (SameNameIgnoringCase(d.members[k].name, m.name)) byName = &d.members[k];
    std::u16string wide = Utf8ToUtf16(m.name);
    LPOLESTR one = wide.data();
    MEMBERID id = 0;
    NV_FUZZ_CHECK(SUCCEEDED(ti->GetIDsOfNames(&one, 1, &id)) && id == byName->dispid);
  }
  FUNCDESC* none = nullptr;
  // One index past the last member must be refused.
  NV_FUZZ_CHECK(ti->GetFuncDesc(d.cMembers, &none) == TYPE_E_ELEMENTNOTFOUND);
}

void CheckCoClass(const Library& lib, const CoClassDesc& c, ITypeInfo* ti) {
  TYPEATTR* a = nullptr;
  NV_FUZZ_CHECK(SUCCEEDED(ti->GetTypeAttr(&a)));
  NV_FUZZ_CHECK(a->guid == *c.clsid && a->typekind == TKIND_COCLASS && a->cImplTypes == c.cInterfaces &&
                a->wTypeFlags == c.flags);
  ti->ReleaseTypeAttr(a);
  for (UINT k = 0; k < c.cInterfaces; ++k) {
    INT flags = -1;
    NV_FUZZ_CHECK(SUCCEEDED(ti->GetImplTypeFlags(k, &flags)) && flags == c.interfaces[k].implFlags);
    HREFTYPE ref = 0;
    const HRESULT hr = ti->GetRefTypeOfImplType(k, &ref);
    // A reference is simply the index of the first type with that id. Ids 5 and 6 are never given
    // to an interface, so they must come back as not found.
    const int want = FirstIndexOf(lib, *c.interfaces[k].iid);
    NV_FUZZ_CHECK(want < 0 ? hr == TYPE_E_ELEMENTNOTFOUND : (hr == S_OK && ref == static_cast<HREFTYPE>(want)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint32_t runs = 0;
  const uint32_t run = ++runs;  // each input its own ids: nothing left from the last one can answer
  Bytes b(data, size);
  // Declared outside the block below so that the tables outlive the registration that points into
  // them.
  auto lib = std::make_unique<Library>();
  Build(b, run, lib.get());
  const UINT total = lib->desc.cInterfaces + lib->desc.cCoClasses;
  {
    TypeLibRegistration reg(lib->desc);
    ITypeLib* tl = nullptr;
    // The minor version is whatever byte Build drew, yet a request for 1.0 must find the library.
    NV_FUZZ_CHECK(SUCCEEDED(LoadRegTypeLib(lib->libid, 1, 0, 0, &tl)));
    NV_FUZZ_CHECK(tl->GetTypeInfoCount() == total);
    for (UINT i = 0; i < total; ++i) {
      ITypeInfo* ti = nullptr;
      NV_FUZZ_CHECK(SUCCEEDED(tl->GetTypeInfo(i, &ti)));
      TYPEKIND kind{};
      NV_FUZZ_CHECK(SUCCEEDED(tl->GetTypeInfoType(i, &kind)));
      BSTR name = nullptr;
      NV_FUZZ_CHECK(SUCCEEDED(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)));
      if (i < lib->desc.cInterfaces) {
        const InterfaceDesc& d = *lib->desc.interfaces[i];
        NV_FUZZ_CHECK(kind == d.kind && Utf8(name) == d.name);
        CheckInterface(d, ti);
      } else {
        const CoClassDesc& c = lib->coclasses[i - lib->desc.cInterfaces];
        NV_FUZZ_CHECK(kind == TKIND_COCLASS && Utf8(name) == c.name);
        CheckCoClass(*lib, c, ti);
      }
      SysFreeString(name);
      ti->Release();

      ITypeInfo* byGuid = nullptr;
      NV_FUZZ_CHECK(SUCCEEDED(tl->GetTypeInfoOfGuid(GuidAt(*lib, i), &byGuid)));
      ITypeInfo* first = nullptr;
      NV_FUZZ_CHECK(SUCCEEDED(tl->GetTypeInfo(static_cast<UINT>(FirstIndexOf(*lib, GuidAt(*lib, i))), &first)));
      // Compares pointers: both lookups must give the very same object, not just an equal one.
      NV_FUZZ_CHECK(byGuid == first);
      byGuid->Release();
      first->Release();
    }
    // Released before the block ends, so no reference to the library is held when the registration
    // goes away.
    tl->Release();
  }
  // Gone with its registration.
  ITypeLib* gone = nullptr;
  NV_FUZZ_CHECK(FAILED(LoadRegTypeLib(lib->libid, 1, 0, 0, &gone)) && !gone);
  return 0;
}

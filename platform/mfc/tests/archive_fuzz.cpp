// Fuzz entry for archives: byte 0 picks what the rest is read as (an object of
// any serializable class, a bare CString, or a collection read by its own
// Serialize). Whatever loads must save again, and what it saves must load as
// the same objects (a string or a value collection: the very same bytes): a
// load that keeps something it cannot write, or a store that writes what it
// cannot read, breaks the round trip.
#include <mfc.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "fuzz_check.h"

namespace {

using Bytes = std::vector<BYTE>;

// Objects read from one archive may share each other (back-references) and
// even contain themselves, so ownership is a set, freed once each.
void Collect(CObject* ob, std::set<CObject*>& all) {
  if (ob == nullptr || !all.insert(ob).second) return;
  if (auto* a = dynamic_cast<CObArray*>(ob)) {
    for (INT_PTR i = 0; i < a->GetSize(); ++i) Collect(a->GetAt(i), all);
  } else if (auto* l = dynamic_cast<CObList*>(ob)) {
    for (POSITION p = l->GetHeadPosition(); p != nullptr;) Collect(l->GetNext(p), all);
  } else if (auto* m = dynamic_cast<CMapStringToOb*>(ob)) {
    CString key;
    CObject* value = nullptr;
    for (POSITION p = m->GetStartPosition(); p != nullptr;) {
      m->GetNextAssoc(p, key, value);
      Collect(value, all);
    }
  } else if (auto* w = dynamic_cast<CMapWordToOb*>(ob)) {
    WORD key = 0;
    CObject* value = nullptr;
    for (POSITION p = w->GetStartPosition(); p != nullptr;) {
      w->GetNextAssoc(p, key, value);
      Collect(value, all);
    }
  }
}

void Free(CObject* root) {
  std::set<CObject*> all;
  Collect(root, all);
  for (CObject* ob : all) delete ob;
}

Bytes Contents(CMemFile& file) {
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Runs `body` over an archive of `in`; false when the archive refuses the data.
template <class Body>
bool Load(const Bytes& in, Body body) {
  CMemFile file(const_cast<BYTE*>(in.data()), static_cast<UINT>(in.size()));
  try {
    CArchive ar(&file, CArchive::load);
    body(ar);
    ar.Close();
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

template <class Body>
Bytes Store(Body body) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    body(ar);
    ar.Close();
  }
  return Contents(file);
}

// Maps keep no order of their own (keys of one hash bucket come out in
// reverse order of arrival), so object graphs are compared by a canonical
// description: map entries sorted by key, a shared object named by the place
// it was first met.
void Describe(CObject* ob, std::map<CObject*, size_t>& seen, std::string& out);

template <class Key>
void DescribeEntries(std::map<Key, CObject*> sorted, std::map<CObject*, size_t>& seen, std::string& out) {
  for (auto& [key, value] : sorted) {
    if constexpr (std::is_same_v<Key, std::string>) out += key;
    else out += std::to_string(key);
    out += '=';
    Describe(value, seen, out);
  }
}

void Describe(CObject* ob, std::map<CObject*, size_t>& seen, std::string& out) {
  if (ob == nullptr) {
    out += "null;";
    return;
  }
  if (auto it = seen.find(ob); it != seen.end()) {
    out += "ref" + std::to_string(it->second) + ";";
    return;
  }
  const size_t index = seen.size();
  seen[ob] = index;
  out += ob->GetRuntimeClass()->m_lpszClassName;
  out += '{';
  if (auto* a = dynamic_cast<CObArray*>(ob)) {
    for (INT_PTR i = 0; i < a->GetSize(); ++i) Describe(a->GetAt(i), seen, out);
  } else if (auto* l = dynamic_cast<CObList*>(ob)) {
    for (POSITION p = l->GetHeadPosition(); p != nullptr;) Describe(l->GetNext(p), seen, out);
  } else if (auto* m = dynamic_cast<CMapStringToOb*>(ob)) {
    std::map<std::string, CObject*> sorted;
    CString key;
    CObject* value = nullptr;
    for (POSITION p = m->GetStartPosition(); p != nullptr;) {
      m->GetNextAssoc(p, key, value);
      sorted[std::string(key.GetString(), key.GetLength())] = value;
    }
    DescribeEntries(sorted, seen, out);
  } else if (auto* w = dynamic_cast<CMapWordToOb*>(ob)) {
    std::map<WORD, CObject*> sorted;
    WORD key = 0;
    CObject* value = nullptr;
    for (POSITION p = w->GetStartPosition(); p != nullptr;) {
      w->GetNextAssoc(p, key, value);
      sorted[key] = value;
    }
    DescribeEntries(sorted, seen, out);
  } else if (auto* s = dynamic_cast<CMapStringToString*>(ob)) {
    std::map<std::string, std::string> sorted;
    CString key, value;
    for (POSITION p = s->GetStartPosition(); p != nullptr;) {
      s->GetNextAssoc(p, key, value);
      sorted[std::string(key.GetString(), key.GetLength())] = std::string(value.GetString(), value.GetLength());
    }
    for (auto& [k, v] : sorted) out += k + "=" + v + ";";
  } else {
    // A collection of plain values: its own bytes describe it.
    const Bytes bytes = Store([&](CArchive& ar) { ob->Serialize(ar); });
    out.append(bytes.begin(), bytes.end());
  }
  out += '}';
}

std::string Describe(CObject* ob) {
  std::map<CObject*, size_t> seen;
  std::string out;
  Describe(ob, seen, out);
  return out;
}

void CheckObject(const Bytes& in) {
  CObject* first = nullptr;
  if (!Load(in, [&](CArchive& ar) { ar >> first; })) return;
  const Bytes saved = Store([&](CArchive& ar) { ar << first; });
  const std::string before = Describe(first);
  Free(first);
  CObject* second = nullptr;
  NV_FUZZ_CHECK(Load(saved, [&](CArchive& ar) { ar >> second; }));
  const std::string after = Describe(second);
  Free(second);
  NV_FUZZ_CHECK(after == before);
}

void CheckString(const Bytes& in) {
  CString first;
  if (!Load(in, [&](CArchive& ar) { ar >> first; })) return;
  const Bytes saved = Store([&](CArchive& ar) { ar << first; });
  CString second;
  NV_FUZZ_CHECK(Load(saved, [&](CArchive& ar) { ar >> second; }));
  NV_FUZZ_CHECK(second == first);
}

// A collection read by its own Serialize, as a document reads its members.
template <class Collection>
void CheckCollection(const Bytes& in) {
  Collection first;
  if (!Load(in, [&](CArchive& ar) { first.Serialize(ar); })) return;
  const Bytes saved = Store([&](CArchive& ar) { first.Serialize(ar); });
  Collection second;
  NV_FUZZ_CHECK(Load(saved, [&](CArchive& ar) { second.Serialize(ar); }));
  NV_FUZZ_CHECK(Store([&](CArchive& ar) { second.Serialize(ar); }) == saved);
}

void CheckMap(const Bytes& in) {
  CMapStringToString first;
  if (!Load(in, [&](CArchive& ar) { first.Serialize(ar); })) return;
  const Bytes saved = Store([&](CArchive& ar) { first.Serialize(ar); });
  CMapStringToString second;
  NV_FUZZ_CHECK(Load(saved, [&](CArchive& ar) { second.Serialize(ar); }));
  NV_FUZZ_CHECK(Describe(&second) == Describe(&first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Bytes in(data + 1, data + size);
  switch (data[0] % 8) {
    case 0: CheckObject(in); break;
    case 1: CheckString(in); break;
    case 2: CheckCollection<CStringArray>(in); break;
    case 3: CheckCollection<CDWordArray>(in); break;
    case 4: CheckCollection<CByteArray>(in); break;
    case 5: CheckCollection<CStringList>(in); break;
    case 6: CheckMap(in); break;
    default: CheckCollection<CWordArray>(in); break;
  }
  return 0;
}

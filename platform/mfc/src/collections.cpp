// Run-time classes of the typed collections, and the owned object list.
#include <mfc/collections.h>

#include <vector>

// Gives the list, array and map classes their run-time class data, either serializable or dynamic
// only. SerializeOwned stores through the ordinary Serialize, but loads into a local list that is
// spliced into this one only after the whole count was read. A load that throws midway therefore
// adds no elements here.
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CUIntArray, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)

void CObList::SerializeOwned(CArchive& ar, const CRuntimeClass* pElementClass) {
  if (ar.IsStoring()) {
    Serialize(ar);
    return;
  }
  CObject::Serialize(ar);
  DWORD_PTR nCount = ar.ReadCount();
  CObList loaded;
  const size_t nMark = ar.GetLoadMark();
  CObject* pUnlisted = nullptr;  // read, not yet in the list
  try {
    while (nCount--) {
      pUnlisted = ar.ReadNewObject(pElementClass);
      // If AddTail throws, pUnlisted is still set, so the handler can find the object that no list
      // holds yet.
      loaded.AddTail(pUnlisted);
      pUnlisted = nullptr;
    }
  } catch (...) {
    std::vector<CObject*> read;
    for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;) read.push_back(loaded.GetNext(pos));
    // Example: when the third AddTail throws, loaded supplies two pointers and this adds the
    // third.
    if (pUnlisted != nullptr) read.push_back(pUnlisted);
    ar.DeleteObjectsLoadedSince(nMark, read.data(), static_cast<INT_PTR>(read.size()));
    throw;
  }
  SpliceTail(loaded);
}

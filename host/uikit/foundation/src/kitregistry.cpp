// Registry access: typed values in one open key, archived objects as binary
// values, and the section paths below the application's key.
#include "kitregistry.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

// Reads and writes typed values under one open registry key, with simple types as plain bytes and
// objects and collections as archives stored in binary values. A CKitRegistry starts at a root,
// and Open or CreateKey moves it down to the key that the Read and Write overloads then use. Most
// overloads funnel into a raw byte call or into the archive pair WriteBlob and ReadBlob, which
// turn archive exceptions into FALSE. RegistryHolder creates the registry object, possibly of a
// replacement class, and the state functions at the end combine holder, path and archive into
// single calls.
IMPLEMENT_DYNCREATE(CKitRegistry, CObject)

CRuntimeClass* RegistryHolder::m_pRTIDefault = nullptr;

namespace {

// A path ending in one backslash names the same key as the path without it.
CString TrimSlash(LPCTSTR lpszPath) {
  CString path(lpszPath);
  // MakeRegistryPath ends its paths in a backslash, so this is the usual case and not an
  // exception. Only one backslash is cut.
  if (!path.IsEmpty() && path[path.GetLength() - 1] == '\\') path.Truncate(path.GetLength() - 1);
  return path;
}

// Stores the lowest byte first whatever the machine's own order: -2 becomes FE FF FF FF. The
// shifts work on an unsigned value, so negative numbers need no special care.
void PutLong(BYTE* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
}

// The inverse of PutLong. Each byte is widened to 32 unsigned bits before the shift; as a plain
// int, a top byte of 0x80 or more would run into the sign bit.
int32_t GetLong(const BYTE* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Lets a collection that is no CObject of ours travel through the archived
// value path: it only forwards Serialize.
template <typename T>
class SerializeAdapter : public CObject {
 public:
  // Holds a reference only, so the collection must outlive the adapter.
  explicit SerializeAdapter(T& target) : target_(target) {}
  void Serialize(CArchive& ar) override { target_.Serialize(ar); }

 private:
  T& target_;
};

}  // namespace

CKitRegistry::CKitRegistry() = default;

// Starts directly at the root handle without opening anything; the access rights only come into
// play when Open or CreateKey is called.
CKitRegistry::CKitRegistry(BOOL bAdmin, BOOL bReadOnly)
    : m_hKey(bAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER), m_bAdmin(bAdmin), m_bReadOnly(bReadOnly) {}

CKitRegistry::~CKitRegistry() { Close(); }

static bool IsRoot(HKEY h) { return h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_CLASSES_ROOT; }

// Leaves the object without a key. Open and CreateKey work relative to the current key, so after
// this both refuse.
void CKitRegistry::Close() {
  if (m_hKey != nullptr) {
    // The roots are predefined handles: closing them is harmless but
    // pointless.
    if (!IsRoot(m_hKey)) RegCloseKey(m_hKey);
    m_hKey = nullptr;
  }
}

// Looks for a path below the current key without moving there. It asks for the same access as Open
// would, so a key that exists but may not be written answers FALSE to a writable object.
BOOL CKitRegistry::KeyExists(LPCTSTR lpszPath) {
  ASSERT(lpszPath != nullptr && m_hKey != nullptr);
  if (lpszPath == nullptr || m_hKey == nullptr) return FALSE;
  HKEY hKey = nullptr;
  LONG status = RegOpenKeyEx(m_hKey, TrimSlash(lpszPath), 0, m_bReadOnly ? KEY_READ : KEY_ALL_ACCESS, &hKey);
  RecordKeyCall(status);
  if (status != ERROR_SUCCESS) return FALSE;
  RegCloseKey(hKey);
  return TRUE;
}

BOOL CKitRegistry::ValueExists(LPCTSTR lpszValueName) {
  ASSERT(lpszValueName != nullptr && m_hKey != nullptr);
  if (lpszValueName == nullptr || m_hKey == nullptr) return FALSE;
  DWORD type = 0, size = 0;
  // With no data buffer the call only reports type and size, so nothing is read however large the
  // value is.
  LONG status = RegQueryValueEx(m_hKey, lpszValueName, nullptr, &type, nullptr, &size);
  RecordKeyCall(status);
  return status == ERROR_SUCCESS;
}

// Creates the path below the current key, or opens it if it exists, and moves the object into it.
// Calls therefore nest: CreateKey("A") followed by CreateKey("B") ends in A\B. On failure the
// object stays at the key it had.
BOOL CKitRegistry::CreateKey(LPCTSTR lpszPath) {
  ASSERT(!m_bReadOnly);
  ASSERT(lpszPath != nullptr && m_hKey != nullptr);
  if (m_bReadOnly || lpszPath == nullptr || m_hKey == nullptr) return FALSE;
  HKEY hKey = nullptr;
  DWORD disposition = 0;
  LONG status = RegCreateKeyEx(m_hKey, TrimSlash(lpszPath), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &hKey, &disposition);
  RecordKeyCall(status);
  if (status != ERROR_SUCCESS) {
    TRACE("Can't create registry key: %s\n", lpszPath);
    return FALSE;
  }
  // The old handle is given up only once the new one is held. The new key was opened relative to
  // the old one but does not depend on it afterwards.
  HKEY old = m_hKey;
  m_hKey = hKey;
  if (!IsRoot(old)) RegCloseKey(old);
  return TRUE;
}

BOOL CKitRegistry::Open(LPCTSTR lpszPath) {
  ASSERT(lpszPath != nullptr && m_hKey != nullptr);
  // The path is noted before the attempt, so it names the last path asked for even if the opening
  // fails.
  m_sPath = lpszPath;
  if (lpszPath == nullptr || m_hKey == nullptr) return FALSE;
  HKEY hKey = nullptr;
  LONG status = RegOpenKeyEx(m_hKey, TrimSlash(lpszPath), 0, m_bReadOnly ? KEY_READ : KEY_ALL_ACCESS, &hKey);
  RecordKeyCall(status);
  if (status != ERROR_SUCCESS) return FALSE;
  HKEY old = m_hKey;
  m_hKey = hKey;
  if (!IsRoot(old)) RegCloseKey(old);
  return TRUE;
}

BOOL CKitRegistry::DeleteValue(LPCTSTR lpszValue) {
  ASSERT(lpszValue != nullptr && m_hKey != nullptr);
  if (lpszValue == nullptr || m_hKey == nullptr) return FALSE;
  LONG status = RegDeleteValue(m_hKey, lpszValue);
  RecordKeyCall(status);
  return status == ERROR_SUCCESS;
}

// Removes a key with everything below it. The path counts from the root that bAdmin selects, not
// from the key this object has open. Registry keys with subkeys cannot be deleted directly, so the
// method empties each level by calling itself. A failure part of the way leaves the subkeys
// already removed gone.
BOOL CKitRegistry::DeleteKey(LPCTSTR lpszPath, BOOL bAdmin) {
  if (m_bReadOnly) return FALSE;
  ASSERT(lpszPath != nullptr);
  if (lpszPath == nullptr) return FALSE;
  CString path = TrimSlash(lpszPath);
  HKEY root = bAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY hKey = nullptr;
  LONG status = RegOpenKeyEx(root, path, 0, KEY_ALL_ACCESS, &hKey);
  RecordKeyCall(status);
  if (status != ERROR_SUCCESS) return FALSE;
  for (;;) {
    // Counted afresh on each pass, because the recursive call below has just removed one subkey.
    DWORD subKeys = 0, maxLen = 0;
    status = RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, &subKeys, &maxLen, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      RecordKeyCall(status);
      RegCloseKey(hKey);
      return FALSE;
    }
    if (subKeys == 0) break;
    // The reported length leaves out the terminator, so a longest name of 5 characters needs a
    // buffer of 6.
    std::vector<char> name(maxLen + 1, '\0');
    DWORD len = maxLen + 1;
    // The index stays 0: after each deletion the remaining subkeys move up, and a rising index
    // would skip some of them.
    status = RegEnumKeyEx(hKey, 0, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    // Deepest keys go first, through the virtual slot so that a replacement
    // class sees every level.
    if (status != ERROR_SUCCESS || !DeleteKey(path + "\\" + name.data(), bAdmin)) {
      RegCloseKey(hKey);
      return FALSE;
    }
  }
  // The handle is closed before the deletion, since a key with open handles is only marked and
  // lingers until the last one closes.
  RegCloseKey(hKey);
  status = RegDeleteKey(root, path);
  RecordKeyCall(status);
  return status == ERROR_SUCCESS;
}

// ---- writing -------------------------------------------------------------

BOOL CKitRegistry::Write(LPCTSTR lpszKey, LPBYTE pData, UINT nBytes) {
  ASSERT(!m_bReadOnly);
  ASSERT(lpszKey != nullptr && m_hKey != nullptr);
  // A null pointer is accepted only together with a length of 0, which stores an empty value.
  if (m_bReadOnly || lpszKey == nullptr || m_hKey == nullptr || (pData == nullptr && nBytes != 0)) return FALSE;
  m_nLastError = RegSetValueEx(m_hKey, lpszKey, 0, REG_BINARY, pData, nBytes);
  // Type and size describe the attempt and are set even when it failed; m_nLastError tells the
  // outcome.
  m_dwLastType = REG_BINARY;
  m_dwLastSize = nBytes;
  return m_nLastError == ERROR_SUCCESS;
}

BOOL CKitRegistry::Write(LPCTSTR lpszKey, LPCTSTR lpszVal) {
  ASSERT(!m_bReadOnly);
  ASSERT(lpszKey != nullptr && lpszVal != nullptr && m_hKey != nullptr);
  if (m_bReadOnly || lpszKey == nullptr || lpszVal == nullptr || m_hKey == nullptr) return FALSE;
  // The terminator is stored as well, as REG_SZ expects: "abc" takes 4 bytes.
  DWORD size = static_cast<DWORD>(strlen(lpszVal) + 1);
  m_nLastError = RegSetValueEx(m_hKey, lpszKey, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszVal), size);
  m_dwLastType = REG_SZ;
  m_dwLastSize = size;
  return m_nLastError == ERROR_SUCCESS;
}

BOOL CKitRegistry::Write(LPCTSTR lpszKey, DWORD dwVal) {
  ASSERT(!m_bReadOnly);
  ASSERT(lpszKey != nullptr && m_hKey != nullptr);
  if (m_bReadOnly || lpszKey == nullptr || m_hKey == nullptr) return FALSE;
  BYTE bytes[4];
  PutLong(bytes, static_cast<int32_t>(dwVal));
  m_nLastError = RegSetValueEx(m_hKey, lpszKey, 0, REG_DWORD, bytes, 4);
  m_dwLastType = REG_DWORD;
  m_dwLastSize = 4;
  return m_nLastError == ERROR_SUCCESS;
}

// The bit pattern is kept, so -1 is stored as 0xFFFFFFFF and the int overload of Read turns it
// back into -1.
BOOL CKitRegistry::Write(LPCTSTR lpszKey, int iVal) { return Write(lpszKey, static_cast<DWORD>(iVal)); }

// Sixteen bytes in the order left, top, right, bottom, four each. The CRect overload of Read
// relies on this order and on the exact size. The checks of key and access are left to the raw
// Write.
BOOL CKitRegistry::Write(LPCTSTR lpszKey, const RECT& rect) {
  BYTE bytes[16];
  PutLong(bytes, rect.left);
  PutLong(bytes + 4, rect.top);
  PutLong(bytes + 8, rect.right);
  PutLong(bytes + 12, rect.bottom);
  return Write(lpszKey, bytes, sizeof(bytes));
}

BOOL CKitRegistry::Write(LPCTSTR lpszKey, LPPOINT& lpPoint) {
  // A point is kept as the archive of a five-word array (x, y and three
  // zeros); reading goes through the same archive, so the pair round-trips.
  ASSERT(lpPoint != nullptr);
  if (lpPoint == nullptr) return FALSE;
  CDWordArray words;
  // SetSize fills the new elements with zero, which supplies the last three words. The count must
  // stay 5, because reading refuses any other.
  words.SetSize(5);
  words[0] = static_cast<DWORD>(lpPoint->x);
  words[1] = static_cast<DWORD>(lpPoint->y);
  return WriteArchived(lpszKey, words);
}

BOOL CKitRegistry::Write(LPCTSTR lpszKey, CWordArray& wcArray) {
  // A four-byte count followed by two bytes per word, low byte first: three words make 4 + 2 * 3 =
  // 10 bytes. An empty array still yields the 4 count bytes and can therefore be read back.
  std::vector<BYTE> bytes(4 + 2 * static_cast<size_t>(wcArray.GetSize()));
  PutLong(bytes.data(), static_cast<int32_t>(wcArray.GetSize()));
  for (INT_PTR i = 0; i < wcArray.GetSize(); ++i) {
    WORD w = wcArray[i];
    bytes[4 + 2 * i] = static_cast<BYTE>(w);
    bytes[5 + 2 * i] = static_cast<BYTE>(w >> 8);
  }
  return Write(lpszKey, bytes.data(), static_cast<UINT>(bytes.size()));
}

// The bytes `write` puts into an archive; FALSE when it throws or writes
// nothing, since an empty value could not be read back.
static BOOL ArchiveBytes(const std::function<void(CArchive&)>& write, std::vector<BYTE>& bytes) {
  bytes.clear();
  try {
    CMemFile file(1024);
    {
      CArchive ar(&file, CArchive::store, 4096);
      write(ar);
      // Closing flushes the archive's buffer into the file. Without it the length taken below
      // would miss whatever is still waiting there.
      ar.Close();
    }
    const UINT size = static_cast<UINT>(file.GetLength());
    // Detach hands over the file's memory, which CMemFile allocates with the malloc family; that
    // is why it is released with free and not delete.
    BYTE* data = file.Detach();
    if (data != nullptr) bytes.assign(data, data + size);
    free(data);
  } catch (CException* e) {
    TRACE("%s", "Exception while archiving a registry value\n");
    e->Delete();
    bytes.clear();
    return FALSE;
  }
  // An archive that ran without error but produced no bytes counts as failure as well.
  return !bytes.empty();
}

// The whole archive is made in memory before the registry is touched, so a writer that throws
// leaves the stored value as it was.
BOOL CKitRegistry::WriteBlob(LPCTSTR lpszKey, const std::function<void(CArchive&)>& write) {
  ASSERT(!m_bReadOnly);
  if (m_bReadOnly) return FALSE;
  std::vector<BYTE> bytes;
  return ArchiveBytes(write, bytes) && Write(lpszKey, bytes.data(), static_cast<UINT>(bytes.size()));
}

// Stores only what the object's Serialize writes, without its class. The reader has to bring an
// object of a matching type.
BOOL CKitRegistry::WriteArchived(LPCTSTR lpszKey, CObject& obj) {
  return WriteBlob(lpszKey, [&obj](CArchive& ar) { obj.Serialize(ar); });
}

BOOL CKitRegistry::Write(LPCTSTR lpszKey, const CObject* pObj) {
  ASSERT(!m_bReadOnly);
  ASSERT(pObj != nullptr);
  if (m_bReadOnly || pObj == nullptr) return FALSE;
  // The class travels with the data so that Read can make the object again.
  struct WithClass : CObject {
    const CObject* obj;
    explicit WithClass(const CObject* o) : obj(o) {}
    // WriteObject puts the runtime class in front of the contents, which ReadObject needs to
    // create the object. The small wrapper exists so that this goes through the same path as a
    // plain Serialize.
    void Serialize(CArchive& ar) override { ar.WriteObject(obj); }
  } wrapper(pObj);
  return WriteArchived(lpszKey, wrapper);
}

// This and the following overloads store contents only. They differ from the pointer overload
// above, whose value also names the class, so the two forms cannot be read in place of one
// another.
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CObject& obj) { return WriteArchived(lpszKey, obj); }
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CObList& list) { return WriteArchived(lpszKey, list); }
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CStringList& list) { return WriteArchived(lpszKey, list); }
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CStringArray& array) { return WriteArchived(lpszKey, array); }
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CDWordArray& array) { return WriteArchived(lpszKey, array); }
BOOL CKitRegistry::Write(LPCTSTR lpszKey, CByteArray& array) { return WriteArchived(lpszKey, array); }

// ---- reading -------------------------------------------------------------

BOOL CKitRegistry::Read(LPCTSTR lpszKey, BYTE** ppData, UINT* pBytes) {
  // On success the caller owns the buffer and frees it with delete[]. The outputs are cleared
  // before the remaining checks, so after a failure they hold null, or at least nothing that needs
  // freeing.
  ASSERT(lpszKey != nullptr && ppData != nullptr && pBytes != nullptr && m_hKey != nullptr);
  if (ppData == nullptr || pBytes == nullptr) return FALSE;
  *ppData = nullptr;
  *pBytes = 0;
  if (lpszKey == nullptr || m_hKey == nullptr) return FALSE;
  DWORD type = 0, size = 0;
  m_nLastError = RegQueryValueEx(m_hKey, lpszKey, nullptr, &type, nullptr, &size);
  m_dwLastType = type;
  m_dwLastSize = size;
  if (m_nLastError != ERROR_SUCCESS) return FALSE;
  // An empty value is a success with a null pointer and length 0, which is why the callers below
  // test the data as well as the result.
  if (size == 0) return TRUE;
  ASSERT(type == REG_BINARY);
  *pBytes = size;
  *ppData = new BYTE[size];
  m_nLastError = RegQueryValueEx(m_hKey, lpszKey, nullptr, &type, *ppData, &size);
  // Also reached when the value grew between the two queries and no longer fits; the buffer is
  // then freed here and not handed out.
  if (m_nLastError != ERROR_SUCCESS) {
    delete[] *ppData;
    *ppData = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CKitRegistry::ReadBlob(LPCTSTR lpszKey, const std::function<void(CArchive&)>& read) {
  BYTE* data = nullptr;
  UINT size = 0;
  // An empty value fails here, in line with ArchiveBytes, which does not produce one.
  if (!Read(lpszKey, &data, &size) || data == nullptr || size == 0) {
    delete[] data;
    return FALSE;
  }
  std::unique_ptr<BYTE[]> owned(data);
  try {
    // The file only borrows the buffer. The order of declaration matters: the archive is destroyed
    // first, then the file, and the buffer last.
    CMemFile file(owned.get(), size);
    CArchive ar(&file, CArchive::load, 4096);
    read(ar);
    return TRUE;
  } catch (CException* e) {
    TRACE("Exception while reading the registry value %s\n", lpszKey);
    e->Delete();
    // The callback may have run halfway before it threw, so its target can be partly filled.
    // Overloads that must keep the old contents read into a fresh object first.
    return FALSE;
  }
}

BOOL CKitRegistry::ReadArchived(LPCTSTR lpszKey, CObject& obj) {
  return ReadBlob(lpszKey, [&obj](CArchive& ar) { obj.Serialize(ar); });
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CObject*& pObj) { return ReadObjectOf(lpszKey, nullptr, pObj); }

// Reads an object stored together with its class. A null pRequired accepts whatever class the
// value names; otherwise ReadObject throws on a class that does not fit, and the result is FALSE.
BOOL CKitRegistry::ReadObjectOf(LPCTSTR lpszKey, CRuntimeClass* pRequired, CObject*& pObj) {
  struct WithClass : CObject {
    CRuntimeClass* required = nullptr;
    CObject* obj = nullptr;
    void Serialize(CArchive& ar) override { obj = ar.ReadObject(required); }
  } wrapper;
  wrapper.required = pRequired;
  BOOL ok = ReadArchived(lpszKey, wrapper);
  // The caller's pointer is changed only when the archive was read. A stored null object sets it
  // to null and still answers FALSE.
  if (ok) pObj = wrapper.obj;
  return ok && pObj != nullptr;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CObject& obj) {
  // A damaged value must leave the object as it was. An object of a class
  // that can be made anew reads into a fresh one first; only when that read
  // succeeds does the object itself read the same bytes.
  CRuntimeClass* rtc = obj.GetRuntimeClass();
  // Only classes with dynamic creation have this function. Without it no trial object can be made,
  // and the object is read directly.
  if (rtc != nullptr && rtc->m_pfnCreateObject != nullptr) {
    CObject* fresh = rtc->CreateObject();
    if (fresh != nullptr) {
      const BOOL ok = ReadArchived(lpszKey, *fresh);
      // A list does not own what it holds: free what the trial read made,
      // each object once however often the list names it.
      if (auto* list = DYNAMIC_DOWNCAST(CObList, fresh)) {
        std::set<CObject*> made;
        while (!list->IsEmpty()) made.insert(list->RemoveHead());
        // The set has already dropped repeated pointers, so no object is deleted twice.
        for (CObject* item : made) delete item;
      }
      delete fresh;
      if (!ok) return FALSE;
    }
  }
  // After a successful trial this decodes the value a second time, now into the caller's object.
  return ReadArchived(lpszKey, obj);
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CObList& list) {
  // The objects are read into a list of their own; the old ones go only when
  // the new ones are all there. The list owns what it holds: each object
  // comes once.
  CObList fresh;
  struct Owned : CObject {
    CObList& list;
    explicit Owned(CObList& l) : list(l) {}
    void Serialize(CArchive& ar) override { list.SerializeOwned(ar); }
  } owned(fresh);
  if (!ReadArchived(lpszKey, owned)) {
    while (!fresh.IsEmpty()) delete fresh.RemoveHead();
    return FALSE;
  }
  while (!list.IsEmpty()) delete list.RemoveHead();
  // Adds the pointers, not copies of the objects. The local list does not delete its items when it
  // goes out of scope, so they now belong to the caller's list alone.
  list.AddTail(&fresh);
  return TRUE;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CRect& rect) {
  BYTE* data = nullptr;
  UINT size = 0;
  // Exactly the 16 bytes that the RECT overload writes; a longer value is refused as well as a
  // shorter one.
  BOOL ok = Read(lpszKey, &data, &size) && data != nullptr && size == 16;
  // A window position nobody's screen can hold is damage: it is refused
  // before any window arithmetic overflows on it.
  const CRect read = ok ? CRect(GetLong(data), GetLong(data + 4), GetLong(data + 8), GetLong(data + 12)) : CRect();
  ok = ok && NvIsSaneSavedRect(read);
  // Assigned only after every check has passed, so a refused value leaves the caller's rectangle
  // as it was.
  if (ok) rect = read;
  delete[] data;
  return ok;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, LPPOINT& lpPoint) {
  ASSERT(lpPoint != nullptr);
  if (lpPoint == nullptr) return FALSE;
  CDWordArray words;
  // Anything but the five words written by the point overload is refused, and the caller's point
  // is not touched.
  if (!ReadArchived(lpszKey, words) || words.GetSize() != 5) return FALSE;
  if (!NvIsSaneSavedPoint(POINT{static_cast<LONG>(words[0]), static_cast<LONG>(words[1])})) return FALSE;
  lpPoint->x = static_cast<LONG>(words[0]);
  lpPoint->y = static_cast<LONG>(words[1]);
  return TRUE;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CByteArray& array) { return ReadFresh(lpszKey, array); }

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CWordArray& array) {
  BYTE* data = nullptr;
  UINT size = 0;
  // At least the four count bytes must be there before the count can be read.
  BOOL ok = Read(lpszKey, &data, &size) && data != nullptr && size >= 4;
  if (ok) {
    // The count is checked against the bytes that are really there: a short
    // value fails, and the array keeps what it held.
    int32_t count = GetLong(data);
    // With 10 bytes the limit is (10 - 4) / 2 = 3 words. Dividing the size instead of doubling the
    // count means that a huge stored count cannot overflow the test. Surplus bytes at the end are
    // tolerated.
    ok = count >= 0 && static_cast<UINT>(count) <= (size - 4) / 2;
    if (ok) {
      array.SetSize(count);
      for (int32_t i = 0; i < count; ++i) array[i] = static_cast<WORD>(data[4 + 2 * i] | (data[5 + 2 * i] << 8));
    }
  }
  delete[] data;
  return ok;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CDWordArray& array) { return ReadFresh(lpszKey, array); }

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CStringArray& array) { return ReadFresh(lpszKey, array); }

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CStringList& list) {
  CStringList fresh;
  // Reading into a list of its own keeps the caller's strings until the whole value has been
  // decoded.
  if (!ReadArchived(lpszKey, fresh)) return FALSE;
  list.RemoveAll();
  list.AddTail(&fresh);
  return TRUE;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, CString& sVal) {
  ASSERT(lpszKey != nullptr && m_hKey != nullptr);
  if (lpszKey == nullptr || m_hKey == nullptr) return FALSE;
  DWORD type = 0, size = 0;
  m_nLastError = RegQueryValueEx(m_hKey, lpszKey, nullptr, &type, nullptr, &size);
  m_dwLastType = type;
  m_dwLastSize = size;
  // The string is emptied before the result is known, so unlike most other overloads a missing
  // value leaves it empty and not unchanged. A caller with a default must set it after a FALSE.
  sVal.Empty();
  if (m_nLastError != ERROR_SUCCESS) return FALSE;
  if (size == 0) return TRUE;
  ASSERT(type == REG_SZ || type == REG_EXPAND_SZ);
  // The extra zero byte keeps the text terminated, since a registry string may have been stored
  // without its terminator.
  std::vector<char> buffer(size + 1, '\0');
  m_nLastError = RegQueryValueEx(m_hKey, lpszKey, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (m_nLastError != ERROR_SUCCESS) return FALSE;
  // The text ends at the first zero byte or at the stored size, whichever comes first, so the
  // stored terminator is not counted in the length.
  sVal = CString(buffer.data(), static_cast<int>(strnlen(buffer.data(), size)));
  return TRUE;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, DWORD& dwVal) {
  ASSERT(lpszKey != nullptr && m_hKey != nullptr);
  if (lpszKey == nullptr || m_hKey == nullptr) return FALSE;
  BYTE bytes[4];
  // The buffer is fixed at four bytes: a longer value makes the query fail and a shorter one fails
  // the size test. The type is recorded but not checked, and dwVal changes only on success.
  DWORD type = 0, size = sizeof(bytes);
  m_nLastError = RegQueryValueEx(m_hKey, lpszKey, nullptr, &type, bytes, &size);
  m_dwLastType = type;
  m_dwLastSize = size;
  if (m_nLastError != ERROR_SUCCESS || size != 4) return FALSE;
  dwVal = static_cast<DWORD>(GetLong(bytes));
  return TRUE;
}

BOOL CKitRegistry::Read(LPCTSTR lpszKey, int& nVal) {
  DWORD value = 0;
  if (!Read(lpszKey, value)) return FALSE;
  nVal = static_cast<int>(value);
  return TRUE;
}

// ---- enumerations --------------------------------------------------------

BOOL CKitRegistry::EnumValueNames(CStringArray& names) {
  ASSERT(m_hKey != nullptr);
  if (m_hKey == nullptr) return FALSE;
  BOOL added = FALSE;
  for (DWORD index = 0;; ++index) {
    char name[1024];
    // Has to be set again on each turn, because the call replaces it with the length of the name
    // just read.
    DWORD len = sizeof(name);
    m_nLastError = RegEnumValue(m_hKey, index, name, &len, nullptr, nullptr, nullptr, nullptr);
    // The normal end of the walk is also an error code, ERROR_NO_MORE_ITEMS, and it remains in
    // m_nLastError afterwards.
    if (m_nLastError != ERROR_SUCCESS) break;
    names.Add(CString(name));
    added = TRUE;
  }
  return added;
}

BOOL CKitRegistry::EnumSubKeyNames(CStringArray& names) {
  ASSERT(m_hKey != nullptr);
  if (m_hKey == nullptr) return FALSE;
  for (DWORD index = 0;; ++index) {
    char name[1024];
    DWORD len = sizeof(name);
    m_nLastError = RegEnumKeyEx(m_hKey, index, name, &len, nullptr, nullptr, nullptr, nullptr);
    // A key without subkeys answers FALSE; once names have been added, reaching the end answers
    // TRUE. The names are appended to what the array already holds.
    if (m_nLastError != ERROR_SUCCESS) return !(index == 0 && m_nLastError == ERROR_NO_MORE_ITEMS);
    names.Add(CString(name));
  }
}

// ---- holder and paths ----------------------------------------------------

CKitRegistry& RegistryHolder::Create(BOOL bAdmin, BOOL bReadOnly) {
  ASSERT(m_pRegistry == nullptr);
  // A holder makes one registry object. A further call returns that same one and ignores its
  // arguments.
  if (m_pRegistry != nullptr) return *m_pRegistry;
  // The unchecked cast depends on SetRegistryClass, which admits only classes derived from
  // CKitRegistry.
  if (m_pRTIDefault != nullptr) m_pRegistry = static_cast<CKitRegistry*>(m_pRTIDefault->CreateObject());
  // Covers both cases: no replacement class was set, or it could not create an object.
  if (m_pRegistry == nullptr) m_pRegistry = new CKitRegistry;
  // CreateObject uses the default constructor, so root and access mode are filled in here, before
  // the object is handed out.
  m_pRegistry->m_bReadOnly = bReadOnly;
  m_pRegistry->m_hKey = bAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  m_pRegistry->m_bAdmin = bAdmin;
  m_pRegistry->m_nReserved = m_nReserved;
  return *m_pRegistry;
}

// The class is kept in a static member, so it applies to every holder that creates its object
// afterwards. Null brings back the plain CKitRegistry.
BOOL RegistryHolder::SetRegistryClass(CRuntimeClass* pRTC) {
  if (pRTC != nullptr && !pRTC->IsDerivedFrom(RUNTIME_CLASS(CKitRegistry))) {
    ASSERT(FALSE);
    return FALSE;
  }
  m_pRTIDefault = pRTC;
  return TRUE;
}

CString MakeRegistryPath(LPCTSTR lpszSection, LPCTSTR lpszProfileName) {
  ASSERT(lpszSection != nullptr);
  // A profile name that is not empty is taken as the complete path; neither the section nor the
  // application's key is added.
  if (lpszProfileName != nullptr && lpszProfileName[0] != '\0') return CString(lpszProfileName);
  CWinApp* app = AfxGetApp();
  LPCSTR regKey = app != nullptr ? app->m_pszRegistryKey : nullptr;
  LPCSTR profile = app != nullptr ? app->m_pszProfileName : nullptr;
  ASSERT(regKey != nullptr && profile != nullptr);
  CString path("SOFTWARE\\");
  // Without a company-level key this part is left out. With key "MyKey", profile "MyApp" and
  // section "Bars" the result is SOFTWARE\MyKey\MyApp\Bars\.
  if (regKey != nullptr && regKey[0] != '\0') {
    path += regKey;
    path += "\\";
  }
  path += profile != nullptr ? profile : "";
  path += "\\";
  path += lpszSection != nullptr ? lpszSection : "";
  path += "\\";
  return path;
}

// ---- saved state ---------------------------------------------------------

BOOL KitLoadRegistryState(LPCTSTR lpszPath, const std::function<BOOL(CKitRegistry&)>& body) {
  RegistryHolder holder(0);
  // The user's root, read only: loading works without write permission, and the Write overloads
  // refuse if the body calls them.
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  // When the key does not exist, the body is not run and the answer is FALSE.
  return reg.Open(lpszPath) && body(reg);
}

BOOL KitSaveRegistryState(LPCTSTR lpszPath, const std::function<BOOL(CKitRegistry&)>& body) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  // CreateKey also moves the object into the key, so the body writes its values there directly.
  if (!reg.CreateKey(lpszPath)) {
    TRACE("Can't create the state key %s\n", lpszPath);
    return FALSE;
  }
  return body(reg);
}

BOOL KitLoadStateBlob(LPCTSTR lpszPath, LPCTSTR lpszValue, const std::function<void(CArchive&)>& read) {
  return KitLoadRegistryState(lpszPath, [&](CKitRegistry& reg) { return reg.ReadBlob(lpszValue, read); });
}

BOOL KitSaveStateBlob(LPCTSTR lpszPath, LPCTSTR lpszValue, const std::function<void(CArchive&)>& write) {
  // The archive is made before the key: a part that cannot write its state
  // leaves no empty key behind.
  std::vector<BYTE> bytes;
  // The bytes are already complete at this point, so the body below needs only a raw Write and not
  // WriteBlob.
  if (!ArchiveBytes(write, bytes)) return FALSE;
  return KitSaveRegistryState(lpszPath, [&](CKitRegistry& reg) {
    return reg.Write(lpszValue, bytes.data(), static_cast<UINT>(bytes.size()));
  });
}

BOOL KitDeleteRegistryState(LPCTSTR lpszPath) {
  RegistryHolder holder(0);
  // Opened for writing because DeleteKey refuses a read-only object. No Open is needed, since
  // DeleteKey starts from the root by itself.
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  return reg.DeleteKey(lpszPath);
}

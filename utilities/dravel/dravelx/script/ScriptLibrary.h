// Script libraries: files of named pieces of script that any script can call
// by label, in the line-oriented text format ("txt", "cmr") or the archive
// format (every other name).
#pragma once

#include <mfc.h>

#include <memory>
#include <string>
#include <vector>

namespace dravelx {

class CLibraryItem {
 public:
  virtual ~CLibraryItem();

  LONG m_nVersion = 1;
  std::string m_strLabel;
  std::string m_strTitle;
  std::string m_strScript;
  LONG m_nValueA = 0;
  LONG m_nValueB = 0;
  std::string m_strChain;
  BOOL m_bRegistered = FALSE;
  // The label the item was entered under, so a later rename removes the old entry.
  std::string m_strRegisteredLabel;
};

// The process-wide map from label (ignoring case) to item. Several items may
// share a label; the one entered first answers.
class CLibraryItemMap {
 public:
  // Enters the item under its label (leaving the entry it had under a former
  // label). Only entries that point to this item are ever removed, so a
  // same-named item of another library stays callable.
  static void Register(CLibraryItem* pItem);
  static void Unregister(CLibraryItem* pItem);
  static bool Exists(const std::string& strLabel);
  // Copies of the item's script and chain: the script thread keeps no pointer
  // into a library the host may unload meanwhile.
  static bool Find(const std::string& strLabel, std::string* pScript, std::string* pChain);
};

// One loaded library file, a document of the class library. The file name
// picks the format on every open and save; the items it owns are entered in
// the library item map as they are read.
class CDravelerDoc : public CDocument {
  DECLARE_DYNCREATE(CDravelerDoc)
 public:
  CDravelerDoc();
  ~CDravelerDoc() override;
  CDravelerDoc(const CDravelerDoc&) = delete;
  CDravelerDoc& operator=(const CDravelerDoc&) = delete;

  // 0 for a name whose extension (after the last "." behind the last "/" or
  // backslash) is exactly "txt" or "cmr", else 1.
  static BOOL IsArchiveFormat(const std::string& strFileName);

  // Empties the document and reads the file; the path name stays as it was.
  // A file that cannot be read whole fails the open: the document is left
  // empty and nothing of it is registered.
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  // The old text format cannot be written: a message box says so and the
  // save fails without touching the file.
  BOOL OnSaveDocument(LPCSTR lpszPathName) override;
  // Every item leaves the map and goes; the module id is emptied.
  void DeleteContents() override;
  // Reads or writes the archive layout. Reading throws the archive's
  // exceptions on a short or bad file, after dropping what it had read.
  void Serialize(CArchive& ar) override;
  BOOL ReadOldLibraryFormat(const std::string& strFileName);

  // Takes ownership; registers the item.
  CLibraryItem* AddItem(std::unique_ptr<CLibraryItem> pItem);
  void RemoveItem(size_t nIndex);
  size_t GetCount() const { return m_items.size(); }
  CLibraryItem* GetItem(size_t nIndex) const { return m_items[nIndex].get(); }

  BOOL m_bArchive = TRUE;
  std::string m_strModuleId;

 protected:
  // A library that fails to load is answered by LoadLibrary's result, not by
  // a box over the host; saving reports as every document does.
  void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) override;

 private:
  std::vector<std::unique_ptr<CLibraryItem>> m_items;
};

// The libraries a control has loaded, in load order.
class CScriptLibrarySet {
 public:
  // 1 when the file is loaded now or was loaded before (path compared
  // without case), 0 for a missing or unreadable file (the set is unchanged).
  short LoadLibrary(const std::string& strFileName);
  void ClearLibraries();
  size_t GetCount() const { return m_docs.size(); }
  CDravelerDoc& Get(size_t i) { return *m_docs[i]; }

 private:
  std::vector<std::unique_ptr<CDravelerDoc>> m_docs;
};

// The fixed identifier in the module id of old-format libraries.
extern const char kOldLibraryModuleGuid[];

}  // namespace dravelx

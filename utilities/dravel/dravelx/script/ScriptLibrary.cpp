#include "script/ScriptLibrary.h"

#include <mfc.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <map>
#include <mutex>

#include "script/ScriptCommandTable.h"

namespace dravelx {

const char kOldLibraryModuleGuid[] = "{6B1F0C52-3E8A-4D7B-9C21-5A0E7D4B2F93}";

namespace {

std::mutex& MapLock() {
  static std::mutex lock;
  return lock;
}
// std::multimap keeps equal keys in insertion order: the first entered answers.
std::multimap<std::string, CLibraryItem*, NoCaseLess>& Map() {
  static std::multimap<std::string, CLibraryItem*, NoCaseLess> map;
  return map;
}

void RemoveEntriesOf(CLibraryItem* pItem, const std::string& strLabel) {
  auto range = Map().equal_range(strLabel);
  for (auto it = range.first; it != range.second;) {
    if (it->second == pItem)
      it = Map().erase(it);
    else
      ++it;
  }
}

}  // namespace

void CLibraryItemMap::Register(CLibraryItem* pItem) {
  std::lock_guard<std::mutex> guard(MapLock());
  if (pItem->m_bRegistered) {
    if (EqualsNoCase(pItem->m_strRegisteredLabel, pItem->m_strLabel) && !pItem->m_strLabel.empty()) return;
    RemoveEntriesOf(pItem, pItem->m_strRegisteredLabel);
    pItem->m_bRegistered = FALSE;
  }
  if (pItem->m_strLabel.empty()) return;
  Map().emplace(pItem->m_strLabel, pItem);
  pItem->m_strRegisteredLabel = pItem->m_strLabel;
  pItem->m_bRegistered = TRUE;
}

void CLibraryItemMap::Unregister(CLibraryItem* pItem) {
  std::lock_guard<std::mutex> guard(MapLock());
  if (!pItem->m_bRegistered) return;
  RemoveEntriesOf(pItem, pItem->m_strRegisteredLabel);
  pItem->m_bRegistered = FALSE;
}

bool CLibraryItemMap::Exists(const std::string& strLabel) {
  if (strLabel.empty()) return false;
  std::lock_guard<std::mutex> guard(MapLock());
  return Map().find(strLabel) != Map().end();
}

bool CLibraryItemMap::Find(const std::string& strLabel, std::string* pScript, std::string* pChain) {
  std::lock_guard<std::mutex> guard(MapLock());
  auto it = Map().find(strLabel);
  if (it == Map().end()) return false;
  if (pScript) *pScript = it->second->m_strScript;
  if (pChain) *pChain = it->second->m_strChain;
  return true;
}

CLibraryItem::~CLibraryItem() {
  CLibraryItemMap::Unregister(this);
}

IMPLEMENT_DYNCREATE(CDravelerDoc, CDocument)

CDravelerDoc::CDravelerDoc() = default;

CDravelerDoc::~CDravelerDoc() {
  DeleteContents();
}

BOOL CDravelerDoc::IsArchiveFormat(const std::string& strFileName) {
  size_t slash = strFileName.find_last_of("/\\");
  size_t dot = strFileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TRUE;
  std::string ext = strFileName.substr(dot + 1);
  return (ext == "txt" || ext == "cmr") ? FALSE : TRUE;
}

void CDravelerDoc::DeleteContents() {
  m_items.clear();  // each item leaves the map as it goes
  m_strModuleId.clear();
}

CLibraryItem* CDravelerDoc::AddItem(std::unique_ptr<CLibraryItem> pItem) {
  CLibraryItem* p = pItem.get();
  m_items.push_back(std::move(pItem));
  CLibraryItemMap::Register(p);
  return p;
}

void CDravelerDoc::RemoveItem(size_t nIndex) {
  if (nIndex < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(nIndex));
}

void CDravelerDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Texts go out by their length, not up to their first NUL: the reader
    // takes every byte the length prefix covers, so a text that holds a NUL
    // (a binary script, say) must be written whole to open the same again.
    auto text = [&ar](const std::string& s) { ar << CString(s.data(), static_cast<int>(s.size())); };
    ar << static_cast<unsigned int>(m_items.size());
    for (auto& p : m_items) {
      text(p->m_strTitle);
      text(p->m_strScript);
    }
    for (auto& p : m_items)
      ar << static_cast<unsigned int>(p->m_nValueA) << static_cast<unsigned int>(p->m_nValueB)
         << static_cast<unsigned int>(p->m_nVersion);
    for (auto& p : m_items) {
      text(p->m_strLabel);
      text(p->m_strChain);
    }
    text(m_strModuleId);
    return;
  }

  // Everything is read into a list of its own first: a file that ends early
  // or is damaged throws out of here and leaves no item behind, registered or
  // not.
  std::vector<std::unique_ptr<CLibraryItem>> items;
  std::string moduleId;
  auto text = [&ar]() {
    CString s;
    ar >> s;
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
  };
  unsigned int n = 0;
  ar >> n;
  // Items are created as their texts arrive, so a count the file cannot back
  // fails at the end of the data instead of allocating it up front.
  for (unsigned int i = 0; i < n; ++i) {
    auto item = std::make_unique<CLibraryItem>();
    item->m_strTitle = text();
    item->m_strScript = text();
    items.push_back(std::move(item));
  }
  for (auto& p : items) {
    unsigned int a = 0, b = 0, v = 0;
    ar >> a >> b >> v;
    p->m_nValueA = static_cast<LONG>(a);
    p->m_nValueB = static_cast<LONG>(b);
    p->m_nVersion = static_cast<LONG>(v);
  }
  for (auto& p : items) {
    p->m_strLabel = text();
    p->m_strChain = text();
  }
  moduleId = text();

  DeleteContents();
  m_strModuleId = moduleId;
  for (auto& p : items) AddItem(std::move(p));
}

BOOL CDravelerDoc::OnOpenDocument(LPCSTR lpszPathName) {
  const std::string name = lpszPathName ? lpszPathName : "";
  m_bArchive = IsArchiveFormat(name);
  if (!m_bArchive) return ReadOldLibraryFormat(name);
  return CDocument::OnOpenDocument(lpszPathName);
}

BOOL CDravelerDoc::OnSaveDocument(LPCSTR lpszPathName) {
  m_bArchive = IsArchiveFormat(lpszPathName ? lpszPathName : "");
  if (!m_bArchive) {
    AfxMessageBox("Save as old format is not allowed, yet", MB_OK);
    return FALSE;
  }
  return CDocument::OnSaveDocument(lpszPathName);
}

void CDravelerDoc::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
  if (bSaving) CDocument::ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
}

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Takes "[Tag=" ... "]" out of the head; the text between is the tag's value.
std::string TakeTag(std::string& head, const char* tag) {
  size_t pos = head.find(tag);
  if (pos == std::string::npos) return std::string();
  size_t valueStart = pos + std::strlen(tag);
  size_t close = head.find(']', valueStart);
  if (close == std::string::npos) return std::string();
  std::string value = head.substr(valueStart, close - valueStart);
  head.erase(pos, close + 1 - pos);
  return value;
}

}  // namespace

BOOL CDravelerDoc::ReadOldLibraryFormat(const std::string& strFileName) {
  m_bArchive = FALSE;
  CStdioFile file;
  if (!file.Open(strFileName.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeText)) return FALSE;
  DeleteContents();
  try {
    CString line;
    bool first = true;
    while (file.ReadString(line)) {
      std::string s(line.GetString(), static_cast<size_t>(line.GetLength()));
      while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
      if (first) {
        first = false;
        if (s.compare(0, 3, "@@@") == 0) {
          long k = std::strtol(s.c_str() + 3, nullptr, 10);
          if (k >= 0) m_strModuleId = std::string(kOldLibraryModuleGuid) + "MOD" + std::to_string(k);
          continue;
        }
      }
      auto item = std::make_unique<CLibraryItem>();
      std::string head = s, script;
      size_t colon = s.find(':');
      if (colon != std::string::npos) {
        head = s.substr(0, colon);
        script = s.substr(colon + 1);
      }
      item->m_strChain = TakeTag(head, "[Chain=");
      item->m_strLabel = TakeTag(head, "[Label=");
      ReplaceAll(script, "~~", "\x01");
      ReplaceAll(script, "~", "\r\n");
      ReplaceAll(script, "\x01", "~");
      item->m_strScript = Trim(script);
      item->m_strTitle = Trim(head);
      AddItem(std::move(item));
    }
  } catch (CException* e) {
    e->Delete();
    DeleteContents();
    return FALSE;
  }
  return TRUE;
}

short CScriptLibrarySet::LoadLibrary(const std::string& strFileName) {
  // Looked for as the documents open it: backslashes and drive letters mean
  // what they mean to every file of the platform.
  if (::GetFileAttributes(strFileName.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  for (auto& d : m_docs) {
    if (EqualsNoCase(d->GetPathName().GetString(), strFileName)) return 1;
  }
  auto doc = std::make_unique<CDravelerDoc>();
  if (!doc->OnOpenDocument(strFileName.c_str())) return 0;  // the failed document unregisters as it goes
  doc->SetPathName(strFileName.c_str(), FALSE);
  m_docs.push_back(std::move(doc));
  return 1;
}

void CScriptLibrarySet::ClearLibraries() {
  for (auto& d : m_docs) d->DeleteContents();
  m_docs.clear();
  m_docs.shrink_to_fit();
}

}  // namespace dravelx

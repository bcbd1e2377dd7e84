/*
 * Loads a file's version resource once, on construction, and answers named strings from it for the
 * frame title and the About text. Read also picks the language block that Query puts in front of
 * each name; if loading fails, every query returns the placeholder text.
 */
#include "app/VersionInfo.h"

#include <win32.h>

#include <cstdio>

namespace {

constexpr char kNoVersionInfo[] = "<no version info found>";

}  // namespace

CVersionInfo::CVersionInfo() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileName(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, so nothing is read.
  if (n == 0 || n >= MAX_PATH) return;
  Read(path);
}

CVersionInfo::CVersionInfo(LPCSTR lpszFileName) {
  if (lpszFileName) Read(lpszFileName);
}

CVersionInfo::~CVersionInfo() = default;

void CVersionInfo::Read(LPCSTR lpszFileName) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSize(lpszFileName, &handle);
  if (size == 0) return;
  m_pVersionBlock = std::make_unique<BYTE[]>(size + 1);
  m_bValid = ::GetFileVersionInfo(lpszFileName, handle, size, m_pVersionBlock.get());
  if (!m_bValid) return;
  LPVOID table = nullptr;
  UINT bytes = 0;
  if (::VerQueryValue(m_pVersionBlock.get(), "\\VarFileInfo\\Translation", &table, &bytes) && table && bytes >= 4) {
    // The last pair of the table: language, then code page.
    const BYTE* last = static_cast<const BYTE*>(table) + (bytes / 4 - 1) * 4;
    // Each value is stored low byte first: the bytes 09 04 e4 04 give "\StringFileInfo\040904e4\".
    const unsigned language = last[0] | (last[1] << 8);
    const unsigned codePage = last[2] | (last[3] << 8);
    char sub[64];
    std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04x%04x\\", language, codePage);
    m_strSubBlock = sub;
  }
}

LPCSTR CVersionInfo::Query(LPCSTR lpszName) const {
  if (!m_bValid) return kNoVersionInfo;
  LPVOID value = nullptr;
  UINT length = 0;
  const std::string path = m_strSubBlock + lpszName;
  if (!::VerQueryValue(m_pVersionBlock.get(), path.c_str(), &value, &length) || value == nullptr) return "";
  // Points into m_pVersionBlock, so the text is valid only while this object lives.
  return static_cast<LPCSTR>(value);
}

std::string DottedVersion(const std::string& version) {
  std::string out;
  for (size_t i = 0; i < version.size(); ++i) {
    if (version.compare(i, 2, ", ") == 0) {
      out += '.';
      ++i;
    } else {
      out += version[i];
    }
  }
  return out;
}

std::string FormatFrameTitle(const CVersionInfo& info) {
  return std::string(info.GetProductName()) + " v" + DottedVersion(info.GetProductVersion());
}

std::string FormatAboutText(const CVersionInfo& info) {
  std::string text = info.GetProductName();
  text += "\r\nVersion ";
  text += DottedVersion(info.GetProductVersion());
  text += "\r\n";
  text += info.GetCompanyName();
  text += "\r\n";
  text += info.GetLegalCopyright();
  text += "\r\n";
  return text;
}

// Text values of a program file's version block: by default of Zerovid's
// own executable. Start-up compares the product version with the stored one
// to decide whether the saved layout goes, the frame's title and the About
// box show it.
#pragma once

#include <win/types.h>

#include <memory>
#include <string>

class CVersionInfo {
 public:
  // The running program's own file.
  CVersionInfo();
  explicit CVersionInfo(LPCSTR lpszFileName);
  virtual ~CVersionInfo();
  CVersionInfo(const CVersionInfo&) = delete;
  CVersionInfo& operator=(const CVersionInfo&) = delete;

  // Each answers the text inside the block (valid while this object
  // lives), "<no version info found>" when the file has no block, and an
  // empty text when the block lacks the value.
  LPCSTR GetProductName() const { return Query("ProductName"); }
  LPCSTR GetProductVersion() const { return Query("ProductVersion"); }
  LPCSTR GetCompanyName() const { return Query("CompanyName"); }
  LPCSTR GetLegalCopyright() const { return Query("LegalCopyright"); }
  LPCSTR GetLegalTrademarks() const { return Query("LegalTrademarks"); }

  BOOL IsValid() const { return m_bValid; }
  // "\StringFileInfo\llllcccc\" of the last translation; empty without one.
  const std::string& GetSubBlock() const { return m_strSubBlock; }

 private:
  void Read(LPCSTR lpszFileName);
  LPCSTR Query(LPCSTR lpszName) const;

  BOOL m_bValid = FALSE;
  // The whole block (its size and one byte more); null without one.
  std::unique_ptr<BYTE[]> m_pVersionBlock;
  std::string m_strSubBlock;
};

// A version as stored ("1, 17, 9, 3") in its dotted form ("1.17.9.3").
std::string DottedVersion(const std::string& version);
// "ProductName vDottedVersion": the main window's title.
std::string FormatFrameTitle(const CVersionInfo& info);
// The About box's four lines, each ending in a line break.
std::string FormatAboutText(const CVersionInfo& info);

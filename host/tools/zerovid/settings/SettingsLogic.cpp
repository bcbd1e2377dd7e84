/*
 * Supplies the settings dialogs with number parsing, the standard range texts and the question
 * asked before a reply replaces edits. ParseNumber is lenient and falls back to 0, while the two
 * Ddx readers accept nothing but a whole number and leave the output untouched on failure.
 */
#include "settings/SettingsLogic.h"

#include <mfc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "model/Text.h"

// "0x1F" gives 31, "12ab" gives 12 and "-1" wraps to 4294967295, so callers that need a signed
// range cast the result.
DWORD ParseNumber(std::string_view text) {
  const std::string s(text);
  unsigned int value = 0;
  if (std::sscanf(s.c_str(), "0x%x", &value) == 1) return value;
  if (std::sscanf(s.c_str(), "%u", &value) == 1) return value;
  return 0;
}

std::string FirstLine(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return std::string(text.substr(0, end));
}

std::string EnterInteger() {
  return static_cast<LPCSTR>(AfxDataExchangeText(AFX_IDP_PARSE_INT));
}

std::string EnterPositiveInteger() {
  return static_cast<LPCSTR>(AfxDataExchangeText(AFX_IDP_PARSE_UINT));
}

std::string EnterIntegerBetween(long long low, long long high) {
  std::string text = static_cast<LPCSTR>(AfxDataExchangeText(AFX_IDP_PARSE_INT_RANGE));
  for (const auto& [mark, value] : {std::pair<std::string, long long>{"%1", low}, {"%2", high}}) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), std::to_string(value));
  }
  return text;
}

namespace {

bool OnlyBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

bool ReadDdxInteger(std::string_view text, long long& value) {
  const std::string s(text);
  const char* p = SkipBlanks(s.c_str());
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // The conversion function would return 0 for text without digits, so a digit is required first.
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  // A successful conversion does not clear errno, so an old ERANGE would look like an overflow
  // here.
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  // The fields are 32-bit integers.
  if (errno == ERANGE || !OnlyBlanks(end) || v < INT32_MIN || v > INT32_MAX) return false;
  value = v;
  return true;
}

bool ReadDdxUnsigned64(std::string_view text, ULONGLONG& value) {
  const std::string s(text);
  const char* p = SkipBlanks(s.c_str());
  // A minus must fail the digit test below, because strtoull accepts "-1" and wraps it to a huge
  // value.
  const char* digits = *p == '+' ? p + 1 : p;
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(p, &end, 10);
  if (errno == ERANGE || !OnlyBlanks(end)) return false;
  value = v;
  return true;
}

bool CSettingsDialogLogic::MayOverwriteForm(const char* question) {
  if (!m_bVisible || !IsApplyEnabled()) return true;
  return MessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CSettingsDialogLogic::Refuse(const std::string& text, UINT nType, int nFocusId) {
  MessageBox(text, nType);
  m_host.SetFocus(nFocusId);
}

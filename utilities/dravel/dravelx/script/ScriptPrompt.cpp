/*
 * Turns a prompt statement into its label and default, trying the two token forms before the
 * statement's arguments, and separately formats a label for the prompt window.
 */
#include "script/ScriptPrompt.h"

#include <cctype>
#include <vector>

#include "script/ScriptCommandTable.h"

namespace dravelx {

PromptSpec ParsePromptStatement(const std::string& token, int nArgs, const std::string& strWord1,
                                const std::string& strText2) {
  PromptSpec spec;
  std::vector<std::string> caps;
  if (ScanPattern("?%[^= ]=%[^ ]", token, &caps) >= 1) {
    spec.strLabel = caps[0];
    if (caps.size() > 1) spec.strDefault = caps[1];
    return spec;
  }
  caps.clear();
  if (ScanPattern("?=%[^ ]", token, &caps) >= 1) {
    spec.strDefault = caps[0];
    return spec;
  }
  if (nArgs >= 1) {
    spec.strDefault = strWord1;
    if (nArgs >= 2) spec.strLabel = strText2;
  }
  return spec;
}

std::string FormatPromptLabel(const std::string& label) {
  if (label.empty()) return label;
  std::string out = label;
  std::string plain;
  // plain only serves to look for a lone "&"; out keeps each "&&" as written, so "A&&B" becomes
  // "&A&&B:".
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      ++i;
      continue;
    }
    plain += label[i];
  }
  if (plain.find('&') == std::string::npos) {
    for (size_t i = 0; i < out.size(); ++i) {
      if (std::isalnum(static_cast<unsigned char>(out[i]))) {
        out.insert(i, 1, '&');
        break;
      }
    }
  }
  // out cannot be empty here, since an empty label returned at the top, so back() is valid.
  if (out.back() != ':') out += ':';
  return out;
}

}  // namespace dravelx

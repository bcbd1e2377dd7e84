// ChainInfo: a stack of transports as text, bottom transport first. Each
// entry is a class identifier in registry form ("{8-4-4-4-12}") followed by
// that transport's connect info, which runs up to the next "{" or the end.
#pragma once

#include <com.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravel {

struct ChainEntry {
  CLSID clsid{};
  std::u16string connectInfo;
};

// Appends the entries of the text to `entries` and returns how many the text
// held. Reading stops at the first malformed entry (text before the first
// "{" included); the entries before it stay.
size_t ParseChainInfo(std::u16string_view text, std::vector<ChainEntry>* entries);
inline size_t ParseChainInfo(const OLECHAR* text, std::vector<ChainEntry>* entries) {
  return ParseChainInfo(text ? std::u16string_view(text) : std::u16string_view(), entries);
}

// The connect-info texts of the entries joined by "->"; empty without entries.
std::u16string ChainDisplayString(std::u16string_view chainInfo);

// One entry as text: the class identifier in braces and the connect info.
std::u16string FormatChainEntry(REFCLSID clsid, std::u16string_view connectInfo);

}  // namespace dravel

/*
 * Converts between chain text and its entries; the display string is built by parsing first, so it
 * shows only the entries before a malformed one.
 */
#include "ChainInfo.h"

namespace dravel {

size_t ParseChainInfo(std::u16string_view text, std::vector<ChainEntry>* entries) {
  size_t count = 0;
  std::u16string_view rest = text;
  while (!rest.empty()) {
    size_t close = rest.find(u'}');
    if (close == std::u16string_view::npos || close == 0) break;
    if (rest[0] != u'{') break;
    // Only the full 38-character form names a class.
    std::u16string id(rest.substr(0, close + 1));
    CLSID clsid{};
    if (id.size() != 38 || FAILED(CLSIDFromString(id.c_str(), &clsid))) break;
    // The search starts at 1 to pass this entry's own brace. For a 38-character identifier
    // followed by "COM3" and another entry, close is 37 and next is 42, which leaves 42 - 37 - 1 =
    // 4 characters.
    size_t next = rest.find(u'{', 1);
    if (next == std::u16string_view::npos) next = rest.size();
    ChainEntry e;
    e.clsid = clsid;
    e.connectInfo = std::u16string(rest.substr(close + 1, next - close - 1));
    if (entries) entries->push_back(std::move(e));
    ++count;
    rest = rest.substr(next);
  }
  return count;
}

std::u16string ChainDisplayString(std::u16string_view chainInfo) {
  std::vector<ChainEntry> entries;
  ParseChainInfo(chainInfo, &entries);
  std::u16string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += u"->";
    out += entries[i].connectInfo;
  }
  return out;
}

std::u16string FormatChainEntry(REFCLSID clsid, std::u16string_view connectInfo) {
  // The identifier takes 38 characters and a terminating null, so 40 is enough.
  OLECHAR buf[40] = {};
  StringFromGUID2(clsid, buf, 40);
  std::u16string out(buf);
  out += connectInfo;
  return out;
}

}  // namespace dravel

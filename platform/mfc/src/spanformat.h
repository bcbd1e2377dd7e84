// The text of a time span (COleDateTimeSpan and CTimeSpan): %D days, %H, %M
// and %S as two digits, %% a percent sign; any other code stands as written.
#pragma once
#include <mfc/cstring.h>

namespace nv::mfc {

inline CString FormatSpanText(LPCSTR pFormat, long long days, long hours, long minutes, long seconds) {
  CString out;
  if (pFormat == nullptr) return out;
  for (const char* p = pFormat; *p != '\0'; ++p) {
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'D': out.AppendFormat("%lld", days); break;
      case 'H': out.AppendFormat("%02ld", hours); break;
      case 'M': out.AppendFormat("%02ld", minutes); break;
      case 'S': out.AppendFormat("%02ld", seconds); break;
      case '%': out += '%'; break;
      default:
        out += '%';
        out += *p;
        break;
    }
  }
  return out;
}

}  // namespace nv::mfc

/*
 * Turns each reported error text into either a queued box or a count for the status bar. Report
 * compares texts by the kind KindOf makes of them, against the box that is up, the queue and the
 * times in m_seen. TakeNext and BoxClosed must be called in pairs, because the flag set between
 * them holds back the next box. Nothing here locks, so calls must not overlap.
 */
#include "model/DeviceErrors.h"

#include <algorithm>

#include "model/Text.h"

// "status 0x1F, length 12" becomes "status #, length #". An "0x" without a hex digit after it is
// not a prefix, so its 0 is marked as a plain number.
std::string CDeviceErrors::KindOf(const std::string& text) {
  std::string kind;
  kind.reserve(text.size());
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHex(text[i + 2])) {
      for (i += 2; i < text.size() && isHex(text[i]);) ++i;
      kind += '#';
    } else if (isDigit(text[i])) {
      while (i < text.size() && isDigit(text[i])) ++i;
      kind += '#';
    } else {
      kind += text[i++];
    }
  }
  return kind;
}

bool CDeviceErrors::Report(const std::string& text, const std::string& caption, UINT type, ULONGLONG now) {
  const std::string kind = KindOf(text);
  const auto known = m_seen.find(kind);
  const auto waiting =
      std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Box& box) { return KindOf(box.text) == kind; });
  const bool recent = known != m_seen.end() && now - known->second.last < kQuietMs;
  if (waiting != m_waiting.end()) waiting->text = text;  // its box says the latest
  // Count also moves the kind's last time on, so a flood with gaps under 2000 ms stays quiet
  // however long it lasts.
  if ((m_bBoxUp && kind == m_strShown) || waiting != m_waiting.end() || recent) {
    Count(kind, text, now);
    return false;
  }
  // The kind is not entered in m_seen here, so its next coming can still get a box once a place is
  // free.
  if (m_waiting.size() >= kMaxWaiting) {
    ++m_nUnshown;
    ++m_nRepeats;
    m_strStatus = FormatText("%s (%u errors came while boxes waited and got none)", text.c_str(),
                             static_cast<unsigned>(m_nUnshown));
    return false;
  }
  // Kinds still in their quiet time are kept, so the map can grow past 64.
  if (m_seen.size() >= kKeptTexts) {
    for (auto it = m_seen.begin(); it != m_seen.end();) {
      it = now - it->second.last >= kQuietMs ? m_seen.erase(it) : std::next(it);
    }
  }
  Seen& seen = m_seen[kind];
  seen.last = now;
  seen.again = 0;
  m_waiting.push_back({text, caption, type});
  return true;
}

void CDeviceErrors::Count(const std::string& kind, const std::string& text, ULONGLONG now) {
  Seen& seen = m_seen[kind];
  seen.last = now;
  ++seen.again;
  ++m_nRepeats;
  m_strStatus = FormatText("%s (came again %u times)", text.c_str(), static_cast<unsigned>(seen.again));
}

std::optional<CDeviceErrors::Box> CDeviceErrors::TakeNext() {
  if (m_bBoxUp || m_waiting.empty()) return std::nullopt;
  Box box = std::move(m_waiting.front());
  m_waiting.pop_front();
  m_bBoxUp = true;
  m_strShown = KindOf(box.text);
  return box;
}

void CDeviceErrors::BoxClosed() {
  m_bBoxUp = false;
}

#include "model/DeviceErrors.h"

#include <algorithm>

#include "model/Text.h"

bool CDeviceErrors::Report(const std::string& text, const std::string& caption, UINT type, ULONGLONG now) {
  const auto known = m_seen.find(text);
  const bool waiting =
      std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Box& box) { return box.text == text; });
  const bool recent = known != m_seen.end() && now - known->second.last < kQuietMs;
  if ((m_bBoxUp && text == m_strShown) || waiting || recent) {
    Count(text, now);
    return false;
  }
  if (m_seen.size() >= kKeptTexts) {
    for (auto it = m_seen.begin(); it != m_seen.end();) {
      it = now - it->second.last >= kQuietMs ? m_seen.erase(it) : std::next(it);
    }
  }
  Seen& seen = m_seen[text];
  seen.last = now;
  seen.again = 0;
  m_waiting.push_back({text, caption, type});
  return true;
}

void CDeviceErrors::Count(const std::string& text, ULONGLONG now) {
  Seen& seen = m_seen[text];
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
  m_strShown = box.text;
  return box;
}

void CDeviceErrors::BoxClosed() {
  m_bBoxUp = false;
}

// A set of row indices kept as sorted, disjoint, non-touching closed ranges.
// The list view keeps its selection in one: a million selected rows of an
// owner-data list are one range, not a million flags, and selecting,
// clearing or inverting a run of rows costs the number of ranges it touches.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace nv::controls {

class RangeSet {
 public:
  struct Range {
    int first;
    int last;  // inclusive
    bool operator==(const Range&) const = default;
  };

  bool empty() const { return ranges_.empty(); }
  const std::vector<Range>& ranges() const { return ranges_; }
  void clear() { ranges_.clear(); }

  // Number of indices held.
  int64_t count() const {
    int64_t n = 0;
    for (const Range& r : ranges_) n += static_cast<int64_t>(r.last) - r.first + 1;
    return n;
  }

  bool contains(int i) const {
    auto it = FirstEndingAtOrAfter(i);
    return it != ranges_.end() && it->first <= i;
  }

  // Adds [first, last]; an empty or reversed range adds nothing.
  void add(int first, int last) {
    if (first > last) return;
    // Ranges that overlap or touch the new one merge into it.
    auto lo = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                               [](const Range& r, int v) { return static_cast<int64_t>(r.last) + 1 < v; });
    auto hi = lo;
    while (hi != ranges_.end() && static_cast<int64_t>(hi->first) - 1 <= last) {
      first = std::min(first, hi->first);
      last = std::max(last, hi->last);
      ++hi;
    }
    lo = ranges_.erase(lo, hi);
    ranges_.insert(lo, Range{first, last});
  }

  // Removes [first, last], splitting a range that holds it in the middle.
  void remove(int first, int last) {
    if (first > last) return;
    auto lo = FirstEndingAtOrAfter(first);
    auto hi = lo;
    std::vector<Range> keep;
    while (hi != ranges_.end() && hi->first <= last) {
      if (hi->first < first) keep.push_back({hi->first, first - 1});
      if (hi->last > last) keep.push_back({last + 1, hi->last});
      ++hi;
    }
    lo = ranges_.erase(lo, hi);
    ranges_.insert(lo, keep.begin(), keep.end());
  }

  // Flips every index of [first, last]: what was held is removed, the gaps
  // are added.
  void invert(int first, int last) {
    if (first > last) return;
    std::vector<Range> out;
    out.reserve(ranges_.size() + 1);
    auto it = ranges_.begin();
    for (; it != ranges_.end() && it->last < first; ++it) out.push_back(*it);
    int64_t cursor = first;
    // A range that starts before `first` keeps its head.
    for (; it != ranges_.end() && it->first <= last; ++it) {
      if (it->first < first) out.push_back({it->first, first - 1});
      int64_t from = std::max<int64_t>(it->first, first);
      if (cursor < from) Append(out, static_cast<int>(cursor), static_cast<int>(from - 1));
      cursor = static_cast<int64_t>(std::min(it->last, last)) + 1;
      if (it->last > last) Append(out, last + 1, it->last);
    }
    if (cursor <= last) Append(out, static_cast<int>(cursor), last);
    for (; it != ranges_.end(); ++it) Append(out, it->first, it->last);
    ranges_ = std::move(out);
  }

  // Drops every index at or past `count`.
  void clip(int count) {
    if (count <= 0) {
      ranges_.clear();
      return;
    }
    remove(count, INT32_MAX);
  }

  // Makes room for `n` new indices at `at` (later indices move up) or, with
  // a negative `n`, removes indices [at, at - n - 1] and moves later ones down.
  void shift(int at, int n) {
    if (n == 0) return;
    if (n < 0) remove(at, at - n - 1);
    std::vector<Range> out;
    out.reserve(ranges_.size() + 1);
    for (const Range& r : ranges_) {
      if (r.last < at) {
        Append(out, r.first, r.last);
      } else if (r.first >= at) {
        Append(out, r.first + n, r.last + n);
      } else {  // holds `at`: an insertion splits it, a removal closes up
        if (n > 0) {
          Append(out, r.first, at - 1);
          Append(out, at + n, r.last + n);
        } else {
          Append(out, r.first, r.last + n);
        }
      }
    }
    ranges_ = std::move(out);
  }

  // The smallest index >= i that is held, or -1.
  int next(int i) const {
    auto it = FirstEndingAtOrAfter(i);
    if (it == ranges_.end()) return -1;
    return std::max(i, it->first);
  }
  // The largest index <= i that is held, or -1.
  int prev(int i) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), i, [](int v, const Range& r) { return v < r.first; });
    if (it == ranges_.begin()) return -1;
    --it;
    return std::min(i, it->last);
  }

 private:
  std::vector<Range>::iterator FirstEndingAtOrAfter(int i) {
    return std::lower_bound(ranges_.begin(), ranges_.end(), i, [](const Range& r, int v) { return r.last < v; });
  }
  std::vector<Range>::const_iterator FirstEndingAtOrAfter(int i) const {
    return std::lower_bound(ranges_.begin(), ranges_.end(), i, [](const Range& r, int v) { return r.last < v; });
  }
  // Appends keeping ranges apart: one that touches the last merges into it.
  static void Append(std::vector<Range>& out, int first, int last) {
    if (first > last) return;
    if (!out.empty() && static_cast<int64_t>(out.back().last) + 1 >= first) {
      out.back().last = std::max(out.back().last, last);
      return;
    }
    out.push_back({first, last});
  }

  std::vector<Range> ranges_;
};

}  // namespace nv::controls

// A set of row indices kept as sorted, disjoint, non-touching closed ranges.
// The list view keeps its selection in one: a million selected rows of an
// owner-data list are one range, not a million flags, and selecting,
// clearing or inverting a run of rows costs the number of ranges it touches.
//
// The ranges live in chunks of a few hundred. A selection fragmented into
// half a million ranges (every other row) still flips one row in the middle
// by moving a few hundred ranges of one chunk, not everything behind it,
// while a pass over every range (inverting the whole list) stays a walk over
// contiguous memory.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

  // Forward iteration over the ranges in order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Range;
    using difference_type = std::ptrdiff_t;
    using pointer = const Range*;
    using reference = const Range&;
    const_iterator() = default;
    reference operator*() const { return (*chunks_)[c_][i_]; }
    pointer operator->() const { return &(*chunks_)[c_][i_]; }
    const_iterator& operator++() {
      if (++i_ == (*chunks_)[c_].size()) ++c_, i_ = 0;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++*this;
      return t;
    }
    bool operator==(const const_iterator& o) const { return c_ == o.c_ && i_ == o.i_; }

   private:
    friend class RangeSet;
    const_iterator(const std::vector<std::vector<Range>>* chunks, size_t c, size_t i) : chunks_(chunks), c_(c), i_(i) {}
    const std::vector<std::vector<Range>>* chunks_ = nullptr;
    size_t c_ = 0, i_ = 0;
  };

  const_iterator begin() const { return {&chunks_, 0, 0}; }
  const_iterator end() const { return {&chunks_, chunks_.size(), 0}; }

  bool empty() const { return chunks_.empty(); }
  // Number of ranges.
  size_t size() const { return size_; }
  const Range& front() const { return chunks_.front().front(); }
  const Range& back() const { return chunks_.back().back(); }
  // The ranges as one list (a copy).
  std::vector<Range> ranges() const { return {begin(), end()}; }
  void clear() {
    chunks_.clear();
    size_ = 0;
  }
  bool operator==(const RangeSet& o) const { return size_ == o.size_ && std::equal(begin(), end(), o.begin()); }

  // Number of indices held.
  int64_t count() const {
    int64_t n = 0;
    for (const Range& r : *this) n += static_cast<int64_t>(r.last) - r.first + 1;
    return n;
  }

  bool contains(int i) const {
    size_t c = ChunkEndingAtOrAfter(i);
    if (c == chunks_.size()) return false;
    auto it = FirstEndingAtOrAfter(chunks_[c], i);
    return it->first <= i;
  }

  // Adds [first, last]; an empty or reversed range adds nothing.
  void add(int first, int last) {
    if (first > last) return;
    Edit(first, last, [&](std::vector<Range>& v) { AddTo(v, first, last); });
  }

  // Removes [first, last], splitting a range that holds it in the middle.
  void remove(int first, int last) {
    if (first > last) return;
    Edit(first, last, [&](std::vector<Range>& v) { RemoveFrom(v, first, last); });
  }

  // Flips every index of [first, last]: what was held is removed, the gaps
  // are added.
  void invert(int first, int last) {
    if (first > last) return;
    Edit(first, last, [&](std::vector<Range>& v) { InvertIn(v, first, last); });
  }

  // Drops every index at or past `count`.
  void clip(int count) {
    if (count <= 0) {
      clear();
      return;
    }
    remove(count, INT32_MAX);
  }

  // Makes room for `n` new indices at `at` (later indices move up) or, with
  // a negative `n`, removes indices [at, at - n - 1] and moves later ones down.
  void shift(int at, int n) {
    if (n == 0) return;
    if (n < 0) remove(at, at - n - 1);
    // Every range behind `at` moves: one pass over all of them.
    std::vector<Range> out;
    out.reserve(size_ + 1);
    for (const Range& r : *this) {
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
    Assign(std::move(out));
  }

  // The smallest index >= i that is held, or -1.
  int next(int i) const {
    size_t c = ChunkEndingAtOrAfter(i);
    if (c == chunks_.size()) return -1;
    return std::max(i, FirstEndingAtOrAfter(chunks_[c], i)->first);
  }
  // The largest index <= i that is held, or -1.
  int prev(int i) const {
    // The last chunk starting at or before i.
    auto ci = std::upper_bound(chunks_.begin(), chunks_.end(), i,
                               [](int v, const std::vector<Range>& ch) { return v < ch.front().first; });
    if (ci == chunks_.begin()) return -1;
    --ci;
    auto it = std::upper_bound(ci->begin(), ci->end(), i, [](int v, const Range& r) { return v < r.first; });
    --it;  // the chunk's first range starts at or before i
    return std::min(i, it->last);
  }

 private:
  // Chunks split when they pass twice this many ranges.
  static constexpr size_t kChunk = 256;

  static std::vector<Range>::iterator FirstEndingAtOrAfter(std::vector<Range>& v, int i) {
    return std::lower_bound(v.begin(), v.end(), i, [](const Range& r, int x) { return r.last < x; });
  }
  static std::vector<Range>::const_iterator FirstEndingAtOrAfter(const std::vector<Range>& v, int i) {
    return std::lower_bound(v.begin(), v.end(), i, [](const Range& r, int x) { return r.last < x; });
  }
  // The first chunk whose last range ends at or after i (chunks_.size() if none).
  size_t ChunkEndingAtOrAfter(int64_t i) const {
    auto it = std::lower_bound(chunks_.begin(), chunks_.end(), i,
                               [](const std::vector<Range>& ch, int64_t x) { return ch.back().last < x; });
    return static_cast<size_t>(it - chunks_.begin());
  }
  // The last chunk whose first range starts at or before i, or chunks_.size().
  size_t ChunkStartingAtOrBefore(int64_t i) const {
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), i,
                               [](int64_t x, const std::vector<Range>& ch) { return x < ch.front().first; });
    return it == chunks_.begin() ? chunks_.size() : static_cast<size_t>(it - chunks_.begin()) - 1;
  }

  // Applies `op` (a change inside [first, last]) to the chunks holding the
  // ranges it can touch: those within [first - 1, last + 1], which it may
  // merge with. Usually that is one chunk, edited in place.
  template <class Op>
  void Edit(int first, int last, Op op) {
    if (chunks_.empty()) {
      std::vector<Range> v;
      op(v);
      Assign(std::move(v));
      return;
    }
    size_t lo = ChunkEndingAtOrAfter(static_cast<int64_t>(first) - 1);
    size_t hi = ChunkStartingAtOrBefore(static_cast<int64_t>(last) + 1);
    // Nothing near: the change lands between two chunks (or past either
    // end); it goes into the neighbour before it, or the first chunk.
    if (lo == chunks_.size()) lo = chunks_.size() - 1;
    if (hi == chunks_.size()) hi = 0;
    if (hi < lo) hi = lo;
    size_t before = 0;
    for (size_t c = lo; c <= hi; ++c) before += chunks_[c].size();
    std::vector<Range> window;
    if (lo == hi) {
      window = std::move(chunks_[lo]);
    } else {
      window.reserve(before + 2);
      for (size_t c = lo; c <= hi; ++c) window.insert(window.end(), chunks_[c].begin(), chunks_[c].end());
    }
    op(window);
    size_ = size_ - before + window.size();
    Replace(lo, hi + 1, std::move(window));
  }

  // Puts `v` (sorted ranges) in place of chunks [lo, hi), cut into chunks.
  void Replace(size_t lo, size_t hi, std::vector<Range> v) {
    if (v.size() <= 2 * kChunk) {
      if (v.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(lo), chunks_.begin() + static_cast<std::ptrdiff_t>(hi));
        return;
      }
      chunks_[lo] = std::move(v);
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(lo + 1), chunks_.begin() + static_cast<std::ptrdiff_t>(hi));
      return;
    }
    std::vector<std::vector<Range>> cut = Cut(v);
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(lo), chunks_.begin() + static_cast<std::ptrdiff_t>(hi));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(cut.begin()),
                   std::make_move_iterator(cut.end()));
  }

  void Assign(std::vector<Range> v) {
    size_ = v.size();
    chunks_.clear();
    if (v.empty()) return;
    if (v.size() <= 2 * kChunk)
      chunks_.push_back(std::move(v));
    else
      chunks_ = Cut(v);
  }

  static std::vector<std::vector<Range>> Cut(const std::vector<Range>& v) {
    std::vector<std::vector<Range>> out;
    out.reserve(v.size() / kChunk + 1);
    for (size_t at = 0; at < v.size(); at += kChunk) {
      // A short tail joins the chunk before it.
      size_t end = v.size() - at < 2 * kChunk ? v.size() : at + kChunk;
      out.emplace_back(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(end));
      at = end - kChunk;
    }
    return out;
  }

  static void AddTo(std::vector<Range>& v, int first, int last) {
    // Ranges that overlap or touch the new one merge into it.
    auto lo = std::lower_bound(v.begin(), v.end(), first,
                               [](const Range& r, int x) { return static_cast<int64_t>(r.last) + 1 < x; });
    auto hi = lo;
    while (hi != v.end() && static_cast<int64_t>(hi->first) - 1 <= last) {
      first = std::min(first, hi->first);
      last = std::max(last, hi->last);
      ++hi;
    }
    if (hi != lo) {
      *lo = Range{first, last};
      v.erase(lo + 1, hi);
    } else {
      v.insert(lo, Range{first, last});
    }
  }

  static void RemoveFrom(std::vector<Range>& v, int first, int last) {
    auto lo = FirstEndingAtOrAfter(v, first);
    auto hi = lo;
    Range keep[2];
    int kept = 0;
    while (hi != v.end() && hi->first <= last) {
      if (hi->first < first) keep[kept++] = {hi->first, first - 1};
      if (hi->last > last) keep[kept++] = {last + 1, hi->last};
      ++hi;
    }
    // Only the first and the last range touched can keep a part.
    lo = v.erase(lo, hi);
    v.insert(lo, keep, keep + kept);
  }

  static void InvertIn(std::vector<Range>& v, int first, int last) {
    std::vector<Range> out;
    out.reserve(v.size() + 1);
    auto it = v.begin();
    for (; it != v.end() && it->last < first; ++it) out.push_back(*it);
    int64_t cursor = first;
    // A range that starts before `first` keeps its head.
    for (; it != v.end() && it->first <= last; ++it) {
      if (it->first < first) out.push_back({it->first, first - 1});
      int64_t from = std::max<int64_t>(it->first, first);
      if (cursor < from) Append(out, static_cast<int>(cursor), static_cast<int>(from - 1));
      cursor = static_cast<int64_t>(std::min(it->last, last)) + 1;
      if (it->last > last) Append(out, last + 1, it->last);
    }
    if (cursor <= last) Append(out, static_cast<int>(cursor), last);
    for (; it != v.end(); ++it) Append(out, it->first, it->last);
    v = std::move(out);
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

  std::vector<std::vector<Range>> chunks_;  // none empty
  size_t size_ = 0;
};

}  // namespace nv::controls

// CEventArray: the events of the store (and of a file being loaded), in arrival
// order, in fixed-size chunks.
//
// A log grows to millions of events. In one contiguous array every growth step
// moves all events to fresh memory, which the system then has to fault in page by
// page; in chunks an event never moves once stored, and the memory of a cleared
// log is kept (up to a cap) for the next one instead of being faulted in again.
// Removing events from the front (save-and-clear) frees whole chunks and never
// moves the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "logger/LogEvent.h"

class CEventArray {
 public:
  static constexpr size_t kChunkShift = 12;
  static constexpr size_t kChunkEvents = size_t{1} << kChunkShift;  // events per chunk
  // Emptied chunks kept for reuse; beyond this the memory goes back to the system.
  static constexpr size_t kDefaultSpareBytes = size_t{192} << 20;

  CEventArray() = default;
  CEventArray(const CEventArray&) = delete;
  CEventArray& operator=(const CEventArray&) = delete;
  CEventArray(CEventArray&& other) noexcept { swap(other); }
  CEventArray& operator=(CEventArray&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }
  ~CEventArray() {
    clear();
    for (CLogEvent* c : m_chunks) FreeChunk(c);
    for (CLogEvent* c : m_spare) FreeChunk(c);
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  CLogEvent& operator[](size_t i) { return *Slot(m_first + i); }
  const CLogEvent& operator[](size_t i) const { return *Slot(m_first + i); }
  CLogEvent& at(size_t i) {
    if (i >= m_size) throw std::out_of_range("CEventArray::at");
    return (*this)[i];
  }
  const CLogEvent& at(size_t i) const {
    if (i >= m_size) throw std::out_of_range("CEventArray::at");
    return (*this)[i];
  }
  CLogEvent& back() { return (*this)[m_size - 1]; }
  const CLogEvent& back() const { return (*this)[m_size - 1]; }

  // Constructs the event in its final place.
  template <typename... Args>
  CLogEvent& emplace_back(Args&&... args) {
    const size_t slot = m_first + m_size;
    if ((slot >> kChunkShift) >= m_chunks.size()) AddChunk();
    CLogEvent* p = ::new (static_cast<void*>(Slot(slot))) CLogEvent(std::forward<Args>(args)...);
    ++m_size;
    return *p;
  }
  void push_back(const CLogEvent& e) { emplace_back(e); }
  void push_back(CLogEvent&& e) { emplace_back(std::move(e)); }

  // Destroys every event; the chunks stay for the next events, up to the spare cap.
  void clear() {
    for (size_t i = 0; i < m_size; ++i) Slot(m_first + i)->~CLogEvent();
    m_size = 0;
    m_first = 0;
    for (CLogEvent* c : m_chunks) m_spare.push_back(c);
    m_chunks.clear();
    TrimSpare();
  }

  // Removes the first n events; chunks they emptied are kept as spares.
  void EraseFront(size_t n) {
    if (n > m_size) n = m_size;
    for (size_t i = 0; i < n; ++i) Slot(m_first + i)->~CLogEvent();
    m_first += n;
    m_size -= n;
    const size_t emptied = m_size == 0 ? m_chunks.size() : m_first >> kChunkShift;
    for (size_t i = 0; i < emptied; ++i) m_spare.push_back(m_chunks[i]);
    m_chunks.erase(m_chunks.begin(), m_chunks.begin() + static_cast<std::ptrdiff_t>(emptied));
    m_first = m_size == 0 ? 0 : m_first - (emptied << kChunkShift);
    TrimSpare();
  }

  // Removes count events from index first on; the later events move down to
  // close the gap (the chunks stay where they are).
  void Erase(size_t first, size_t count) {
    if (first >= m_size) return;
    if (count > m_size - first) count = m_size - first;
    for (size_t i = first + count; i < m_size; ++i) (*this)[i - count] = std::move((*this)[i]);
    for (size_t i = m_size - count; i < m_size; ++i) Slot(m_first + i)->~CLogEvent();
    m_size -= count;
  }

  // Swaps the events; each array keeps its own spare chunks.
  void swap(CEventArray& other) noexcept {
    m_chunks.swap(other.m_chunks);
    std::swap(m_first, other.m_first);
    std::swap(m_size, other.m_size);
  }
  // Takes the other array's spare chunks (up to this array's cap).
  void TakeSpare(CEventArray& other) {
    for (CLogEvent* c : other.m_spare) m_spare.push_back(c);
    other.m_spare.clear();
    TrimSpare();
  }

  void SetSpareCap(size_t bytes) {
    m_spareCap = bytes;
    TrimSpare();
  }
  size_t SpareChunks() const { return m_spare.size(); }
  // Chunks in use (tests).
  size_t ChunkCount() const { return m_chunks.size(); }

  template <typename Array, typename Value>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CLogEvent;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iter() = default;
    Iter(Array* a, size_t i) : m_a(a), m_i(i) {}
    reference operator*() const { return (*m_a)[m_i]; }
    pointer operator->() const { return &(*m_a)[m_i]; }
    reference operator[](difference_type d) const { return (*m_a)[m_i + d]; }
    Iter& operator++() { ++m_i; return *this; }
    Iter operator++(int) { Iter t = *this; ++m_i; return t; }
    Iter& operator--() { --m_i; return *this; }
    Iter operator--(int) { Iter t = *this; --m_i; return t; }
    Iter& operator+=(difference_type d) { m_i += d; return *this; }
    Iter& operator-=(difference_type d) { m_i -= d; return *this; }
    Iter operator+(difference_type d) const { return Iter(m_a, m_i + d); }
    Iter operator-(difference_type d) const { return Iter(m_a, m_i - d); }
    difference_type operator-(const Iter& o) const { return static_cast<difference_type>(m_i) - static_cast<difference_type>(o.m_i); }
    bool operator==(const Iter& o) const { return m_i == o.m_i; }
    bool operator!=(const Iter& o) const { return m_i != o.m_i; }
    bool operator<(const Iter& o) const { return m_i < o.m_i; }

   private:
    Array* m_a = nullptr;
    size_t m_i = 0;
  };
  using iterator = Iter<CEventArray, CLogEvent>;
  using const_iterator = Iter<const CEventArray, const CLogEvent>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, m_size); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_size); }

 private:
  static constexpr size_t kChunkBytes = kChunkEvents * sizeof(CLogEvent);

  CLogEvent* Slot(size_t slot) const { return m_chunks[slot >> kChunkShift] + (slot & (kChunkEvents - 1)); }

  void AddChunk() {
    if (!m_spare.empty()) {
      m_chunks.push_back(m_spare.back());
      m_spare.pop_back();
      return;
    }
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.push_back(static_cast<CLogEvent*>(::operator new(kChunkBytes, std::align_val_t(alignof(CLogEvent)))));
  }
  static void FreeChunk(CLogEvent* c) { ::operator delete(c, kChunkBytes, std::align_val_t(alignof(CLogEvent))); }
  void TrimSpare() {
    while (!m_spare.empty() && m_spare.size() * kChunkBytes > m_spareCap) {
      FreeChunk(m_spare.back());
      m_spare.pop_back();
    }
  }

  std::vector<CLogEvent*> m_chunks;
  std::vector<CLogEvent*> m_spare;
  size_t m_first = 0;  // slot of element 0 within the first chunk
  size_t m_size = 0;
  size_t m_spareCap = kDefaultSpareBytes;
};

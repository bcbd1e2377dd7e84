// Geometry of a row of columns shown in a display order: where each column
// lies, which column or divider a point falls on, and checks of order arrays.
// The header control lays its items out with it; it knows nothing of windows.
#pragma once
#include <algorithm>
#include <vector>

namespace nv::controls {

class ColumnLayout {
 public:
  // Distance either side of a divider within which a press grabs it.
  static constexpr int kGrip = 4;

  int size() const { return static_cast<int>(widths_.size()); }
  int width(int index) const { return widths_[static_cast<size_t>(index)]; }
  void setWidth(int index, int cx) { widths_[static_cast<size_t>(index)] = std::max(0, cx); }
  const std::vector<int>& order() const { return order_; }

  // Inserts a column at `index`, shown at display position `pos` (clamped).
  void insert(int index, int cx, int pos) {
    index = std::clamp(index, 0, size());
    for (int& o : order_)
      if (o >= index) ++o;
    widths_.insert(widths_.begin() + index, std::max(0, cx));
    pos = std::clamp(pos, 0, static_cast<int>(order_.size()));
    order_.insert(order_.begin() + pos, index);
  }

  void erase(int index) {
    widths_.erase(widths_.begin() + index);
    order_.erase(std::find(order_.begin(), order_.end(), index));
    for (int& o : order_)
      if (o > index) --o;
  }

  // Whether `order` names every column exactly once.
  bool validOrder(const std::vector<int>& order) const {
    if (static_cast<int>(order.size()) != size()) return false;
    std::vector<bool> seen(order.size(), false);
    for (int o : order) {
      if (o < 0 || o >= size() || seen[static_cast<size_t>(o)]) return false;
      seen[static_cast<size_t>(o)] = true;
    }
    return true;
  }
  bool setOrder(const std::vector<int>& order) {
    if (!validOrder(order)) return false;
    order_ = order;
    return true;
  }
  int positionOf(int index) const {
    auto it = std::find(order_.begin(), order_.end(), index);
    return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
  }
  // Moves a column to display position `pos` (clamped).
  void move(int index, int pos) {
    int from = positionOf(index);
    if (from < 0) return;
    order_.erase(order_.begin() + from);
    pos = std::clamp(pos, 0, static_cast<int>(order_.size()));
    order_.insert(order_.begin() + pos, index);
  }

  // Left edge of a column.
  int left(int index) const {
    int x = 0;
    for (int o : order_) {
      if (o == index) return x;
      x += width(o);
    }
    return x;
  }
  int right(int index) const { return left(index) + width(index); }
  int total() const {
    int x = 0;
    for (int w : widths_) x += w;
    return x;
  }

  // The column whose divider (right edge) lies within kGrip of x, or -1. A
  // zero-width column's divider is found before the one it hides under, so
  // that it can be pulled open again.
  int dividerAt(int x) const {
    int edge = 0, found = -1;
    for (int o : order_) {
      edge += width(o);
      if (x >= edge - kGrip && x <= edge + kGrip) found = o;
      if (edge - kGrip > x) break;
    }
    return found;
  }
  // The column under x, or -1.
  int columnAt(int x) const {
    int edge = 0;
    for (int o : order_) {
      if (x >= edge && x < edge + width(o)) return o;
      edge += width(o);
    }
    return -1;
  }
  // The display position a column dropped with its centre at x takes.
  int dropPosition(int x) const {
    int edge = 0, pos = 0;
    for (int o : order_) {
      if (x < edge + width(o) / 2) return pos;
      edge += width(o);
      ++pos;
    }
    return std::max(0, size() - 1);
  }

 private:
  std::vector<int> widths_;  // by index
  std::vector<int> order_;   // display position -> index
};

}  // namespace nv::controls

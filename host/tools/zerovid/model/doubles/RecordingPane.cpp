/*
 * Models the pane as a map from handle to line, where each line knows its parent and its children
 * in display order. Categories and items are a second layer that only stores handles into that
 * map, so deleting a line by handle leaves a dead handle behind in its category. That is why the
 * methods pass a stored handle through Find before using it and treat a failed lookup as "no
 * line". Writing by category and item ends in SetItemText, free lines go through InsertChild, and
 * the const readers turn the tree back into text for the tests.
 */
#include "doubles/RecordingPane.h"

#include "model/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CRecordingPane::CRecordingPane() = default;
CRecordingPane::~CRecordingPane() = default;

std::string FormatPaneDouble(double value) { return PaneDoubleText(value); }

CRecordingPane::Line* CRecordingPane::Find(HTREEITEM h) {
  auto it = m_lines.find(h);
  return it == m_lines.end() ? nullptr : &it->second;
}

const CRecordingPane::Line* CRecordingPane::Find(HTREEITEM h) const {
  auto it = m_lines.find(h);
  return it == m_lines.end() ? nullptr : &it->second;
}

HTREEITEM CRecordingPane::NewLine(HTREEITEM parent, const std::string& text) {
  // Handles count up from 1 and ResetTree does not restart them, so none is null and an old handle
  // cannot come to name a newer line.
  HTREEITEM h = reinterpret_cast<HTREEITEM>(m_nextHandle++);
  Line& line = m_lines[h];
  line.text = text;
  line.parent = parent;
  if (Line* p = Find(parent)) {
    p->children.push_back(h);
  } else {
    // A parent that is not found, null included, makes the line a top-level one; InsertChild
    // therefore checks its parent before calling.
    m_topLevel.push_back(h);
  }
  return h;
}

void CRecordingPane::Erase(HTREEITEM h) {
  Line* line = Find(h);
  if (line == nullptr) return;
  // A copy is needed because each nested Erase removes its handle from this line's own list of
  // children.
  const std::vector<HTREEITEM> children = line->children;
  for (HTREEITEM c : children) Erase(c);
  line = Find(h);
  std::vector<HTREEITEM>& siblings = Find(line->parent) ? Find(line->parent)->children : m_topLevel;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
  m_lines.erase(h);
}

const std::vector<HTREEITEM>& CRecordingPane::Siblings(HTREEITEM h) const {
  const Line* line = Find(h);
  const Line* parent = line ? Find(line->parent) : nullptr;
  return parent ? parent->children : m_topLevel;
}

void CRecordingPane::ResetTree() {
  m_categories.clear();
  m_lines.clear();
  m_topLevel.clear();
}

void CRecordingPane::AddCategory(int nCategory, LPCTSTR lpszName) {
  if (nCategory < 0) return;
  // Numbers may be skipped: adding category 3 first leaves 0 to 2 as slots with a null root, which
  // AddItem then refuses.
  if (m_categories.size() < static_cast<size_t>(nCategory) + 1) m_categories.resize(nCategory + 1);
  Category& c = m_categories[nCategory];
  // Adding a category again keeps its first line and name.
  if (c.root == nullptr) c.root = NewLine(nullptr, lpszName ? lpszName : "");
}

void CRecordingPane::AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) {
  if (nCategory < 0 || static_cast<size_t>(nCategory) >= m_categories.size() || nItem < 0) return;
  Category& c = m_categories[nCategory];
  HTREEITEM h = static_cast<size_t>(nItem) < c.items.size() ? c.items[nItem] : nullptr;
  // A line deleted by handle is forgotten: a fresh one replaces it.
  if (Find(h) == nullptr) h = Find(c.root) ? NewLine(c.root, "") : nullptr;
  // Null here means the category has no live root line to hang the item on, so nothing is stored.
  if (h == nullptr) return;
  if (c.items.size() <= static_cast<size_t>(nItem)) {
    c.items.resize(nItem + 1);
    c.names.resize(nItem + 1);
    c.units.resize(nItem + 1);
  }
  c.items[nItem] = h;
  c.names[nItem] = lpszName ? lpszName : "";
  c.units[nItem] = lpszUnit ? lpszUnit : "";
  // Adding an existing item again keeps its line and place but takes the new name and unit and
  // clears the value, leaving "name = ".
  SetItemText(nCategory, nItem, "");
}

void CRecordingPane::SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) {
  if (nCategory < 0 || static_cast<size_t>(nCategory) >= m_categories.size() || nItem < 0) return;
  Category& c = m_categories[nCategory];
  if (static_cast<size_t>(nItem) >= c.items.size()) return;
  Line* line = Find(c.items[nItem]);
  if (line == nullptr) return;
  const std::string value = lpszValue ? lpszValue : "";
  // The unit is joined straight to the value, so it has to bring its own space: name "A", value
  // "5" and unit " ms" give "A = 5 ms". An empty value drops the unit as well.
  line->text = c.names[nItem] + " = " + value + (value.empty() ? "" : c.units[nItem]);
}

void CRecordingPane::SetItemInt(int nCategory, int nItem, int nValue) {
  SetItemText(nCategory, nItem, std::to_string(nValue).c_str());
}

void CRecordingPane::SetItemDouble(int nCategory, int nItem, double dValue) {
  // Kept even when the item has no line and the text goes nowhere.
  m_dLastDouble = dValue;
  SetItemText(nCategory, nItem, FormatPaneDouble(dValue).c_str());
}

HTREEITEM CRecordingPane::GetItem(int nCategory, int nItem) {
  if (nCategory < 0 || static_cast<size_t>(nCategory) >= m_categories.size()) return nullptr;
  const Category& c = m_categories[nCategory];
  HTREEITEM h = nullptr;
  // A negative item number asks for the category line itself, which is how callers get a parent
  // for free lines.
  if (nItem < 0) {
    h = c.root;
  } else if (static_cast<size_t>(nItem) < c.items.size()) {
    h = c.items[nItem];
  }
  return Find(h) ? h : nullptr;
}

HTREEITEM CRecordingPane::GetNextSibling(HTREEITEM hItem) {
  if (Find(hItem) == nullptr) return nullptr;
  const std::vector<HTREEITEM>& siblings = Siblings(hItem);
  auto it = std::find(siblings.begin(), siblings.end(), hItem);
  if (it == siblings.end() || ++it == siblings.end()) return nullptr;
  return *it;
}

BOOL CRecordingPane::DeleteItem(HTREEITEM hItem) {
  if (hItem == nullptr) {
    ++m_nNullDeletes;
    return FALSE;
  }
  // A handle whose line is already gone is refused without being counted; only null counts as a
  // null delete.
  if (Find(hItem) == nullptr) return FALSE;
  Erase(hItem);
  return TRUE;
}

HTREEITEM CRecordingPane::InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) {
  // Here a stale parent is counted in the same way as a null one.
  if (Find(hParent) == nullptr) {
    ++m_nNullInserts;
    return nullptr;
  }
  std::string text = lpszName ? lpszName : "";
  // Unlike SetItemText, an empty value leaves the bare name without " = ".
  if (lpszValue != nullptr && *lpszValue != '\0') text += std::string(" = ") + lpszValue;
  return NewLine(hParent, text);
}

HTREEITEM CRecordingPane::InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return InsertChild(hParent, lpszName, std::to_string(nValue).c_str());
}

HTREEITEM CRecordingPane::InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) {
  return InsertChild(hParent, lpszName, PaneHexText(nValue).c_str());
}

HTREEITEM CRecordingPane::InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) {
  return InsertChild(hParent, lpszName, PaneDoubleText(dValue).c_str());
}

void CRecordingPane::SetTreeRedraw(BOOL bRedraw) {
  ++(bRedraw ? m_nRedrawOn : m_nRedrawOff);
  m_bRedrawOff = !bRedraw;
}

void CRecordingPane::ExpandAll() {
  ++m_nExpandAll;
  // Marks just the lines present now; those added later start out collapsed.
  for (auto& [h, line] : m_lines) line.expanded = true;
}

std::string CRecordingPane::Text(int nCategory, int nItem) const {
  if (nCategory < 0 || static_cast<size_t>(nCategory) >= m_categories.size()) return "<none>";
  const Category& c = m_categories[nCategory];
  HTREEITEM h = nItem < 0 ? c.root : (static_cast<size_t>(nItem) < c.items.size() ? c.items[nItem] : nullptr);
  const Line* line = Find(h);
  return line ? line->text : "<none>";
}

std::string CRecordingPane::Value(int nCategory, int nItem) const {
  const std::string text = Text(nCategory, nItem);
  const size_t at = text.find(" = ");
  return at == std::string::npos ? text : text.substr(at + 3);
}

std::vector<std::string> CRecordingPane::Children(HTREEITEM hItem) const {
  std::vector<std::string> texts;
  if (const Line* line = Find(hItem)) {
    for (HTREEITEM c : line->children) texts.push_back(Find(c)->text);
  }
  return texts;
}

std::vector<std::string> CRecordingPane::CategoryLines(int nCategory) const {
  if (nCategory < 0 || static_cast<size_t>(nCategory) >= m_categories.size()) return {};
  return Children(m_categories[nCategory].root);
}

std::string CRecordingPane::LineText(HTREEITEM hItem) const {
  const Line* line = Find(hItem);
  return line ? line->text : "<none>";
}

// Lists what lies below h but not h itself, so the children of a category line get no indent and
// their children get two spaces.
void CRecordingPane::TreeFrom(HTREEITEM h, const std::string& indent, std::vector<std::string>& out) const {
  const Line* line = Find(h);
  if (line == nullptr) return;
  for (HTREEITEM c : line->children) {
    out.push_back(indent + Find(c)->text);
    TreeFrom(c, indent + "  ", out);
  }
}

std::vector<std::string> CRecordingPane::Tree(int nCategory) const {
  std::vector<std::string> out;
  if (nCategory >= 0 && static_cast<size_t>(nCategory) < m_categories.size()) TreeFrom(m_categories[nCategory].root, "", out);
  return out;
}

std::vector<std::string> CRecordingPane::Lines() const {
  std::vector<std::string> out;
  std::vector<std::pair<HTREEITEM, int>> stack;
  // The stack hands back the last entry pushed, so siblings go on in reverse to come off in
  // display order. The same holds for the children below, which are all listed before the next
  // sibling.
  for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    auto [h, depth] = stack.back();
    stack.pop_back();
    const Line* line = Find(h);
    out.push_back(std::to_string(depth) + " " + line->text);
    for (auto it = line->children.rbegin(); it != line->children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return out;
}

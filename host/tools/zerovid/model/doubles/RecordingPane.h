// Test double of an information pane: a real tree of text lines with the
// pane's category and item addressing, so tests read exactly the lines a
// user would see.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/InformationPane.h"

class CRecordingPane : public IInformationPane {
 public:
  CRecordingPane();
  ~CRecordingPane() override;

  void ResetTree() override;
  void AddCategory(int nCategory, LPCTSTR lpszName) override;
  void AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) override;
  void SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) override;
  void SetItemInt(int nCategory, int nItem, int nValue) override;
  void SetItemDouble(int nCategory, int nItem, double dValue) override;
  HTREEITEM GetItem(int nCategory, int nItem) override;
  HTREEITEM GetNextSibling(HTREEITEM hItem) override;
  BOOL DeleteItem(HTREEITEM hItem) override;
  HTREEITEM InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) override;
  HTREEITEM InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) override;
  HTREEITEM InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) override;
  void ExpandAll() override;
  void SetTreeRedraw(BOOL bRedraw) override;

  // The text of item (category, item), or "<none>" when it has no line.
  std::string Text(int nCategory, int nItem) const;
  // What follows " = " in that text ("<none>" as above).
  std::string Value(int nCategory, int nItem) const;
  // Texts of the child lines of a line, in order.
  std::vector<std::string> Children(HTREEITEM hItem) const;
  // Texts of the lines under a category (items and free lines), in order.
  std::vector<std::string> CategoryLines(int nCategory) const;
  std::string LineText(HTREEITEM hItem) const;
  // Every line of the tree, depth first, as "depth text".
  std::vector<std::string> Lines() const;
  // Every line under a category, depth first, each indented by two spaces
  // per level below the category line.
  std::vector<std::string> Tree(int nCategory) const;
  size_t CategoryCount() const { return m_categories.size(); }
  size_t LineCount() const { return m_lines.size(); }

  // Misuse the real tree control would punish: deleting or inserting at a
  // null handle (which names the whole tree).
  int m_nNullDeletes = 0;
  int m_nNullInserts = 0;
  int m_nExpandAll = 0;
  // Redraw off and on calls, and whether redrawing is off now.
  int m_nRedrawOff = 0;
  int m_nRedrawOn = 0;
  bool m_bRedrawOff = false;
  // The text written for the last SetItemDouble, for checks on the value.
  double m_dLastDouble = 0;

 private:
  struct Line {
    std::string text;
    HTREEITEM parent = nullptr;
    std::vector<HTREEITEM> children;
    bool expanded = false;
  };
  struct Category {
    HTREEITEM root = nullptr;
    std::vector<HTREEITEM> items;
    std::vector<std::string> names;
    std::vector<std::string> units;
  };

  Line* Find(HTREEITEM h);
  const Line* Find(HTREEITEM h) const;
  HTREEITEM NewLine(HTREEITEM parent, const std::string& text);
  void Erase(HTREEITEM h);
  const std::vector<HTREEITEM>& Siblings(HTREEITEM h) const;
  void TreeFrom(HTREEITEM h, const std::string& indent, std::vector<std::string>& out) const;

  std::map<HTREEITEM, Line> m_lines;
  std::vector<HTREEITEM> m_topLevel;
  std::vector<Category> m_categories;
  uintptr_t m_nextHandle = 1;
};

// The pane's double text (see PaneDoubleText).
std::string FormatPaneDouble(double value);

// An information pane as the receive code writes it: a tree of numbered
// categories holding numbered items, each shown as name " = " value, plus
// free lines inserted under any line by handle. The frame's panes implement
// it; tests use a recording pane.
#pragma once

#include <win/types.h>

#include "model/WindowDefs.h"

class IInformationPane {
 public:
  virtual ~IInformationPane() = default;

  // Skeleton building (the frame's heading builders).
  virtual void ResetTree() = 0;
  virtual void AddCategory(int nCategory, LPCTSTR lpszName) = 0;
  // Adds (or reuses) item nItem of a category with an empty value.
  virtual void AddItem(int nCategory, int nItem, LPCTSTR lpszName, LPCTSTR lpszUnit) = 0;

  // Value updates of registered items. An empty value shows the name and
  // " = " alone, without the unit.
  virtual void SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) = 0;
  virtual void SetItemInt(int nCategory, int nItem, int nValue) = 0;
  // Seven significant digits.
  virtual void SetItemDouble(int nCategory, int nItem, double dValue) = 0;

  // The category's line for nItem below 0, else the item's line; null when
  // there is none.
  virtual HTREEITEM GetItem(int nCategory, int nItem) = 0;
  virtual HTREEITEM GetNextSibling(HTREEITEM hItem) = 0;
  virtual BOOL DeleteItem(HTREEITEM hItem) = 0;
  // A new last child: name alone when the value is null or empty.
  virtual HTREEITEM InsertChild(HTREEITEM hParent, LPCTSTR lpszName, LPCTSTR lpszValue) = 0;
  virtual HTREEITEM InsertChildInt(HTREEITEM hParent, LPCTSTR lpszName, int nValue) = 0;
  // "0x" and the value's lower-case hexadecimal digits (a negative value
  // shows its 32-bit two's complement).
  virtual HTREEITEM InsertChildHex(HTREEITEM hParent, LPCTSTR lpszName, int nValue) = 0;
  // Seven significant digits, as SetItemDouble writes them.
  virtual HTREEITEM InsertChildDouble(HTREEITEM hParent, LPCTSTR lpszName, double dValue) = 0;
  virtual void ExpandAll() = 0;
  // Writers that change many lines stop the tree's redrawing first; turning
  // it back on repaints the tree without erasing.
  virtual void SetTreeRedraw(BOOL bRedraw) = 0;
};

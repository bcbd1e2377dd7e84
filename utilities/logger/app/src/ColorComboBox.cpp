/*
 * Offers highlight colours in a combo box in which every entry is a pair of text and background
 * colour, painted in those colours. The pairs live in two parallel vectors with the same index as
 * the list entry, so Add extends the list and both vectors together. FillDefaults puts the default
 * pairs first, and pairs met later are appended under the name Custom.
 */
#include "logger/ColorComboBox.h"

#include <win/commdlg.h>

#include "logger/Criterion.h"

void CColorComboBox::FillDefaults() {
  ResetContent();
  m_text.clear();
  m_back.clear();
  for (int i = 0; i < kDefaults; ++i) {
    COLORREF text = 0, back = 0;
    GetDefaultHighlightColors(i, text, back);
    Add("Color " + std::to_string(i + 1), text, back);
  }
}

// The vectors grow only after AddString has succeeded, so a failed add leaves list and vectors
// equally long. Their indexes agree as long as the list appends new entries, as an unsorted one
// does.
int CColorComboBox::Add(const std::string& name, COLORREF text, COLORREF back) {
  int index = AddString(name.c_str());
  if (index < 0) return index;
  m_text.push_back(text);
  m_back.push_back(back);
  return index;
}

int CColorComboBox::FindPair(COLORREF text, COLORREF back) const {
  for (size_t i = 0; i < m_text.size(); ++i)
    if (m_text[i] == text && m_back[i] == back) return static_cast<int>(i);
  return -1;
}

void CColorComboBox::SelectPair(COLORREF text, COLORREF back) {
  int index = FindPair(text, back);
  if (index < 0) index = Add("Custom", text, back);
  SetCurSel(index);
  Invalidate();
}

void CColorComboBox::EnsurePair(COLORREF text, COLORREF back) {
  if (FindPair(text, back) < 0) Add("Custom", text, back);
}

bool CColorComboBox::GetPair(COLORREF& text, COLORREF& back) const {
  int index = GetCurSel();
  if (index < 0 || static_cast<size_t>(index) >= m_text.size()) return false;
  text = m_text[static_cast<size_t>(index)];
  back = m_back[static_cast<size_t>(index)];
  return true;
}

// Changes the colours only; the entry keeps its name. An index that is out of range once resolved
// changes nothing.
bool CColorComboBox::SetPair(int index, COLORREF text, COLORREF back) {
  index = Resolve(index);
  if (index < 0 || static_cast<size_t>(index) >= m_text.size()) return false;
  m_text[static_cast<size_t>(index)] = text;
  m_back[static_cast<size_t>(index)] = back;
  Invalidate();
  return true;
}

bool CColorComboBox::ResetToDefault(int index) {
  index = Resolve(index);
  COLORREF text = 0, back = 0;
  if (index < 0 || index >= kDefaults || !GetDefaultHighlightColors(index, text, back)) return false;
  SetPair(index, text, back);
  SetCurSel(index);
  return true;
}

bool CColorComboBox::IsCustom(int index) const { return Resolve(index) >= kDefaults; }

BOOL CColorComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

void CColorComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC dc = dis->hDC;
  // DrawFocusRect is an XOR: a second call on the same rectangle removes the frame, so gaining and
  // losing the focus need the same call.
  if (dis->itemAction & ODA_FOCUS) {
    ::DrawFocusRect(dc, &dis->rcItem);
    return;
  }
  if (!(dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const int index = static_cast<int>(dis->itemID);
  // An empty combo box asks with item -1, which has no pair to paint.
  if (index < 0 || static_cast<size_t>(index) >= m_text.size()) {
    ::FillRect(dc, &dis->rcItem, ::GetSysColorBrush(COLOR_WINDOW));
    return;
  }
  HBRUSH back = ::CreateSolidBrush(m_back[static_cast<size_t>(index)]);
  ::FillRect(dc, &dis->rcItem, back);
  ::DeleteObject(back);
  CString name;
  GetLBText(index, name);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_text[static_cast<size_t>(index)]);
  ::TextOut(dc, dis->rcItem.left, dis->rcItem.top, name, name.GetLength());
}

// The colour passed in is the dialog's starting choice and stays untouched on cancel.
bool ChooseColorFor(CWnd* owner, COLORREF& color) {
  CColorDialog dlg(color, CC_FULLOPEN, owner);
  if (dlg.DoModal() != IDOK) return false;
  color = dlg.GetColor();
  return true;
}

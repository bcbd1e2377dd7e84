// CColorComboBox: an owner-drawn drop-down list of colour pairs (text and
// back colour); each entry shows its name in its own colours. The fifteen
// defaults are the highlights' default pairs; pairs added later are "Custom".
#pragma once

#include <mfc.h>

#include <string>
#include <vector>

class CColorComboBox : public CComboBox {
 public:
  static constexpr int kDefaults = 15;

  void FillDefaults();
  int Add(const std::string& name, COLORREF text, COLORREF back);
  // Selects the first entry with both colours, adding a "Custom" one first
  // when none has them.
  void SelectPair(COLORREF text, COLORREF back);
  bool GetPair(COLORREF& text, COLORREF& back) const;
  // index -1: the selected entry.
  bool SetPair(int index, COLORREF text, COLORREF back);
  bool ResetToDefault(int index);
  bool IsCustom(int index) const;
  void EnsurePair(COLORREF text, COLORREF back);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int FindPair(COLORREF text, COLORREF back) const;
  int Resolve(int index) const { return index < 0 ? GetCurSel() : index; }

  std::vector<COLORREF> m_text;
  std::vector<COLORREF> m_back;
};

// The standard colour dialog, fully open, starting from the colour; true and
// the new colour on OK.
bool ChooseColorFor(CWnd* owner, COLORREF& color);

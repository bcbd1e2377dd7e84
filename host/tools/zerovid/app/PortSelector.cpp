#include "app/PortSelector.h"

IMPLEMENT_SERIAL(CPortComboButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)

namespace {
constexpr int kComboId = 0;  // the toolbar knows the control by its window
constexpr int kDropHeight = 300;
}  // namespace

CPortComboButton::CPortComboButton() = default;

CPortComboButton::CPortComboButton(UINT nID, int iImage) : CKitToolbarButton(nID, iImage) {}

CPortComboButton::~CPortComboButton() {
  if (m_combo.GetSafeHwnd()) m_combo.DestroyWindow();
}

void CPortComboButton::SetItems(std::vector<std::pair<std::string, int>> items) {
  m_items = std::move(items);
  m_nSelected = -1;
  FillCombo();
}

void CPortComboButton::FillCombo() {
  if (!m_combo.GetSafeHwnd()) return;
  m_combo.ResetContent();
  for (const auto& item : m_items) m_combo.AddString(item.first.c_str());
  m_combo.SetCurSel(m_nSelected);
}

std::string CPortComboButton::GetSelectedText() {
  const int index = GetSelectedIndex();
  if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
  return m_items[static_cast<size_t>(index)].first;
}

int CPortComboButton::GetSelectedIndex() {
  if (m_combo.GetSafeHwnd()) m_nSelected = m_combo.GetCurSel();
  return m_nSelected;
}

LONG_PTR CPortComboButton::GetItemData(int index) {
  if (index < 0) index = GetSelectedIndex();
  if (index < 0 || index >= static_cast<int>(m_items.size())) return 0;
  return m_items[static_cast<size_t>(index)].second;
}

void CPortComboButton::SelectItemByData(LONG_PTR data) {
  m_nSelected = -1;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].second == data) {
      m_nSelected = static_cast<int>(i);
      break;
    }
  }
  if (m_combo.GetSafeHwnd()) m_combo.SetCurSel(m_nSelected);
}

void CPortComboButton::CopyFrom(const CKitToolbarButton& src) {
  CKitToolbarButton::CopyFrom(src);
  if (const auto* other = DYNAMIC_DOWNCAST(CPortComboButton, const_cast<CKitToolbarButton*>(&src))) {
    m_items = other->m_items;
    m_nSelected = other->m_nSelected;
  }
}

SIZE CPortComboButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  if (!bHorz) return CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  int height = sizeDefault.cy;
  if (m_combo.GetSafeHwnd()) {
    CRect r;
    m_combo.GetWindowRect(r);
    height = std::max(height, static_cast<int>(r.Height()));
  }
  return CSize(kDefaultWidth, height);
}

void CPortComboButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  if (m_combo.GetSafeHwnd()) m_combo.DestroyWindow();
  if (pWndParent == nullptr || !pWndParent->GetSafeHwnd()) return;
  const CRect rect(m_rect.left, m_rect.top, m_rect.left + kDefaultWidth, m_rect.top + kDropHeight);
  if (!m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, pWndParent, m_nID)) return;
  (void)kComboId;
  m_combo.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  FillCombo();
}

void CPortComboButton::OnMove() {
  if (!m_combo.GetSafeHwnd()) return;
  CRect r;
  m_combo.GetWindowRect(r);
  const int top = m_rect.top + std::max(0, (static_cast<int>(m_rect.Height()) - static_cast<int>(r.Height())) / 2);
  m_combo.SetWindowPos(nullptr, m_rect.left, top, m_rect.Width(), kDropHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPortComboButton::OnShow(BOOL bShow) {
  if (m_combo.GetSafeHwnd()) m_combo.ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CPortComboButton::OnDraw(CDC* /*pDC*/, const CRect& /*rect*/, CKitToolBarImages* /*pImages*/, BOOL /*bHorz*/,
                              BOOL /*bCustomizeMode*/, BOOL /*bHighlight*/, BOOL /*bDrawBorder*/,
                              BOOL /*bGrayDisabledButtons*/) {
  // The drop-down list draws itself.
}

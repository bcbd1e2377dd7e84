// The Commands page of the customization sheet and its command list, from
// which commands are dragged onto toolbars.
#include <win/assert.h>

#include "kitcommandmanager.h"
#include "kitcustomizepage.h"
#include "kitlocalres.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomize.h"
#include "kitvisualmanager.h"

namespace {
// Shows the commands of a chosen category and starts an OLE drag for the one pressed. The sheet
// fills the category list, and each category's item data points to its list of buttons. Choosing a
// category puts those same button pointers into the command list as item data, so drawing,
// dragging and the description all work on shared objects that this code never deletes. Whatever
// changes a button for one of these steps must therefore put it back.
constexpr int kIdCategories = 16601;
constexpr int kIdCommands = 16602;
constexpr int kIdDescription = 16603;
constexpr UINT kPopupId = static_cast<UINT>(-1);
constexpr UINT kDragCursor = 16133;
}  // namespace

// ---- the command list ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CButtonsTextList, CListBox)
  ON_WM_LBUTTONDOWN()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CButtonsTextList::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // Six pixels more than the menu image each way: a 16 by 15 image gives 22 by 21.
  m_sizeButton = CKitToolBar::GetMenuImageSize() + CSize(6, 6);
}

void CButtonsTextList::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  // Only raises the height: with a button height of 21, an item of 16 becomes 21 and one of 30
  // stays.
  if (lpMIS != nullptr && lpMIS->itemHeight < static_cast<UINT>(m_sizeButton.cy))
    lpMIS->itemHeight = static_cast<UINT>(m_sizeButton.cy);
}

void CButtonsTextList::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  // An empty list box sends an item id of -1 when only its focus is to be drawn.
  if (lpDIS == nullptr || static_cast<int>(lpDIS->itemID) < 0) return;
  auto* button = reinterpret_cast<CKitToolbarButton*>(lpDIS->itemData);
  if (button == nullptr) return;
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  const CRect rect = lpDIS->rcItem;
  // The button draws the entry's text: the plain or the qualified name,
  // as the page chose it.
  const CString text = button->m_strText;
  const CString listText = button->m_strListText;
  CString entry;
  GetText(static_cast<int>(lpDIS->itemID), entry);
  // The button is borrowed for one draw under the entry's text. Both strings must be restored
  // before returning, since filling the list and dragging read them from the same button.
  button->m_strText = entry;
  button->m_strListText.Empty();
  CKitVisualManager::GetInstance()->OnFillCommandsListBackground(dc, rect, FALSE);
  // The selection shows only while the list has the focus.
  const BOOL selected = (lpDIS->itemState & ODS_SELECTED) && (lpDIS->itemState & ODS_FOCUS);
  button->DrawOnCustomizeList(dc, rect, selected);
  button->m_strText = text;
  button->m_strListText = listText;
}

BOOL CButtonsTextList::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  CKitVisualManager::GetInstance()->OnFillCommandsListBackground(pDC, client, FALSE);
  return TRUE;
}

void CButtonsTextList::OnLButtonDown(UINT nFlags, CPoint point) {
  // The base handler runs first, so the press has already moved the selection when it is read
  // below.
  CListBox::OnLButtonDown(nFlags, point);
  const int selection = GetCurSel();
  if (selection < 0) return;
  CRect item;
  GetItemRect(selection, item);
  // A press below the last item leaves the old selection in place; without this test it would drag
  // that command.
  if (!item.PtInRect(point)) return;
  // The list's own tracking ends here: the drag takes the mouse.
  SendMessage(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
  auto* button = static_cast<CKitToolbarButton*>(GetItemDataPtr(selection));
  if (button == nullptr || button == reinterpret_cast<CKitToolbarButton*>(-1)) return;
  COleDataSource data;
  // The flag is set only around PrepareDrag, and cleared before the result is tested so that a
  // refused drag does not leave it on.
  button->m_bFromCommandList = TRUE;
  const BOOL prepared = button->PrepareDrag(data);
  button->m_bFromCommandList = FALSE;
  if (!prepared) return;
  {
    CKitLocalResource scope;
    if (HCURSOR cursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kDragCursor))) ::SetCursor(cursor);
  }
  CKitToolbarDropSource* source = CKitToolBar::GetDropSource();
  // The toolbars hand out this drop source, so the state of an earlier drag is reset before each
  // new one.
  source->m_bDragStarted = FALSE;
  source->m_bEscapePressed = FALSE;
  source->m_bDeleteOnDrop = TRUE;
  // DoDragDrop expects its start rectangle in screen coordinates; the drag proper begins when the
  // mouse leaves the item.
  ClientToScreen(item);
  data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, item, source);
}

// ---- the page ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CKitCustomizePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CKitCustomizePage, CPropertyPage)
  ON_LBN_SELCHANGE(kIdCategories, OnSelchangeCategory)
  ON_LBN_SELCHANGE(kIdCommands, OnSelchangeCommands)
END_MESSAGE_MAP()

CKitCustomizePage::CKitCustomizePage() : CPropertyPage(IDD) {}

CKitCustomizePage::~CKitCustomizePage() = default;

void CKitCustomizePage::SetUserCategory(LPCTSTR lpszCategory) {
  NV_ASSERT(lpszCategory != nullptr, "a category name");
  if (lpszCategory != nullptr) m_strUserCategory = lpszCategory;
}

void CKitCustomizePage::SetAllCommandsCategory(LPCTSTR lpszCategory) {
  NV_ASSERT(lpszCategory != nullptr, "a category name");
  // OnSelchangeCategory compares this name with the category's text, case included, so it must
  // match the list entry exactly.
  if (lpszCategory != nullptr) m_strAllCommandsCategory = lpszCategory;
}

void CKitCustomizePage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdCategories, m_wndCategories);
  DDX_Control(pDX, kIdCommands, m_wndCommands);
  DDX_Text(pDX, kIdDescription, m_strDescription);
}

BOOL CKitCustomizePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  NV_ASSERT(sheet != nullptr, "the page lives on the customization sheet");
  if (sheet != nullptr) sheet->FillCategoryList(m_wndCategories, TRUE);
  // SetCurSel sends no selection notification, so the handler is called by hand to fill the
  // command list.
  m_wndCategories.SetCurSel(0);
  OnSelchangeCategory();
  return TRUE;
}

void CKitCustomizePage::OnSelchangeCategory() {
  UpdateData();
  const int selection = m_wndCategories.GetCurSel();
  if (selection < 0) return;
  auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  BeginWaitCursor();
  m_wndCommands.SetRedraw(FALSE);
  m_wndCommands.ResetContent();
  CString category;
  m_wndCategories.GetText(selection, category);
  const BOOL allCommands = category == m_strAllCommandsCategory;
  // The old commands are gone from the list, so the selected button and its description are
  // cleared too.
  SelectButton(nullptr);

  auto* buttons = static_cast<CObList*>(m_wndCategories.GetItemDataPtr(selection));
  // A category without a button list, or a failed lookup (-1), leaves the command list empty.
  if (buttons != nullptr && buttons != reinterpret_cast<CObList*>(-1)) {
    CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
    for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
      auto* button = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
      // Marks a button whose command has no image in the command manager; popups, which share one
      // id, are left out.
      button->m_bUserImage = button->m_nID != kPopupId && manager->GetCmdImageOf(button->m_nID, FALSE) < 0;
      CString text = button->m_strText;
      // The list text replaces the plain name under "All Commands", and elsewhere only where the
      // name occurs more than once in the category.
      if (!button->m_strListText.IsEmpty() &&
          (allCommands || (sheet != nullptr && CKitToolbarCustomize::CountSameName(text, *buttons) > 1)))
        text = button->m_strListText;
      int at = -1;
      if (allCommands) {
        // "All Commands" is kept in byte order.
        for (int i = 0; i < m_wndCommands.GetCount() && at < 0; ++i) {
          CString other;
          m_wndCommands.GetText(i, other);
          // Stops at the first greater entry: "Cut" added to "Copy", "Paste" gets index 1. Equal
          // texts stay in order of arrival.
          if (other.Compare(text) > 0) at = i;
        }
      }
      const int index = at < 0 ? m_wndCommands.AddString(text) : m_wndCommands.InsertString(at, text);
      if (index >= 0) m_wndCommands.SetItemDataPtr(index, button);
    }
  }
  m_wndCommands.SetRedraw(TRUE);
  m_wndCommands.Invalidate();
  EndWaitCursor();
}

void CKitCustomizePage::OnSelchangeCommands() {
  const int selection = m_wndCommands.GetCurSel();
  SelectButton(selection < 0 ? nullptr : static_cast<CKitToolbarButton*>(m_wndCommands.GetItemDataPtr(selection)));
}

void CKitCustomizePage::SelectButton(CKitToolbarButton* pButton) {
  m_strDescription.Empty();
  if (pButton != nullptr) {
    // A button with id 0 has no command message to look up, so its own text serves as the
    // description.
    if (pButton->m_nID == 0) {
      m_strDescription = pButton->m_strText;
    } else {
      auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
      CFrameWnd* frame = sheet != nullptr ? sheet->GetParentFrame() : nullptr;
      if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->GetMessageString(pButton->m_nID, m_strDescription);
    }
  }
  m_pSelButton = pButton;
  // Writes the new description to the dialog through DoDataExchange.
  UpdateData(FALSE);
}

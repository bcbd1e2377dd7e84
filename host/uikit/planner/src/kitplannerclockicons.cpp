// In-place editing of an appointment's text, and the clock icons.
#include "kitappointment.h"
#include "kitlocalres.h"
#include "kitplanner.h"

IMPLEMENT_DYNAMIC(CKitAppointmentEdit, CEdit)
IMPLEMENT_DYNCREATE(CKitPlannerClockIcons, CObject)

// ----------------------------------------------------------------- editor

BEGIN_MESSAGE_MAP(CKitAppointmentEdit, CEdit)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, OnKillFocus)
END_MESSAGE_MAP()

BOOL CKitAppointmentEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= 0x0109 && m_pAppointment != nullptr) {
    if (pMsg->wParam == VK_RETURN) {
      // EndEdit deletes this editor, so nothing may touch a member after the call. TRUE keeps the
      // key from the control, which would take it as input.
      m_pAppointment->EndEdit(FALSE);
      return TRUE;
    }
    if (pMsg->wParam == VK_ESCAPE) {
      m_pAppointment->EndEdit(TRUE);
      return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// Losing the focus commits the text like the Enter key. EndEdit returns at once if the appointment
// has no editor at that moment, which covers the focus changes during creation and teardown.
void CKitAppointmentEdit::OnKillFocus() {
  if (m_pAppointment != nullptr) m_pAppointment->EndEdit(FALSE);
}

CKitAppointmentEdit* CKitAppointment::CreateEdit(CWnd* pParent) {
  // An appointment has at most one editor.
  if (m_pEditor != nullptr || pParent == nullptr || pParent->GetSafeHwnd() == nullptr) return nullptr;
  DWORD dwStyle = ES_AUTOHSCROLL;
  if (auto* pPlanner = dynamic_cast<CKitPlannerManagerCtrl*>(pParent)) {
    CKitPlannerView* pView = pPlanner->GetCurrentView();
    // A rectangle taller than one row has room for several lines, so the text wraps there;
    // otherwise it scrolls sideways.
    if (pView != nullptr && pView->GetRowHeight() < m_rectEdit.Height()) dwStyle = ES_MULTILINE | ES_AUTOVSCROLL;
  }
  auto* pEdit = new CKitAppointmentEdit(this);
  // The planner's clipboard methods find an open editor by EDIT_ID and forward to it, so the id
  // must stay the same in both places.
  if (!pEdit->Create(WS_CHILD | WS_VISIBLE | dwStyle, m_rectEdit, pParent, CKitPlannerManagerCtrl::EDIT_ID)) {
    delete pEdit;
    return nullptr;
  }
  pEdit->SetFont(pParent->GetFont(), FALSE);
  pEdit->SetFocus();
  return pEdit;
}

BOOL CKitAppointment::BeginEdit(CWnd* pParent) {
  if (pParent == nullptr || !m_bSelected || m_pEditor != nullptr) return FALSE;
  // The editor is stored before it takes the focus matters: a focus change
  // while it is created must find it.
  CKitAppointmentEdit* pEdit = CreateEdit(pParent);
  if (pEdit == nullptr) return FALSE;
  m_pEditor = pEdit;
  m_pEditor->SetWindowText(m_strDescription);
  // Selects the whole text, so typing replaces it.
  m_pEditor->SetSel(0, -1);
  return TRUE;
}

// Ends the editing in a fixed order: read the text, store it, destroy the editor, then tell the
// planner. A cancel or an unchanged text skips the storing and the update.
BOOL CKitAppointment::EndEdit(BOOL bCancel) {
  if (m_pEditor == nullptr) return FALSE;
  // Committing may lose the focus and come back here: the editor is taken
  // off the appointment first.
  CKitAppointmentEdit* pEdit = m_pEditor;
  CString strText;
  pEdit->GetWindowText(strText);
  // Fetched while the window still exists; it is needed after the editor is gone.
  CWnd* pParent = pEdit->GetParent();
  m_pEditor = nullptr;
  const COleDateTime dtStart = m_dtStart;
  BOOL bChanged = !bCancel && strText != m_strDescription;
  if (bChanged) {
    m_strDescription = strText;
    SetChangedOccurrence();
  }
  // Put back just for DestroyEdit, which does nothing while the pointer is null.
  m_pEditor = pEdit;
  DestroyEdit();
  if (bChanged)
    if (auto* pPlanner = dynamic_cast<CKitPlannerManagerCtrl*>(pParent))
      pPlanner->UpdateAppointment(this, dtStart, FALSE, FALSE);
  // From here on only the parent is used, no longer the appointment.
  if (pParent != nullptr && pParent->GetSafeHwnd() != nullptr) {
    pParent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pParent->SetFocus();
  }
  return TRUE;
}

void CKitAppointment::DestroyEdit() {
  if (m_pEditor == nullptr) return;
  CKitAppointmentEdit* pEdit = m_pEditor;
  // Cleared before the window goes: destroying a focused editor sends a kill-focus, which runs
  // into EndEdit and would otherwise delete the editor a second time.
  m_pEditor = nullptr;
  if (pEdit->GetSafeHwnd() != nullptr) pEdit->DestroyWindow();
  delete pEdit;
}

// ------------------------------------------------------------ clock icons

BOOL CKitPlannerClockIcons::Initialize() {
  // Loads on first use. A failure leaves the flag unset, so the next call tries again.
  if (m_bInitialized) return TRUE;
  CKitLocalResource scope;
  CBitmap bmpFaces, bmpHands;
  if (!bmpFaces.LoadBitmap(FACE_BITMAP)) return FALSE;
  BITMAP bm = {};
  bmpFaces.GetBitmap(&bm);
  // The face strip holds 48 pictures, two for each of 24 hours, and the hand strip 24. A face
  // strip 768 pixels wide gives icons of 16, and the hand strip must then be 384 wide and equally
  // high.
  const CSize size(bm.bmWidth / 48, bm.bmHeight);
  if (size.cx <= 0 || size.cy <= 0) return FALSE;
  if (!bmpHands.LoadBitmap(HAND_BITMAP)) return FALSE;
  BITMAP bmHands = {};
  bmpHands.GetBitmap(&bmHands);
  if (bmHands.bmWidth / 24 != size.cx || bmHands.bmHeight != size.cy) return FALSE;

  CWindowDC dcScreen(nullptr);
  CDC dcMem, dcFaces, dcHands;
  CBitmap bmpAll;
  if (!dcMem.CreateCompatibleDC(&dcScreen) || !dcFaces.CreateCompatibleDC(&dcScreen) ||
      !dcHands.CreateCompatibleDC(&dcScreen) ||
      !bmpAll.CreateCompatibleBitmap(&dcScreen, size.cx * ICON_COUNT, size.cy))
    return FALSE;
  CBitmap* pOld = dcMem.SelectObject(&bmpAll);
  CBitmap* pOldFaces = dcFaces.SelectObject(&bmpFaces);
  CBitmap* pOldHands = dcHands.SelectObject(&bmpHands);
  // Monochrome pictures come out black on white with the default colours.
  dcMem.SetTextColor(RGB(0, 0, 0));
  dcMem.SetBkColor(RGB(255, 255, 255));
  for (int i = 0; i < 24; ++i) {
    const BOOL bPM = i > 11;
    for (int j = 0; j < 12; ++j) {
      const int x = (12 * i + j) * size.cx;
      // Each hour changes to its second face from j = 5 on. For i = 13 and j = 6 the icon is cell
      // 162, made of face 27 and hand 18, joined with OR.
      const int nFace = 2 * i + (j > 4 ? 1 : 0);
      dcMem.BitBlt(x, 0, size.cx, size.cy, &dcFaces, nFace * size.cx, 0, SRCCOPY);
      // Light morning faces take dark hands (AND); dark afternoon faces
      // take light ones (OR).
      const int nHand = j + (bPM ? 12 : 0);
      dcMem.BitBlt(x, 0, size.cx, size.cy, &dcHands, nHand * size.cx, 0, bPM ? SRCPAINT : SRCAND);
    }
  }
  dcHands.SelectObject(pOldHands);
  dcFaces.SelectObject(pOldFaces);
  // The finished strip must not be selected in a device context when it is added to the image
  // list.
  dcMem.SelectObject(pOld);
  m_ImageList.DeleteImageList();
  if (!m_ImageList.Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, ICON_COUNT, 0)) return FALSE;
  // White becomes the transparent colour.
  m_ImageList.Add(&bmpAll, RGB(255, 255, 255));
  m_Size = size;
  m_bInitialized = TRUE;
  return TRUE;
}

void CKitPlannerClockIcons::DrawIcon(CDC* pDC, const CPoint& pt, int nHour, int nMin) {
  if (!Initialize() || pDC == nullptr) return;
  const int nIndex = IconIndex(nHour, nMin);
  // An index outside the list draws nothing.
  if (nIndex >= 0 && nIndex < m_ImageList.GetImageCount()) m_ImageList.Draw(pDC, nIndex, pt, ILD_NORMAL);
}

void CKitPlannerClockIcons::DrawIcon(CDC* pDC, const CPoint& pt, const COleDateTime& time) {
  Initialize();
  // Checks the list itself in place of the result of Initialize, and asks for the time only when
  // there is something to draw with.
  if (m_ImageList.GetSafeHandle() != nullptr && pDC != nullptr && pDC->GetSafeHdc() != nullptr)
    DrawIcon(pDC, pt, time.GetHour(), time.GetMinute());
}

CSize CKitPlannerClockIcons::GetIconSize() {
  Initialize();
  return m_Size;
}

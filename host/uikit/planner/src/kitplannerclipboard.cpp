// The planner's data format on the clipboard and in drags: writing and
// re-based reading, copy, cut and paste, the control's own drags, drops on
// the control and on an attached calendar, and the drop target and source.
#include <cmath>

#include "kitappointment.h"
#include "kitappointmentstorage.h"
#include "kitcalendarbar.h"
#include "kitlocalres.h"
#include "kitplanner.h"
#include "kitstartup.h"

using kitplanner::IsZeroDate;

namespace {
enum { IDS_CLIPBOARD_FAILED = 16008 };
bool IsDayType(int nType) { return nType == 0 || nType == 1; }
// AddDropped turns such an appointment into a timed one when it lands outside the all-day band,
// and a timed one into an all-day one when it lands inside.
bool IsLong(const CKitAppointment* p) { return p->IsAllDay() || p->IsMultiDay(); }
// The result is never negative, because MoveAppointments takes the direction as a separate flag.
COleDateTimeSpan Distance(const COleDateTime& a, const COleDateTime& b) { return a < b ? b - a : a - b; }
// Frees the appointments along with the array slots, so it suits only arrays that own what they
// hold, such as one filled by SerializeFrom. The pointers of the selection must not go through it.
void DeleteAll(CKitPlannerManagerCtrl::AppArray& ar) {
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) delete ar[i];
  ar.RemoveAll();
}
}  // namespace

// ------------------------------------------------------------ the format

BOOL CKitPlannerManagerCtrl::SerializeTo(CArchive& archive, AppArray& ar) {
  // The count leads the stream and SerializeFrom reads exactly that many objects, so this filter
  // and the one in the write loop must stay the same. Of three entries with one that refuses
  // CanCopy, the stream gets the number 2 and two objects.
  DWORD dwCount = 0;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i)
    if (ar[i] != nullptr && ar[i]->CanCopy()) ++dwCount;
  // Nothing has been written yet, so this FALSE leaves the archive untouched.
  if (dwCount == 0) return FALSE;
  try {
    archive << dwCount;
    for (INT_PTR i = 0; i < ar.GetSize(); ++i)
      if (ar[i] != nullptr && ar[i]->CanCopy()) archive.WriteObject(ar[i]);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CKitPlannerManagerCtrl::SerializeTo(CFile& file, AppArray& ar) {
  if (ar.GetSize() == 0) return FALSE;
  BOOL bResult = FALSE;
  try {
    CArchive archive(&file, CArchive::store, 4096);
    bResult = SerializeTo(archive, ar);
    // Closing flushes the last buffered bytes and can fail like any write; inside the try that
    // failure still comes back as FALSE.
    archive.Close();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return bResult;
}

// On TRUE the caller owns the appointments in ar and must hand on or delete each one; on FALSE ar
// is empty. A date other than zero shifts the whole group by one span, so the gaps between the
// appointments stay as they were.
BOOL CKitPlannerManagerCtrl::SerializeFrom(CArchive& archive, AppArray& ar, int nType, const COleDateTime& date) {
  // Old pointers are dropped without being deleted, so the array must not own anything when it
  // comes in.
  ar.RemoveAll();
  try {
    DWORD dwCount = 0;
    archive >> dwCount;
    if (dwCount == 0) return FALSE;
    for (DWORD i = 0; i < dwCount; ++i) {
      // Every appointment is new in the stream: a back-reference would hand
      // the same object over twice.
      CObject* pObj = archive.ReadNewObject(RUNTIME_CLASS(CKitAppointment));
      // A null entry counts as a damaged stream: the throw lands in the catch below, which frees
      // the appointments read so far.
      if (pObj == nullptr) AfxThrowArchiveException(CArchiveException::badIndex);
      ar.Add(static_cast<CKitAppointment*>(pObj));
    }
  } catch (CException* e) {
    e->Delete();
    DeleteAll(ar);
    return FALSE;
  }
  if (!IsZeroDate(date) && ar.GetSize() > 0) {
    // The objects arrive in the order they were written, not by time, so the earliest start has to
    // be searched for.
    COleDateTime e = ar[0]->GetStart();
    for (INT_PTR i = 1; i < ar.GetSize(); ++i)
      if (ar[i]->GetStart() < e) e = ar[i]->GetStart();
    const BOOL bForward = e < date;
    // In the day types the anchor is cut to the full hour and the minutes survive: an earliest
    // start of 10:30 on the 5th, read for 14:00 on the 8th, counts from 10:00, moves by 3 days 4
    // hours and lands on 14:30. The other types count from DayOf(e).
    e = IsDayType(nType) ? COleDateTime(e.GetYear(), e.GetMonth(), e.GetDay(), e.GetHour(), 0, 0)
                         : CKitPlannerView::DayOf(e);
    // The span can be negative and still comes out right. With an earliest start of 10:30 and a
    // date of 10:15 that day, bForward is FALSE and the span is 10:00 less 10:15; subtracting
    // minus 15 minutes gives 10:45.
    MoveAppointments(ar, bForward ? date - e : e - date, bForward);
  }
  return ar.GetSize() > 0;
}

BOOL CKitPlannerManagerCtrl::SerializeFrom(CFile& file, AppArray& ar, int nType, const COleDateTime& date) {
  ar.RemoveAll();
  BOOL bResult = FALSE;
  try {
    CArchive archive(&file, CArchive::load, 4096);
    bResult = SerializeFrom(archive, ar, nType, date);
    archive.Close();
  } catch (CException* e) {
    e->Delete();
    // The inner call clears up after its own errors. This covers the archive itself, for example a
    // failure on closing, when ar already holds appointments.
    DeleteAll(ar);
    return FALSE;
  }
  return bResult;
}

// Start and finish move by the same span, which keeps each length. An invalid span moves nothing,
// so no invalid date reaches an appointment.
void CKitPlannerManagerCtrl::MoveAppointments(AppArray& ar, const COleDateTimeSpan& span, BOOL bForward) {
  if (ar.GetSize() == 0 || span.GetStatus() != COleDateTimeSpan::valid) return;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    CKitAppointment* p = ar[i];
    if (p == nullptr) continue;
    if (bForward)
      p->SetInterval(p->GetStart() + span, p->GetFinish() + span);
    else
      p->SetInterval(p->GetStart() - span, p->GetFinish() - span);
  }
}

BOOL CKitPlannerManagerCtrl::HasAppointmentData(COleDataObject* pDataObject) {
  return pDataObject != nullptr && s_nClipboardFormat != 0 &&
         pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(s_nClipboardFormat));
}

BOOL CKitPlannerManagerCtrl::SerializeSelectionTo(CFile& file) {
  AppArray ar;
  // The array only borrows these pointers; they still belong to the planner and must not be freed
  // here.
  for (POSITION pos = m_lsSelectedApps.GetHeadPosition(); pos != nullptr;) ar.Add(m_lsSelectedApps.GetNext(pos));
  return SerializeTo(file, ar);
}

void CKitPlannerManagerCtrl::ClipboardFailed() {
  CString strMessage;
  {
    // The inner block ends the resource scope before the message box starts its own message loop.
    CKitLocalResource scope;
    strMessage.LoadString(IDS_CLIPBOARD_FAILED);
  }
  AfxMessageBox(strMessage, MB_OK);
}

// -------------------------------------------------------------- clipboard

BOOL CKitPlannerManagerCtrl::CanPaste() const {
  if (m_bReadOnly) return FALSE;
  // While the in-place editor is open Paste forwards to it, so the question becomes whether there
  // is text to paste.
  if (GetSafeHwnd() != nullptr && ::GetDlgItem(GetSafeHwnd(), EDIT_ID) != nullptr)
    return ::IsClipboardFormatAvailable(CF_TEXT);
  return s_nClipboardFormat != 0 && ::IsClipboardFormatAvailable(s_nClipboardFormat);
}

// TRUE means that the appointment format is on the clipboard. A copy made by the in-place editor
// returns FALSE, since no appointment was copied; the plain text is an extra whose failure does
// not change the result.
BOOL CKitPlannerManagerCtrl::Copy() {
  if (HWND hEdit = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), EDIT_ID) : nullptr) {
    ::SendMessage(hEdit, WM_COPY, 0, 0);
    return FALSE;
  }
  if (!CanCopy()) return FALSE;
  CWnd* pMain = AfxGetMainWnd();
  // EmptyClipboard makes the window named here the clipboard owner, and setting data after it
  // needs an owner that is not null. From here on every way out has to close the clipboard again.
  if (!::OpenClipboard(pMain != nullptr ? pMain->GetSafeHwnd() : GetSafeHwnd())) return FALSE;
  if (!::EmptyClipboard()) {
    ::CloseClipboard();
    return FALSE;
  }
  BOOL bResult = FALSE;
  try {
    CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE, 4096);
    if (SerializeSelectionTo(file)) {
      CString strText;
      for (POSITION pos = m_lsSelectedApps.GetHeadPosition(); pos != nullptr;) {
        CKitAppointment* p = m_lsSelectedApps.GetNext(pos);
        // The same test as in SerializeTo, so the text describes just the appointments that went
        // into the stream.
        if (!p->CanCopy()) continue;
        const CString str = p->GetClipboardText();
        if (str.IsEmpty()) continue;
        if (!strText.IsEmpty()) strText += "\r\n";
        strText += str;
      }
      // Detach takes the memory away from the file, whose destructor would free it otherwise. Once
      // SetClipboardData succeeds the block belongs to the system and must not be touched or
      // freed.
      HGLOBAL hData = file.Detach();
      bResult = hData != nullptr && ::SetClipboardData(s_nClipboardFormat, hData) != nullptr;
      // Only formats that carry data are offered: readers of an announced
      // format with nothing behind it get nothing.
      if (bResult && !strText.IsEmpty()) {
        // One more for the closing zero that CF_TEXT data ends with.
        const SIZE_T n = static_cast<SIZE_T>(strText.GetLength()) + 1;
        if (HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n)) {
          if (void* p = ::GlobalLock(hText)) {
            memcpy(p, strText.GetString(), n);
            ::GlobalUnlock(hText);
            // Ownership passes to the system only on success, so the block is freed here just when
            // the call fails.
            if (::SetClipboardData(CF_TEXT, hText) == nullptr) ::GlobalFree(hText);
          } else {
            ::GlobalFree(hText);
          }
        }
      }
    }
  } catch (CException* e) {
    e->Delete();
    bResult = FALSE;
    ::CloseClipboard();
    // The clipboard is closed before the message appears; otherwise it would stay locked for other
    // programs until the user answers.
    ClipboardFailed();
    return FALSE;
  }
  ::CloseClipboard();
  return bResult;
}

BOOL CKitPlannerManagerCtrl::Cut() {
  if (HWND hEdit = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), EDIT_ID) : nullptr) {
    ::SendMessage(hEdit, WM_CUT, 0, 0);
    return FALSE;
  }
  // The originals go only after Copy has reported success, so a failed copy loses nothing.
  if (!CanCut() || !Copy()) return FALSE;
  RemoveSelectedAppointmentsQuietly(TRUE, TRUE);
  return TRUE;
}

// A zero date stands for the start of the current selection. Data that cannot be read gives a
// silent FALSE, because SerializeFrom catches its own exceptions; the message is for an exception
// thrown in the steps after it.
BOOL CKitPlannerManagerCtrl::Paste(const COleDateTime& date) {
  if (HWND hEdit = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), EDIT_ID) : nullptr) {
    ::SendMessage(hEdit, WM_PASTE, 0, 0);
    return FALSE;
  }
  if (!CanPaste()) return FALSE;
  CWnd* pMain = AfxGetMainWnd();
  if (!::OpenClipboard(pMain != nullptr ? pMain->GetSafeHwnd() : GetSafeHwnd())) return FALSE;
  BOOL bResult = FALSE;
  HGLOBAL hData = ::GetClipboardData(s_nClipboardFormat);
  // The handle stays the property of the clipboard: it is locked for reading, unlocked before the
  // clipboard closes, and never freed here.
  void* pData = hData != nullptr ? ::GlobalLock(hData) : nullptr;
  if (pData != nullptr) {
    try {
      // The file reads straight from the locked block without copying or owning it, so it must be
      // gone before the unlock. The block may be larger than the data; the leading count decides
      // where reading ends.
      CMemFile file(static_cast<BYTE*>(pData), static_cast<UINT>(::GlobalSize(hData)));
      bResult = PasteFromFile(file, IsZeroDate(date) ? GetSelectionStart() : date);
    } catch (CException* e) {
      e->Delete();
      bResult = FALSE;
      ::GlobalUnlock(hData);
      ::CloseClipboard();
      ClipboardFailed();
      return FALSE;
    }
    ::GlobalUnlock(hData);
    if (bResult) UpdateCalendarMarks(nullptr);
  }
  ::CloseClipboard();
  return bResult;
}

// Takes over each appointment read: it goes to AddAppointment or is deleted when refused. TRUE
// says that the data could be read, even if no appointment was accepted.
BOOL CKitPlannerManagerCtrl::PasteFromFile(CFile& file, const COleDateTime& date) {
  AppArray ar;
  if (!SerializeFrom(file, ar, m_Type, date)) return FALSE;
  BOOL bFull = FALSE;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    CKitAppointment* p = ar[i];
    // A pasted occurrence is cut loose from its series and becomes an appointment of its own.
    if (p->IsRecurrenceClone()) p->RemoveRecurrence();
    // Asked before the add, since p may no longer exist afterwards. One appointment that needs the
    // full layout is enough for the whole paste.
    if (!bFull) bFull = NeedsFullLayout(p);
    if (!AddAppointment(p, FALSE, FALSE)) delete p;
  }
  if (!m_bDragDrop) {
    ClearAppointmentSelection(FALSE);
    QueryAppointments();
    RelayoutAndRedraw(bFull);
  }
  return TRUE;
}

// ---------------------------------------------------------------- dragging

void CKitPlannerManagerCtrl::StartDragDrop() {
  // Runs the whole drag: the selection is written first, DoDragDrop blocks until the drop or
  // cancel, and the originals are removed afterwards if they went elsewhere. A second drag cannot
  // start inside the first.
  if (m_bDragDrop) return;
  CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE, 4096);
  BOOL bData = FALSE;
  try {
    bData = SerializeSelectionTo(file);
  } catch (CException* e) {
    e->Delete();
    bData = FALSE;
  }
  if (!bData) return;
  // Set before DoDragDrop, because a drop on this control arrives during that call and uses the
  // flag to tell its own drag from a foreign one.
  m_bDragDrop = TRUE;
  auto* pSource = new COleDataSource;
  // The data source takes over the memory that Detach gives up.
  pSource->CacheGlobalData(static_cast<CLIPFORMAT>(s_nClipboardFormat), file.Detach());

  // The drag's distance counts from where the appointments were grabbed,
  // not from where the pointer left the drag rectangle.
  const CPoint ptGrab = m_bCaptured ? m_ptCaptureStart : CPoint(0, 0);
  // Kept along with the grab point before StopCapture ends the capture they come from.
  const BOOL bGrabbed = m_bCaptured;
  StopCapture();
  if (bGrabbed)
    m_pCurrentView->StartCaptureAt(ptGrab);
  else
    m_pCurrentView->StartCapture();
  m_dragEffect = DROPEFFECT_NONE;
  m_DropSource.Empty();
  DROPEFFECT allowed = DROPEFFECT_SCROLL | DROPEFFECT_COPY;
  // A move would have to remove the originals, so a read-only planner offers only copies.
  if (!m_bReadOnly) allowed |= DROPEFFECT_MOVE;
  const DROPEFFECT result = pSource->DoDragDrop(allowed, nullptr, &m_DropSource);
  delete pSource;

  StopDragDrop();
  StopCapture();
  m_pCurrentView->StopCapture();
  BOOL bRemoved = FALSE;
  // A drop on this control or its calendar has already replaced the originals and emptied the
  // selection. A selection that is still there after a move therefore means that another target
  // took the data.
  if (result == DROPEFFECT_MOVE && !m_lsSelectedApps.IsEmpty()) {
    // Moved to another window: the originals go, quietly.
    RemoveSelectedAppointmentsQuietly(FALSE, FALSE);
    bRemoved = TRUE;
  }
  m_pCurrentView->ClearDraggedAppointments();
  if (bRemoved) {
    ClearAppointmentSelection(FALSE);
    QueryAppointments();
    AdjustLayout(TRUE);
    RedrawNow();
    UpdateCalendarMarks(nullptr);
  }
  // AddDropped resets this as well; here it is cleared for the case that it was left early.
  m_bOwnMoveDrop = FALSE;
}

void CKitPlannerManagerCtrl::StopDragDrop() {
  if (!m_bDragDrop) return;
  m_DropSource.Empty();
  m_bDragDrop = FALSE;
  m_dragEffect = DROPEFFECT_NONE;
}

DROPEFFECT CKitPlannerManagerCtrl::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CKitPlannerManagerCtrl::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (m_bReadOnly) return DROPEFFECT_NONE;
  const DROPEFFECT effect = m_pCurrentView->OnDragOver(pDataObject, dwKeyState, point);
  const int nAction = m_pCurrentView->m_AdjustAction;
  // Action 0 in an own drag means nothing to lay out again, so the last effect is returned without
  // a redraw. A foreign drag goes on to the layout even then.
  if (m_bDragDrop && nAction == 0) return m_dragEffect;
  m_dragEffect = effect;
  if (nAction == KIT_PLANNER_ADJUST_ACTION_APPOINTMENTS)
    m_pCurrentView->AdjustAppointments();
  else
    m_pCurrentView->AdjustLayout(FALSE);
  RedrawNow();
  return m_dragEffect;
}

void CKitPlannerManagerCtrl::OnDragLeave() {
  m_dragEffect = DROPEFFECT_NONE;
  // Without dragged appointments there is nothing to take off the screen, and the redraw is saved.
  if (m_pCurrentView->GetDraggedAppointments().GetSize() > 0) {
    m_pCurrentView->ClearDraggedAppointments();
    m_pCurrentView->AdjustAppointments();
    RedrawNow();
  }
}

DROPEFFECT CKitPlannerManagerCtrl::OnDragScroll(DWORD, CPoint) {
  return (m_Type == PLANNER_TYPE_DAY || m_Type == PLANNER_TYPE_WORK_WEEK) ? DROPEFFECT_SCROLL : DROPEFFECT_NONE;
}

void CKitPlannerManagerCtrl::GetDragScrollRect(CRect& rect) { rect = m_pCurrentView->GetDragScrollRect(); }

BOOL CKitPlannerManagerCtrl::ScrollForDrag(WORD nScrollCode, UINT nPos, BOOL bDoScroll) {
  return m_pCurrentView->ScrollForDrag(nScrollCode, nPos, bDoScroll);
}

// ---------------------------------------------------------------- dropping

void CKitPlannerManagerCtrl::AddDropped(AppArray& ar, DROPEFFECT dropEffect, int nArea, const COleDateTime& dtAt,
                                        COleDateTime* pLastStart, COleDateTime* pLastFinish) {
  // Callers pass exactly COPY or MOVE. Ownership of every entry in ar ends here, by AddAppointment
  // or by delete.
  const BOOL bOwnMove = m_bDragDrop && dropEffect != DROPEFFECT_COPY;
  if (bOwnMove) m_bOwnMoveDrop = TRUE;
  // A selected occurrence stays in its series: its dropped copy carries the
  // change.
  for (INT_PTR i = 0; i < m_arQueryApps.GetSize(); ++i)
    if (m_arQueryApps[i]->IsSelected() && m_arQueryApps[i]->IsRecurrenceClone())
      SelectAppointment(m_arQueryApps[i], FALSE, FALSE);
  // Runs after the loop above, which has deselected the occurrences; in the other order they would
  // be removed with the rest.
  if (m_bDragDrop && dropEffect == DROPEFFECT_MOVE) RemoveSelectedAppointmentsQuietly(FALSE, FALSE);
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    CKitAppointment* p = ar[i];
    // A copy or a foreign drop becomes independent of its series. In an own move the occurrence
    // keeps its link, so the storage can recognise it.
    if (!bOwnMove && p->IsRecurrenceClone()) p->RemoveRecurrence();
    if (nArea >= 0 && IsDayType(m_Type)) {
      if (IsLong(p) && nArea != CKitPlannerView::HT_ALLDAY) {
        p->SetAllDay(FALSE);
        // The old length means nothing between hours, so the appointment starts and ends at the
        // drop point. Dropped at 10:00 it runs from 10:00 to 10:00, which TimedBox draws one row
        // high.
        p->SetInterval(dtAt, dtAt);
      } else if (!IsLong(p) && nArea == CKitPlannerView::HT_ALLDAY) {
        p->SetAllDay(TRUE);
        p->SetInterval(dtAt, dtAt);
      }
    }
    // The storage may take an occurrence in as an exception and free it:
    // what the selection needs is read before.
    if (pLastStart != nullptr) *pLastStart = p->GetStart();
    // Overwritten on each pass, so the caller ends up with the interval of the last appointment.
    if (pLastFinish != nullptr) *pLastFinish = p->GetFinish();
    if (!AddAppointment(p, FALSE, FALSE)) delete p;
  }
  m_bOwnMoveDrop = FALSE;
}

BOOL CKitPlannerManagerCtrl::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  if (m_bReadOnly || pDataObject == nullptr) return FALSE;
  // Strips the scroll bit, which may come along with the effect; after that exactly one of the two
  // bits must be left.
  dropEffect &= (DROPEFFECT_COPY | DROPEFFECT_MOVE);
  if (dropEffect != DROPEFFECT_COPY && dropEffect != DROPEFFECT_MOVE) return FALSE;
  CKitPlannerView* v = m_pCurrentView;
  v->ClearDraggedAppointments();
  CFile* pFile = pDataObject->GetFileData(static_cast<CLIPFORMAT>(s_nClipboardFormat));
  if (pFile == nullptr) return FALSE;
  AppArray ar;
  // An own drag passes a zero date, which switches off the re-basing: its appointments move by the
  // distance of the pointer below. Foreign ones are placed at the date under the pointer.
  const BOOL bRead = SerializeFrom(*pFile, ar, m_Type, m_bDragDrop ? COleDateTime() : v->GetDateFromPoint(point));
  delete pFile;
  if (!bRead) return FALSE;
  int nArea = -1;
  if (IsDayType(m_Type)) {
    // A drop on the caption counts as one on the all-day band. Outside the day types nArea stays
    // -1 and AddDropped converts nothing.
    const int a = v->HitTestArea(point);
    nArea = (a == CKitPlannerView::HT_CAPTION || a == CKitPlannerView::HT_ALLDAY) ? CKitPlannerView::HT_ALLDAY : a;
  }
  const COleDateTime R = v->m_CaptureCurrent;
  // Grabbed at 9:00 and dropped at 11:30, everything moves 2 hours 30 minutes forward; the
  // comparison supplies the direction that Distance leaves out.
  if (m_bDragDrop) MoveAppointments(ar, Distance(v->m_CaptureStart, R), v->m_CaptureStart < R);
  COleDateTime s, f;
  AddDropped(ar, dropEffect, nArea, R, &s, &f);
  if (m_Type == PLANNER_TYPE_WEEK || m_Type == PLANNER_TYPE_MONTH) {
    s = CKitPlannerView::DayOf(s);
    f = CKitPlannerView::DayOf(f);
  } else if (s == f) {
    // An appointment without length would give an empty selection, so it gets one time step: with
    // 30 minutes, 10:00 to 10:00 becomes 10:00 to 10:30.
    f += v->GetTimeStep();
  }
  // The selection ends on the last second inside the interval, so 10:00 to 11:00 does not reach
  // into the slot that begins at 11:00.
  f -= COleDateTimeSpan(0, 0, 0, 1);
  v->SetSelection(s, f, FALSE);
  // StartDragDrop also relies on this: the empty selection tells it that the move has been dealt
  // with.
  ClearAppointmentSelection(FALSE);
  QueryAppointments();
  AdjustLayout(TRUE);
  UpdateCalendarMarks(nullptr);
  return TRUE;
}

BOOL CKitPlannerManagerCtrl::OnDropOnDate(COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                          const COleDateTime& date) {
  if (m_bReadOnly || pDataObject == nullptr) return FALSE;
  dropEffect &= (DROPEFFECT_COPY | DROPEFFECT_MOVE);
  if (dropEffect != DROPEFFECT_COPY && dropEffect != DROPEFFECT_MOVE) return FALSE;
  m_pCurrentView->ClearDraggedAppointments();
  CFile* pFile = pDataObject->GetFileData(static_cast<CLIPFORMAT>(s_nClipboardFormat));
  if (pFile == nullptr) return FALSE;
  AppArray ar;
  // Read as a week whatever view is showing, so the result does not depend on it. An own drag is
  // re-based here too, as a calendar day gives no distance within the view.
  const BOOL bRead = SerializeFrom(*pFile, ar, PLANNER_TYPE_WEEK, date);
  delete pFile;
  if (!bRead) return FALSE;
  AddDropped(ar, dropEffect, -1, COleDateTime(), nullptr, nullptr);
  ClearAppointmentSelection(FALSE);
  QueryAppointments();
  SetDate(date, FALSE);
  m_pCurrentView->AdjustLayout(TRUE);
  UpdateCalendarMarks(nullptr);
  return TRUE;
}

// ------------------------------------------------------ drop target, source

BOOL CKitPlannerDropTarget::Register(CKitPlannerManagerCtrl* pPlanner) {
  // Stored before registering, as drag calls can arrive from then on.
  m_pPlanner = pPlanner;
  return COleDropTarget::Register(pPlanner);
}

DROPEFFECT CKitPlannerDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!CKitPlannerManagerCtrl::HasAppointmentData(pDataObject)) return DROPEFFECT_NONE;
  if (m_pPlanner != nullptr) return m_pPlanner->OnDragEnter(pDataObject, dwKeyState, point);
  return DROPEFFECT_NONE;
}

DROPEFFECT CKitPlannerDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (!CKitPlannerManagerCtrl::HasAppointmentData(pDataObject)) return DROPEFFECT_NONE;
  if (m_pPlanner != nullptr) return m_pPlanner->OnDragOver(pDataObject, dwKeyState, point);
  return DROPEFFECT_NONE;
}

BOOL CKitPlannerDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  // Forgets the scroll direction, so the next drag waits the full delay again.
  m_dwLastScroll = 0xFFFF;
  if (!CKitPlannerManagerCtrl::HasAppointmentData(pDataObject)) return FALSE;
  if (m_pPlanner != nullptr) return m_pPlanner->OnDrop(pDataObject, dropEffect, point);
  return FALSE;
}

void CKitPlannerDropTarget::OnDragLeave(CWnd*) {
  m_dwLastScroll = 0xFFFF;
  if (m_pPlanner != nullptr) m_pPlanner->OnDragLeave();
}

DROPEFFECT CKitPlannerDropTarget::OnDragScroll(CWnd*, DWORD dwKeyState, CPoint point) {
  if (m_pPlanner == nullptr) return DROPEFFECT_NONE;
  // Nothing can be dropped on a read-only planner, nor anything but its
  // appointments: the band does not scroll or offer a move for them.
  // The drag's data is read from the object the drag holds (each enter and
  // move is handed a wrapper of it that lives only for that call).
  COleDataObject data;
  // FALSE leaves the reference with the drop target: the wrapper must not release an object it
  // only borrows.
  if (m_lpDataObject != nullptr) data.Attach(m_lpDataObject, FALSE);
  if (m_pPlanner->IsReadOnly()) return DROPEFFECT_NONE;
  if (m_lpDataObject != nullptr && !CKitPlannerManagerCtrl::HasAppointmentData(&data)) return DROPEFFECT_NONE;
  const DROPEFFECT answer = m_pPlanner->OnDragScroll(dwKeyState, point);
  if (answer != DROPEFFECT_SCROLL) return answer;
  CRect rect;
  m_pPlanner->GetDragScrollRect(rect);
  CRect inner = rect;
  // Scrolling happens in the strip between the two rectangles, nScrollInset wide along each edge.
  inner.DeflateRect(nScrollInset, nScrollInset);
  DWORD dwScroll = 0xFFFF;
  if (rect.PtInRect(point) && !inner.PtInRect(point)) {
    // The low byte is horizontal (0 left, 1 right), the high byte vertical (0 up, 1 down), and FF
    // means no movement on that axis. The top edge alone gives 0x00FF, the lower right corner
    // 0x0101.
    WORD w = 0xFFFF;
    if (point.x < inner.left)
      w = static_cast<WORD>((w & 0xFF00) | 0x00);
    else if (point.x >= inner.right)
      w = static_cast<WORD>((w & 0xFF00) | 0x01);
    if (point.y < inner.top)
      w = static_cast<WORD>((w & 0x00FF) | 0x0000);
    else if (point.y >= inner.bottom)
      w = static_cast<WORD>((w & 0x00FF) | 0x0100);
    dwScroll = w;
    // FALSE as the last argument only asks whether the view can scroll that way.
    if (!m_pPlanner->ScrollForDrag(w, 0, FALSE)) dwScroll = 0xFFFF;
  }
  // Coming into the zone repeats the enter with the drag's data.
  if (dwScroll != 0xFFFF && m_dwLastScroll == 0xFFFF && m_lpDataObject != nullptr)
    m_pPlanner->OnDragEnter(&data, dwKeyState, point);
  if (dwScroll == 0xFFFF) {
    m_dwLastScroll = 0xFFFF;
    return DROPEFFECT_NONE;
  }
  const DWORD now = ::GetTickCount();
  // A new direction starts the long wait and does not scroll yet; after the first scroll
  // nScrollInterval sets the pace. The unsigned difference of the ticks stays right when the
  // counter wraps to zero.
  if (dwScroll != m_dwLastScroll) {
    m_dwLastTick = now;
    m_nScrollWait = nScrollDelay;
  } else if (now - m_dwLastTick > m_nScrollWait) {
    m_pPlanner->ScrollForDrag(static_cast<WORD>(dwScroll), 0, TRUE);
    m_dwLastTick = now;
    m_nScrollWait = nScrollInterval;
  }
  m_dwLastScroll = dwScroll;
  return DROPEFFECT_SCROLL | ((dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}

BOOL CKitPlannerDropSource::OnBeginDrag(CWnd* pWnd) {
  m_bBeginDrag = COleDropSource::OnBeginDrag(pWnd);
  return m_bBeginDrag;
}

SCODE CKitPlannerDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  m_bEscapePressed = bEscapePressed;
  return COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
}

SCODE CKitPlannerDropSource::GiveFeedback(DROPEFFECT dropEffect) {
  HCURSOR hCursor = nullptr;
  // Copy is tested first and wins when both bits are set.
  if ((dropEffect & DROPEFFECT_COPY) == DROPEFFECT_COPY) hCursor = m_hcurCopy;
  else if ((dropEffect & DROPEFFECT_MOVE) == DROPEFFECT_MOVE) hCursor = m_hcurMove;
  if (hCursor == nullptr) return COleDropSource::GiveFeedback(dropEffect);
  ::SetCursor(hCursor);
  // Tells OLE that the cursor has been set, so it does not put its default one over it.
  return S_OK;
}

// The source owns its cursors. Clearing the handles after destroying them lets this run both
// before and after a drag.
void CKitPlannerDropSource::Empty() {
  m_bBeginDrag = FALSE;
  m_bEscapePressed = FALSE;
  if (m_hcurCopy != nullptr) ::DestroyCursor(m_hcurCopy);
  if (m_hcurMove != nullptr) ::DestroyCursor(m_hcurMove);
  m_hcurCopy = m_hcurMove = nullptr;
}

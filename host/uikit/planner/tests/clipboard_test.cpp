// The planner's data on the clipboard and in drags: the bytes and formats a
// copy offers, pastes re-based in day and week views, occurrences pasted as
// plain appointments, cut, read-only refusals, broken streams, a second
// process reading the clipboard, and drags that move, copy, convert to
// all-day, cross to another planner or a calendar day, and scroll.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <win/childprocess.h>

#include "kitcalendarbar.h"
#include "planner_window_util.h"

namespace {

using Planner = CKitPlannerManagerCtrl;

std::string ClipboardText() {
  std::string out;
  if (!::OpenClipboard(nullptr)) return "<closed>";
  if (HGLOBAL h = ::GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(::GlobalLock(h));
    if (p) out.assign(p, strnlen(p, ::GlobalSize(h)));
    ::GlobalUnlock(h);
  }
  ::CloseClipboard();
  return out;
}

std::vector<UINT> ClipboardFormats() {
  std::vector<UINT> out;
  if (!::OpenClipboard(nullptr)) return out;
  for (UINT f = ::EnumClipboardFormats(0); f != 0; f = ::EnumClipboardFormats(f)) out.push_back(f);
  ::CloseClipboard();
  return out;
}

Bytes ClipboardBytes(UINT format) {
  Bytes out;
  if (!::OpenClipboard(nullptr)) return out;
  if (HGLOBAL h = ::GetClipboardData(format)) {
    const auto* p = static_cast<const unsigned char*>(::GlobalLock(h));
    if (p) out.assign(p, p + ::GlobalSize(h));
    ::GlobalUnlock(h);
  }
  ::CloseClipboard();
  return out;
}

class PlannerClipboardTest : public PlannerWindowTest {
 protected:
  void SelectAll() {
    for (int i = 0; i < Queried(); ++i) planner_->SelectAppointment(QueriedAt(i));
  }
  // Presses on a client point of the planner and drags to a screen point,
  // holding Ctrl when asked. The drag's own loop takes the queued moves and
  // the release; it is started as the control's mouse move starts it once
  // the pointer has left the drag rectangle (tested on its own).
  void DragTo(CPoint from, CPoint toScreen, bool ctrl = false) {
    const CPoint f = Screen(from);
    nv::test::MouseDown(f.x, f.y);
    nv::test::RunUntilIdle();
    ASSERT_TRUE(planner_->IsCaptured());
    ASSERT_GT(planner_->GetSelectedAppointmentsCount(), 0);
    if (ctrl) nv::test::KeyDown(VK_CONTROL);
    nv::test::MouseMove((f.x + toScreen.x) / 2, (f.y + toScreen.y) / 2);
    nv::test::MouseMove(toScreen.x, toScreen.y);
    nv::test::MouseMove(toScreen.x, toScreen.y + 1);
    nv::test::MouseUp(toScreen.x, toScreen.y + 1);
    planner_->StartDragDrop();
    nv::test::RunUntilIdle();
    if (ctrl) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunFor(1000);
  }
  CKitAppointment* Find(const char* text) {
    for (int i = 0; i < Queried(); ++i)
      if (QueriedAt(i)->GetDescription() == text) return QueriedAt(i);
    return nullptr;
  }
};

TEST_F(PlannerClipboardTest, CopyOffersThePlannerFormatAndTextOnlyWithData) {
  Make();
  CKitAppointment* a = AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "first");
  CKitAppointment* b = AddApp(D(2024, 3, 13, 11), D(2024, 3, 13, 12), "second");
  CKitAppointment* c = AddApp(D(2024, 3, 13, 13), D(2024, 3, 13, 14), "third");
  planner_->SelectAppointment(c);
  planner_->SelectAppointment(a);
  planner_->SelectAppointment(b);
  ASSERT_TRUE(planner_->Copy());
  const UINT format = Planner::GetClipboardFormat();
  ASSERT_NE(format, 0u);
  // The platform adds the other text forms it makes from CF_TEXT; the
  // owner-display format, which nobody could read, is not offered.
  std::vector<UINT> formats = ClipboardFormats();
  ASSERT_GE(formats.size(), 2u);
  EXPECT_EQ(formats[0], format);
  EXPECT_EQ(formats[1], static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(std::count(formats.begin(), formats.end(), static_cast<UINT>(CF_OWNERDISPLAY)), 0);
  // The bytes are the count and the appointments as archived objects, in
  // the order of selection.
  const Bytes expected = Store([&](CArchive& ar) {
    ar << static_cast<DWORD>(3);
    ar.WriteObject(c);
    ar.WriteObject(a);
    ar.WriteObject(b);
  });
  EXPECT_EQ(ClipboardBytes(format), expected);
  EXPECT_EQ(ClipboardText(), "third\r\nfirst\r\nsecond");

  // Without any description there is no text to offer, so no CF_TEXT.
  planner_->ClearAppointmentSelection();
  CKitAppointment* blank = AddApp(D(2024, 3, 13, 15), D(2024, 3, 13, 16), "");
  planner_->SelectAppointment(blank);
  ASSERT_TRUE(planner_->Copy());
  EXPECT_EQ(ClipboardFormats(), (std::vector<UINT>{format}));
}

TEST_F(PlannerClipboardTest, PasteReBasesOnTheTargetInDayAndWeekViews) {
  Make();
  AddApp(D(2024, 3, 13, 9, 45), D(2024, 3, 13, 10, 15), "early");
  AddApp(D(2024, 3, 13, 11), D(2024, 3, 13, 12), "late");
  SelectAll();
  ASSERT_TRUE(planner_->Copy());

  // Day view: the earliest lands at the target's hour, keeping its minutes.
  planner_->SetDate(D(2024, 3, 14));
  owner_.notes.clear();
  ASSERT_TRUE(planner_->Paste(D(2024, 3, 14, 14, 0)));
  EXPECT_EQ(owner_.Count(KIT_PLANNER_ADD_APPOINTMENT), 2);
  ASSERT_EQ(Queried(), 2);
  EXPECT_TRUE(SameTime(Find("early")->GetStart(), D(2024, 3, 14, 14, 45)));
  EXPECT_TRUE(SameTime(Find("late")->GetStart(), D(2024, 3, 14, 16, 0)));
  EXPECT_EQ(planner_->GetSelectedAppointmentsCount(), 0);

  // A zero date pastes at the selection's start.
  planner_->SetDate(D(2024, 3, 15));
  planner_->SetSelection(D(2024, 3, 15, 8, 0), D(2024, 3, 15, 8, 0));
  ASSERT_TRUE(planner_->Paste());
  EXPECT_TRUE(SameTime(Find("early")->GetStart(), D(2024, 3, 15, 8, 45)));

  // Week view: whole days only.
  planner_->SetType(2);
  planner_->SetDate(D(2024, 3, 20));
  ASSERT_TRUE(planner_->Paste(D(2024, 3, 21)));
  int found = 0;
  for (int i = 0; i < Queried(); ++i) {
    if (CKitPlannerView::IsSameDay(QueriedAt(i)->GetStart(), D(2024, 3, 21))) {
      ++found;
      const COleDateTime s = QueriedAt(i)->GetStart();
      EXPECT_TRUE(SameTime(s, D(2024, 3, 21, 9, 45)) || SameTime(s, D(2024, 3, 21, 11, 0)));
    }
  }
  EXPECT_EQ(found, 2);
}

TEST_F(PlannerClipboardTest, APastedOccurrenceBecomesPlain) {
  Make();
  AddDaily(D(2024, 3, 11), "stand-up");
  ASSERT_EQ(Queried(), 1);
  planner_->SelectAppointment(QueriedAt(0));
  ASSERT_TRUE(planner_->Copy());
  planner_->SetDate(D(2024, 3, 9));  // before the series
  ASSERT_TRUE(planner_->Paste(D(2024, 3, 9, 9, 0)));
  ASSERT_EQ(Queried(), 1);
  EXPECT_FALSE(QueriedAt(0)->IsRecurrence());
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetStart(), D(2024, 3, 9, 9, 0)));
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetFinish(), D(2024, 3, 9, 10, 0)));
}

TEST_F(PlannerClipboardTest, CutAndReadOnlyRefusals) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "a");
  planner_->SelectAppointment(QueriedAt(0));
  planner_->SetReadOnly(TRUE);
  EXPECT_TRUE(planner_->CanCopy());
  EXPECT_FALSE(planner_->CanCut());
  EXPECT_FALSE(planner_->Cut());
  EXPECT_TRUE(planner_->Copy());
  EXPECT_FALSE(planner_->CanPaste());
  EXPECT_FALSE(planner_->Paste(D(2024, 3, 13, 15)));
  EXPECT_EQ(Queried(), 1);

  planner_->SetReadOnly(FALSE);
  owner_.notes.clear();
  planner_->SelectAppointment(QueriedAt(0));
  EXPECT_TRUE(planner_->Cut());
  EXPECT_EQ(Queried(), 0);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_APPOINTMENT), 0);
  EXPECT_TRUE(planner_->CanPaste());
  EXPECT_TRUE(planner_->Paste(D(2024, 3, 13, 15)));
  EXPECT_EQ(Queried(), 1);
}

TEST_F(PlannerClipboardTest, BrokenStreamsPasteNothing) {
  Make();
  CKitAppointment one(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "one");
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"count larger than the objects", Store([&](CArchive& ar) {
         ar << static_cast<DWORD>(3);
         ar.WriteObject(&one);
       })},
      {"count 0", Store([&](CArchive& ar) { ar << static_cast<DWORD>(0); })},
      {"cut inside the count", Bytes{1, 0}},
      {"another class", Store([&](CArchive& ar) {
         CKitRecurrenceRuleDaily rule;
         ar << static_cast<DWORD>(1);
         ar.WriteObject(&rule);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMemFile file;
    if (!c.bytes.empty()) file.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
    file.SeekToBegin();
    owner_.notes.clear();
    EXPECT_FALSE(planner_->PasteFromFile(file, D(2024, 3, 13, 12)));
    EXPECT_EQ(Queried(), 0);
    EXPECT_TRUE(owner_.notes.empty());
  }
}

// The other side of the next test: run by it as a second process.
TEST(PlannerClipboardChild, ReadsTheCopiedAppointments) {
  if (std::getenv("PLANNER_CLIPBOARD_CHILD") == nullptr) GTEST_SKIP() << "run by the parent test only";
  Planner planner;  // registers the format in this process
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HGLOBAL h = ::GetClipboardData(Planner::GetClipboardFormat());
  ASSERT_NE(h, nullptr);
  CMemFile file(static_cast<BYTE*>(::GlobalLock(h)), static_cast<UINT>(::GlobalSize(h)));
  Planner::AppArray ar;
  ASSERT_TRUE(Planner::SerializeFrom(file, ar, 0, COleDateTime()));
  ::GlobalUnlock(h);
  ::CloseClipboard();
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) {
    std::cout << "APP " << ar[i]->GetDescription().GetString() << " "
              << ar[i]->GetStart().Format("%Y-%m-%d %H:%M").GetString() << std::endl;
    delete ar[i];
  }
  std::string text = ClipboardText();
  for (char& c : text)
    if (c == '\r' || c == '\n') c = '|';
  std::cout << "TEXT " << text << std::endl;
}

TEST_F(PlannerClipboardTest, ASecondProcessReadsTheCopiedAppointments) {
  Make();
  AddApp(D(2024, 3, 13, 9), D(2024, 3, 13, 10), "review");
  AddApp(D(2024, 3, 13, 11), D(2024, 3, 13, 12), "lunch");
  SelectAll();
  ASSERT_TRUE(planner_->Copy());
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  nv::test::ChildProcess child(self, {"--gtest_filter=PlannerClipboardChild.*"}, {"PLANNER_CLIPBOARD_CHILD=1"});
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    std::string line = child.Line();
    if (line.find("<eof>") != std::string::npos || line.find("<no answer>") != std::string::npos) break;
    if (line.rfind("APP ", 0) == 0) lines.push_back(line);
    if (line.rfind("TEXT ", 0) == 0) {
      lines.push_back(line.substr(0, line.size()));
      break;
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"APP review 2024-03-13 09:00", "APP lunch 2024-03-13 11:00",
                                             "TEXT review||lunch"}));
}

// --------------------------------------------------------------- dragging

TEST_F(PlannerClipboardTest, AMoveWithinThePlannerIsAnUpdateAndLeavesTheOwnersFlag) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "move me");
  owner_.notes.clear();
  DragTo(At(0, 10) + CPoint(20, 0), Screen(At(1, 15) + CPoint(20, 0)));
  ASSERT_EQ(Queried(), 1);
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetStart(), D(2024, 3, 14, 15, 0)));
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetFinish(), D(2024, 3, 14, 16, 0)));
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 1);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_ADD_APPOINTMENT), 0);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_APPOINTMENT), 0);
  EXPECT_FALSE(planner_->IsDragDrop());
  EXPECT_FALSE(planner_->IsCaptured());

  // With the owner's notifications off, a move tells nothing and leaves
  // them off.
  planner_->EnableNotifications(FALSE);
  owner_.notes.clear();
  DragTo(At(1, 15) + CPoint(20, 0), Screen(At(0, 9) + CPoint(20, 0)));
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetStart(), D(2024, 3, 13, 9, 0)));
  EXPECT_TRUE(owner_.notes.empty());
  EXPECT_FALSE(planner_->IsNotificationsEnabled());

  // Ctrl copies: the original stays, the owner hears of an addition.
  planner_->EnableNotifications(TRUE);
  owner_.notes.clear();
  DragTo(At(0, 9) + CPoint(20, 0), Screen(At(1, 12) + CPoint(20, 0)), true);
  ASSERT_EQ(Queried(), 2);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_ADD_APPOINTMENT), 1);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_UPDATE_APPOINTMENT), 0);
}

TEST_F(PlannerClipboardTest, ATimedAppointmentDroppedOnTheAllDayAreaBecomesAllDay) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "to all day");
  const CRect second = Day()->GetViewRects()[1];
  DragTo(At(0, 10) + CPoint(20, 0), Screen(CPoint(second.left + 30, Day()->GetCaptionHeight() + 4)));
  ASSERT_EQ(Queried(), 1);
  EXPECT_TRUE(QueriedAt(0)->IsAllDay());
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetStart(), D(2024, 3, 14)));
}

TEST_F(PlannerClipboardTest, AMoveToAnotherPlannerRemovesTheOriginalQuietly) {
  Make(CSize(280, 600));
  RecordingOwner other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP | WS_VISIBLE, CRect(620, 10, 920, 610),
                             nullptr, 0));
  RangePlanner second;
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 600), &other, 8));
  second.SetDate(D(2024, 3, 20));
  nv::test::RunUntilIdle();
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  second.GetCurrentView()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  AddApp(D(2024, 3, 13, 10), D(2024, 3, 13, 11), "travelling");
  owner_.notes.clear();
  // 14:00 in the second planner.
  auto* v2 = static_cast<CKitPlannerViewDay*>(second.GetCurrentView());
  CPoint target(v2->GetViewRects()[0].left + 20,
                v2->GetViewRects()[0].top + (14 - v2->GetScrollPos()) * v2->GetRowHeight() + 3);
  second.ClientToScreen(&target);
  DragTo(At(0, 10) + CPoint(20, 0), target);
  EXPECT_EQ(Queried(), 0);
  EXPECT_EQ(owner_.Count(KIT_PLANNER_REMOVE_APPOINTMENT), 0);
  ASSERT_EQ(second.GetQueriedAppointments().GetSize(), 1);
  EXPECT_TRUE(SameTime(second.GetQueriedAppointments()[0]->GetStart(), D(2024, 3, 20, 14, 0)));
  EXPECT_EQ(other.Count(KIT_PLANNER_ADD_APPOINTMENT), 1);
  second.DestroyWindow();
  other.DestroyWindow();
}

TEST_F(PlannerClipboardTest, ADropOnACalendarDayMovesByWholeDaysAndShowsThatDay) {
  Make(CSize(280, 600));
  CKitCalendar calendar;
  ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE, CRect(300, 0, 600, 300), &owner_, 9));
  planner_->SetCalendar(&calendar);
  calendar.SetDate(D(2024, 3, 13));
  nv::test::RunUntilIdle();
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  AddApp(D(2024, 3, 13, 10, 30), D(2024, 3, 13, 11), "to the 21st");
  // The calendar marks the day that holds it.
  EXPECT_TRUE(calendar.IsDateMarked(D(2024, 3, 13)));
  CRect day;
  ASSERT_TRUE(calendar.GetDayRect(D(2024, 3, 21), day));
  CPoint target = day.CenterPoint();
  calendar.ClientToScreen(&target);
  DragTo(At(0, 10) + CPoint(20, 0), target);
  EXPECT_EQ(planner_->GetDate(), D(2024, 3, 21));
  ASSERT_EQ(Queried(), 1);
  EXPECT_TRUE(SameTime(QueriedAt(0)->GetStart(), D(2024, 3, 21, 10, 30)));
  EXPECT_TRUE(calendar.IsDateMarked(D(2024, 3, 21)));
  EXPECT_FALSE(calendar.IsDateMarked(D(2024, 3, 13)));
  // A read-only planner refuses drops on its calendar.
  planner_->SetReadOnly(TRUE);
  COleDataSource source;
  CSharedFile file;
  Planner::AppArray ar;
  ar.Add(QueriedAt(0));
  ASSERT_TRUE(Planner::SerializeTo(file, ar));
  source.CacheGlobalData(static_cast<CLIPFORMAT>(Planner::GetClipboardFormat()), file.Detach());
  COleDataObject data;
  data.Attach(source.GetDataObject(), FALSE);
  CRect other;
  ASSERT_TRUE(calendar.GetDayRect(D(2024, 3, 22), other));
  EXPECT_EQ(calendar.OnDragOver(&data, 0, other.CenterPoint()), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_FALSE(calendar.OnDrop(&data, DROPEFFECT_MOVE, other.CenterPoint()));
  planner_->SetCalendar(nullptr);
  calendar.DestroyWindow();
}

TEST_F(PlannerClipboardTest, DraggingNearTheEdgeScrollsOnTheClock) {
  Make();
  planner_->SetTimeStepIndex(1);
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  const int before = Day()->GetScrollPos();
  CKitPlannerDropTarget& target = planner_->GetDropTarget();
  CRect area;
  planner_->GetDragScrollRect(area);
  const CPoint bottom(area.CenterPoint().x, area.bottom - 2);
  // Entering the zone only starts the wait; scrolling comes after the delay
  // and then at the interval.
  EXPECT_EQ(target.OnDragScroll(planner_.get(), 0, bottom) & DROPEFFECT_SCROLL, static_cast<DROPEFFECT>(DROPEFFECT_SCROLL));
  EXPECT_EQ(Day()->GetScrollPos(), before);
  NvClockAdvance(COleDropTarget::nScrollDelay + 1);
  target.OnDragScroll(planner_.get(), 0, bottom);
  EXPECT_EQ(Day()->GetScrollPos(), before + 1);
  NvClockAdvance(COleDropTarget::nScrollInterval + 1);
  target.OnDragScroll(planner_.get(), MK_CONTROL, bottom);
  EXPECT_EQ(Day()->GetScrollPos(), before + 2);
  // In the middle nothing scrolls; the month view never does.
  EXPECT_EQ(target.OnDragScroll(planner_.get(), 0, area.CenterPoint()), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  planner_->SetType(3);
  EXPECT_EQ(target.OnDragScroll(planner_.get(), 0, bottom), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
}

}  // namespace

namespace {

// A drag's data: one appointment, in the planner's format, as another
// planner offers it.
bool OfferAppointment(COleDataSource& data) {
  CKitAppointment source(D(2024, 3, 1, 10), D(2024, 3, 1, 11), "from elsewhere");
  Planner::AppArray ar;
  ar.Add(&source);
  CSharedFile file;
  if (!Planner::SerializeTo(file, ar)) return false;
  data.CacheGlobalData(static_cast<CLIPFORMAT>(Planner::GetClipboardFormat()), file.Detach());
  return true;
}

// The planner's drop target as the desktop drives it: through its COM
// interface, each call handing it the drag's data anew.
class DrivenTarget : public CKitPlannerDropTarget {
 public:
  explicit DrivenTarget(CKitPlannerManagerCtrl* planner) {
    m_pPlanner = planner;
    m_hWnd = planner->GetSafeHwnd();  // the planner's own target stays registered
  }
  ~DrivenTarget() override { m_hWnd = nullptr; }
  IDropTarget* Com() { return &m_xDropTarget; }
};

// Coming into the scroll band at the view's edge during a drag enters again
// with the drag's data: the dragged appointment is still shown, there.
TEST_F(PlannerClipboardTest, TheScrollBandEntersAgainWithTheDragsData) {
  Make();
  planner_->SetTimeStepIndex(1);
  Day()->OnVScroll(SB_THUMBPOSITION, 8, nullptr);
  COleDataSource data;
  ASSERT_TRUE(OfferAppointment(data));
  DrivenTarget target(planner_.get());
  CRect area;
  planner_->GetDragScrollRect(area);
  auto screen = [&](CPoint p) {
    planner_->ClientToScreen(&p);
    return POINTL{p.x, p.y};
  };
  DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  ASSERT_EQ(target.Com()->DragEnter(data.GetDataObject(), 0, screen(area.CenterPoint()), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  const CPoint bottom(area.CenterPoint().x, area.bottom - 2);
  ASSERT_EQ(target.Com()->DragOver(0, screen(bottom), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_SCROLL | DROPEFFECT_MOVE));
  ASSERT_EQ(Day()->GetDraggedAppointments().GetSize(), 1);
  EXPECT_EQ(std::string(Day()->GetDraggedAppointments()[0]->GetDescription()), "from elsewhere");
  target.Com()->DragLeave();

  // Read-only, or dragging something else: the band neither scrolls nor
  // offers a move.
  COleDataSource text;
  text.CacheGlobalData(CF_TEXT, ::GlobalAlloc(GMEM_MOVEABLE, 8));
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    planner_->SetReadOnly(readOnly);
    IDataObject* dragged = readOnly ? data.GetDataObject() : text.GetDataObject();
    effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    ASSERT_EQ(target.Com()->DragEnter(dragged, 0, screen(area.CenterPoint()), &effect), S_OK);
    effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    ASSERT_EQ(target.Com()->DragOver(0, screen(bottom), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    target.Com()->DragLeave();
  }
  planner_->SetReadOnly(FALSE);
}

// The feedback of a drag over the day view: the dragged appointment shown
// where it would land, made all-day over the all-day area and timed again
// over the grid, with the whole view laid out again when the area changes.
TEST_F(PlannerClipboardTest, DragFeedbackFollowsTheAreaUnderThePointer) {
  Make();
  planner_->SetDateInterval(D(2024, 3, 13), D(2024, 3, 14));
  Day()->OnVScroll(SB_TOP, 0, nullptr);
  COleDataSource data;
  ASSERT_TRUE(OfferAppointment(data));
  COleDataObject object;
  object.Attach(data.GetDataObject(), FALSE);

  CKitPlannerViewDay* v = Day();
  const CPoint grid = At(1, 15) + CPoint(20, 0);
  EXPECT_EQ(planner_->OnDragEnter(&object, 0, grid), static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  ASSERT_EQ(v->GetDraggedAppointments().GetSize(), 1);
  EXPECT_TRUE(SameTime(v->GetDraggedAppointments()[0]->GetStart(), D(2024, 3, 14, 15, 0)));
  EXPECT_FALSE(v->GetDraggedAppointments()[0]->IsAllDay());

  const CPoint allDay(v->GetViewRects()[0].left + 20, v->GetCaptionHeight() + 3);
  EXPECT_EQ(planner_->OnDragOver(&object, MK_CONTROL, allDay), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  ASSERT_EQ(v->GetDraggedAppointments().GetSize(), 1);
  EXPECT_TRUE(v->GetDraggedAppointments()[0]->IsAllDay());
  EXPECT_TRUE(SameTime(v->GetDraggedAppointments()[0]->GetStart(), D(2024, 3, 13)));
  EXPECT_EQ(v->GetAdjustAction(), KIT_PLANNER_ADJUST_ACTION_LAYOUT);

  planner_->OnDragLeave();
  EXPECT_EQ(v->GetDraggedAppointments().GetSize(), 0);
  EXPECT_EQ(Queried(), 0);
}

}  // namespace

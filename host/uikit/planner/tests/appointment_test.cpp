// Appointments: interval and all-day rules, texts, copies and clones, and
// the archive form of plain appointments, masters and clones.
#include "planner_test_util.h"

// A class derived by an owner of the planner: copies, clones and archives
// must keep it.
class CTestAppointment : public CKitAppointment {
  DECLARE_SERIAL(CTestAppointment)
};
// Provides the runtime class that CreateCopy and the archive need to create this type again by
// class rather than as a plain CKitAppointment.
IMPLEMENT_SERIAL(CTestAppointment, CKitAppointment, VERSIONABLE_SCHEMA | 1)

namespace {

class PlannerAppointment : public ::testing::Test {
 protected:
  // The expected texts such as "12:00am" depend on the locale, so it is fixed before each test.
  void SetUp() override { nv::SetLocaleTable(*nv::BuiltinLocale("en-US")); }
};

TEST_F(PlannerAppointment, IntervalAllDayAndMultiDay) {
  // The boundary is a full 24 hours: 10:00 to 10:00 the next day is multi-day, one minute less is
  // not, although both cross midnight.
  EXPECT_TRUE(CKitAppointment(D(2024, 5, 3, 10), D(2024, 5, 4, 10), "").IsMultiDay());
  EXPECT_FALSE(CKitAppointment(D(2024, 5, 3, 10), D(2024, 5, 4, 9, 59), "").IsMultiDay());

  CKitAppointment app(D(2024, 5, 3, 9, 30), D(2024, 5, 4, 11), "");
  app.SetAllDay(TRUE);
  EXPECT_EQ(app.GetStart(), D(2024, 5, 3));
  EXPECT_EQ(app.GetFinish(), D(2024, 5, 4));
  // The finish day counts as a whole day when all-day is set, so 3 May to 4 May lasts 2 days.
  EXPECT_DOUBLE_EQ(app.GetDuration().GetTotalDays(), 2.0);
  // Switching all-day off does not bring the times back: both ends stay at midnight and the length
  // drops to 1 day.
  app.SetAllDay(FALSE);
  EXPECT_EQ(app.GetStart(), D(2024, 5, 3));
  EXPECT_DOUBLE_EQ(app.GetDuration().GetTotalDays(), 1.0);

  // A new interval on an all-day appointment loses its times.
  app.SetAllDay(TRUE);
  app.SetInterval(D(2024, 6, 1, 8), D(2024, 6, 2, 17));
  EXPECT_EQ(app.GetStart(), D(2024, 6, 1));
  EXPECT_EQ(app.GetFinish(), D(2024, 6, 2));
  EXPECT_STREQ(app.GetStartText().GetString(), "12:00am");
}

TEST_F(PlannerAppointment, ToolTipText) {
  CKitAppointment allDay(D(2024, 5, 3), D(2024, 5, 3), "");
  allDay.SetAllDay(TRUE);
  EXPECT_STREQ(allDay.GetToolTipText().GetString(), "");
  // An interval of zero length shows one time instead of a range.
  CKitAppointment point(D(2024, 5, 3, 10), D(2024, 5, 3, 10), "");
  EXPECT_STREQ(point.GetToolTipText().GetString(), "10:00am");
  CKitAppointment meeting(D(2024, 5, 3, 10), D(2024, 5, 3, 14, 30), "Review");
  EXPECT_STREQ(meeting.GetToolTipText().GetString(), "10:00am-2:30pm\rReview");
  // The tooltip is cut at 256 characters, so 300 are enough to reach the limit.
  CString longText(std::string(300, 'x').c_str());
  CKitAppointment wordy(D(2024, 5, 3), D(2024, 5, 3), longText);
  wordy.SetAllDay(TRUE);
  EXPECT_EQ(wordy.GetToolTipText().GetLength(), 256);
}

TEST_F(PlannerAppointment, CopiesAndClonesKeepTheClass) {
  CTestAppointment app;
  app.SetInterval(D(2024, 6, 1, 22), D(2024, 6, 2, 3));
  app.SetDescription("Night shift");
  app.SetBackgroundColor(RGB(1, 2, 3));
  app.AddImage(4);
  app.AddImage(1);
  // Selection is set here to show that it belongs to the one object and does not pass to a copy.
  app.SetSelected(TRUE);

  std::unique_ptr<CKitAppointment> copy(app.CreateCopy());
  ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CTestAppointment)));
  EXPECT_EQ(copy->GetStart(), app.GetStart());
  EXPECT_EQ(copy->GetFinish(), app.GetFinish());
  EXPECT_EQ(copy->GetBackgroundColor(), RGB(1, 2, 3));
  EXPECT_EQ(copy->GetImages().GetCount(), 2);
  EXPECT_FALSE(copy->IsSelected());

  // A plain appointment has no recurrence to clone from.
  EXPECT_EQ(CKitAppointment::CreateRecurrenceClone(&app, D(2024, 6, 7)), nullptr);

  CKitRecurrenceRuleDaily rule;
  rule.SetDateStart(D(2024, 6, 1));
  // The finish is 1 day and 3 hours, past midnight, so the clone for 7 June must end on 8 June at
  // 3:00.
  rule.SetTime(COleDateTimeSpan(0, 22, 0, 0), COleDateTimeSpan(1, 3, 0, 0));
  app.SetRecurrenceRule(&rule);
  app.SetRecurrenceID(5);
  std::unique_ptr<CKitAppointment> clone(CKitAppointment::CreateRecurrenceClone(&app, D(2024, 6, 7)));
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->IsKindOf(RUNTIME_CLASS(CTestAppointment)));
  EXPECT_EQ(clone->GetStart(), D(2024, 6, 7, 22));
  EXPECT_EQ(clone->GetFinish(), D(2024, 6, 8, 3));
  EXPECT_TRUE(clone->IsRecurrenceClone());
  EXPECT_EQ(clone->GetRecurrenceID(), 5u);
  EXPECT_EQ(clone->GetRecurrenceDate(), D(2024, 6, 7));
  EXPECT_FALSE(clone->IsChangedOccurrence());
  // A clone carries no recurrence of its own, so it cannot serve as the source of another clone.
  EXPECT_EQ(CKitAppointment::CreateRecurrenceClone(clone.get(), D(2024, 6, 8)), nullptr);
  // Properties applied to a clone make it a changed occurrence.
  CKitAppointmentPropertyList props;
  props.Add(KIT_APPOINTMENT_PROPERTY_DESCRIPTION, new CKitAppointmentProperty(CString("moved")));
  clone->SetProperties(props);
  EXPECT_TRUE(clone->IsChangedOccurrence());
}

// Reads any class derived from CKitAppointment. If the read throws, p is never assigned and
// nullptr comes back, with the cause telling why; a cause of -1 means nothing was thrown. The
// caller owns the object.
CKitAppointment* ReadAppointment(const Bytes& bytes, int* pCause = nullptr) {
  CObject* p = nullptr;
  int cause = Load(bytes, [&](CArchive& ar) { p = ar.ReadObject(RUNTIME_CLASS(CKitAppointment)); });
  if (pCause) *pCause = cause;
  return static_cast<CKitAppointment*>(p);
}

TEST_F(PlannerAppointment, ArchiveRoundTrips) {
  CTestAppointment master;
  master.SetDescription("Stand-up");
  master.AddImage(3);
  CKitRecurrenceRuleWeekly rule;
  rule.SetDateStart(D(2024, 5, 1));
  // Monday and Wednesday, so both exception dates below fall on the pattern: 8 May is a Wednesday
  // and 13 May a Monday.
  rule.SetDays(1 | 4);
  rule.SetTime(COleDateTimeSpan(0, 9, 0, 0), COleDateTimeSpan(0, 9, 15, 0));
  master.SetRecurrenceRule(&rule);
  master.SetRecurrenceID(9);
  CKitAppointmentPropertyList changed;
  changed.Add(KIT_APPOINTMENT_PROPERTY_DATE_START, new CKitAppointmentProperty(D(2024, 5, 8, 10)));
  changed.Add(KIT_APPOINTMENT_PROPERTY_DATE_FINISH, new CKitAppointmentProperty(D(2024, 5, 8, 11)));
  changed.Add(KIT_APPOINTMENT_PROPERTY_DESCRIPTION, new CKitAppointmentProperty(CString("Late")));
  master.GetRecurrence()->SetException(D(2024, 5, 8), changed, FALSE);
  // The last argument marks the occurrence as deleted, so the archive holds one exception of each
  // sort.
  master.GetRecurrence()->SetException(D(2024, 5, 13), changed, TRUE);

  std::unique_ptr<CKitAppointment> read(ReadAppointment(Store([&](CArchive& ar) { ar.WriteObject(&master); })));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsKindOf(RUNTIME_CLASS(CTestAppointment)));
  EXPECT_TRUE(read->IsRecurrence());
  EXPECT_EQ(read->GetRecurrenceID(), 0u);  // a storage gives it one
  // 1 May 2024 is a Wednesday: the rule starts on the Monday after.
  EXPECT_EQ(read->GetStart(), D(2024, 5, 6, 9));
  EXPECT_EQ(read->GetFinish(), D(2024, 5, 6, 9, 15));
  ASSERT_NE(read->GetRecurrence(), nullptr);
  CKitRecurrenceBaseRule* pRule = read->GetRecurrence()->GetRule();
  ASSERT_TRUE(pRule->IsKindOf(RUNTIME_CLASS(CKitRecurrenceRuleWeekly)));
  EXPECT_EQ(static_cast<CKitRecurrenceRuleWeekly*>(pRule)->GetDays(), 5u);
  auto* pEx = read->GetRecurrence()->GetException(D(2024, 5, 8));
  ASSERT_NE(pEx, nullptr);
  EXPECT_FALSE(pEx->m_bDeleted);
  EXPECT_EQ(pEx->m_dtStart, D(2024, 5, 8, 10));
  EXPECT_TRUE(pEx->m_Properties.IsEqual(master.GetRecurrence()->GetException(D(2024, 5, 8))->m_Properties));
  ASSERT_NE(read->GetRecurrence()->GetException(D(2024, 5, 13)), nullptr);
  EXPECT_TRUE(read->GetRecurrence()->GetException(D(2024, 5, 13))->m_bDeleted);
  EXPECT_EQ(read->GetImages().GetCount(), 1);

  std::unique_ptr<CKitAppointment> clone(CKitAppointment::CreateRecurrenceClone(&master, D(2024, 5, 6)));
  // The clone is edited after it was made, so the changed mark has to survive the archive together
  // with its recurrence ID and date.
  clone->SetDescription("edited");
  clone->SetProperties(changed);
  std::unique_ptr<CKitAppointment> readClone(ReadAppointment(Store([&](CArchive& ar) { ar.WriteObject(clone.get()); })));
  ASSERT_NE(readClone, nullptr);
  EXPECT_TRUE(readClone->IsRecurrenceClone());
  EXPECT_EQ(readClone->GetRecurrenceID(), 9u);
  EXPECT_EQ(readClone->GetRecurrenceDate(), D(2024, 5, 6));
  EXPECT_TRUE(readClone->IsChangedOccurrence());
  // A clone is tied to its master by ID and date alone, so no recurrence object comes back with
  // it.
  EXPECT_EQ(readClone->GetRecurrence(), nullptr);

  // 70,000 icons: the count takes the long form.
  CKitAppointment many;
  CList<int, int> icons;
  for (int i = 0; i < 70000; ++i) icons.AddTail(i);
  CKitAppointmentPropertyList iconProps;
  iconProps.Add(KIT_APPOINTMENT_PROPERTY_IMAGES, new CKitAppointmentPropertyImages(icons));
  many.SetProperties(iconProps);
  // Serialize is called directly instead of WriteObject, so no class header precedes the body and
  // offsets count from its first byte.
  Bytes bytes = Store([&](CArchive& ar) { many.Serialize(ar); });
  // Two dates of 12 bytes, one length byte for the empty description and five DWORDs put the image
  // count at byte 45.
  const size_t at = 12 + 12 + 1 + 4 * 5;
  ASSERT_GT(bytes.size(), at + 6);
  // MFC writes a count of 65535 or more as the word 0xFFFF followed by a DWORD, 6 bytes in all.
  EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 6), ByteWriter().u16(0xFFFF).u32(70000).b);
}

// The body of an appointment, field by field, for damaged forms.
ByteWriter AppointmentHead(double start, double finish, uint32_t recurring) {
  // The last value says whether a recurrence follows. Callers append the rest: the image count for
  // a plain appointment, or the recurrence fields for a master.
  ByteWriter w;
  w.newClass("CKitAppointment").date(start).date(finish).str("x").u32(0).u32(0).u32(0).u32(0).u32(recurring);
  return w;
}

TEST_F(PlannerAppointment, DamagedAppointmentsAreRefused) {
  const double may3 = D(2024, 5, 3).m_dt;
  auto rule = [&](ByteWriter& w, uint32_t kind, uint32_t span) {
    // The order is that of the base rule's Serialize, followed by the daily kind and span: start
    // day, 9:00, 12:00, no limit, limit date, count 10. Kind and span are parameters so that a
    // case can damage just one of them.
    w.newClass("CKitRecurrenceRuleDaily").date(may3).date(0.375, 0).date(0.5, 0).u32(0).date(0).u32(10).u32(kind).u32(span);
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"start status invalid", [&] {
         ByteWriter w;
         w.newClass("CKitAppointment").date(may3, 1).date(may3);
         return w.b;
       }()},
      {"finish beyond the range", AppointmentHead(may3, 3e6, 0).u16(0).b},
      {"images past the end", AppointmentHead(may3, may3, 0).u16(0xFFFF).u32(0x10000000).b},
      {"master whose recurrence is a back-reference", AppointmentHead(may3, may3, 1).u32(0).date(0).u32(0).u16(2).b},
      {"master whose recurrence is a rule", [&] {
         // The rule itself is well formed, with kind 0 and span 1, but it stands where a
         // CKitRecurrence is expected, so the refusal comes from its class.
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0);
         rule(w, 0, 1);
         return w.b;
       }()},
      {"rule that does not advance", [&] {
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
         // A span of 0 is what the daily rule's range check refuses; the kind is valid, so nothing
         // else in the rule is at fault.
         rule(w, 0, 0);
         return w.b;
       }()},
      {"rule of an unknown kind", [&] {
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
         // Kinds 0 and 1 exist, so 2 is the smallest value that must be refused.
         rule(w, 2, 1);
         return w.b;
       }()},
      {"exception list referring back to the rule", [&] {
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
         rule(w, 0, 1);  // class 5, object 6
         // One exception follows, and in place of its property list it has a reference to object
         // 6, the rule. The object exists but has the wrong class.
         w.u32(1).date(may3).date(may3).date(may3).u32(0).u16(6);
         return w.b;
       }()},
      {"exception count past the end", [&] {
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
         rule(w, 0, 1);
         // The count promises over 16 million exceptions while the data ends right after it.
         w.u32(0x01000000);
         return w.b;
       }()},
      {"exception with a damaged list", [&] {
         ByteWriter w = AppointmentHead(may3, may3, 1);
         w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
         rule(w, 0, 1);
         // The damage lies in a property inside the exception's list, so the error has to travel
         // out through the list, the recurrence and the appointment.
         w.u32(1).date(may3).date(may3).date(may3).u32(0).newClass("CKitAppointmentPropertyList").u32(1).u32(2)
             .newClass("CKitAppointmentProperty").u16(VT_BSTR).u32(1);
         return w.b;
       }()},
  };
  for (const auto& c : cases) {
    int cause = -1;
    CKitAppointment* p = ReadAppointment(c.bytes, &cause);
    EXPECT_NE(cause, -1) << c.what;
    EXPECT_EQ(p, nullptr) << c.what;
    // Nothing is left to delete when the test passes; this frees an object that was wrongly
    // accepted, and deleting nullptr does nothing.
    delete p;
  }
}

// An exception that neither deletes nor changes anything is never made by
// editing, but an archive can carry one. Its occurrence looks like the
// pattern's own yet was listed ahead of the pattern walk, so a range's plain
// occurrences went backwards (and one off the pattern appeared).
TEST_F(PlannerAppointment, ExceptionsThatChangeNothingAreLeftOutOnLoad) {
  const struct {
    const char* what;
    COleDateTime date;
  } cases[] = {
      {"on a pattern day", D(2024, 5, 9)},
      {"off the pattern", D(2024, 5, 8)},
  };
  // Mondays and Thursdays at 9:00 from Monday 6 May; 13 May deleted.
  const double may6 = D(2024, 5, 6).m_dt;
  for (const auto& c : cases) {
    ByteWriter w;
    // The fractions are times of day: 0.375 is 9:00 and 0.4375 is 10:30.
    w.newClass("CKitAppointment").date(may6 + 0.375).date(may6 + 0.4375).str("x").u32(0).u32(0).u32(0).u32(0).u32(1);
    w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
    w.newClass("CKitRecurrenceRuleWeekly").date(may6).date(0.375, 0).date(0.4375, 0).u32(0).date(0).u32(0).u32(1).u32(1 | 8);
    w.u32(2);
    // The first exception is a real deletion, which must stay while the empty one after it is left
    // out.
    w.date(D(2024, 5, 13).m_dt).date(0).date(0).u32(1);
    // Not deleted, and with the pattern's own times of 9:00 to 10:30. Together with the empty
    // property list that follows, it changes nothing.
    w.date(c.date.m_dt).date(c.date.m_dt + 0.375).date(c.date.m_dt + 0.4375).u32(0);
    w.newClass("CKitAppointmentPropertyList").u32(0);
    w.u16(0);
    // Starts at 0 so that the -1 expected below can only come from a load that threw nothing.
    int cause = 0;
    std::unique_ptr<CKitAppointment> p(ReadAppointment(w.b, &cause));
    ASSERT_EQ(cause, -1) << c.what;
    ASSERT_NE(p, nullptr) << c.what;
    CKitRecurrence* pRec = p->GetRecurrence();
    ASSERT_NE(pRec, nullptr) << c.what;
    EXPECT_FALSE(pRec->HasException(c.date)) << c.what;
    ASSERT_NE(pRec->GetException(D(2024, 5, 13)), nullptr) << c.what;
    EXPECT_TRUE(pRec->GetException(D(2024, 5, 13))->m_bDeleted) << c.what;

    // A loaded master has recurrence ID 0 until a storage assigns one, so the test does that
    // before the query.
    p->SetRecurrenceID(1);
    CArray<CKitAppointment*, CKitAppointment*> found;
    pRec->Query(found, D(2024, 5, 1), D(2024, 5, 31, 23, 59, 59));
    std::vector<COleDateTime> starts;
    for (INT_PTR i = 0; i < found.GetSize(); ++i) {
      starts.push_back(found[i]->GetStart());
      // Query hands over newly made appointments, which the caller must delete.
      delete found[i];
    }
    // The comparison covers order as well as content: 9 May appears once, in its place, 13 May is
    // gone and 8 May does not appear.
    EXPECT_EQ(starts, (std::vector<COleDateTime>{D(2024, 5, 6, 9), D(2024, 5, 9, 9), D(2024, 5, 16, 9),
                                                 D(2024, 5, 20, 9), D(2024, 5, 23, 9), D(2024, 5, 27, 9),
                                                 D(2024, 5, 30, 9)}))
        << c.what;
  }
}

TEST_F(PlannerAppointment, SwappedIntervalsAndRuleTimesAreTakenInOrder) {
  const double may3 = D(2024, 5, 3).m_dt;
  ByteWriter w;
  // The master's own interval runs from 12:00 back to 6:00, times that differ from the rule's, so
  // the checks below show which of the two is used.
  w.newClass("CKitAppointment").date(may3 + 0.5).date(may3 + 0.25).str("x").u32(0).u32(0).u32(0).u32(0).u32(1);
  w.u32(0).date(0).u32(0).newClass("CKitRecurrence");
  // The rule's times are 12:00 and 9:00, which must load as 9:00 to 12:00.
  w.newClass("CKitRecurrenceRuleDaily").date(may3).date(0.5, 0).date(0.375, 0).u32(0).date(0).u32(10).u32(0).u32(1);
  // The exception runs from 18:00 back to 12:00 and is marked deleted, which shows that its
  // interval is put in order all the same.
  w.u32(1).date(may3).date(may3 + 0.75).date(may3 + 0.5).u32(1);
  w.u16(0);
  int cause = 0;
  std::unique_ptr<CKitAppointment> p(ReadAppointment(w.b, &cause));
  ASSERT_EQ(cause, -1);
  ASSERT_NE(p, nullptr);
  // The start is the rule's 9:00, not the 6:00 of the stored interval.
  EXPECT_EQ(p->GetStart(), D(2024, 5, 3, 9));
  EXPECT_EQ(p->GetFinish(), D(2024, 5, 3, 12));
  auto* pEx = p->GetRecurrence()->GetException(D(2024, 5, 3));
  ASSERT_NE(pEx, nullptr);
  EXPECT_EQ(pEx->m_dtStart, D(2024, 5, 3, 12));
  EXPECT_EQ(pEx->m_dtFinish, D(2024, 5, 3, 18));

  // A plain appointment read with its ends swapped.
  ByteWriter plain;
  plain.newClass("CKitAppointment").date(may3 + 0.5).date(may3 + 0.25).str("x").u32(0).u32(0).u32(0).u32(0).u32(0).u16(0);
  std::unique_ptr<CKitAppointment> q(ReadAppointment(plain.b, &cause));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetStart(), D(2024, 5, 3, 6));

  // A master whose recurrence has no rule stays plain with its interval.
  ByteWriter noRule;
  noRule.newClass("CKitAppointment").date(may3 + 0.25).date(may3 + 0.5).str("x").u32(0).u32(0).u32(0).u32(0).u32(1);
  // The recurrence object is present but holds a null rule and no exceptions; the final zero is
  // the empty image count.
  noRule.u32(0).date(0).u32(0).newClass("CKitRecurrence").u16(0).u32(0).u16(0);
  std::unique_ptr<CKitAppointment> r(ReadAppointment(noRule.b, &cause));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->IsRecurrence());
  EXPECT_EQ(r->GetRecurrence(), nullptr);
  EXPECT_EQ(r->GetStart(), D(2024, 5, 3, 6));
}

}  // namespace

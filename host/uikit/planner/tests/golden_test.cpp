// The archive form written byte by byte from the encoding tables, read back
// from a real file, and written again unchanged.
#include <filesystem>
#include <fstream>

#include "planner_test_util.h"

namespace {

std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

Bytes GoldenBytes() {
  ByteWriter w;
  // A plain appointment: 3 May 2024, 12:00 to 18:00, with two icons.
  const double may3 = 45415.0, may6 = 45418.0;
  w.newClass("CKitAppointment");  // class 1, object 2
  w.date(may3 + 0.5).date(may3 + 0.75).str("Lunch").u32(0).u32(0x00FF0000).u32(0xFF000000).u32(0x00000080).u32(0);
  w.u16(2).u32(3).u32(1);
  // A recurring master: Mondays and Thursdays, 09:00 to 10:30, 20 times.
  w.u16(0x8001);  // object 3
  w.date(may6 + 0.375).date(may6 + 0.4375).str("Standup").u32(0).u32(0xFF000000).u32(0xFF000000).u32(0xFF000000);
  w.u32(1).u32(0).date(0).u32(0);
  w.newClass("CKitRecurrence");            // class 4, object 5
  w.newClass("CKitRecurrenceRuleWeekly");  // class 6, object 7
  w.date(may6).date(0.375).date(0.4375).u32(1).date(0).u32(20).u32(1).u32(1 | 8);
  w.u32(2);
  // Thursday 9 May changed: only its text.
  w.date(may6 + 3).date(may6 + 3 + 0.375).date(may6 + 3 + 0.4375).u32(0);
  w.newClass("CKitAppointmentPropertyList").u32(1).u32(KIT_APPOINTMENT_PROPERTY_DESCRIPTION);  // class 8, object 9
  std::u16string moved = U16("Moved");
  w.newClass("CKitAppointmentProperty").u16(VT_BSTR).u32(static_cast<uint32_t>(moved.size() * 2));  // class 10, object 11
  for (char16_t c : moved) w.u16(c);
  // Monday 13 May deleted.
  w.date(may6 + 7).date(0).date(0).u32(1);
  w.u16(0);  // the master's icons
  return w.b;
}

TEST(PlannerGoldenArchive, ReadFromAFileAndWrittenAgain) {
  const Bytes golden = GoldenBytes();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kitplanner-golden-" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(golden.data()), static_cast<std::streamsize>(golden.size()));
  }

  std::unique_ptr<CKitAppointment> plain, master;
  {
    CFile file(path.string().c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    plain.reset(static_cast<CKitAppointment*>(ar.ReadObject(RUNTIME_CLASS(CKitAppointment))));
    master.reset(static_cast<CKitAppointment*>(ar.ReadObject(RUNTIME_CLASS(CKitAppointment))));
  }
  std::filesystem::remove(path);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(master, nullptr);

  EXPECT_EQ(plain->GetStart(), D(2024, 5, 3, 12));
  EXPECT_STREQ(plain->GetDescription().GetString(), "Lunch");
  EXPECT_EQ(plain->GetBackgroundColor(), 0x00FF0000u);
  EXPECT_EQ(plain->GetImages().GetCount(), 2);
  ASSERT_TRUE(master->IsRecurrence());
  EXPECT_EQ(master->GetStart(), D(2024, 5, 6, 9));
  EXPECT_EQ(master->GetFinish(), D(2024, 5, 6, 10, 30));
  CKitRecurrence* pRec = master->GetRecurrence();
  ASSERT_NE(pRec, nullptr);
  EXPECT_TRUE(pRec->GetException(D(2024, 5, 13))->m_bDeleted);
  std::unique_ptr<CKitAppointment> changed(pRec->GetOccurrence(D(2024, 5, 9)));
  EXPECT_EQ(changed, nullptr);  // no id yet: a storage gives it one
  master->SetRecurrenceID(1);
  changed.reset(pRec->GetOccurrence(D(2024, 5, 9)));
  ASSERT_NE(changed, nullptr);
  EXPECT_STREQ(changed->GetDescription().GetString(), "Moved");
  EXPECT_TRUE(changed->IsChangedOccurrence());
  master->SetRecurrenceID(0);

  const Bytes again = Store([&](CArchive& ar) {
    ar.WriteObject(plain.get());
    ar.WriteObject(master.get());
  });
  EXPECT_EQ(again, golden);
}

}  // namespace

// The planner's data: expanding ten years of a daily rule (3,653 clones;
// aim: under 10 ms), a one-month query of a storage holding 10,000
// appointments and 50 recurring masters (aim: under 5 ms), and 10,000
// appointments written and read through the archive (aim: under 50 ms
// each way).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "kitappointmentstorage.h"
#include "kitrecurrence.h"

namespace {

using AppArray = CArray<CKitAppointment*, CKitAppointment*>;

// The array mixes pointers to stored appointments with clones made for the query. Only the clones
// are deleted here, since the stored ones must survive for the next pass; emptying the array then
// drops the dangling pointers.
void FreeClones(AppArray& ar) {
  for (INT_PTR i = 0; i < ar.GetSize(); ++i)
    if (ar[i]->IsRecurrenceClone()) delete ar[i];
  ar.RemoveAll();
}

void BM_ExpandDailyTenYears(benchmark::State& state) {
  CKitRecurrenceRuleDaily rule;
  rule.SetDateStart(COleDateTime(2020, 1, 1, 0, 0, 0));
  rule.SetTime(COleDateTimeSpan(0, 9, 0, 0), COleDateTimeSpan(0, 10, 0, 0));
  CKitAppointment master;
  master.SetDescription("daily");
  master.SetRecurrenceRule(&rule);
  master.SetRecurrenceID(1);
  AppArray found;
  for (auto _ : state) {
    // The range ends at 23:59:59 so that the last day's 9 to 10 o'clock occurrence falls inside
    // it.
    master.GetRecurrence()->Query(found, COleDateTime(2020, 1, 1, 0, 0, 0), COleDateTime(2029, 12, 31, 23, 59, 59));
    benchmark::DoNotOptimize(found.GetSize());
    state.PauseTiming();
    FreeClones(found);
    state.ResumeTiming();
  }
  // Worked out from the calendar, not counted from the result: 10 * 365 days plus the leap days of
  // 2020, 2024 and 2028.
  state.counters["clones"] = 3653;
}
BENCHMARK(BM_ExpandDailyTenYears)->Unit(benchmark::kMillisecond);

void BM_QueryMonth(benchmark::State& state) {
  CKitAppointmentStorage storage;
  // A fixed seed gives every run the same appointments, so timings can be compared.
  std::mt19937 rng(1);
  for (int i = 0; i < 10000; ++i) {
    // Starts fall on quarter hours across the 366 days of 2024: a draw of 100 is 100/96 days, or 2
    // January 01:00. Lengths run from 0 to 199 quarter hours, so some items are empty and some
    // cross midnight.
    COleDateTime s = COleDateTime(2024, 1, 1, 0, 0, 0) + COleDateTimeSpan(static_cast<double>(rng() % (366 * 96)) / 96.0);
    storage.Add(new CKitAppointment(s, s + COleDateTimeSpan(static_cast<double>(rng() % 200) / 96.0), "item"));
  }
  for (int i = 0; i < 50; ++i) {
    CKitRecurrenceRuleWeekly rule;
    rule.SetDateStart(COleDateTime(2023, 1 + i % 12, 1, 0, 0, 0));
    // Yields 1 to 127, so the value is never zero and fits in seven bits.
    rule.SetDays(1 + rng() % 127);
    rule.SetTime(COleDateTimeSpan(0, 8 + i % 8, 0, 0), COleDateTimeSpan(0, 9 + i % 8, 0, 0));
    auto* master = new CKitAppointment;
    master->SetDescription("series");
    master->SetRecurrenceRule(&rule);
    storage.Add(master);
  }
  AppArray found;
  for (auto _ : state) {
    storage.Query(found, COleDateTime(2024, 6, 1, 0, 0, 0), COleDateTime(2024, 6, 30, 23, 59, 59));
    benchmark::DoNotOptimize(found.GetSize());
    state.PauseTiming();
    FreeClones(found);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QueryMonth)->Unit(benchmark::kMillisecond);

std::vector<std::unique_ptr<CKitAppointment>> TenThousand() {
  std::vector<std::unique_ptr<CKitAppointment>> apps;
  for (int i = 0; i < 10000; ++i) {
    // One-hour appointments set end to end: i = 25 starts on 2 January at 01:00.
    COleDateTime s = COleDateTime(2024, 1, 1, 0, 0, 0) + COleDateTimeSpan(static_cast<double>(i) / 24.0);
    apps.push_back(std::make_unique<CKitAppointment>(s, s + COleDateTimeSpan(1.0 / 24.0), "appointment text"));
    apps.back()->AddImage(i % 5);
  }
  return apps;
}

void BM_ArchiveWrite(benchmark::State& state) {
  auto apps = TenThousand();
  for (auto _ : state) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    for (auto& p : apps) ar.WriteObject(p.get());
    // Closing flushes the archive's buffer into the file, so the length read next is complete.
    ar.Close();
    benchmark::DoNotOptimize(file.GetLength());
  }
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state) {
  auto apps = TenThousand();
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    for (auto& p : apps) ar.WriteObject(p.get());
    ar.Close();
  }
  for (auto _ : state) {
    // Writing, and each earlier pass, leaves the position past the data.
    file.SeekToBegin();
    std::vector<CObject*> read;
    read.reserve(apps.size());
    {
      // The inner scope ends the archive while the clock still runs, before the objects are
      // deleted untimed.
      CArchive ar(&file, CArchive::load);
      for (size_t i = 0; i < apps.size(); ++i) read.push_back(ar.ReadObject(RUNTIME_CLASS(CKitAppointment)));
    }
    state.PauseTiming();
    for (CObject* p : read) delete p;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

}  // namespace

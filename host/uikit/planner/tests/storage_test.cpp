// The appointment storage: day lists, multi-day appointments, masters and
// clones, and range queries against an oracle.
#include <climits>
#include <map>
#include <random>
#include <set>

#include "kitappointmentstorage.h"
#include "kitplanner.h"
#include "planner_test_util.h"
#include "recurrence_oracle.h"

using namespace oracle;

namespace {

using AppArray = CArray<CKitAppointment*, CKitAppointment*>;

// The clones of a query belong to the caller.
void FreeClones(AppArray& ar) {
  // A query result mixes pointers to stored appointments, which the storage still owns, with
  // clones made for the caller. Only the clones may be deleted here.
  for (INT_PTR i = 0; i < ar.GetSize(); ++i)
    if (ar[i]->IsRecurrenceClone()) delete ar[i];
  ar.RemoveAll();
}

std::vector<CString> Texts(const AppArray& ar) {
  std::vector<CString> out;
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) out.push_back(ar[i]->GetDescription());
  return out;
}

// Appointments are listed by start, and a, c and d, which all start at 9:00, keep the order in
// which they were added. The storage owns what it is given, which is why nothing is deleted here.
TEST(PlannerStorage, DayListOrderAndMultiDay) {
  CKitAppointmentStorage storage;
  storage.Add(new CKitAppointment(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "a"));
  storage.Add(new CKitAppointment(D(2024, 5, 3, 8), D(2024, 5, 3, 9), "b"));
  storage.Add(new CKitAppointment(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "c"));
  storage.Add(new CKitAppointment(D(2024, 5, 3, 9), D(2024, 5, 3, 11), "d"));
  AppArray all;
  storage.QueryAll(all);
  EXPECT_EQ(Texts(all), (std::vector<CString>{"b", "a", "c", "d"}));

  // Three ways to reach 4 May. The night one runs to 2:00 and belongs to it; the late one ends
  // exactly at midnight and does not; the all-day one has the same midnight finish but counts its
  // last date in full. The all-day one comes first because it starts on 2 May.
  auto* night = new CKitAppointment(D(2024, 5, 3, 22), D(2024, 5, 4, 2), "night");
  auto* toMidnight = new CKitAppointment(D(2024, 5, 3, 22), D(2024, 5, 4), "late");
  auto* allDay = new CKitAppointment(D(2024, 5, 2), D(2024, 5, 4), "days");
  allDay->SetAllDay(TRUE);
  storage.Add(night);
  storage.Add(toMidnight);
  storage.Add(allDay);
  AppArray may4;
  storage.Query(may4, D(2024, 5, 4), D(2024, 5, 4, 23, 59, 59));
  EXPECT_EQ(Texts(may4), (std::vector<CString>{"days", "night"}));

  // Moving from 3 May to 5 May with the former date.
  CKitAppointment* pA = all[1];
  // The interval changes while the storage still files the appointment under 3 May, so Update has
  // to be told the former date to find it.
  pA->SetInterval(D(2024, 5, 5, 9), D(2024, 5, 5, 10));
  EXPECT_TRUE(storage.Update(pA, D(2024, 5, 3), FALSE));
  AppArray may3, may5;
  storage.Query(may3, D(2024, 5, 3), D(2024, 5, 3, 23, 59, 59));
  storage.Query(may5, D(2024, 5, 5), D(2024, 5, 5, 23, 59, 59));
  EXPECT_EQ(Texts(may5), (std::vector<CString>{"a"}));
  EXPECT_EQ(std::count(may3.GetData(), may3.GetData() + may3.GetSize(), pA), 0);
  // Under a wrong former date nothing moves, unless forced.
  pA->SetInterval(D(2024, 5, 6, 9), D(2024, 5, 6, 10));
  // Only the filing fails: the appointment keeps its new interval but stays listed under 5 May.
  // That is why the next call, with 5 May as the former date, succeeds.
  EXPECT_FALSE(storage.Update(pA, D(2024, 5, 1), FALSE));
  EXPECT_EQ(pA->GetStart(), D(2024, 5, 6, 9));
  EXPECT_TRUE(storage.Update(pA, D(2024, 5, 5), FALSE));

  EXPECT_FALSE(storage.Add(nullptr));
  EXPECT_FALSE(storage.Remove(nullptr));
  // This one lives on the stack and was not added, so Remove must refuse it without deleting it.
  CKitAppointment stranger(D(2024, 5, 3, 9), D(2024, 5, 3, 10), "x");
  EXPECT_FALSE(storage.Remove(&stranger));
}

// Masters are kept apart from ordinary appointments. Queries show their occurrences as clones, and
// edits made to a clone reach the master only through Update, Remove or Add.
TEST(PlannerStorage, MastersClonesAndIds) {
  CKitAppointmentStorage storage;
  EXPECT_TRUE(storage.IsEmpty());
  CKitRecurrenceRuleDaily rule;
  rule.SetDateStart(D(2024, 5, 1));
  rule.SetTime(COleDateTimeSpan(0, 9, 0, 0), COleDateTimeSpan(0, 10, 0, 0));
  // An id of 0 leaves the choice to the storage. The masters are all set up from one rule object
  // on the stack.
  auto master = [&](DWORD id) {
    auto* p = new CKitAppointment;
    p->SetDescription("daily");
    p->SetRecurrenceRule(&rule);
    if (id) p->SetRecurrenceID(id);
    return p;
  };
  CKitAppointment* m1 = master(0);
  storage.Add(m1);
  storage.Add(master(0));
  storage.Add(master(7));
  CKitAppointment* m8 = master(0);
  storage.Add(m8);
  // The storage hands out 1 and 2, accepts the given 7, and goes on from the highest id it has
  // seen, so the fourth master gets 8.
  EXPECT_EQ(m1->GetRecurrenceID(), 1u);
  EXPECT_EQ(m8->GetRecurrenceID(), 8u);
  EXPECT_EQ(storage.FindRecurrence(7)->GetRecurrenceID(), 7u);
  EXPECT_TRUE(storage.IsEmpty());  // masters are not counted
  // A master can be removed through either call. After these three only the first series is left,
  // so the queries below see one daily series.
  storage.RemoveRecurrence(storage.FindRecurrence(2));
  storage.Remove(storage.FindRecurrence(7));
  storage.Remove(m8);
  EXPECT_EQ(storage.FindRecurrence(2), nullptr);

  storage.Add(new CKitAppointment(D(2024, 5, 2, 8), D(2024, 5, 2, 8, 30), "plain"));
  AppArray week;
  storage.Query(week, D(2024, 5, 1), D(2024, 5, 3, 23, 59, 59));
  // Results are sorted by start across both kinds: the plain one at 8:00 on 2 May comes before
  // that day's 9:00 clone. So index 2 is the clone of 2 May and index 3 that of 3 May.
  EXPECT_EQ(Texts(week), (std::vector<CString>{"daily", "plain", "daily", "daily"}));
  // An edited clone handed back changes its occurrence.
  CKitAppointment* clone = week[2];
  clone->SetDescription("edited");
  // Update copies the edit into the series and leaves the clone with the caller, so FreeClones
  // below still has to delete it.
  EXPECT_TRUE(storage.Update(clone, clone->GetStart(), FALSE));
  // A removed clone is deleted and its occurrence hidden.
  CKitAppointment* last = week[3];
  // The pointer is taken out of the array before Remove deletes the clone; otherwise FreeClones
  // would touch freed memory.
  week[3] = nullptr;
  week.SetSize(3);
  EXPECT_TRUE(storage.Remove(last));
  FreeClones(week);
  storage.Query(week, D(2024, 5, 1), D(2024, 5, 3, 23, 59, 59));
  EXPECT_EQ(Texts(week), (std::vector<CString>{"daily", "plain", "edited"}));
  FreeClones(week);

  // A clone added is taken into its master and deleted.
  storage.Query(week, D(2024, 5, 4), D(2024, 5, 4, 23, 59, 59));
  ASSERT_EQ(week.GetSize(), 1);
  week[0]->SetDescription("added");
  EXPECT_TRUE(storage.Add(week[0]));
  // Add has already deleted the clone, so the array is only emptied here and FreeClones must not
  // be used.
  week.RemoveAll();
  storage.Query(week, D(2024, 5, 4), D(2024, 5, 4, 23, 59, 59));
  EXPECT_EQ(Texts(week), (std::vector<CString>{"added"}));
  FreeClones(week);

  // Removing the master removes the series.
  storage.Remove(m1);
  storage.Query(week, D(2024, 5, 1), D(2024, 5, 4, 23, 59, 59));
  EXPECT_EQ(Texts(week), (std::vector<CString>{"plain"}));
  storage.RemoveAll();
  EXPECT_TRUE(storage.IsEmpty());
  // Ids are not handed out again.
  CKitAppointment* next = master(0);
  storage.Add(next);
  // The highest id so far was 8, and RemoveAll does not reset the counter, so the next one is 9.
  EXPECT_EQ(next->GetRecurrenceID(), 9u);
}

// A clone whose master is not stored is kept as an ordinary appointment;
// updating and removing it then treat it as one.
TEST(PlannerStorage, OrphanCloneBecomesOrdinary) {
  CKitRecurrenceRuleDaily rule;
  rule.SetDateStart(D(2024, 5, 1));
  rule.SetTime(COleDateTimeSpan(0, 9, 0, 0), COleDateTimeSpan(0, 10, 0, 0));
  CKitAppointment master;
  master.SetRecurrenceRule(&rule);
  master.SetRecurrenceID(42);
  // The clone refers to series 42, which the storage below does not know.
  CKitAppointment* orphan = CKitAppointment::CreateRecurrenceClone(&master, D(2024, 5, 3));

  CKitAppointmentStorage storage;
  // Add normally deletes a clone after taking its change into the master. With no master it keeps
  // this very object and clears its recurrence state, so the pointer stays usable.
  EXPECT_TRUE(storage.Add(orphan));
  EXPECT_FALSE(orphan->IsRecurrence());
  EXPECT_FALSE(orphan->IsRecurrenceClone());
  EXPECT_FALSE(storage.IsEmpty());
  orphan->SetInterval(D(2024, 5, 4, 9), D(2024, 5, 4, 10));
  // The former date is now needed, as for any plain appointment: the storage files it under 3 May
  // until this call.
  EXPECT_TRUE(storage.Update(orphan, D(2024, 5, 3), FALSE));
  AppArray found;
  storage.Query(found, D(2024, 5, 4), D(2024, 5, 4, 23, 59, 59));
  ASSERT_EQ(found.GetSize(), 1);
  EXPECT_EQ(found[0], orphan);
  EXPECT_TRUE(storage.Remove(orphan));
  EXPECT_TRUE(storage.IsEmpty());
  // Remove has deleted the orphan, so the array holds a dangling pointer that must be dropped
  // before the next use.
  found.RemoveAll();
  storage.Query(found, D(2024, 5, 1), D(2024, 5, 9, 23, 59, 59));
  EXPECT_EQ(found.GetSize(), 0);
}

// Random adds, moves and removals of plain appointments, masters and
// clones; every query equals what the oracle keeps.
TEST(PlannerStorage, QueryMatchesTheOracle) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    CKitAppointmentStorage storage;
    // Pointers to what the storage owns, kept as the expected contents. They are added and erased
    // in step with the storage and are not deleted here.
    std::vector<CKitAppointment*> plain;
    // The model of one series: its settings, its text, and the changed occurrences keyed by their
    // original day number, which stays the same when an occurrence is moved.
    struct Series {
      Settings s;
      CString text;
      struct Change {
        bool deleted;
        double start, finish;
        std::string text;
      };
      std::map<long, Change> changes;
    };
    std::map<DWORD, Series> series;
    // Every third round works wholly before the zero date. There the raw date value carries the
    // time of day away from zero, so times are compared through Linear instead of as stored
    // numbers.
    const long base = (round % 3 == 0) ? -400 : 45000;
    int serial = 0;

    auto randomPlain = [&] {
      long day = base + static_cast<long>(rng() % 120);
      // Starts fall on quarter hours, and lengths run from zero to just over three days, which
      // gives both empty and multi-day appointments.
      COleDateTime s = FromDay(day) + COleDateTimeSpan(static_cast<double>(rng() % 96) / 96.0);
      COleDateTime f = s + COleDateTimeSpan(static_cast<double>(rng() % 300) / 96.0);
      auto* p = new CKitAppointment(s, f, ("p" + std::to_string(++serial)).c_str());
      if (rng() % 6 == 0) p->SetAllDay(TRUE);
      return p;
    };

    for (int step = 0; step < 150; ++step) {
      // Four in ten steps add a plain appointment, and so does a step that finds none left. Op 6
      // with six series already present, and op 7 when its extra draw fails, fall through to the
      // last branch and change an occurrence instead.
      const unsigned op = rng() % 10;
      if (op < 4 || plain.empty()) {
        CKitAppointment* p = randomPlain();
        ASSERT_TRUE(storage.Add(p));
        plain.push_back(p);
      } else if (op == 4) {
        size_t i = rng() % plain.size();
        CKitAppointment* p = plain[i];
        // The former start has to be saved before SetInterval overwrites it, because Update looks
        // the appointment up by it.
        COleDateTime former = p->GetStart();
        // This appointment only supplies a random interval and is freed at the end of the branch.
        // The moved one keeps its own text and all-day flag.
        std::unique_ptr<CKitAppointment> moved(randomPlain());
        p->SetInterval(moved->GetStart(), moved->GetFinish());
        ASSERT_TRUE(storage.Update(p, former, FALSE));
      } else if (op == 5) {
        size_t i = rng() % plain.size();
        ASSERT_TRUE(storage.Remove(plain[i]));
        plain.erase(plain.begin() + static_cast<long>(i));
      } else if (op == 6 && series.size() < 6) {
        Settings s = RandomSettings(rng);
        // The random start, limit and finish are replaced so that the series falls near the
        // queried days. The finish is up to one minute short of two days after the start, so
        // occurrences can overlap each other.
        s.start = base + static_cast<long>(rng() % 60);
        s.limitDate = s.start + static_cast<long>(rng() % 200);
        s.timeFinish = s.timeStart + static_cast<double>(rng() % (2 * 1440)) / 1440.0;
        auto rule = MakeRule(s);
        auto* m = new CKitAppointment;
        CString text(("m" + std::to_string(++serial)).c_str());
        m->SetDescription(text);
        m->SetRecurrenceRule(rule.get());
        ASSERT_TRUE(storage.Add(m));
        // The id is read after Add, since the storage assigns it there. The local rule ends with
        // this branch while the master lives on.
        series[m->GetRecurrenceID()] = Series{s, text, {}};
      } else if (op == 7 && !series.empty() && rng() % 4 == 0) {
        auto it = series.begin();
        std::advance(it, static_cast<long>(rng() % series.size()));
        ASSERT_TRUE(storage.Remove(storage.FindRecurrence(it->first)));
        // Erasing comes last because the iterator's key is needed to find the master. The recorded
        // changes vanish with the series, as they must in the storage.
        series.erase(it);
      } else if (op == 8) {
        // An orphan clone: its master is not in this storage.
        CKitRecurrenceRuleDaily rule;
        rule.SetDateStart(FromDay(base + static_cast<long>(rng() % 100)));
        rule.SetTime(COleDateTimeSpan(0, 7, 0, 0), COleDateTimeSpan(0, 8, 0, 0));
        CKitAppointment outsider;
        outsider.SetDescription(("o" + std::to_string(++serial)).c_str());
        outsider.SetRecurrenceRule(&rule);
        // The id is far above those the storage can reach in 150 steps, so no stored master can
        // match it by chance.
        outsider.SetRecurrenceID(100000);
        CKitAppointment* orphan = CKitAppointment::CreateRecurrenceClone(&outsider, rule.GetDateStart());
        ASSERT_TRUE(storage.Add(orphan));
        // From here on the orphan is expected to behave like any other plain appointment, so later
        // steps may move or remove it.
        plain.push_back(orphan);
      } else {
        // Change, move or delete one occurrence through a clone.
        AppArray found;
        long day = base + static_cast<long>(rng() % 120);
        storage.Query(found, FromDay(day), FromDay(day + 6) + COleDateTimeSpan(0, 23, 59, 59));
        std::vector<CKitAppointment*> clones;
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
          if (found[i]->IsRecurrenceClone()) clones.push_back(found[i]);
        if (!clones.empty()) {
          CKitAppointment* c = clones[rng() % clones.size()];
          CKitAppointment* chosen = c;
          Series& sr = series.at(c->GetRecurrenceID());
          // The key is the occurrence's own date and not its present start, which an earlier step
          // may have moved to another day.
          long date = std::lround(c->GetRecurrenceDate().m_dt);
          const unsigned how = rng() % 4;
          // The record begins with the clone's present values, which already include earlier
          // changes. A step that alters only the text thus keeps an earlier move.
          Series::Change change{false, Linear(c->GetStart()), Linear(c->GetFinish()),
                                std::string(c->GetDescription().GetString())};
          if (how == 0) {
            change.deleted = true;
            sr.changes[date] = change;
            ASSERT_TRUE(storage.Remove(c));
            c = nullptr;
          } else {
            if (how == 1) {
              change.text = "c" + std::to_string(++serial);
              c->SetDescription(change.text.c_str());
            } else {
              // The draw gives whole numbers from -4 to 4, halved to a shift of -2 to 2 days. The
              // new length is below a day and a half and can be zero.
              COleDateTime st = c->GetStart() + COleDateTimeSpan(static_cast<double>(static_cast<int>(rng() % 9) - 4) / 2.0);
              c->SetInterval(st, st + COleDateTimeSpan(static_cast<double>(rng() % 72) / 48.0));
              change.start = Linear(c->GetStart());
              change.finish = Linear(c->GetFinish());
            }
            sr.changes[date] = change;
            if (rng() % 2) {
              ASSERT_TRUE(storage.Add(c));  // taken and deleted by the storage
              c = nullptr;
            } else {
              // After a move, the date passed here is the clone's new start, not its former one.
              // The occurrence must still be found, so the storage has to go by the recurrence
              // date.
              ASSERT_TRUE(storage.Update(c, c->GetStart(), FALSE));
            }
          }
          // The storage took the chosen clone when c is cleared; the rest
          // are ours.
          for (CKitAppointment* x : clones)
            if (x != chosen || c != nullptr) delete x;
        }
      }

      // Query a random range and compare with the oracle.
      long from = base - 5 + static_cast<long>(rng() % 130);
      long to = from + static_cast<long>(rng() % 10);
      // The range ends at the last second of its final day, matching the 23:59:59 given to the
      // query below.
      const double rFrom = static_cast<double>(from), rTo = static_cast<double>(to) + 86399.0 / 86400.0;
      std::multiset<Key> expected;
      for (CKitAppointment* p : plain) {
        double st = Linear(p->GetStart()), fi = Linear(p->GetFinish());
        // The small addition keeps a midnight start, stored a hair below the whole number, from
        // being counted to the day before.
        long startDay = static_cast<long>(std::floor(st + 1e-9));
        bool multiDate = !CKitPlannerView::IsSameDay(p->GetStart(), p->GetFinish());
        // A plain appointment is found by its start day, or when it began earlier on another date
        // and runs past the range's first midnight. Ending exactly at that midnight counts only
        // for an all-day one.
        bool in = (startDay >= from && startDay <= to) ||
                  (st < rFrom && multiDate && (fi > rFrom + 1e-9 || (std::fabs(fi - rFrom) < 1e-9 && p->IsAllDay())));
        // LONG_MIN stands in place of an occurrence date, so a plain appointment cannot match a
        // clone with the same times and text.
        if (in) expected.insert({LONG_MIN, Seconds(st), Seconds(fi), p->GetDescription().GetString()});
      }
      for (const auto& [id, sr] : series) {
        // The dates run ten days past the range, because an occurrence that belongs later may have
        // been moved back into it.
        for (long n : OracleDates(sr.s, to + 10)) {
          double st = static_cast<double>(n) + sr.s.timeStart, fi = static_cast<double>(n) + sr.s.timeFinish;
          std::string text = sr.text.GetString();
          auto it = sr.changes.find(n);
          if (it != sr.changes.end()) {
            if (it->second.deleted) continue;
            st = it->second.start;
            fi = it->second.finish;
            text = it->second.text;
          }
          // Occurrences are judged by exact times with a small tolerance. One that started before
          // the range must finish after its first moment; there is no all-day exception as there
          // is for plain appointments.
          bool in = (st >= rFrom - 1e-9 && st <= rTo + 1e-9) || (st < rFrom - 1e-9 && fi > rFrom + 1e-9);
          if (in) expected.insert({n, Seconds(st), Seconds(fi), text});
        }
      }
      AppArray found;
      storage.Query(found, FromDay(from), FromDay(to) + COleDateTimeSpan(0, 23, 59, 59));
      // The contents are compared without regard to order, as appointments that compare equal may
      // come in either order. The order is checked separately below.
      std::multiset<Key> actual;
      bool sorted = true;
      for (INT_PTR i = 0; i < found.GetSize(); ++i) {
        CKitAppointment* p = found[i];
        long date = p->IsRecurrenceClone() ? std::lround(p->GetRecurrenceDate().m_dt) : LONG_MIN;
        actual.insert({date, Seconds(Linear(p->GetStart())), Seconds(Linear(p->GetFinish())), p->GetDescription().GetString()});
        // A result of 1 means that the earlier entry belongs after the later one; equal neighbours
        // are accepted.
        if (i > 0 && CKitPlannerView::CompareAppointments(found[i - 1], p) == 1) sorted = false;
      }
      // Freed before the assertions, since a failing one returns from the test at once. The
      // comparison needs only the keys already copied out.
      FreeClones(found);
      ASSERT_TRUE(sorted) << "round " << round << " step " << step;
      ASSERT_EQ(actual, expected) << "round " << round << " step " << step << " from " << from << " to " << to;
    }
  }
}

}  // namespace

// The check every area's needs go through: a record lists its members once
// and is checked from that list, so a member that no provider fills stops the
// program at its start with the member's name.
#include <gtest/gtest.h>

#include "kitfoundationneeds.h"

namespace {

void Answer() {}
int g_value = 0;

struct InnerNeeds {
  void (*answer)() = nullptr;
  int* value = nullptr;
};

// A record as an area declares its needs, with a member that is a record of
// its own and one added last that no provider fills here.
struct TestNeeds {
  InnerNeeds inner;
  void (*hook)() = nullptr;
  int* added = nullptr;
};

// A record whose list leaves out its last member.
struct HalfListedNeeds {
  void (*hook)() = nullptr;
  int* added = nullptr;
};

// A record whose list has as many entries as members, one of them twice and
// the member added last not at all.
struct TwiceListedNeeds {
  void (*hook)() = nullptr;
  int* added = nullptr;
};

}  // namespace

template <>
struct KitNeedsMembers<InnerNeeds> {
  static constexpr auto list = std::make_tuple(KIT_NEED(InnerNeeds, answer), KIT_NEED(InnerNeeds, value));
};
template <>
struct KitNeedsMembers<TestNeeds> {
  static constexpr auto list =
      std::make_tuple(KIT_NEED(TestNeeds, inner), KIT_NEED(TestNeeds, hook), KIT_NEED(TestNeeds, added));
};
template <>
struct KitNeedsMembers<HalfListedNeeds> {
  static constexpr auto list = std::make_tuple(KIT_NEED(HalfListedNeeds, hook));
};
template <>
struct KitNeedsMembers<TwiceListedNeeds> {
  static constexpr auto list = std::make_tuple(KIT_NEED(TwiceListedNeeds, hook), KIT_NEED(TwiceListedNeeds, hook));
};

namespace {

// A member missing from its record's list does not build where the record
// is checked; every area's record is listed whole.
static_assert(KitNeedsListed<TestNeeds>());
static_assert(!KitNeedsListed<HalfListedNeeds>());
static_assert(!KitNeedsListed<TwiceListedNeeds>());
static_assert(KitNeedsListed<KitFoundationNeeds>());
static_assert(KitNeedsListed<KitVisualManagerLinks>());

TestNeeds Filled() {
  TestNeeds needs;
  needs.inner.answer = &Answer;
  needs.inner.value = &g_value;
  needs.hook = &Answer;
  needs.added = &g_value;
  return needs;
}

TEST(KitNeedsCheckDeathTest, AMemberNoProviderFillsStopsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*empty)(TestNeeds&);
  };
  const Case cases[] = {
      {"TestNeeds::added", [](TestNeeds& n) { n.added = nullptr; }},
      {"TestNeeds::hook", [](TestNeeds& n) { n.hook = nullptr; }},
      {"TestNeeds::inner.answer", [](TestNeeds& n) { n.inner.answer = nullptr; }},
      {"TestNeeds::inner.value", [](TestNeeds& n) { n.inner.value = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestNeeds needs = Filled();
    c.empty(needs);
    EXPECT_DEATH(KitCheckNeedsRecord(needs, "TestNeeds::"), std::string(c.name) + ".*not filled");
  }
}

TEST(KitNeedsCheck, ARecordWithEveryMemberFilledPasses) {
  KitCheckNeedsRecord(Filled(), "TestNeeds::");
  SUCCEED();
}

}  // namespace

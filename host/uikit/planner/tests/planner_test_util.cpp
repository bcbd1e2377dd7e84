/*
 * Builds the shared registrator on the first call, registering the rules in the order of
 * RULE_DAILY to RULE_YEARLY, and never frees it.
 */
#include "planner_test_util.h"

CKitRecurrenceRuleRegistrator& TestRegistrator() {
  static CKitRecurrenceRuleRegistrator* s_pReg = [] {
    auto* p = new CKitRecurrenceRuleRegistrator;
    p->Register(RUNTIME_CLASS(CKitRecurrenceRuleDaily));
    p->Register(RUNTIME_CLASS(CKitRecurrenceRuleWeekly));
    p->Register(RUNTIME_CLASS(CKitRecurrenceRuleMonthly));
    p->Register(RUNTIME_CLASS(CKitRecurrenceRuleYearly));
    return p;
  }();
  return *s_pReg;
}

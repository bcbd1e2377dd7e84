// The planner control and its views, with the base of the objects that
// print the planner.
#pragma once

#include <mfc.h>

#include "kitplannerclockicons.h"
#include "kitplannermanagerctrl.h"
#include "kitplannerview.h"
#include "kitplannerviewday.h"
#include "kitplannerviewmonth.h"

class CKitAppointment;
class CKitAppointmentDrawStruct;

// The base of the objects that print the planner. Appointments hand each
// printed piece back to it.
class CKitPlannerPrint : public CObject {
  DECLARE_DYNCREATE(CKitPlannerPrint)
 public:
  virtual void DrawAppointment(CDC*, CKitAppointment*, CKitAppointmentDrawStruct*) {}
};

// The planner control and its views, with the base of the objects that
// print the planner.
#pragma once

#include <mfc.h>

#include "kitplannerclockicons.h"
#include "kitplannermanagerctrl.h"
#include "kitplannerview.h"
#include "kitplannerviewday.h"
#include "kitplannerviewmonth.h"
#include "kitplannerviewweek.h"

#include "kitplannermanagerview.h"
#include "kitplannerprint.h"

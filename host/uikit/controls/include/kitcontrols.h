// Standalone controls the looks draw: the owner-drawn button, the edit with
// a browse button, the calendar, calculator and colour bar. Fields and
// queries carry the values of a fresh control; the control work fills in
// the behaviour and keeps these names.
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kitcalculator.h"
#include "kitcalendarbar.h"
#include "kitcolorbar.h"
#include "kitdatetimectrl.h"
#include "kitedit.h"
#include "kitmaskedit.h"
#include "kittoolbars.h"

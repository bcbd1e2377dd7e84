// Standalone controls the looks draw: the owner-drawn button, the edit with
// a browse button, the calendar, calculator and colour bar. Code that needs
// one control includes its header.
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kitcalculator.h"
#include "kitcalendar.h"
#include "kitcalendarbar.h"
#include "kitcolorbar.h"
#include "kitcolormenubutton.h"
#include "kitdatetimectrl.h"
#include "kitedit.h"
#include "kitmaskedit.h"
#include "kittoolbars.h"

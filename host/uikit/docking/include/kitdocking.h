// Bars and docking: every bar class of the docking area. Code that needs one
// family includes its header.
#pragma once

#include "kitautohide.h"
#include "kitbasecontrolbar.h"
#include "kitcaptionbutton.h"
#include "kitcaptiontips.h"
#include "kitcontrolbar.h"
#include "kitdockbar.h"
#include "kitdockingcontrolbar.h"
#include "kitslider.h"

// Toolbars and menus: every toolbar and menu class of the toolbars area.
// Code that needs one family includes its header.
#pragma once

#include "kitcustomizebutton.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarlinks.h"
#include "kittoolbarmenubutton.h"

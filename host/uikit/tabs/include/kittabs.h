// Tab windows, tabbed bars, the caption bar, the outlook bar, the tasks pane
// and the toolbox. Code that needs one family includes its header.
#pragma once

#include "kitautohide.h"
#include "kitbasetabbedbar.h"
#include "kitbasetabwnd.h"
#include "kitbutton.h"
#include "kitcaptionbar.h"
#include "kitdockingcbwrapper.h"
#include "kitoutlookbar.h"
#include "kitoutlookbarpane.h"
#include "kittabbedcontrolbar.h"
#include "kittabbedtoolbar.h"
#include "kittabwnd.h"
#include "kittaskspane.h"
#include "kittoolbar.h"

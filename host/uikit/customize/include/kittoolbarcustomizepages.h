// The pages of the customization sheet. Code that needs one page includes
// its header.
#pragma once

#include "kitcustomizepage.h"
#include "kitkeyboardpage.h"
#include "kitmenupage.h"
#include "kitmousepage.h"
#include "kitoptionspage.h"
#include "kittoolbarspage.h"

// Umbrella header of the MFC-style classes.
#pragma once

#include <win32.h>

#include <mfc/object.h>
#include <mfc/cstring.h>
#include <mfc/exceptions.h>
#include <mfc/archive.h>
#include <mfc/collections.h>
#include <mfc/file.h>
#include <mfc/datetime.h>
#include <mfc/ctime.h>
#include <mfc/geometry.h>
#include <mfc/gdiobj.h>
#include <mfc/menu.h>
#include <mfc/cmdtarget.h>
#include <mfc/wnd.h>
#include <mfc/app.h>
// Dialogs, data exchange, control wrappers, sheets
#include <mfc/dialog.h>
#include <mfc/appsupport.h>
// Documents, views, frames, bars
#include <mfc/frame.h>
#include <mfc/doc.h>
#include <mfc/view.h>
#include <mfc/mdi.h>
#include <mfc/bars.h>
// Control wrappers, property sheets, worker threads, tool tips
#include <mfc/ctrls.h>
#include <mfc/propsheet.h>
// OLE data transfer and drag and drop
#include <mfc/oledata.h>

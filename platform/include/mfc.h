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

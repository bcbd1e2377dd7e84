// Umbrella header of the kernel, registry, IPC, serial, USER, GDI, controls and
// shell families. It sits above every platform module and names each family
// outright: code that includes it sees all of them, and a platform module may
// include it only when it declares all of them.
#pragma once
#include <win/types.h>
#include <win/kernel.h>
#include <win/registry.h>
#include <win/atom.h>
#include <win/mailslot.h>
#include <win/gdi.h>
#include <win/gdiprint.h>
#include <win/comm.h>
#include <win/user.h>
#include <win/controls.h>
#include <win/shell.h>
#include <win/commdlg.h>

// Umbrella header of the kernel, registry, USER, GDI, controls and shell families.
#pragma once
#include <win/types.h>
#include <win/kernel.h>
#if __has_include(<win/registry.h>)
#include <win/registry.h>
#endif
#if __has_include(<win/gdi.h>)
#include <win/gdi.h>
#endif
#if __has_include(<win/comm.h>)
#include <win/comm.h>
#endif
#if __has_include(<win/user.h>)
#include <win/user.h>
#endif
#if __has_include(<win/controls.h>)
#include <win/controls.h>
#endif
#if __has_include(<win/shell.h>)
#include <win/shell.h>
#endif
#if __has_include(<win/commdlg.h>)
#include <win/commdlg.h>
#endif

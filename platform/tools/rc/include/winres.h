// The header resource scripts include for the usual constants: window,
// dialog and control styles, virtual keys (VK_F1 ...), dialog command ids
// (IDOK ...), menu flags for MENUEX, version-block flags and languages.
//
//   #include <winres.h>
//   #include "resource.h"   // the module's own #define'd ids
//
// nvrc finds it through the include folders nv_resources() passes.
#pragma once

#include <win/styles.h>

// A control that no code addresses.
#define IDC_STATIC (-1)

// The id of a module's version block.
#define VS_VERSION_INFO 1

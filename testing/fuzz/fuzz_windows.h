// What the fuzz entries that drive windows share: a registry in memory, and
// the end of an input as the message loop ends a burst of work.
//
// An entry makes its windows once per process and loads each input into
// them; what one input leaves in the registry or in the temporary handle
// maps must not reach the next, so that every finding replays alone.
#pragma once

#include <stdlib.h>

#include <mfc.h>
#include <win/registry_testing.h>

#include <string>

#include "fuzz_check.h"
#include "fuzz_scratch.h"

namespace nv::fuzz {

// Points the process's registry at a database in the scratch folder, which
// is in memory: every input writes and reads its saved state there.
inline void UseScratchRegistry() {
  NV_FUZZ_CHECK(NvRegistryUseDatabase((ScratchDir() + "/registry.db").c_str()) == ERROR_SUCCESS);
}

// Points the process's temporary files (GetTempPath) at the scratch folder:
// the menu cache writes a file for every menu state it keeps.
inline void UseScratchTemp() { NV_FUZZ_CHECK(::setenv("TMP", ScratchDir().c_str(), 1) == 0); }

// Dispatches every message waiting.
inline void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

// What the message loop does when it has nothing left: waiting messages
// dispatched, and the temporary window, menu, DC and GDI objects that
// FromHandle made for this input deleted. Without it those maps grow with
// every input, and libFuzzer, counting more allocations than frees, runs
// each input again and searches the whole heap for a leak.
inline void Idle() {
  Pump();
  AfxDeleteTempMaps();
}

}  // namespace nv::fuzz

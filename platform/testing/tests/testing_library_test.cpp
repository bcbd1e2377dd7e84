// The test entry points live in the test library only: a program that links
// the platform library alone finds none of them there.
#include <gtest/gtest.h>

#include <win/registry.h>
#include <win/registry_testing.h>

#include <dlfcn.h>

#include <string>

namespace {

// The handle of the loaded shared object that holds `symbol` (through its
// address), which dlsym then searches with the objects it depends on only.
void* LoadedObjectOf(const void* symbol) {
  Dl_info info{};
  if (!dladdr(symbol, &info) || !info.dli_fname) return nullptr;
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

TEST(PlatformTestingLibrary, TheTestEntryPointsAreOnlyInTheTestLibrary) {
  void* platform = LoadedObjectOf(reinterpret_cast<const void*>(&RegOpenKeyEx));
  void* testing = LoadedObjectOf(reinterpret_cast<const void*>(&NvRegistryUseDatabase));
  ASSERT_NE(platform, nullptr);
  ASSERT_NE(testing, nullptr);
  ASSERT_NE(platform, testing);
  const char* const entryPoints[] = {
      "NvClockSetManual",
      "NvClockAdvance",
      "NvClockSetTicks",
      "NvClockSetSystemTime",
      "NvClockTimedWaiters",
      "NvClockWaitForTimedWaiters",
      "NvGdiSetScreenBitsPixel",
      "NvGdiSetDirectLines",
      "NvGdiHideFontFamily",
      "NvGdiObjectCount",
      "NvGdiAttachRecorder",
      "NvGdiCreateRecordingDC",
      // NvGdiSetPrinterRecorder(NvGdiRecorder*).
      "_Z23NvGdiSetPrinterRecorderP13NvGdiRecorder",
      // nv::SetLocaleTable(nv::LocaleTable const&) and nv::BuiltinLocale(char const*).
      "_ZN2nv14SetLocaleTableERKNS_11LocaleTableE",
      "_ZN2nv13BuiltinLocaleEPKc",
      // NvMfcFailAllocation(long) and NvMfcAllocationCount().
      "_Z19NvMfcFailAllocationl",
      "_Z20NvMfcAllocationCountv",
      "NvComUseLanes",
      "NvComProxyUsesLane",
      "NvComProxyDoorbells",
      "NvComProxyDoorbellsWaiting",
      "NvComStallAfterDoorbells",
      "NvComLookAtLanes",
      "NvMailslotRelayRefused",
      // AfxOleSetPropertyFrameHook(void (*)(HWND__*)).
      "_Z26AfxOleSetPropertyFrameHookPFvP6HWND__E",
      "NvRegistryUseDatabase",
      "NvRegistryClose",
      "NvRegistryGetDatabasePath",
      "NvComPortMapSet",
      "NvComPortMapClear",
      "NvComPortSetDiscoveryRoot",
      "NvFakeLineCreate",
      "NvFakeLineDelete",
      "NvFakeLineFeed",
      "NvFakeLineTakeOutput",
      "NvFakeLineSetModemStatus",
      "NvFakeLineInjectErrors",
      "NvFakeLineGetChanges",
      "NvFakeLineClearChanges",
      "NvFakeLineGetLines",
      "NvFakeLineGetState",
      "NvFakeLineIsOpen",
      "NvPtyPairCreate",
      "NvPtyPairClose",
      "NvSetMessageBoxAnswerer",
      "NvSetSoundSink",
      "NvSetModalDialogHook",
      "NvUserSetSystemMetric",
      "NvUserSetMonitors",
      "NvUserResetSystemParameters",
      "NvSignalClosesBegun",
      "NvUserGetWindowSurface",
      // nv::display::Select(char const*).
      "_ZN2nv7display6SelectEPKc",
      // nv::test::DialogScript::Runs() const.
      "_ZNK2nv4test12DialogScript4RunsEv",
      // The shell's, by their C++ names: nv::test::ResetTray(),
      // ResetAppBars() and RecordShellLaunches(bool).
      "_ZN2nv4test9ResetTrayEv",
      "_ZN2nv4test12ResetAppBarsEv",
      "_ZN2nv4test19RecordShellLaunchesEb",
  };
  for (const char* name : entryPoints) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dlsym(platform, name), nullptr);
    EXPECT_NE(dlsym(testing, name), nullptr);
  }
  dlclose(testing);
  dlclose(platform);
}

}  // namespace

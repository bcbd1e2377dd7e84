/*
 * Turns the provider list into a constant table, runs its installs in list order, and only then
 * checks the needs of foundation, docking and toolbars.
 */
#include "kitinstall.h"

#include "kitbasetabbedbar.h"
#include "kitcustomizeinstall.h"
#include "kitdockinginstall.h"
#include "kitdockingneeds.h"
#include "kitfoundationneeds.h"
#include "kitframesinstall.h"
#include "kitlooks.h"
#include "kitproviders.h"
#include "kittoolbardocking.h"
#include "kittoolbarsneeds.h"

namespace {

// The pair docking, KitInstallDocking becomes {"docking", &KitInstallDocking}.
#define KIT_PROVIDER_ENTRY(area, install) {#area, &install},
constexpr KitProvider kProviders[] = {KIT_PROVIDERS(KIT_PROVIDER_ENTRY)};
#undef KIT_PROVIDER_ENTRY

}  // namespace

std::span<const KitProvider> KitProviders() { return kProviders; }

void KitInstall() { KitInstall(KitProviders()); }

void KitInstall(std::span<const KitProvider> providers) {
  // An empty span installs nothing, so only needs filled earlier pass the check.
  for (const KitProvider& provider : providers) provider.install();
  KitCheckNeeds();
}

void KitCheckNeeds() {
  KitCheckFoundationNeeds();
  KitCheckDockingNeeds();
  KitCheckToolbarsNeeds();
}

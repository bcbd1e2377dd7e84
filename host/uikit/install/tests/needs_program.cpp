// A program that starts with the framework's own install, less the provider
// named on its command line ("none": every provider); "--list" prints the
// providers' areas, one a line.
#include <cstdio>
#include <cstring>
#include <vector>

#include "kitinstall.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: uikit_needs_program --list | none | AREA\n", stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--list") == 0) {
    for (const KitProvider& provider : KitProviders()) std::puts(provider.area);
    return 0;
  }
  if (std::strcmp(argv[1], "none") == 0) {
    KitInstall();
  } else {
    std::vector<KitProvider> providers;
    for (const KitProvider& provider : KitProviders())
      if (std::strcmp(provider.area, argv[1]) != 0) providers.push_back(provider);
    if (providers.size() == KitProviders().size()) {
      std::fprintf(stderr, "no provider %s\n", argv[1]);
      return 2;
    }
    KitInstall(providers);
  }
  std::puts("every need is filled");
  return 0;
}

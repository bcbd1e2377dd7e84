// The framework's one install: what each area needs from the areas above it
// (kitfoundationneeds.h, kitdockingneeds.h, kittoolbarsneeds.h), filled in
// one call and checked.
#pragma once

#include <span>

// An area that fills needs of the areas below it, and its install.
struct KitProvider {
  const char* area;
  void (*install)();
};

// Every provider (kitproviders.h), in the order KitInstall calls them.
std::span<const KitProvider> KitProviders();

// Calls every provider, then checks every area's needs (KitCheckNeeds). Each
// program that links the whole framework calls it once at start, before it
// makes its first window; calling it again puts back what a test replaced.
void KitInstall();
// The same with the given providers alone: a program that lacks one stops
// at the check, naming the first need left empty.
void KitInstall(std::span<const KitProvider> providers);

// Every area's needs are filled; the first that is not stops the program
// with its name (in every build).
void KitCheckNeeds();

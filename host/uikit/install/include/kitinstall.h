// The framework's one install: what each area needs from the areas above it
// (kitfoundationneeds.h, kitdockingneeds.h, kittoolbarsneeds.h), filled in
// one call and checked.
#pragma once

// Fills every area's needs, then checks them (KitCheckNeeds). Each program
// that links the whole framework calls it once at start, before it makes its
// first window; calling it again puts back what a test replaced.
void KitInstall();

// Every area's needs are filled; the first that is not stops the program
// with its name (in every build).
void KitCheckNeeds();

// The main of every test program on the framework: it starts as the
// framework's programs do, with the needs filled before the first test.
// A test that replaces a need (a fake lookup) puts back what it found.
#include <gtest/gtest.h>

// Named by its path from here: a test program on the whole framework (one of
// Zerovid's) takes this main without the test kit's include folder.
#include "../include/kitlinkedareas.h"

int main(int argc, char** argv) {
  KitInstallLinkedAreas();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

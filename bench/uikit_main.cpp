// The main of every benchmark program on the whole framework: it starts as
// the framework's programs do, with every area's needs filled (KitInstall),
// so what is measured is what a program runs.
#include <benchmark/benchmark.h>

#include "kitinstall.h"

int main(int argc, char** argv) {
  KitInstall();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

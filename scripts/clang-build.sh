# Sourced by scripts/test --clang and scripts/fuzz: configures the clang build
# in $build (default build/clang). One configuration serves both: ASan and
# UBSan as in the test build, plus libFuzzer's coverage instrumentation over
# the whole tree, so the fuzz targets and the suite share every object.
# The code is optimised lightly (-O1): unoptimised, the sanitizer and
# coverage checks in every loop of the platform's drawing, windowing and
# archives held the targets that run through windows to a few dozen inputs
# a second. Frame pointers stay, for the sanitizers' stack traces.
clang_configure() {
  local top="$1" build="$2"
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$top")}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
    -DNV_SANITIZE=ON -DNV_FUZZ=ON -DNV_DEBUG_INFO=OFF "${launcher[@]}" >/dev/null
}

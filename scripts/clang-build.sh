# Sourced by scripts/test --clang and scripts/fuzz: configures the clang build
# in $build (default build/clang). One configuration serves both: ASan and
# UBSan as in the test build, plus libFuzzer's coverage instrumentation over
# the whole tree, so the fuzz targets and the suite share every object.
clang_configure() {
  local top="$1" build="$2"
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$top")}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DNV_SANITIZE=ON -DNV_FUZZ=ON -DNV_DEBUG_INFO=OFF "${launcher[@]}" >/dev/null
}

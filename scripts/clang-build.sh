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

# Several runs may use the clang build at once (scripts/fuzz runs with
# targets of their own, scripts/test --clang). Each holds a lock on the build
# (descriptor 9) shared for as long as it uses what is built, until it exits;
# one that must configure or build first holds it alone, so it waits for
# the runs in progress to end, and no run starts a program of the tree while
# it is relinked. A run whose tree is built already goes straight on.
#
#   clang_lock_shared BUILD        the lock, shared
#   clang_built BUILD [TARGET...]  true when nothing is left to build
#   clang_lock_alone BUILD WHO     the lock alone (saying so when it waits)
clang_lock_shared() {
  mkdir -p "$1"
  exec 9>"$1/.fuzz-build.lock"
  flock -s 9
}

clang_built() {
  local build="$1"
  shift
  [ -f "$build/build.ninja" ] || return 1
  local plan
  plan="$(ninja -C "$build" -n "$@" 2>/dev/null)" || return 1
  [[ "$plan" == *"ninja: no work to do."* ]]
}

clang_lock_alone() {
  local build="$1" who="$2"
  flock -u 9
  if ! flock -n 9; then
    echo "$who: $build must be built first; waiting for the runs that use it to end" >&2
    flock 9
  fi
}

# Sourced by scripts/run, scripts/test, scripts/bench and scripts/register:
# builds targets of a configured tree and shows how far the build has come,
# on standard error (standard output stays the program's).
#
#   nv_build WHO BUILD_DIR [TARGET...]    (no target: everything)
#
# On a terminal the build keeps one line up to date (the step it is at, of
# how many, and the share done); elsewhere (a log, CI) it writes a plain
# line at every tenth of the way, and everything else the build says
# (warnings, errors) as it comes. NORVALE_JOBS sets the number of jobs.
# The build's exit status is the function's.
#
#   nv_configure_release WHO TOP BUILD_DIR
#
# Configures the tree scripts/run and scripts/register use, as the programs
# ship (Release, -O3), unless it is configured so already.

nv_build() {
  local who="$1" build="$2"
  shift 2
  local args=(--build "$build")
  if [ -n "${NORVALE_JOBS:-}" ]; then args+=(-j "$NORVALE_JOBS"); fi
  if [ $# -gt 0 ]; then args+=(--target "$@"); fi
  local start=$SECONDS status=0
  if [ -t 2 ] && [ "${TERM:-dumb}" != dumb ]; then
    # Ninja keeps its status line up to date itself when it writes to a terminal.
    NINJA_STATUS="[%f/%t %p] " cmake "${args[@]}" >&2 || status=$?
  else
    if NINJA_STATUS="[%f/%t] " cmake "${args[@]}" 2>&1 | nv_build_progress "$who" >&2; then
      status=0
    else
      status=${PIPESTATUS[0]}
    fi
  fi
  if [ "$status" -eq 0 ]; then
    echo "$who: built in $((SECONDS - start)) s" >&2
  else
    echo "$who: the build failed (exit status $status) after $((SECONDS - start)) s" >&2
  fi
  return "$status"
}

# Ninja's lines made into a line per tenth of the build; other lines pass.
nv_build_progress() {
  awk -v who="$1" '
    /^\[[0-9]+\/[0-9]+\] / {
      s = $1
      gsub(/[][]/, "", s)
      split(s, n, "/")
      done = n[1] + 0
      total = n[2] + 0
      if (total != seen) { seen = total; shown = -1 }
      tenth = int(done * 10 / total)
      if (tenth > shown) {
        printf "%s: building, %d%% (%d of %d steps)\n", who, int(done * 100 / total), done, total
        fflush()
        shown = tenth
      }
      next
    }
    /^ninja: no work to do/ { printf "%s: up to date\n", who; fflush(); next }
    { print; fflush() }
  '
}

nv_configure_release() {
  local who="$1" top="$2" build="$3"
  if [ -f "$build/build.ninja" ] && grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" 2>/dev/null; then
    return 0
  fi
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$top")}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  echo "$who: configuring $build (Release)" >&2
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
}

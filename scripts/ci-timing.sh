#!/usr/bin/env bash
# Times the CI run (the README's test command, scripts/run-tests.sh) phase by
# phase: wall and CPU time of the install check, configure, build, fuzz runs
# and tests, and the build's compiled lines per second.
#
#   scripts/ci-timing.sh [--fresh [--dir DIR] [--ccache]] [--cores LIST] [--grow N]
#     --fresh       run on a fresh clone of HEAD in a temporary folder with
#                   the compiler cache off (CCACHE_DISABLE=1), as CI's first
#                   run on a machine
#     --dir DIR     clone into DIR (emptied first) instead
#     --ccache      keep the compiler cache on: a second CI run in the same
#                   folder
#     --cores LIST  pin the run to these cores, e.g. 0,1 for CI's two cores
#     --grow N      also project the run to N times today's code: compile and
#                   test time grow with the code, the fuzz runs with the
#                   number of targets, install and configure stay
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

fresh=0
cores=""
grow=10
dir=""
ccache=0
while [ $# -gt 0 ]; do
  case $1 in
    --fresh) fresh=1 ;;
    --dir) dir=$2; shift ;;
    --ccache) ccache=1 ;;
    --cores) cores=$2; shift ;;
    --grow) grow=$2; shift ;;
    *) echo "usage: $0 [--fresh [--dir DIR] [--ccache]] [--cores LIST] [--grow N]" >&2; exit 2 ;;
  esac
  shift
done

workdir=$repo
if [ $fresh = 1 ]; then
  if [ -n "$dir" ]; then
    rm -rf "$dir"
    workdir=$dir
  else
    workdir=$(mktemp -d -t tw-ci-timing.XXXXXX)/repo
  fi
  git clone -q "$repo" "$workdir"
  cache="ccache on"
  if [ $ccache = 0 ]; then
    export CCACHE_DISABLE=1
    cache="ccache off"
  fi
  echo "ci-timing: fresh clone of $(git -C "$repo" rev-parse --short HEAD) in $workdir, $cache"
fi
pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "$cores")
fi

log=$workdir/ci-timing.log
export TW_PHASE_FILE=$workdir/ci-phases.txt
status=0
(cd "$workdir" && "${pin[@]}" ./scripts/run-tests.sh) >"$log" 2>&1 || status=$?
sed -n '/^== CI phases/,$p' "$log"
grep -E '^[0-9]+% tests passed' "$log" || true
echo "  (full log: $log)"

# The projection: build and test CPU time per line, fuzz time per target,
# spread over the cores the run had.
n=$("${pin[@]}" nproc)
targets=$(ls "$workdir"/fuzz/*.cpp 2>/dev/null | wc -l)
awk -v g="$grow" -v n="$n" '
  { wall[$1] = $2; cpu[$1] = $3 + $4 }
  END {
    fixed = wall["install"] + wall["configure"];
    build = g * cpu["build"] / n; tests = g * cpu["tests"] / n; fuzz = g * wall["fuzz"];
    printf "== projected to %gx the code on %d cores (CPU time / cores; fuzz runs x%g)\n", g, n, g;
    printf "  install+configure %6.0f s, build %6.0f s, fuzz %6.0f s, tests %6.0f s: total %6.0f s (%.1f min)\n",
           fixed, build, fuzz, tests, fixed + build + fuzz + tests, (fixed + build + fuzz + tests) / 60 }' "$TW_PHASE_FILE"
exit $status

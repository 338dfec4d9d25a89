# Sourced by the test script.  tw_phase runs one phase of a run and records
# its wall time and the CPU time (user and system) of everything it started;
# tw_phase_summary prints them, and the build's compiled lines per second.
# The records go to $TW_PHASE_FILE as "name wall user sys status".

# tw_children_cpu <variable>: sets the variable to "user sys", the CPU
# seconds used so far by the children this shell has waited for.  (Not a
# command substitution: a subshell would report its own children only.)
tw_children_cpu() {
  local file line
  file=$(mktemp -t tw-times.XXXXXX)
  times >"$file"
  line=$(sed -n 2p "$file" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/);
    printf "%.3f %.3f", u[1] * 60 + u[2], s[1] * 60 + s[2] }')
  rm -f "$file"
  printf -v "$1" '%s' "$line"
}

# tw_phase <name> <command> [args...]: runs the command; its status is the
# phase's status.
tw_phase() {
  local name=$1
  shift
  local start=$EPOCHREALTIME cpu0 cpu1 status=0
  tw_children_cpu cpu0
  "$@" || status=$?
  tw_children_cpu cpu1
  awk -v n="$name" -v t0="$start" -v t1="$EPOCHREALTIME" -v a="$cpu0" -v b="$cpu1" -v st="$status" 'BEGIN {
    split(a, x, " "); split(b, y, " ");
    printf "%s %.1f %.1f %.1f %d\n", n, t1 - t0, y[1] - x[1], y[2] - x[2], st }' >>"$TW_PHASE_FILE"
  return $status
}

# Lines of C++ (sources and headers) that the test build compiles.
tw_compiled_lines() {
  find Main MapEditor Platform fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
    xargs -0 cat 2>/dev/null | wc -l
}

# tw_phase_summary [cores]: the table of the phases run so far.
tw_phase_summary() {
  local lines
  lines=$(tw_compiled_lines)
  echo "== CI phases on $(nproc) cores (wall and CPU seconds)"
  awk -v lines="$lines" '
    { printf "  %-10s wall %7.1f s   cpu %7.1f s (user %7.1f + sys %6.1f)%s\n",
             $1, $2, $3 + $4, $3, $4, ($5 != 0 ? "   FAILED" : "");
      wall += $2; cpu += $3 + $4;
      if ($1 == "build") { bw = $2; bc = $3 + $4 } }
    END {
      printf "  %-10s wall %7.1f s   cpu %7.1f s\n", "total", wall, cpu;
      if (bw > 0)
        printf "  build: %d lines of C++, %.0f lines per second (%.0f per CPU second)\n",
               lines, lines / bw, (bc > 0 ? lines / bc : 0) }' "$TW_PHASE_FILE"
}


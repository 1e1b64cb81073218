#!/usr/bin/env bash
# Checks the tree's conventions, installs what is missing, then builds and runs every test, three ways:
#   build/       GCC, the plain build: every test, and the benches built.
#   build-asan/  clang with AddressSanitizer (LeakSanitizer with it) and UndefinedBehaviorSanitizer: every
#                test, and the fuzz harnesses, whose coverage instrumentation every object of the tree
#                carries, so that the tests and the harnesses share one build: each harness's smoke test
#                (its seed corpus, then CORVANE_FUZZ_SECONDS seconds of new inputs).
#   build-tsan/  clang with ThreadSanitizer: the test programs that start threads (THREADS in their
#                corvane_test, the label `threads`), the whole-program tests among them, and the
#                program's window test.
# GCC builds the plain tree and clang the sanitizer trees (it builds them about twice as fast), so
# that the tree is shown to build with both.
# Before anything is built, the tree's own checks run and a finding stops the run at once:
# tools/check-conventions (no new one-line guest-call wrapper, no new local guest-address constant),
# tools/check-links (every relative link and every path of the tree named in the Markdown files
# exists) and tools/check-shape (every subsystem folder under game/ in the one module shape).
# A sanitizer report fails the test that made it (the sanitizer builds' test programs carry options
# that stop at the first report). The three trees build and test side by side, the cores shared
# between them after what each costs. The script fails if any run fails, after all have run, and
# ends with the time each one took.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
cores="$(nproc)"
"$here/setup.sh"

declare -A took
failed=()
stamp() { date +%s; }

# run NAME COMMAND...: runs one step, keeps its time, and notes a failure without stopping the others.
run() {
  local name="$1" start rc=0
  shift
  start="$(stamp)"
  "$@" || rc=$?
  took[$name]=$(($(stamp) - start))
  if ((rc != 0)); then
    echo "*** $name failed (status $rc)"
    return "$rc"
  fi
}

configure() {  # configure DIR [CMAKE ARGUMENTS]
  local dir="$1"
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Each tree gets its share of the cores for building and testing, after what each costs in CPU time
# (building and testing together): the AddressSanitizer tree with the fuzz harnesses about half of
# the whole, the plain tree with the benches and the ThreadSanitizer tree with its threaded tests
# about a quarter each. The jobs add up to a fifth more than the cores: while all three run, the
# cores are shared in those proportions, and the cores a finished tree leaves go to the others
# instead of idling. A tree whose build fails is not tested. The trees' debug information is line
# tables only: enough for a backtrace and a report's stacks, and quicker to build and link (the plain
# tree's modules take a third less CPU time than with the full information).
plain_jobs=$(((cores * 5 + 15) / 16))
asan_jobs=$(((cores * 10 + 15) / 16))
tsan_jobs=$(((cores * 4 + 15) / 16))
lines_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

plain() {
  configure build -DCORVANE_BUILD_BENCH=ON "${lines_only[@]}" || return
  run "plain build" cmake --build "$root/build" -j "$plain_jobs" || return
  run "plain tests" ctest --test-dir "$root/build" --output-on-failure -j "$plain_jobs"
}

asan() {
  CC=clang CXX=clang++ configure build-asan -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_BUILD_BENCH=OFF \
    "${lines_only[@]}" || return
  run "asan build" cmake --build "$root/build-asan" -j "$asan_jobs" || return
  local rc=0
  run "asan tests" ctest --test-dir "$root/build-asan" -LE fuzz --output-on-failure -j "$asan_jobs" || rc=$?
  run "fuzz smoke" ctest --test-dir "$root/build-asan" -L fuzz --output-on-failure -j "$asan_jobs" || rc=$?
  return "$rc"
}

tsan() {
  CC=clang CXX=clang++ configure build-tsan -DCORVANE_TSAN=ON -DCORVANE_BUILD_BENCH=OFF "${lines_only[@]}" || return
  run "tsan build" cmake --build "$root/build-tsan" -j "$tsan_jobs" || return
  run "tsan tests" ctest --test-dir "$root/build-tsan" --output-on-failure -j "$tsan_jobs"
}

# Both checks run, so that one run shows every finding.
tree_checks() {
  local rc=0
  "$here/check-conventions" || rc=$?
  "$here/check-links" || rc=$?
  "$here/check-shape" || rc=$?
  return "$rc"
}

start="$(stamp)"
run "tree checks" tree_checks || { echo "*** the tree's checks failed"; exit 1; }

# The lanes write their output to logs (printed whole at the end, one after the other) and their
# times to small files, since they run in subshells.
logs="$root/build-logs"
mkdir -p "$logs"
declare -A lane_pid
for lane in plain asan tsan; do
  (
    rc=0
    $lane >"$logs/$lane.log" 2>&1 || rc=$?
    for k in "${!took[@]}"; do echo "$k=${took[$k]}"; done >"$logs/$lane.times"
    exit "$rc"
  ) &
  lane_pid[$lane]=$!
done
for lane in plain asan tsan; do
  rc=0
  wait "${lane_pid[$lane]}" || rc=$?
  echo "===== $lane ($logs/$lane.log) ====="
  # The build's progress lines and the passing tests' lines are left out: what stays is every
  # compiler message, every failing test's output and the summaries.
  grep -vE '^\[[0-9]+/[0-9]+\] |^ +Start +[0-9]+: |^[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$logs/$lane.log" || true
  while IFS='=' read -r k v; do took[$k]=$v; done <"$logs/$lane.times"
  ((rc == 0)) || failed+=("$lane")
done

echo "===== times (seconds) ====="
for k in "tree checks" "plain build" "plain tests" "asan build" "asan tests" "fuzz smoke" "tsan build" "tsan tests"; do
  [[ -n "${took[$k]:-}" ]] && printf '%-12s %6s\n' "$k" "${took[$k]}"
done
printf '%-12s %6s\n' "whole" $(($(stamp) - start))
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi

#!/usr/bin/env bash
# Checks the tree's conventions, installs what is missing, then builds and runs every test, four ways:
#   build/       GCC, the plain build: every test.
#   build-asan/  GCC with AddressSanitizer (LeakSanitizer with it) and UndefinedBehaviorSanitizer: every
#                test.
#   build-tsan/  clang with ThreadSanitizer, the tests and benches built too (so it is also the build that
#                shows the tree builds with clang): every test.
#   build-fuzz/  clang, the fuzz harnesses with AddressSanitizer and UndefinedBehaviorSanitizer: each
#                one's smoke test (its seed corpus, then CORVANE_FUZZ_SECONDS seconds of new inputs).
# Before anything is built, the tree's own checks run and a finding stops the run at once:
# tools/check-conventions (no new one-line guest-call wrapper, no new local guest-address constant)
# and tools/check-links (every relative link and every path of the tree named in the Markdown files
# exists).
# A sanitizer report fails the test that made it (the sanitizer builds' test programs carry options
# that stop at the first report). The plain run goes first, alone, with every core; then the three
# sanitizer trees build and test side by side, the cores shared between them. The script fails if
# any run fails, after all have run, and ends with the time each one took.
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

plain() {
  configure build || return
  run "plain build" cmake --build "$root/build" -j "$cores" || return
  run "plain tests" ctest --test-dir "$root/build" --output-on-failure -j "$cores"
}

# Each sanitizer tree gets its share of the cores for building and testing, after what each costs
# to build (GCC's AddressSanitizer tree close to three times the clang ThreadSanitizer tree, the fuzz
# tree the least); a tree whose build fails is not tested. Their debug information is line tables
# only: enough for a report's stacks, and quicker to build and link.
asan_jobs=$(((cores * 5 + 7) / 8))
tsan_jobs=$(((cores * 3 + 7) / 8))
fuzz_jobs=$(((cores + 3) / 4))
lines_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

asan() {
  configure build-asan -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_BENCH=OFF "${lines_only[@]}" || return
  run "asan build" cmake --build "$root/build-asan" -j "$asan_jobs" || return
  run "asan tests" ctest --test-dir "$root/build-asan" --output-on-failure -j "$asan_jobs"
}

tsan() {
  CC=clang CXX=clang++ configure build-tsan -DCORVANE_TSAN=ON "${lines_only[@]}" || return
  run "tsan build" cmake --build "$root/build-tsan" -j "$tsan_jobs" || return
  run "tsan tests" ctest --test-dir "$root/build-tsan" --output-on-failure -j "$tsan_jobs"
}

fuzz() {
  CC=clang CXX=clang++ configure build-fuzz -DCORVANE_FUZZ=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF || return
  run "fuzz build" cmake --build "$root/build-fuzz" -j "$fuzz_jobs" --target corvane_fuzzers || return
  run "fuzz smoke" ctest --test-dir "$root/build-fuzz" -L fuzz --output-on-failure -j "$fuzz_jobs"
}

# Both checks run, so that one run shows every finding.
tree_checks() {
  local rc=0
  "$here/check-conventions" || rc=$?
  "$here/check-links" || rc=$?
  return "$rc"
}

start="$(stamp)"
run "tree checks" tree_checks || { echo "*** the tree's checks failed"; exit 1; }
plain || failed+=(plain)

# The sanitizer lanes write their output to logs (printed whole at the end, one after the other) and
# their times to small files, since they run in subshells.
logs="$root/build-logs"
mkdir -p "$logs"
declare -A lane_pid
for lane in asan tsan fuzz; do
  (
    rc=0
    $lane >"$logs/$lane.log" 2>&1 || rc=$?
    for k in "${!took[@]}"; do echo "$k=${took[$k]}"; done >"$logs/$lane.times"
    exit "$rc"
  ) &
  lane_pid[$lane]=$!
done
for lane in asan tsan fuzz; do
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
for k in "tree checks" "plain build" "plain tests" "asan build" "asan tests" "tsan build" "tsan tests" "fuzz build" "fuzz smoke"; do
  [[ -n "${took[$k]:-}" ]] && printf '%-12s %6s\n' "$k" "${took[$k]}"
done
printf '%-12s %6s\n' "whole" $(($(stamp) - start))
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi

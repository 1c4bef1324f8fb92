#!/usr/bin/env bash
# Runs every suite: the installer's host tests (ctest), then the node test files
# (page tests in Chromium and in Node, installer runs under Wine). Ends with "N passed,
# N failed". With a pattern (an extended regular expression), only the test files whose
# names match it run, and the host tests only when "ctest" matches it:
#   bash tools/test.sh 'clock|rules'
set -uo pipefail
pattern=${1:-}
cd "$(dirname "$0")/.."
mkdir -p build

# The product and the test build of the page need nothing of each other: built side by
# side once the machine is set up.
built=0
if bash tools/setup.sh; then
  node tools/build-page.js --test > build/test-page.log 2>&1 & page_pid=$!
  bash tools/build.sh || built=1
  wait "$page_pid" || built=1
  cat build/test-page.log
else
  built=1
fi
if [ "$built" != 0 ]; then
  echo "build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

ok=1
ctest_pass=0; ctest_fail=0
if [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"ctest"; then
  :
elif cmake -S installer -B build/host -DVELTOR_HOST_TESTS=ON >/dev/null &&
   cmake --build build/host -j "$(nproc)" >/dev/null; then
  ctest --test-dir build/host --output-on-failure -j "$(nproc)" 2>&1 | tee build/ctest.log
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' build/ctest.log | tail -1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    ctest_fail=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    ctest_pass=$((total - ctest_fail))
  else
    ok=0
  fi
else
  echo "host test build failed"; ok=0
fi

mapfile -t files < <(find app installer tools -name '*.test.js' -not -path '*/node_modules/*' | sort |
  while read -r f; do [[ -z "$pattern" || "$(basename "$f")" =~ $pattern ]] && echo "$f"; done)
if [ -n "$pattern" ] && [ ${#files[@]} -eq 0 ] && ! grep -qE -- "$pattern" <<<"ctest"; then
  echo "no test file matches $pattern"; ok=0
fi
node_pass=0; node_fail=0
if [ ${#files[@]} -gt 0 ]; then
  # The files that took longest last time start first, so none of them begins late and
  # sets the end alone; a file not timed yet counts as long, the bigger the longer.
  times=build/test-times
  mapfile -t files < <(for f in "${files[@]}"; do
      t=$(awk -v f="$f" '$2 == f { print $1 }' "$times" 2>/dev/null | tail -1)
      echo "${t:-$((1000000 + $(wc -c < "$f")))} $f"
    done | sort -rn | cut -d' ' -f2-)
  rm -rf build/tap && mkdir -p build/tap
  # One runner per file, as many at once as there are cores; each writes its own log.
  # Each line: the file's time, the file, when it began after the first (ms).
  t0=$(date +%s%N)
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} bash -c '
    f=$1; log=build/tap/$(tr / _ <<<"$f").log; s=$(date +%s%N)
    node --test --test-reporter=tap "$f" > "$log" 2>&1
    echo "$(( ($(date +%s%N) - s) / 1000000 )) $f $(( (s - $2) / 1000000 ))" >> build/tap/times' _ {} "$t0"
  node_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  # Kept for the files a pattern left out.
  { cat build/tap/times; if [ -f "$times" ]; then awk 'NR == FNR { run[$2] = 1; next } !run[$2]' build/tap/times "$times"; fi
  } | sort -rn > build/tap/all-times && mv build/tap/all-times "$times"
  : > build/node.log
  for f in "${files[@]}"; do
    log=build/tap/$(tr / _ <<<"$f").log
    echo "# file $f" >> build/node.log; cat "$log" >> build/node.log
    p=$(sed -n 's/^# pass //p' "$log" | tail -1)
    x=$(sed -n 's/^# fail //p' "$log" | tail -1)
    c=$(sed -n 's/^# cancelled //p' "$log" | tail -1)
    # A file that ends without its summary (a crash, a kill) is a failure of its own.
    if [ -z "$p" ]; then echo "not ok - $f ended without a summary"; ok=0; p=0; fi
    [ $(( ${x:-0} + ${c:-0} )) = 0 ] || { grep -E '^\s*not ok' "$log" | sed "s|^|$f: |"; }
    node_pass=$((node_pass + p)); node_fail=$((node_fail + ${x:-0} + ${c:-0}))
  done
  grep -B2 -A30 -E '^\s*not ok' build/node.log | head -300
  echo "# node files ${#files[@]} in $node_ms ms, pass $node_pass, fail $node_fail; the slowest (ms, file, begun at ms):"
  sort -rn build/tap/times | head -5 | sed 's/^/#   /'
  echo "# the last to end: $(awk '{ print $1 + $3, $2 }' build/tap/times | sort -rn | head -1)"
fi

passed=$((ctest_pass + node_pass))
failed=$((ctest_fail + node_fail))
[ "$ok" = 1 ] || failed=$((failed + 1))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

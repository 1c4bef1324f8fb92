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

if ! bash tools/build.sh || ! node tools/build-page.js --test; then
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
  conc=$(nproc)
  node --test --test-reporter=tap --test-concurrency="$conc" "${files[@]}" > build/node.log 2>&1
  grep -E '^not ok|^# (tests|pass|fail|cancelled|skipped)' build/node.log
  grep -B2 -A30 -E '^\s*not ok' build/node.log | head -300
  node_pass=$(sed -n 's/^# pass //p' build/node.log | tail -1)
  node_fail=$(sed -n 's/^# fail //p' build/node.log | tail -1)
  cancelled=$(sed -n 's/^# cancelled //p' build/node.log | tail -1)
  [ -n "$node_pass" ] || { ok=0; node_pass=0; }
  node_fail=$(( ${node_fail:-0} + ${cancelled:-0} ))
fi

passed=$((ctest_pass + node_pass))
failed=$((ctest_fail + node_fail))
[ "$ok" = 1 ] || failed=$((failed + 1))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

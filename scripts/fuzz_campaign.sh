#!/bin/sh
# Runs every libFuzzer target of fuzz/ for a while under AddressSanitizer and
# UndefinedBehaviorSanitizer: ./scripts/fuzz_campaign.sh [seconds per target, default 1800]
# [target ...]. Each target starts from its seed corpus (fuzz/corpus/<target>/); inputs that
# crash or hang are kept as regression cases in tests/fuzz_regressions/<target>/, which a test
# feeds to the parser on every run. New coverage found goes to build/fuzz/corpus/<target>/.
set -eu
# Undefined behaviour stops the run like a crash, so that its input is kept.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$(dirname "$0")/.."
seconds=${1:-1800}
[ $# -gt 0 ] && shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=${*:-$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')}
status=0
for target in $targets; do
  seeds=fuzz/corpus/$target
  found=build/fuzz/corpus/$target
  crashes=build/fuzz/crashes/$target
  mkdir -p "$seeds" "$found" "$crashes"
  echo "== $target: ${seconds}s"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$found" "$seeds"; then
    status=1
  fi
  if [ -n "$(ls -A "$crashes")" ]; then
    mkdir -p "tests/fuzz_regressions/$target"
    cp "$crashes"/* "tests/fuzz_regressions/$target/"
    echo "   kept $(ls "$crashes" | wc -l) input(s) in tests/fuzz_regressions/$target"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Kills writers of every stored format at random moments and counts what each trial left:
# the old content, the new content, or anything else (corrupt). Usage:
#   scripts/kill_campaign.sh [trials per format, default 1000]
# Builds the test programs it needs (debug preset) and prints a table; exits non-zero when any
# trial left a corrupt file.
set -euo pipefail
cd "$(dirname "$0")/.."
TRIALS="${1:-1000}"
PROGRAMS=(test_plugin_menu test_plugin_prefs test_toolbox_files test_toolbox_resources)

cmake --preset debug >/dev/null
cmake --build --preset debug --target "${PROGRAMS[@]}" >/dev/null

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for program in "${PROGRAMS[@]}"; do
  # Each test in a process of its own, as ctest runs them: the toolbox keeps process-wide state.
  for test in $("build/debug/tests/$program" --gtest_list_tests --gtest_filter='*Killed*' |
      awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}'); do
    VANTOREL_KILL_TRIALS="$TRIALS" "build/debug/tests/$program" --gtest_filter="$test" \
      >>"$log" 2>&1 || true
  done
done

awk '
  /^kill-trials: / { name=$2; t[name]+=$3; o[name]+=$4; n[name]+=$5; c[name]+=$6;
                     if (!(name in seen)) { seen[name]=1; order[++count]=name } }
  END {
    printf "%-16s %8s %8s %8s %8s\n", "format", "trials", "old", "new", "corrupt"
    bad=0
    for (i = 1; i <= count; i++) {
      k=order[i]; printf "%-16s %8d %8d %8d %8d\n", k, t[k], o[k], n[k], c[k]; bad+=c[k]
    }
    if (count == 0) { print "no trials ran"; exit 2 }
    exit bad > 0
  }' "$log"

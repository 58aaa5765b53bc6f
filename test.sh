#!/usr/bin/env bash
# Sets up, builds (debug, with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
# In CI a compiler warning fails the build.
cmake --preset debug -DVANTOREL_WERROR="${CI:+ON}" >/dev/null
cmake --build --preset debug
ctest --preset debug -j"$(nproc)" --timeout 300
# The Debian packages, installed and removed as a person would, in a throwaway root.
./scripts/package_test.sh

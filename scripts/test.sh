#!/usr/bin/env bash
# Builds the project and runs every test: first a normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer. Tests run headless (see README).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build
if [ "${FACET_SKIP_SANITIZE:-0}" != "1" ]; then
  # -O1 with line tables only: the sanitizers' reports still name file and line, and the build
  # takes about half the time of -O2 with full debug information.
  run_suite build-sanitize -DFACET_SANITIZE=ON -DFACET_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
fi

#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test, the fuzz smoke included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j2 --timeout 600
# The threaded parts once more under ThreadSanitizer (only their tests).
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j2

#!/usr/bin/env bash
# Builds everything again with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (or $ZELVO_ASAN_BUILD_DIR) and runs every test there. A memory error, undefined behaviour, or a
# leak of our own objects, in a test or in the stand-in server it starts, fails that test.
# Arguments go to ctest, e.g. scripts/test-sanitizers.sh -R Login
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=${ZELVO_ASAN_BUILD_DIR:-build-asan}
# Debug keeps Qt's and our assertions on; -O1 keeps the run quick with readable stacks.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DZELVO_SANITIZE=ON -DZELVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"

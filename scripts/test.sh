#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on Qt's offscreen platform,
# then once more under the sanitizers (scripts/test-sanitizers.sh), then fuzzes every reader of
# outside input for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
ctest --test-dir "${ZELVO_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "$@"

# The same tests again, built with the address and undefined-behaviour sanitizers.
scripts/test-sanitizers.sh "$@"

# --- bounded fuzzing of the readers of outside input (clang, build-fuzz/; about 2 minutes) ---
scripts/fuzz.sh

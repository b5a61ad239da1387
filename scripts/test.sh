#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
ctest --test-dir "${ZELVO_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "$@"

# --- bounded fuzzing of the readers of outside input (clang, build-fuzz/; about 2 minutes) ---
scripts/fuzz.sh

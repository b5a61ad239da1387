#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build, test and run the program.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6sql6-sqlite libgl-dev
    # Qt's own texts (standard buttons, file dialogs, edit menus) in Portuguese; optional at run time
    qt6-translations-l10n
    xvfb xauth fonts-inter fonts-dejavu-core locales openssl ca-certificates
    # fuzzing (scripts/fuzz.sh): clang 14 and its libFuzzer runtime (libclang_rt.fuzzer-x86_64.a)
    clang libclang-rt-14-dev
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The program follows the computer's regional settings; the tests run it under Brazilian and
# US settings, so both locales must exist in the C library too.
need_gen=0
for loc in pt_BR en_US; do
    if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
        as_root sed -i "s/^# *\(${loc}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        need_gen=1
    fi
done
if [ $need_gen -eq 1 ]; then
    as_root locale-gen >/dev/null
fi

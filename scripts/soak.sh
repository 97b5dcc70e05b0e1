#!/usr/bin/env bash
# Plays the bundled demo headless in a loop with a random reader for 100,000 commands
# (or $1), twice: in the sanitizer build, where AddressSanitizer and LeakSanitizer fail
# the run on any fault or leak, and in the normal build, whose resident memory after the
# warm-up (the first tenth of the commands) must grow by less than 2 MB.
#   scripts/soak.sh [COMMANDS]
set -euo pipefail
cd "$(dirname "$0")/.."

commands=${1:-100000}
scripts/setup.sh
scripts/build.sh >/dev/null
scripts/build.sh --sanitize >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { # run BUILD-DIR LABEL
    mkdir -p "$work/$2"
    cp "$1/narvo.nvp" "$1"/demo_* "$work/$2/"
    local line
    line=$("$1/narvo-tool" soak --commands "$commands" --library "$1/narvort5.nvl" "$work/$2/narvo.nvp")
    # soak COMMANDS PLAYS VIRTUAL-MS RSS-AFTER-WARM-UP-KB RSS-AT-END-KB
    read -r _ done plays ms warm end <<<"$line"
    echo "soak ($2): $done commands in $plays plays, $((ms / 1000)) s of virtual time;" \
        "resident memory $warm KiB after the warm-up, $end KiB at the end ($((end - warm)) KiB)"
    growth=$((end - warm))
}
ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1} run build-asan sanitized
run build normal
if [ "$growth" -ge 2048 ]; then
    echo "soak: resident memory grew by $growth KiB after the warm-up (limit 2048)" >&2
    exit 1
fi

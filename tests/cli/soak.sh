#!/usr/bin/env bash
# A short soak of the bundled demo: a random reader plays it for a few thousand commands
# through narvo-tool soak, which must run them all without a fault (under the sanitizers
# in the sanitizer build, leaks included). scripts/soak.sh runs the long one.
set -u
tool=$1
build=$2
. "$(dirname "$0")/check.sh"

cp "$build/narvo.nvp" "$build"/demo_* "$work/"
out=$("$tool" soak --commands 5000 --seed 7 --library "$build/narvort5.nvl" "$work/narvo.nvp")
check "soak status" 0 $?
check "soak commands" "soak 5000" "$(printf '%s\n' "$out" | cut -d' ' -f1-2)"

exit $fail

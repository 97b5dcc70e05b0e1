#!/usr/bin/env bash
# Builds the fuzz targets and runs each briefly over its seed corpus, so that they keep
# compiling and the quick findings show up in CI. Long runs are done by hand, with the
# same memory limits:
#   build-fuzz/fuzz/fuzz_NAME -rss_limit_mb=1024 -malloc_limit_mb=512 -max_total_time=600 fuzz/corpus/NAME
# The limits make an allocation driven by a size in the input a finding (a crash with
# the input saved) rather than a slow pass: nothing a file declares may cost more.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --fuzz
seconds=${NARVO_FUZZ_SECONDS:-10}
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus_seed="fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus_seed" ] && cp -r "$corpus_seed"/. "$work"/
    echo "fuzz: $name for ${seconds}s"
    "$target" -rss_limit_mb=1024 -malloc_limit_mb=512 -max_total_time="$seconds" \
        -print_final_stats=0 "$work" 2>&1 | tail -n 2
    rm -rf "$work"
done

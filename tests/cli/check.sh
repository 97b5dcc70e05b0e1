# Shared by the command-line tests: `check NAME EXPECTED ACTUAL` prints both sides and
# marks the run failed when they differ; `$work` is a scratch folder removed on exit.
# The caller ends with `exit $fail`.
fail=0
check() {
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\nexpected:\n%s\nactual:\n%s\n' "$1" "$2" "$3"
        fail=1
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

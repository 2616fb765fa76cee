#!/usr/bin/env bash
# Runs a test program where no display can be reached (DISPLAY names one that does not exist): each
# window it needs cannot be made. Those tests must fail with GLFW's reason and the program must end as
# a run with failed tests ends, exit status 1, never go on without its window into a crash or an abort.
# Prints "PASS" at its end.
#
#   without_display.sh TEST_PROGRAM [ARGUMENTS...]
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

status=0
DISPLAY=:32767 WAYLAND_DISPLAY= "$@" > "$out" 2>&1 || status=$?
fail() {
    tail -40 "$out"
    echo "FAIL: $*"
    exit 1
}
[ "$status" -le 128 ] || fail "the program ended by signal $((status - 128))"
[ "$status" -eq 1 ] || fail "exit status $status, not the 1 of failed tests"
! grep -qE "Aborted|Assertion .* failed|AddressSanitizer|LeakSanitizer|runtime error:" "$out" || fail "the program aborted or a sanitizer reported"
grep -q "^\[==========\] .* ran\." "$out" || fail "the run did not end with its summary"
grep -q "X11: Failed to open display :32767" "$out" || fail "no failure gave GLFW's reason"
if grep -q "^\[       OK \]" "$out"; then
    fail "a test passed without a display: $(grep "^\[       OK \]" "$out" | head -3)"
fi
echo "PASS"

# The checks of a test program run where a window it needs cannot be made (without_display.sh: no
# display at all; refused_connection.sh: a server that turns one connection away); source this
# file. A test that gets no window fails with GLFW's reason, and the program ends as a run with
# failed tests ends, exit status 1: it never goes on without its window into a crash, an abort or a
# sanitizer's report, nor ends with no test run.
#
#   run_test_program COMMAND...   runs it, its output in "$out" and its exit status in $status
#   check_failed_tests REASON     the checks above, REASON being GLFW's
#   tests_ran                     how many tests the run's summary says ran; nothing without one
#   tests_failed                  the names of the tests that failed
#   tests_failed_with REASON      the names of those that failed with REASON among what they said
#   fail WHY                      the program's last lines and "FAIL: WHY"; exits 1

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0

run_test_program() {
    status=0
    "$@" > "$out" 2>&1 || status=$?
}

fail() {
    tail -40 "$out"
    echo "FAIL: $*"
    exit 1
}

tests_ran() {
    sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$out"
}

tests_failed() {
    sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$out"
}

tests_failed_with() {
    awk -v reason="$1" '
        /^\[ RUN      \] / { said = 0 }
        index($0, reason) { said = 1 }
        /^\[  FAILED  \] [^ ]+ \(/ { if (said) print $4; said = 0 }' "$out"
}

check_failed_tests() {
    [ "$status" -le 128 ] || fail "the program ended by signal $((status - 128))"
    ! grep -qE "Aborted|Assertion .* failed|AddressSanitizer|LeakSanitizer|runtime error:" "$out" ||
        fail "the program aborted or a sanitizer reported"
    local ran
    ran="$(tests_ran)"
    [ -n "$ran" ] || fail "the run did not end with its summary"
    [ "$ran" -gt 0 ] || fail "the program ran no test"
    [ "$status" -eq 1 ] || fail "exit status $status, not the 1 of failed tests"
    [ -n "$(tests_failed_with "$1")" ] || fail "no test failed with GLFW's reason \"$1\""
}

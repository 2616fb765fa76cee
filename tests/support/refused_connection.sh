#!/usr/bin/env bash
# Runs a test program on the test run's X server with the Nth connection of its process turned away
# (refused_connection_library.cpp, preloaded): the windows before it are made, the Nth is not, those
# after it are made again. The one test that gets no window must fail with GLFW's reason, every
# other test passes, and the program must end as window_failure_checks.sh says. Exits 0 (printing
# "PASS") when it does, 1 otherwise.
#
#   refused_connection.sh LIBRARY N TEST_PROGRAM [ARGUMENTS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/window_failure_checks.sh"

library="$1"
n="$2"
shift 2
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: no X server to connect to (DISPLAY is not set)"
    exit 1
fi
# A sanitized program's runtime must be the first library of the process, so it is preloaded too,
# ahead of the library.
runtime="$(ldd "$1" 2>/dev/null | awk '$1 ~ /^libasan\.so/ { print $3 }')"
ZV_REFUSED_CONNECTION="$n" LD_PRELOAD="${runtime:+$runtime }$library" run_test_program "$@"
reason="X11: Failed to open display $DISPLAY"
check_failed_tests "$reason"
grep -q "^zv_refused_connection: connection $n to the X server refused$" "$out" || fail "connection $n was never refused"
# One window was refused, so one test fails: a failed window leaves nothing that fails the next.
[ "$(tests_failed | wc -l)" -eq 1 ] || fail "not one test but these failed: $(tests_failed | tr '\n' ' ')"
echo "PASS"

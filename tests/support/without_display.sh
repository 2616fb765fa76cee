#!/usr/bin/env bash
# Runs a test program where no display can be reached (DISPLAY names one that does not exist): each
# window it needs cannot be made, so every test it runs must fail with GLFW's reason, and the program
# must end as window_failure_checks.sh says. Exits 0 (printing "PASS") when it does, 1 otherwise.
#
#   without_display.sh TEST_PROGRAM [ARGUMENTS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/window_failure_checks.sh"

display=:32767
DISPLAY="$display" WAYLAND_DISPLAY= run_test_program "$@"
reason="X11: Failed to open display $display"
check_failed_tests "$reason"
ran="$(tests_ran)"
failed="$(tests_failed_with "$reason" | wc -l)"
if [ "$failed" -ne "$ran" ]; then
    fail "$ran tests ran without a display, $failed failed with GLFW's reason; passed: $(grep "^\[       OK \]" "$out" | head -3)"
fi
echo "PASS"

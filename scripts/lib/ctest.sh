# Sourced by scripts/test and scripts/sanitize.

# Runs ctest in the current folder, $jobs tests at a time, with any further arguments given.
run_ctest()
{
    # Window tests need an X server; xvfb-run gives them one when there is no display.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
    else
        ctest --output-on-failure -j "$jobs" "$@"
    fi
}

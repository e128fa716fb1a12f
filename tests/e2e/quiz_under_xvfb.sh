# Shared by the end-to-end tests (sourced): a work folder, a real X server, the real quiz in the
# current folder, and real key presses. The caller keeps the process ids in the array "pids".

# Makes the folder "work" and the array "pids", whose processes are stopped and the folder
# removed when the script ends, which ends with the script's own status. A daemon of the
# desktop's that is still writing in the folder as it goes (IBus its cache) is given a moment.
make_work() {
    work=$(mktemp -d)
    pids=()
    cleanup() {
        local status=$?
        kill "${pids[@]}" 2>/dev/null || true
        for _ in 1 2 3 4 5; do
            rm -rf "$work" 2>/dev/null && break
            sleep 0.2
        done
        exit "$status"
    }
    trap cleanup EXIT
}

# Runs the calling script again, with its arguments, in a D-Bus session of its own, where the
# accessibility bus starts on demand, and ends with its status; inside that session, returns.
# The bus's socket goes in $XDG_RUNTIME_DIR (else in ~/.cache): one of its own, so that tests
# running side by side do not take each other's.
in_own_session() {
    [ -z "${QUORVALS_IN_SESSION:-}" ] || return 0
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR QUORVALS_IN_SESSION=1
    local status=0
    dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit "$status"
}

# Starts Xvfb on a free display, of the screen size given (800x600 if none), and exports DISPLAY.
start_xvfb() {
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 "${1:-800x600}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    local number
    read -r -t 20 number <&"$displayfd"
    export DISPLAY=":$number"
}

# Prints the id of the window named $1 once it shows, looked for every 20 ms for up to two
# minutes; xdotool's own --sync looks every half second, which would round a timing up to it.
shows() {
    local id
    for _ in $(seq 6000); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.02
    done
    return 1
}

# Starts the quiz and sets "window" once it shows.
start_quiz() {
    "$1" >/dev/null 2>&1 &
    pids+=($!)
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Chinese Quorvals$" | head -n 1)
    sleep 1
}

# Waits up to 10 s for the process to end, and checks that it ended with the status given; the
# third argument names it in a failure.
expect_exit() {
    local pid=$1 expected=$2 what=$3 status=0
    timeout 10 tail --pid="$pid" -f /dev/null || { echo "FAIL: $what kept running"; exit 1; }
    wait "$pid" || status=$?
    [ "$status" -eq "$expected" ] || { echo "FAIL: $what ended with $status"; exit 1; }
}

# Types the answer, presses Enter, and checks that scores.txt gives the picture a score of 1.
answer_and_expect_score() {
    local picture=$1 answer=$2
    xdotool windowfocus --sync "$window"
    xdotool type --delay 30 "$answer"
    xdotool key Return
    for _ in $(seq 50); do [ -s scores.txt ] && break; sleep 0.1; done
    if ! grep -qF "$picture=1"$'\r' scores.txt; then
        echo "FAIL: scores.txt does not record $picture:"; cat -A scores.txt 2>/dev/null; exit 1
    fi
}

#!/usr/bin/env bash
# Plays the operator's day (operators-day.txt beside this script) on the real program, as the
# operator's-day test plays it in app_tests: every key from the keyboard, every box answered by
# a key. Needs a display and xdotool, which is for trying only and no dependency of the program:
#
#     apt-get install -y xdotool xvfb
#     xvfb-run -a bash tests/app/play-operators-day.sh build-test
#
# It writes the day's study with the test program, starts build-test/vexaldrin on it with a
# settings folder of its own, plays the script, and lets the test program check the file the
# real program saved (every cell, the record numbers). DAY_KEY_DELAY (seconds, default 0.3)
# paces the keys; DAY_SHOTS=folder keeps a screenshot of each window as it appears (needs
# imagemagick's import).
set -euo pipefail

build=$(cd "${1:?usage: play-operators-day.sh BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
script=$here/operators-day.txt
delay=${DAY_KEY_DELAY:-0.3}
work=$(mktemp -d)
# Only the program is ended: "kill 0" would end this script's whole process group.
trap '[[ -z ${pid:-} ]] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

export VEXALDRIN_CONFIG_DIR=$work/settings
mkdir -p "$VEXALDRIN_CONFIG_DIR" "$work/day"
export VEXALDRIN_DAY_DIR=$work/day
# The day's study, written as the test writes it.
QT_QPA_PLATFORM=offscreen "$build/tests/app_tests" --gtest_filter='OperatorsDayFiles.WriteTheDaysStudy' >/dev/null
study=$work/day/household.kvt

VEXALDRIN_INSTALL_DIR=$build "$build/vexaldrin" "$study" &
pid=$!

shot=0
screenshot() {
    [[ -n ${DAY_SHOTS:-} ]] || return 0
    mkdir -p "$DAY_SHOTS"
    shot=$((shot + 1))
    import -window root "$DAY_SHOTS/$(printf %03d "$shot")-${1//[^A-Za-z0-9]/_}.png" || true
}

# Waits for a visible window whose title is exactly $1.
wait_for() {
    local pattern
    pattern="^$(sed 's/[][\.*^$()+?{}|/]/\\&/g' <<<"$1")\$"
    if ! timeout 30 xdotool search --sync --onlyvisible --name "$pattern" >/dev/null; then
        echo "line $number: the window \"$1\" did not appear" >&2
        screenshot "missing $1"
        exit 1
    fi
    sleep "$delay"
    screenshot "$1"
}

trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"; }

number=0
wait_for "Zelvan Vexaldrin - household.kvt"
while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    line=$(trim "$line")
    [[ -z $line || $line == \#* ]] && continue
    word=${line%% *}
    rest=${line#"$word"}
    rest=${rest# }
    case $word in
    key)
        # One key at a time, so that a key that opens a window is not followed too soon.
        for key in $rest; do
            xdotool key --clearmodifiers "$key"
            sleep "$delay"
        done
        ;;
    type)
        xdotool type --delay 120 -- "$rest"
        sleep "$delay"
        ;;
    # What a window shows is checked by the test program; here the screenshots show it.
    shows) ;;
    window) wait_for "$rest" ;;
    end) ;;
    box)
        IFS='|' read -r caption _ _ key _ <<<"$rest"
        wait_for "$(trim "$caption")"
        xdotool key --clearmodifiers "$(trim "$key")"
        sleep "$delay"
        ;;
    *)
        echo "line $number: unknown step $word" >&2
        exit 1
        ;;
    esac
done <"$script"

# The day ends with the study saved and opened again; the program is closed without a word.
sleep 1
screenshot "end of the day"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
VEXALDRIN_DAY_FILE=$study QT_QPA_PLATFORM=offscreen "$build/tests/app_tests" \
    --gtest_filter='OperatorsDayFiles.TheSavedFileHoldsTheDay'

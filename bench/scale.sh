#!/usr/bin/env bash
# A whole game on a huge content set: twelve right answers, every lifeline
# used, on question files of each size given (default 10^5 and 10^6 lines).
# Every question has the same lines, so the script does not depend on the draw.
#
#     bench/scale.sh GAME_BINARY [LINES...]
#
# Prints the game's time and peak memory (/usr/bin/time) beside the time of
# reading, in one process, the bytes the game may have to read at most:
# the question file twice per turn (the count, then up to the question's
# line), odpowiedzi.txt once per answer, wygrana.txt and przed.txt once per
# turn, each lifeline file once. Fails when the game does not win, when it
# takes over five times the plain read (from 10^5 lines on), or when its peak
# memory exceeds 16 MiB plus the question pool (4 bytes per question).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 GAME_BINARY [LINES...]" >&2
    exit 2
fi
game=$(realpath "$1")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

if [ ! -x /usr/bin/time ]; then
    echo "$0: needs /usr/bin/time (Debian: apt-get install time)" >&2
    exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kwotomania-scale-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# CP852: ł = \x88, ś = \x98, ż = \xBE, ó = \xA2.
question='Pytanie: Kt\xA2re miasto le\xBEy nad Wis\x88\x81? A: Krak\xA2w B: Pozna\xE4 C: Wroc\x88aw D: Szczecin .....'
winnings=(0 500 1000 2000 5000 10000 20000 40000 75000 125000 250000 500000)

# $2 copies of the line $1.
repeat_line() {
    { yes "$1" || true; } | head -n "$2"
}

# Writes the seven content files with `lines` questions into folder $1.
make_content() {
    local dir=$1 lines=$2 level
    mkdir -p "$dir"
    repeat_line "$(printf "$question")" "$lines" >"$dir/pytania.txt"
    repeat_line B "$lines" >"$dir/odpowiedzi.txt"
    repeat_line 'A: 10% B: 70% C: 15% D: 5%' "$lines" >"$dir/pub.txt"
    repeat_line "$(printf 'B: Pozna\xE4 D: Szczecin')" "$lines" >"$dir/pol.txt"
    repeat_line "$(printf 'My\x98l\xA9, \xBEe B')" "$lines" >"$dir/exp.txt"
    : >"$dir/wygrana.txt"
    : >"$dir/przed.txt"
    for level in "${winnings[@]}"; do
        printf '%s z\x88\n' "$level" >>"$dir/wygrana.txt"
        printf 'Pytanie za %s z\x88\n' "$level" >>"$dir/przed.txt"
    done
}

# Name; three turns each with one lifeline; nine plain answers; no second game.
game_input() {
    local turn
    printf 'Gracz\n'
    for lifeline in 1 2 3; do printf '2\n%s\nt\nB\n' "$lifeline"; done
    for turn in $(seq 4 12); do printf '1\nB\n'; done
    printf 'n\n'
}

# The files the game may read, as often as it may read each in a whole game.
reads() {
    local turn
    for turn in $(seq 1 12); do
        echo pytania.txt pytania.txt odpowiedzi.txt wygrana.txt przed.txt
    done
    echo pub.txt pol.txt exp.txt
}

printf '%-9s %12s %14s %12s %8s %12s %12s\n' lines "max bytes" "plain read s" "game s" ratio "peak KiB" "limit KiB"
status=0
for lines in "${sizes[@]}"; do
    dir="$scratch/$lines"
    make_content "$dir" "$lines"
    game_input >"$scratch/input"
    cd "$dir"
    # shellcheck disable=SC2046
    bytes=$(cat $(reads) | wc -c)
    # The plain read: the same bytes, one process, every line end counted.
    start=$(date +%s%N)
    # shellcheck disable=SC2046
    wc -l $(reads) >/dev/null
    plain=$(($(date +%s%N) - start))
    start=$(date +%s%N)
    /usr/bin/time -v -o "$scratch/measured" "$game" <"$scratch/input" >"$scratch/output" || {
        echo "the game failed on $lines lines" >&2
        status=1
    }
    seconds=$(($(date +%s%N) - start))
    cd - >/dev/null
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/measured")
    limit=$((16 * 1024 + lines * 4 / 1024))
    ratio=$(awk -v g="$seconds" -v p="$plain" 'BEGIN { printf "%.2f", g / p }')
    plain=$(awk -v n="$plain" 'BEGIN { printf "%.3f", n / 1e9 }')
    seconds=$(awk -v n="$seconds" 'BEGIN { printf "%.3f", n / 1e9 }')
    printf '%-9s %12s %14s %12s %7sx %12s %12s\n' "$lines" "$bytes" "$plain" "$seconds" "$ratio" "$peak" "$limit"
    if [ "$(grep -ac 'Brawo!' "$scratch/output")" != 1 ] || [ "$(grep -ac 'Poprawna odpowied' "$scratch/output")" != 12 ]; then
        echo "the game on $lines lines did not end with twelve right answers" >&2
        status=1
    fi
    # Anything worse than linear in the bytes shows as a ratio far above this.
    if [ "$lines" -ge 100000 ] && awk -v r="$ratio" 'BEGIN { exit !(r > 5) }'; then
        echo "the game on $lines lines took over five times the plain read" >&2
        status=1
    fi
    if [ "$peak" -gt "$limit" ]; then
        echo "peak memory on $lines lines is over the limit" >&2
        status=1
    fi
    rm -rf "$dir"
done
exit $status

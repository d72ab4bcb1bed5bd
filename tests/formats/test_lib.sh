# shellcheck shell=bash
# Shared by the scripted format tests: failures that say what was expected, a scratch
# folder removed on exit, and children stopped by their own process IDs.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Stops at once: the rest of the test makes no sense without this.
die() {
    echo "FAIL: $*" >&2
    exit 1
}

need_tools() {
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 || die "$t not found (scripts/bootstrap.sh installs it)"
    done
}

expect_file() {
    [ -f "$1" ] || fail "missing file: $1"
}

expect_no_path() {
    [ ! -e "$1" ] || fail "should not exist: $1"
}

expect_executable() {
    if [ ! -f "$1" ] || [ ! -x "$1" ]; then fail "missing or not executable: $1"; fi
}

# expect_line TEXT REGEX WHAT: some line of TEXT matches the extended REGEX.
expect_line() {
    grep -Eq -- "$2" <<<"$1" || fail "$3 (no line matching /$2/)"
}

# preset_bundle_labels DIR: the rdfs:label of every preset in an LV2 preset bundle, sorted.
preset_bundle_labels() {
    sed -n 's/^[[:space:]]*rdfs:label "\(.*\)" ;$/\1/p' "$1"/*.ttl | sort
}

# lv2info_presets LV2_PATH URI: the preset labels lilv's lv2info lists for the plug-in
# when it searches LV2_PATH only, sorted.
lv2info_presets() {
    LV2_PATH=$1 lv2info "$2" | awk '/^[[:space:]]*Presets:/ { on = 1; next }
                                   on && NF == 0 { on = 0 }
                                   on { sub(/^[[:space:]]+/, ""); print }' | sort
}

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds
# (status 0) or SECONDS have passed (status 1). Deadlines are generous on purpose: on a
# busy machine everything is slower, and a slow start is not a fault of the plug-in.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_xvfb: a display of our own in $display, its server's process ID in $xvfb_pid (and
# among the children stopped on exit). Away from :0: a JUCE process with no DISPLAY set
# (any other test running beside this one) connects to :0 by itself, and would lose its
# connection, and its life, when this server goes. Xvfb refuses a number already taken,
# and otherwise writes it to the descriptor once it listens.
start_xvfb() {
    local first number
    display=""
    first=$((100 + RANDOM % 800))
    for number in $(seq "$first" $((first + 49))); do
        : >"$scratch/display"
        Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
        xvfb_pid=$!
        wait_for 120 xvfb_settled
        if [ -s "$scratch/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            children+=("$xvfb_pid")
            display=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    done
    die "Xvfb did not start on any of :$first to :$((first + 49)): $(cat "$scratch/xvfb.log")"
}
xvfb_settled() { [ -s "$scratch/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vornelle-format-test.XXXXXX")
children=()

cleanup() {
    local pid
    for pid in "${children[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# installed_pages_agree BIN_DIR MAN1_DIR WHAT: in one install, every program of ours has
# its manual page beside it and every page its program, and each page a SEE ALSO names
# is installed too (a reader who follows it finds it). Each page of ours points to the
# other programs' pages, so a page whose SEE ALSO yields no page was misread (or lost
# it). WHAT names the install.
installed_pages_agree() {
    local bin=$1 man1=$2 what=$3 program page name reference section pages=0 references
    for program in "$bin"/vornelle-*; do
        [ -e "$program" ] || continue
        [ -f "$man1/$(basename "$program").1.gz" ] \
            || fail "$what: $(basename "$program") is installed without its manual page in $man1"
    done
    for page in "$man1"/vornelle-*.1.gz; do
        [ -e "$page" ] || continue
        pages=$((pages + 1))
        name=$(basename "$page" .1.gz)
        [ -x "$bin/$name" ] || fail "$what: the manual page $name(1) is installed without $bin/$name"
        references=0
        while read -r reference; do
            [ -n "$reference" ] || continue
            section=${reference##*(}
            section=${section%)}
            reference=${reference%(*}
            [ -f "$(dirname "$man1")/man$section/$reference.$section.gz" ] \
                || fail "$what: $name(1) says SEE ALSO $reference($section), which is not installed with it"
            references=$((references + 1))
        done < <(see_also_references "$page")
        [ "$references" -gt 0 ] || fail "$what: no page named under SEE ALSO could be read from $name(1)"
    done
    [ "$pages" -gt 0 ] || fail "$what: no manual pages of ours in $man1"
}

# see_also_references PAGE.gz: the NAME(SECTION) pages a page's SEE ALSO section names,
# one a line, read from its roff source (".BR name (1)," or "\fBname\fR(1)").
see_also_references() {
    gzip -dc "$1" | awk '/^\.SH/ { on = ($0 ~ /^\.SH +"?SEE ALSO"?$/); next } on' \
        | sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.[BIR]+ +//; s/"//g' \
        | grep -oE '[A-Za-z0-9_.+-]+ ?\([0-9][a-z]*\)' | tr -d ' '
}

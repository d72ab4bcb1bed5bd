#!/usr/bin/env bash
# The manual pages say what the programs' own --help says: every option a --help lists
# is in the page's OPTIONS section (a command's in that command's subsection or under
# "All commands"), and the page lists no option the program lacks. vornelle-host's
# commands are the ones its --help lists, each with a synopsis line in the page.
# A short form the page gives and --help does not must do what its long form does.
# The app's page names the window's labels its --help leads through to unmute the input.
# Run by lintian_test.sh on the packaged programs; alone, on any build:
# Usage: man_pages_match_help.sh MAN_PAGES_DIR VORNELLE_HOST VORNELLE_FILTERS
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

pages=$1
host=$2
app=$3
need_tools man
for f in "$pages/vornelle-host.1" "$pages/vornelle-filters.1"; do [ -f "$f" ] || die "no $f"; done

# The page's OPTIONS section from its source, one "SUBSECTION|OPTION|LONG FORM"
# a line (SUBSECTION empty before the first .SS). Only the tag line of each .TP counts:
# the text under it names other options in passing.
page_options() {
    awk '
        /^\.SH/ { in_options = ($0 ~ /^\.SH +"?OPTIONS"?$/); next }
        !in_options { next }
        /^\.SS/ { sub(/^\.SS +/, ""); gsub(/"/, ""); section = $0; next }
        /^\.TP/ { tag = 1; next }
        tag {
            tag = 0
            line = $0
            gsub(/\\-/, "-", line)
            long = ""; n = 0
            while (match(line, /(^|[ "])--?[A-Za-z][A-Za-z0-9-]*/)) {
                option = substr(line, RSTART, RLENGTH)
                sub(/^[ "]/, "", option)
                found[++n] = option
                if (option ~ /^--/) long = option
                line = substr(line, RSTART + RLENGTH)
            }
            for (i = 1; i <= n; ++i) print section "|" found[i] "|" (found[i] ~ /^--/ ? found[i] : long)
        }' "$1"
}

# The options a --help lists: the flags that lead its indented option lines
# ("  -h,--help   print this help", "  --set ID=VALUE ...  a parameter ...").
help_options() {
    grep -oE -- '^ +-[-A-Za-z0-9,]+' | tr -d ' ' | tr ',' '\n' | grep -E -- '^--?[A-Za-z]' | sort -u
}

# in_list WORD LIST: LIST (lines) holds WORD.
in_list() { grep -qxF -- "$1" <<<"$2"; }

# A short form only the page gives: run the program with it and with its long form
# (after the command's name, if any); the two must print the same and end alike.
same_as_long_form() {
    local program=$1 short=$2 long=$3
    shift 3
    local a b
    a=$(run_quietly "$program" "$@" "$short" 2>&1; echo "status $?")
    b=$(run_quietly "$program" "$@" "$long" 2>&1; echo "status $?")
    [ "$a" = "$b" ]
}
# The app ignores an option it does not know and goes on to open its window: with no
# display it says so and ends, and with no sound device of the user's and a deadline any
# run ends, and shows as different.
run_quietly() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" timeout 60 "$@" </dev/null
}
mkdir -p "$scratch/home"

# ---- vornelle-host: per command ------------------------------------------------------
top_help=$("$host" --help) || die "vornelle-host --help failed"
mapfile -t commands < <(awk '/^Subcommands:/ { on = 1; next } on && /^[a-z][a-z0-9-]*$/ { print }
                             on && /^[A-Z]/ { on = 0 }' <<<"$top_help")
[ "${#commands[@]}" -ge 1 ] || die "vornelle-host --help lists no commands"
host_page="$pages/vornelle-host.1"
page_commands=$(awk '/^\.SH/ { on = ($0 ~ /^\.SH +"?COMMANDS"?$/); next }
                     on && /^\.TP/ { tag = 1; next } tag { tag = 0; sub(/^\.B +/, ""); print }' "$host_page")
page_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$host_page" 2>/dev/null)
for command in "${commands[@]}"; do
    in_list "$command" "$page_commands" || fail "vornelle-host.1 does not describe the command $command"
    grep -qE "^ +vornelle-host $command( |$)" <<<"$page_text" || fail "vornelle-host.1 has no synopsis for $command"
done
while read -r command; do
    [ -z "$command" ] || in_list "$command" "$(printf '%s\n' "${commands[@]}")" \
        || fail "vornelle-host.1 describes a command $command that --help does not list"
done <<<"$page_commands"

# Options of the tool itself: --help, and those its lead names as `vornelle-host --X`
# (the lead's lines joined: a name may wrap).
top_options=$(printf '%s\n' --help; sed '/^Usage:/,$d' <<<"$top_help" | tr '\n' ' ' \
              | grep -oE -- 'vornelle-host +--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+$')
declare -A command_options
for command in "${commands[@]}"; do
    command_options[$command]=$("$host" "$command" --help | help_options) || fail "vornelle-host $command --help failed"
    [ -n "${command_options[$command]}" ] || fail "vornelle-host $command --help lists no options"
done
in_every_command() {
    local command
    for command in "${commands[@]}"; do in_list "$1" "${command_options[$command]}" || return 1; done
}

host_options=$(page_options "$host_page")
[ -n "$host_options" ] || die "vornelle-host.1 lists no options"
page_section_options() { awk -F '|' -v s="$1" '$1 == s { print $2 }' <<<"$host_options"; }
common=$(page_section_options "All commands")
[ -n "$common" ] || fail "vornelle-host.1 has no \"All commands\" options"

for command in "${commands[@]}"; do
    listed=$(page_section_options "$command"; printf '%s\n' "$common")
    for option in ${command_options[$command]}; do
        in_list "$option" "$listed" || fail "vornelle-host.1 does not list $option, which \`vornelle-host $command --help\` lists"
    done
done
# Under "All commands": what the tool itself takes, or what every command takes.
takes_everywhere() { in_list "$1" "$top_options" || in_every_command "$1"; }
while IFS='|' read -r section option long; do
    short_form=$([ "$option" != "$long" ] && echo yes)
    if [ "$section" = "All commands" ]; then
        takes_everywhere "$option" && continue
        [ -n "$short_form" ] && takes_everywhere "$long" && same_as_long_form "$host" "$option" "$long" && continue
        fail "vornelle-host.1 lists $option for all commands, but neither vornelle-host --help nor every command's --help has it"
    elif [ -n "${command_options[$section]+set}" ]; then
        in_list "$option" "${command_options[$section]}" && continue
        [ -n "$short_form" ] && in_list "$long" "${command_options[$section]}" \
            && same_as_long_form "$host" "$option" "$long" "$section" && continue
        fail "vornelle-host.1 lists $option under $section, but \`vornelle-host $section --help\` does not"
    else
        fail "vornelle-host.1 has options under \"$section\", which is no command of vornelle-host"
    fi
done <<<"$host_options"

# ---- vornelle-filters: one program, one OPTIONS section ------------------------------
app_help=$(run_quietly "$app" --help) || die "vornelle-filters --help failed"
app_listed=$(help_options <<<"$app_help")
[ -n "$app_listed" ] || die "vornelle-filters --help lists no options"
app_options=$(page_options "$pages/vornelle-filters.1")
[ -n "$app_options" ] || die "vornelle-filters.1 lists no options"
for option in $app_listed; do
    in_list "$option" "$(cut -d"|" -f2 <<<"$app_options")" || fail "vornelle-filters.1 does not list $option, which its --help lists"
done
while IFS='|' read -r _ option long; do
    in_list "$option" "$app_listed" && continue
    [ "$option" != "$long" ] && in_list "$long" "$app_listed" && same_as_long_form "$app" "$option" "$long" && continue
    fail "vornelle-filters.1 lists $option, which vornelle-filters --help does not"
done <<<"$app_options"

# How to unmute the input: the page leads through the same labels of the window as the
# help, in the same order, in one sentence (no full stop between them), each text read
# across its line breaks.
app_page_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$pages/vornelle-filters.1" 2>/dev/null | tr -s ' \n' '  ')
unmute_path='Options[^.]*Audio/MIDI Settings\.\.\.[^.]*Mute audio input'
grep -qE -- "$unmute_path" <<<"${app_help//$'\n'/ }" \
    || fail "vornelle-filters --help does not lead through Options, \"Audio/MIDI Settings...\" and \"Mute audio input\" to unmute the input"
grep -qE -- "$unmute_path" <<<"$app_page_text" \
    || fail "vornelle-filters.1 does not lead through Options, \"Audio/MIDI Settings...\" and \"Mute audio input\" to unmute the input"

finish

#!/usr/bin/env bash
# Writes the catjar(6) manual page from the game's own --help and --version, so the page never
# drifts from the options the binary takes.
#
#   tools/make_manpage.sh BINARY OUTPUT.6
set -euo pipefail
binary=$1
out=$2
help=$("$binary" --help)
version=$("$binary" --version | awk '{print $2}')

{
    echo ".TH CATJAR 6 \"\" \"catjar $version\" \"Games\""
    echo ".SH NAME"
    echo "catjar \\- aim, drop and merge pieces in a jar held by a cat"
    echo ".SH SYNOPSIS"
    echo ".B catjar"
    echo "[\\fIoptions\\fR]"
    echo ".SH DESCRIPTION"
    echo "A cat at the top of a jar holds the next piece; aim, drop, and two equal pieces that touch"
    echo "merge into the next of twelve levels. The game ends when settled pieces stay on the red line"
    echo "near the rim."
    echo ".PP"
    echo "Mouse or touch: press over the jar, slide to aim, release to drop; tap the cat to swap."
    echo "Keyboard: Left/Right or A/D aim, Space drops, Tab or S swaps."
    echo ".SH OPTIONS"
    # Option lines are "  --name [ARG]" padded to column 32, then the help text.
    printf '%s\n' "$help" | awk '
        /^  --/ {
            line = substr($0, 3)
            if (length($0) > 32 && substr($0, 32, 1) == " ") {
                left = substr($0, 3, 30); text = substr($0, 33)
            } else {
                split(line, parts, "  "); left = parts[1]; text = substr(line, length(left) + 1)
            }
            sub(/ +$/, "", left); sub(/^ +/, "", text)
            n = split(left, words, " ")
            gsub(/-/, "\\-", words[1])
            printf ".TP\n.B %s", words[1]
            for (i = 2; i <= n; ++i) printf " \\fI%s\\fR", words[i]
            gsub(/\\/, "\\\\", text); gsub(/^\./, "\\&.", text); gsub(/-/, "\\-", text)
            printf "\n%s\n", text
            next
        }
        /^Usage:|^Options:|^$/ { next }
        { tail = tail $0 "\n" }
        END { if (tail != "") { print ".SH FILES"; gsub(/-/, "\\-", tail); printf "%s", tail } }'
    echo ".SH SEE ALSO"
    echo "The README in the source tree."
} > "$out"

#!/bin/sh
# check_manuals.sh MANDIR PROGRAM...: each program's manual page MANDIR/NAME.1 renders with
# neither groff nor man having a word to say, and its OPTIONS section lists exactly the
# options the program's --help names, no more and no fewer.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/help_options.sh"
mandir=$1
shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-manuals-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for program in "$@"; do
  name=$(basename "$program")
  page="$mandir/$name.1"
  if [ ! -f "$page" ]; then
    fail "$name has no manual page"
    continue
  fi
  remarks=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$remarks" ] || fail "groff on $name.1: $remarks"
  remarks=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$remarks" ] || fail "man -l on $name.1: $remarks"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
    grep -qxF ".SH $section" "$page" || grep -qxF ".SH \"$section\"" "$page" || fail "$name.1 has no section $section"
  done

  help_options "$program" >"$tmp/help" || fail "$name --help fails"
  # The tags of the OPTIONS section: the line after each .TP.
  awk '/^\.SH/ { in_options = ($0 ~ /^\.SH "?OPTIONS"?$/) } in_options && tag { print; tag = 0 } in_options && /^\.TP/ { tag = 1 }' \
    "$page" | option_words >"$tmp/page"
  missing=$(comm -23 "$tmp/help" "$tmp/page" | tr '\n' ' ')
  extra=$(comm -13 "$tmp/help" "$tmp/page" | tr '\n' ' ')
  [ -z "$missing" ] || fail "$name.1 does not describe what --help names: $missing"
  [ -z "$extra" ] || fail "$name.1 describes what --help does not name: $extra"
  [ -s "$tmp/page" ] || fail "$name.1 lists no options"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the manual pages failed" >&2
  exit 1
fi
echo "manual pages of $#: all checks passed"

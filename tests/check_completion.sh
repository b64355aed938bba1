#!/bin/bash
# check_completion.sh SCRIPT PROGRAM...: sources the bash completion SCRIPT in a bare shell
# and completes as bash would at the end of a command line: an option of each program gives
# exactly the options its --help names, and each argument's value gives the right words:
# versions, sizes, PNG files, tileset files or folders.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/help_options.sh"
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-completion-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# complete WORD...: the words bash offers for the last WORD (the one being typed), sorted,
# one a line, from a shell that has sourced nothing but the script, in the folder of files.
complete_words() {
  (cd "$tmp/files" && bash --norc --noprofile -c '
    . "$0" || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    spec=$(complete -p "$1") || exit 1
    function=${spec#*-F }
    "${function%% *}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' "$script" "$@")
}

mkdir -p "$tmp/files/folder" "$tmp/files/other folder"
for file in castle.tnx LOUD.TNX "my set.tnx" -dash.tnx sheet.png notes.txt; do : >"$tmp/files/$file"; done

# The options, as --help names them.
for program in "$@"; do
  name=$(basename "$program")
  help_options "$program" >"$tmp/help" || fail "$name --help fails"
  complete_words "$name" - >"$tmp/offered"
  if ! cmp -s "$tmp/help" "$tmp/offered"; then
    fail "$name - completes to $(tr '\n' ' ' <"$tmp/offered")but --help names $(tr '\n' ' ' <"$tmp/help")"
  fi
done

# Values and files: the words typed, then what must be offered for the last.
check() {
  expected=$1
  shift
  offered=$(complete_words "$@" | tr '\n' '|')
  [ "$offered" = "$expected" ] || fail "'$*' completes to '$offered', not '$expected'"
}
check "--output|--output-dir|" tileset-export --out
check "1.23|1.24|" tileset-sample out.tnx --version ""
check "" tileset-sample out.tnx --tiles ""
check "1024|128|256|512|" tileset-thumbnailer -s ""
check "-dash.tnx|LOUD.TNX|castle.tnx|folder|my set.tnx|other folder|" TileSetViewer ""
check "my set.tnx|" TileSetViewer "my"
check "folder|other folder|sheet.png|" TileSetViewer --screenshot ""
check "folder|other folder|sheet.png|" tileset-export castle.tnx -o ""
check "folder|other folder|sheet.png|" tileset-export castle.tnx --output = ""
check "folder|other folder|" tileset-export --output-dir ""
check "folder|other folder|" tileset-export --tiles = ""
check "-dash.tnx|" TileSetViewer -- -d
check "-dash.tnx|LOUD.TNX|castle.tnx|folder|my set.tnx|other folder|sheet.png|" tileset-thumbnailer -s 256 ""

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the completion failed" >&2
  exit 1
fi
echo "bash completion of $#: all checks passed"

# help_options PROGRAM: the options PROGRAM's --help names anywhere in its text, one a line,
# sorted: words starting with "-" or "--" and a letter, and "--" standing alone. Sourced by
# the checks of the manual pages and of the shell completion, which must list the same.
help_options() {
  "$1" --help | option_words
}

# The same words in the text on standard input.
option_words() {
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' |
    grep -oE '(^|[^[:alnum:]_-])(--?[[:alpha:]][[:alnum:]-]*|--([[:space:]]|$))' |
    sed -E 's/^[^-]*//; s/[[:space:]]+$//' | LC_ALL=C sort -u
}

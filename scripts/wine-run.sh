#!/bin/sh
# Runs one Windows program of the build under Wine for ctest, as the build's
# emulator (cmake/toolchain-mingw-w64.cmake):
#   sh scripts/wine-run.sh LOG_DIR WINE PROGRAM [ARGUMENT...]
# The program's output and exit status pass through unchanged. Wine's own
# error messages are kept apart; when the program failed without a word,
# they are left in LOG_DIR (ctest's Testing/Temporary, beside LastTest.log)
# and named in the test's output, since the program itself cannot say why.
set -u

if [ $# -lt 3 ]; then
  echo "usage: $0 LOG_DIR WINE PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
log_dir=$1
wine=$2
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/ziqiao-wine.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Errors only, whatever else was asked for: these are the lines kept apart.
# Spelt "-all,err+all" rather than "err+all,fixme-all" (the same classes),
# since Debian's wine script warns about wine32 for any other spelling.
WINEDEBUG=${WINEDEBUG:--all},err+all
export WINEDEBUG

# Debian's wine64 has no preloader to hold Windows' fixed addresses before
# the kernel lays out the process, and the kernel starts the heap anywhere
# in the gigabyte above the loader (0x7d000000): about one start in 5000 it
# covers the shared user data page at 0x7ffe0000 and Wine gives up before
# the program runs. Without address randomisation the heap stays just past
# the loader. scripts/wine-env.sh sets it for the whole run already.
norandom=
if read -r persona </proc/self/personality 2>/dev/null &&
  [ $((0x$persona & 0x0040000)) -eq 0 ] && setarch -R true 2>/dev/null; then
  norandom="setarch -R"
fi

# Wine's debug lines read "0024:err:module:import_dll ..."; one printed
# before the process had its first thread has no thread number, and so
# tells that the program never started. The loader's own words ("wine:
# could not load ...") are output like the program's.
run() {
  rm -f "$work/said" "$work/out" "$work/early" "$work/status"
  {
    {
      $norandom "$wine" "$@" 2>&1 1>&3 3>&-
      echo $? >"$work/status"
    } | awk -v wine="$work/wine" -v said="$work/said" -v early="$work/early" '
      /^[0-9a-f]+:(err|fixme|warn|trace):[^: ]+:/ { print >>wine; fflush(wine); next }
      /^(err|fixme|warn|trace):[^: ]+:/ { print >>wine; fflush(wine); print >>early; next }
      { print; fflush(); if (!seen) { seen = 1; printf "" >said } }
    ' >&2 3>&-
  } 3>&1 | tee "$work/out"
  status=$(cat "$work/status" 2>/dev/null) || status=1
}

silent() {
  [ "$status" -ne 0 ] && [ ! -s "$work/out" ] && [ ! -e "$work/said" ]
}

# The log is named after the program and its arguments (the test's filter).
name=$(
  printf '%s' "${1##*/}"
  shift
  printf ' %s' "$@"
)
name=$(printf '%s\n' "$name" | cut -c1-200 | tr -c 'A-Za-z0-9._=\n-' '_')
log="$log_dir/wine-$name.log"

kept=
keep_log() {
  mkdir -p "$log_dir"
  if [ -z "$kept" ]; then rm -f "$log"; fi
  kept=1
  {
    echo "command: $*"
    echo "WINEDEBUG=$WINEDEBUG WINEPREFIX=${WINEPREFIX:-} ${norandom:-(no setarch)}"
    echo "exit status: $status"
    echo "Wine said:"
    cat "$work/wine" 2>/dev/null || echo "(nothing)"
  } >>"$log"
  rm -f "$work/wine"
}

run "$@"
# Started once more only when Wine itself failed before the program began,
# so that a test that ran and failed is never run twice.
if silent && [ -e "$work/early" ]; then
  keep_log "$@"
  echo "$0: Wine could not start ${1##*/} ($(head -n 1 "$work/early")); starting it once more" >&2
  run "$@"
fi
if silent; then
  keep_log "$@"
  echo "$0: ${1##*/} ended with status $status and wrote nothing; what Wine said: $log" >&2
fi
exit "$status"

#!/bin/sh
# Runs the Windows test step (scripts/check-windows.sh) again and again, each
# time from a fresh Wine prefix and with busy loops beside it, and counts the
# runs that failed: a check that the Windows tests do not fail at random.
#   sh scripts/wine-soak.sh [RUNS [COPIES [LOAD]]]
# RUNS runs in all (50), COPIES of them at a time (1), each copy of the tree
# with its own build and prefix under build/soak/, and LOAD busy loops (the
# number of cores). ZIQIAO_JOBS is each run's parallel jobs (8). A copy is
# of the work tree as it stands, but for build/. The logs of failed runs, and
# what Wine said for their silent programs, are kept in build/soak/failed/,
# and so are those of runs where Wine failed to start a program at first.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-50}
copies=${2:-1}
load=${3:-$(nproc 2>/dev/null || echo 2)}
export ZIQIAO_JOBS="${ZIQIAO_JOBS:-8}"

soak="$root/build/soak"
rm -rf "$soak/failed"
mkdir -p "$soak/failed"
: >"$soak/results"

# The Linux program of the default build, for the same-bytes test: a copy
# with its catalogues, which a rebuild meanwhile leaves alone.
if [ -x "$root/build/default/bin/ziqiao-cli" ]; then
  rm -rf "$soak/linux"
  mkdir -p "$soak/linux/bin" "$soak/linux/share"
  cp "$root/build/default/bin/ziqiao-cli" "$soak/linux/bin/"
  cp -R "$root/build/default/share/locale" "$soak/linux/share/"
  export ZIQIAO_LINUX_CLI="$soak/linux/bin/ziqiao-cli"
fi

pids=""
stop() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
}
trap stop EXIT
trap 'exit 130' INT TERM

# Each copy is built once, before the load, so that a run times the tests.
c=1
while [ "$c" -le "$copies" ]; do
  tree="$soak/copy$c"
  mkdir -p "$tree"
  # The sources anew, so that none removed since lingers; the build stays.
  find "$tree" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
  git ls-files -co --exclude-standard | tar -cf - -T - | tar -xf - -C "$tree"
  echo "== building copy $c"
  (cd "$tree" && cmake --preset windows -DZIQIAO_LINUX_CLI="${ZIQIAO_LINUX_CLI:-}" >/dev/null &&
    cmake --build --preset windows -j "$ZIQIAO_JOBS" >"$soak/build$c.log" 2>&1) || {
    echo "$0: copy $c does not build: $soak/build$c.log" >&2
    exit 1
  }
  c=$((c + 1))
done

# Each loop ends by itself once this script is gone, however it ended.
i=0
while [ "$i" -lt "$load" ]; do
  sh -c 'while kill -0 "$0" 2>/dev/null; do :; done' "$$" &
  pids="$pids $!"
  i=$((i + 1))
done

# Copy c takes runs c, c + COPIES, c + 2 COPIES ...
lane() {
  c=$1
  tree="$soak/copy$c"
  temporary="$tree/build/windows/Testing/Temporary"
  n=$c
  while [ "$n" -le "$runs" ]; do
    log="$soak/run$n.log"
    kept="$soak/failed/run$n"
    rm -f "$temporary"/wine-*.log "$temporary/LastTest.log"
    start=$(date +%s)
    if (cd "$tree" && ZIQIAO_FRESH_PREFIX=1 sh scripts/check-windows.sh) >"$log" 2>&1; then
      # A start that Wine gave up on, made again by scripts/wine-run.sh,
      # passes; ctest shows a passing test's output only in LastTest.log.
      again=$(cat "$temporary/LastTest.log" 2>/dev/null | grep -c 'starting it once more' || true)
      verdict="passed in $(($(date +%s) - start)) s, $again starts made again"
    else
      failed=$(awk '/^The following tests FAILED:/ { f = 1; next }
        f && /^[[:space:]]*[0-9]+ - / { sub(/^[[:space:]]*[0-9]+ - /, ""); printf "%s; ", $0; next }
        { f = 0 }' "$log")
      verdict="FAILED in $(($(date +%s) - start)) s: ${failed:-see the log}"
    fi
    echo "run $n (copy $c): $verdict" >>"$soak/results"
    # What Wine said for each silent program is kept, as is the log of a
    # run that failed or made a start again.
    if [ "${again:-1}" != 0 ] || ls "$temporary"/wine-*.log >/dev/null 2>&1; then
      mkdir -p "$kept"
      mv "$log" "$kept/"
      if [ -e "$temporary/LastTest.log" ]; then cp "$temporary/LastTest.log" "$kept/"; fi
      for w in "$temporary"/wine-*.log; do
        if [ -e "$w" ]; then mv "$w" "$kept/"; fi
      done
    else
      rm -f "$log"
    fi
    again=
    tail -n 1 "$soak/results"
    n=$((n + copies))
  done
}

lanes=""
c=1
while [ "$c" -le "$copies" ]; do
  lane "$c" &
  lanes="$lanes $!"
  c=$((c + 1))
done
for p in $lanes; do wait "$p"; done
stop
pids=""

failures=$(grep -c FAILED "$soak/results" || true)
again=$(sed -n 's/.*, \([0-9]*\) starts made again$/\1/p' "$soak/results" | awk '{ n += $1 } END { print n + 0 }')
echo "$runs runs ($copies at a time, $load busy loops, ctest -j $ZIQIAO_JOBS): $failures failed, $again Wine starts made again"
[ "$failures" -eq 0 ]

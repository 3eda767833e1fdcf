#!/bin/sh
# One LibreOffice for every document a test run converts.
#
#   office_server.sh start DIR    starts it with its profile in DIR/profile
#   office_server.sh stop DIR     ends it
#
# The first conversion of a CTest run starts it (tests/output/office_fixture.h),
# the run's last step ends it (tests/CMakeLists.txt).
#
# Starting LibreOffice takes most of a conversion's time (tens of seconds on a
# loaded machine). While this instance runs, a `soffice --convert-to` with the
# same profile hands its documents to it and waits until they are written, so
# each test's conversion takes a second or two. The instance keeps a small
# text open: without an open document it would end after the first
# conversion. It runs with a private home of its own, as each test process
# does, so fonts and settings of the user running the tests play no part; a
# time limit ends it should a run be cut short before "stop".
set -u
action=${1:?start or stop}
dir=${2:?folder}

stop() {
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  rm -f "$dir/pid"
  kill -TERM "-$pid" 2>/dev/null || return 0
  i=0
  while kill -0 "-$pid" 2>/dev/null && [ $i -lt 25 ]; do
    sleep 0.2
    i=$((i + 1))
  done
  kill -KILL "-$pid" 2>/dev/null
  return 0
}

case $action in
stop)
  stop
  ;;
start)
  stop
  soffice=$(command -v soffice) || {
    echo "soffice is not installed"
    exit 0
  }
  rm -rf "$dir"
  mkdir -p "$dir/home/run" "$dir/probe"
  chmod 700 "$dir/home/run"
  echo "DALVOS" >"$dir/offen.txt"
  printf '{\\rtf1\\ansi Probe\\par}' >"$dir/probe/probe.rtf"
  profile="file://$dir/profile"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/home/run" \
    setsid timeout -k 10 10800 "$soffice" "-env:UserInstallation=$profile" --headless --norestore --nologo \
    "$dir/offen.txt" </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
  # Ready once it holds the text open (LibreOffice marks it with a lock file
  # of its own): before that a fresh profile may still restart it, and a
  # conversion started then would run as an instance of its own and end it.
  i=0
  while [ ! -e "$dir/.~lock.offen.txt#" ] && [ $i -lt 900 ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; do
    sleep 0.2
    i=$((i + 1))
  done
  HOME="$dir/home" timeout 300 "$soffice" "-env:UserInstallation=$profile" --headless --norestore \
    --convert-to pdf --outdir "$dir/probe" "$dir/probe/probe.rtf" </dev/null >"$dir/probe.log" 2>&1
  if [ -s "$dir/probe/probe.pdf" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    echo "LibreOffice runs for the tests ($dir)"
  else
    # Each conversion then starts LibreOffice itself.
    echo "LibreOffice did not stay running:"
    cat "$dir/server.log" "$dir/probe.log"
    stop
  fi
  ;;
esac
exit 0

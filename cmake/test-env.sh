#!/bin/sh
# Runs one test program with a runtime folder, a temporary folder, a cache
# folder and a registry store of its own: the named mutexes, sockets, registry keys, desktop
# entries and cached installs of the program and of the hosts it starts meet
# nothing of another test, of a second run of the suite or of the user's
# own. Tests that set their own still win.
dir=$(mktemp -d "${TMPDIR:-/tmp}/zk-test.XXXXXX") || exit 125
chmod 700 "$dir"
# The suite's own temporary folder (and what the programs it starts leave
# there, LibreOffice's included) goes with the test's.
mkdir -m 700 "$dir/tmp" || exit 125
# Windows stay in memory even beside a desktop session; screen tests start
# an X server of their own; the hosts they start join no desktop session
# but one a test runs itself.
unset SESSION_MANAGER
# Programs built with the leak check keep fontconfig's and the JIT's caches
# for the life of the process, as the suppressions list says.
supp="$(cd "$(dirname "$0")/.." && pwd)/scripts/sanitizer.supp"
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp:print_suppressions=0} \
ZK_HEADLESS=1 TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir" ZK_REGISTRY_DIR="$dir/registry" XDG_DATA_HOME="$dir/data" \
  XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" "$@"
status=$?
rm -rf "$dir"
exit $status

#!/bin/sh
# The staged tree is the build's alone: tests read it and write only into
# folders of their own. One test records the tree's state before the suite
# runs, another compares after every test has run (CTest fixtures), and says
# what changed.
#   stage-hash.sh record|check STAGE RECORD_FOLDER
# Both are started by ctest itself, so the record is named after ctest's
# process: two runs of the suite at once keep apart.
set -u
mode=$1 stage=$2 folder=$3
record="$folder/stage-state.$PPID"
state() {
  (
    cd "$stage" || exit 1
    # Every entry with its kind and mode, the files with their contents' hashes.
    find . -printf '%y %m %p -> %l\n' | LC_ALL=C sort
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
  )
}
case "$mode" in
  record)
    mkdir -p "$folder" || exit 1
    state > "$record" || { echo "stage-hash: cannot read $stage" >&2; exit 1; }
    echo "recorded the state of $stage"
    ;;
  check)
    if [ ! -f "$record" ]; then
      echo "stage-hash: no record of $stage for this run (the recording test did not run)" >&2
      exit 1
    fi
    now=$(mktemp) || exit 1
    state > "$now"
    if cmp -s "$record" "$now"; then
      echo "$stage is as the build made it"
      rm -f "$record" "$now"
      exit 0
    fi
    echo "tests changed the staged tree $stage:" >&2
    diff "$record" "$now" | grep '^[<>]' | sed 's/^</  before:/; s/^>/  after: /' | head -n 50 >&2
    rm -f "$record" "$now"
    exit 1
    ;;
  *)
    echo "usage: stage-hash.sh record|check STAGE RECORD_FOLDER" >&2
    exit 2
    ;;
esac

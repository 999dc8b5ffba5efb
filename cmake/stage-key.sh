#!/bin/sh
# Writes the key of the staged tree that scripts/run keeps its installs by:
# a hash of every entry's name, kind, size, time, inode and link of the
# programs and trees given, as scripts/run takes it when there is no key.
# Written once per build, so a run reads it instead of listing the tree.
#   stage-key.sh KEY_FILE PATH...
set -eu
key=$1
shift
tmp=$key.$$
find -H "$@" -printf '%p %y %s %T@ %i %l\n' | sha256sum | cut -c1-32 > "$tmp"
mv -f "$tmp" "$key"

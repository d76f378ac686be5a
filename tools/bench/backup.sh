#!/usr/bin/env bash
# Backup and restore of a generated tree, for example:
#   tools/bench/backup.sh 2000 10   (keys, values per key)
exec "$(dirname "$0")/run-pinned.sh" backup "$@"

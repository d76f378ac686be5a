#!/usr/bin/env bash
# A walk of 100,000 registry keys with the iterator chain and with a bare
# native loop:
#   tools/bench/registry-walk.sh [groups [keys-per-group]]
exec "$(dirname "$0")/run-pinned.sh" registrywalk "$@"

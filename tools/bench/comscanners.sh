#!/usr/bin/env bash
# The four COM scanners over a fresh prefix's classes, for example:
#   tools/bench/comscanners.sh --passes 3 --synthetic 1000
exec "$(dirname "$0")/run-pinned.sh" comscanners "$@"

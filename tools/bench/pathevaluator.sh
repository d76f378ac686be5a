#!/usr/bin/env bash
# The file path evaluator over a generated corpus, for example:
#   tools/bench/pathevaluator.sh --strings 10000 --seed 1 --passes 5
exec "$(dirname "$0")/run-pinned.sh" pathevaluator "$@"

#!/usr/bin/env bash
# run-fuzzer.sh FUZZER RUNS SEEDS [libFuzzer options…]: RUNS inputs grown from the committed SEEDS.
# New inputs go to a scratch folder, so the seeds stay as committed; a crashing input is kept in the
# test's working folder (crash-…) to replay with `FUZZER FILE`.
set -euo pipefail
fuzzer=$1 runs=$2 seeds=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$PWD/" "$@" "$scratch" "$seeds"

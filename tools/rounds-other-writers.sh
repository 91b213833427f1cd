#!/usr/bin/env bash
# More rounds of the stop-short table of other writers than the test command runs, for the
# benchmark machine: a run killed at a random step (or stopped by a full disk), another
# program writing where it wrote, the undo by Setup and by v1's uninstaller.
#   tools/rounds-other-writers.sh [rounds] [seed]
# A failing round prints its seed; give it back as `seed` to run those rounds again.
set -u
source "$(dirname "$0")/common.sh"

export KV_OTHER_WRITERS_ROUNDS=${1:-500}
[ -z "${2:-}" ] || export KV_OTHER_WRITERS_SEED=$2
kv_bootstrap || exit 1
kv_build_win || { echo "cross build failed"; exit 1; }
kv_start_display || exit 1
trap 'kv_stop_lanes; kv_stop_display; kv_unmount_small_disks' EXIT
kv_mount_small_disks
kv_start_lanes || exit 1
# Both tests, each with its own lane; no time limit but the rounds'.
cd "$win_build" && GTEST_FILTER='StopShort.OtherWriters*' ctest --output-on-failure -j "$kv_lanes" \
  --resource-spec-file "$win_build/lanes.json" --timeout $((KV_OTHER_WRITERS_ROUNDS * 30 + 600)) \
  -R 'setup_stop_tests_[0-9]'

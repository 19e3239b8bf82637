#!/usr/bin/env bash
# Kills the headless game N times at random frames on one save directory and checks the stores after
# each kill (tests/killgame_test.cpp). ./test runs a few rounds; this runs as many as asked.
#
#   tools/kill_loop.sh N [SEED]     N rounds (e.g. 1000); SEED varies the kill frames (default 1)
#   BUILD=build/asan tools/kill_loop.sh N   the same under the sanitizers
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:?usage: tools/kill_loop.sh N [SEED]}
build=${BUILD:-$ROOT/build/release}
cmake --build "$build" -j"${JOBS:-4}" --target catjar_tests >/dev/null
start=$(date +%s)
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CATJAR_KILL_ROUNDS="$rounds" CATJAR_KILL_SEED="${2:-1}" \
    "$build/tests/catjar_tests" --gtest_filter="KillGame.*" --gtest_brief=1
echo "kill_loop: $rounds rounds passed in $(( $(date +%s) - start )) s"

#!/usr/bin/env bash
# Sets up and builds everything, then starts the demo game from its install
# folder (build/game/). Extra arguments go to the engine (a debug level).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/setup.sh"
exec "$here/build/game/brisel" "$@"

#!/bin/bash
# Starts the local engine: the server binary beside this script, on 127.0.0.1.
#
# The script replaces itself with the server (exec), keeping its own path as the process name,
# so the studio finds "start-engine" in the engine's command line when it stops it, and the
# termination signal reaches the server itself, which finishes the running job and stops.
# KELMORA_ENGINE_PORT moves the port (the studio's tests run several engines side by side).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec -a "$here/start-engine.sh" "$here/kelmora-standin-engine" --port "${KELMORA_ENGINE_PORT:-8765}"

#!/usr/bin/env bash
# Regenerates tests/calc/data/reference.csv: reference positions for the
# accuracy tests of the ephemeris, computed by Debian's swetest over the
# Swiss Ephemeris data files (swe-standard-data, CC0, derived from JPL DE).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if ! command -v swetest >/dev/null || [ ! -d /usr/share/libswe/ephe ]; then
  apt-get update
  apt-get install -y swetest swe-standard-data
fi
export SE_EPHE_PATH=/usr/share/libswe/ephe
/usr/bin/python3 "$ROOT/tools/reference/make_reference.py" "$ROOT/tests/calc/data/reference.csv"

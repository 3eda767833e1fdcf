#!/usr/bin/env bash
# Installs the Swiss Ephemeris tool and its CC0 data from Debian, then writes
# resources/ephemeris/ and the reference CSVs of tests/calc/astro/data/.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v swetest >/dev/null || [ ! -d /usr/share/libswe/ephe ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y swetest swe-standard-data
fi
python3 "$HERE/generate.py"

#!/usr/bin/env bash
# Generators of the ephemeris data, all from public sources:
#   make_reference.sh csv            rewrites tests/calc/astro/data/reference.csv
#                                    (swetest over the Swiss Ephemeris files,
#                                    swe-standard-data, CC0, from JPL DE)
#   make_reference.sh delta-t        prints the yearly Delta T table of
#                                    calc/astro/delta_t.cpp (python3-ephem)
#   make_reference.sh perturbations  prints the perturbation tables of
#                                    calc/astro/planet_theory.cpp (least-squares fit
#                                    against swetest; takes a few minutes)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
need=()
command -v swetest >/dev/null || need+=(swetest)
[ -d /usr/share/libswe/ephe ] && ls /usr/share/libswe/ephe/sepl_18.se1 >/dev/null 2>&1 || need+=(swe-standard-data)
/usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
/usr/bin/python3 -c "import ephem" 2>/dev/null || need+=(python3-ephem)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y "${need[@]}"
fi
export SE_EPHE_PATH=/usr/share/libswe/ephe
case "${1:-csv}" in
  csv) /usr/bin/python3 "$ROOT/tools/reference/make_reference.py" "$ROOT/tests/calc/astro/data/reference.csv" ;;
  delta-t) /usr/bin/python3 "$ROOT/tools/reference/make_delta_t.py" ;;
  perturbations) /usr/bin/python3 "$ROOT/tools/reference/fit_perturbations.py" ;;
  *) echo "usage: $0 [csv|delta-t|perturbations]" >&2; exit 2 ;;
esac

#!/bin/sh
# Installs the pinned FHIR packages of package-lock.json into DEST (a folder of the build), for
# the FHIR export tests. It never fails the build: when Node.js, npm or the registry cannot be
# had, DEST/unavailable says why and the tests skip with that message.
src=$(dirname "$0")
dest=$1
mkdir -p "$dest" || exit 1
rm -f "$dest/unavailable" "$dest/installed"
why=""
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  why="Node.js and npm are not installed (scripts/install-deps.sh installs them)"
else
  cp "$src/package.json" "$src/package-lock.json" "$src/fhir_tool.mjs" "$dest/" || exit 1
  if (cd "$dest" && npm ci --no-audit --no-fund --ignore-scripts --fetch-retries=1 --fetch-timeout=60000 \
        --loglevel=error >npm.log 2>&1); then
    touch "$dest/installed"
    exit 0
  fi
  why="npm ci of the FHIR test packages failed: $(tail -n 3 "$dest/npm.log" | tr '\n' ' ')"
fi
echo "$why" >"$dest/unavailable"
echo "FHIR tests will be skipped: $why"
exit 0

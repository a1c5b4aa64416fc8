#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing, and the npm packages of the browser test (tests/browser).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# A Node.js from outside Debian brings its own npm, which Debian's npm
# package would clash with: Debian's npm only where there is no npm at all.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# npm ci again only when package-lock.json has changed since the last one.
browser="$here/../tests/browser"
if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.deps-lock.json"; then
  echo "installing the browser test's npm packages in tests/browser/node_modules" >&2
  (cd "$browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
  cp "$browser/package-lock.json" "$browser/node_modules/.deps-lock.json"
fi

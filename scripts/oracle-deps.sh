#!/usr/bin/env bash
# Installs the lunar oracle's independent converter (test-only, never
# shipped) into tests/oracle/node_modules, and Node.js itself when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
package=korean-lunar-calendar
version=0.4.0
installed=tests/oracle/node_modules/$package/package.json
if [ -f "$installed" ] && grep -q "\"version\": \"$version\"" "$installed"; then
  exit 0
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo -n); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends nodejs npm
fi
echo "Installing $package@$version for the lunar oracle"
npm install --prefix tests/oracle --no-audit --no-fund --loglevel=error "$package@$version"

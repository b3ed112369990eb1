#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet (as
# root); does nothing, and needs no network, when all are.
set -euo pipefail

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -q
  timeout 1800 apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

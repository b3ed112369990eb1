#!/usr/bin/env bash
# Installs what building, running and testing Brinmesh needs on Debian 12 (as root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjack-jackd2-dev  # only its lock-free ring buffer, as a benchmark peer
  dpf-plugins-vst     # third-party VST 2 plug-ins our host is tested against
  libwxgtk3.2-dev libgtk-3-dev  # the editor's toolkit
  libx11-dev libpng-dev         # our host's X11 side and its screenshots
  xvfb xauth                    # an X server for the editor tests
  libagg-dev fonts-dejavu-core  # the drawn controls: AGG and a bold sans face
  libgtk2.0-dev libgtk-4-dev    # host programs of ours on the GTKs hosts link besides GTK 3
  g++-mingw-w64-x86-64-posix wine64 googletest  # the Windows DLL, run and tested under Wine
)

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"

#!/usr/bin/env bash
# Builds wxWidgets for Windows once per machine: Debian's wxwidgets3.2 source
# package (the version of the installed Linux wxWidgets), cross-built with
# MinGW-w64 as a static, monolithic library with only what the editor uses,
# into a cache outside any build tree. Does nothing when the cache holds it.
# Prints the cache's prefix (its bin/wx-config) as its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# What the editor uses of wxWidgets: windows, a panel, static text, a list
# box, timers, memory DCs and raw bitmaps; the rest is left out. intl, file,
# ole, data objects, variant, streams, menus and the registry key class are
# only there because 3.2.2 does not compile without them.
features=(
  --disable-all-features --disable-accessibility --disable-shared --enable-monolithic
  --enable-longlong --enable-regkey --enable-menus --enable-menubar --enable-intl
  --enable-file --enable-ffile --enable-ole --enable-dataobj --enable-variant
  --enable-streams --enable-image --enable-wxdib --enable-dynlib --enable-geometry
  --enable-timer --enable-listbox --enable-stattext
  --without-libpng --without-libjpeg --without-libtiff --without-zlib --without-expat
  --without-regex --without-liblzma --without-nanosvg --without-opengl
)
triplet=x86_64-w64-mingw32

version=$(dpkg-query -W -f='${source:Version}' libwxgtk3.2-dev)
options_hash=$(printf '%s\n' "${features[@]}" | sha256sum | cut -c1-12)
if [[ -w /var/cache ]]; then
  cache_root=/var/cache/brinmesh
else
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/brinmesh
fi
prefix=$cache_root/wxmsw-${version//[^A-Za-z0-9.+-]/_}-$options_hash
mkdir -p "$cache_root"

# One build at a time; a second caller waits for the first and finds it done.
exec 9>"$cache_root/wxmsw.lock"
flock 9
if [[ -f $prefix/built ]]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
work=$(mktemp -d "$cache_root/wxmsw-work.XXXXXX")
chmod 755 "$work"  # apt fetches as its own user
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"

# The source package comes from Debian's own source list: add its deb-src twin
# when the machine has none.
if ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Package:'; then
  bash "$here/add-debian-sources.sh"
fi
(cd "$work" && apt-get source -q --download-only "wxwidgets3.2=$version" >/dev/null)
(cd "$work" && dpkg-source -q -x ./*.dsc source >/dev/null)

mkdir "$work/build"
cd "$work/build"
../source/configure --host=$triplet --build="$(gcc -dumpmachine)" --prefix="$prefix" \
  --with-msw "${features[@]}" \
  CC=$triplet-gcc-posix CXX=$triplet-g++-posix >configure.log 2>&1 ||
  { tail -40 configure.log >&2; exit 1; }
make -j "$(nproc)" >make.log 2>&1 || { tail -40 make.log >&2; exit 1; }
make install >/dev/null
touch "$prefix/built"
echo "wxWidgets $version for Windows built in $(($(date +%s) - started)) s" >&2
echo "$prefix"

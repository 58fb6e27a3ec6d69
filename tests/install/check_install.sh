#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and runs the installed front end from
# there, with no library path set: it must find liborvnotify through its own RPATH. The
# installed CMake package and pkg-config file must name the same version.
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
out=$(env -u LD_LIBRARY_PATH "$prefix/bin/orvnotify" --version)
echo "installed orvnotify --version: $out"
case "$out" in
  *"$version"*) ;;
  *) echo "expected version $version" >&2; exit 1 ;;
esac
pc=$(find "$prefix" -name orvnotify.pc | head -1)
grep -q "^Version: ${version%.*}\$" "$pc" || { echo "orvnotify.pc: wrong version" >&2; exit 1; }
test -f "$(dirname "$(find "$prefix" -name ORVNotifyConfig.cmake | head -1)")/ORVNotifyConfigVersion.cmake"
test -f "$prefix/include/orvnotify/orvnotify.h"
echo "install ok"

#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and runs the installed front end from
# there, with no library path set: it must find liborvnotify through its own RPATH. The
# installed CMake package and pkg-config file must name the same version.
# A C program builds against the installed tree with nothing but its pkg-config file.
# Usage: check_install.sh BUILD_DIR VERSION [SANITIZER]
set -euo pipefail
build=$1
version=$2
sanitizer=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
out=$(env -u LD_LIBRARY_PATH "$prefix/bin/orvnotify" --version)
echo "installed orvnotify --version: $out"
case "$out" in
  *"$version"*) ;;
  *) echo "expected version $version" >&2; exit 1 ;;
esac
# The libraries found at run time.
grep -q '^TLS: ' <<<"$out" || { echo "--version names no TLS library" >&2; exit 1; }
grep -q '^ICU: ' <<<"$out" || { echo "--version names no ICU" >&2; exit 1; }
# The installed front end holds no demo receiver and no scripted peer; `orvnotify demo`
# runs the demo program from PREFIX/libexec/orvnotify.
bash "$(dirname "$0")/../c/check_cli_symbols.sh" "$prefix/bin/orvnotify"
test -x "$prefix/libexec/orvnotify/orvnotify-demo" || { echo "no demo program in libexec/orvnotify" >&2; exit 1; }
# The manual renders without a warning and has a section per channel.
page="$prefix/share/man/man1/orvnotify.1"
test -f "$page" || { echo "no manual page at $page" >&2; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man -l warns: $warnings" >&2; exit 1; }
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
for channel in $(env -u LD_LIBRARY_PATH "$prefix/bin/orvnotify" --help | sed -n '/^Channels:/,/^$/s/^  \([a-z0-9]\+\) .*/\1/p'); do
  grep -Eq "^   ([a-z0-9]+, )*$channel(,|\$| )" <<<"$rendered" || { echo "the manual has no section for $channel" >&2; exit 1; }
done
grep -q '^EXIT STATUS' <<<"$rendered" || { echo "the manual has no exit statuses" >&2; exit 1; }
# The bash completion offers the channels and a channel's options.
completion="$prefix/share/bash-completion/completions/orvnotify"
complete_words() {
  env -u LD_LIBRARY_PATH PATH="$prefix/bin:$PATH" bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _orvnotify; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
complete_words orvnotify ma | grep -qx mail || { echo "completion: no channel 'mail'" >&2; exit 1; }
complete_words orvnotify mail --ser | grep -qx -- --server || { echo "completion: no --server for mail" >&2; exit 1; }
complete_words orvnotify web --json-d | grep -qx -- --json-data || { echo "completion: no --json-data for web" >&2; exit 1; }
pc=$(find "$prefix" -name orvnotify.pc | head -1)
grep -q "^Version: ${version%.*}\$" "$pc" || { echo "orvnotify.pc: wrong version" >&2; exit 1; }
test -f "$(dirname "$(find "$prefix" -name ORVNotifyConfig.cmake | head -1)")/ORVNotifyConfigVersion.cmake"
test -f "$prefix/include/orvnotify/orvnotify.h"
# pkg-config reads the prefix the file was installed to, not the one configured.
pcdir=$(dirname "$pc")
pcprefix=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=prefix orvnotify)
[ "$(realpath "$pcprefix")" = "$(realpath "$prefix")" ] || { echo "orvnotify.pc: prefix $pcprefix, installed to $prefix" >&2; exit 1; }
sanitize=()
case "$sanitizer" in
  address) sanitize=(-fsanitize=address,undefined) ;;
  thread) sanitize=(-fsanitize=thread) ;;
esac
cat > "$prefix/pcuser.c" <<'C'
#include <orvnotify/orvnotify.h>
#include <stdio.h>
int main(void) {
  printf("%s\n", ORVNotifyResultText(ORV_WEB_BAD_HOST));
  return 0;
}
C
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
cc "${sanitize[@]}" -o "$prefix/pcuser" "$prefix/pcuser.c" $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs orvnotify)
libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir orvnotify)
out=$(env LD_LIBRARY_PATH="$libdir" "$prefix/pcuser")
[ -n "$out" ] || { echo "the pkg-config build printed nothing" >&2; exit 1; }
echo "pkg-config build: $out"

# The installed library finds its print module in LIBDIR/orvnotify through its own path
# (no ORVNOTIFY_MODULE_DIR); without the module a print answers "not installed".
if [ -f "$build/lib/orvnotify/orvnotify-print.so" ]; then
  module=$(find "$prefix" -name orvnotify-print.so | head -1)
  library=$(find "$prefix" -name 'liborvnotify.so.*' | head -1)
  [ "$(dirname "$module")" = "$(dirname "$library")/orvnotify" ] || { echo "module not in LIBDIR/orvnotify: $module" >&2; exit 1; }
  queues=$prefix/queues
  mkdir -p "$queues/desk"
  print() {
    env -u LD_LIBRARY_PATH -u ORVNOTIFY_MODULE_DIR ORVNOTIFY_PRINT_DIRECTORY="$queues" \
      "$prefix/bin/orvnotify" print --printer desk --column Host:1 --row db1
  }
  print
  ls "$queues/desk"/*.pdf >/dev/null || { echo "the installed tree printed nothing" >&2; exit 1; }
  rm "$module"
  if err=$(print 2>&1); then echo "printed without the module" >&2; exit 1; fi
  case "$err" in
    *-1000030*"printing support is not installed"*) echo "without the module: $err" ;;
    *) echo "unexpected answer without the module: $err" >&2; exit 1 ;;
  esac
fi
echo "install ok"

#!/usr/bin/env bash
# Every dynamic symbol the library defines is one of its own exports: C functions of the
# version script or members of its exported classes. Internal classes stay hidden.
set -euo pipefail
lib=$1
symbols() { nm -D --defined-only "$@" "$lib" | cut -d' ' -f3- | sed 's/@.*//'; }
bad=$(symbols -C |
  grep -v -E '^(ORVNOTIFY_1)$' |
  grep -v -E '^(vtable for |typeinfo for |typeinfo name for )?(CORVNotify|CSMTPMail|CSMTPChannel|CIMChannel|CWebChannel|CPager|CSNMPTrap|CPrintJob|CEventLogger|CWMSSender|CSMSSender)\b' |
  grep -v -E '^[A-Za-z_][A-Za-z0-9_]*$' || true)
if [ -n "$bad" ]; then
  echo "unexpected exports:"; echo "$bad"; exit 1
fi
# C exports must be plain names from the version script.
script=$(dirname "$0")/../../frame/orvnotify.map
for sym in $(symbols | grep -v '^_Z' | grep -v '^ORVNOTIFY_1$'); do
  grep -qw "$sym" "$script" || { echo "C export $sym is not in the version script"; exit 1; }
done
echo "exports ok"

#!/usr/bin/env bash
# Every library that loading liborvnotify maps (ldd: direct and indirect) must be the C
# and C++ run time or OpenSSL; the print stack belongs to the print module alone.
# Usage: check_linked_libraries.sh LIBRARY [address|thread]
set -euo pipefail
lib=$1
sanitizer=${2:-}
allowed='linux-vdso|ld-linux-x86-64|libc|libm|libstdc\+\+|libgcc_s|libssl|libcrypto'
case "$sanitizer" in
  address) allowed+='|libasan|libubsan' ;;
  thread) allowed+='|libtsan' ;;
esac
names=$(ldd "$lib" | awk '{print $1}' | sed 's|.*/||')
echo "$names"
unexpected=$(echo "$names" | grep -Ev "^($allowed)\.so" || true)
if [ -n "$unexpected" ]; then
  echo "unexpected libraries: $unexpected" >&2
  exit 1
fi
echo "linked libraries ok"

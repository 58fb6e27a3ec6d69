#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks the outbox's systemd unit
# there: written at install time, ExecStart names the binary under that prefix, and
# systemd-analyze verify finds nothing wrong with it. Where systemd-analyze cannot run
# (not installed), the check is skipped (exit 77).
# Usage: check_service_unit.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
unit="$prefix/lib/systemd/system/orvnotify-outbox.service"
test -f "$unit" || { echo "no unit at $unit" >&2; exit 1; }
grep -qx "ExecStart=$prefix/bin/orvnotify outbox run" "$unit" || { echo "ExecStart does not name $prefix/bin/orvnotify" >&2; grep ExecStart "$unit" >&2; exit 1; }
for key in StateDirectory DynamicUser NoNewPrivileges ProtectSystem; do
  grep -q "^$key=" "$unit" || { echo "the unit has no $key=" >&2; exit 1; }
done
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is not installed: verify skipped"; exit 77; }
# verify loads the unit with the system's own units beside it; any finding fails.
# Documentation=man:orvnotify(1) is looked up with man: the page of this prefix.
out=$(MANPATH="$prefix/share/man" SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$unit" 2>&1) || { echo "$out" >&2; exit 1; }
[ -z "$out" ] || { echo "systemd-analyze verify: $out" >&2; exit 1; }
echo "systemd-analyze verify: $unit is clean"

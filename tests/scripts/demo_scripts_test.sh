#!/usr/bin/env bash
# The demo's helpers: when a keyring counts as ready to use without a prompt, the private keyring
# the demo falls back to, and the filter that keeps the web engine's complaints about the local
# certificate authority off the terminal.
set -u
lib=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

check() { # name expected actual
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    echo "FAILED: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

ready() { bash "$lib/keyring-ready" && echo ready || echo not-ready; }
export -f ready
export lib

# ---- keyring-ready ----
check "no session bus" not-ready "$(env -u DBUS_SESSION_BUS_ADDRESS bash -c ready)"
check "a bus started on demand" not-ready "$(DBUS_SESSION_BUS_ADDRESS=autolaunch: bash -c ready)"
# A bare bus can start a Secret Service, which would ask for a password: not ready, and nothing started.
check "a bus without a running keyring" "not-ready false" "$(dbus-run-session -- bash -c '
  echo -n "$(ready) "
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -o "true\|false"' 2>/dev/null)"
check "the private keyring" ready \
  "$(dbus-run-session -- bash "$lib/with-private-keyring" "$work/private" bash -c ready 2>/dev/null)"
# The private keyring's password is gone with its run: a daemon over its files has it locked.
check "a locked keyring" not-ready "$(dbus-run-session -- bash -c '
  XDG_DATA_HOME="$1/data" XDG_RUNTIME_DIR="$1/run" gnome-keyring-daemon --foreground --components=secrets \
    >/dev/null 2>&1 &
  daemon=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true && break
    sleep 0.1
  done
  ready
  kill $daemon
  wait $daemon' sh "$work/private" 2>/dev/null)"
# No process is left that runs on the private keyring's folders.
check "the private keyring's daemon ends with its command" "" \
  "$(grep -lsF "XDG_DATA_HOME=$work/private/data" /proc/[0-9]*/environ || true)"

# ---- quiet-local-ca ----
input='[1:2:1212/172141.216726:ERROR:command_buffer_proxy_impl.cc(126)] ContextResult::kTransientFailure: Failed
[9:9:1212/172141.360962:ERROR:cert_verify_proc_builtin.cc(681)] CertVerifyProcBuiltin for 127.0.0.1 failed:
----- Certificate i=1 (CN=mvservice local CA,O=mvservice) -----
ERROR: No matching issuer found


miravesta: a warning of the reader
[9:9:1212/172141.362394:ERROR:ssl_client_socket_impl.cc(999)] handshake failed; returned -1, SSL error code 1, net_error -202
[9:9:1212/172141.362394:ERROR:ssl_client_socket_impl.cc(999)] handshake failed; returned -1, SSL error code 1, net_error -200
[9:9:1212/172141.360962:ERROR:cert_verify_proc_builtin.cc(681)] CertVerifyProcBuiltin for example.org failed:
ERROR: No matching issuer found
dbus-daemon[20478]: [session uid=0 pid=20478] org.freedesktop.DBus.Error.AccessDenied: Failed to set fd limit to 65536: Operation not permitted
dbus-daemon[20478]: [session uid=0 pid=20478] another line of the bus'
expected='[1:2:1212/172141.216726:ERROR:command_buffer_proxy_impl.cc(126)] ContextResult::kTransientFailure: Failed
miravesta: a warning of the reader
[9:9:1212/172141.362394:ERROR:ssl_client_socket_impl.cc(999)] handshake failed; returned -1, SSL error code 1, net_error -200
[9:9:1212/172141.360962:ERROR:cert_verify_proc_builtin.cc(681)] CertVerifyProcBuiltin for example.org failed:
ERROR: No matching issuer found
dbus-daemon[20478]: [session uid=0 pid=20478] another line of the bus'
check "the filter drops only the local authority's complaints" "$expected" "$(printf '%s\n' "$input" | bash "$lib/quiet-local-ca")"

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]

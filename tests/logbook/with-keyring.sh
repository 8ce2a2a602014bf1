#!/usr/bin/env bash
# Runs a program inside a private D-Bus session that has a fresh, unlocked Secret Service
# keyring (gnome-keyring-daemon), then stops the daemon by its process id.
# Without dbus-run-session or gnome-keyring-daemon the program runs with ZUREVID_KEYRING=none.
set -u
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  ZUREVID_KEYRING=none exec "$@"
fi
# The inner script expands its own variables, inside the session.
# shellcheck disable=SC2016
exec dbus-run-session -- bash -c '
  printf "zurevid-test" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
  done
  ZUREVID_KEYRING=secret-service "$@"
  status=$?
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  exit $status
' with-keyring "$@"

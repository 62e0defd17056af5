#!/bin/sh
# Runs a test program as an ordinary user: as itself when it is one. Root, whom no folder
# mode keeps out, runs it as nobody when nobody can reach the build; otherwise in a user
# namespace of its own, where root's files are the user's and no right is left over.
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
if setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x "$1" 2>/dev/null; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
fi
exec unshare --user --map-user=1000 --map-group=1000 -- "$@"

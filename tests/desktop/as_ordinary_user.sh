#!/bin/sh
# Runs a test program as an ordinary user: as itself when it is one, as nobody when it
# is root (whom no folder mode keeps out).
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"

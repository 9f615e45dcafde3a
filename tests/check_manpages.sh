#!/usr/bin/env bash
# Formats each manual page as man does and fails on any warning of groff
# (a line it cannot break, an unknown request ...). Usage: check_manpages.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
    [[ -s $page ]] || { echo "missing or empty: $page"; status=1; continue; }
    warnings=$(groff -K utf8 -mandoc -Tutf8 -ww -z "$page" 2>&1 || echo "groff failed")
    if [[ -n $warnings ]]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
done
exit $status

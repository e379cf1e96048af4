#!/usr/bin/env bash
# Usage: links_test.sh KLX45R_BINARY
# Passes when the binary needs Qt Core and no Qt GUI or Widgets library,
# directly or through any library it loads.
set -euo pipefail
binary=$1
libs=$(ldd "$binary")
grep -q 'libQt6Core\.so' <<<"$libs" || { echo "Qt Core is not linked: $libs"; exit 1; }
if grep -E 'libQt6(Gui|Widgets)\.so' <<<"$libs"; then
    echo "klx45r loads a Qt GUI library"
    exit 1
fi
if readelf -d "$binary" | grep NEEDED | grep -E 'Qt6(Gui|Widgets)'; then
    echo "klx45r needs a Qt GUI library"
    exit 1
fi

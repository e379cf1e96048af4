#!/usr/bin/env bash
# Builds the Debian package and checks its fields and contents, and that the
# program runs from the unpacked tree.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

if [ "${KLX_SANITIZE:-OFF}" = ON ]; then
    echo "Skipped: the package is built from the plain build; a sanitised build is never shipped."
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/klx45r-setup_*.deb)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = klx45r-setup ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[[ "$(head -n1 <<<"$description")" == "setup utility for KLX45R RFID access readers" ]] ||
    fail "Description: $description"
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "no long description"
depends=$(field Depends)
for pattern in 'libqt6widgets6' 'libqt6gui6' 'libqt6core6' 'libicu[0-9]+' 'libc6' 'qt6-qpa-plugins' \
               'libqt6sql6-sqlite' 'libqt6sql6-psql' 'qt6-translations-l10n' 'fonts-dejavu-core'; do
    grep -Eq "(^|, )$pattern( |,|$)" <<<"$depends" || fail "Depends lacks $pattern: $depends"
done
grep -q 'KLX45R' <<<"$depends" && fail "Depends names the program's own library: $depends"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in usr/bin/klx45r-setup usr/bin/klx45r usr/lib/klx45r-setup/libKLX45R.so usr/share/klx45r-setup/klx45r-setup.lc3 \
         usr/lib/klx45r-setup/libklx45r-report.so usr/lib/klx45r-setup/libklx45r-fleet.so \
         usr/lib/klx45r-setup/libklx45r-windows.so \
         usr/share/applications/org.klx45r.Setup.desktop usr/share/metainfo/org.klx45r.Setup.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/klx45r-setup.svg \
         usr/share/icons/hicolor/48x48/apps/klx45r-setup.png usr/share/doc/klx45r-setup/README.md \
         usr/share/doc/klx45r-setup/copyright usr/share/doc/klx45r-setup/changelog.gz \
         usr/share/man/man1/klx45r-setup.1.gz usr/share/man/man1/klx45r.1.gz usr/share/man/man1/klx45r-sim.1.gz \
         usr/share/bash-completion/completions/klx45r; do
    grep -qx "./$f" <<<"$contents" || fail "the package lacks /$f"
done
grep -Eq 'tests|lc3build|lc3dump|\.a$|include/' <<<"$contents" && fail "the package holds build tools or tests"

# The private library needs no ldconfig, so the package has no maintainer scripts.
maintscripts=$(dpkg-deb -I "$deb" | grep -Eo '\b(preinst|postinst|prerm|postrm)\b' || true)
[ -z "$maintscripts" ] || fail "maintainer scripts: $maintscripts"

# Debian's own checker: no error and no warning.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
# Built with the distribution's hardening: the checker's notes on read-only
# relocations and immediate binding count too.
lintian --display-info --tags hardening-no-relro,hardening-no-bindnow "$deb" >"$work/hardening.log" 2>&1 || true
! grep -q ': hardening-' "$work/hardening.log" || fail "hardening: $(cat "$work/hardening.log")"

dpkg-deb -x "$deb" "$work/root"
# Fortified calls: the checker's own note on them cannot tell a program whose
# every call was proven safe at build time from one built without, so the
# library and the emulator, which print to standard error, show the checked
# form of fprintf.
for f in usr/lib/klx45r-setup/libKLX45R.so usr/libexec/klx45r-setup/klx45r-sim; do
    nm -D --undefined-only "$work/root/$f" | grep -q '__fprintf_chk' || fail "/$f calls no fortified function"
done
head -n1 <(zcat "$work/root/usr/share/doc/klx45r-setup/changelog.gz") | grep -q "^klx45r-setup ($version) " ||
    fail "the changelog is not of version $version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/klx45r-setup" --version)" = "klx45r-setup $version" ] ||
    fail "the packaged program does not run"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/klx45r" --version)" = "klx45r $version" ] ||
    fail "the packaged klx45r does not run"
echo "Debian package: OK"

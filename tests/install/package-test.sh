#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and builds the Debian package from it, then
# checks the installed files, the installed programs and the package's contents and scripts.
# Argument: the build folder.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { [ -f "$1" ] || fail "missing $1"; }

# ---- cmake --install -------------------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

programs=$prefix/lib/vexaldrin
for f in vexaldrin torquil brimsel; do
  [ -x "$programs/$f" ] || fail "$programs/$f is not an installed program"
done
expect_file "$programs/vexaldrin6.ini"
grep -q '^Ver=' "$programs/vexaldrin6.ini" || fail "vexaldrin6.ini has no Ver"
[ -L "$prefix/bin/vexaldrin" ] || fail "bin/vexaldrin is not a link"
[ "$(readlink -f "$prefix/bin/vexaldrin")" = "$(readlink -f "$programs/vexaldrin")" ] ||
  fail "bin/vexaldrin does not lead to the program"
expect_file "$prefix/share/doc/vexaldrin/examples/household.kvt"
expect_file "$prefix/share/doc/vexaldrin/examples/small.kvt"
expect_file "$prefix/share/doc/vexaldrin/copyright"
grep -q '^Copyright: ' "$prefix/share/doc/vexaldrin/copyright" || fail "copyright names no holder"
expect_file "$programs/vexaldrin.svg"
expect_file "$programs/lang/en/vexaldrin.mld"
expect_file "$programs/kvthlp.html"
expect_file "$programs/lang/en/kvthlp.html"

# The installed programs, run as the package runs them but on folders of this test.
export VEXALDRIN_CONFIG_DIR=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
"$programs/torquil" Origen "$programs/" Destino "$programs/" Nombre "" Empresa ""
cmp -s "$programs/vexaldrin6.ini" "$work/config/vexaldrin6.ini" ||
  fail "torquil did not copy vexaldrin6.ini"
grep -qxF "Exec=\"$programs/vexaldrin\" %f" "$work/data/applications/vexaldrin.desktop" ||
  fail "the desktop entry does not open studies with the installed program"
grep -qxF "Icon=$programs/vexaldrin.svg" "$work/data/applications/vexaldrin.desktop" ||
  fail "the desktop entry does not show the installed icon"
grep -q '^Comment=..*' "$work/data/applications/vexaldrin.desktop" ||
  fail "the desktop entry has no comment"
expect_file "$work/data/mime/packages/vexaldrin.xml"
# The study file type is described in English, and in Spanish on a Spanish desktop.
for comment in '<comment>Zelvan Vexaldrin 6.0 files</comment>' \
               '<comment xml:lang="es">Archivos Zelvan Vexaldrin 6.0</comment>'; do
  grep -qF "$comment" "$work/data/mime/packages/vexaldrin.xml" ||
    fail "the mime package lacks $comment"
  # What the desktop reads, where the mime database tool is installed (torquil ran it).
  if command -v update-mime-database >/dev/null; then
    grep -qF "$comment" "$work/data/mime/application/x-vexaldrin-study.xml" ||
      fail "the desktop's mime database lacks $comment"
  fi
done
"$programs/brimsel"
[ ! -e "$work/data/applications/vexaldrin.desktop" ] || fail "brimsel left the desktop entry"
[ ! -e "$work/data/mime/packages/vexaldrin.xml" ] || fail "brimsel left the mime package"
unset VEXALDRIN_CONFIG_DIR XDG_DATA_HOME

# ---- Debian package --------------------------------------------------------------------------
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/vexaldrin_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/lib/vexaldrin/vexaldrin ./usr/lib/vexaldrin/torquil ./usr/lib/vexaldrin/brimsel \
         ./usr/lib/vexaldrin/vexaldrin6.ini ./usr/lib/vexaldrin/vexaldrin.svg ./usr/bin/vexaldrin \
         ./usr/share/doc/vexaldrin/copyright ./usr/share/doc/vexaldrin/examples/household.kvt \
         ./usr/lib/vexaldrin/lang/en/vexaldrin.mld ./usr/lib/vexaldrin/kvthlp.html \
         ./usr/lib/vexaldrin/lang/en/kvthlp.html; do
  grep -qxF "$f" <<<"$contents" || fail "package lacks $f"
done
if grep -v -e '^\./usr/' -e '^\./$' <<<"$contents" | grep -q .; then
  fail "package holds files outside /usr: $(grep -v -e '^\./usr/' -e '^\./$' <<<"$contents")"
fi

control=$work/control
dpkg-deb -e "$deb" "$control"
grep -qx 'Package: vexaldrin' "$control/control" || fail "package name"
grep -q '^Depends: .*libqt6widgets6' "$control/control" || fail "no dependency on Qt Widgets"
grep -q '^Depends: .*qt6-translations-l10n' "$control/control" ||
  fail "no dependency on Qt's translations"
# The help page is opened in the desktop's browser through xdg-open.
grep -q '^Depends: .*xdg-utils' "$control/control" || fail "no dependency on xdg-utils"
for script in postinst prerm postrm; do
  [ -x "$control/$script" ] || fail "$script is missing or not executable"
  sh -n "$control/$script" || fail "$script is not a valid shell script"
done
grep -qF '/usr/lib/vexaldrin/torquil' "$control/postinst" || fail "postinst does not run torquil"
grep -qF 'Origen /usr/lib/vexaldrin/ Destino /usr/lib/vexaldrin/' "$control/postinst" ||
  fail "postinst does not pass the program folder"
grep -qF '/usr/lib/vexaldrin/brimsel' "$control/prerm" || fail "prerm does not run brimsel"

# The scripts themselves, with the programs of the package swapped for recorders.
fake=$work/fake
mkdir -p "$fake"
for script in postinst prerm postrm; do
  sed "s#/usr/lib/vexaldrin/#$fake/#g; s#/var/lib/vexaldrin#$work/state#g" \
    "$control/$script" >"$fake/$script"
done
for program in torquil brimsel; do
  printf '#!/bin/sh\nprintf "%%s|" "$VEXALDRIN_CONFIG_DIR" "$@" >>"%s/calls"\necho >>"%s/calls"\n' \
    "$work" "$work" >"$fake/$program"
  chmod +x "$fake/$program"
done
sh "$fake/postinst" configure
sh "$fake/prerm" upgrade
sh "$fake/prerm" remove
expected="$work/state|Origen|$fake/|Destino|$fake/|Nombre||Empresa||
$work/state|"
[ "$(cat "$work/calls")" = "$expected" ] ||
  fail "maintainer scripts ran: $(cat "$work/calls"); expected: $expected"
# Removing keeps the settings folder the scripts used; purging removes it, and purging again
# (nothing left) still succeeds.
printf '[Version]\r\nVer=6.0\r\n' >"$work/state/vexaldrin6.ini"
sh "$fake/postrm" remove
expect_file "$work/state/vexaldrin6.ini"
sh "$fake/postrm" purge || fail "postrm purge failed"
[ ! -e "$work/state" ] || fail "purging left $work/state"
sh "$fake/postrm" purge || fail "a second postrm purge failed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install and package checks passed"

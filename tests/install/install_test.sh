#!/usr/bin/env bash
# Vistrel installed as a desktop program, checked from outside:
#   install_test.sh layout  <build dir>           the files of `cmake --install`, the
#                                                 desktop entry, the manual pages, --help
#   install_test.sh x11     <build dir> <test> [--wm]  the installed vistrel under Xvfb
#   install_test.sh package <build dir>           the Debian package: lintian, and an
#                                                 install and removal in a throwaway
#                                                 root (on the machine itself with
#                                                 VST_TEST_SYSTEM_INSTALL=1, as root)
# Everything is made in a temporary folder that is removed at the end.
set -uo pipefail
mode="$1"
build="$2"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vst-install.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

install_into() {
  cmake --install "$build" --prefix "$1" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install"; }
}

# The files every installation holds, relative to its prefix.
expected_files() {
  cat <<'LIST'
bin/vistrel
bin/vistrel-clipbrd
share/vistrel/vistrel.hlp
share/applications/vistrel.desktop
share/man/man1/vistrel.1.gz
share/man/man1/vistrel-clipbrd.1.gz
share/doc/vistrel/copyright
share/doc/vistrel/changelog.gz
LIST
  for s in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${s}x${s}/apps/vistrel.png"; done
}

case "$mode" in
layout)
  prefix="$tmp/prefix"
  install_into "$prefix"
  (cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$tmp/got"
  expected_files | sort >"$tmp/want"
  diff -u "$tmp/want" "$tmp/got" || fail "the installed files differ from the list"
  for s in 16 22 24 32 48 64 128 256; do
    got=$(identify -format '%w %h %[channels]' "$prefix/share/icons/hicolor/${s}x${s}/apps/vistrel.png")
    case "$got" in "$s $s srgba"*) ;; *) fail "icon ${s}x${s} is '$got'" ;; esac
  done
  desktop-file-validate "$prefix/share/applications/vistrel.desktop" || fail "desktop entry"
  grep -qx 'Exec=vistrel %F' "$prefix/share/applications/vistrel.desktop" || fail "Exec line"
  grep -qx 'MimeType=image/bmp;image/x-bmp;image/x-ms-bmp;' \
    "$prefix/share/applications/vistrel.desktop" || fail "MimeType line"
  grep -qx 'Categories=Graphics;Viewer;' "$prefix/share/applications/vistrel.desktop" ||
    fail "Categories line"
  # The grabs a launcher or dock offers beside the program itself.
  for action in 'GrabDesktop|Grab Desktop|desktop' 'GrabArea|Grab Selected Area|area'; do
    IFS='|' read -r id name kind <<<"$action"
    sed -n "/^\[Desktop Action $id\]/,/^\[/p" "$prefix/share/applications/vistrel.desktop" \
      >"$tmp/action"
    grep -qx "Name=$name" "$tmp/action" && grep -qx "Exec=vistrel --grab $kind" "$tmp/action" ||
      fail "desktop action $id"
    grep -q "^Actions=.*$id;" "$prefix/share/applications/vistrel.desktop" ||
      fail "Actions line lacks $id"
  done
  for page in vistrel vistrel-clipbrd; do
    out=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>"$tmp/man.err")
    [ -s "$tmp/man.err" ] && { cat "$tmp/man.err" >&2; fail "man -l $page warns"; }
    echo "$out" | grep -q "^NAME" || fail "man -l $page renders no NAME section"
    echo "$out" | grep -q "$page - " || fail "man -l $page has no name line"
  done
  # --help and --version on standard output, with no display at all.
  help=$(env -u DISPLAY "$prefix/bin/vistrel" --help 2>"$tmp/err") || fail "--help exit status $?"
  [ -s "$tmp/err" ] && fail "--help wrote to stderr"
  echo "$help" | grep -q '^Usage: vistrel ' || fail "--help: $help"
  for opt in --grab --save --format --clipboard --delay; do
    echo "$help" | grep -q -- "$opt" || fail "--help does not list $opt"
    MANWIDTH=80 man -l "$prefix/share/man/man1/vistrel.1.gz" 2>/dev/null | grep -q -- "$opt" ||
      fail "the manual page does not list $opt"
  done
  version=$(env -u DISPLAY "$prefix/bin/vistrel" --version 2>"$tmp/err") || fail "--version exit status"
  echo "$version" | grep -Eq '^vistrel [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version: $version"
  # Anything else still needs the display.
  env -u DISPLAY "$prefix/bin/vistrel" some.bmp >/dev/null 2>"$tmp/err"
  [ $? -eq 2 ] || fail "without a display vistrel must exit 2"
  grep -q 'no X display' "$tmp/err" || fail "no message about the display"
  echo "layout, desktop entry, manual pages and --help/--version are right"
  ;;
x11)
  test_exe="$3"
  shift 3
  prefix="$tmp/prefix"
  install_into "$prefix"
  VST_VISTREL="$prefix/bin/vistrel" "$here/../kit/x11/with_xvfb.sh" "$@" "$test_exe"
  ;;
package)
  out="$tmp/pkg"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack"; }
  deb=$(ls "$out"/vistrel_*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || fail "cpack made no .deb"
  lintian --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1
  cat "$tmp/lintian"
  grep -q '^E: ' "$tmp/lintian" && fail "lintian reports errors"
  # The package's files are those of an installation into /usr.
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$tmp/got"
  expected_files | sort >"$tmp/want"
  diff -u "$tmp/want" "$tmp/got" || fail "the package's files differ from the list"
  # The era's bitmap faces the program draws its text with are recommended.
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "$recommends" | grep -q '\bfonts-wine\b' || fail "Recommends lacks fonts-wine: $recommends"
  # dpkg-shlibdeps found the libraries, and this machine has every one of them.
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libx11-6 libfreetype6 libfontconfig1 libpng16-16; do
    echo "$depends" | grep -q "\b$lib\b" || fail "Depends lacks $lib: $depends"
  done
  echo "$depends" | tr ',' '\n' | while read -r name op version; do
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || { echo "not installed: $name"; exit 1; }
    if [ -n "$op" ]; then
      op="${op#(}"; version="${version%)}"
      case "$op" in '>=') dop=ge ;; '<=') dop=le ;; '=') dop=eq ;; '>>') dop=gt ;; '<<') dop=lt ;; esac
      dpkg --compare-versions "$have" "$dop" "$version" || { echo "$name $have is not $op $version"; exit 1; }
    fi
  done || fail "a dependency is not satisfied on this machine"
  if [ "${VST_TEST_SYSTEM_INSTALL:-0}" = 1 ]; then
    [ "$(id -u)" = 0 ] || fail "VST_TEST_SYSTEM_INSTALL=1 needs root"
    dpkg-query -W vistrel >/dev/null 2>&1 && fail "a vistrel package is installed already"
    dpkg -i "$deb" || fail "dpkg -i"
    installed=$(/usr/bin/vistrel --version) || { dpkg -r vistrel; fail "installed vistrel --version"; }
    man -w vistrel >/dev/null 2>&1 || { dpkg -r vistrel; fail "man vistrel"; }
    dpkg -r vistrel || fail "dpkg -r"
    [ ! -e /usr/bin/vistrel ] && [ ! -e /usr/share/vistrel ] || fail "dpkg -r left files"
    echo "installed on the machine ($installed) and removed again"
  else
    root="$tmp/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
    dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
      { cat "$tmp/dpkg.log" >&2; fail "dpkg -i into $root"; }
    "$root/usr/bin/vistrel" --version >/dev/null || fail "the unpacked vistrel does not run"
    [ -f "$root/usr/share/vistrel/vistrel.hlp" ] || fail "no help file in the package"
    dpkg --root="$root" --force-script-chrootless -r vistrel >"$tmp/dpkg.log" 2>&1 ||
      { cat "$tmp/dpkg.log" >&2; fail "dpkg -r in $root"; }
    left=$(cd "$root" && find . -mindepth 1 -not -path './var*')
    [ -z "$left" ] || fail "dpkg -r left: $left"
    echo "installed into a throwaway root and removed again"
  fi
  ;;
*)
  echo "usage: install_test.sh layout|x11|package <build dir> ..." >&2
  exit 2
  ;;
esac
exit 0

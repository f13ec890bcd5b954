#!/usr/bin/env bash
# Builds the release files from the Release builds, into OUT:
#   vorlix_VERSION-1_ARCH.deb              the engine, the board and the match runner of BUILD
#   pbrain-vorlix-VERSION-windows-x64.zip  WIN_BUILD's pbrain-vorlix.exe and README.txt
#   vorlix-VERSION.tar.gz                  the committed tree (HEAD), in vorlix-VERSION/
# Usage: tools/makePackages.sh BUILD WIN_BUILD OUT   (WIN_BUILD "" leaves the zip out)
# The version is the one the built programs print, which comes from project().
# Needs dpkg-dev (dpkg-shlibdeps, dpkg-gencontrol) and git; nothing is downloaded.
set -euo pipefail
umask 022
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(realpath "$1")
win=${2:+$(realpath "$2")}
mkdir -p "$3"
out=$(realpath "$3")
packaging=$root/packaging

version=$("$build/pbrain-vorlix" --version | sed -n 's/^pbrain-vorlix //p')
board_version=$("$build/vorlix-board" --version | sed -n 's/^vorlix-board //p')
match_version=$("$build/vorlix-match" --version | sed -n 's/^vorlix-match //p')
if [ -z "$version" ] || [ "$version" != "$board_version" ] || [ "$version" != "$match_version" ]; then
  echo "makePackages: the programs in $build disagree on their version" \
    "(\"$version\", \"$board_version\", \"$match_version\")" >&2
  exit 1
fi
major_minor=${version%.*}
revision=1
arch=$(dpkg --print-architecture)

# Dates come from the last commit: a rebuild of the same tree gives the same .deb and
# tarball (the zip differs only in the access and change times it records).
in_git() { git -C "$root" -c safe.directory="$root" "$@"; }
if in_git rev-parse --git-dir >/dev/null 2>&1; then
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(in_git log -1 --format=%ct)}
else
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)}
fi
day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)

# A template with the version and the date filled in.
fill() {
  sed -e "s/@VERSION@/$version/g" -e "s/@VERSION_MAJOR_MINOR@/$major_minor/g" \
    -e "s/@DATE@/$day/g" "$1"
}

deb=$out/vorlix_${version}-${revision}_${arch}.deb
zip=$out/pbrain-vorlix-${version}-windows-x64.zip
tarball=$out/vorlix-${version}.tar.gz
work=$out/work
rm -rf "$work" "$deb" "$zip" "$tarball"
mkdir -p "$work"

# --- The Debian package ---------------------------------------------------------------
stage=$work/deb/debian/vorlix
doc=$stage/usr/share/doc/vorlix
man=$stage/usr/share/man/man1
mkdir -p "$stage/usr/bin" "$doc/docs" "$man"

for program in pbrain-vorlix vorlix-board vorlix-match; do
  install -m 0755 "$build/$program" "$stage/usr/bin/$program"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/$program"
  fill "$packaging/$program.1.in" | gzip -9n >"$man/$program.1.gz"
done
install -m 0644 "$root/README.md" "$doc/README.md"
install -m 0644 "$root"/docs/*.md "$doc/docs/"
gzip -9n <"$root/CHANGELOG.md" >"$doc/changelog.gz"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: vorlix"
  echo
  echo "Files: *"
  echo "Copyright: 2026 the Vorlix developers"
  echo "License: Expat"
  sed -e 's/^$/./' -e 's/^/ /' "$root/LICENSE"
} >"$doc/copyright"
{
  echo "vorlix ($version-$revision) unstable; urgency=medium"
  echo
  echo "  * Vorlix $version; CHANGELOG.md (changelog.gz) says what it holds."
  echo
  echo " -- The Vorlix developers <vorlix@example.org>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} >"$work/deb/debian/changelog"
gzip -9n <"$work/deb/debian/changelog" >"$doc/changelog.Debian.gz"
cp "$packaging/control" "$work/deb/debian/control"

# Depends comes from the libraries the programs link, as dpkg-shlibdeps finds them;
# dpkg-gencontrol adds the version, the architecture and the installed size.
(
  cd "$work/deb"
  mkdir -p debian/vorlix/DEBIAN
  dpkg-shlibdeps -Tdebian/substvars debian/vorlix/usr/bin/pbrain-vorlix \
    debian/vorlix/usr/bin/vorlix-board debian/vorlix/usr/bin/vorlix-match
  dpkg-gencontrol -Pdebian/vorlix -Tdebian/substvars
  cd debian/vorlix
  find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums
  chmod 0644 DEBIAN/md5sums DEBIAN/control
)
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "built $deb"

# --- The Windows zip ---------------------------------------------------------------------
if [ -n "$win" ]; then
  mkdir -p "$work/zip"
  install -m 0755 "$win/pbrain-vorlix.exe" "$work/zip/pbrain-vorlix.exe"
  { fill "$packaging/README.txt.in"; cat "$root/LICENSE"; } | sed 's/$/\r/' >"$work/zip/README.txt"
  (cd "$work/zip" && cmake -E tar cf "$zip" --format=zip --mtime="$(date -u -d "@$SOURCE_DATE_EPOCH" "+%Y-%m-%d %H:%M:%S UTC")" \
    pbrain-vorlix.exe README.txt)
  echo "built $zip"
else
  echo "makePackages: no Windows build given; $(basename "$zip") is not built"
fi

# --- The source tarball ------------------------------------------------------------------
if in_git rev-parse --git-dir >/dev/null 2>&1; then
  if ! in_git diff --quiet HEAD; then
    echo "makePackages: the tarball holds HEAD; the uncommitted changes are not in it"
  fi
  in_git archive --format=tar.gz --prefix="vorlix-$version/" -o "$tarball" HEAD
  echo "built $tarball"
else
  echo "makePackages: $root is not a git checkout; $(basename "$tarball") is not built"
fi
rm -rf "$work"

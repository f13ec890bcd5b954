#!/usr/bin/env bash
# Installs the Debian packages a make target needs and the machine lacks.
#   tools/installPackages.sh run      the engine and the board
#   tools/installPackages.sh test     everything `make test` builds and runs
#   tools/installPackages.sh package  what `make package` builds and checks the release files with
# As root the missing packages are installed with apt-get; otherwise the
# script names them and fails, so that nothing half-built is started.
# Packages that only some optional runs need (the Windows cross build and
# Wine) are installed as root and otherwise reported and skipped.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

run_packages=(cmake g++ make pkg-config libcpp-httplib-dev nlohmann-json3-dev)
test_packages=("${run_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev python3
               nodejs npm chromium dpkg-dev lintian)
package_packages=("${run_packages[@]}" g++-mingw-w64-x86-64 dpkg-dev lintian git)
optional_test_packages=(g++-mingw-w64-x86-64 wine wine64)

case "${1:-}" in
run) required=("${run_packages[@]}"); optional=() ;;
test) required=("${test_packages[@]}"); optional=("${optional_test_packages[@]}") ;;
package) required=("${package_packages[@]}"); optional=() ;;
*) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

missing() {
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || printf '%s\n' "$p"
  done
}

# node and npm from elsewhere (nvm, the Node.js site) are as good as Debian's.
need=()
for p in $(missing "${required[@]}"); do
  case "$p" in
  nodejs) command -v node >/dev/null || need+=("$p") ;;
  npm) command -v npm >/dev/null || need+=("$p") ;;
  *) need+=("$p") ;;
  esac
done
want=($(missing "${optional[@]}"))

if [ "$(id -u)" -eq 0 ]; then
  all=("${need[@]}" "${want[@]}")
  if [ ${#all[@]} -gt 0 ]; then
    echo "installing: ${all[*]}"
    apt-get update
    apt-get install -y "${all[@]}"
  fi
  exit 0
fi

if [ ${#want[@]} -gt 0 ]; then
  echo "optional, not installed (the Windows build, its zip and its test are skipped):" \
    "sudo apt-get install ${want[*]}"
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "missing packages; install them first: sudo apt-get install ${need[*]}" >&2
  exit 1
fi

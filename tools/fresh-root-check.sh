#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project as a new user meets it: a fresh Debian 12 root holding only a
# base image, a clone without the data beside the project, and the README's
# two commands, make demo and make test, run there as root.
#
#   tools/fresh-root-check.sh make-base BASE.tar
#       debootstrap --variant=minbase bookworm, from the mirror that this
#       machine's apt sources name, plus the base packages below; kept as a
#       tarball so that the check can start from it again.
#   tools/fresh-root-check.sh run BASE.tar REPOSITORY [BRANCH]
#       unpacks BASE.tar in a scratch folder, clones REPOSITORY (BRANCH,
#       default main) into it, runs the two commands and prints how many
#       tests ran and skipped, and why they skipped.
#
# Needs root, debootstrap and git.
set -euo pipefail

base_packages=(build-essential cmake git ca-certificates libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-tidy clangd cppcheck valgrind python3)

mirror() {
  local uri
  uri=$(sed -n 's/^URIs: *//p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v security | head -n 1)
  echo "${uri:-http://deb.debian.org/debian}"
}

make_base() {
  local tar=$1 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-base-XXXXXX")
  debootstrap --variant=minbase bookworm "$dir" "$(mirror)"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  chroot "$dir" env DEBIAN_FRONTEND=noninteractive apt-get -qq update
  chroot "$dir" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${base_packages[@]}"
  chroot "$dir" apt-get clean
  tar -C "$dir" --numeric-owner -cf "$tar" .
  rm -rf "$dir"
}

run_check() {
  local tar=$1 repository=$2 branch=${3:-main} status=0
  # Global, for the clean-up at exit.
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tamsel-root-XXXXXX")
  tar -C "$dir" -xf "$tar"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  mounted=()
  cleanup() {
    local m
    for m in "${mounted[@]}"; do umount -R -l "$m" || true; done
    rm -rf --one-file-system "$dir"
  }
  trap cleanup EXIT
  for m in proc dev sys; do
    mount --rbind "/$m" "$dir/$m"
    mounted=("$dir/$m" "${mounted[@]}")
  done
  git clone -q --branch "$branch" "$repository" "$dir/root/tamsel"
  # The README's two commands, as root, with no shared folder beside the clone.
  # JOBS, when set, limits the build's parallel jobs on a shared machine.
  chroot "$dir" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb ${JOBS:+JOBS=$JOBS} \
    bash -c 'cd /root/tamsel && make demo && make test' || status=$?
  local log=$dir/root/tamsel/build-test/Testing/Temporary/LastTest.log
  echo "== fresh-root-check: make demo and make test ended with status $status"
  if [ -f "$log" ]; then
    echo "tests run: $(grep -c '^[0-9]*/[0-9]* Test: ' "$log")"
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
         reason { print "  " test ": " $0; reason = 0; skipped++ }
         /: Skipped$/ { reason = 1 }
         END { print "skipped: " skipped + 0 }' "$log"
  fi
  return $status
}

case ${1:-} in
  make-base) make_base "$2" ;;
  run) run_check "${@:2}" ;;
  *) sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac

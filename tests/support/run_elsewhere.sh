#!/bin/sh
# Runs a test program where users' systems differ from the build machine:
#   btrfs          in a mount namespace of its own, with a btrfs file system
#                  on a loop file mounted over /tmp, where every test process
#                  makes its private folder (btrfs gives stat a device number
#                  of the subvolume, not the file system's);
#   pid-namespace  in a process namespace of its own with its own /proc, as
#                  a sandbox starts a program.
# Each run has its own loop file and namespaces, so runs go side by side and
# leave nothing behind. Exit 77 (skipped) only where this cannot be made, the
# reason printed.
#
# usage: run_elsewhere.sh btrfs|pid-namespace <program> [arguments...]
set -eu

kind=$1
shift

if [ "$(id -u)" -ne 0 ]; then
    echo "needs root to make a $kind namespace"
    exit 77
fi

case $kind in
btrfs)
    if ! grep -qw btrfs /proc/filesystems; then
        modprobe btrfs 2>/dev/null || true
    fi
    if ! grep -qw btrfs /proc/filesystems; then
        echo "the kernel has no btrfs"
        exit 77
    fi
    command -v mkfs.btrfs >/dev/null || {
        echo "mkfs.btrfs is missing (btrfs-progs)" >&2
        exit 1
    }
    work=$(mktemp -d "${TMPDIR:-/tmp}/trellane-btrfs-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 143' INT TERM
    # Sparse: only what the tests write takes room.
    truncate -s 256M "$work/fs.img"
    mkfs.btrfs -q "$work/fs.img" >/dev/null
    # The loop device lets go of the file once the namespace's last process
    # ends and its mount with it.
    rc=0
    unshare -m sh -c 'mount --make-rprivate / && mount -o loop "$0" /tmp && chmod 1777 /tmp \
        && [ "$(stat -f -c %T /tmp)" = btrfs ] && exec "$@"' "$work/fs.img" "$@" || rc=$?
    exit $rc
    ;;
pid-namespace)
    # The program is not the namespace's first process, which signals
    # without a handler do not reach.
    exec unshare -p -f --mount-proc sh -c '"$@"; exit $?' sh "$@"
    ;;
*)
    echo "unknown kind: $kind" >&2
    exit 2
    ;;
esac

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
    mkdir "$work/mnt"
    # What the run needs that lies under /tmp (a checkout and its build
    # there, as scratch clones and CI work folders are) stays reachable at
    # its path: the entries of /tmp that lead to the program, the working
    # folder and this script are bound into the new /tmp.
    nl='
'
    keep=
    for path in "$1" "$PWD" "$0"; do
        real=$(realpath -- "$path" 2>/dev/null) || continue
        case $real in
        /tmp/*)
            entry=${real#/tmp/}
            entry=${entry%%/*}
            case "$nl$keep$nl" in *"$nl$entry$nl"*) ;; *) keep="$keep$nl$entry" ;; esac
            ;;
        esac
    done
    # The loop device lets go of the file once the namespace's last process
    # ends and its mount with it. The file system is mounted aside, the kept
    # entries bound into it, and then moved over /tmp whole.
    rc=0
    TMPDIR=/tmp unshare -m sh -c 'set -e
        image=$1 top=$2 keep=$3
        shift 3
        mount --make-rprivate /
        mount -o loop "$image" "$top"
        chmod 1777 "$top"
        [ "$(stat -f -c %T "$top")" = btrfs ]
        IFS="
"
        for entry in $keep; do
            if [ -d "/tmp/$entry" ]; then mkdir "$top/$entry"; else : >"$top/$entry"; fi
            mount --rbind "/tmp/$entry" "$top/$entry"
        done
        mount --move "$top" /tmp
        exec "$@"' sh "$work/fs.img" "$work/mnt" "$keep" "$@" || rc=$?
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

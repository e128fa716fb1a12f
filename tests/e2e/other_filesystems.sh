#!/usr/bin/env bash
# Saves and deck runs on file systems that keep no modes or hard links, or rename differently:
# FAT (fusefat), exFAT (exfat-fuse) and NTFS (ntfs-3g), each mounted through FUSE from an image.
# Needs root and /dev/fuse; skips (77) where a mount is refused.
set -euo pipefail
deck=$(realpath "$1")
probe=$(realpath "$2")
work=$(mktemp -d)
mounted=()
loops=()
cleanup() {
    for point in "${mounted[@]}"; do fusermount -u "$point" 2>/dev/null || umount "$point" || true; done
    for loop in "${loops[@]}"; do losetup -d "$loop" || true; done
    rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] && [ -c /dev/fuse ] || { echo "SKIP: needs root and /dev/fuse"; exit 77; }

mount_image() { # name mkfs-command mount-command...
    local name=$1 make=$2
    shift 2
    truncate -s 64M "$work/$name.img"
    $make "$work/$name.img" >/dev/null 2>&1 || return 1
    mkdir "$work/$name"
    "$@" "$work/$name.img" "$work/$name" >/dev/null 2>&1 || return 1
    mounted+=("$work/$name")
}

# exfat-fuse wants a block device: the image through a loop device.
mount_exfat() { # image folder
    local loop
    loop=$(losetup -f --show "$1") || return 1
    loops+=("$loop")
    mount.exfat-fuse "$loop" "$2"
}

printf 'cat%d\tcat%d\n' $(seq 1 20 | sed 'p') > "$work/words.txt"
tried=0
for fs in fat exfat ntfs; do
    case $fs in
        fat) mount_image fat mkfs.vfat fusefat -o rw+ || { echo "SKIP fat: cannot mount"; continue; } ;;
        exfat) mount_image exfat mkfs.exfat mount_exfat || { echo "SKIP exfat: cannot mount"; continue; } ;;
        ntfs) mount_image ntfs "mkfs.ntfs -F -f -q" ntfs-3g || { echo "SKIP ntfs: cannot mount"; continue; } ;;
    esac
    tried=$((tried + 1))
    folder="$work/$fs/deck"
    mkdir "$folder"
    "$probe" "$folder" 5 || { echo "FAIL $fs: saves"; exit 1; }
    grep -q '^1.probe.bmp=5' "$folder/scores.txt" || { echo "FAIL $fs: the last save is not there"; exit 1; }
    "$deck" words --quiet "$work/words.txt" "$folder" || { echo "FAIL $fs: quorvals-deck words"; exit 1; }
    made=$(ls "$folder" | grep -c '\.bmp$')
    [ "$made" -eq 20 ] || { echo "FAIL $fs: $made pictures, not 20"; ls -a "$folder"; exit 1; }
    leftovers=$(ls -A "$folder" | grep -c '^\.' || true)
    [ "$leftovers" -eq 0 ] || { echo "FAIL $fs: temporaries left"; ls -A "$folder"; exit 1; }
    echo "$fs: 5 saves and 20 pictures, no temporary left"
done
[ "$tried" -gt 0 ] || exit 77

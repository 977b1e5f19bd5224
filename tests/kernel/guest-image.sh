#!/usr/bin/env bash
# Builds the kernel checks' guest once: a Debian 12 root file system with systemd, udev and logind,
# a seat user "player" logged in on tty1 and a user "other" with no session. The image lands in
# CACHE/guest-HASH/ (HASH of this file), so a changed recipe gets a new image and an old one is
# never half-replaced. Prints the folder. Needs root (or sudo) for mmdebstrap's directory mode.
set -euo pipefail
cache=${1:?usage: guest-image.sh CACHE_DIR}
self=$(readlink -f "$0")
hash=$(sha256sum "$self" | cut -c1-12)
out="$cache/guest-$hash"
if [ -f "$out/ready" ]; then
  echo "$out"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
cleanup() { $sudo rm -rf "$work"; }
trap cleanup EXIT

# The runtime libraries of bvctl and the probe (libc, libstdc++) come with apt itself; jq reads
# bvctl's JSON in the checks. The window's test runs offscreen: Qt Widgets and Test (the offscreen
# platform comes with libqt6gui6) and one font.
packages=linux-image-amd64,systemd,systemd-sysv,udev,dbus,libpam-systemd,acl,kmod,procps,jq
packages+=,libqt6widgets6,libqt6gui6,libqt6test6,fonts-dejavu-core
start=$(date +%s)
# The caller takes the image's folder from standard output: the tools' own words (mke2fs writes
# there despite -q) go to standard error.
exec 3>&1 1>&2
echo "Building the guest image into $out (takes about 2 min)"
$sudo mmdebstrap --quiet --variant=apt --include="$packages" \
  --customize-hook='chroot "$1" useradd -m -s /bin/bash player' \
  --customize-hook='chroot "$1" useradd -m -s /bin/bash other' \
  --customize-hook='chroot "$1" systemctl mask apt-daily.timer apt-daily-upgrade.timer dpkg-db-backup.timer e2scrub_reap.service fstrim.timer systemd-timesyncd.service' \
  --customize-hook='chroot "$1" systemctl enable bv-checks.service' \
  --setup-hook='mkdir -p "$1/etc/systemd/system/getty@tty1.service.d" "$1/mnt/run" "$1/mnt/build"' \
  --setup-hook='echo bvguest > "$1/etc/hostname"' \
  --setup-hook='printf "%s\n" "/dev/vda / ext4 rw,noatime 0 1" "run /mnt/run 9p trans=virtio,version=9p2000.L,msize=262144 0 0" "build /mnt/build 9p trans=virtio,version=9p2000.L,msize=262144,ro 0 0" > "$1/etc/fstab"' \
  --setup-hook='printf "%s\n" "[Service]" "ExecStart=" "ExecStart=-/sbin/agetty --autologin player --noclear %I \$TERM" > "$1/etc/systemd/system/getty@tty1.service.d/autologin.conf"' \
  --setup-hook='printf "%s\n" "[Unit]" "Description=bvconfig kernel checks" "After=getty@tty1.service systemd-logind.service systemd-udev-settle.service mnt-run.mount mnt-build.mount" "Requires=mnt-run.mount mnt-build.mount" "[Service]" "Type=oneshot" "ExecStart=/bin/bash /mnt/run/guest-entry.sh" "[Install]" "WantedBy=multi-user.target" > "$1/etc/systemd/system/bv-checks.service"' \
  bookworm "$work/root"

$sudo cp "$work"/root/boot/vmlinuz-* "$work/vmlinuz"
$sudo cp "$work"/root/boot/initrd.img-* "$work/initrd.img"
$sudo mke2fs -q -t ext4 -L bvroot -d "$work/root" "$work/root.img" 1500M
$sudo rm -rf "$work/root"
[ -z "$sudo" ] || $sudo chown -R "$(id -u):$(id -g)" "$work"
touch "$work/ready"
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
echo "Guest image built in $(( $(date +%s) - start )) s"
echo "$out" >&3

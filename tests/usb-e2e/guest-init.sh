#!/bin/busybox sh
# /init of the USB end-to-end test guest. It mounts the kernel's file systems, loads
# the USB host and 9p modules (never usbserial or ftdi_sio: libftdi needs the chip
# through usbfs), mounts the host's shares, waits for the emulated FTDI chip, runs
# /out/guest-command.sh and powers the machine off. The command's exit status goes to
# /out/guest-status; the host decides from that file whether the run passed.

export PATH=/bin:/sbin:/usr/bin:/usr/sbin
export HOME=/tmp LANG=C.UTF-8

say() { echo "guest: $*"; }
stop() {
    sync
    umount /out 2>/dev/null
    poweroff -f
    reboot -f
}
die() {
    say "$*"
    stop
}

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run

while read -r module; do
    insmod "/modules/$module" || die "cannot load $module"
done </modules/load-order

arg() { tr ' ' '\n' </proc/cmdline | sed -n "s/^$1=//p"; }

# Shares: the host's /usr (libraries), the results folder, and the source and build
# trees at the same paths as on the host, so test programs run in place.
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro usr /usr || die "cannot mount /usr"
mkdir -p /out
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /out || die "cannot mount /out"
for share in $(arg e2e.shares | tr ',' ' '); do
    tag=${share%%:*}
    path=${share#*:}
    mkdir -p "$path"
    mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro "$tag" "$path" || die "cannot mount $path"
done

# The chip is attached as soon as its character device is connected; give the
# controller a moment to enumerate it.
tries=0
until grep -qs '^0403$' /sys/bus/usb/devices/*/idVendor; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && die "no FTDI device enumerated within 10 s"
    usleep 100000
done
[ -e /sys/bus/usb/drivers/ftdi_sio ] && die "ftdi_sio is loaded: it would hold the chip"

say "running the test command"
cd /tmp
sh /out/guest-command.sh
echo $? >/out/guest-status
say "command ended with status $(cat /out/guest-status)"
stop

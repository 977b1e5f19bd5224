#!/usr/bin/env bash
# make test-kernel: boots the Debian guest under QEMU with the build folder shared, runs
# guest-checks.sh in it and prints its results. Fails, with the guest's logs, when a case fails,
# the guest does not finish, or the overall time limit passes (QEMU is killed then).
#   run.sh BUILD_DIR [CASE...]
# BV_KERNEL_LIMIT (seconds, default 1200) bounds the guest's whole run; BV_KERNEL_ACCEL (tcg) may
# be set to kvm where the guest's kernel boots under it.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
src=$(readlink -f "$here/../..")
build=$(readlink -f "${1:?usage: run.sh BUILD_DIR [CASE...]}")
shift
limit=${BV_KERNEL_LIMIT:-1200}
accel=${BV_KERNEL_ACCEL:-tcg}
cache=${BV_KERNEL_CACHE:-$HOME/.cache/bvconfig}

for b in bvctl bv-uhid-mouse bvconfig-udev-probe kernel_window_test; do
  [ -x "$build/$b" ] || { echo "test-kernel: $build/$b is not built" >&2; exit 1; }
done

t0=$(date +%s)
image=$(bash "$here/guest-image.sh" "$cache")
# Images of older recipes are of no further use.
for old in "$cache"/guest-*; do
  [ "$old" = "$image" ] || rm -rf "$old"
done
t1=$(date +%s)

run="$build/test-kernel"
rm -rf "$run"
mkdir -p "$run"
cp "$here/guest-entry.sh" "$here/guest-checks.sh" "$run/"
cp "$src/resources/program/config.ini" "$run/config.ini"
[ $# -eq 0 ] || printf '%s\n' "$@" >"$run/cases"

case $accel in
  tcg) accel_opts=(-accel tcg,thread=multi -cpu max) ;;
  *) accel_opts=(-accel "$accel" -cpu host) ;;
esac

echo "Booting the guest ($accel); the checks' results follow"
set +e
# snapshot=on: the cached image stays as built; the guest's writes go to a temporary file.
timeout -s KILL "$limit" qemu-system-x86_64 "${accel_opts[@]}" -smp 2 -m 1024 \
  -display none -monitor none -serial "file:$run/console.log" -no-reboot -nic none \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 quiet systemd.show_status=0" \
  -drive "file=$image/root.img,format=raw,if=virtio,snapshot=on" \
  -virtfs "local,path=$run,mount_tag=run,security_model=none,id=run" \
  -virtfs "local,path=$build,mount_tag=build,security_model=none,readonly=on,id=build"
qemu_rc=$?
set -e
t2=$(date +%s)

status=0
[ -f "$run/results.txt" ] && cat "$run/results.txt"
[ -s "$run/figures.txt" ] && sed 's/^/figure: /' "$run/figures.txt"
if [ "$qemu_rc" = 137 ]; then
  echo "test-kernel: the guest did not finish within $limit s; QEMU was killed" >&2
  status=1
elif [ ! -f "$run/guest.rc" ]; then
  echo "test-kernel: the guest ended (QEMU exit $qemu_rc) without running the checks to the end" >&2
  status=1
elif [ "$(cat "$run/guest.rc")" != 0 ]; then
  status=1
fi
if [ "$status" != 0 ]; then
  for f in "$run"/case-*.log; do
    [ -f "$f" ] || continue
    name=$(basename "$f" .log)
    grep -q "^FAIL ${name#case-} " "$run/results.txt" 2>/dev/null || continue
    echo "---- $name"
    tail -40 "$f"
  done
  echo "---- guest.log"
  cat "$run/guest.log" 2>/dev/null || true
  echo "---- console (last 60 lines)"
  tail -60 "$run/console.log" 2>/dev/null || true
fi
echo "test-kernel: image $((t1 - t0)) s, guest $((t2 - t1)) s (logs in $run)"
exit "$status"

#!/usr/bin/env bash
# Run as root by the guest's bv-checks.service once the system is up: waits for the seat user's
# session, runs the checks, leaves the logs in the shared folder and powers the guest off.
R=/mnt/run
exec >"$R/guest.log" 2>&1
echo "guest up after $(cut -d' ' -f1 /proc/uptime) s"
modprobe uhid || echo "modprobe uhid failed"

# uaccess ACLs go to the user of the active session on seat0: the autologin on tty1.
for _ in $(seq 1 120); do
  [ "$(loginctl show-user player -p State --value 2>/dev/null)" = active ] && break
  sleep 0.5
done
loginctl list-sessions --no-legend

bash "$R/guest-checks.sh"
echo $? >"$R/guest.rc.tmp"
journalctl -b --no-pager -o short-monotonic >"$R/journal.log" 2>&1
dmesg >"$R/dmesg.log" 2>&1
mv "$R/guest.rc.tmp" "$R/guest.rc"
sync
systemctl poweroff --no-block

#!/usr/bin/env bash
# The kernel checks, run as root inside the guest. Each case runs in its own subshell with its own
# uhid mouse; it passes, or fails with the reason it prints on a "WHY:" line. Results go to
# /mnt/run/results.txt, one line per case, then "N passed, N failed"; figures to figures.txt.
# A file "cases" beside it (run.sh writes its arguments there, one a line) limits the run to those.
set -uo pipefail
unset BV_VIRTUAL_MOUSE
B=/mnt/build
R=/mnt/run
W=/var/tmp/bvk
PROBE=/usr/local/libexec/bvconfig-udev-probe
RULE=/etc/udev/rules.d/70-bvconfig.rules
MOUSE_ID='VID_B5A0&PID_0C0F'

rm -rf "$W"
mkdir -p "$W" /usr/local/libexec
chmod 755 "$W"
# Run from the guest's own disk: a program started from 9p is read over it anew each time.
install -m 755 "$B/bvctl" "$B/bv-uhid-mouse" "$B/kernel_window_test" /usr/local/bin/
install -m 755 "$B/bvconfig-udev-probe" "$PROBE"
BVCTL=/usr/local/bin/bvctl
UHID_MOUSE=/usr/local/bin/bv-uhid-mouse
: >"$R/results.txt"
: >"$R/figures.txt"

# ---- helpers ------------------------------------------------------------------------------------

fail() {
  echo "WHY: $*"
  exit 1
}
figure() { echo "$*" >>"$R/figures.txt"; }

# A scratch program folder (config.ini) and settings for user $1 under folder $2.
make_home() {
  local user=$1 home=$2
  mkdir -p "$home/prog" "$home/run" "$home/Documents"
  cp "$R/config.ini" "$home/prog/config.ini"
  chmod 700 "$home/run"
  chown -R "$user:" "$home"
}

# bvctl on the hidraw backend as user $BV_USER (root by default) with home $BV_HOME.
bv() {
  local user=${BV_USER:-root} home=${BV_HOME:-$W/root} as=()
  [ "$user" = root ] || as=(runuser -u "$user" --)
  "${as[@]}" env -u BV_VIRTUAL_MOUSE HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" BV_PROGRAM_DIR="${BV_PROG:-$home/prog}" \
    timeout -s KILL 120 "$BVCTL" "$@"
}

# bvctl on a plain virtual mouse kept in $1, with its own home $2.
bvv() {
  local state=$1 home=$2
  shift 2
  env -u BV_VIRTUAL_MOUSE HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" BV_PROGRAM_DIR="$home/prog" timeout -s KILL 120 "$BVCTL" --device "virtual:$state" "$@"
}

MOUSE_PID=""
NODE=""
# Starts the uhid mouse with the given options and waits for its hidraw node and for udev.
start_mouse() {
  rm -f "$W/ready"
  "$UHID_MOUSE" --ready "$W/ready" "$@" >>"$W/mouse.out" 2>>"$W/mouse.err" &
  MOUSE_PID=$!
  wait_ready || fail "the uhid mouse did not come up: $(tail -3 "$W/mouse.err")"
}
wait_ready() {
  for _ in $(seq 1 100); do
    if [ -s "$W/ready" ]; then
      NODE=$(cat "$W/ready")
      [ "$NODE" != none ] || return 1
      udevadm settle -t 20
      return 0
    fi
    kill -0 "$MOUSE_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
stop_mouse() {
  if [ -n "$MOUSE_PID" ]; then
    kill -TERM "$MOUSE_PID" 2>/dev/null
    wait "$MOUSE_PID" 2>/dev/null
    MOUSE_PID=""
    udevadm settle -t 20
  fi
}

# The hidraw backend's items for the mouse, from `bvctl list`.
mouse_items() { jq -c --arg id "$MOUSE_ID" '[.items[] | select(any(.hardware_ids[]; contains($id)))]'; }

memory_of() { bvv "$1" "$W/dump-home" virtual dump | jq -r .memory; }

# Two profiles that differ from the factory ones in more than the colour.
make_profiles() {
  bvv "$W/p.state" "$W/dump-home" profile new --index 2 -o "$W/A.pfd" >/dev/null || fail "profile new A"
  bvv "$W/p.state" "$W/dump-home" profile new --index 3 -o "$W/B.pfd" >/dev/null || fail "profile new B"
  bvv "$W/p.state" "$W/dump-home" profile set "$W/B.pfd" --cpi 1=800 --rate 500 --button 3=Forward >/dev/null ||
    fail "profile set B"
  chmod 644 "$W/A.pfd" "$W/B.pfd"
}

# ---- cases --------------------------------------------------------------------------------------

case_binaries_load() {
  local missing
  missing=$(ldd "$BVCTL" "$UHID_MOUSE" "$PROBE" /usr/local/bin/kernel_window_test | grep 'not found')
  [ -z "$missing" ] || fail "libraries missing in the guest: $missing"
  [ -c /dev/uhid ] || fail "/dev/uhid is missing"
}

case_list_shows_two_collections() {
  start_mouse
  local items
  items=$(bv list | mouse_items) || fail "bvctl list failed"
  echo "$items"
  [ "$(jq length <<<"$items")" = 2 ] || fail "expected 2 interfaces of the mouse, got: $items"
  jq -e 'map(select(.usage_page == 65440 and .usage == 1 and .feature_length == 4096
        and any(.hardware_ids[]; endswith("&Col01")))) | length == 1' <<<"$items" >/dev/null ||
    fail "no vendor collection (0xFFA0/1, Col01, feature length 4096): $items"
  jq -e 'map(select(.usage_page == 1 and .usage == 2 and any(.hardware_ids[]; endswith("&Col02")))) | length == 1' \
    <<<"$items" >/dev/null || fail "no mouse collection (1/2, Col02): $items"
  jq -e 'all(.[]; .accepted == true and .access == "granted" and (.path | startswith("'"$NODE"'")))' \
    <<<"$items" >/dev/null || fail "not accepted, not granted or not on $NODE: $items"
}

case_doctor_without_rule() {
  rm -f "$RULE"
  udevadm control --reload
  start_mouse
  local out
  out=$(bv doctor)
  echo "$out"
  jq -e --arg n "$NODE" '.hidraw_nodes | any(.node == $n and .mouse_collection == true)' <<<"$out" >/dev/null ||
    fail "$NODE is not shown as the mouse's collection"
  jq -e '.udev_rule == null and .mouse_found == true' <<<"$out" >/dev/null || fail "udev_rule not null or mouse not found"
  jq -e '.problems | any(test("udev rule.*not installed"))' <<<"$out" >/dev/null ||
    fail "the missing rule is not named among the problems"
}

install_rule() {
  bv udev-rule --probe "$PROBE" -o "$RULE" || fail "bvctl udev-rule failed"
  chmod 644 "$RULE"
  udevadm control --reload
}

case_doctor_with_rule() {
  install_rule
  start_mouse
  local out
  out=$(bv doctor)
  echo "$out"
  jq -e --arg r "$RULE" '.udev_rule == $r and .mouse_found == true' <<<"$out" >/dev/null ||
    fail "the installed rule is not found, or the mouse is not"
  jq -e '.problems | any(test("udev rule"; "i")) | not' <<<"$out" >/dev/null || fail "a udev problem is still reported"
}

case_udev_property_and_tag() {
  install_rule
  start_mouse
  local props
  props=$(udevadm info -q property -n "$NODE")
  echo "$props"
  grep -qx 'BVCONFIG_MOUSE=1' <<<"$props" || fail "$NODE has no BVCONFIG_MOUSE=1"
  grep -q '^CURRENT_TAGS=.*:uaccess:' <<<"$props" || fail "$NODE has no uaccess tag"
}

case_seat_user_gets_access() {
  install_rule
  start_mouse
  loginctl list-sessions --no-legend
  [ "$(loginctl show-user player -p State --value)" = active ] || fail "player has no active session"
  local acl
  acl=$(getfacl -p "$NODE")
  echo "$acl"
  grep -q '^user:player:rw' <<<"$acl" || fail "no ACL for player on $NODE"
  BV_USER=player BV_HOME=/home/player/bvk bv read 64 1 || fail "player cannot read the mouse"
  BV_USER=player BV_HOME=/home/player/bvk bv list | mouse_items | jq -e 'all(.[]; .access == "granted")' >/dev/null ||
    fail "bvctl list does not show access granted to player"
}

case_other_user_refused() {
  install_rule
  start_mouse
  local rc out
  BV_USER=other BV_HOME=/home/other/bvk bv read 64 1
  rc=$?
  [ "$rc" = 2 ] || fail "read as other exited $rc, not 2"
  out=$(BV_USER=other BV_HOME=/home/other/bvk bv doctor)
  echo "$out"
  jq -e --arg n "$NODE" '.hidraw_nodes | any(.node == $n and .access == "denied")' <<<"$out" >/dev/null ||
    fail "doctor does not show $NODE as denied"
  jq -e --arg n "$NODE" '.problems | any(contains("may not open") and contains($n))' <<<"$out" >/dev/null ||
    fail "doctor does not explain the refusal"
}

# uaccess serves only the user at the seat; advice to replug does not help a user without one.
case_doctor_names_the_missing_seat_session() {
  install_rule
  start_mouse
  local out
  out=$(BV_USER=other BV_HOME=/home/other/bvk bv doctor)
  echo "$out"
  jq -e '.problems | any(test("session|seat"; "i"))' <<<"$out" >/dev/null ||
    fail "doctor's advice to a user without a seat session: $(jq -c .problems <<<"$out")"
}

# The uhid mouse's memory after commands on the hidraw backend, against a plain virtual mouse's
# after the same commands.
case_commands_match_virtual_mouse() {
  make_profiles
  start_mouse --state "$W/uhid.state"
  local step
  for step in "apply A B --verify" "switch --mode 2" "switch --profile 3" "apply-settings --verify" \
    "switch --mode 1" "switch --profile 2"; do
    local args=()
    for a in $step; do
      case $a in
        A) args+=("$W/A.pfd") ;;
        B) args+=("$W/B.pfd") ;;
        *) args+=("$a") ;;
      esac
    done
    bv "${args[@]}" >"$W/hid.json" || fail "bvctl $step on hidraw failed: $(cat "$W/hid.json")"
    bvv "$W/plain.state" "$W/plain" "${args[@]}" >"$W/plain.json" || fail "bvctl $step on the virtual mouse failed"
    if grep -q -- --verify <<<"$step"; then
      jq -e '.verify.matches == true' "$W/hid.json" >/dev/null || fail "$step: verify differs: $(jq -c .verify "$W/hid.json")"
    fi
    [ "$(memory_of "$W/uhid.state")" = "$(memory_of "$W/plain.state")" ] ||
      fail "after \"$step\" the uhid mouse's memory differs from the virtual mouse's"
  done
}

write_config() {
  mkdir -p "$1"
  printf '[IncludeHIDDeviceList]\r\nid1=%s\r\n' "$2" >"$1/config.ini"
}

case_config_ini_with_collection_accepts() {
  start_mouse
  write_config "$W/prog-col" 'HID\VID_B5A0&PID_0C0F&Col01'
  local items
  items=$(BV_PROG=$W/prog-col bv list | mouse_items)
  echo "$items"
  jq -e 'any(.[]; .accepted == true and any(.hardware_ids[]; endswith("&Col01")))' <<<"$items" >/dev/null ||
    fail "Col01 is not accepted: $items"
  BV_PROG=$W/prog-col bv read 64 1 || fail "read exited $?"
}

case_config_ini_without_collection_refuses() {
  start_mouse
  write_config "$W/prog-nocol" 'HID\VID_B5A0&PID_0C0F'
  local items rc
  items=$(BV_PROG=$W/prog-nocol bv list | mouse_items)
  echo "$items"
  jq -e 'length == 2 and all(.[]; .accepted == false)' <<<"$items" >/dev/null || fail "accepted: $items"
  BV_PROG=$W/prog-nocol bv read 64 1
  rc=$?
  [ "$rc" = 2 ] || fail "read exited $rc, not 2"
}

case_unplug_during_apply() {
  make_profiles
  start_mouse --state "$W/uhid.state" --unplug-after 12 --come-back-after 1500
  local rc err
  bv apply "$W/A.pfd" "$W/B.pfd" 2>"$W/err.txt"
  rc=$?
  err=$(cat "$W/err.txt")
  echo "stderr: $err"
  [ "$rc" = 2 ] || fail "apply with the mouse unplugged exited $rc, not 2"
  # Whether the step that met the unplug says "no mouse found" or "the transfer failed" depends on
  # whether the kernel had removed the node before the transfer; both are true, and both are seen.
  grep -qE 'failed \((no mouse found|the transfer failed)' <<<"$err" ||
    fail "the message does not name a failed step and why: $err"
  figure "unplug during apply: $(grep -oE 'the [^(]* failed \([^()]*' <<<"$err" | head -1 | sed 's/ *$/)/')"
  rm -f "$W/ready"
  wait_ready || fail "the mouse did not come back"
  bv apply "$W/A.pfd" "$W/B.pfd" --verify >"$W/out.json" || fail "apply after replugging failed: $(cat "$W/out.json")"
  jq -e '.verify.matches == true' "$W/out.json" >/dev/null || fail "verify after replugging: $(cat "$W/out.json")"
}

case_frozen_mouse_apply_ends() {
  make_profiles
  start_mouse --freeze-after 6 --come-back-after 9000
  local t0 t1 rc ms
  t0=$(date +%s%N)
  bv apply "$W/A.pfd" "$W/B.pfd" 2>"$W/err.txt"
  rc=$?
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  echo "apply took $ms ms, exit $rc; stderr: $(cat "$W/err.txt")"
  figure "frozen mouse: apply ended after $ms ms, exit $rc"
  [ "$rc" = 2 ] || fail "apply exited $rc, not 2"
  [ "$ms" -le 12000 ] || fail "apply took $ms ms (limit 12000)"
  # Once the mouse answers again, nothing of the failed Apply stands in the way of the next one.
  for _ in $(seq 1 75); do
    grep -q 'answering again' "$W/mouse.err" && break
    sleep 0.2
  done
  grep -q 'answering again' "$W/mouse.err" || fail "the mouse did not answer again"
  bv apply "$W/A.pfd" "$W/B.pfd" --verify >"$W/out.json" 2>"$W/err.txt" ||
    fail "apply after the mouse answered again failed: $(cat "$W/err.txt")"
  jq -e '.verify.matches == true' "$W/out.json" >/dev/null || fail "verify after the freeze: $(cat "$W/out.json")"
}

hex_of() { printf "%0.s$1" $(seq 1 "$2"); }

# Each loop reads its own address LOOPS times; counts wrong answers, errors and crashes. bvctl runs
# without the wrappers of bv, since every process started costs much under emulation.
# USER is root or player (whose reads go through runuser).
read_loop() {
  local user=$1 address=$2 expect=$3 loops=$4 out=$5 wrong=0 errors=0 crashes=0 data rc home=$W/root as=()
  [ "$user" = root ] || { home=/home/$user/bvk; as=(runuser -u "$user" --); }
  for _ in $(seq 1 "$loops"); do
    data=$("${as[@]}" env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
      BV_PROGRAM_DIR="$home/prog" "$BVCTL" read "$address" 32 2>>"$out.err")
    rc=$?
    if [ "$rc" -ge 128 ] || { [ "$rc" -ne 0 ] && [ "$rc" -ne 2 ]; }; then
      crashes=$((crashes + 1))
    elif [ "$rc" -ne 0 ]; then
      errors=$((errors + 1))
    elif [[ $data != *"\"data\": \"$expect\""* ]]; then
      wrong=$((wrong + 1))
      echo "$data" >>"$out.wrong"
    fi
  done
  echo "$wrong $errors $crashes" >"$out"
}

# Two readers of different addresses at once, USER1 and USER2 (root or player), LOOPS reads each.
two_readers() {
  local user1=$1 user2=$2 loops=$3
  install_rule
  start_mouse
  bv write 256 "$(hex_of a5 32)" >/dev/null || fail "write 256"
  bv write 512 "$(hex_of 3c 32)" >/dev/null || fail "write 512"
  read_loop "$user1" 256 "$(hex_of a5 32)" "$loops" "$W/loop1" &
  local p1=$!
  read_loop "$user2" 512 "$(hex_of 3c 32)" "$loops" "$W/loop2" &
  local p2=$!
  wait "$p1" "$p2"
  local w1 e1 c1 w2 e2 c2
  read -r w1 e1 c1 <"$W/loop1"
  read -r w2 e2 c2 <"$W/loop2"
  local total_wrong=$((w1 + w2)) total_err=$((e1 + e2)) total_crash=$((c1 + c2))
  figure "two readers ($user1, $user2): $total_wrong wrong answers, $total_err errors, $total_crash crashes in $((2 * loops)) reads"
  echo "wrong $total_wrong, errors $total_err, crashes $total_crash"
  head -3 "$W/loop1.wrong" "$W/loop2.wrong" 2>/dev/null
  sort "$W/loop1.err" "$W/loop2.err" 2>/dev/null | uniq -c | head -5
  [ "$total_wrong" = 0 ] && [ "$total_crash" = 0 ] ||
    fail "$total_wrong wrong answers and $total_crash crashes in $((2 * loops)) reads ($total_err errors)"
}

case_two_processes_read() { two_readers root root "${BV_READ_LOOPS:-500}"; }

# The window of the user at the seat and a root script at once.
case_two_users_read() { two_readers root player "${BV_READ_LOOPS_USERS:-150}"; }

case_apply_verify_while_polling() {
  make_profiles
  start_mouse
  touch "$W/polling"
  (while [ -e "$W/polling" ]; do bv read 64 1 >/dev/null 2>&1; done) &
  local poller=$! i out
  for i in 1 2 3; do
    bv apply "$W/A.pfd" "$W/B.pfd" --verify >"$W/out.json" 2>"$W/err.txt"
    out=$(jq -c .verify "$W/out.json" 2>/dev/null)
    if ! jq -e '.verify.matches == true' "$W/out.json" >/dev/null 2>&1; then
      rm -f "$W/polling"
      wait "$poller"
      fail "apply $i while another process reads: verify $out; $(head -c 400 "$W/err.txt")"
    fi
  done
  rm -f "$W/polling"
  wait "$poller"
}

# The window on hidraw (kernel_window_test.cpp): the mouse leaves during an Apply, comes back,
# the kernel's notice re-enables Apply and the next Apply reaches the mouse. The program starts and
# stops its own mice; its process group goes when it overruns, so no mouse outlives the case.
case_window_sees_the_mouse_come_back() {
  local home=$W/window-home pid rc
  make_home root "$home"
  env -u BV_VIRTUAL_MOUSE HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" BV_PROGRAM_DIR="$B" QT_QPA_PLATFORM=offscreen BV_UHID_MOUSE="$UHID_MOUSE" \
    BV_KERNEL_WORK="$W" setsid /usr/local/bin/kernel_window_test &
  pid=$!
  for _ in $(seq 1 180); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL -- "-$pid"
    wait "$pid"
    fail "the window's test did not end within 180 s"
  fi
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || fail "the window's test failed (exit $rc); its output is above"
}

# ---- run ----------------------------------------------------------------------------------------

CASES=(binaries_load list_shows_two_collections doctor_without_rule doctor_with_rule udev_property_and_tag
  seat_user_gets_access other_user_refused doctor_names_the_missing_seat_session commands_match_virtual_mouse
  config_ini_with_collection_accepts config_ini_without_collection_refuses unplug_during_apply
  frozen_mouse_apply_ends two_processes_read two_users_read apply_verify_while_polling window_sees_the_mouse_come_back)
if [ -s "$R/cases" ]; then
  mapfile -t CASES <"$R/cases"
fi

make_home root "$W/root"
make_home root "$W/plain"
make_home root "$W/dump-home"
make_home player /home/player/bvk
make_home other /home/other/bvk

passed=0
failed=0
for c in "${CASES[@]}"; do
  log="$R/case-$c.log"
  start=$(date +%s%N)
  (
    trap stop_mouse EXIT
    rm -f "$W"/*.state "$W"/*.pfd "$W/mouse.err" "$W/mouse.out"
    "case_$c"
  ) >"$log" 2>&1
  rc=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  if [ "$rc" = 0 ]; then
    passed=$((passed + 1))
    line="PASS $c (${ms} ms)"
  else
    failed=$((failed + 1))
    why=$(grep '^WHY: ' "$log" | tail -1 | cut -c6-)
    line="FAIL $c (${ms} ms): ${why:-exit $rc, see case-$c.log}"
  fi
  echo "$line" | tee -a "$R/results.txt"
done
echo "$passed passed, $failed failed" | tee -a "$R/results.txt"
[ "$failed" = 0 ]

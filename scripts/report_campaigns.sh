#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
# Reporting campaigns: real collectors, a failing server, the game's reporting path and a
# PostgreSQL cluster, all started here on loopback and stopped at the end.
#
#   scripts/report_campaigns.sh [--long] [--bench] [BUILD_DIR]
#
# faults:  for each way a server fails (refuse hang slow 500 garbage closemid drop fakeok) the
#          game makes records against it, exits cleanly, makes more and is killed at a random
#          moment, then runs once against a healthy collector. Every record made must be
#          stored exactly once (fakeok lies "stored", so its records may be missing, but
#          nothing may be stored twice).
# fleet:   two collectors on one PostgreSQL under the load generator, one killed mid-load;
#          every record stored exactly once; then PostgreSQL itself is stopped and started
#          again under load, and the surviving collector must reconnect.
# bench:   (--bench) one collector on SQLite, one on PostgreSQL, two on PostgreSQL, the same
#          load for each, one after the other in this run.
# --long repeats the fault campaign with more records and kills, and runs a larger load.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
bench=0
build=build/debug
for a in "$@"; do
  case "$a" in
    --long) long=1 ;;
    --bench) bench=1 ;;
    -*) echo "report_campaigns: unknown option $a" >&2; exit 2 ;;
    *) build=$a ;;
  esac
done

collector=$build/tools/collector/noteblitz-collector
game=$build/tests/report/campaign/report_game
fault=$build/tests/report/campaign/report_fault_server
for p in "$collector" "$game" "$fault"; do
  [[ -x $p ]] || { echo "report_campaigns: $p is not built" >&2; exit 2; }
done
fmt=assets/res/ktrakk/kfmt.dat

work=$(mktemp -d /tmp/nb_campaign_XXXXXX)
chmod 755 "$work"
pids=()
pg_data=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n $pg_data ]]; then pg_stop; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Starts a program in the background, waits for its "listening" line, sets $port and $pid.
start_listening() {
  local log=$1; shift
  : >"$log"
  "$@" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\)\/c\/.*/\1/p; s/^listening \([0-9]*\)$/\1/p' "$log" | head -1) || port=""
    [[ -n $port ]] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "report_campaigns: $* did not start:" >&2
  cat "$log" >&2
  return 1
}

start_collector() {  # store, log
  start_listening "$2" "$collector" serve --port 0 --store "$1" --format "$fmt" --product 66 --progress
}

game_root() {  # dir url
  mkdir -p "$1/res/ktrakk"
  cp "$fmt" "$1/res/ktrakk/kfmt.dat"
  printf '[common]\nproduct=66\nserver0=%s\n' "$2" >"$1/res/ktrakk/kctrl.dat"
}

# Ids of the records a store holds, one per line (sorted, repeats kept).
stored_ids() {
  { "$collector" dump --store "$1" || echo "report_campaigns: cannot dump $1" >&2; } |
    { grep '"table": "noteblitz2_gameshow"' || true; } | sed -n 's/.*"installtime": \([0-9]*\).*/\1/p' | sort -n
}

# ---------------------------------------------------------------------------------------
# PostgreSQL in a temporary directory, owned by an unprivileged user when run as root.

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
pg_as=()
pg_start() {
  [[ -x $pg_bin/initdb ]] || { echo "report_campaigns: PostgreSQL server not installed (scripts/setup.sh)" >&2; exit 2; }
  pg_data=$work/pg
  mkdir -p "$pg_data"
  if [[ $(id -u) -eq 0 ]]; then
    local user=postgres
    id "$user" >/dev/null 2>&1 || user=nobody
    chown "$user" "$pg_data"
    pg_as=(runuser -u "$user" --)
  fi
  "${pg_as[@]}" "$pg_bin/initdb" -D "$pg_data/data" -A trust -U nb -E UTF8 --no-instructions >"$work/pg-init.log" 2>&1 ||
    { cat "$work/pg-init.log" >&2; exit 1; }
  for _ in $(seq 1 20); do
    pg_port=$((20000 + RANDOM % 30000))
    if "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_data/data" -l "$pg_data/log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_data -c max_connections=50" start >/dev/null 2>&1; then
      pg_uri="postgresql://nb@127.0.0.1:$pg_port/postgres"
      return 0
    fi
  done
  cat "$pg_data/log" >&2
  exit 1
}
pg_stop() {
  "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_data/data" -m fast -w stop >/dev/null 2>&1 || true
  pg_data=""
}

# ---------------------------------------------------------------------------------------
# Fault campaigns

modes=(refuse hang slow 500 garbage closemid drop fakeok)
if ((long)); then rounds=5; clean_n=20; kill_n=60; else rounds=1; clean_n=4; kill_n=12; fi

fault_campaign() {  # mode round
  local mode=$1 round=$2 dir=$work/fault-$1-$2
  mkdir -p "$dir/home"
  start_collector "sqlite:$dir/healthy.db" "$dir/collector.log"
  local healthy=$port healthy_pid=$pid
  start_listening "$dir/fault.log" "$fault" --mode "$mode" --upstream "http://127.0.0.1:$healthy/c/"
  local fault_pid=$pid
  game_root "$dir/faulty" "http://127.0.0.1:$port/c/"
  game_root "$dir/good" "http://127.0.0.1:$healthy/c/"
  local first=$((round * 100000 + 1))

  # 1. Records against the failing server, then a clean exit while uploads are failing.
  "$game" --root "$dir/faulty" --home "$dir/home" --first "$first" --count "$clean_n" --interval 30 \
    --timeout 700 --linger 300 >"$dir/run1.out" 2>"$dir/run1.err" || fail "$mode: clean run exited $?"
  # 2. More records, killed at a random moment.
  "$game" --root "$dir/faulty" --home "$dir/home" --first $((first + 1000)) --count "$kill_n" --interval 40 \
    --timeout 700 >"$dir/run2.out" 2>"$dir/run2.err" &
  local gp=$!
  sleep "0.$((2 + RANDOM % 5))"
  kill -9 "$gp" 2>/dev/null || true
  wait "$gp" 2>/dev/null || true
  # 3. Back to a healthy collector: one more record, and everything cached goes out.
  "$game" --root "$dir/good" --home "$dir/home" --first $((first + 5000)) --count 1 --wait-idle --timeout 3000 \
    >"$dir/run3.out" 2>"$dir/run3.err" || fail "$mode: healthy run exited $?"

  cat "$dir"/run*.out | sed -n 's/^made //p' | sort -n >"$dir/made" || true
  stored_ids "sqlite:$dir/healthy.db" >"$dir/stored"
  local made stored unique dups missing extra left
  made=$(wc -l <"$dir/made")
  stored=$(wc -l <"$dir/stored")
  unique=$(sort -u "$dir/stored" | wc -l)
  dups=$((stored - unique))
  missing=$(comm -23 "$dir/made" <(sort -u "$dir/stored") | wc -l)
  extra=$(comm -13 <(seq "$first" $((first + 5000)) | sort) <(sort -u "$dir/stored")) || true
  left=$(find "$dir/home/ktrakk" -name '*.ich' 2>/dev/null | wc -l)
  echo "RESULT campaign fault=$mode round=$round made=$made stored=$unique duplicates=$dups missing=$missing cached_left=$left"
  ((dups == 0)) || fail "$mode: $dups records stored twice"
  if [[ $mode != fakeok ]]; then
    ((missing == 0)) || fail "$mode: $missing records made but not stored"
    ((left == 0)) || fail "$mode: $left records still cached after the healthy run"
  fi
  [[ -z $extra ]] || fail "$mode: stored ids nobody made: $extra"
  kill "$fault_pid" "$healthy_pid" 2>/dev/null || true
  wait "$fault_pid" "$healthy_pid" 2>/dev/null || true
  # How often the collector saw a record again whose reply had been lost.
  sed -n 's/.*collector: stopped; \(.*\)/  collector: \1/p' "$dir/collector.log"
}

start=$(date +%s)
for ((round = 1; round <= rounds; ++round)); do
  for m in "${modes[@]}"; do fault_campaign "$m" "$round"; done
done
echo "report_campaigns: fault campaigns took $(($(date +%s) - start)) s"

# ---------------------------------------------------------------------------------------
# Fleet: two collectors on one PostgreSQL, one killed mid-load

pg_start
start=$(date +%s)
if ((long)); then fleet_records=400000; else fleet_records=40000; fi
start_collector "$pg_uri" "$work/fleet-a.log"
a_port=$port a_pid=$pid
start_collector "$pg_uri" "$work/fleet-b.log"
b_port=$port
"$collector" load --clients 8 --records "$fleet_records" --format "$fmt" --store "$pg_uri" \
  --url "http://127.0.0.1:$a_port/c/,http://127.0.0.1:$b_port/c/" --timeout 2000 >"$work/fleet.out" 2>&1 &
load_pid=$!
# Killed once it has stored some of the load and long before the load is through.
for _ in $(seq 1 400); do
  grep -q 'stored [1-9]' "$work/fleet-a.log" 2>/dev/null && break
  sleep 0.01
done
sleep 0.1
kill -0 "$load_pid" 2>/dev/null || fail "fleet: the load ended before the kill"
kill -9 "$a_pid" 2>/dev/null || true
wait "$a_pid" 2>/dev/null || true
wait "$load_pid" && load_rc=0 || load_rc=$?
grep '^RESULT' "$work/fleet.out" | sed 's/^RESULT /RESULT fleet /'
((load_rc == 0)) || { fail "fleet: load generator exited $load_rc"; cat "$work/fleet.out"; }
# The game's path into the surviving collector, with a resend after a lost reply.
dir=$work/fleet-game
mkdir -p "$dir/home"
start_listening "$dir/fault.log" "$fault" --mode drop --upstream "http://127.0.0.1:$b_port/c/"
game_root "$dir/faulty" "http://127.0.0.1:$port/c/"
game_root "$dir/good" "http://127.0.0.1:$b_port/c/"
# Text that must survive the way into PostgreSQL unchanged: quotes, backslashes, braces, UTF-8.
"$game" --root "$dir/faulty" --home "$dir/home" --first 900000001 --count 5 --wait-idle --timeout 700 \
  --text 'a"b\c{d},e ü' >"$dir/1.out" 2>&1
"$game" --root "$dir/good" --home "$dir/home" --first 900000101 --count 1 --wait-idle --timeout 3000 >"$dir/2.out" 2>&1
made=$(cat "$dir"/*.out | grep -c '^made ') || true
stored_ids "$pg_uri" | awk '$1 >= 900000001 && $1 <= 900000101' >"$dir/stored"
echo "RESULT fleet-game made=$made stored=$(sort -u "$dir/stored" | wc -l) duplicates=$(($(wc -l <"$dir/stored") - $(sort -u "$dir/stored" | wc -l)))"
[[ $made -eq $(wc -l <"$dir/stored") && $made -eq $(sort -u "$dir/stored" | wc -l) ]] ||
  fail "fleet-game: made $made, stored $(wc -l <"$dir/stored")"
texts=$("$collector" dump --store "$pg_uri" | grep -cF '"use_nun": "a\"b\\c{d},e ü"') || true
((texts == 5)) || fail "fleet-game: $texts of 5 texts arrived unchanged"
# The database goes away under load (a restart of the primary): the survivor answers result=0
# while it is gone, reconnects with back-off, and the clients' resends are stored once.
"$collector" load --clients 4 --records $((fleet_records / 2)) --format "$fmt" --store "$pg_uri" \
  --url "http://127.0.0.1:$b_port/c/" --timeout 2000 >"$work/restart.out" 2>&1 &
load_pid=$!
sleep 0.3
kill -0 "$load_pid" 2>/dev/null || fail "db-restart: the load ended before the database stopped"
"${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_data/data" -m immediate -w stop >/dev/null 2>&1 || fail "restart: stop"
sleep 1
"${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_data/data" -l "$pg_data/log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_data -c max_connections=50" start >/dev/null 2>&1 ||
  fail "restart: start"
wait "$load_pid" && load_rc=0 || load_rc=$?
grep '^RESULT' "$work/restart.out" | sed 's/^RESULT /RESULT db-restart /'
((load_rc == 0)) || { fail "db-restart: load generator exited $load_rc"; cat "$work/restart.out"; }
grep -q 'database connection restored' "$work/fleet-b.log" || fail "db-restart: the collector did not reconnect"
echo "report_campaigns: fleet campaign took $(($(date +%s) - start)) s"

# ---------------------------------------------------------------------------------------
# Benchmark: the same load against each set-up, in this run

if ((bench)); then
  # Two loads for each set-up: the load generator's default (8 clients), whose answer times the
  # goal is about, and a saturating one (32 clients), which shows the capacity of a set-up.
  bench_records=${NB_BENCH_RECORDS:-40000}
  run_load() {  # label store urls
    local c
    for c in 8 32; do
      "$collector" load --clients "$c" --records $((bench_records * c / 8)) --format "$fmt" --store "$2" \
        --url "$3" | sed "s/^RESULT /RESULT bench=$1 /"
    done
  }
  start_collector "sqlite:$work/bench.db" "$work/bench-sqlite.log"
  run_load sqlite-1 "sqlite:$work/bench.db" "http://127.0.0.1:$port/c/"
  kill "$pid"
  start_collector "$pg_uri" "$work/bench-pg1.log"
  p1=$port
  run_load postgresql-1 "$pg_uri" "http://127.0.0.1:$p1/c/"
  start_collector "$pg_uri" "$work/bench-pg2.log"
  run_load postgresql-2 "$pg_uri" "http://127.0.0.1:$p1/c/,http://127.0.0.1:$port/c/"
fi

if ((failures)); then
  echo "report_campaigns: $failures failures"
  exit 1
fi
echo "report_campaigns: all campaigns stored every record exactly once"

#!/usr/bin/env bash
# Measures `davezuz serve` against the test platform server:
#  1. a cold PROPFIND Depth 1 of the served root (all 16 files, each resource fetched and written in
#     every format) against one `davezuz -f json partner list > /dev/null`, with N partners;
#  2. a PUT of partners.csv holding 10,000 partners with one cell changed against
#     `davezuz partner import` of the same file, with 10,000 partners;
#  3. serve's resident memory after each of CYCLES cold PROPFIND Depth 1 cycles, with N partners;
#  4. SAVES one-cell saves of partners.xlsx with 5,000 partners on one running serve, as an office
#     program stores a workbook again and again: the last save's time and serve's memory against
#     the first's, while the kept versions fill;
#  5. a GET of partners.csv holding 10,000 partners that a client saved (in another layout, so that
#     serve checks the saved bytes against the records fetched afresh) after its cache time, against
#     a GET of the file generated afresh after its cache time, on the same serve;
#  6. a PUT of a partners.csv of 4,000 new rows without ID ("Anna;NeuAnna<n>;Berlin") to a serve
#     over 20,000 partners that all share their first name, each row looked up among the partners
#     it might be, against `davezuz partner import` of the same file over the same 20,000 partners;
#  7. a PUT of a partners.json of 1,024 new records each written without its empty members (1,024
#     sets of members) against the same records each written with all 13 members (one set), each
#     to a fresh serve over 20,000 partners: time and serve's peak memory;
#  8. the 4,000 new rows of 6 saved through one serve over 20,000 partners, then the same copy
#     saved again with one row edited, whose rows are paired with those of the first save;
#  9. 6,000 new rows that share their zip and city saved through one serve over 1,000 partners,
#     then the same copy saved again with the name and the street edited in every row (two of four
#     cells), so that every row lies as close to every row of the first save.
# Rounds alternate which side goes first; each prints median times and the median of the ratios
# taken within each round. serve is started afresh for every timed PROPFIND and PUT (its start-up is
# not timed: the clock starts once it answers OPTIONS), so its cache is empty.
# Usage: bench/serve_bench.sh [build dir] [partners]   (default: build, 100000)
# RUNS sets the rounds (default 3), CYCLES the memory cycles (default 8; 0 skips them: each cycle
# waits past serve's 10 second cache time), SAVES the workbook saves (default 15; 0 skips them),
# SAVED_GETS the rounds of part 5 (default RUNS; 0 skips them: each waits past the cache time),
# NEW_ROW_SAVES the rounds of part 6, KEY_SET_SAVES those of part 7, RESAVES those of part 8 and
# TIED_RESAVES those of part 9 (each by default RUNS; 0 skips them). Needs curl and python3; the build needs the test platform
# server (tests on) and a Release configuration for figures worth comparing.
set -euo pipefail
build=${1:-build}
partners=${2:-100000}
runs=${RUNS:-3}
cycles=${CYCLES:-8}
saves=${SAVES:-15}
saved_gets=${SAVED_GETS:-$runs}
new_row_saves=${NEW_ROW_SAVES:-$runs}
key_set_saves=${KEY_SET_SAVES:-$runs}
resaves=${RESAVES:-$runs}
tied_resaves=${TIED_RESAVES:-$runs}
put_partners=10000
xlsx_partners=5000
claim_partners=20000
new_rows=4000
key_set_records=1024
tied_partners=1000
tied_rows=6000
# serve keeps a resource's files for 10 seconds after fetching it; waiting a little longer makes
# the next read fetch the records again.
cache_wait=10.5
dz=$(realpath "$build/src/davezuz")
platform=$build/tests/platform/dz_platform

work=$(mktemp -d)
server_pid=
serve_pid=
stop_serve() {
  if [ -n "$serve_pid" ]; then kill "$serve_pid" 2>/dev/null || true; wait "$serve_pid" 2>/dev/null || true; fi
  serve_pid=
}
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
trap 'stop_serve; stop_server; rm -rf "$work"' EXIT

fail() { echo "serve_bench: $*" >&2; exit 1; }

# Starts the platform server seeded with $1 partners under a fresh home, registers and signs in.
start_server() {
  stop_server
  rm -rf "$work/home" && mkdir -p "$work/home"
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
  : >"$work/url"
  "$platform" --port 0 --seed "api/partner=$1" >"$work/url" &
  server_pid=$!
  for _ in $(seq 600); do [ -s "$work/url" ] && break; sleep 0.05; done
  url=$(head -1 "$work/url")
  [ -n "$url" ] || fail "the platform server printed no URL"
  "$dz" --url "$url" register demo-token >/dev/null
  "$dz" login >/dev/null
}

# Starts serve on a free port of 127.0.0.1 and waits until it answers OPTIONS.
start_serve() {
  stop_serve
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$dz" serve -p "$port" >"$work/serve.log" 2>&1 &
  serve_pid=$!
  dav=http://127.0.0.1:$port
  for _ in $(seq 600); do
    kill -0 "$serve_pid" 2>/dev/null || { cat "$work/serve.log" >&2; fail "serve ended at start"; }
    [ "$(curl -s -o /dev/null -w '%{http_code}' -X OPTIONS "$dav/" || true)" = 200 ] && return 0
    sleep 0.05
  done
  fail "serve did not answer OPTIONS"
}

# Runs a command with its standard output to $1 and prints its wall seconds; fails when it fails.
timed() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
out, argv = sys.argv[1], sys.argv[2:]
with open(out, "wb") as sink:
    start = time.monotonic()
    done = subprocess.run(argv, stdout=sink, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
if done.returncode != 0:
    sys.exit(f"{argv[0]} failed with exit status {done.returncode}")
print(f"{seconds:.6f}")
PY
}

# One cold PROPFIND Depth 1 of the root into propfind_seconds; checks 207 and that partners.csv is
# listed. It sets a variable rather than printing, since serve must be started in this shell (not in a
# command substitution's) for its process to be stopped later.
cold_propfind() {
  start_serve
  propfind_seconds=$(timed "$work/status" curl -s -X PROPFIND -H 'Depth: 1' -o "$work/propfind.xml" -w '%{http_code}' "$dav/")
  [ "$(cat "$work/status")" = 207 ] || fail "PROPFIND answered $(cat "$work/status"), not 207"
  grep -q '<D:href>/partners.csv</D:href>' "$work/propfind.xml" || fail "PROPFIND does not list partners.csv"
}

one_listing() {
  timed /dev/null "$dz" -f json partner list
}

# Prints "name median seconds, median ratio to the first" for per-round times given as
# "name:t1,t2,..." arguments; the first name is the base of the ratios.
report() {
  python3 - "$@" <<'PY'
import statistics, sys
series = [(a.split(":")[0], [float(t) for t in a.split(":")[1].split(",")]) for a in sys.argv[1:]]
base = series[0][1]
for name, times in series:
    ratio = statistics.median(t / b for t, b in zip(times, base))
    print(f"  {name:<40} {statistics.median(times):8.3f} s  {ratio:6.2f}x")
PY
}

join() { local IFS=,; echo "$*"; }

# 1. Cold PROPFIND Depth 1 against one listing.
start_server "$partners"
printf '%d partners: cold PROPFIND Depth 1 of the root (16 files) against one listing, %d rounds\n' "$partners" "$runs"
cold_propfind && one_listing >/dev/null # warm-up
stop_serve
propfinds=() listings=()
for ((round = 0; round < runs; round++)); do
  if ((round % 2 == 0)); then
    listings+=("$(one_listing)"); cold_propfind
  else
    cold_propfind; listings+=("$(one_listing)")
  fi
  propfinds+=("$propfind_seconds")
  stop_serve
done
report "list -f json > /dev/null:$(join "${listings[@]}")" "cold PROPFIND Depth 1:$(join "${propfinds[@]}")"

# 2. PUT of partners.csv with one cell changed against importing the same file with the CLI.
start_server "$put_partners"
# Writes $3 and $4: partners.csv ($1) with the notes cell of its first record set to "$2 put" and to
# "$2 import"; every other byte stays as served. Each side thus changes one cell against the
# server's records whichever goes first, so the PUT always has a change to import.
change_cell() {
  python3 - "$@" <<'PY'
import csv, io, sys
source, mark, put_file, import_file = sys.argv[1:]
lines = open(source, newline="", encoding="utf-8").read().splitlines(keepends=True)
header = next(csv.reader([lines[0]], delimiter=";"))
notes = header.index("notes")
row = next(csv.reader([lines[1]], delimiter=";"))
ending = lines[1][len(lines[1].rstrip("\r\n")):]
for value, target in ((f"{mark} put", put_file), (f"{mark} import", import_file)):
    row[notes] = value
    out = io.StringIO()
    csv.writer(out, delimiter=";", lineterminator=ending).writerow(row)
    with open(target, "w", newline="", encoding="utf-8") as f:
        f.write(lines[0] + out.getvalue() + "".join(lines[2:]))
PY
}
put_once() {
  local seconds status
  seconds=$(timed "$work/status" curl -s -T "$1" -o /dev/null -w '%{http_code}' "$dav/partners.csv")
  status=$(cat "$work/status")
  [[ $status == 2?? ]] || fail "PUT answered $status, not 2xx"
  echo "$seconds"
}
import_once() {
  timed /dev/null "$dz" partner import "$1"
}
# One round: serve afresh, GET partners.csv, then the PUT and the import in the given order.
put_round() {
  start_serve
  local status
  status=$(curl -s -o "$work/served.csv" -w '%{http_code}' "$dav/partners.csv")
  [ "$status" = 200 ] || fail "GET partners.csv answered $status, not 200"
  local rows=$(($(wc -l <"$work/served.csv") - 1))
  [ "$rows" = "$put_partners" ] || fail "partners.csv holds $rows rows, not $put_partners"
  change_cell "$work/served.csv" "bench $1" "$work/put.csv" "$work/import.csv"
  if [ "$2" = put-first ]; then
    put_seconds=$(put_once "$work/put.csv"); import_seconds=$(import_once "$work/import.csv")
  else
    import_seconds=$(import_once "$work/import.csv"); put_seconds=$(put_once "$work/put.csv")
  fi
  stop_serve
  last_written=$([ "$2" = put-first ] && echo "bench $1 import" || echo "bench $1 put")
}
put_round warm-up put-first
printf '%d partners: PUT partners.csv (%d bytes, one cell changed) against partner import of the file, %d rounds\n' \
  "$put_partners" "$(stat -c %s "$work/put.csv")" "$runs"
puts=() imports=()
for ((round = 0; round < runs; round++)); do
  if ((round % 2 == 0)); then put_round "$round" put-first; else put_round "$round" import-first; fi
  puts+=("$put_seconds") imports+=("$import_seconds")
done
# The server must hold the value written last.
"$dz" -f json partner list >"$work/after.json"
python3 - "$work/after.json" "$last_written" <<'PY' || fail "the server does not hold the last written cell"
import json, sys
records = json.load(open(sys.argv[1]))
sys.exit(0 if any(r.get("notes") == sys.argv[2] for r in records) else 1)
PY
report "partner import:$(join "${imports[@]}")" "PUT partners.csv:$(join "${puts[@]}")"

# 3. serve's resident memory over cold PROPFIND cycles.
if ((cycles > 0)); then
  start_server "$partners"
  start_serve
  rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$serve_pid/status"; }
  figures=("$(rss)")
  for ((cycle = 1; cycle <= cycles; cycle++)); do
    ((cycle == 1)) || sleep "$cache_wait"
    status=$(curl -s -X PROPFIND -H 'Depth: 1' -o "$work/propfind.xml" -w '%{http_code}' "$dav/")
    [ "$status" = 207 ] || fail "PROPFIND answered $status, not 207"
    figures+=("$(rss)")
  done
  printf '%d partners: serve VmRSS in MB at start, then after each of %d cold PROPFIND Depth 1 cycles (%s s apart):\n' \
    "$partners" "$cycles" "$cache_wait"
  echo "  ${figures[*]}"
fi

# 4. One-cell saves of partners.xlsx on one running serve.
if ((saves > 0)); then
  start_server "$xlsx_partners"
  start_serve
  rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$serve_pid/status"; }
  status=$(curl -s -o "$work/served.xlsx" -w '%{http_code}' "$dav/partners.xlsx")
  [ "$status" = 200 ] || fail "GET partners.xlsx answered $status, not 200"
  start_rss=$(rss)
  save_times=() save_rss=()
  for ((save = 1; save <= saves; save++)); do
    # The served workbook with the first partner's last name set to "Muster1 v<save>": one cell
    # changed against the save before, every other part as served.
    python3 - "$work/served.xlsx" "$work/save.xlsx" "Muster1 v$save" <<'PY' || fail "cannot edit the workbook"
import sys, zipfile
source, target, value = sys.argv[1:]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            if data.count(b">Muster1<") != 1:
                sys.exit("the sheet does not hold the cell Muster1 once")
            data = data.replace(b">Muster1<", b">" + value.encode() + b"<")
        zout.writestr(item, data)
PY
    save_times+=("$(timed "$work/status" curl -s -T "$work/save.xlsx" -o /dev/null -w '%{http_code}' "$dav/partners.xlsx")")
    status=$(cat "$work/status")
    [[ $status == 2?? ]] || fail "save $save of partners.xlsx answered $status, not 2xx"
    save_rss+=("$(rss)")
  done
  "$dz" -f json partner list >"$work/after.json"
  python3 - "$work/after.json" "Muster1 v$saves" <<'PY' || fail "the server does not hold the last saved cell"
import json, sys
records = json.load(open(sys.argv[1]))
sys.exit(0 if sum(r.get("lastName") == sys.argv[2] for r in records) == 1 else 1)
PY
  printf '%d partners: %d one-cell saves of partners.xlsx (%d bytes) on one serve; the last against the first:\n' \
    "$xlsx_partners" "$saves" "$(stat -c %s "$work/save.xlsx")"
  python3 - "$saves" "${save_times[0]}" "${save_times[-1]}" <<'PY'
import sys
count, first, last = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print(f"  save 1: {first:.3f} s, save {count}: {last:.3f} s, {last / first:.2f}x")
PY
  echo "  serve VmRSS in MB before the saves: $start_rss; after each save: ${save_rss[*]}"
fi

# 5. A GET of a saved file past its cache time against a GET of the generated file.
if ((saved_gets > 0)); then
  start_server "$put_partners"
  # Times a GET of partners.csv into get_seconds; fails unless it gives the bytes of $1.
  timed_get() {
    get_seconds=$(timed "$work/got.csv" curl -s "$dav/partners.csv")
    cmp -s "$work/got.csv" "$1" || fail "GET partners.csv did not give the bytes of $1"
  }
  saved_times=() generated_times=()
  for ((round = 0; round < saved_gets; round++)); do
    # Both GETs ask a serve that runs already, once the file's cache time has passed.
    start_serve
    status=$(curl -s -o "$work/served.csv" -w '%{http_code}' "$dav/partners.csv")
    [ "$status" = 200 ] || fail "GET partners.csv answered $status, not 200"
    sleep "$cache_wait"
    timed_get "$work/served.csv"
    generated_times+=("$get_seconds")
    # The records as they are, with the line ends a Windows program writes.
    sed 's/$/\r/' "$work/served.csv" >"$work/saved.csv"
    status=$(curl -s -T "$work/saved.csv" -o /dev/null -w '%{http_code}' "$dav/partners.csv")
    [[ $status == 2?? ]] || fail "PUT of partners.csv answered $status, not 2xx"
    sleep "$cache_wait"
    timed_get "$work/saved.csv"
    saved_times+=("$get_seconds")
  done
  stop_serve
  printf '%d partners: GET partners.csv saved by a client, past the cache time, against a GET of the generated file, %d rounds\n' \
    "$put_partners" "$saved_gets"
  report "GET generated:$(join "${generated_times[@]}")" "GET saved, past the cache:$(join "${saved_times[@]}")"
fi

# The new rows of parts 6 and 8: "Anna;NeuAnna<n>;Berlin", n from 1 to $new_rows.
python3 - "$work/new_rows.csv" "$new_rows" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w", newline="", encoding="utf-8") as f:
    f.write("firstName;lastName;city\n")
    for n in range(1, count + 1):
        f.write(f"Anna;NeuAnna{n};Berlin\n")
PY
# Checks that the platform server holds the seeded partners and, once each, the partners whose last
# names are $2<n> for n from 1 to $3, the $4th of them named $5 instead (none when $4 is 0); $1 names
# the step checked.
check_added() {
  "$dz" -f json partner list >"$work/after.json"
  python3 - "$work/after.json" "$claim_partners" "$@" <<'PY' || fail "$1 left other partners than the seeded ones and each new one once"
import json, sys
records = json.load(open(sys.argv[1]))
partners, step, prefix, rows, edited, renamed = int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
wanted = sorted(renamed if n == edited else f"{prefix}{n}" for n in range(1, rows + 1))
names = sorted(r.get("lastName", "") for r in records if r.get("lastName", "") in set(wanted) or r.get("lastName", "").startswith(prefix))
if len(records) != partners + rows or names != wanted:
    sys.exit(f"{step}: {len(records)} partners, {len(names)} new ones among them")
PY
}
# Reads serve's peak resident memory (VmHWM, MB) into peak_mb.
serve_peak() { peak_mb=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$serve_pid/status"); }

# 6. New rows without ID saved through serve against importing them, over partners that share
# their first name. Each side starts from a platform server freshly seeded with the same partners.
if ((new_row_saves > 0)); then
  check_new_rows() { check_added "$1" NeuAnna "$new_rows" 0 -; }
  put_new_rows() {
    start_server "$claim_partners"
    start_serve
    put_seconds=$(put_once "$work/new_rows.csv")
    stop_serve
    check_new_rows "the PUT"
  }
  import_new_rows() {
    start_server "$claim_partners"
    import_seconds=$(import_once "$work/new_rows.csv")
    check_new_rows "the import"
  }
  printf '%d partners named Anna: PUT partners.csv of %d new rows (Anna;NeuAnna<n>;Berlin) against partner import of the file, %d rounds (goal: within 1.5x)\n' \
    "$claim_partners" "$new_rows" "$new_row_saves"
  puts=() imports=()
  for ((round = 0; round < new_row_saves; round++)); do
    if ((round % 2 == 0)); then put_new_rows; import_new_rows; else import_new_rows; put_new_rows; fi
    puts+=("$put_seconds") imports+=("$import_seconds")
  done
  report "partner import:$(join "${imports[@]}")" "PUT of the new rows:$(join "${puts[@]}")"
fi

# 7. New JSON records each with its own set of members against the same records with one set, each
# side a PUT of partners.json to a fresh serve over a platform server freshly seeded with the same
# partners.
if ((key_set_saves > 0)); then
  python3 - "$work/key_sets.json" "$work/one_set.json" "$key_set_records" <<'PY'
import json, sys
many, one, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
# Ten members filled by the bits of the record's number, so that 1,024 records carry 1,024 sets.
optional = ["email", "phone", "salutation", "middleName", "street", "zip", "country", "bankName", "holder",
            "generalManager"]
def value(member, n):
    return {"email": f"neu{n}@example.com", "phone": f"+49 30 9{n}", "salutation": "Frau", "middleName": "Maria",
            "street": f"Neuweg {n}", "zip": "10115", "country": "DE", "bankName": "Testbank", "holder": "Anna Neu",
            "generalManager": "Max Mustermann"}[member]
dropped, kept = [], []
for n in range(1, count + 1):
    record = {"firstName": "Anna", "lastName": f"NeuJson{n}", "city": "Berlin"}
    full = dict(record)
    for bit, member in enumerate(optional):
        filled = (n >> bit) & 1
        if filled:
            record[member] = value(member, n)
        full[member] = value(member, n) if filled else ""
    dropped.append(record)
    kept.append(full)
json.dump(dropped, open(many, "w"), ensure_ascii=False)
json.dump(kept, open(one, "w"), ensure_ascii=False)
PY
  # PUTs $1 to a fresh serve over freshly seeded partners: its time into put_seconds, serve's peak
  # memory into peak_mb.
  put_json() {
    start_server "$claim_partners"
    start_serve
    local status
    put_seconds=$(timed "$work/status" curl -s -T "$1" -o /dev/null -w '%{http_code}' "$dav/partners.json")
    status=$(cat "$work/status")
    [[ $status == 2?? ]] || fail "PUT of partners.json answered $status, not 2xx"
    serve_peak
    stop_serve
    check_added "the PUT of $(basename "$1")" NeuJson "$key_set_records" 0 -
  }
  printf '%d partners: PUT partners.json of %d new records, each without its empty members (%d sets of members), against the same with every member (one set), %d rounds (goal: within 1.5x, peak memory too)\n' \
    "$claim_partners" "$key_set_records" "$key_set_records" "$key_set_saves"
  one_times=() many_times=() one_peaks=() many_peaks=()
  for ((round = 0; round < key_set_saves; round++)); do
    if ((round % 2 == 0)); then
      put_json "$work/one_set.json"; one_times+=("$put_seconds") one_peaks+=("$peak_mb")
      put_json "$work/key_sets.json"; many_times+=("$put_seconds") many_peaks+=("$peak_mb")
    else
      put_json "$work/key_sets.json"; many_times+=("$put_seconds") many_peaks+=("$peak_mb")
      put_json "$work/one_set.json"; one_times+=("$put_seconds") one_peaks+=("$peak_mb")
    fi
  done
  report "PUT, one set of members:$(join "${one_times[@]}")" "PUT, a set of members each:$(join "${many_times[@]}")"
  echo "  serve VmHWM in MB, one set: ${one_peaks[*]}; a set each: ${many_peaks[*]}"
fi

# $1 rounds, each on $2 freshly seeded partners, of a PUT of partners.csv $3 and then of $4 on one
# serve, each round checked then by the command "${@:5}"; the times go into firsts and seconds.
save_twice() {
  local rounds=$1 seeded=$2 first=$3 second=$4 round
  shift 4
  firsts=() seconds=()
  for ((round = 0; round < rounds; round++)); do
    start_server "$seeded"
    start_serve
    firsts+=("$(put_once "$first")")
    seconds+=("$(put_once "$second")")
    stop_serve
    "$@"
  done
}

# 8. The new rows saved and the same copy saved again with one row edited, on one serve, so that the
# second save pairs its rows with those of the first; each round on freshly seeded partners.
if ((resaves > 0)); then
  edited_row=$((new_rows / 2))
  sed "s/;NeuAnna$edited_row;/;NeuAnna${edited_row}x;/" "$work/new_rows.csv" >"$work/new_rows_edited.csv"
  cmp -s "$work/new_rows.csv" "$work/new_rows_edited.csv" && fail "the edited copy of the new rows is not edited"
  printf '%d partners: PUT partners.csv of %d new rows, then the same copy with one row edited, on one serve, %d rounds (goal: the second within 1.5x of the first)\n' \
    "$claim_partners" "$new_rows" "$resaves"
  save_twice "$resaves" "$claim_partners" "$work/new_rows.csv" "$work/new_rows_edited.csv" \
    check_added "the second save" NeuAnna "$new_rows" "$edited_row" "NeuAnna${edited_row}x"
  report "first save:$(join "${firsts[@]}")" "second save, one row edited:$(join "${seconds[@]}")"
fi

# 9. New rows that share their zip and city saved, then the same copy with the name and the street
# edited in every row, on one serve, so that the second save pairs rows that are each as close to
# every row of the first save; each round on freshly seeded partners.
if ((tied_resaves > 0)); then
  python3 - "$work/tied_rows.csv" "$work/tied_rows_edited.csv" "$tied_rows" <<'PY'
import sys
first, edited, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for path, name, street in ((first, "Neu{} GmbG", "Weg {}"), (edited, "Neu{} GmbH", "Gasse {}")):
    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write("companyName;street;zip;city\n")
        for n in range(1, count + 1):
            f.write(f"{name.format(n)};{street.format(n)};04109;Leipzig\n")
PY
  printf '%d partners: PUT partners.csv of %d new rows in one zip and city, then the same copy with name and street edited in every row, on one serve, %d rounds (goal: the second within 1.5x of the first)\n' \
    "$tied_partners" "$tied_rows" "$tied_resaves"
  # Checks that the platform server holds the seeded partners and, once each, the edited rows.
  check_tied() {
    "$dz" -f json partner list >"$work/after.json"
    python3 - "$work/after.json" "$tied_partners" "$tied_rows" <<'PY' || fail "the second save left other partners than the seeded ones and each edited row once"
import json, sys
records, partners, rows = json.load(open(sys.argv[1])), int(sys.argv[2]), int(sys.argv[3])
names = sorted(r.get("companyName", "") for r in records if r.get("city") == "Leipzig")
wanted = sorted(f"Neu{n} GmbH" for n in range(1, rows + 1))
if len(records) != partners + rows or names != wanted:
    sys.exit(f"the second save: {len(records)} partners, {len(names)} in Leipzig")
PY
  }
  save_twice "$tied_resaves" "$tied_partners" "$work/tied_rows.csv" "$work/tied_rows_edited.csv" check_tied
  report "first save:$(join "${firsts[@]}")" "second save, every row edited:$(join "${seconds[@]}")"
fi

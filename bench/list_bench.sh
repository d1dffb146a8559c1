#!/usr/bin/env bash
# Lists 100,000 partners from the test platform server into -f json, -f csv and the console form,
# side by side with curl fetching the same answer to /dev/null in the same run (the floor), and
# reports the time ratios, the peak memory against the answer's size, the -f xlsx export time, and
# the start-up of `davezuz --help` against `curl --version`.
# Usage: bench/list_bench.sh [build dir] [records]   (needs hyperfine and GNU time)
set -euo pipefail
build=${1:-build}
records=${2:-100000}
dz=$build/src/davezuz
platform=$build/tests/platform/dz_platform
runs=${RUNS:-5}

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work XDG_CONFIG_HOME=$work/.config
"$platform" --port 0 --seed "api/partner=$records" >"$work/url" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/url" ] && break; sleep 0.05; done
url=$(head -1 "$work/url")
"$dz" --url "$url" register demo-token >/dev/null
"$dz" login >/dev/null
token=$("$dz" bearer)
curl_list=(curl -s -o /dev/null -H "Authorization: Bearer $token" -H "Accept: application/json" "$url/api/partner/list")
answer_bytes=$(curl -s -H "Authorization: Bearer $token" "$url/api/partner/list" | wc -c)

# Mean seconds of a command by hyperfine.
mean() { hyperfine -N -w 1 -r "$runs" --export-json "$work/h.json" "$1" >/dev/null 2>&1
         python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/h.json"; }
# Peak resident memory in MB of a command.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1/1024}'; }

printf 'answer: %d records, %.1f MB\n' "$records" "$(echo "$answer_bytes / 1000000" | bc -l)"
floor=$(mean "${curl_list[*]}")
printf '%-26s %8.3f s   1.00x  (floor)\n' "curl > /dev/null" "$floor"
for form in json csv human; do
  cmd="$dz -f $form partner list"
  t=$(mean "sh -c '$cmd >/dev/null'")
  m=$(peak sh -c "$cmd")
  printf '%-26s %8.3f s  %5.2fx  peak %7.1f MB = %4.1fx answer\n' "list -f $form" "$t" "$(echo "$t / $floor" | bc -l)" \
    "$m" "$(echo "$m * 1000000 / 1048576 * 1048576 / $answer_bytes" | bc -l)"
done
t=$(mean "$dz -f xlsx partner export $work/out.xlsx")
m=$(peak "$dz" -f xlsx partner export "$work/out.xlsx")
printf '%-26s %8.3f s  %5.2fx  peak %7.1f MB\n' "export -f xlsx" "$t" "$(echo "$t / $floor" | bc -l)" "$m"

# Start-up: the program's help against curl's version text.
hyperfine -N -w 5 -r 200 --export-json "$work/s.json" "curl --version" "$dz --help" >/dev/null 2>&1
python3 - "$work/s.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"start-up: curl --version {r[0]['mean']*1e3:.2f} ms, davezuz --help {r[1]['mean']*1e3:.2f} ms, ratio {r[1]['mean']/r[0]['mean']:.2f}x")
PY

#!/usr/bin/env bash
# Lists partners from the test platform server in the program's output forms, round after round
# alternating with curl fetching the same answer with the same headers to /dev/null (the floor),
# and `-f csv` also against a python script that fetches, loads and writes the same CSV columns
# (bench/partners_csv.py). Prints median times, median ratios and peak memory per count of
# records, then the -f xlsx export and the start-up of `davezuz --help` against `curl --version`.
# Usage: bench/list_bench.sh [build dir] [record count]...   (default: build, 100000 1000000)
# RUNS sets the rounds (default 5). Needs curl, python3, hyperfine; the build needs the test
# platform server (tests on) and a Release configuration for figures worth comparing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
dz=$(realpath "$build/src/davezuz")
platform=$build/tests/platform/dz_platform
runs=${RUNS:-5}

work=$(mktemp -d)
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT

as_json() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1:]))' "$@"; }
fail() { echo "list_bench: $*" >&2; exit 1; }

for records in "${counts[@]}"; do
  rm -rf "$work/home" && mkdir -p "$work/home"
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
  "$platform" --port 0 --seed "api/partner=$records" >"$work/url" &
  server_pid=$!
  for _ in $(seq 600); do [ -s "$work/url" ] && break; sleep 0.05; done
  url=$(head -1 "$work/url")
  "$dz" --url "$url" register demo-token >/dev/null
  "$dz" login >/dev/null
  token=$("$dz" bearer)
  list_url=$url/api/partner/list

  # curl reads its headers from a file, each header one argument, exactly as the program sends them.
  printf 'header = "Authorization: Bearer %s"\nheader = "Accept: application/json"\n' "$token" >"$work/curl.cfg"
  status=$(curl -s -K "$work/curl.cfg" -o "$work/answer.json" -w '%{http_code}' "$list_url")
  [ "$status" = 200 ] || fail "curl fetched status $status, not 200"
  answer_bytes=$(stat -c %s "$work/answer.json")
  got=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$work/answer.json")
  [ "$got" = "$records" ] || fail "the answer holds $got records, not $records"
  # The floor must fetch the same bytes: its status and byte count are checked, not assumed.
  floor_check=$(curl -s -K "$work/curl.cfg" -o /dev/null -w '%{http_code} %{size_download}' "$list_url")
  [ "$floor_check" = "200 $answer_bytes" ] || fail "the curl floor fetched '$floor_check', not '200 $answer_bytes'"

  # The python script must write what the program writes: same header, same number of lines.
  "$dz" -f csv partner list >"$work/dz.csv"
  DZ_TOKEN=$token python3 "$here/partners_csv.py" "$list_url" >"$work/py.csv"
  [ "$(head -1 "$work/dz.csv")" = "$(head -1 "$work/py.csv")" ] || fail "the python script writes other columns"
  [ "$(wc -l <"$work/dz.csv")" = "$(wc -l <"$work/py.csv")" ] || fail "the python script writes another number of lines"
  if cmp -s "$work/dz.csv" "$work/py.csv"; then same="identical bytes"; else same="same columns and lines, bytes differ"; fi

  printf '%d partners, answer %.1f MB\n' "$records" "$(echo "$answer_bytes / 1000000" | bc -l)"
  export DZ_TOKEN=$token
  curl_cmd=$(as_json curl -s -K "$work/curl.cfg" -o /dev/null "$list_url")
  forms=()
  for form in list csv json yaml wide; do forms+=("list -f $form" "$(as_json "$dz" -f "$form" partner list)"); done
  python3 "$here/alternate_runs.py" "$runs" --bytes "$answer_bytes" "curl > /dev/null" "$curl_cmd" "${forms[@]}"
  echo " -f csv against the python script ($same, $(stat -c %s "$work/py.csv") bytes):"
  python3 "$here/alternate_runs.py" "$runs" --bytes "$answer_bytes" "python json+csv" \
    "$(as_json python3 "$here/partners_csv.py" "$list_url")" "list -f csv" "$(as_json "$dz" -f csv partner list)"
  echo " -f xlsx export:"
  python3 "$here/alternate_runs.py" "$runs" "curl > /dev/null" "$curl_cmd" \
    "export -f xlsx" "$(as_json "$dz" -f xlsx partner export "$work/out.xlsx")"
  stop_server
done

# Start-up: the program's help against curl's version text.
hyperfine -N -w 5 -r 200 --export-json "$work/s.json" "curl --version" "$dz --help" >/dev/null 2>&1
python3 - "$work/s.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"start-up: curl --version {r[0]['mean']*1e3:.2f} ms, davezuz --help {r[1]['mean']*1e3:.2f} ms, ratio {r[1]['mean']/r[0]['mean']:.2f}x")
PY

#!/bin/sh
# The updater in the real window (in a virtual display):
# 1. "Check for updates…" asks a loopback feed server once, with the channel,
#    the platform and the user agent, and finds nothing it trusts;
# 2. a swap that failed after the last run is reported at start, "Show in
#    folder" hands the new copy's folder to the opener, and the next start
#    says nothing.
# Arguments: the program, the feed signer, the source folder and the output folder.
set -eu
VELMORA=$1
SIGN=$2
SRC=$3
OUT=$4
SCRIPTS=$SRC/tests/app/workflows
rm -rf "$OUT"
mkdir -p "$OUT"
SERVER=

fail() {
  echo "FAILED: $*" >&2
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
  exit 1
}

# wait_for TRIES FLAG FILE MESSAGE: checks `test FLAG FILE` every tenth of a
# second, failing with MESSAGE after TRIES checks.
wait_for() {
  n=0
  while ! test "$2" "$3"; do
    n=$((n + 1))
    [ "$n" -gt "$1" ] && fail "$4"
    sleep 0.1
  done
}

# run NAME DATA [VAR=value…]: the window with a workflow script and a data folder.
run() {
  name=$1 data=$2
  shift 2
  env -u VELMORA_UPDATE_SERVER -u VELMORA_UPDATE_CHANNEL VELMORA_DATA_DIR="$data" \
    VELMORA_WORKFLOW="$SCRIPTS/$name.txt" VELMORA_WORKFLOW_LOG="$OUT/$name.log" VELMORA_WORKFLOW_OUT="$OUT" \
    "$@" "$VELMORA" 2>"$OUT/$name.err" || fail "$name: $(cat "$OUT/$name.log" "$OUT/$name.err" 2>/dev/null)"
}

# 1. The check through the menu; automatic checks are off, so the menu's is the only request.
mkdir -p "$OUT/check-data"
echo '{"setup_done": true, "check_updates": false}' >"$OUT/check-data/library.json"
"$SIGN" "$OUT/feed.json" || fail "the feed could not be signed"
python3 "$SRC/tests/app/update_server.py" "$OUT/feed.json" "$OUT/port" "$OUT/requests.txt" &
SERVER=$!
wait_for 100 -s "$OUT/port" "the feed server did not start"
run update-check "$OUT/check-data" VELMORA_UPDATE_SERVER="http://127.0.0.1:$(cat "$OUT/port")"
kill "$SERVER" 2>/dev/null || true
SERVER=
[ "$(wc -l <"$OUT/requests.txt")" -eq 1 ] || fail "the server saw: $(cat "$OUT/requests.txt")"
IFS='	' read -r path agent <"$OUT/requests.txt"
[ "$path" = "/v1/updates?channel=stable&platform=linux-$(uname -m)" ] || fail "the feed was asked at $path"
case $agent in
  "Velmora/0.2.0 (Linux $(uname -r))" | "Velmora/0.2.0 (Linux)") ;;
  *) fail "the user agent was $agent" ;;
esac

# 2. A failed swap found at start, with automatic checks on and no server.
DATA=$OUT/failed-data
VERSION=$DATA/Updates/0.3.0
mkdir -p "$VERSION/unpacked/Velmora/bin" "$OUT/bin"
echo '{"setup_done": true}' >"$DATA/library.json"
printf 'mv: cannot move\nfailed\n' >"$VERSION/install.log"
printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" >"%s/opened.txt"\n' "$OUT" >"$OUT/bin/xdg-open"
chmod +x "$OUT/bin/xdg-open"
run update-failed-start "$DATA" PATH="$OUT/bin:$PATH"
wait_for 50 -e "$OUT/opened.txt" '"Show in folder" started no opener'
[ "$(cat "$OUT/opened.txt")" = "$(printf '1\n%s' "$VERSION/unpacked")" ] || fail "the opener was given: $(cat "$OUT/opened.txt")"
[ ! -e "$VERSION/install.log" ] || fail "the log was kept"
[ -d "$VERSION/unpacked/Velmora" ] || fail "the new copy was removed"
run update-quiet "$DATA"
echo "the updater's window runs passed"

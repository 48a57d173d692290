#!/bin/sh
# Real key presses from outside the program (xdotool, in a virtual display) on
# an opened document: select all, duplicate, save, undo, nudges, copy to the X
# clipboard, and an edit left alone until its recovery copy is written, then
# killed outright and brought back through "Restore" by a second window.
# Arguments: the program and the output folder.
set -eu
VELMORA=$1
OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT/data" "$OUT/samples"
"$VELMORA" fixtures "$OUT/samples" >/dev/null
echo '{"setup_done": true}' >"$OUT/data/library.json"
DOC=$OUT/design.vlm
cp "$OUT/samples/routed-logo.vlm" "$DOC"

fail() {
  echo "FAILED: $*" >&2
  [ -n "${PID:-}" ] && kill -9 "$PID" 2>/dev/null
  exit 1
}

# Object count, revision, and each object's first x coordinate of the document.
facts() {
  python3 - "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))["design"]
def first_x(v):
    if isinstance(v, dict):
        if "x" in v and isinstance(v["x"], (int, float)):
            return v["x"]
        vs = v.values()
    elif isinstance(v, list):
        vs = v
    else:
        return None
    for c in vs:
        x = first_x(c)
        if x is not None:
            return x
    return None
print(len(d["objects"]), d["info"]["revision"], " ".join("%.6f" % first_x(o["shape"]) for o in d["objects"]))
PY
}

# Every object moved by the same step between two fact lines.
moved_by() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
a, b, step = sys.argv[1].split()[2:], sys.argv[2].split()[2:], float(sys.argv[3])
ok = len(a) == len(b) and all(abs(float(y) - float(x) - step) < 1e-4 for x, y in zip(a, b))
sys.exit(0 if ok else 1)
PY
}

stamp() { stat -c %Y.%s "$DOC" 2>/dev/null || echo none; }

# Presses keys, then waits (at most 10 s) for the document to be written again.
keys_then_save() {
  before=$(stamp)
  # Whole-second timestamps: a save in the same second as the last is not seen.
  sleep 1.1
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
  xdotool key --clearmodifiers ctrl+s
  i=0
  while [ "$(stamp)" = "$before" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the document was not saved after: $*"
    sleep 0.1
  done
  sleep 0.5
}

VELMORA_DATA_DIR="$OUT/data" VELMORA_WINDOW=1400x900 "$VELMORA" "$DOC" 2>"$OUT/window.err" &
PID=$!
WIN=$(timeout 30 xdotool search --sync --name Velmora | head -n 1) || fail "no window appeared"
# Keys go to the window under the pointer (no window manager here).
xdotool mousemove --window "$WIN" 700 450
# The document is open once the session file names it.
i=0
until grep -q design.vlm "$OUT/data/session.json" 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 300 ] && fail "the document did not open"
  sleep 0.1
done
sleep 1

start=$(facts "$DOC")
n=$(echo "$start" | cut -d' ' -f1)
rev=$(echo "$start" | cut -d' ' -f2)

keys_then_save ctrl+a ctrl+d
now=$(facts "$DOC")
[ "$(echo "$now" | cut -d' ' -f1)" = $((n * 2)) ] || fail "after Ctrl+A, Ctrl+D, Ctrl+S: $(echo "$now" | cut -d' ' -f1) objects, not $((n * 2))"
[ "$(echo "$now" | cut -d' ' -f2)" = $((rev + 1)) ] || fail "the saved revision is $(echo "$now" | cut -d' ' -f2), not $((rev + 1))"

keys_then_save ctrl+z
now=$(facts "$DOC")
[ "$(echo "$now" | cut -d' ' -f1)" = "$n" ] || fail "after Ctrl+Z, Ctrl+S: $(echo "$now" | cut -d' ' -f1) objects, not $n"

keys_then_save ctrl+a Right
moved=$(facts "$DOC")
moved_by "$now" "$moved" 0.1 || fail "Right did not move every object 0.1 mm"
keys_then_save shift+Right
shifted=$(facts "$DOC")
moved_by "$moved" "$shifted" 1.0 || fail "Shift+Right did not move every object 1 mm"

xdotool key --clearmodifiers ctrl+c
sleep 1
clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
case "$clip" in
  "Velmora objects: "*) ;;
  *) fail "the X clipboard holds \"$clip\"" ;;
esac

# An edit left alone: its recovery copy is written after 30 s; then a kill.
xdotool key --clearmodifiers ctrl+d
sleep 35
ls "$OUT/data/Recovery/"*.vlm >/dev/null 2>&1 || fail "no recovery copy after 35 s"
kill -9 "$PID"
wait "$PID" 2>/dev/null || true
PID=

cat >"$OUT/restore.txt" <<WF
# The killed window's edit comes back.
wait "Restore unsaved work?"
click Restore
wait-gone "Restore unsaved work?"
expect unsaved
expect objects $((n * 2))
screenshot $OUT/restored.png
WF
VELMORA_DATA_DIR="$OUT/data" VELMORA_WORKFLOW="$OUT/restore.txt" VELMORA_WORKFLOW_LOG="$OUT/restore.log" \
  VELMORA_WORKFLOW_OUT="$OUT" "$VELMORA" || fail "restoring: $(cat "$OUT/restore.log")"
echo "keys from outside: passed"

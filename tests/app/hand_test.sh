#!/bin/sh
# The window under a real hand (xdotool in a virtual display, every press held
# 300 ms) at its smallest size, 980 x 640: an object clicked and nudged by three
# arrows then "F"; a sequence row clicked, a thread swatch of the properties
# panel clicked, then one Escape; row 4 dragged above row 2; the export dialog
# of a one-colour design with a failing check, and its "Export DST..." clicked.
# A workflow script of holds watches: real input passes during its holds, and
# it checks what the hand did after each. Then a second window with unsaved
# work is asked to close, as a window manager asks, and must show its question.
# The points clicked are those of this layout at that size.
# Arguments: the program and the output folder.
set -eu
VELMORA=$1
OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT/data" "$OUT/samples"
"$VELMORA" fixtures "$OUT/samples" >/dev/null
echo '{"setup_done": true}' >"$OUT/data/library.json"
DOC=$OUT/hand.vlm

fail() {
  echo "FAILED: $*" >&2
  [ -n "${PID:-}" ] && kill -9 "$PID" 2>/dev/null
  exit 1
}

# The first four objects of a sample in one colour; the fourth moved 60 mm
# right, past the hoop's edge, so one check fails.
python3 - "$OUT/samples/fills-with-holes.vlm" "$DOC" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
objects = d["design"]["objects"][:4]
def shift(v):
    if isinstance(v, dict):
        for k in v:
            if k == "x" and isinstance(v[k], (int, float)):
                v[k] += 60
            else:
                shift(v[k])
    elif isinstance(v, list):
        for c in v:
            shift(c)
for o in objects:
    o["color"] = 0
shift(objects[3]["shape"])
d["design"]["objects"] = objects
json.dump(d, open(sys.argv[2], "w"))
PY

# Object names of a document, in sewing order.
names() {
  python3 -c 'import json, sys; print(",".join(o["name"] for o in json.load(open(sys.argv[1]))["design"]["objects"]))' "$1"
}

# What a window manager does and sees: "close WIN" asks the window to close
# (WM_DELETE_WINDOW); "brightness WIN" prints the mean grey of its pixels.
x11() {
  python3 - "$@" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", Message), ("pad", ctypes.c_long * 24)]
class Image(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("width", "height", "xoffset", "format")] + [("data", ctypes.c_void_p)] + \
               [(n, ctypes.c_int) for n in ("byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth",
                                            "bytes_per_line", "bits_per_pixel")]
x.XGetImage.restype = ctypes.POINTER(Image)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
CLIENT_MESSAGE, Z_PIXMAP, ALL_PLANES = 33, 2, 0xFFFFFFFF
WIDTH, HEIGHT = 980, 640
d = x.XOpenDisplay(None)
what, window = sys.argv[1], int(sys.argv[2])
if what == "close":
    e = Event()
    e.message.type = CLIENT_MESSAGE
    e.message.window = window
    e.message.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.message.format = 32
    e.message.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
    x.XFlush(d)
else:
    im = x.XGetImage(d, window, 0, 0, WIDTH, HEIGHT, ALL_PLANES, Z_PIXMAP).contents
    rows = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    step = im.bits_per_pixel // 8  # blue, green, red and an unused byte
    total = 0
    for y in range(im.height):
        row = rows[y * im.bytes_per_line:y * im.bytes_per_line + im.width * step]
        total += sum(row[0::step]) + sum(row[1::step]) + sum(row[2::step])
    print(total / (3 * 255 * im.width * im.height))
PY
}

WIN=
# A press of the pointer at a point, held like a hand's.
press_at() {
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
}
# Keys, each held like a hand's.
keys() {
  for k in "$@"; do
    xdotool keydown "$k"
    sleep 0.3
    xdotool keyup "$k"
    sleep 0.2
  done
}
# Waits (at most 30 s) for the script to reach a screenshot.
reached() {
  i=0
  until [ -s "$OUT/$1.png" ]; do
    i=$((i + 1))
    [ $i -gt 300 ] && fail "the script never reached $1: $(cat "$OUT/hand.log" 2>/dev/null)"
    sleep 0.1
  done
  sleep 0.5
}

cat >"$OUT/hand.txt" <<WF
wait "Design canvas"
screenshot $OUT/ready.png
hold 10
expect tool Fill
screenshot $OUT/swatch.png
hold 8
expect selected 0
screenshot $OUT/rows.png
hold 8
expect saved
answer $OUT/hand.dst
screenshot $OUT/export.png
hold 10
expect file $OUT/hand.dst
WF

VELMORA_DATA_DIR="$OUT/data" VELMORA_WINDOW=980x640 VELMORA_WORKFLOW="$OUT/hand.txt" \
  VELMORA_WORKFLOW_LOG="$OUT/hand.log" VELMORA_WORKFLOW_OUT="$OUT" "$VELMORA" "$DOC" 2>"$OUT/hand.err" &
PID=$!
WIN=$(timeout 30 xdotool search --sync --name Velmora | head -n 1) || fail "no window appeared"

# Select the ring at the top left, nudge it, change the tool.
reached ready
press_at 412 278
keys Right Right Right f
# Back to Select with nothing selected; the first row, the thread swatch, one Escape.
reached swatch
keys Escape v
press_at 150 281
press_at 754 337
keys Escape
# Row 4 above row 2, by a held press moved in steps, then a save.
reached rows
xdotool mousemove --window "$WIN" 150 383
sleep 0.2
xdotool mousedown 1
sleep 0.3
for y in 375 365 355 345 335 325 315 307; do
  xdotool mousemove --window "$WIN" 150 $y
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.5
xdotool key --clearmodifiers ctrl+s
# The export dialog and its primary button.
reached export
xdotool key --clearmodifiers ctrl+e
sleep 1.5
press_at 851 587
wait "$PID" || fail "the watching script failed: $(cat "$OUT/hand.log")"
PID=
[ "$(names "$DOC")" = "Tatami fill 1,Stipple 4,Tatami fill 2,Satin fill 3" ] ||
  fail "saved order: $(names "$DOC")"
python3 - "$OUT/samples/fills-with-holes.vlm" "$DOC" <<'PY' || fail "the three nudges did not move the ring 0.3 mm or more"
import json, sys
def first_x(v):
    if isinstance(v, dict):
        if isinstance(v.get("x"), (int, float)):
            return v["x"]
        v = list(v.values())
    if isinstance(v, list):
        for c in v:
            x = first_x(c)
            if x is not None:
                return x
    return None
a = json.load(open(sys.argv[1]))["design"]["objects"][0]["shape"]
b = json.load(open(sys.argv[2]))["design"]["objects"][0]["shape"]
# Each press nudges 0.1 mm; a key held on a busy machine may also repeat.
moved = (first_x(b) - first_x(a)) / 0.1
sys.exit(0 if moved > 3 - 1e-6 and abs(moved - round(moved)) < 1e-6 else 1)
PY

# Closing as a window manager asks (WM_DELETE_WINDOW) with unsaved work: the
# question is drawn though no other input comes.
VELMORA_DATA_DIR="$OUT/data" VELMORA_WINDOW=980x640 "$VELMORA" "$DOC" 2>"$OUT/close.err" &
PID=$!
WIN=$(timeout 30 xdotool search --sync --name Velmora | head -n 1) || fail "no second window appeared"
sleep 2
xdotool mousemove --window "$WIN" 412 278
keys ctrl+a Right
# The pointer leaves the window, and the loop falls idle.
xdotool mousemove 1500 950
sleep 2.5
before=$(x11 brightness "$WIN")
x11 close "$WIN"
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the window closed with unsaved work"
# The question dims the window behind its card. Its fade takes a few frames,
# and frames of the software renderer come slowly while other tests run: the
# dim is awaited a few seconds more. A loop that never wakes, or that sleeps
# before the fade is done, never dims.
dimmed() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) < float(sys.argv[1]) * 0.85 else 1)' "$before" "$1"; }
for _ in 1 2 3 4 5 6 7 8; do
  after=$(x11 brightness "$WIN")
  dimmed "$after" && break
  sleep 0.5
done
dimmed "$after" || fail "no question on screen after the close (brightness $before, then $after)"
kill -9 "$PID"
wait "$PID" 2>/dev/null || true
PID=
echo "a real hand: passed"

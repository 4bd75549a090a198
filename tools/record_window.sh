#!/usr/bin/env bash
# Plays a kept window recording again as a person does, with xdotool on a
# virtual display, and keeps the new recording when the game ended where the
# plan says (checked on the saved progress it left).
#   tools/record_window.sh [NAME] [DISPLAY_NUMBER]   (default: window_level1 99)
#
# window_level1: a fresh install; the privacy notice accepted; free cash from a
# rewarded ad watched to the end; the Ridgeback selected; level 1 of the first
# mode; the view turned with the mouse to the enemy's head (where a headless
# run of the same steps finds it), the scope zoomed with the right button, the
# shot; the interstitial closed; the reward doubled by a
# second rewarded ad; back to the menu; QUIT, YES.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name=${1:-window_level1}
display=:${2:-99}
bin=${VANTORAX:-build/release/vantorax}
[ -x "$bin" ] || ./run build release >/dev/null
command -v xdotool >/dev/null && command -v Xvfb >/dev/null || {
  echo "record: needs xdotool and Xvfb (apt-get install xdotool xvfb)" >&2
  exit 2
}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-record-window-XXXXXX")
xvfb=
cleanup() {
  [ -n "${game:-}" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 2
fi
export DISPLAY=$display

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

# Mouse pixels that turn the view from where a level starts to a scene object:
# asked of a headless run of the same steps (the console's aim), so a target
# moved in the content is still found. The shell turns 0.11 degrees a pixel
# at a 60-degree view, finer in proportion to a narrower one (InputBridge).
#   aim_pixels STEPS_SCRIPT OBJECT  ->  "DX DY"
aim_pixels() {
  {
    cat "$1"
    printf 'get LookInput.yaw\nget LookInput.pitch\nget LookInput.object.Camera.fieldOfView\n'
    printf 'aim %s\nget LookInput.yaw\nget LookInput.pitch\n' "$2"
  } >"$work/aim.vxs"
  "$bin" --headless --script "$work/aim.vxs" --store "$work/aim.db" 2>/dev/null |
    awk -F' = ' '/^LookInput/ { v[n++] = $2 }
      END { if (n < 5) exit 1; k = 0.11 * v[2] / 60
            printf "%d %d\n", (v[3] - v[0]) / k + 0.5 * ((v[3] > v[0]) ? 1 : -1),
                               (v[4] - v[1]) / k + 0.5 * ((v[4] > v[1]) ? 1 : -1) }'
}

# Turns the captured mouse by DX DY pixels in small moves, as a hand does.
turn() {
  local dx=$1 dy=$2 sx sy
  while [ "$dx" -ne 0 ] || [ "$dy" -ne 0 ]; do
    sx=$((dx > 20 ? 20 : dx < -20 ? -20 : dx))
    sy=$((dy > 20 ? 20 : dy < -20 ? -20 : dy))
    xdotool mousemove_relative -- "$sx" "$sy"
    dx=$((dx - sx))
    dy=$((dy - sy))
    sleep 0.05
  done
}

# Waits for the game to end by itself (the plan quits it); false after `seconds`.
wait_game() {
  local seconds=$1
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$game" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

case "$name" in
  window_level1)
    # The same way into level 1 headless, for the aim.
    cat >"$work/steps.vxs" <<'STEPS'
boot
until object.PrivacyAcceptButton.active == true 10
press object.PrivacyAcceptButton
until scene.active == MainMenu 20
run 1
press object.PlayButton
run 0.5
press object.SelectButton
run 0.5
press object.ModeContinueButton
run 0.5
press object.M1LevelStartButton
until scene.active == VantoraxGameplay 20
until object.ObjectiveStartBtn.active == true 10
run 1
press object.ObjectiveStartBtn
run 1
STEPS
    read -r aim_x aim_y < <(aim_pixels "$work/steps.vxs" object.Enemy1_1_Head) || {
      echo "record: cannot find the enemy's head of level 1 headless" >&2
      exit 1
    }
    SDL_AUDIODRIVER=dummy "$bin" --window 1280x720 --store "$work/prefs.db" --record "$work/$name.vxr" \
      >"$work/game.out" 2>/dev/null &
    game=$!
    sleep 4
    click 810 510 10     # ACCEPT; the menu comes after the splash
    click 1200 44 2      # +5000: a rewarded ad
    sleep 4.5
    click 1224 56 2      # closed after its countdown: paid
    click 640 350 3      # PLAY: the gun store
    click 1054 555 2     # SELECT
    click 1105 655 2     # CONTINUE: the first mode
    click 1105 655 9     # START level 1
    click 340 510 3      # START MISSION: the mouse is captured
    turn "$aim_x" "$aim_y"  # onto the enemy's head
    sleep 0.5
    xdotool mousedown 3  # the scope
    sleep 1.2
    xdotool click 1      # the shot
    sleep 3
    xdotool mouseup 3
    sleep 18             # the bullet camera, the completion, the interstitial
    click 1224 56 2      # the interstitial closed
    click 640 390 6.5    # WATCH AD: x2 REWARD
    click 1224 56 2      # closed after its countdown
    click 440 527 8      # MENU
    click 775 460 2      # QUIT
    click 490 510 3      # YES
    expected="expect pref.int.level == 1
expect pref.int.TotalCurrency == 7500"
    ;;
  *)
    echo "record: no plan for $name" >&2
    exit 2
    ;;
esac

if ! wait_game 60; then
  echo "record: the game is still running when the plan is done (a step missed); $name.vxr is left as it was" >&2
  DISPLAY=$display import -window root "$work/last.png" 2>/dev/null && cp "$work/last.png" "${TMPDIR:-/tmp}/record-window-last.png" &&
    echo "record: the screen as the plan left it: ${TMPDIR:-/tmp}/record-window-last.png" >&2
  exit 1
fi
game=
printf 'boot\n%s\n' "$expected" >"$work/check.vxs"
if ! "$bin" --headless --script "$work/check.vxs" --store "$work/prefs.db" >"$work/check.out" 2>/dev/null; then
  echo "record: the game did not end where the plan says; $name.vxr is left as it was:" >&2
  cat "$work/check.out" >&2
  exit 1
fi
"$bin" --headless --replay "$work/$name.vxr" --check >"$work/replay.out" 2>/dev/null || {
  cat "$work/replay.out" >&2
  exit 1
}
mv "$work/$name.vxr" "tests/recordings/$name.vxr"
echo "record: $name: $(tail -n 1 "$work/replay.out")"

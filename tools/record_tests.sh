#!/usr/bin/env bash
# Makes the kept recordings under tests/recordings/ again from their scripts
# (NAME.vxs -> NAME.vxr), each from a fresh install with the default seed. A
# script whose checks fail leaves its recording as it was and the tool fails:
# the recording would no longer show what its name says.
#   tools/record_tests.sh [NAME...]      (default: every script there)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=${VANTORAX:-build/release/vantorax}
[ -x "$bin" ] || ./run build release >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-record-XXXXXX")
trap 'rm -rf "$work"' EXIT

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for s in tests/recordings/*.vxs; do names+=("$(basename "$s" .vxs)"); done
fi
failed=0
for name in "${names[@]}"; do
  script=tests/recordings/$name.vxs
  if [ ! -f "$script" ]; then
    echo "record: no script $script" >&2
    failed=1
    continue
  fi
  if "$bin" --headless --script "$script" --store "$work/$name.db" --record "$work/$name.vxr" \
      >"$work/$name.out" 2>/dev/null &&
    "$bin" --headless --replay "$work/$name.vxr" --check >"$work/$name.check" 2>/dev/null; then
    mv "$work/$name.vxr" "tests/recordings/$name.vxr"
    echo "record: $name: $(tail -n 1 "$work/$name.check")"
  else
    echo "record: $name failed, its recording is left as it was:" >&2
    cat "$work/$name.out" "$work/$name.check" 2>/dev/null | grep -v "^state.hash" >&2 || true
    failed=1
  fi
done
exit $failed

# Sourced by the benchmarks that start the real program: checks that
# $program, $library and the tools are there, gives a scratch folder ($work)
# removed on exit with the program ($pid) and a private Xvfb ($DISPLAY), and
# the helpers below. The caller sets $program and $library (and may add
# files to $needed) before sourcing.
for f in "$program" "$library" ${needed:-}; do
  [ -e "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xpid= pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A display of its own, numbered by the server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
ticks=$(getconf CLK_TCK)

cpu_ticks() { # pid: user + system clock ticks so far
  # The command name may hold spaces: the fields after its ")" are fixed.
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A configured data folder in $work/xdg holding the factory library, so the
# program starts without its first-run overlays.
fresh_data() {
  rm -rf "$work/xdg"
  mkdir -p "$work/xdg/Kel"
  cat >"$work/xdg/Kel/kel_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KEL_CONFIG version="3" hint_number="5">
  <LANGUAGE language="english"/>
</KEL_CONFIG>
XML
  cp "$library" "$work/xdg/Kel/"
}

# Ends $pid by SIGINT, by SIGKILL after 10 s.
stop() {
  kill -INT "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

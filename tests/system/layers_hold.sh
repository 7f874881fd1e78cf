#!/bin/bash
# The layers hold: each probe that includes what its layer may not see fails
# to build with the guard's reason, the one that includes what it may see
# builds, and no source of the model includes a widget, page or the
# application. Usage: layers_hold.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
failed=0

probe() { # probe TARGET (fails|builds) [REASON]
  local out
  out=$(cmake --build "$build" --target "$1" 2>&1)
  local rc=$?
  if [ "$2" = builds ]; then
    [ $rc -eq 0 ] || { echo "FAIL: $1 should build:"; echo "$out" | tail -20; failed=1; }
  elif [ $rc -eq 0 ]; then
    echo "FAIL: $1 built, but its include crosses a layer"; failed=1
  elif ! grep -q "$3" <<<"$out"; then
    echo "FAIL: $1 failed, but not for the layer: wanted \"$3\""; echo "$out" | tail -20; failed=1
  fi
}

probe kel_layer_probe_model_page fails "kel_model lies below src/ui"
probe kel_layer_probe_model_gui_module fails "kel_model links no GUI module"
probe kel_layer_probe_widget_page fails "kel_widgets lies below src/ui"
probe kel_layer_probe_model_engine builds

# Headers that no source of the model happens to include are read here.
crossing=$(grep -rnE '#include *[<"](widgets|ui|application)/|#include *<juce_(graphics|gui_basics|gui_extra|audio_processors|audio_utils|opengl)/' \
  "$source/src/app" "$source/src/engine" "$source/src/input")
if [ -n "$crossing" ]; then
  echo "FAIL: the model includes from a layer above it:"; echo "$crossing"; failed=1
fi
crossing=$(grep -rnE '#include *"(ui|application)/' "$source/src/widgets")
if [ -n "$crossing" ]; then
  echo "FAIL: a widget includes a page or the application:"; echo "$crossing"; failed=1
fi

[ $failed -eq 0 ] && echo "layers hold"
exit $failed

# Sourced by the test and benchmark scripts.

# tw_with_xvfb <command> [args...]: runs the command on a fresh X server of
# its own (Xvfb on a free display, no TCP), with a temporary home and
# runtime folder so that GTK writes nothing outside them.  The server is
# stopped by its process id afterwards, whatever the command's status;
# that status is the function's.
tw_with_xvfb() {
  local dir status=0 display="" pid
  dir=$(mktemp -d -t tw-xvfb.XXXXXX)
  mkdir -p "$dir/home/.config" "$dir/run"
  chmod 700 "$dir/run"
  mkfifo "$dir/display"
  # Xvfb writes its display number to the pipe once it accepts clients.
  # -noreset: a test that closes the last connection must not leave the
  # next one to meet a server in the middle of its reset.
  Xvfb -noreset -nolisten tcp -displayfd 3 -screen 0 1280x1024x24 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  pid=$!
  read -r -t 60 display <"$dir/display" || true
  if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2 || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
    return 1
  fi
  DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" \
    XDG_CONFIG_HOME="$dir/home/.config" "$@" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
  return "$status"
}

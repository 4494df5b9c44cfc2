# The Wine environment of the Windows programs (sourced by test-wine.sh and serial-e2e.sh, with
# PREFIX and BUILD_DIR set): the prefix, the DLLs of Qt and of the MinGW runtime, Qt's plugins and
# the test fonts; wine_keep_up starts the prefix's services and its desktop for the whole run.
export WINEPREFIX="${WINEPREFIX:-$PREFIX/wine}"
# Wine's error messages only: a program that Wine itself cannot start (it ends with code 1 before
# its first line) says why in the test's output; a passing run prints none of them.
export WINEDEBUG=-all,err+all
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
fi
winpath() { printf 'Z:%s' "${1//\//\\}"; }
gccdll=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$(winpath "$PREFIX/bin");$(winpath "$gccdll");$(winpath /usr/x86_64-w64-mingw32/lib)"
# Wine hands no QT_* variable to a Windows program (Linux Qt settings must not reach it); it
# hands WINEQT_X on as QT_X.
export WINEQT_PLUGIN_PATH="$(winpath "$PREFIX/plugins")"
export WINEQT_QPA_PLATFORM=offscreen
# The window tests measure text: they draw with the DejaVu fonts of the Linux runs, which Qt's
# offscreen platform on Windows takes from QT_QPA_FONTDIR.
wine_fonts="$(cd "$BUILD_DIR" && pwd)/test-fonts"
mkdir -p "$wine_fonts"
for f in DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique DejaVuSansMono DejaVuSansMono-Bold; do
  cp -u "/usr/share/fonts/truetype/dejavu/$f.ttf" "$wine_fonts/"
done
export WINEQT_QPA_FONTDIR="$(winpath "$wine_fonts")"

# The first program of a Wine server starts the prefix's services; they inherit its standard
# output and run while any program does, so a pipe from that program (CTest's, a $(...)) would
# stay open long after it ended. A console that waits on its input for the whole run starts them
# writing nowhere and keeps them up; wine_let_go ends it.
wine_keeper_fd=""
# What the Wine server says (a protocol error with a program, which it then ends with code 1)
# goes to this file, for a run that started the server; test-wine.sh shows it when a test fails.
# Each run starts it again; Debian's server lists the objects left when it ends (lines that start
# with an address or with spaces), which are not messages.
wine_server_log="$(cd "$BUILD_DIR" && pwd)/wineserver.log"
wine_server_said() {  # the messages of this run's log
  grep -Ev '^(0x[0-9a-f]+:|[[:space:]])' "$wine_server_log" 2>/dev/null
}
wine_keep_up() {
  : >"$wine_server_log"
  # One Wine server for the whole run; it goes by itself a minute after the last program ends.
  wineserver -p60 2>>"$wine_server_log" || true  # fails when one is already running, which is as good
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  wine cmd <"$fifo" >/dev/null 2>&1 &
  exec {wine_keeper_fd}>"$fifo"
  rm -f "$fifo"
  # Returns once the services are up.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wine_desktop_up
}
# The desktop's process (explorer.exe /desktop) is started by the first program that asks for the
# desktop window, with that program's standard error, and stays while any program uses the
# desktop (the waiting console does, for the whole run). Started by a window test, it would hold
# the test's output pipe open and CTest would wait on it until the test's timeout; so it is
# started here, writing nowhere (a no-op when it is up).
wine_desktop_up() {
  wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
}
wine_let_go() {
  [ -n "$wine_keeper_fd" ] && exec {wine_keeper_fd}>&-
  wine_keeper_fd=""
}

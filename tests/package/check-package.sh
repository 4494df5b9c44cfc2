#!/usr/bin/env bash
# The Debian package as a user gets it: built from the build tree given (reused, not rebuilt),
# unpacked with dpkg-deb -x, its programs run from the unpacked tree, its desktop entry and
# AppStream metadata validated, lintian without errors.
#   check-package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/scripts/package.sh" --reuse "$build" --out "$work/dist" >"$work/package.log" 2>&1 || {
  cat "$work/package.log" >&2
  exit 1
}
deb=$(ls "$work"/dist/corvex-service-tool_*.deb)
echo "package: $(basename "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
fail=0
expect() { [ -e "$root$1" ] || { echo "missing in the package: $1" >&2; fail=1; }; }
for f in /usr/bin/corvex-cli /usr/bin/corvex-service-tool \
         /usr/share/applications/com.corvex.ServiceTool.desktop \
         /usr/share/metainfo/com.corvex.ServiceTool.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/corvex-service-tool.svg \
         /usr/share/icons/hicolor/48x48/apps/corvex-service-tool.png \
         /usr/share/icons/hicolor/256x256/apps/corvex-service-tool.png \
         /usr/share/man/man1/corvex-cli.1.gz /usr/share/man/man1/corvex-service-tool.1.gz \
         /usr/share/bash-completion/completions/corvex-cli \
         /usr/lib/udev/rules.d/70-corvex.rules \
         /usr/share/doc/corvex-service-tool/copyright; do
  expect "$f"
done

# The runtime libraries, never a -dev package.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *-dev*|"") echo "bad Depends: '$depends'" >&2; fail=1 ;; esac
case "$depends" in *libqt6core6*) ;; *) echo "Depends lacks the Qt runtime" >&2; fail=1 ;; esac
if [ -e "$root/usr/bin/corvex-service-tool" ]; then
  case "$depends" in *qt6-translations-l10n*) ;; *) echo "Depends lacks Qt's translations" >&2; fail=1 ;; esac
fi

"$root/usr/bin/corvex-cli" --version | grep -q "^corvex-cli " || { echo "corvex-cli --version failed" >&2; fail=1; }
help=$("$root/usr/bin/corvex-cli" --help)
grep -q "Settings commands:" <<<"$help" || { echo "corvex-cli --help lacks the command groups" >&2; fail=1; }
# The window's program answers --help and --version without a display.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/corvex-service-tool" --version >/dev/null ||
  { echo "corvex-service-tool --version failed without a display" >&2; fail=1; }

desktop-file-validate "$root/usr/share/applications/com.corvex.ServiceTool.desktop" || fail=1
appstreamcli validate --no-net "$root/usr/share/metainfo/com.corvex.ServiceTool.metainfo.xml" || fail=1
lintian --fail-on error "$deb" || fail=1
exit $fail

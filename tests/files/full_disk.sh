#!/bin/sh
# Files written on a full file system, into a read-only folder and to a device that takes
# nothing: every write fails with its reason and a non-zero exit, and the earlier file stays
# byte for byte. A 64 KiB tmpfs, filled to its last 4 KiB, is mounted in a user and mount namespace of its own.
#   full_disk.sh CORVEX_CLI CORE_TESTS
# Exit 77 (skipped) where the system refuses the namespaces.
cli="$1"
core_tests="$2"
if ! unshare -rm true 2>/dev/null; then
    echo "unshare -rm is refused here: skipped"
    exit 77
fi
ref=$(mktemp -d) || exit 1
fs=$(mktemp -d) || exit 1
trap 'rm -rf "$ref" "$fs"' EXIT
printf 'earlier backup\r\n' > "$ref/old.txt"

unshare -rm sh -s "$cli" "$core_tests" "$ref" "$fs" <<'INNER'
cli="$1"; core_tests="$2"; ref="$3"; fs="$4"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mount -t tmpfs -o size=64k tmpfs "$fs" || { echo "mounting a tmpfs is refused: skipped"; exit 77; }
cd "$fs" || exit 1

# expect_refused NAME FILE -- corvex-cli ARGS: exit not 0, a message that names FILE, FILE as it
# was, and nothing left beside it.
expect_refused() {
    name="$1"; file="$2"; shift 3
    before=$(ls -A | sort)
    "$cli" --port demo "$@" </dev/null >"$ref/out.log" 2>"$ref/err.log"
    rc=$?
    said=$(cat "$ref/out.log" "$ref/err.log")
    [ "$rc" -ne 0 ] || fail "$name: exit 0 ($said)"
    case "$said" in *"$file"*) ;; *) fail "$name: the message does not name $file: $said" ;; esac
    case "$said" in *saved*|*" events written"*) fail "$name: success was reported: $said" ;; esac
    cmp -s "$file" "$ref/old.txt" || fail "$name: $file changed"
    [ "$before" = "$(ls -A | sort)" ] || fail "$name: files left behind: $(ls -A)"
    echo "ok: $name (exit $rc): $(echo "$said" | tail -n 1)"
}

# A stream through the writer's device that fills the disk part of the way.
CORVEX_FULL_FOLDER="$fs" "$core_tests" --gtest_filter='SafeFileTest.*FullDisk*' </dev/null >"$ref/gtest.log" 2>&1 \
    || fail "core_tests on a full disk: $(tail -n 20 "$ref/gtest.log")"
grep -q "SKIPPED\|0 tests" "$ref/gtest.log" && fail "core_tests ran no full-disk case"

for f in old.txt e.csv e.xls e.xlsx s.json; do cp "$ref/old.txt" "$f"; done
# Five small files take five pages; what the filler leaves (4 KiB) holds no whole file of any of them.
head -c 40960 /dev/zero > filler
expect_refused "save-config on a full disk" old.txt -- save-config old.txt
expect_refused "events CSV on a full disk" e.csv -- events --out e.csv
expect_refused "events XLS on a full disk" e.xls -- events --out e.xls
expect_refused "events XLSX on a full disk" e.xlsx -- events --out e.xlsx
expect_refused "read --out on a full disk" s.json -- read --out s.json


rm -f filler
mount -o remount,ro "$fs" || fail "remounting read-only"
expect_refused "save-config into a read-only folder" old.txt -- save-config old.txt
expect_refused "events XLSX into a read-only folder" e.xlsx -- events --out e.xlsx
mount -o remount,rw "$fs"

ln -s /dev/full full.csv
ln -s /dev/full full.txt
"$cli" --port demo save-config full.txt </dev/null >"$ref/out.log" 2>&1 && fail "save-config to /dev/full: exit 0: $(cat "$ref/out.log")"
"$cli" --port demo events --out full.csv </dev/null >"$ref/out.log" 2>&1 && fail "events to /dev/full: exit 0: $(cat "$ref/out.log")"
[ -L full.csv ] && [ -L full.txt ] || fail "a link to a device was replaced by a file"
echo "ok: /dev/full refused"
exit $failures
INNER

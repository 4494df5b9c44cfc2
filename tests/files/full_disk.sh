#!/bin/sh
# Files written on a full file system, into a read-only folder and to a device that takes
# nothing: every write fails with its reason and a non-zero exit, and the earlier file stays
# byte for byte. A 64 KiB tmpfs, filled to its last 4 KiB, is mounted in a user and mount namespace of its own.
#   full_disk.sh CORVEX_CLI CORE_TESTS
# Exit 77 (skipped) where the system refuses the namespaces.
cli=$(readlink -f "$1")
core_tests=$(readlink -f "$2")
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
    failed_before=$failures
    before=$(ls -A | sort)
    "$cli" --port demo "$@" </dev/null >"$ref/out.log" 2>"$ref/err.log"
    rc=$?
    said=$(cat "$ref/out.log" "$ref/err.log")
    [ "$rc" -ge 1 ] && [ "$rc" -le 3 ] || fail "$name: exit $rc ($said)"
    case "$said" in *"$file"*) ;; *) fail "$name: the message does not name $file: $said" ;; esac
    case "$said" in *saved*|*" events written"*) fail "$name: success was reported: $said" ;; esac
    cmp -s "$file" "$ref/old.txt" || fail "$name: $file changed"
    [ "$before" = "$(ls -A | sort)" ] || fail "$name: files left behind: $(ls -A)"
    [ "$failures" -eq "$failed_before" ] && echo "ok: $name (exit $rc): $(echo "$said" | grep 'could not be written' | tail -n 1)"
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
head -c 4096 /dev/zero > filler2  # the settings JSON is smaller: nothing is left for it
expect_refused "read --out on a full disk" s.json -- read --out s.json
rm -f filler2


rm -f filler
mount -o remount,ro "$fs" || fail "remounting read-only"
expect_refused "save-config into a read-only folder" old.txt -- save-config old.txt
expect_refused "events XLSX into a read-only folder" e.xlsx -- events --out e.xlsx
mount -o remount,rw "$fs"

# /dev/full bound onto names in this file system (never a link to /dev itself: a writer that
# replaced its target would replace the system's device).
touch full.csv full.txt
mount --bind /dev/full full.csv && mount --bind /dev/full full.txt || fail "binding /dev/full"
expect_device() {
    name="$1"; shift
    "$cli" --port demo "$@" </dev/null >"$ref/out.log" 2>&1
    rc=$?
    said=$(cat "$ref/out.log")
    [ "$rc" -ge 1 ] && [ "$rc" -le 3 ] || fail "$name: exit $rc ($said)"
    case "$said" in *"could not be written"*) ;; *) fail "$name: no reason given: $said" ;; esac
}
expect_device "save-config to /dev/full" save-config full.txt
expect_device "events to /dev/full" events --out full.csv
[ -c full.csv ] && [ -c full.txt ] || fail "a device was replaced by a file"
umount full.csv full.txt
echo "ok: /dev/full refused"
exit $failures
INNER

# The arguments of both package scripts (sourced): --reuse DIR, --out DIR and --help, which shows
# the comment at the top of the calling script. Sets $reuse and $out.
reuse=""
out="$PWD/dist"
while [ $# -gt 0 ]; do
  case "$1" in
    --reuse) reuse="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "$(basename "$0"): unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

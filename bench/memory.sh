#!/usr/bin/env bash
# Peak memory of valmoro over many small invoices: copies of the official
# example invoices (a few warnings and batch findings each), one run per report
# format with the report written to a file, peak RSS from /usr/bin/time. Shows
# whether memory stays bounded as the number of files grows.
#
#   bench/memory.sh --binary PATH [--examples DIR] [--counts "20000 100000"]
#                   [--formats "json summary text csv"] [--growth-formats "json summary"]
#                   [--pdf-count N]
#
# Every format runs at the first count; the growth formats also at the others,
# to show how memory grows with the number of files (target: at most 1.3 times
# the first count's figure). --pdf-count N (0: none) adds the PDF
# report and render-pdf of that run's JSON at N files.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BINARY=""
EXAMPLES="$ROOT/../shared/fa3-examples"
COUNTS="20000 100000"
FORMATS="json summary text csv"
GROWTH_FORMATS="json summary"
GROWTH_LIMIT=1.3  # the target for a later count against the first
PDF_COUNT=0
LIMIT_MIB=256  # the target for one run over the first count

while [ $# -gt 0 ]; do
  case "$1" in
    --binary) BINARY=$2; shift 2 ;;
    --examples) EXAMPLES=$2; shift 2 ;;
    --counts) COUNTS=$2; shift 2 ;;
    --formats) FORMATS=$2; shift 2 ;;
    --growth-formats) GROWTH_FORMATS=$2; shift 2 ;;
    --pdf-count) PDF_COUNT=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown argument: $1" >&2; exit 10 ;;
  esac
done

die() { echo "bench: $*" >&2; exit 1; }
[ -x "$BINARY" ] || die "no valmoro binary at '$BINARY' (use --binary)"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian package time)"
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=$(command -v python3) || die "python3 is missing (Debian package python3)"
ls "$EXAMPLES"/[Ff][Aa]_3_*.xml >/dev/null 2>&1 || die "no official example invoices in $EXAMPLES (use --examples)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/valmoro-memory.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# N copies, round-robin over the examples, 1,000 to a folder.
make_corpus() {  # count, folder
  "$PYTHON" - "$EXAMPLES" "$1" "$2" <<'PY'
import glob, os, sys
examples, count, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sources = sorted(glob.glob(os.path.join(examples, "[Ff][Aa]_3_*.xml")))
data = [(os.path.splitext(os.path.basename(p))[0], open(p, "rb").read()) for p in sources]
for i in range(count):
    name, body = data[i % len(data)]
    sub = os.path.join(folder, "%03d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "%s_%d.xml" % (name, i)), "wb") as f:
        f.write(body)
PY
}

peak_mib() {  # command...: peak resident set size in MiB
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' | awk '{printf "%.1f", $1/1024}'
}
verdict() { awk -v v="$1" -v t="$2" 'BEGIN {print (v <= t ? "met" : "MISSED")}'; }
pdf_verdict() { [ "$PDF_COUNT" -lt 20000 ] || echo ": $(verdict "$1" 1024)"; }

echo "machine: $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
first=""
declare -A first_mib
for count in $COUNTS; do
  rm -rf "$WORK/corpus"
  make_corpus "$count" "$WORK/corpus"
  formats=$GROWTH_FORMATS
  if [ -z "$first" ]; then first=$count; formats=$FORMATS; fi
  for format in $formats; do
    mib=$(peak_mib "$BINARY" validate --no-update-check --quiet --format "$format" "$WORK/corpus" \
      --output "$WORK/report.$format")
    size=$(( $(wc -c < "$WORK/report.$format") / 1024 / 1024 ))
    if [ "$count" = "$first" ]; then
      first_mib[$format]=$mib
      echo "memory, $count files, $format: $mib MiB (report $size MiB; target at most $LIMIT_MIB MiB: $(verdict "$mib" "$LIMIT_MIB"))"
    elif [ -n "${first_mib[$format]:-}" ]; then
      growth=$(awk -v a="$mib" -v b="${first_mib[$format]}" 'BEGIN {printf "%.2f", a / b}')
      echo "memory, $count files, $format: $mib MiB (report $size MiB; $growth times the $first files' figure, target at most $GROWTH_LIMIT: $(verdict "$growth" "$GROWTH_LIMIT"))"
    else
      echo "memory, $count files, $format: $mib MiB (report $size MiB)"
    fi
    rm -f "$WORK/report.$format"
  done
  if [ "$PDF_COUNT" -gt 0 ] && [ "$count" = "$first" ]; then
    rm -rf "$WORK/corpus"
    make_corpus "$PDF_COUNT" "$WORK/corpus"
    mib=$(peak_mib "$BINARY" validate --no-update-check --quiet --format pdf "$WORK/corpus" --output "$WORK/report.pdf")
    echo "memory, $PDF_COUNT files, pdf: $mib MiB (target at most 1024 MiB at 20000 files$(pdf_verdict "$mib"))"
    "$BINARY" validate --no-update-check --quiet --format json "$WORK/corpus" --output "$WORK/run.json" 2>/dev/null || true
    mib=$(peak_mib "$BINARY" render-pdf --input "$WORK/run.json" --output "$WORK/rendered.pdf")
    echo "memory, $PDF_COUNT files, render-pdf: $mib MiB (target at most 1024 MiB at 20000 files$(pdf_verdict "$mib"))"
  fi
done
rm -rf "$WORK/corpus"
echo "machine: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Benchmark: valmoro against the bare schema validator (xmllint) on the same
# files, side by side, several runs each, medians and ratios; peak memory of
# valmoro on the large invoice; wall and CPU time against xmllint's on copies
# of the Ministry's example invoices (small files, a few findings each), in
# pairs of runs. With --check it instead compares the corpus
# reports (JSON, JSON with all rules, text, CSV, the PDF's text) with those of
# a reference build, to prove that an optimisation changed no output. The
# benchmark ends with bench/memory.sh: peak memory over copies of the official
# examples at each of --memory-counts files ("" skips it), PDF at --memory-pdf.
#
#   bench/run.sh [--binary PATH] [--runs N] [--count N] [--seed N] [--large-lines N]
#                [--examples-dir DIR] [--example-copies N] [--example-runs N]
#                [--memory-counts "20000 100000"] [--memory-pdf N]
#   bench/run.sh --check [--save-reference] [--reference DIR] [--binary PATH]
#
# Without --binary it builds the release binary in build/release first.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BINARY=""
RUNS=5
COUNT=2000
SEED=1
LARGE_LINES=10000
MODE=bench
SAVE_REFERENCE=0
REFERENCE=""
SCHEMA_DIR="${VALMORO_SCHEMA_DIR:-}"
EXAMPLES_DIR="$ROOT/../shared/fa3-examples"
EXAMPLE_COPIES=77  # of the 26 examples: 2,002 files
EXAMPLE_RUNS=11    # pairs of runs on them: xmllint's time on one core moves with the machine
MEMORY_COUNTS="20000 100000"
MEMORY_PDF=0
REFERENCE_DATE=2026-12-01  # fixed, so date rules give the same answers every day

usage() { sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }

while [ $# -gt 0 ]; do
  case "$1" in
    --binary) BINARY=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --count) COUNT=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --large-lines) LARGE_LINES=$2; shift 2 ;;
    --schema-dir) SCHEMA_DIR=$2; shift 2 ;;
    --examples-dir) EXAMPLES_DIR=$2; shift 2 ;;
    --example-copies) EXAMPLE_COPIES=$2; shift 2 ;;
    --example-runs) EXAMPLE_RUNS=$2; shift 2 ;;
    --memory-counts) MEMORY_COUNTS=$2; shift 2 ;;
    --memory-pdf) MEMORY_PDF=$2; shift 2 ;;
    --check) MODE=check; shift ;;
    --save-reference) SAVE_REFERENCE=1; shift ;;
    --reference) REFERENCE=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "bench: unknown argument: $1" >&2; usage 10 ;;
  esac
done

die() { echo "bench: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || die "$1 is missing (Debian package $2)"; }

# Debian's python3, not whatever python3 comes first on PATH.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=$(command -v python3) || die "python3 is missing (Debian package python3)"
need xmllint libxml2-utils
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian package time)"

if [ -z "$BINARY" ]; then
  # As make build does: without a schema folder, the set is downloaded into build/.
  cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVALMORO_SCHEMA_DOWNLOAD_DIR="$ROOT/build/fa3-schema" >/dev/null
  cmake --build "$ROOT/build/release" -j "$(nproc)" --target valmoro >/dev/null
  BINARY="$ROOT/build/release/valmoro"
fi
[ -x "$BINARY" ] || die "no valmoro binary at $BINARY"
BINARY=$(cd "$(dirname "$BINARY")" && pwd)/$(basename "$BINARY")

# The schema folder the binary embeds: the build's cache knows it.
if [ -z "$SCHEMA_DIR" ]; then
  cache="$(dirname "$BINARY")/CMakeCache.txt"
  if [ -f "$cache" ]; then SCHEMA_DIR=$(sed -n 's/^VALMORO_SCHEMA_DIR:[A-Z]*=//p' "$cache"); fi
  [ -n "$SCHEMA_DIR" ] || SCHEMA_DIR="$ROOT/../shared/fa3-schema"
fi
[ -f "$SCHEMA_DIR/schemat.xsd" ] || die "no FA(3) schema set in $SCHEMA_DIR (use --schema-dir)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/valmoro-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# xmllint gets a local copy of the schema set whose imports and includes name
# the neighbouring files instead of the published http:// locations.
mkdir -p "$WORK/schema"
for f in "$SCHEMA_DIR"/*.xsd; do
  sed -E 's#schemaLocation="https?://[^"]*/([^"/]+\.xsd)"#schemaLocation="\1"#g' "$f" > "$WORK/schema/$(basename "$f")"
done
XSD="$WORK/schema/schemat.xsd"

"$PYTHON" "$ROOT/bench/gen_corpus.py" --out "$WORK/corpus" --count "$COUNT" --seed "$SEED" \
  --large-lines "$LARGE_LINES" >/dev/null
TYPICAL="$WORK/corpus/typical"
LARGE="$WORK/corpus/large/faktura-duza.xml"
cd "$WORK/corpus"  # report paths are relative to the working folder

# ---------------------------------------------------------------- --check
if [ "$MODE" = check ]; then
  [ -n "$REFERENCE" ] || REFERENCE="$ROOT/build/bench-reference/seed$SEED-n$COUNT-l$LARGE_LINES"
  out="$WORK/reports"
  mkdir -p "$out"
  run_report() {  # name, extra options...
    local name=$1; shift
    local code=0
    env ${RUN_ENV:-} "$BINARY" validate --no-update-check --quiet --reference-date "$REFERENCE_DATE" "$@" typical large \
      --output "$out/$name" 2>/dev/null || code=$?
    [ "$code" -le 2 ] || die "valmoro ended with exit code $code on the corpus ($name)"
    # What differs from one run to the next: the clock, the run time and the
    # executable's own hash.
    sed -E -i \
      -e 's/("validation_timestamp": )"[^"]*"/\1"-"/' \
      -e 's/("processing_time_ms": )[0-9]+/\10/' \
      -e 's/("sidecar_sha256": )"[^"]*"/\1"-"/' \
      -e 's/ in [0-9]+(ms|s|m[0-9]+s|\.[0-9]+s)$/ in -/' \
      "$out/$name"
  }
  run_report report.json --format json
  run_report report-all.json --format json --all-rules
  run_report report.txt --format text
  run_report report.csv --format csv
  # The PDF report compared by its text; its time stamps are the clock's.
  if command -v pdftotext >/dev/null 2>&1; then
    code=0
    "$BINARY" validate --no-update-check --quiet --reference-date "$REFERENCE_DATE" --format pdf typical large \
      --output "$WORK/report.pdf" 2>/dev/null || code=$?
    [ "$code" -le 2 ] || die "valmoro ended with exit code $code on the corpus (pdf)"
    pdftotext -layout "$WORK/report.pdf" - |
      sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(:[0-9]{2})?( UTC)?/-/g' \
        -e 's/(Date: )[0-9]{4}-[0-9]{2}-[0-9]{2}/\1-/g' > "$out/report.pdf.txt"
  fi
  # A run of many files keeps its results in a temporary store and reads them
  # back for the report; the same run forced to do so must give the same bytes.
  held_out=$out
  out="$WORK/stored"
  mkdir -p "$out"
  RUN_ENV=VALMORO_RESULT_STORE_FILES=1
  run_report report.json --format json
  run_report report-all.json --format json --all-rules
  run_report report.txt --format text
  run_report report.csv --format csv
  RUN_ENV=""
  stored_out=$out
  out=$held_out
  stored_status=0
  for f in "$stored_out"/*; do
    name=$(basename "$f")
    if cmp -s "$f" "$out/$name"; then
      echo "identical with the result store: $name"
    else
      echo "DIFFERENT with the result store: $name"
      stored_status=1
    fi
  done
  # Large reports are kept as their SHA-256 only (the all-rules JSON runs to
  # hundreds of megabytes); the others whole, so that a difference can be shown.
  keep() {  # report file, target folder
    if [ "$(wc -c < "$1")" -gt $((64 * 1024 * 1024)) ]; then
      sha256sum < "$1" | cut -d' ' -f1 > "$2/$(basename "$1").sha256"
    else
      cp "$1" "$2/"
    fi
  }
  if [ "$SAVE_REFERENCE" = 1 ] || [ ! -d "$REFERENCE" ]; then
    rm -rf "$REFERENCE"
    mkdir -p "$REFERENCE"
    for f in "$out"/*; do keep "$f" "$REFERENCE"; done
    [ "$stored_status" = 0 ] || die "the reports differ with the result store"
    echo "reference saved: $REFERENCE ($(cd "$REFERENCE" && ls | tr '\n' ' '))"
    exit 0
  fi
  mkdir -p "$out/kept"
  for f in "$out"/report*; do keep "$f" "$out/kept"; done
  status=0
  for f in "$REFERENCE"/*; do
    name=$(basename "$f")
    if cmp -s "$f" "$out/kept/$name"; then
      echo "identical: ${name%.sha256}"
    else
      echo "DIFFERENT: ${name%.sha256}"
      [ "${name%.sha256}" != "$name" ] || diff "$f" "$out/kept/$name" | head -20 || true
      status=1
    fi
  done
  [ "$stored_status" = 0 ] || status=1
  exit $status
fi

# ---------------------------------------------------------------- benchmark
# Every file must be schema-valid, or the comparison would measure error paths.
xmllint --noout --schema "$XSD" typical/*.xml "$LARGE" 2>"$WORK/xmllint.err" >/dev/null \
  || die "corpus is not schema-valid: $(grep -v ' validates$' "$WORK/xmllint.err" | head -3)"

now_ns() { date +%s%N; }
elapsed_ms() {  # command...: runs it, prints its wall time in milliseconds
  local start end code=0
  start=$(now_ns)
  "$@" >/dev/null 2>&1 || code=$?
  end=$(now_ns)
  # valmoro ends with 2 when business rules fail, as they do for a few invoices.
  [ "$code" -le 2 ] || { echo "bench: $1 ended with exit code $code" >&2; return 1; }
  echo $(( (end - start) / 1000000 ))
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print int((v[NR/2]+v[NR/2+1])/2)}'; }
seconds() { awk -v ms="$1" 'BEGIN {printf "%.3f", ms/1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a/b : 0)}'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN {print (r <= t ? "met" : "MISSED")}'; }

valmoro_run() {  # input...
  "$BINARY" validate --format json --output "$WORK/report.json" --no-update-check "$@"
}

typical_files=(typical/*.xml)
typical_bytes=$(cat "${typical_files[@]}" | wc -c)
large_bytes=$(wc -c < "$LARGE")

echo "machine: $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "corpus: ${#typical_files[@]} typical invoices ($((typical_bytes / 1024)) KiB), large invoice of $LARGE_LINES lines ($((large_bytes / 1024)) KiB), seed $SEED, $RUNS runs each"

# One warm-up of each, so that neither side pays for a cold page cache.
elapsed_ms xmllint --noout --schema "$XSD" "${typical_files[@]}" >/dev/null || exit 1
elapsed_ms valmoro_run typical >/dev/null || exit 1

xt=(); vt=(); xl=(); vl=()
for _ in $(seq "$RUNS"); do
  ms=$(elapsed_ms xmllint --noout --schema "$XSD" "${typical_files[@]}") || exit 1; xt+=("$ms")
  ms=$(elapsed_ms valmoro_run typical) || exit 1; vt+=("$ms")
  ms=$(elapsed_ms xmllint --noout --schema "$XSD" "$LARGE") || exit 1; xl+=("$ms")
  ms=$(elapsed_ms valmoro_run "$LARGE") || exit 1; vl+=("$ms")
done
mxt=$(median "${xt[@]}"); mvt=$(median "${vt[@]}")
mxl=$(median "${xl[@]}"); mvl=$(median "${vl[@]}")
rt=$(ratio "$mvt" "$mxt"); rl=$(ratio "$mvl" "$mxl")

peak_kib() {  # command...: peak resident set size in KiB
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p'
}
rss_large=$(peak_kib "$BINARY" validate --format json --output "$WORK/report.json" --no-update-check "$LARGE")
rss_typical=$(peak_kib "$BINARY" validate --format json --output "$WORK/report.json" --no-update-check typical)
rss_mib=$(awk -v k="$rss_large" 'BEGIN {printf "%.1f", k/1024}')

echo "typical, xmllint median: $(seconds "$mxt") s (runs: ${xt[*]} ms)"
echo "typical, valmoro median: $(seconds "$mvt") s (runs: ${vt[*]} ms)"
echo "typical, ratio valmoro/xmllint: $rt (target at most 1.5: $(verdict "$rt" 1.5))"
echo "large, xmllint median: $(seconds "$mxl") s (runs: ${xl[*]} ms)"
echo "large, valmoro median: $(seconds "$mvl") s (runs: ${vl[*]} ms)"
echo "large, ratio valmoro/xmllint: $rl (target at most 3: $(verdict "$rl" 3))"
echo "large, valmoro peak RSS: $rss_mib MiB (target at most 200 MB: $(verdict "$rss_mib" 190.7))"
echo "typical, valmoro peak RSS: $(awk -v k="$rss_typical" 'BEGIN {printf "%.1f", k/1024}') MiB (for information)"

# Copies of the official example invoices, validated in pairs of runs (xmllint,
# then valmoro) so that both see the same load. CPU time is user plus system
# time of the whole process, every thread included.
examples=("$EXAMPLES_DIR"/F[Aa]_3_Przyk*.xml)
if [ -f "${examples[0]}" ]; then
  mkdir -p "$WORK/official"
  n=0
  for copy in $(seq "$EXAMPLE_COPIES"); do
    for f in "${examples[@]}"; do
      n=$((n + 1))
      cp "$f" "$WORK/official/$(printf 'copy%05d.xml' "$n")"
    done
  done
  official_files=("$WORK"/official/*.xml)
  wall_cpu() {  # command...: runs it, prints "wall_ms cpu_ms" to the millisecond
    # The C library's resource usage of the child (microseconds), where
    # /usr/bin/time rounds to 10 ms, 5 % of xmllint's time on these files.
    "$PYTHON" - "$@" <<'PY'
import resource, subprocess, sys, time
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.monotonic()
code = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
wall = time.monotonic() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
if code < 0 or code > 2:
    sys.exit(f"bench: {sys.argv[1]} ended with exit code {code}")
cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
print(f"{wall * 1000:.0f} {cpu * 1000:.0f}")
PY
  }
  official_valmoro=("$BINARY" validate --format json --output "$WORK/report.json" --no-update-check "$WORK/official")
  official_xmllint=(xmllint --noout --schema "$XSD" "${official_files[@]}")
  wall_cpu "${official_xmllint[@]}" >/dev/null || exit 1
  wall_cpu "${official_valmoro[@]}" >/dev/null || exit 1
  xw=(); xc=(); vw=(); vc=()
  for _ in $(seq "$EXAMPLE_RUNS"); do
    pair=$(wall_cpu "${official_xmllint[@]}") || exit 1
    xw+=("${pair% *}"); xc+=("${pair#* }")
    pair=$(wall_cpu "${official_valmoro[@]}") || exit 1
    vw+=("${pair% *}"); vc+=("${pair#* }")
  done
  mxw=$(median "${xw[@]}"); mxc=$(median "${xc[@]}"); mvw=$(median "${vw[@]}"); mvc=$(median "${vc[@]}")
  rw=$(ratio "$mvw" "$mxw"); rc=$(ratio "$mvc" "$mxc")
  echo "official examples: ${#official_files[@]} files ($EXAMPLE_COPIES copies of ${#examples[@]}), $EXAMPLE_RUNS pairs of runs"
  echo "official, xmllint median: wall $(seconds "$mxw") s, CPU $(seconds "$mxc") s (wall runs: ${xw[*]} ms; CPU runs: ${xc[*]} ms)"
  echo "official, valmoro median: wall $(seconds "$mvw") s, CPU $(seconds "$mvc") s (wall runs: ${vw[*]} ms; CPU runs: ${vc[*]} ms)"
  echo "official, wall ratio valmoro/xmllint: $rw (target at most 1.0: $(verdict "$rw" 1.0))"
  echo "official, CPU ratio valmoro/xmllint: $rc (target at most 2.0: $(verdict "$rc" 2.0))"
else
  echo "official examples: none in $EXAMPLES_DIR (use --examples-dir), case skipped"
fi
echo "machine: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$MEMORY_COUNTS" ]; then
  if [ -f "${examples[0]}" ]; then
    "$ROOT/bench/memory.sh" --binary "$BINARY" --examples "$EXAMPLES_DIR" --counts "$MEMORY_COUNTS" \
      --pdf-count "$MEMORY_PDF"
  else
    echo "memory over copies of the official examples: none in $EXAMPLES_DIR (use --examples-dir), case skipped"
  fi
fi

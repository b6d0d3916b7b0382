#!/bin/sh
# Runs the libFuzzer targets, one after another, for a while each.
#   fuzz/run.sh [-t SECONDS] [-j PARALLEL] [-n] [target...]
#     -t  seconds per target (default $FUZZ_SECONDS or 60)
#     -j  targets run side by side (default $FUZZ_PARALLEL or 1)
#     -n  run the targets as built, without bringing them up to date first
#     targets: token_reader structural rules numbers json_report config checksum
#              (default: all)
# Brings the targets up to date first (fuzz/build.sh). New corpus
# entries go to <build>/corpus/<target>, seeded from fuzz/corpus/<target>, the
# test fixtures and the official example invoices; crashes, hangs and leaks go
# to <build>/artifacts/<target>/. Exits 1 when any target found something.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VALMORO_FUZZ_BUILD:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-1}
examples_dir=${VALMORO_EXAMPLES_DIR:-$root/../shared/fa3-examples}
all="token_reader structural rules numbers json_report config checksum"
build_first=1

while getopts t:j:n opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    n) build_first=0 ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=${*:-$all}
for t in $targets; do
  case " $all " in *" $t "*) ;; *) echo "fuzz/run.sh: unknown target $t" >&2; exit 2 ;; esac
done

if [ "$build_first" -eq 1 ]; then
  # shellcheck disable=SC2086
  VALMORO_FUZZ_BUILD=$build "$here/build.sh" $targets
fi
for t in $targets; do
  [ -x "$build/bin/fuzz_$t" ] || { echo "fuzz/run.sh: $build/bin/fuzz_$t is not built" >&2; exit 2; }
done
# The schema set the targets were built with (the build's cache names it)
# gives the dictionary its element and type names.
schema_dir=$(sed -n 's/^VALMORO_SCHEMA_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)

# Scratch files of the targets that need a path, on a memory file system when
# there is one; removed when the run ends however it ends.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/valmoro-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
export VALMORO_FUZZ_SCRATCH="$scratch"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Element and type names of the schema set, and the markup the XML readers
# care about, as a libFuzzer dictionary.
mkdir -p "$build/dict"
xml_dict=$build/dict/xml.dict
{
  for tok in '<?xml version=\"1.0\" encoding=\"UTF-8\"?>' '<!DOCTYPE a [' '<!ENTITY e \"' '&e;' ']>' \
             '<![CDATA[' ']]>' '<!--' '-->' '<?' '?>' '&#x' '&#' '&amp;' '&lt;' ' xmlns=\"' ' xmlns:' \
             'http://crd.gov.pl/wzor/2025/06/25/13775/' 'http://www.w3.org/2000/09/xmldsig#' \
             '\x00\x00FILE\x00\x00' '\xef\xbb\xbf' '\xc2\x85' '\xed\xa0\x80' '\xef\xbf\xbf' \
             '1e308' '-1e308' '1e-400' '0x1p-1074' '-0' 'NaN' 'Inf' '999999999999999999999' '0,005' '1_0' \
             '0000-01-01' '9999-12-31' '2024-02-29' '2023-02-29' 'T23:59:59Z' 'T24:00:00+14:00' '.999999999-23:59'; do
    printf '"%s"\n' "$tok"
  done
  if [ -d "$schema_dir" ]; then
    cat "$schema_dir"/*.xsd | grep -o 'name="[A-Za-z_][A-Za-z0-9_.-]*"' | sed 's/name="\(.*\)"/\1/' | sort -u |
      while read -r n; do printf '"<%s>"\n"</%s>"\n' "$n" "$n"; done
  fi
} > "$xml_dict"

# Per target: dictionary, largest input, extra read-only seed folders.
settings() {
  dict=""; max_len=65536; seeds=""
  case $1 in
    token_reader|structural)
      dict=$xml_dict; seeds="$root/tests/fixtures/structural $examples_dir" ;;
    rules)
      dict=$xml_dict; seeds="$root/tests/fixtures/logic $examples_dir" ;;
    numbers) max_len=128 ;;
    json_report) seeds="$root/tests/fixtures/reports" ;;
    config) max_len=4096; seeds="$root/tests/fixtures/config" ;;
    checksum) max_len=8192 ;;
  esac
}

run_one() {
  t=$1
  settings "$t"
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  log=$build/logs/$t.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  extra=""
  for d in "$here/corpus/$t" $seeds; do [ -d "$d" ] && extra="$extra $d"; done
  set -- -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len="$max_len" \
         -print_final_stats=1 -artifact_prefix="$artifacts/"
  [ -n "$dict" ] && set -- "$@" -dict="$dict"
  status=0
  # shellcheck disable=SC2086
  "$build/bin/fuzz_$t" "$@" "$corpus" $extra > "$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$t: ${execs:-?} executions in ${seconds}s, nothing found"
  else
    echo "$t: FOUND SOMETHING after ${execs:-?} executions (exit $status); see $log and $artifacts/"
  fi
  return "$status"
}

failed=0
running=0
pids=""
for t in $targets; do
  run_one "$t" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    for p in $pids; do wait "$p" || failed=1; done
    pids=""; running=0
  fi
done
for p in $pids; do wait "$p" || failed=1; done
exit $failed

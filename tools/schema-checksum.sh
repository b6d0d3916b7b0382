#!/bin/sh
# Writes CHECKSUM.sha256 into a folder holding the four files of the FA(3)
# schema set, as the build expects it beside them (VALMORO_SCHEMA_DIR). The
# files come from the Ministry of Finance:
#   http://crd.gov.pl/wzor/2025/06/25/13775/schemat.xsd
#   StrukturyDanych_v10-0E.xsd, ElementarneTypyDanych_v10-0E.xsd and
#   KodyKrajow_v10-0E.xsd from the DefinicjeTypy folder of
#   http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/
# The main schema must declare the FA(3) target namespace, so that a schema of
# another structure (FA(2), say) is not sealed by mistake.
set -eu

FILES="schemat.xsd StrukturyDanych_v10-0E.xsd ElementarneTypyDanych_v10-0E.xsd KodyKrajow_v10-0E.xsd"
FA3_NAMESPACE="http://crd.gov.pl/wzor/2025/06/25/13775/"

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 <folder with the four FA(3) schema files>" >&2
  exit 2
fi
dir=$1

for f in $FILES; do
  if [ ! -f "$dir/$f" ]; then
    echo "schema-checksum: $dir/$f not found (the folder must hold: $FILES)" >&2
    exit 1
  fi
done

namespace=$(xmllint --nonet --xpath 'string(/*[local-name()="schema"]/@targetNamespace)' "$dir/schemat.xsd" 2>/dev/null) ||
  namespace=""
if [ "$namespace" != "$FA3_NAMESPACE" ]; then
  echo "schema-checksum: $dir/schemat.xsd has the target namespace '$namespace', not the FA(3) one '$FA3_NAMESPACE'" >&2
  exit 1
fi

# Written beside and then renamed, so an interrupted run leaves no half list.
tmp="$dir/.CHECKSUM.sha256.$$"
trap 'rm -f "$tmp"' EXIT
(cd "$dir" && sha256sum $FILES) >"$tmp"
mv "$tmp" "$dir/CHECKSUM.sha256"
trap - EXIT
echo "$dir/CHECKSUM.sha256 written"

#!/usr/bin/env bash
# check_exports.sh DLL DEF: the DLL's export table names exactly the exports
# listed in the .def file: no other name, no decoration (_Name@n), none missing.
set -euo pipefail
dll=$1 def=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "check_exports: $objdump is missing"; exit 1; }
[ -f "$dll" ] || { echo "check_exports: $dll does not exist"; exit 1; }

# The names after EXPORTS, one a line, comments and ordinals dropped.
want=$(sed -n '/^EXPORTS/,$p' "$def" | sed '1d; s/;.*//; s/@.*//' | awk 'NF {print $1}' | sort)
# objdump -p prints the table as "[   n] Name" lines under its heading.
have=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
       sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)

if [ -z "$want" ]; then echo "check_exports: $def lists no exports"; exit 1; fi
if [ "$want" != "$have" ]; then
  echo "check_exports: the export table of $dll differs from $def"
  diff <(echo "$want") <(echo "$have") | sed 's/^</  missing:/; s/^>/  unexpected:/' | grep -v -e '^[0-9]' -e '^---' || true
  exit 1
fi
echo "check_exports: $(echo "$have" | wc -l) exports of $dll as listed in $def"

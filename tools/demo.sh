#!/usr/bin/env bash
# tools/demo.sh [BUILD_DIR]   the demo of `./run demo`
# Builds zandor and PAZ.gm when they are missing, writes the demo workspaces
# into demo/ (ignored by git) and plays the demo session in the reference
# host: the module's menu, its help and every command of the menu on the demo
# map, then a drawing of the map as SVG.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
ZANDOR="$BUILD/refhost/zandor"
DEMO="$ROOT/demo"
SCRIPTS="$ROOT/refhost/zandor/demo"

if [ ! -x "$ZANDOR" ] || [ ! -f "$BUILD/PAZ.gm" ]; then
  echo "== building zandor and PAZ.gm in $BUILD"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target zandor PAZ -j "${JOBS:-2}"
fi

# demo/ belongs to this script: its workspaces are written afresh every time.
rm -rf "$DEMO/mapdb" "$DEMO/dbase"
echo "== demo workspace: tables of phenomena in one database per map"
"$ZANDOR" demo-data "$DEMO/mapdb"
echo
echo "== demo workspace: tables of phenomena as dBase files"
"$ZANDOR" demo-data --dbase "$DEMO/dbase"
echo

# session WORKSPACE SCRIPT NAME: plays the script in the workspace; the demo
# ends with the session's exit status when it stops.
session() {
  echo "== session $SCRIPTS/$2 in $DEMO/$1"
  cd "$DEMO/$1"
  local status=0
  "$ZANDOR" --module "$BUILD/PAZ.gm" --registry registry --settings Zandor/nastaveni.txt run "$SCRIPTS/$2" || status=$?
  echo
  if [ "$status" -ne 0 ]; then
    echo "== the $3 session stopped (exit status $status)"
    exit "$status"
  fi
}

# The export sessions write into these folders.
mkdir -p "$DEMO/mapdb/Export" "$DEMO/dbase/Export"

session mapdb demo.zs demo
session dbase demo-dbase.zs dBase

# structure WORKSPACE SCRIPT ADDRESS: the table structure editor on a table
# address, answering from the script.
structure() {
  echo "== structure editor: $3 in $DEMO/$1 ($SCRIPTS/$2)"
  cd "$DEMO/$1"
  local status=0
  "$ZANDOR" --registry registry --script "$SCRIPTS/$2" struct "$3" || status=$?
  echo
  if [ "$status" -ne 0 ]; then
    echo "== the structure editor stopped (exit status $status)"
    exit "$status"
  fi
}

# Restructured copies: a dBase phenomenon table, and a table in a copy of
# the map's database; the first is opened again to show what was kept.
for ext in dbf cpg pzx; do
  cp "$DEMO/dbase/Data/Jevy/DalniceL.$ext" "$DEMO/dbase/Data/Jevy/DalniceKopie.$ext"
done
structure dbase struct-dbase.zs "DalniceKopie;dBase;Data/Jevy"
structure dbase struct-dbase-check.zs "DalniceKopie;dBase;Data/Jevy"
cp "$DEMO/mapdb/PAZ/Brezina.mdb" "$DEMO/mapdb/PAZ/Kopie.mdb"
structure mapdb struct-mapdb.zs "A001_SilniceL;Access;PAZ/Kopie.mdb"

# What the exports left, as GDAL reads it: the feature count of every
# shapefile, then one file's summary.
for ws in mapdb dbase; do
  echo "== shapefiles exported in $DEMO/$ws/Export (feature counts by GDAL)"
  find "$DEMO/$ws/Export" -name '*.shp' | sort | while read -r shp; do
    printf '%-60s %s\n' "${shp#"$DEMO/"}" "$(ogrinfo -ro -so -al "$shp" | sed -n 's/^Feature Count: //p')"
  done
  echo
done
first=$(find "$DEMO/mapdb/Export" -name '*.shp' | sort | head -n 1)
if [ -n "$first" ]; then
  echo "== ogrinfo -so of ${first#"$DEMO/"}"
  ogrinfo -ro -so -al "$first"
  echo
fi

# The tree the export wrote, imported with "Importovat vše" into a new map.
session mapdb demo-import.zs import
echo "== the import protocol ($DEMO/mapdb/Pracovni/ImportPAZ.txt):"
cat "$DEMO/mapdb/Pracovni/ImportPAZ.txt"
echo
echo "== done. The demo map drawn: $DEMO/mapdb/Brezina.svg; the imported map: $DEMO/mapdb/Import.svg"

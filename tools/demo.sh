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

# export_tree DIR: shapefiles of a few phenomena in one subdirectory per
# theme, as an export writes them; made with ogr2ogr when no export wrote
# the tree before.
export_tree() {
  local dir=$1 tmp
  tmp=$(mktemp -d)
  mkdir -p "$dir/A_Doprava" "$dir/B_Vodni_hospodarstvi"
  printf '%s\n' 'WKT,NAZEV,TRIDA,CISLO,SIRKA' \
    '"LINESTRING (100 100,400 180,700 160)",Silnice na Březinu,II,II/180,7.5' \
    '"LINESTRING (400 180,420 500,380 800)",Silnice k Hájku,III,III/1803,6' \
    '"MULTILINESTRING ((700 160,900 120),(900 120,980 300))",Obchvat,I,I/20,11.5' >"$tmp/SilniceL.csv"
  printf '%s' '"WKT","String(60)","String(3)","String(8)","Real(5.1)"' >"$tmp/SilniceL.csvt"
  printf '%s\n' 'WKT,NAZEV,CISLO' '"POINT (400 180)",Most přes Úhlavu,II/180-1' \
    '"POINT (420 500)",Most u mlýna,III/18-2' >"$tmp/MostB.csv"
  printf '%s' '"WKT","String(60)","String(8)"' >"$tmp/MostB.csvt"
  printf '%s\n' 'WKT,NAZEV,VYMERA' \
    '"POLYGON ((500 500,500 700,750 700,750 500,500 500),(560 560,680 560,680 640,560 640,560 560))",Rybník Hořejší,4.2' \
    '"MULTIPOLYGON (((100 600,100 700,200 700,100 600)),((220 720,220 800,320 800,220 720)))",Tůně,0.9' >"$tmp/VodniPlochaP.csv"
  printf '%s' '"WKT","String(60)","Real(10.2)"' >"$tmp/VodniPlochaP.csvt"
  for f in SilniceL:A_Doprava MostB:A_Doprava VodniPlochaP:B_Vodni_hospodarstvi; do
    ogr2ogr -f "ESRI Shapefile" -lco ENCODING=UTF-8 "$dir/${f#*:}/${f%%:*}.shp" "$tmp/${f%%:*}.csv"
  done
  rm -rf "$tmp"
}

session mapdb demo.zs demo
session dbase demo-dbase.zs dBase
if [ ! -d "$DEMO/mapdb/Export" ]; then
  echo "== no export wrote demo/mapdb/Export: three phenomena written there with ogr2ogr"
  export_tree "$DEMO/mapdb/Export"
fi
session mapdb demo-import.zs import
echo "== the import protocol ($DEMO/mapdb/Pracovni/ImportPAZ.txt):"
cat "$DEMO/mapdb/Pracovni/ImportPAZ.txt"
echo
echo "== done. The demo map drawn: $DEMO/mapdb/Brezina.svg; the imported map: $DEMO/mapdb/Import.svg"

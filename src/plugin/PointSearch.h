// The module's search for a point near the cursor: vertices of the objects
// drawn in a view, optionally a point on a nearby line found by the host and
// a crossing of the map grid. It counts distinct candidates rather than
// picking the nearest, so that a caller can ask the user to click again
// where two points compete.
#pragma once

#include "host/HostIntf.h"

namespace paz {

// The host setting "LocateZone" (pixels); 4 when app is null, the setting is
// missing or not a non-negative integer.
int LocateZone(IApp* app);

// Candidates within zone pixels of (x, y): 0 none, 1 exactly one (x, y, z
// are moved onto it), 2 or more (x, y, z are left as they came). Vertices
// within 0.001 of each other count once. onLine also asks the host
// (IQMapView.SnapNear); grid also tries the crossings of the active map's
// grid, the first within the zone in row-then-column order. Host failures raise.
int FindPoint(IQMapView& view, int zone, double& x, double& y, double& z, bool onLine, bool grid);

}  // namespace paz

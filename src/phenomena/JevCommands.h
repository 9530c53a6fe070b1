// The work of the insert and edit commands on the phenomenon dialog. The
// commands themselves (map tool and plain command) live with the other
// commands; what they do with the dialog, the tables and the map is here.
#pragma once

#include "host/HostIntf.h"

namespace paz {

// The insert command's point (x, y, z) in view: the dialog in its insert
// role, then a new object of the phenomenon's geometry with the point as its
// first vertex, its row under a new ID, in the phenomenon's layer, and the
// host's tool to go on with (detection for points, modification with a
// right-button press at the point for lines and areas). True when the object
// was inserted; `finished` is set just before the host's tool is started.
// False, with nothing changed, when the dialog cannot start, is cancelled or
// its phenomenon has no known geometry. Host failures raise.
bool InsertJevAt(IQMapView& view, IApp* app, double x, double y, double z, bool& finished);

// The edit command: the current object's row in the dialog's edit role,
// saved with its system fields; the object, and on request the other
// selected objects of the same geometry that have no row yet, moved into the
// phenomenon's layer. Ends silently (EAbort) when the dialog cannot start,
// is cancelled, or after "Zobrazit vše"; a view without a current object
// gets a message saying so.
void EditCurrentJev(IQMapView& view, IApp* app);

}  // namespace paz

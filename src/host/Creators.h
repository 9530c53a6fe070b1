// The module's creators of host objects. Each asks the COM class registry for
// a new object of its class and returns the interface the callers use; a class
// the host does not provide raises EHostError naming the creator.
#pragma once

#include "host/Com.h"
#include "host/HostIntf.h"

namespace paz {

// Class identifiers of the host objects the module creates.
constexpr Guid kClsidEventControl = MakeGuid("{BBB70DB6-5EFC-47C0-8941-AAF8BBFFCF65}");
constexpr Guid kClsidPointObj = MakeGuid("{B1FA4A82-9DEC-11D4-9907-0040333570B5}");
constexpr Guid kClsidLineObj = MakeGuid("{FCD51F2D-A4D2-11D4-9907-0040333570B5}");
constexpr Guid kClsidPolygonObj = MakeGuid("{FCD51F2F-A4D2-11D4-9907-0040333570B5}");
constexpr Guid kClsidObjectsCollection = MakeGuid("{8E98A29C-A25C-4688-8234-1AEC59BE3943}");
constexpr Guid kClsidOpenFileDialog = MakeGuid("{BBEC69AA-FDB2-404F-910D-4E3A5C790DD5}");
constexpr Guid kClsidSaveFileDialog = MakeGuid("{AF333469-5F7F-4FA7-A94B-CE48C29E100E}");
constexpr Guid kClsidLegendDialog = MakeGuid("{6F855B3F-B962-461D-AE19-78E03844715B}");
constexpr Guid kClsidInputCoordDialog = MakeGuid("{0976B107-8527-4453-A95D-C134E9C79FAA}");

// The event control of a map-interaction command; its IQMEvent interface
// (As<IQMEvent>()) is what IQMapView.AddEventSink receives.
ComPtr<IQMEventControl> CoEventControl();
ComPtr<IPointObj> CoPointObj();
ComPtr<ILineObj> CoLineObj();
ComPtr<IPolygonObj> CoPolygonObj();
ComPtr<IObjectsCollection> CoObjectsCollection();
ComPtr<IHostFileDialog> CoOpenFileDialog();
ComPtr<IHostFileDialog> CoSaveFileDialog();
ComPtr<ILegendDialog> CoLegendDialog();
ComPtr<ICoordDialog> CoInputCoordDialog();

}  // namespace paz

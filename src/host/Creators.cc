/*
 * Each creator pairs one class identifier from Creators.h with the interface of its return type,
 * and passes its own name as text, so the EHostError raised on failure names the function the
 * caller used.
 */
#include "host/Creators.h"

#include "host/ComRegistry.h"

namespace paz {

ComPtr<IQMEventControl> CoEventControl() {
  return CreateComObject<IQMEventControl>(kClsidEventControl, "CoEventControl");
}
ComPtr<IPointObj> CoPointObj() { return CreateComObject<IPointObj>(kClsidPointObj, "CoPointObj"); }
ComPtr<ILineObj> CoLineObj() { return CreateComObject<ILineObj>(kClsidLineObj, "CoLineObj"); }
ComPtr<IPolygonObj> CoPolygonObj() {
  return CreateComObject<IPolygonObj>(kClsidPolygonObj, "CoPolygonObj");
}
ComPtr<IObjectsCollection> CoObjectsCollection() {
  return CreateComObject<IObjectsCollection>(kClsidObjectsCollection, "CoObjectsCollection");
}
// The open and save dialogs share IHostFileDialog; only the class identifier chosen here tells
// them apart.
ComPtr<IHostFileDialog> CoOpenFileDialog() {
  return CreateComObject<IHostFileDialog>(kClsidOpenFileDialog, "CoOpenFileDialog");
}
ComPtr<IHostFileDialog> CoSaveFileDialog() {
  return CreateComObject<IHostFileDialog>(kClsidSaveFileDialog, "CoSaveFileDialog");
}
ComPtr<ILegendDialog> CoLegendDialog() {
  return CreateComObject<ILegendDialog>(kClsidLegendDialog, "CoLegendDialog");
}
ComPtr<ICoordDialog> CoInputCoordDialog() {
  return CreateComObject<ICoordDialog>(kClsidInputCoordDialog, "CoInputCoordDialog");
}

}  // namespace paz

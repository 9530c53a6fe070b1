/*
 * Tests the reference host's map model through its COM-style interfaces and through its direct C++
 * members. The areas covered are layers keyed by number, objects moving between layers, drawing
 * object IDs, the extent, the grid, the legend and file names. Each test builds a THostMap with
 * MakeCom and fills it through AddLayer and Insert. It then calls interface methods wrapped in
 * HostCheck with the call's name, or compares a returned HResult with kInvalidArg where a refusal
 * is expected. Point and CountOf are the shared helpers that make a one-vertex object and read a
 * layer's count.
 */
#include "refhost/Map.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/Creators.h"

namespace paz::refhost {
namespace {

// Makes a kind 'B' object with one element of empty kind holding the single vertex (x, y, 0); the
// ID is 0 unless given.
ComPtr<THostObject> Point(double x, double y, int32_t id = 0) {
  auto o = THostObject::Create('B');
  o->AddElement("", {{x, y, 0}});
  o->set_id(id);
  return o;
}

// Starts at -1 so that a count the call never wrote shows up as -1 in a failed expectation instead
// of passing for an empty layer.
int32_t CountOf(LayerObjects* objects) {
  int32_t n = -1;
  HostCheck(objects->Count(&n), "LayerObjects.Count");
  return n;
}

// Find on an absent number succeeds with a null layer, while Add creates the layer or returns the
// one already there. Items come in ascending number, so layer 7, added after 512, is item 0.
TEST(MapLayers, FindAddAndRangeOfNumbers) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  ComPtr<ILayer> layer;
  HostCheck(map->Find(512, layer.out()), "Layers.Find");
  EXPECT_FALSE(layer);
  HostCheck(map->Add(512, layer.out()), "Layers.Add");
  ASSERT_TRUE(layer);
  ComPtr<ILayer> again;
  HostCheck(map->Add(512, again.out()), "Layers.Add");
  EXPECT_TRUE(SameObject(layer.get(), again.get()));  // no second layer of one number
  // A null out pointer still creates layer 7, as the count of 2 below shows.
  HostCheck(map->Add(7, nullptr), "Layers.Add");
  int32_t n = 0, number = 0;
  HostCheck(map->Count(&n), "Layers.Count");
  EXPECT_EQ(n, 2);
  HostCheck(map->Item(0, again.out()), "Layers.Item");
  HostCheck(again->GetNumber(&number), "ILayer.GetNumber");
  EXPECT_EQ(number, 7);  // items in ascending number

  // Both numbers lie just outside the accepted layer numbers, so Add refuses them before creating
  // anything.
  for (int32_t bad : {-1, 10000}) {
    EXPECT_EQ(map->Add(bad, again.out()), kInvalidArg) << bad;
  }
  ComPtr<IMap> back;
  HostCheck(layer->GetMap(back.out()), "ILayer.GetMap");
  // The layer's map is compared by identity with the map that made it, not by interface pointer.
  EXPECT_TRUE(SameObject(back.get(), map->Identity()));
}

// A bound of 0 leaves that side open, and both bounds are inclusive. With lo 1000, scale 1000 is
// visible but 999 is not; with hi 5000, scale 5000 is visible but 5001 is not.
TEST(MapLayers, VisibilityByScale) {
  // A layer made with no map and number 1; held keeps it alive, and the reference gives direct
  // access to SetRange.
  auto held = MakeCom<THostLayer>(nullptr, 1);
  THostLayer& layer = *held;
  struct Case {
    double lo, hi, scale;
    bool visible;
  } cases[] = {
      {0, 0, 1e9, true},     {1000, 0, 999, false},  {1000, 0, 1000, true},
      {0, 5000, 5000, true}, {0, 5000, 5001, false}, {1000, 5000, 2000, true},
  };
  for (const Case& c : cases) {
    layer.SetRange(c.lo, c.hi);
    WordBool v = 0;
    HostCheck(layer.IsVisibleAt(c.scale, &v), "ILayer.IsVisibleAt");
    EXPECT_EQ(FromWordBool(v), c.visible) << c.lo << ".." << c.hi << " at " << c.scale;
  }
  // Unlike SetRange used above, the interface setter refuses a lower bound greater than the upper
  // one.
  EXPECT_EQ(layer.SetVisibleRange(5000, 1000), kInvalidArg);
}

// One layer holds an object at a time, and the object reports its layer both as a number and as an
// interface. Removing the object clears both, and a read-only layer refuses edits.
TEST(MapLayers, ObjectsMoveBetweenLayersAndKnowTheirLayer) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  THostLayer& a = map->AddLayer(100);
  THostLayer& b = map->AddLayer(200);
  auto p = Point(1, 2);
  HostCheck(a.Add(p->AsObj()), "LayerObjects.Add");
  HostCheck(a.Add(p->AsObj()), "LayerObjects.Add");  // already there: stays once
  EXPECT_EQ(CountOf(&a), 1);
  int32_t number = 0;
  HostCheck(p->GetLayerNumber(&number), "Obj.GetLayerNumber");
  EXPECT_EQ(number, 100);

  HostCheck(b.Add(p->AsObj()), "LayerObjects.Add");  // moves it
  EXPECT_EQ(CountOf(&a), 0);
  EXPECT_EQ(CountOf(&b), 1);
  ComPtr<IUnknown> layer;
  HostCheck(p->GetLayer(layer.out()), "Obj.GetLayer");
  // GetLayer hands back IUnknown, so ILayer must be queried before the number can be read.
  ComPtr<ILayer> asLayer = layer.As<ILayer>();
  ASSERT_TRUE(asLayer);
  HostCheck(asLayer->GetNumber(&number), "ILayer.GetNumber");
  EXPECT_EQ(number, 200);

  // p now sits in b, so a refuses to remove it and b still holds it.
  EXPECT_EQ(a.Remove(p->AsObj()), kInvalidArg);  // not in that layer
  HostCheck(b.Remove(p->AsObj()), "LayerObjects.Remove");
  HostCheck(p->GetLayer(layer.out()), "Obj.GetLayer");
  EXPECT_FALSE(layer);
  HostCheck(p->GetLayerNumber(&number), "Obj.GetLayerNumber");
  EXPECT_EQ(number, 0);

  b.set_read_only(true);
  // Starts at kTrue so the test can see that LockForEdit really wrote false.
  WordBool locked = kTrue;
  HostCheck(b.LockForEdit(&locked), "ILayer.LockForEdit");
  EXPECT_FALSE(FromWordBool(locked));
  EXPECT_FALSE(Succeeded(b.Add(p->AsObj())));
}

// The object outlives the map, so the map's destruction must clear the object's link to its layer;
// GetLayer then yields null, not a freed layer.
TEST(MapLayers, ObjectOutlivesItsMapWithoutADanglingLayer) {
  auto p = Point(1, 2);
  {
    auto map = MakeCom<THostMap>("/tmp/a.map");
    map->AddLayer(3).Insert(p.get());
  }
  ComPtr<IUnknown> layer;
  HostCheck(p->GetLayer(layer.out()), "Obj.GetLayer");
  EXPECT_FALSE(layer);
}

// Covers how new IDs are drawn, which objects AddObject accepts, NotifyChanged's record of calls,
// and CollectLayerObjects appending a layer's objects in insertion order.
TEST(MapObjects, NewIdsAddObjectAndCollect) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  THostLayer& layer = map->AddLayer(5);
  auto group = THostObject::Create('G');
  group->AddMember(Point(0, 0, 41));  // IDs inside groups count too
  layer.Insert(group.get());
  layer.Insert(Point(1, 1, 7).get());
  int32_t id = 0;
  // The largest ID held is 41 inside the group (the top-level point has 7), so the first draw
  // gives 42.
  HostCheck(map->NewObjectID(0, &id), "IMap.NewObjectID");
  EXPECT_EQ(id, 42);
  HostCheck(map->NewObjectID(0, &id), "IMap.NewObjectID");
  EXPECT_EQ(id, 43);  // drawn IDs are not handed out again, even unused

  auto loose = Point(3, 3);
  // loose is in no layer yet, so the map refuses it.
  EXPECT_EQ(map->AddObject(loose->AsObj(), kTrue), kInvalidArg);
  auto other = MakeCom<THostMap>("/tmp/b.map");
  other->AddLayer(5).Insert(loose.get());
  EXPECT_EQ(map->AddObject(loose->AsObj(), kTrue), kInvalidArg);  // another map's object
  // Inserting moves loose out of the other map's layer 5 into this one, after which AddObject
  // accepts it.
  layer.Insert(loose.get());
  HostCheck(map->AddObject(loose->AsObj(), kTrue), "IMap.AddObject");
  EXPECT_EQ(map->added_count, 1);

  HostCheck(map->NotifyChanged(kTrue), "IMap.NotifyChanged");
  // NotifyChanged keeps the flag it was given and counts each call.
  EXPECT_TRUE(map->last_ids_changed);
  EXPECT_EQ(map->notify_count, 1);

  auto collection = MakeCom<TObjectsCollection>();
  collection->items.push_back(Point(9, 9));  // collecting appends
  // Layer 5 holds the group, point 7 and loose in insertion order; after the one item already
  // present that makes 4, with group at index 1 and loose at 3.
  HostCheck(map->CollectLayerObjects(5, collection.get()), "IMap.CollectLayerObjects");
  ASSERT_EQ(collection->items.size(), 4u);
  EXPECT_EQ(collection->items[1].get(), group.get());
  EXPECT_EQ(collection->items[3].get(), loose.get());
  // Layer 6 does not exist; collecting from it succeeds and appends nothing.
  HostCheck(map->CollectLayerObjects(6, collection.get()), "IMap.CollectLayerObjects");
  EXPECT_EQ(collection->items.size(), 4u);
}

// The map keeps its largest ID between draws; every way an ID can grow after
// a draw must reach the next one.
TEST(MapObjects, NewIdsSeeIdsChangedAfterTheLastDraw) {
  // Each change receives the layer, the top-level point (ID 8), the group and its member (ID 3),
  // and lifts some ID to 900 by one route.
  struct TCase {
    const char* name;
    std::function<void(THostLayer&, THostObject& point, THostObject& group,
                        THostObject& member)>
        change;
  };
  // The generic lambdas take only the argument their route needs and convert to the std::function
  // signature above.
  const TCase cases[] = {
      {"renumbered object", [](auto&, auto& point, auto&, auto&) { point.set_id(900); }},
      {"renumbered through Obj.SetID",
       [](auto&, auto& point, auto&, auto&) { HostCheck(point.SetID(900), "Obj.SetID"); }},
      {"renumbered group member", [](auto&, auto&, auto&, auto& member) { member.set_id(900); }},
      {"group gains a member",
       [](auto&, auto&, auto& group, auto&) {
         HostCheck(group.Add(Point(5, 5, 900)->AsObj()), "IGroupObj.Add");
       }},
      {"object moved in from another map",
       [](auto& layer, auto&, auto&, auto&) {
         auto other = MakeCom<THostMap>("/tmp/b.map");
         auto moved = Point(6, 6, 900);
         other->AddLayer(1).Insert(moved.get());
         // The other map already counts ID 900; the insert below must carry that ID into the
         // target map's count.
         ASSERT_EQ(other->NextId(), 901);
         layer.Insert(moved.get());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = MakeCom<THostMap>("/tmp/a.map");
    THostLayer& layer = map->AddLayer(5);
    auto point = Point(1, 1, 8);
    auto member = Point(2, 2, 3);
    auto group = THostObject::Create('G');
    group->AddMember(member);
    layer.Insert(point.get());
    layer.Insert(group.get());
    // Before any change the largest ID is the point's 8, so the next is 9.
    EXPECT_EQ(map->NextId(), 9);
    c.change(layer, *point, *group, *member);
    // Whatever route raised an ID to 900, the next must be 901.
    EXPECT_EQ(map->NextId(), 901);
  }
}

// The ID space ends at the largest 32-bit ID; past it the host refuses with
// a Czech text instead of wrapping round to negative, duplicate IDs.
TEST(MapObjects, NoIdIsHandedOutPastTheLargest) {
  // The limit is reached either through the last ID drawn or through an object already holding
  // INT32_MAX.
  const struct {
    const char* what;
    int32_t lastId, objectId;
  } cases[] = {
      {"by the last ID drawn", INT32_MAX, 5},
      {"by an object's ID", 5, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto map = MakeCom<THostMap>("/tmp/plna.map");
    map->set_last_id(c.lastId);
    map->AddLayer(1).Insert(Point(0, 0, c.objectId).get());
    // Clears any error left pending earlier, so that the text read below belongs to this draw
    // alone.
    TakeCallError();
    // 17 is a marker: a refused draw must leave the out value untouched.
    int32_t id = 17;
    EXPECT_FALSE(Succeeded(map->NewObjectID(0, &id)));
    EXPECT_EQ(id, 17);
    // The refused draw also leaves the map's last drawn ID where it was.
    EXPECT_EQ(map->last_id(), c.lastId);
    const std::string text = TakeCallError();
    EXPECT_NE(text.find("/tmp/plna.map"), std::string::npos) << text;
    EXPECT_NE(text.find("2147483647"), std::string::npos) << text;
    EXPECT_TRUE(TakeCallError().empty());  // handed over once
  }
  // From INT32_MAX - 1 exactly one draw succeeds and yields INT32_MAX. The next is refused and id
  // keeps that last value.
  auto map = MakeCom<THostMap>("/tmp/plna.map");
  map->set_last_id(INT32_MAX - 1);
  int32_t id = 0;
  HostCheck(map->NewObjectID(0, &id), "IMap.NewObjectID");
  EXPECT_EQ(id, INT32_MAX);
  EXPECT_FALSE(Succeeded(map->NewObjectID(0, &id)));
  EXPECT_EQ(id, INT32_MAX);
}

// An empty map reports its frame. Once objects exist, the frame no longer counts: the points (100,
// 200) and (-100, 50) give x from -100 to 100 and y from 50 to 200, inside or outside the old
// -5..5.
TEST(MapExtent, ObjectsOrTheFrameOfAnEmptyMap) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  map->frame = {-5, -5, 5, 5, true};
  double x1, y1, x2, y2;
  HostCheck(map->GetExtent(&x1, &y1, &x2, &y2), "IMap.GetExtent");
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-5, -5, 5, 5}));
  map->AddLayer(1).Insert(Point(100, 200).get());
  map->AddLayer(2).Insert(Point(-100, 50).get());
  map->AddLayer(3);  // empty layers add nothing
  HostCheck(map->GetExtent(&x1, &y1, &x2, &y2), "IMap.GetExtent");
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-100, 50, 100, 200}));
}

// Rows and columns come back in the order given, indexed from 0; rows hold two lines, so index 2
// is refused.
TEST(MapGrid, RowsAndColumnsInOrder) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  map->grid_shown = true;
  map->grid_rows = {100, 200};
  map->grid_columns = {10, 20, 30};
  WordBool shown = 0;
  HostCheck(map->IsGridShown(&shown), "IMap.IsGridShown");
  EXPECT_TRUE(FromWordBool(shown));
  ComPtr<IGridLines> rows, cols;
  HostCheck(map->GetGridRows(rows.out()), "IMap.GetGridRows");
  HostCheck(map->GetGridColumns(cols.out()), "IMap.GetGridColumns");
  int32_t n = 0;
  double v = 0;
  HostCheck(cols->Count(&n), "Count");
  EXPECT_EQ(n, 3);
  HostCheck(cols->Item(2, &v), "Item");
  EXPECT_EQ(v, 30);
  HostCheck(rows->Item(0, &v), "Item");
  EXPECT_EQ(v, 100);
  EXPECT_EQ(rows->Item(2, &v), kInvalidArg);
}

// Legend definitions are added by layer number, styles are reached by letter, and group names by
// group number. Everything set through the interfaces is then read back from the C++ model.
TEST(MapLegend, DefinitionsStylesAndGroups) {
  auto map = MakeCom<THostMap>("/tmp/a.map");
  ComPtr<ILegend> legend;
  HostCheck(map->GetLegend(legend.out()), "IMap.GetLegend");
  ComPtr<ILayerDef> def;
  HostCheck(legend->Find(512, def.out()), "Legend.Find");
  EXPECT_FALSE(def);
  HostCheck(legend->Add(512, def.out()), "Legend.Add");
  HostCheck(def->SetName(BstrHolder::FromUtf8("Silnice (A088)").get()), "SetName");
  // Definition 512 falls in group 512 / 100 = 5, which is where groups.at(5) finds the name below.
  HostCheck(legend->SetGroupName(512 / 100, BstrHolder::FromUtf8("Doprava").get()), "SetGroupName");

  ComPtr<ILayerStyle> style;
  HostCheck(def->GetStyle(u"L", style.out()), "GetStyle");
  HostCheck(style->SetSwitch(kTrue), "SetSwitch");
  HostCheck(style->SetWidth(3.0f), "SetWidth");
  HostCheck(style->SetWidth2(5.0f), "SetWidth2");
  // Color2 is set before Color, and the read-back finds each in its own field, so neither setter
  // overwrites the other.
  HostCheck(style->SetColor2(0xFFFF0000), "SetColor2");
  HostCheck(style->SetColor(0xFFFFFF00), "SetColor");
  // Only known letters give a style; X is refused.
  EXPECT_EQ(def->GetStyle(u"X", style.out()), kInvalidArg);
  // Changed counts once into change_count and stores kFalse as last_redraw.
  HostCheck(legend->Changed(kFalse), "Legend.Changed");

  // Read back through the model: the same definition, one style per letter.
  const THostLayerDef* model = map->legend().FindDef(512);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->name, "Silnice (A088)");
  ASSERT_EQ(model->styles.size(), 1u);
  const THostLayerStyle& s = *model->styles.at('L');
  EXPECT_TRUE(s.on);
  EXPECT_EQ(s.width, 3.0f);
  EXPECT_EQ(s.width2, 5.0f);
  EXPECT_EQ(s.color, 0xFFFFFF00u);
  EXPECT_EQ(s.color2, 0xFFFF0000u);
  EXPECT_EQ(map->legend().groups.at(5), "Doprava");
  EXPECT_EQ(map->legend().change_count, 1);
  EXPECT_FALSE(map->legend().last_redraw);

  BstrHolder name;
  // Group 7 was never named: the call succeeds with an empty name.
  HostCheck(legend->GetGroupName(7, name.out()), "GetGroupName");
  EXPECT_EQ(name.Utf8(), "");
  // 100 is refused as a group number, while 5 was accepted above.
  EXPECT_EQ(legend->SetGroupName(100, u"x"), kInvalidArg);
  EXPECT_EQ(legend->Add(10000, def.out()), kInvalidArg);
  // A definition does not put a layer into the map.
  ComPtr<ILayer> layer;
  HostCheck(map->Find(512, layer.out()), "Layers.Find");
  EXPECT_FALSE(layer);
}

// The settings file is the map's path with .ini in place of .map. In alias notation, the alias
// whose directory holds the file replaces that prefix, so /srv/paz/mapy/obec.ini becomes
// PAZ:/mapy/obec.ini. The aliases are given one with and one without a trailing slash.
TEST(MapFiles, NamesOfNewMapsAndTheSettingsFileInAliasNotation) {
  auto aliases = std::make_shared<TAliasTable>();
  aliases->entries = {{"Data", "/srv/data/"}, {"PAZ", "/srv/paz"}};
  auto map = MakeCom<THostMap>("/srv/paz/mapy/obec.map", aliases);
  EXPECT_TRUE(map->IsSaved());
  EXPECT_EQ(map->SettingsFileName(), "/srv/paz/mapy/obec.ini");
  BstrHolder name;
  HostCheck(map->GetAliasFileName(name.out()), "IMap.GetAliasFileName");
  EXPECT_EQ(name.Utf8(), "PAZ:/mapy/obec.ini");
  HostCheck(map->GetFileName(name.out()), "IMap.GetFileName");
  EXPECT_EQ(name.Utf8(), "/srv/paz/mapy/obec.map");

  // A directory that merely starts like an alias's is not under it.
  auto elsewhere = MakeCom<THostMap>("/srv/pazx/obec.map", aliases);
  HostCheck(elsewhere->GetAliasFileName(name.out()), "IMap.GetAliasFileName");
  EXPECT_EQ(name.Utf8(), "/srv/pazx/obec.ini");

  // A map named with a ~BD prefix, like the new maps in the file tests, counts as not saved.
  EXPECT_FALSE(MakeCom<THostMap>("/tmp/~BD3.map")->IsSaved());
}

}  // namespace
}  // namespace paz::refhost

// Shapefiles built record by record for the import tests, and the import
// workspace: the phenomenon dialog in its import role on the test map.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "JevFixture.h"
#include "ShpBytes.h"
#include "TestDir.h"
#include "db/dbase/DbfFile.h"

namespace paz::test {

using testing_shp::TBytes;

// One record's content from its shape type on.
inline std::string PointRec(double x, double y) {
  return TBytes().LE(1).D(x).D(y).str();
}
inline std::string NullRec() { return TBytes().LE(0).str(); }
// A polyline (type 3) or polygon (5) of parts given by their vertices.
inline std::string PolyRec(int32_t type, const std::vector<std::vector<std::pair<double, double>>>& parts) {
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  size_t n = 0;
  for (const auto& p : parts)
    for (auto [x, y] : p) {
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      ++n;
    }
  TBytes b;
  b.LE(static_cast<uint32_t>(type)).D(x1).D(y1).D(x2).D(y2);
  b.LE(static_cast<uint32_t>(parts.size())).LE(static_cast<uint32_t>(n));
  uint32_t start = 0;
  for (const auto& p : parts) {
    b.LE(start);
    start += static_cast<uint32_t>(p.size());
  }
  for (const auto& p : parts)
    for (auto [x, y] : p) b.D(x).D(y);
  return b.str();
}
inline std::string LineRec(double x0, double y0, double x1, double y1) {
  return PolyRec(3, {{{x0, y0}, {x1, y1}}});
}
// A multipoint (type 8) of one point.
inline std::string MultiPointRec(double x, double y) {
  return TBytes().LE(8).D(x).D(y).D(x).D(y).LE(1).D(x).D(y).str();
}

struct TShpFiles {
  std::vector<std::string> records;  // contents from the shape type on
  bool withShx = true;
  // Bytes put before record strayAt (with its index pointing past them).
  int strayAt = -1;
  std::string stray;
  // Added to the header's file length, in words.
  int lengthDelta = 0;
  // Bytes appended after the last record.
  std::string tail;
  // Record index -> the content length its header claims, in words.
  std::vector<std::pair<int, uint32_t>> claimedWords;
  // Record index -> the offset its index entry gives, in words.
  std::vector<std::pair<int, uint32_t>> indexOffsets;
};

// Writes base.shp (and base.shx) from the records.
inline void WriteShapefile(const std::string& base, const TShpFiles& f) {
  TBytes body, index;
  uint32_t offset = 100;
  int32_t type = 0;
  for (size_t i = 0; i < f.records.size(); ++i) {
    if (static_cast<int>(i) == f.strayAt) {
      body.Raw(f.stray);
      offset += static_cast<uint32_t>(f.stray.size());
    }
    const std::string& c = f.records[i];
    if (type == 0 && c.size() >= 4) type = static_cast<unsigned char>(c[0]);
    uint32_t words = static_cast<uint32_t>(c.size() / 2);
    for (auto [at, w] : f.claimedWords)
      if (at == static_cast<int>(i)) words = w;
    uint32_t indexOffset = offset / 2;
    for (auto [at, o] : f.indexOffsets)
      if (at == static_cast<int>(i)) indexOffset = o;
    body.BE(static_cast<uint32_t>(i + 1)).BE(words).Raw(c);
    index.BE(indexOffset).BE(words);
    offset += 8 + static_cast<uint32_t>(c.size());
  }
  body.Raw(f.tail);
  const uint32_t words = static_cast<uint32_t>((100 + body.size()) / 2 - f.tail.size() / 2) +
                         static_cast<uint32_t>(f.lengthDelta);
  TBytes shp;
  shp.Header(words, type, 0, 0, 100, 100).Raw(body.str());
  WriteFile(base + ".shp", shp.str());
  std::filesystem::remove(base + ".shx");
  if (f.withShx) {
    TBytes shx;
    shx.Header(static_cast<uint32_t>((100 + index.size()) / 2), type, 0, 0, 100, 100)
        .Raw(index.str());
    WriteFile(base + ".shx", shx.str());
  }
}

// Writes base.dbf with the fields and rows.
inline void WriteDbf(const std::string& base, const std::vector<db::TDbfField>& fields,
                     const std::vector<std::vector<db::TValue>>& rows,
                     db::TDbfCodePage cp = db::TDbfCodePage::Cp1250, bool writeCpg = true) {
  db::TDbfCreateOptions options;
  options.codePage = cp;
  options.writeCpg = writeCpg;
  auto dbf = db::TDbfFile::Create(base + ".dbf", fields, options);
  for (const auto& r : rows) dbf->Append(r);
  dbf->Close();
}

// The template's fields without ID: a source every template field but ID
// finds its namesake in, so the assignment is silent.
inline std::vector<db::TDbfField> SourceFields(bool withShapeArea = true) {
  std::vector<db::TDbfField> f = StandardFields(withShapeArea);
  f.erase(f.begin());
  return f;
}
// A source row of SourceFields with only NAZEV filled.
inline std::vector<db::TValue> NamedRow(const std::string& nazev) {
  return {db::TValue(nazev)};
}

class TImportTest : public TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    backend_.OnMessageType(TMsgDlgType::mtInformation, "OK", /*persistent=*/true);
    const std::string work = dir_ / "Pracovni";
    std::filesystem::create_directories(work);
    PutAlias("Pracovní", work + ";dBase;" + work);
  }

  // Every text preview of the test is closed with this answer ("Ano"/"Ne").
  void AnswerPreview(const std::string& answer) {
    backend_.OnForm("FormPreview", {{"radio", "RadioGroup1", {answer}}, {"press", "Button1"}},
                    /*persistent=*/true);
  }

  // The import dialog on phenomenon jev, importing from dir.
  std::unique_ptr<TJevyDlg> ImportDialog(const std::string& jev, const std::string& dir) {
    auto dlg = RoleDialog(TJevyRole::Import, "Import", true);
    Choose(*dlg, jev);
    dlg->Dir.SetText(dir);
    return dlg;
  }

  // The objects of a layer of the test map, in layer order.
  std::vector<refhost::THostObject*> LayerObjects(int number) const {
    std::vector<refhost::THostObject*> out;
    if (auto* layer = map_->FindLayer(number))
      for (const auto& o : layer->objects()) out.push_back(o.get());
    return out;
  }
  // "ID|NAZEV" of every row of the phenomenon's table in ID order.
  std::string IdNames(const std::string& jev) const {
    return Rows(TableConnection(),
                "select [ID], [NAZEV] from " + TableSqlName(Spec(jev)) + " order by [ID]");
  }
  int RowCount(const std::string& jev) const {
    db::TDataSet ds;
    ds.SetConnectionString(TableConnection());
    ds.SetCommandText("select * from " + TableSqlName(Spec(jev)));
    ds.Open();
    return ds.RecordCount();
  }
  std::vector<std::string> InfoTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "information") texts.push_back(r.Text);
    return texts;
  }

  TTestDir src_;
};

}  // namespace paz::test

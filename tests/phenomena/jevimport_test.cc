// Import of shapefiles into phenomena: one file through the dialog's "OK",
// the field assignment, raw text, the first-object deletion and the folder
// tree of "Importovat vše" with its protocol.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ImportFixture.h"
#include "platform/FileNames.h"
#include "tables/DbfToJev.h"
#include "ui/UserActions.h"

namespace paz::test {
namespace {

using db::TDbfField;
using db::TValue;

// Three lines with rows A, B, C.
TShpFiles ThreeLines() {
  TShpFiles f;
  f.records = {LineRec(0, 0, 10, 0), LineRec(0, 5, 10, 5), LineRec(0, 9, 3, 9)};
  return f;
}

class ImportStorage : public TImportTest, public ::testing::WithParamInterface<TStorage> {};

TEST_P(ImportStorage, LinesWithAndWithoutIndexPairObjectsWithRows) {
  MakeWorkspace(GetParam());
  // With the index, stray bytes before the second record are found past.
  for (const bool withShx : {true, false}) {
    SCOPED_TRACE(withShx ? "with .shx" : "without .shx");
    TShpFiles f = ThreeLines();
    f.withShx = withShx;
    if (withShx) {
      f.strayAt = 1;
      f.stray = std::string(12, '\x7f');
    }
    WriteShapefile(src_ / "SilniceL", f);
    WriteDbf(src_ / "SilniceL", SourceFields(),
             {NamedRow("A"), NamedRow("B"), NamedRow("C")});
    auto dlg = ImportDialog("SilniceL", src_.path());
    AnswerPreview("Ne");
    dlg->BtnClick(dlg->Btn);
    // Count is reset for each run: three objects per pass, never six.
    EXPECT_EQ(dlg->Count, 3);
  }
  // The fixture's one object of layer 201 had ID 1; four objects: IDs 1..4.
  const auto objects = LayerObjects(201);
  // Seven is the fixture's one object plus three per pass over two passes.
  ASSERT_EQ(objects.size(), 7u);
  const refhost::THostObject* last = objects.back();
  EXPECT_EQ(last->kind(), 'L');
  ASSERT_EQ(last->elements().size(), 1u);
  ASSERT_EQ(last->elements()[0]->points.size(), 2u);
  EXPECT_EQ(last->elements()[0]->points[1], (refhost::TVertex{3, 9, 0}));
  // The second file's first new ID (8) deleted nothing of the first file's rows.
  EXPECT_EQ(IdNames("SilniceL"), "5|A;6|B;7|C;8|A;9|B;10|C");
  // Index 0 is the fixture's object and is skipped. Objects 1..6 carry IDs 5..10, the same IDs as
  // the rows checked just above, so each object is paired with its row.
  for (size_t i = 1; i < objects.size(); ++i) EXPECT_EQ(objects[i]->id(), static_cast<int>(i) + 4);
  EXPECT_EQ(InfoTexts(), (std::vector<std::string>{"Počet importovaných jevů: 3.",
                                                   "Počet importovaných jevů: 3."}));
}

// Each instance is named by StorageName of its storage, so every test runs once per storage kind
// under a readable name.
INSTANTIATE_TEST_SUITE_P(Storage, ImportStorage,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return StorageName(info.param); });

// Fifty point records go into the line phenomenon SilniceL. The run ends at the first record with
// a type error and a count of 0. It adds no object beyond the fixture's one and no row.
TEST_F(TImportTest, PointsIntoALinePhenomenonStopAtTheFirstRecord) {
  MakeWorkspace(TStorage::MapDatabase);
  TShpFiles f;
  for (int i = 0; i < 50; ++i) f.records.push_back(PointRec(i, i));
  WriteShapefile(src_ / "SilniceL", f);
  std::vector<std::vector<TValue>> rows(50, NamedRow("bod"));
  WriteDbf(src_ / "SilniceL", SourceFields(), rows);
  auto dlg = ImportDialog("SilniceL", src_.path());
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nesoulad typu jevu a objektu."});
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet importovaných jevů: 0."});
  EXPECT_EQ(LayerObjects(201).size(), 1u);
  EXPECT_EQ(RowCount("SilniceL"), 0);
}

// The null shape and the multipoint create no object, but each still uses up its dbf row. Row D
// therefore pairs with the fourth record. The info text then has several lines: the count and a
// multipoint line.
TEST_F(TImportTest, NullShapesAndMultipointsConsumeTheirRows) {
  MakeWorkspace(TStorage::MapDatabase);
  TShpFiles f;
  f.records = {LineRec(0, 0, 1, 1), NullRec(), MultiPointRec(4, 4), LineRec(2, 2, 3, 3)};
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", SourceFields(),
           {NamedRow("A"), NamedRow("nic"), NamedRow("multi"), NamedRow("D")});
  auto dlg = ImportDialog("SilniceL", src_.path());
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(IdNames("SilniceL"), "5|A;6|D");
  const auto objects = LayerObjects(201);
  ASSERT_EQ(objects.size(), 3u);
  // objects[2] is the second imported object. Its first vertex (2,2) is that of the fourth record,
  // which confirms that row D went with it.
  EXPECT_EQ(objects[2]->elements()[0]->points[0], (refhost::TVertex{2, 2, 0}));
  ASSERT_EQ(InfoTexts().size(), 1u);
  EXPECT_NE(InfoTexts()[0].find("Počet importovaných jevů: 2\r\n"), std::string::npos);
  EXPECT_NE(InfoTexts()[0].find("multipoint): 1"), std::string::npos);
}

// The table holds IDs 3, 499, 500 and 777, and the last ID is 499, so the first new ID is 500.
// Rows with IDs of 500 and above (500 and 777) are deleted. Rows 3 and 499 stay, and A, B, C take
// 500..502.
TEST_F(TImportTest, FirstNewIdDeletesRowsFromItOnWhenIdIsNumeric) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = ImportDialog("SilniceL", src_.path());
  ASSERT_TRUE(dlg->OpenJevTable(true));
  dlg->TableJev.Close();
  const std::string table = TableSqlName(Spec("SilniceL"));
  for (int id : {3, 499, 500, 777})
    db::ExecuteSql(TableConnection(), "insert into " + table + " ([ID], [NAZEV]) values (" +
                                          std::to_string(id) + ", \"stary\")");
  // The next ID handed out is last_id + 1, that is 500.
  map_->set_last_id(499);
  WriteShapefile(src_ / "SilniceL", ThreeLines());
  WriteDbf(src_ / "SilniceL", SourceFields(), {NamedRow("A"), NamedRow("B"), NamedRow("C")});
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(IdNames("SilniceL"), "3|stary;499|stary;500|A;501|B;502|C");
}

// ID is a Char(10) column here. New IDs are again 500..502, but no rows are deleted. Row "501" is
// found and overwritten in place with B, so it stays ahead of "900". 500 and 502 are appended
// after them.
TEST_F(TImportTest, TextIdIsLookedUpAndNothingIsDeleted) {
  auto jevy = StandardCatalogue();
  jevy[0].Fields[0] = TDbfField::Char("ID", 10);
  MakeWorkspace(TStorage::DBase, jevy);
  auto dlg = ImportDialog("SilniceL", src_.path());
  ASSERT_TRUE(dlg->OpenJevTable(true));
  dlg->TableJev.Close();
  for (const char* id : {"501", "900"})
    db::ExecuteSql(TableConnection(), "insert into [SilniceL] ([ID], [NAZEV]) values (\"" +
                                          std::string(id) + "\", \"stary\")");
  map_->set_last_id(499);
  WriteShapefile(src_ / "SilniceL", ThreeLines());
  WriteDbf(src_ / "SilniceL", SourceFields(), {NamedRow("A"), NamedRow("B"), NamedRow("C")});
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  // 501 was found and rewritten in place; 900 stays.
  EXPECT_EQ(Rows(TableConnection(), "select [ID], [NAZEV] from [SilniceL]"),
            "501|B;900|stary;500|A;502|C");
}

// The source has NAME where the target has NAZEV, so the assignment dialog is shown.
TEST_F(TImportTest, AssignmentDialogFillsNazevFromName) {
  MakeWorkspace(TStorage::MapDatabase);
  std::vector<TDbfField> fields = SourceFields();
  fields[0] = TDbfField::Char("NAME", 30);
  TShpFiles f;
  f.records = {LineRec(0, 0, 1, 1)};
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", fields, {{TValue("Hlavní")}});
  auto dlg = ImportDialog("SilniceL", src_.path());
  std::vector<std::string> firstSight;
  // The handler runs when the form appears, so firstSight records the grid before the pick. It
  // shows ID and NAZEV with empty source cells, while row 3 already holds TYP. Picking NAME for
  // cell (2,2) and pressing OK fills NAZEV.
  backend_.OnForm("DbfToJevDlg", [&](TForm& form) {
    auto& grid = static_cast<TDbfToJevDlg&>(form).Grid;
    firstSight = {grid.Cells(1, 1), grid.Cells(2, 1), grid.Cells(1, 2), grid.Cells(2, 2),
                  grid.Cells(2, 3)};
    PlayActions(form, {{"pick", "Grid", {"2", "2", "NAME"}}, {"press", "OKBtn"}});
  });
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(firstSight, (std::vector<std::string>{"ID", "", "NAZEV", "", "TYP"}));
  EXPECT_EQ(IdNames("SilniceL"), "5|Hlavní");
}

// Cancel in the assignment dialog ends the click before any preview. It adds no object and no row
// and shows no info message.
TEST_F(TImportTest, CancelledAssignmentImportsNothing) {
  MakeWorkspace(TStorage::MapDatabase);
  TShpFiles f;
  f.records = {LineRec(0, 0, 1, 1)};
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", {TDbfField::Char("NAME", 30)}, {{TValue("x")}});
  auto dlg = ImportDialog("SilniceL", src_.path());
  backend_.OnForm("DbfToJevDlg", {{"press", "CancelBtn"}});
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(LayerObjects(201).size(), 1u);
  EXPECT_EQ(RowCount("SilniceL"), 0);
  EXPECT_TRUE(InfoTexts().empty());
}

// Raw text: the file's own bytes, blanks cut, cut to the target's size. The
// answer "Ano" is only asked for where the bytes are code page 1250.
TEST_F(TImportTest, RawTextKeepsTheFilesBytesCutToTheTarget) {
  // The target NAZEV is 20 characters long. "Žďár nad Sázavou - Zámek" has 24 characters and keeps
  // its first 20, "Žďár nad Sázavou - Z". The trailing blanks of "Plzeň   " are cut.
  auto jevy = StandardCatalogue();
  jevy[0].Fields[1] = TDbfField::Char("NAZEV", 20);
  MakeWorkspace(TStorage::DBase, jevy);
  std::vector<TDbfField> fields = SourceFields();
  fields[0] = TDbfField::Char("NAZEV", 30);
  TShpFiles f;
  f.records = {LineRec(0, 0, 1, 1), LineRec(0, 0, 2, 2)};
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", fields,
           {{TValue("Plzeň   ")}, {TValue("Žďár nad Sázavou - Zámek")}});
  auto dlg = ImportDialog("SilniceL", src_.path());
  AnswerPreview("Ano");
  dlg->BtnClick(dlg->Btn);
  EXPECT_TRUE(dlg->RawText);
  EXPECT_EQ(IdNames("SilniceL"), "5|Plzeň;6|Žďár nad Sázavou - Z");
  // The stored bytes are the source's own, in code page 1250.
  const std::string bytes = ReadFile(dataDir_ + "SilniceL.dbf");
  EXPECT_NE(bytes.find(std::string("Plze\xF2", 5)), std::string::npos);
}

// A UTF-8 source is decoded by its own code page. A RawText flag already set is ignored, and the
// Greek and dash characters arrive intact.
TEST_F(TImportTest, Utf8SourceIsReadInItsCodePageAndRawTextIsNotOffered) {
  MakeWorkspace(TStorage::MapDatabase);
  TShpFiles f;
  f.records = {LineRec(0, 0, 1, 1)};
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", SourceFields(), {NamedRow("Říčany – Ελλάδα")},
           db::TDbfCodePage::Utf8);
  auto dlg = ImportDialog("SilniceL", src_.path());
  dlg->RawText = true;  // left from an earlier run: must not apply here
  // No answer for the preview: it must not be shown.
  dlg->BtnClick(dlg->Btn);
  EXPECT_EQ(IdNames("SilniceL"), "5|Říčany – Ελλάδα");
  // No preview answer is registered, and no form record named FormPreview may appear.
  for (const TUiRecord& r : backend_.Forms()) EXPECT_NE(r.Name, "FormPreview");
}

TEST_F(TImportTest, StornoStopsAfterTheCurrentRecordAndKeepsPairs) {
  MakeWorkspace(TStorage::MapDatabase);
  TShpFiles f;
  std::vector<std::vector<TValue>> rows;
  for (int i = 0; i < 20; ++i) {
    f.records.push_back(LineRec(i, 0, i, 1));
    rows.push_back(NamedRow("L" + std::to_string(i)));
  }
  WriteShapefile(src_ / "SilniceL", f);
  WriteDbf(src_ / "SilniceL", SourceFields(), rows);
  auto dlg = ImportDialog("SilniceL", src_.path());
  // With a zero interval, progress is handled after every record, so the scheduled press can act
  // after any record.
  dlg->ImportProgressInterval = std::chrono::milliseconds(0);
  AnswerPreview("Ne");
  backend_.DuringRun("JevyDlg", {{"press", "Btn"}}, 5);
  dlg->ShowModeless();
  dlg->BtnClick(dlg->Btn);
  // The run stops with exactly five objects, each paired with its row (L0..L4, IDs 5..9). The
  // button caption is "OK" again.
  EXPECT_EQ(dlg->Count, 5);
  EXPECT_EQ(IdNames("SilniceL"), "5|L0;6|L1;7|L2;8|L3;9|L4");
  EXPECT_EQ(dlg->Btn.Caption(), "OK");
}

// "Importovat vše": the chosen directory and its direct subdirectories, each
// file's phenomenon found by its name and its directory's name.
TEST_F(TImportTest, ImportAllWalksTwoLevelsAndWritesTheProtocol) {
  // The tree holds: a subdirectory with a broken and a good file, a deeper level, a top-level area
  // file and a directory with no catalogue phenomenon. IDs continue across files: CyklaL gets 5,
  // SilniceL 6–7, VodaP 8, so the total is 1+2+1 = 4.
  MakeWorkspace(TStorage::MapDatabase);
  const std::string root = src_ / "08Vodni_toky";
  for (const char* d : {"08Vodni_toky/02Doprava/hloubeji", "08Vodni_toky/Nic"})
    std::filesystem::create_directories(src_ / d);
  auto lines = [] {
    TShpFiles f;
    f.records = {LineRec(0, 0, 1, 1), LineRec(1, 1, 2, 2)};
    return f;
  };
  WriteShapefile(root + "/02Doprava/SilniceL", lines());
  WriteDbf(root + "/02Doprava/SilniceL", SourceFields(), {NamedRow("S1"), NamedRow("S2")});
  // A broken file: its record claims more than the file holds.
  TShpFiles broken = lines();
  // The second record is cut to its first 20 bytes, so it claims more content than the file holds.
  // Only C1 is imported from CyklaL.
  broken.records[1] = broken.records[1].substr(0, 20);
  WriteShapefile(root + "/02Doprava/CyklaL", broken);
  WriteDbf(root + "/02Doprava/CyklaL", SourceFields(), {NamedRow("C1"), NamedRow("C2")});
  // Two levels down: never looked at.
  WriteShapefile(root + "/02Doprava/hloubeji/SilniceL", lines());
  WriteDbf(root + "/02Doprava/hloubeji/SilniceL", SourceFields(), {NamedRow("X"), NamedRow("Y")});
  // At the top: the phenomenon of the chosen directory's own name.
  TShpFiles area;
  area.records = {PolyRec(5, {{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}})};
  WriteShapefile(root + "/VodaP", area);
  WriteDbf(root + "/VodaP", SourceFields(), {NamedRow("Rybník")});
  // No catalogue phenomenon: passed over without a line.
  WriteShapefile(root + "/Nic/Neznamy", lines());
  WriteDbf(root + "/Nic/Neznamy", SourceFields(), {NamedRow("?"), NamedRow("?")});

  auto dlg = ImportDialog("SilniceL", root);
  backend_.OnForm("FormPreview", {{"press", "Button1"}});
  // After CyklaL's error the run asks whether to go on. Yes lets the remaining files follow.
  backend_.OnMessage("Chcete pokračovat?", "Yes");
  backend_.OnMessage("Chcete zobrazit protokol?", "No");
  dlg->BtnClick(dlg->BtnAll);

  const std::string dir = AddBackslash(root);
  const std::string protocol = ReadFile(WorkDirectory() + "ImportPAZ.txt");
  const std::string expected =
      dir + "02Doprava/CyklaL.shp (A088)\t1\t";
  // The protocol starts with the failed file: its path, code, the count imported before the fault
  // (1) and then the error text.
  EXPECT_EQ(protocol.substr(0, expected.size()), expected) << protocol;
  EXPECT_NE(protocol.find("Chyba zpracování typu 3"), std::string::npos) << protocol;
  EXPECT_NE(protocol.find("\r\n" + dir + "02Doprava/SilniceL.shp (A001)\t2\r\n" + dir +
                          "VodaP.shp (B002)\t1\r\nCelkem\t4\r\n"),
            std::string::npos)
      << protocol;
  EXPECT_EQ(IdNames("CyklaL"), "5|C1");
  EXPECT_EQ(IdNames("SilniceL"), "6|S1;7|S2");
  EXPECT_EQ(IdNames("VodaP"), "8|Rybník");
  EXPECT_EQ(LayerObjects(801).size(), 2u);
  // After "Importovat vše", Btn stays disabled.
  EXPECT_FALSE(dlg->Btn.Enabled());
  const auto questions = backend_.Messages();
  EXPECT_EQ(questions.back().Text, "Počet importovaných jevů: 4.\r\nChcete zobrazit protokol?");
}

// The first file is 50 bytes shorter than its header says. Answering No to the question about
// going on ends the whole run, so SilniceL is never imported and the protocol total is 0.
TEST_F(TImportTest, ImportAllAnsweredNoEndsTheRun) {
  MakeWorkspace(TStorage::MapDatabase);
  const std::string root = src_ / "02Doprava";
  std::filesystem::create_directories(root);
  TShpFiles bad;
  bad.records = {LineRec(0, 0, 1, 1)};
  bad.lengthDelta = 50;  // shorter than its header says
  WriteShapefile(root + "/CyklaL", bad);
  WriteDbf(root + "/CyklaL", SourceFields(), {NamedRow("C")});
  TShpFiles good;
  good.records = {LineRec(0, 0, 1, 1)};
  WriteShapefile(root + "/SilniceL", good);
  WriteDbf(root + "/SilniceL", SourceFields(), {NamedRow("S")});
  auto dlg = ImportDialog("SilniceL", root);
  backend_.OnForm("FormPreview", {{"press", "Button1"}});
  backend_.OnMessage("Chcete pokračovat?", "No");
  backend_.OnMessage("Chcete zobrazit protokol?", "Yes");
  ::setenv("PAZ_SHELL_LOG", (src_ / "shell.log").c_str(), 1);
  dlg->BtnClick(dlg->BtnAll);
  ::unsetenv("PAZ_SHELL_LOG");
  EXPECT_EQ(LayerObjects(201).size(), 1u);
  EXPECT_EQ(ReadFile(WorkDirectory() + "ImportPAZ.txt"),
            AddBackslash(root) + "CyklaL.shp (A088)\t0\tChybná délka souboru " + root +
                "/CyklaL.shp\r\nCelkem\t0\r\n");
  EXPECT_NE(ReadFile(src_ / "shell.log").find("ImportPAZ.txt"), std::string::npos);
}

// The catalogue gains a second SilniceL in 02Doprava with code A000 and layer 209. With
// 08Vodni_toky there is no match, the result is false and Kod keeps VodaP's B002. With 02Doprava,
// A000 is chosen over A001.
TEST_F(TImportTest, FindJevByFileTakesTheLowestCodeOfNameAndDirectory) {
  auto jevy = StandardCatalogue();
  jevy.push_back({"A000", "Doprava", "Silnice jinak", "Silnice", "SilniceL", "02Doprava", 209,
                  1, std::nullopt, StandardFields()});
  MakeWorkspace(TStorage::MapDatabase, jevy);
  auto dlg = ImportDialog("VodaP", src_.path());
  EXPECT_FALSE(dlg->FindJevByFile("SilniceL", "08Vodni_toky"));
  EXPECT_EQ(dlg->Kod, "B002");
  ASSERT_TRUE(dlg->FindJevByFile("SilniceL", "02Doprava"));
  EXPECT_EQ(dlg->Kod, "A000");
  EXPECT_EQ(dlg->Vrstva, 209);
  EXPECT_EQ(dlg->Jev, "SilniceL");
  EXPECT_EQ(dlg->Typ, 'L');
  EXPECT_TRUE(dlg->TableDbf.Active());
  EXPECT_FALSE(dlg->BtnAll.Enabled());
}

}  // namespace
}  // namespace paz::test

namespace paz::test {
namespace {

// Bad input: each case fails with a message naming the file, and the objects
// imported before the fault keep their rows.
struct TMalformed {
  const char* name;
  // Writes the source files under the given base path, which has no extension.
  std::function<void(const std::string& base)> write;
  const char* lengthAnswer;  // answer to "Pokračovat?", null: not asked
  const char* message;       // part of the error
  int objects;               // objects (and rows) imported before it
};

// Stores value little-endian in the four bytes from at onward. For example, 1000 at 40 gives bytes
// E8 03 00 00 at 40..43. at + 4 must not exceed the string's size.
std::string Patched(std::string content, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) content[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return content;
}

void ThreeRows(const std::string& base) {
  WriteDbf(base, SourceFields(), {NamedRow("A"), NamedRow("B"), NamedRow("C")});
}

// Starts from the three lines, applies change, then writes the shapefile and the three rows A, B,
// C.
void WriteWith(const std::string& base, const std::function<void(TShpFiles&)>& change) {
  TShpFiles f = ThreeLines();
  change(f);
  WriteShapefile(base, f);
  ThreeRows(base);
}

const TMalformed kMalformed[] = {
    {"ShorterThanHeader", [](auto& b) { WriteWith(b, [](TShpFiles& f) { f.lengthDelta = 50; }); },
     nullptr, "Chybná délka souboru", 0},
    {"HeaderOnlyPart",
     [](auto& b) {
       // Only 44 bytes are written: a big-endian 9994 and 40 zero bytes. That is short of the
       // 100-byte shapefile header, so the length check fails before any record.
       WriteFile(b + ".shp", TBytes().BE(9994).Zeros(40).str());
       ThreeRows(b);
     },
     nullptr, "Chybná délka souboru", 0},
    {"NotAShapefile",
     [](auto& b) {
       TBytes shp;
       shp.Header(50, 3, 0, 0, 1, 1);
       std::string bytes = shp.str();
       // Changing the last byte of the leading big-endian value makes the file be reported as
       // "není shapefile".
       bytes[3] = 1;
       WriteFile(b + ".shp", bytes);
       ThreeRows(b);
     },
     nullptr, "není shapefile", 0},
    {"LongerAnsweredNo",
     [](auto& b) { WriteWith(b, [](TShpFiles& f) { f.tail = std::string(16, '\0'); }); }, "No",
     "Chybná délka souboru", 0},
    // Without the index the bytes past the header's length are read as a record.
    {"LongerAnsweredYes",
     [](auto& b) {
       WriteWith(b, [](TShpFiles& f) {
         f.withShx = false;
         f.tail = std::string(16, '\0');
       });
     },
     "Yes",
     "Chybná délka záznamu", 3},
    {"ContentLengthBeyondFile",
     [](auto& b) {
       WriteWith(b, [](TShpFiles& f) {
         f.withShx = false;
         f.claimedWords = {{1, 100000}};
       });
     },
     nullptr, "Chybná délka záznamu 2", 1},
    {"PointCountBeyondContent",
     [](auto& b) {
       // The 32-bit value at offset 40 of the second record becomes 1000. The first record is
       // still imported, so objects is 1.
       WriteWith(b, [](TShpFiles& f) { f.records[1] = Patched(f.records[1], 40, 1000); });
     },
     nullptr, "Chyba zpracování typu 3", 1},
    {"PartIndexBeyondPoints",
     [](auto& b) {
       // The same kind of change at offset 44 of the third record (value 7) lets the first two
       // records through.
       WriteWith(b, [](TShpFiles& f) { f.records[2] = Patched(f.records[2], 44, 7); });
     },
     nullptr, "Chyba zpracování typu 3", 2},
    {"NaNCoordinate",
     [](auto& b) {
       WriteWith(b, [](TShpFiles& f) { f.records[1] = LineRec(0, NAN, 1, 1); });
     },
     nullptr, "Chyba zpracování typu 3", 1},
    {"IndexPointsOutsideFile",
     [](auto& b) { WriteWith(b, [](TShpFiles& f) { f.indexOffsets = {{1, 9999999}}; }); },
     nullptr, "Chybný odkaz indexu", 1},
    {"FewerRowsThanShapes",
     [](auto& b) {
       // Three shapes but only two rows: the third record finds no row, after two pairs.
       WriteShapefile(b, ThreeLines());
       WriteDbf(b, SourceFields(), {NamedRow("A"), NamedRow("B")});
     },
     nullptr, "nemá řádek pro záznam 3", 2},
    {"BrokenDbfHeader",
     [](auto& b) {
       WriteShapefile(b, ThreeLines());
       WriteFile(b + ".dbf", std::string("\x03\x7c\x01\x01", 4) + std::string(20, '\xff'));
     },
     nullptr, "SilniceL.dbf", 0},
    {"MissingDbf", [](auto& b) { WriteShapefile(b, ThreeLines()); }, nullptr,
     "SilniceL.dbf neexistuje", 0},
};

class ImportMalformed : public TImportTest, public ::testing::WithParamInterface<TMalformed> {};

TEST_P(ImportMalformed, FailsNamingTheFileAndKeepsObjectsPairedWithRows) {
  const TMalformed& c = GetParam();
  MakeWorkspace(TStorage::MapDatabase);
  const std::string base = src_ / "SilniceL";
  c.write(base);
  // The answer is registered only for cases where the length question is expected.
  if (c.lengthAnswer) backend_.OnMessage("Pokračovat?", c.lengthAnswer);
  auto dlg = ImportDialog("SilniceL", src_.path());
  dlg->Btn.SetEnabled(true);
  std::string message;
  try {
    // The import is called directly instead of through BtnClick, so the error comes back as an
    // exception. If none is thrown, message stays empty and the finds below fail.
    dlg->ImportShapefile(false, base + ".shp");
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_NE(message.find(base), std::string::npos) << message;
  EXPECT_EQ(dlg->Count, c.objects);
  // Minus one for the fixture's own object in layer 201.
  EXPECT_EQ(static_cast<int>(LayerObjects(201).size()) - 1, c.objects);
  if (c.objects > 0) {
    const std::string names[] = {"5|A", "6|B", "7|C"};
    std::string expected;
    // For objects = 2 this builds "5|A;6|B".
    for (int i = 0; i < c.objects; ++i) expected += (i ? ";" : "") + names[i];
    EXPECT_EQ(IdNames("SilniceL"), expected);
  } else {
    EXPECT_EQ(RowCount("SilniceL"), 0);
  }
  // The streams are closed and the template is back in TableDbf.
  EXPECT_EQ(dlg->ShpStream, nullptr);
  EXPECT_EQ(dlg->ShxStream, nullptr);
  EXPECT_FALSE(dlg->ProgressBar.Visible());
  EXPECT_EQ(dlg->LastShortPath, ResolveFileCase(dlg->TemplatePath()));
}

// Each instance takes the case's name field as its test name.
INSTANTIATE_TEST_SUITE_P(Cases, ImportMalformed, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace paz::test

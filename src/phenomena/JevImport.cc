/*
 * Imports shapefiles into phenomenon tables and the map. ImportShapefile reads the .shp records
 * one by one and pairs each with the next row of the .dbf, by order alone. Each row is read
 * through the database layer (TableDbf), and text can instead come straight from the file's bytes
 * (TDbfRawReader) when the file is in code page 1250. Each imported shape gets a new map ID, its
 * row is posted to the phenomenon table, and only then is it added to the phenomenon's layer, all
 * inside one bulk transaction. ImportAllShapefiles scans a directory and its immediate
 * subdirectories, finds each file's phenomenon with FindJevByFile, imports it and logs a line per
 * file to a protocol file.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/Codepage.h"
#include "base/Endian.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "data/Aliases.h"
#include "data/BStream.h"
#include "data/DbUtils.h"
#include "db/dbase/DbfCodepage.h"
#include "phenomena/JevMain.h"
#include "phenomena/ShpGeometry.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "tables/DbfToJev.h"
#include "tables/Preview.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

using Clock = std::chrono::steady_clock;

// The extension is only a dot that comes after the last path delimiter. For example, "C:\a.b\file"
// has none and becomes "C:\a.b\file.dbf", while "C:\a\f.shp" becomes "C:\a\f.dbf".
std::string WithExtension(const std::string& path, const char* ext) {
  const size_t slash = path.find_last_of(kPathDelims);
  const size_t dot = path.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? path.substr(0, dot) : path) + ext;
}

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& text, int n) {
  // Counts code points rather than bytes, so a two-byte letter counts as one character and is
  // never cut in half.
  size_t pos = 0;
  for (int i = 0; i < n && pos < text.size(); ++i) NextCodePoint(text, pos);
  return text.substr(0, pos);
}

// The records of a .dbf read byte for byte, beside the database layer: the
// header and the field layout are checked against the file before use.
class TDbfRawReader {
 public:
  // The 32-byte header gives the record count at offset 4, the header size at 8, the record size
  // at 10 and the language driver byte at 29. The field descriptors follow, 32 bytes each.
  explicit TDbfRawReader(const std::string& path) : path_(path), file_(FileSystem().Open(path, TOpenMode::Read)) {
    const uint64_t size = file_->Size();
    uint8_t head[32];
    if (size < sizeof head || file_->ReadAt(0, head, sizeof head) != sizeof head) Broken();
    count_ = LoadLE32(head + 4);
    headerSize_ = LoadLE16(head + 8);
    recordSize_ = LoadLE16(head + 10);
    ldid_ = head[29];
    // A header of 32 bytes plus at least a terminator is needed, and it must lie inside the file.
    // A zero record size would also divide by zero below.
    if (headerSize_ < 33 || headerSize_ > size || recordSize_ < 1) Broken();
    std::string descriptors(headerSize_ - 32, '\0');
    if (file_->ReadAt(32, descriptors.data(), descriptors.size()) != descriptors.size()) Broken();
    size_t offset = 1;  // after the deletion flag
    // Descriptors end at a carriage return or when fewer than 32 bytes remain. A name is at most
    // 11 bytes, NUL-terminated, and the field length is the byte at 16. Fields lie back to back in
    // the record.
    for (size_t at = 0; at + 32 <= descriptors.size() && descriptors[at] != '\r'; at += 32) {
      const char* d = descriptors.data() + at;
      const size_t nameLen = strnlen(d, 11);
      const auto length = static_cast<uint8_t>(d[16]);
      fields_.push_back({AnsiUpperCase(Cp1250ToUtf8(std::string(d, nameLen))), offset, length});
      offset += length;
    }
    // Fields that add up to more than the record size would make Bytes read past a record.
    if (offset > recordSize_) Broken();
    // Records the file cannot hold are not there, whatever the header says.
    count_ = static_cast<uint32_t>(
        std::min<uint64_t>(count_, (size - headerSize_) / recordSize_));
  }

  // Passed to SourceCodePage, which uses it only when no readable .cpg names a code page.
  uint8_t LanguageDriver() const { return ldid_; }

  // Moves to the next record not marked deleted; false when there is none.
  bool Next() {
    // next_ counts physical records, deleted ones included. For example, with record 3 marked '*',
    // a call after record 2 skips it and returns record 4.
    while (next_ < count_) {
      // Records are read a run at a time.
      if (next_ < chunkFirst_ || next_ >= chunkFirst_ + chunkCount_) {
        // A chunk holds kChunkBytes / recordSize_ records, at least one. For example, 100-byte
        // records give 655 records per read, and fewer near the end of the file.
        chunkFirst_ = next_;
        chunkCount_ = static_cast<uint32_t>(
            std::min<uint64_t>(count_ - next_, std::max<size_t>(1, kChunkBytes / recordSize_)));
        chunk_.resize(size_t{chunkCount_} * recordSize_);
        const uint64_t at = headerSize_ + uint64_t{next_} * recordSize_;
        if (file_->ReadAt(at, chunk_.data(), chunk_.size()) != chunk_.size()) {
          // The chunk is marked empty, so a later call reads it again rather than using a
          // half-filled buffer.
          chunkCount_ = 0;
          throw EFileError(Format("Záznam %u souboru %s nelze přečíst", next_ + 1, path_.c_str()));
        }
      }
      record_ = chunk_.data() + size_t{next_ - chunkFirst_} * recordSize_;
      ++next_;
      if (record_[0] != '*') return true;
    }
    return false;
  }

  // Index of a field by name (letter case ignored), -1 when none.
  int FieldIndex(const std::string& name) const {
    // Names were stored in upper case when read, so both sides are compared in the same case.
    const std::string upper = AnsiUpperCase(name);
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == upper) return static_cast<int>(i);
    return -1;
  }

  // The stored bytes of field i in the current record, trailing blanks and
  // NUL characters removed.
  std::string_view Bytes(int i) const {
    // Valid only after Next has returned true. The view points into chunk_ and lasts until the
    // next chunk is read.
    const TRawField& f = fields_[static_cast<size_t>(i)];
    std::string_view v(record_ + f.offset, f.length);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return v;
  }

 private:
  [[noreturn]] void Broken() const {
    throw EFileError(Format("Chybná hlavička souboru %s", path_.c_str()));
  }

  struct TRawField {
    std::string name;
    size_t offset;
    size_t length;
  };
  // 64 KiB per read.
  static constexpr size_t kChunkBytes = 1 << 16;

  std::string path_;
  std::unique_ptr<TFile> file_;
  // Clamped in the constructor to the records the file size can hold. For example, a 97-byte
  // header, 50-byte records and a 1097-byte file give 20, even if the header says 25.
  uint32_t count_ = 0;
  uint32_t next_ = 0;
  size_t headerSize_ = 0;
  size_t recordSize_ = 0;
  uint8_t ldid_ = 0;
  std::vector<TRawField> fields_;
  std::string chunk_;  // records chunkFirst_ .. chunkFirst_ + chunkCount_ - 1
  uint32_t chunkFirst_ = 0;
  uint32_t chunkCount_ = 0;
  const char* record_ = nullptr;  // the current record, inside chunk_
};

// The code page of a source .dbf as the database layer reads it: its .cpg
// when that names a known one, else its language driver, else 1250.
db::TDbfCodePage SourceCodePage(const std::string& dbfPath, uint8_t ldid) {
  // A .cpg naming a code page the layer doesn't know falls through to the language driver, just
  // like a missing one.
  const std::string cpg = ResolveFileCase(WithExtension(dbfPath, ".cpg"));
  if (FileExists(cpg)) {
    try {
      if (auto cp = db::CodePageFromCpg(ReadWholeFile(FileSystem(), cpg))) return *cp;
    } catch (const EFileSystemError&) {
      // an unreadable .cpg names nothing: the language driver decides
    }
  }
  if (auto cp = db::CodePageFromLdid(ldid)) return *cp;
  return db::TDbfCodePage::Cp1250;
}

// One assigned field: its index in the source and in the phenomenon table,
// and its index in the raw records when its text is taken raw.
struct TAssigned {
  // raw is -1 when the raw reader has no field of that name; the field's text then comes through
  // the database layer.
  int source;
  int target;
  int raw;
};

}  // namespace

// Sets Count and SkippedShapes, which ImportAllShapefiles reads after the call, including after a
// failure.
void TJevyDlg::ImportShapefile(bool ShowCount, const std::string& FileName) {
  Count = 0;
  SkippedShapes = 0;
  // While true, a row whose ID already exists in the table is edited in place rather than
  // appended.
  LocateMode = true;
  // A table that cannot be opened ends the import silently, with nothing changed.
  if (!OpenJevTable(true)) return;
  ComPtr<ILayer> layer;
  GetJevLayer("", layer);
  if (!layer) throw EHostError(Format("Vrstvu %d jevu %s nelze získat", Vrstva, Jev.c_str()));
  ComPtr<IMap> map;
  HostCheck(View->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  if (!map) throw EHostError("Mapový pohled nemá aktivní mapu");
  ComPtr<LayerObjects> layerObjects;
  HostCheck(layer->GetObjects(layerObjects.out()), "ILayer.GetObjects");

  const std::string dbfPath = ResolveFileCase(WithExtension(FileName, ".dbf"));
  if (!FileExists(dbfPath)) throw EFileError(Format("Soubor %s neexistuje", dbfPath.c_str()));
  SetDbfTable(TableDbf, dbfPath);

  // Every row goes into one transaction, committed at the end of the file,
  // after a failure too: the objects already in the map keep their rows.
  db::TBulkRun bulk(TableJev.ConnectionString());
  std::vector<std::string> assignment;
  std::unique_ptr<TDbfRawReader> raw;
  bool regularEnd = false;
  // Each path out below calls EndUpdate: the failure path ignores its result, the normal path
  // checks it.
  HostCheck(View->BeginUpdate(), "IQMapView.BeginUpdate");
  try {
    raw = std::make_unique<TDbfRawReader>(dbfPath);
    TableDbf.Open();
    // Declining the assignment dialog leaves regularEnd false. The files are closed and no count
    // is shown.
    if (AssignFields(TableDbf, TableJev, assignment)) {
      // Raw text keeps its meaning only where the file's bytes are code page
      // 1250 text; any other file is read through its own code page.
      const bool rawAllowed =
          SourceCodePage(dbfPath, raw->LanguageDriver()) == db::TDbfCodePage::Cp1250;
      // Only a single import asks about raw text. In a directory run, ImportAllShapefiles asked
      // once and RawText keeps that answer.
      if (ShowCount) RawText = rawAllowed && PreviewTextFields(&TableDbf, ExtractFilePath(FileName));
      const bool rawText = RawText && rawAllowed;

      // For each source field, only the first assignment entry whose value part names it counts. A
      // target name that isn't in the table drops that source field.
      std::vector<TAssigned> fields;
      for (int s = 0; s < TableDbf.FieldCount(); ++s) {
        const std::string& name = TableDbf.Fields(s).FieldName();
        for (const std::string& entry : assignment) {
          if (!AnsiSameText(ValuePart(entry), name)) continue;
          if (db::TField* t = TableJev.FindField(NamePart(entry)))
            fields.push_back({s, t->Index(), raw->FieldIndex(name)});
          break;
        }
      }

      TableDbf.First();
      ShpStream = std::make_unique<TBufStream>(FileName, kFmOpenRead);
      const std::string shxPath = ResolveFileCase(WithExtension(FileName, ".shx"));
      // The .shx is optional; without it the reader gets null.
      if (FileExists(shxPath)) ShxStream = std::make_unique<TBufStream>(shxPath, kFmOpenRead);
      TShpReader reader(*ShpStream, ShxStream.get(), CoordKindOf(map.get()));
      const TShpFileHeader header = reader.ReadHeaders();
      if (header.fileCode != kShpFileCode)
        throw EShpError(Format("Soubor %s není shapefile", FileName.c_str()));
      const uint64_t fileBytes = static_cast<uint64_t>(ShpStream->Size());
      // The header's length is in 16-bit words. For example, 50 words means 100 bytes, which is a
      // file with a header and no records.
      const uint64_t headerBytes = 2ull * header.fileLengthWords;
      if (fileBytes < headerBytes)
        throw EShpError(Format("Chybná délka souboru %s", FileName.c_str()));
      // A file longer than its header claims can still be read on the user's word; the reader is
      // then limited to the real size.
      if (fileBytes > headerBytes) {
        if (!AskYesNo(Format("Chybná délka souboru %s", FileName.c_str()) + "\r\nPokračovat?"))
          throw EShpError(Format("Chybná délka souboru %s", FileName.c_str()));
        reader.SetLimit(fileBytes);
      }

      ProgressBar.Position = 0;
      // The bar counts bytes of the .shp, clamped to the int range.
      ProgressBar.Max = static_cast<int>(std::min<uint64_t>(fileBytes, INT32_MAX));
      ProgressBar.Show();
      auto tick = Clock::now();
      const char* dbfName = dbfPath.c_str();
      int recordNo = 0;  // records of the .shp met so far
      TShpRecord rec;
      // Storno disables Btn and ends the loop after the current record.
      while (Btn.Enabled()) {
        ++recordNo;
        try {
          if (!reader.Next(rec)) break;
        } catch (const EPazError& e) {
          throw EShpError(Format("%s\r\nSoubor %s, záznam %d", e.what(), FileName.c_str(),
                                 recordNo));
        }
        // The raw reader moves in step with the .shp only while raw text is in use. Once it runs
        // out, the rest of the rows take their text through the database layer.
        const bool rawRow = rawText && raw->Next();
        const TShpGeomKind kind = GeomKindOf(rec.type);
        if (kind == TShpGeomKind::Skipped) ++SkippedShapes;
        const char want = kind == TShpGeomKind::Point  ? 'B'
                          : kind == TShpGeomKind::Line ? 'L'
                                                       : 'A';
        // Only a point, line or polygon that clashes with the phenomenon's geometry stops the
        // import. Other kinds pass here, and regularEnd still becomes true after the break.
        if ((kind == TShpGeomKind::Point || kind == TShpGeomKind::Line ||
             kind == TShpGeomKind::Polygon) &&
            want != Typ) {
          ShowError("Nesoulad typu jevu a objektu");
          break;
        }
        ComPtr<Obj> obj;
        try {
          obj = reader.ReadObject(rec);
        } catch (const EPazError& e) {
          throw EShpError(Format("%s\r\nChyba zpracování typu %d\r\nSoubor %s, záznam %d",
                                 e.what(), rec.type, FileName.c_str(), recordNo));
        }
        // When no object is made, the .dbf row is still used up below, so later shapes stay paired
        // with their own rows.
        if (obj) {
          if (TableDbf.Eof())
            throw EPazError(Format("Soubor %s nemá řádek pro záznam %d souboru %s", dbfName,
                                   recordNo, FileName.c_str()));
          int32_t id = 0;
          HostCheck(map->NewObjectID(0, &id), "IMap.NewObjectID");
          HostCheck(obj->SetID(id), "Obj.SetID");
          // Runs for the first imported object only. With a numeric ID column it deletes every row
          // whose ID is at least the first new ID, reopens the table and then only appends. The
          // table name for the delete is the command text without its first nine characters.
          if (Count == 0) {
            db::TField* idField = TableJev.FindField("ID");
            if (idField && idField->IsNumeric()) {
              const std::string& command = TableJev.CommandText();
              const std::string table = command.size() > 9 ? command.substr(9) : command;
              db::ExecuteSql(TableJev.ConnectionString(),
                             "delete " + table + " where ID>=" + std::to_string(id));
              TableJev.Close();
              TableJev.Open();
              LocateMode = false;
            }
          }
          // The row is written before the object enters the layer, so that a
          // value the table refuses leaves neither of them behind.
          try {
            // A text ID column holds the number as text.
            const db::TValue key = TableJev.FieldByName("ID").IsText()
                                       ? db::TValue(std::to_string(id))
                                       : db::TValue(int64_t{id});
            // Locate can only find a row while LocateMode is on, that is, before any delete, or
            // when the ID column isn't numeric.
            if (LocateMode && TableJev.Locate("ID", key))
              TableJev.Edit();
            else
              TableJev.Append();
            for (const TAssigned& a : fields) {
              db::TField& target = TableJev.Fields(a.target);
              // Raw bytes are used only for text targets, converted from 1250 and cut to the
              // field's size in characters.
              if (rawRow && a.raw >= 0 && target.IsText())
                target.SetAsString(FirstChars(Cp1250ToUtf8(raw->Bytes(a.raw)), target.Size()));
              else
                target.SetValue(TableDbf.Fields(a.source).Value());
            }
            // Set after the assigned fields, so an ID column assigned from the source never
            // survives.
            TableJev.FieldByName("ID").SetAsInteger(id);
            TableJev.Post();
          } catch (const EPazError& e) {
            // Cancel only when a record is still in edit or insert, so the table is left browsing
            // and ready for the next step.
            if (TableJev.State() != db::TDataSetState::Browse) TableJev.Cancel();
            throw EPazError(Format("%s\r\nSoubor %s, záznam %d", e.what(), dbfName, recordNo));
          }
          try {
            // If the host refuses the object, its row, just posted, is deleted, so a failure
            // leaves neither behind.
            HostCheck(layerObjects->Add(obj.get()), "LayerObjects.Add");
            HostCheck(obj->Update(), "Obj.Update");
          } catch (...) {
            TableJev.Delete();
            throw;
          }
          ++Count;
        }
        // The .dbf row is advanced once per .shp record, whether an object was made or not.
        if (!TableDbf.Eof()) TableDbf.Next();
        if (Clock::now() - tick >= ImportProgressInterval) {
          ProgressBar.Position =
              static_cast<int>(std::min<int64_t>(ShpStream->Position(), ProgressBar.Max));
          Application().ProcessMessages();
          tick = Clock::now();
        }
      }
      regularEnd = true;
    }
  } catch (...) {
    // The commit keeps the rows of the objects already added. A failure of the commit itself is
    // dropped so that the original error is the one raised.
    try {
      bulk.Commit();
    } catch (...) {
    }
    View->EndUpdate();
    raw.reset();
    ShpStream.reset();
    ShxStream.reset();
    // The map is told of the objects that did enter it before the error goes on.
    if (Count > 0) {
      map->NotifyChanged(true);
      ComPtr<IUpdater> updater;
      if (View->GetUpdater(updater.out()) >= 0 && updater) updater->Update();
    }
    ProgressBar.Hide();
    LoadTemplate(NameDbf.Text());
    throw;
  }
  bulk.Commit();
  HostCheck(View->EndUpdate(), "IQMapView.EndUpdate");
  raw.reset();
  ShpStream.reset();
  ShxStream.reset();
  if (Count > 0) {
    HostCheck(map->NotifyChanged(true), "IMap.NotifyChanged");
    ComPtr<IUpdater> updater;
    HostCheck(View->GetUpdater(updater.out()), "IQMapView.GetUpdater");
    if (updater) HostCheck(updater->Update(), "IUpdater.Update");
  }
  ProgressBar.Hide();
  LoadTemplate(NameDbf.Text());
  // A type mismatch or Storno still counts as a regular end here. A declined assignment or a
  // failure does not.
  if (regularEnd && ShowCount) {
    std::string text = Format("Počet %sportovaných jevů: %d", "im", Count);
    if (SkippedShapes > 0)
      text += Format("\r\nPřeskočené záznamy nepodporovaného typu (např. multipoint): %d",
                     SkippedShapes);
    ShowInfo(text);
  }
}

// Lists each target field under a 1-based row, prefilled with the source field of the same name.
// Only a missing non-ID field clears allFound. The dialog fills Assignment and returns whether to
// go on.
bool TJevyDlg::AssignFields(db::TDataSet& Source, db::TDataSet& Target,
                            std::vector<std::string>& Assignment) {
  TDbfToJevDlg dlg(this);
  dlg.SetTargetCount(Target.FieldCount());
  bool allFound = true;
  for (int i = 0; i < Target.FieldCount(); ++i) {
    const std::string& name = Target.Fields(i).FieldName();
    const bool found = Source.FindField(name) != nullptr;
    dlg.SetRow(i + 1, name, found ? name : "");
    if (!found && !AnsiSameText(name, "ID")) allFound = false;
  }
  CenterFormOver(this, dlg);
  return dlg.RunAssignment(allFound, Source, Assignment);
}

int TJevyDlg::ImportAllShapefiles(const std::string& Dir, const std::string& SubName) {
  if (SubName == "." || SubName == "..") return 0;
  const bool top = SubName.empty();
  const std::string protocol = WorkDirectory() + "ImportPAZ.txt";
  std::vector<std::string> entries;
  if (top) {
    try {
      // The protocol is emptied once per top-level run; deeper calls append to it.
      WriteWholeFile(FileSystem(), protocol, "");
    } catch (const EFileSystemError& e) {
      throw EFileError(Format("Protokol %s nelze vytvořit: %s", protocol.c_str(), e.what()));
    }
    RawText = PreviewTextFields(nullptr, Dir);
    Btn.SetEnabled(true);
    entries = ListDirectory(Dir, "*.*", TListKind::All);
  } else {
    entries = ListDirectory(Dir, "*.shp", TListKind::Files);
  }
  const std::string dirName = ExtractFileName(DelBackslash(Dir));
  auto appendLine = [&](const std::string& line) {
    try {
      AppendToFile(FileSystem(), protocol, line + "\r\n");
    } catch (const EFileSystemError& e) {
      throw EFileError(Format("Do protokolu %s nelze zapisovat: %s", protocol.c_str(), e.what()));
    }
  };

  int total = 0;
  for (const std::string& name : entries) {
    if (!Btn.Enabled()) break;
    std::string candidate;
    bool shapefile = false;
    if (!top) {
      shapefile = true;
      candidate = SubName;
    } else if (DirectoryExists(Dir + name)) {
      // Each subdirectory's total is added here, and its lines go into the same protocol.
      total += ImportAllShapefiles(Dir + name + kPathDelim, name);
    } else if (name.size() > 4 && AnsiSameText(name.substr(name.size() - 4), ".shp")) {
      shapefile = true;
      // Top-level files look for their phenomenon under the directory's own name as theme
      // directory. Files in a subdirectory use the subdirectory's name.
      candidate = dirName;
    }
    if (shapefile && FindJevByFile(FileTitle(name), candidate)) {
      const std::string label = Dir + name + " (" + Kod + ")";
      try {
        ImportShapefile(false, Dir + name);
        total += Count;
        std::string line = label + "\t" + std::to_string(Count);
        if (SkippedShapes > 0) line += "\tpřeskočeno " + std::to_string(SkippedShapes);
        appendLine(line);
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // Rows committed before the failure stay in the table, so the partial Count is added too.
        // The message goes into the one-line protocol entry with its line breaks turned into
        // spaces.
        total += Count;
        std::string message = e.what();
        std::string flat = message;
        std::replace(flat.begin(), flat.end(), '\r', ' ');
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        appendLine(label + "\t" + std::to_string(Count) + "\t" + flat);
        // Answering no disables Btn, which stops this loop and the loops of the calling levels.
        Btn.SetEnabled(AskYesNo(message + "\r\nChcete pokračovat?"));
      }
    }
    // Lets a Storno click take effect between files.
    Application().ProcessMessages();
  }
  if (top) {
    appendLine("Celkem\t" + std::to_string(total));
    if (AskYesNo(Format("Počet %sportovaných jevů: %d", "im", total) +
                 ".\r\nChcete zobrazit protokol?"))
      ShellOpen(protocol);
  }
  return total;
}

// Looks the phenomenon up in the catalogue by file title and theme directory. When several rows
// match, the lowest Kod wins. Kod and Vrstva change only when a row is found.
bool TJevyDlg::FindJevByFile(const std::string& JevName, const std::string& ThemeDir) {
  const std::string layerColumn = GetVrstvaName();
  TableCis.SetCommandText(Format(
      "select [Kod], [%s] from [_CiselnikJevu] where [Jev]=%s and [Adresar]=%s order by [Kod]",
      layerColumn.c_str(), SqlText(JevName).c_str(), SqlText(ThemeDir).c_str()));
  TableCis.Open();
  if (TableCis.Eof()) {
    TableCis.Close();
    return false;
  }
  Kod = TableCis.Fields(0).AsString();
  Vrstva = static_cast<int>(TableCis.Fields(1).AsInteger());
  TableCis.Close();
  // Loading the template decides the buttons; the run's own state of Btn
  // ("Storno" pressed, "No" answered) must survive it.
  const bool running = Btn.Enabled();
  // Setting NameDbf loads that phenomenon's template, which also sets the buttons.
  NameDbf.SetText(AliasDir + ThemeDir + kPathDelim + JevName + ".dbf");
  Btn.SetEnabled(running);
  // BtnAll is disabled for the rest of the run.
  BtnAll.SetEnabled(false);
  return true;
}

}  // namespace paz

// Export of the selected objects of a phenomenon as a shapefile: geometry by
// the module's own writer, attribute rows copied from the phenomenon table,
// whose system columns are renewed on the way.
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include "data/BStream.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "data/Files.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevMain.h"
#include "phenomena/ShpGeometry.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "ui/Dlg.h"
#include "ui/Forms.h"

namespace paz {

// What one phenomenon's export keeps open between PrepareExport and
// FinishShapefiles. Destroyed without FinishShapefiles it closes the files
// as they stand.
struct TExportRun {
  std::string shpPath, shxPath, dbfPath;
  std::unique_ptr<TShpWriter> writer;
  std::unique_ptr<db::TDbfFile> dbf;
  // For every field of the exported .dbf, the phenomenon table's field of
  // the same name, or null.
  std::vector<db::TField*> sources;
  std::vector<db::TValue> row;  // scratch: one .dbf row
  ComPtr<SelectedObjects> selection;
  ComPtr<IMap> map;
};

namespace {

using TClock = std::chrono::steady_clock;

void ShowExportCount(int count) { ShowInfo(Format("Počet %sportovaných jevů: %d", "ex", count)); }

// The message of a failure with the file it concerns in front, unless the
// message names it already.
std::string NamingFile(const std::string& path, const std::exception& e) {
  const std::string what = e.what();
  if (what.find(path) != std::string::npos) return what;
  return path + ":\r\n" + what;
}

// Runs a step that writes the files of the run; a failure of the medium
// (full disk, lost file) comes out naming the file.
template <class F>
auto WritingFile(const std::string& path, F step) {
  try {
    return step();
  } catch (const EBufStreamError& e) {
    throw EBufStreamError(NamingFile(path, e));
  }
}

// The path with its extension (after the last dot of the file name)
// replaced by ext.
std::string ChangeFileExt(const std::string& path, const char* ext) {
  const size_t slash = path.find_last_of(kPathDelims);
  const size_t dot = path.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? path.substr(0, dot) : path) + ext;
}

// Creates one directory level; true when it exists afterwards.
bool CreateDir(const std::string& path) { return FileSystem().MakeDirectory(path); }

int32_t CountOf(SelectedObjects* objects) {
  int32_t n = 0;
  if (objects) HostCheck(objects->Count(&n), "SelectedObjects.Count");
  return n;
}

ComPtr<Obj> ItemOf(SelectedObjects* objects, int32_t i) {
  ComPtr<Obj> obj;
  HostCheck(objects->Item(i, obj.out()), "SelectedObjects.Item");
  return obj;
}

char KindLetter(Obj* obj) {
  BstrHolder kind;
  HostCheck(obj->GetKind(kind.out()), "Obj.GetKind");
  const std::u16string_view k = kind.view();
  return k.size() == 1 && k[0] < 0x80 ? static_cast<char>(k[0]) : '\0';
}

// Writes the .cpg naming the code page the .dbf is written in, so readers
// that look only at the sidecar read its text right.
void WriteCpg(const std::string& dbfPath, db::TDbfCodePage cp) {
  const std::string path = ChangeFileExt(dbfPath, ".cpg");
  const std::string text = db::CpgTextOf(cp);
  TBufStream cpg(path, kFmCreate);
  cpg.Write(text.data(), text.size());
  cpg.Close();
}

// The phenomenon table as the user finds it: its file, or its name in the
// map database.
std::string JevTableLabel(const TJevyDlg& dlg) {
  return dlg.DBaseStorage ? dlg.DataDir + dlg.Jev + ".dbf"
                          : dlg.TableName() + " (" + dlg.MapDatabase() + ")";
}

}  // namespace

void TJevyDlg::ExportJev(bool ShowCount, SelectedObjects* Objects, const std::string& TargetDir) {
  Count = 0;
  bool prepared = false;
  try {
    prepared = PrepareExport(TargetDir);
  } catch (...) {
    // The files stay as they were or as far as they got; the dialog shows
    // its phenomenon again.
    ExportRun.reset();
    TableJev.Close();
    TableJev.SetConnectionString("");
    LoadTemplate(NameDbf.Text());
    throw;
  }
  if (prepared) {
    ExportRun->selection = ComPtr<SelectedObjects>(Objects);
    std::exception_ptr failure;
    try {
      const int32_t n = CountOf(Objects);
      ProgressBar.Min = 0;
      ProgressBar.Max = n;
      ProgressBar.Position = 0;
      ProgressBar.Show();
      auto tick = TClock::now();
      // The system columns of the whole run are one transaction: what the
      // files got is what the table says, also when the run fails.
      db::TBulkRun bulk(TableJev.ConnectionString());
      try {
        for (int32_t i = 0; i < n && Btn.Enabled(); ++i) {
          ComPtr<Obj> obj = ItemOf(Objects, i);
          if (ExportObject(obj.get())) ++Count;
          if (TClock::now() - tick > ProgressInterval) {
            ProgressBar.Position = i + 1;
            Application().ProcessMessages();
            tick = TClock::now();
          }
        }
      } catch (...) {
        try {
          bulk.Commit();
        } catch (const std::exception&) {
          // the first failure is the one to report
        }
        throw;
      }
      try {
        bulk.Commit();
      } catch (const EPazError& e) {
        throw EDatabaseError(Format("Tabulku jevu %s nelze uložit:\r\n%s",
                                    JevTableLabel(*this).c_str(), e.what()));
      }
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      FinishShapefiles();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    ProgressBar.Hide();
    if (failure) std::rethrow_exception(failure);
  }
  if (ShowCount) ShowExportCount(Count);
}

bool TJevyDlg::PrepareExport(const std::string& TargetDir) {
  Count = 0;
  ExistingRecords = 0;
  ExportRun.reset();
  try {
    if (!OpenJevTable(false)) return false;
  } catch (const EPazError& e) {
    throw EDatabaseError(
        Format("Tabulku jevu %s nelze otevřít:\r\n%s", JevTableLabel(*this).c_str(), e.what()));
  }
  StatusBar.SimpleText = "Exportuji jev " + Kod + " " + Jev;

  // Neither the phenomenon tables nor the templates' theme directories may
  // receive exported files.
  const std::string target = DelBackslash(TargetDir);
  const std::string parent = DelBackslash(ExtractFilePath(target));
  if (AnsiSameText(target, DelBackslash(DataDir)) || AnsiSameText(target, DelBackslash(AliasDir)) ||
      AnsiSameText(parent, DelBackslash(AliasDir)))
    throw EPazError("Cílový adresář nelze použít");

  // Permissions bind only some users; a directory or file without any
  // write bit is read-only for everyone, as the data's owner meant it.
  if (IsReadOnly(target))
    throw EFileError(Format("Do adresáře %s nelze zapisovat", target.c_str()));

  TableDbf.Close();
  TableDbf.SetConnectionString("");
  auto run = std::make_shared<TExportRun>();
  const std::string base = AddBackslash(target) + Jev;
  run->dbfPath = ResolveFileCase(base + ".dbf");
  run->shpPath = ResolveFileCase(base + ".shp");
  run->shxPath = ResolveFileCase(base + ".shx");
  bool appending = false;
  if (FileExists(run->dbfPath)) {
    if (ReplaceAnswer != mrYesToAll && ReplaceAnswer != mrNoToAll) {
      ReplaceAnswer = MessageDialog(run->dbfPath + "\r\nSoubor již existuje. Přepsat?",
                                    TMsgDlgType::mtConfirmation,
                                    Buttons({mbYes, mbNo, mbAbort, mbNoToAll, mbYesToAll}), 0);
      if (ReplaceAnswer == mrAbort) throw EPazError("Operace byla přerušena");
    }
    appending = ReplaceAnswer != mrYes && ReplaceAnswer != mrYesToAll;
  }

  if (appending) {
    for (const std::string* path : {&run->dbfPath, &run->shpPath, &run->shxPath})
      if (IsReadOnly(*path))
        throw EFileError(Format("Soubor %s je jen pro čtení, nelze k němu připojit", path->c_str()));
  } else {
    const std::string tmpl = TemplatePath();
    CopyFileOver(tmpl, run->dbfPath);
    SetReadOnly(run->dbfPath, false);
    // A memo column needs its .dbt; a code-page sidecar of an earlier export
    // must not outlive the table it described.
    const std::string tmplDbt = ResolveFileCase(ChangeFileExt(tmpl, ".dbt"));
    if (FileExists(tmplDbt)) CopyFileOver(tmplDbt, ChangeFileExt(run->dbfPath, ".dbt"));
    const std::string tmplCpg = ResolveFileCase(ChangeFileExt(tmpl, ".cpg"));
    if (FileExists(tmplCpg))
      CopyFileOver(tmplCpg, ChangeFileExt(run->dbfPath, ".cpg"));
    else
      DeleteFileChecked(ResolveFileCase(ChangeFileExt(run->dbfPath, ".cpg")));
  }

  try {
    run->dbf = db::TDbfFile::Open(run->dbfPath, db::TDbfAccess::ReadWrite);
  } catch (const EPazError& e) {
    throw EDatabaseError(NamingFile(run->dbfPath, e));
  }

  ComPtr<IMap> map;
  if (View) HostCheck(View->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
  const int32_t coordKind = map ? CoordKindOf(map.get()) : 0;
  run->map = map;
  try {
    run->writer = TShpWriter::Open(run->shpPath, run->shxPath, coordKind, appending);
  } catch (const EBufStreamError& e) {
    const std::string what = e.what();
    const std::string& path = what.find(run->shxPath) != std::string::npos ? run->shxPath
                                                                          : run->shpPath;
    throw EFileError(Format(appending ? "Soubor %s nelze otevřít pro zápis"
                                      : "Soubor %s nelze vytvořit",
                            path.c_str()));
  }
  run->writer->SetEmptyType(Typ == 'B' ? kShpPoint : Typ == 'L' ? kShpPolyline : kShpPolygon);
  ExistingRecords = run->writer->ExistingRecords();
  // Records and rows pair up by their order: a .dbf with another number of
  // rows than the index has records would attach every new row to the
  // wrong shape.
  if (appending && run->dbf->RecordCount() != static_cast<uint32_t>(ExistingRecords))
    throw EShpError(Format("Soubor %s má %u řádků, ale %s má %d záznamů; nelze k nim připojit",
                           run->dbfPath.c_str(), run->dbf->RecordCount(), run->shxPath.c_str(),
                           ExistingRecords));
  WriteCpg(run->dbfPath, run->dbf->CodePage());

  const std::vector<db::TDbfField>& fields = run->dbf->Fields();
  run->sources.reserve(fields.size());
  for (const db::TDbfField& f : fields) run->sources.push_back(TableJev.FindField(f.name));
  run->row.resize(fields.size());
  ExportRun = std::move(run);
  return true;
}

bool TJevyDlg::ExportObject(Obj* obj) {
  if (KindLetter(obj) != Typ) return false;
  int32_t id = 0;
  HostCheck(obj->GetID(&id), "Obj.GetID");
  if (!TableJev.Locate("ID", db::TValue(int64_t{id}))) return false;

  // The row goes first: the .dbf refuses a value it cannot hold before it
  // takes anything, so a failing row never leaves a shape without its row.
  TExportRun& run = *ExportRun;
  SetSystemFields(obj, /*KeepIds=*/true, /*Guarded=*/false);
  for (size_t i = 0; i < run.sources.size(); ++i) {
    if (run.sources[i])
      run.row[i] = run.sources[i]->Value();
    else
      run.row[i] = db::TValue{};
  }
  try {
    run.dbf->Append(run.row);
  } catch (const EPazError& e) {
    throw EDatabaseError(Format("Objekt %d: %s", id, NamingFile(run.dbfPath, e).c_str()));
  }
  WritingFile(run.shpPath, [&] { run.writer->WriteObject(obj, Typ); });
  return true;
}

void TJevyDlg::FinishShapefiles() {
  std::shared_ptr<TExportRun> run = std::move(ExportRun);
  std::exception_ptr failure;
  if (run) {
    try {
      if (run->writer)
        WritingFile(run->shpPath,
                    [&] { run->writer->Finish(run->selection.get(), run->map.get()); });
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      if (run->dbf) run->dbf->Close();
    } catch (const EPazError& e) {
      if (!failure) failure = std::make_exception_ptr(EDatabaseError(NamingFile(run->dbfPath, e)));
    }
    run.reset();
  }
  TableJev.Close();
  TableJev.SetConnectionString("");
  LoadTemplate(NameDbf.Text());
  if (failure) std::rethrow_exception(failure);
}

void TJevyDlg::ExportAllJevs(SelectedObjects* Objects) {
  Btn.SetEnabled(true);
  ReplaceAnswer = 0;
  StatusBar.Show();
  struct THideStatus {
    TStatusBar& bar;
    ~THideStatus() { bar.Hide(); }
  } hide{StatusBar};

  std::vector<int32_t> layers;
  const int32_t n = CountOf(Objects);
  for (int32_t i = 0; i < n; ++i) {
    ComPtr<Obj> obj = ItemOf(Objects, i);
    int32_t layer = 0;
    HostCheck(obj->GetLayerNumber(&layer), "Obj.GetLayerNumber");
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
    if (ConfirmInterrupt(true)) return;
  }

  int total = 0;
  for (int32_t layer : layers) {
    if (!Btn.Enabled()) break;
    if (!FindJevByLayer(layer)) continue;
    Typ = GeometryLetter(Jev);
    // The table's structure is checked against this phenomenon's own
    // template, and its catalogue identifiers are the ones renewed.
    LoadTemplate(TemplatePath());
    const std::string target = AddBackslash(Dir.Text()) + Adresar;
    if (!DirectoryExists(target) && !CreateDir(target))
      throw EFileError(Format("Adresář %s nelze vytvořit", target.c_str()));
    ExportJev(false, Objects, AddBackslash(target));
    total += Count;
  }
  StatusBar.Hide();
  ShowExportCount(total);
  SetModalResult(mrOk);
}

}  // namespace paz

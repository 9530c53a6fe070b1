// The headless UI backend: a test or a session script plays the user, and
// every form, message, folder choice and beep is recorded.
//
// Handlers say what the user does when something appears:
//   backend.OnForm("JevDialog", {{"node", "TL", {"Doprava", "A001 Silnice"}},
//                               {"press", "Btn"}});
//   backend.OnForm("TForm1", [](TForm& f) { PressButton(f, "CloseBtn"); });
//   backend.OnMessage("Chcete přerušit", "Yes");
//   backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
//   backend.OnFolder("Výběr adresáře", "/data/export");
//   backend.DuringRun("JevyDlg", {{"press", "Btn"}}, 3);  // at the 3rd ProcessMessages
// A handler answers once (removed when used) unless persistent. The first
// handler that matches answers; with StrictOrder the next once-handler in
// the queue must match (persistent ones still match anywhere). Something
// that no handler answers is recorded as unscripted and raises EUiError
// naming it; a form whose handler leaves it open raises EUiError too.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/UserActions.h"

namespace paz {

enum class TUiEventKind { Form, Message, Folder };

struct TUiHandler {
  TUiEventKind Kind = TUiEventKind::Form;
  // Form: its Name or Caption, exact. Message: a part of its text. Folder: a
  // part of its title. Empty matches any.
  std::string Pattern;
  std::optional<TMsgDlgType> Type;  // messages: only boxes of this type
  bool Persistent = false;
  // Form: the user's actions (ui/UserActions.h). Message: "press" actions in
  // turn, each with a button name or caption, "esc" or "enter"; the help
  // button shows help and the next press follows. Folder: "choose" with a
  // directory, or "cancel".
  std::vector<TUiAction> Actions;
  std::function<void(TForm&)> Play;                   // form, after Actions
  std::function<int(const TMessageBoxInfo&)> Answer;  // message, instead of Actions
  std::string Origin;  // where the handler came from, for error messages
  int Uses = 0;
};

struct TUiRecord {
  enum class TKind { Form, ModelessForm, Message, Folder, Beep, Help, Note };
  TKind Kind = TKind::Form;
  std::string Name;                  // form name
  std::string Caption;               // form or box caption, folder title
  std::string Text;                  // message text; folder: the chosen directory
  std::string Type;                  // message type name; beep kind
  std::vector<std::string> Buttons;  // captions, in order
  std::string DefaultButton;         // names, empty when none
  std::string CancelButton;
  int Result = 0;
  bool Closed = false;  // forms: the modal run ended
  bool Unscripted = false;
};

// One readable line per record: the log format of session runs.
std::string FormatRecord(const TUiRecord& record);

class THeadlessBackend : public TUiBackend {
 public:
  THeadlessBackend();
  ~THeadlessBackend() override;

  // Scripting.
  TUiHandler& AddHandler(TUiHandler handler);
  void OnForm(const std::string& nameOrCaption, std::vector<TUiAction> actions,
              bool persistent = false);
  void OnForm(const std::string& nameOrCaption, std::function<void(TForm&)> play,
              bool persistent = false);
  // answer: a button's name or caption, "esc" or "enter".
  void OnMessage(const std::string& textPart, const std::string& answer, bool persistent = false);
  void OnMessageType(TMsgDlgType type, const std::string& answer, bool persistent = false);
  // directory: the folder chosen, nullopt for cancel.
  void OnFolder(const std::string& titlePart, std::optional<std::string> directory,
                bool persistent = false);
  // Runs at the `atCall`-th ProcessMessages from now, on the showing form
  // that matches (Name or Caption); raises EUiError when none is showing.
  void DuringRun(const std::string& formPattern, std::vector<TUiAction> actions, int atCall = 1,
                 int line = 0);
  void DuringRun(std::function<void()> action, int atCall = 1);
  bool StrictOrder = false;

  // Keyboard: the process's asynchronous key state (platform/KeyState.h).
  void SetKeyDown(uint16_t virtualKey, bool down);
  // The key reads down from the `query`-th query of its state on (1: the
  // next one), until the user releases it.
  void PressKeyAtQuery(uint16_t virtualKey, int query);

  // Records.
  const std::vector<TUiRecord>& Records() const { return records_; }
  std::vector<TUiRecord> Messages() const;
  std::vector<TUiRecord> Forms() const;
  int BeepCount() const;
  // Once-handlers and mid-run actions not used yet.
  std::vector<const TUiHandler*> PendingHandlers() const;
  int PendingRunActions() const;
  int ProcessMessagesCalls() const { return processCalls_; }
  TCursor LastCursor() const { return cursor_; }
  int CursorRefreshes() const { return cursorRefreshes_; }
  // Every record is also passed, as a FormatRecord line, to the sink.
  void SetLogSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  void ClearRecords() { records_.clear(); }

  // TUiBackend.
  void ShowModal(TForm& form) override;
  void FormShown(TForm& form) override;
  int MessageBox(const TMessageBoxInfo& box) override;
  bool BrowseFolder(TFolderDialog& dialog) override;
  void Beep(TBeepKind kind) override;
  void CursorChanged(TCursor cursor) override { cursor_ = cursor; }
  void RefreshCursor() override { ++cursorRefreshes_; }
  bool KeyDown(uint16_t virtualKey) override;
  void WaitKeyReleased(uint16_t virtualKey) override;
  void FlushKeyboardMessages() override { ++keyboardFlushes_; }
  void ProcessMessages() override;
  void ShowHelp(const std::string& helpFile, int context) override;
  void Note(const std::string& text) override;

  int KeyboardFlushes() const { return keyboardFlushes_; }

 private:
  struct TRunAction {
    std::string FormPattern;
    std::vector<TUiAction> Actions;
    std::function<void()> Fn;
    int AtCall = 0;
    int Line = 0;
    bool Done = false;
  };
  TUiHandler* Find(TUiEventKind kind, const std::string& key1, const std::string& key2,
                   std::optional<TMsgDlgType> type);
  void Consume(TUiHandler* handler);
  size_t Record(TUiRecord record);
  void Log(const TUiRecord& record);

  std::deque<TUiHandler> handlers_;  // stable references while handlers are added
  std::vector<TRunAction> runActions_;
  std::vector<TUiRecord> records_;
  std::set<uint16_t> pressed_;
  std::map<uint16_t, int> keyQueries_;  // queries left until the key reads down
  std::function<void(const std::string&)> sink_;
  TCursor cursor_;
  int processCalls_ = 0;
  int cursorRefreshes_ = 0;
  int keyboardFlushes_ = 0;
};

}  // namespace paz

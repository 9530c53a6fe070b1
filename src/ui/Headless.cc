/*
 * Stands in for the interactive user-interface backend. Each form, message box, folder dialog,
 * beep, help request and note the program raises becomes a TUiRecord, stored in order and passed
 * as one FormatRecord line to the sink when one is set. Forms, messages and folder dialogs are
 * answered by queued TUiHandler entries: Find selects one and Consume marks it used, and an event
 * with no handler is recorded as unscripted and raises EUiError. DuringRun actions wait in
 * runActions_ until ProcessMessages has been called often enough. Keys go through the process-wide
 * key state, and PressKeyAtQuery delays a press until KeyDown has been asked a set number of
 * times.
 */
#include "ui/Headless.h"

#include <algorithm>

#include "data/Format.h"
#include "platform/KeyState.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace paz {

namespace {

// Texts in log lines: quoted, with quotes, backslashes and line breaks
// escaped so one record stays one line.
std::string Quote(const std::string& text) {
  // Example: the text a"b followed by a line break becomes "a\"b\n", quotes included.
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

const char* BeepName(TBeepKind kind) {
  switch (kind) {
    case TBeepKind::Stop:
      return "stop";
    case TBeepKind::Exclamation:
      return "exclamation";
    case TBeepKind::Information:
      return "information";
    case TBeepKind::Question:
      return "question";
    default:
      return "default";
  }
}

// An empty pattern matches any form; otherwise Name or Caption must equal it exactly, with no
// substring search.
bool FormMatches(const TForm& form, const std::string& pattern) {
  return pattern.empty() || form.Name() == pattern || form.Caption() == pattern;
}

std::string FormLabel(const TForm& form) {
  return "\"" + form.Caption() + "\" (" + form.Name() + ")";
}

}  // namespace

// Texts go through Quote, while type names and button captions and names are appended raw.
// Example: a message with buttons Yes and No, default Yes, no cancel button and result 6 ends with
// buttons=Yes,No default=Yes cancel=- result=6.
std::string FormatRecord(const TUiRecord& r) {
  using K = TUiRecord::TKind;
  std::string line;
  switch (r.Kind) {
    case K::Form:
    case K::ModelessForm:
      line = std::string(r.Kind == K::Form ? "form" : "modeless-form") + " name=" + Quote(r.Name) +
             " caption=" + Quote(r.Caption);
      // A closed form shows its modal result, an open modal form is marked shown, and a modeless
      // form gets neither.
      if (r.Closed)
        line += Format(" result=%d", r.Result);
      else if (r.Kind == K::Form)
        line += " shown";
      break;
    case K::Message: {
      line = "message type=" + r.Type + " caption=" + Quote(r.Caption) + " text=" + Quote(r.Text) +
             " buttons=";
      for (size_t i = 0; i < r.Buttons.size(); ++i) line += (i ? "," : "") + r.Buttons[i];
      line += " default=" + (r.DefaultButton.empty() ? std::string("-") : r.DefaultButton);
      line += " cancel=" + (r.CancelButton.empty() ? std::string("-") : r.CancelButton);
      // Unscripted records were never answered, so they carry no result or chosen directory and
      // end with UNSCRIPTED instead.
      if (!r.Unscripted) line += Format(" result=%d", r.Result);
      break;
    }
    case K::Folder:
      line = "folder title=" + Quote(r.Caption);
      if (!r.Unscripted) line += r.Result ? " chosen=" + Quote(r.Text) : std::string(" cancelled");
      break;
    case K::Beep:
      line = "beep " + r.Type;
      break;
    case K::Help:
      // For help records, Result holds the help context rather than an answer.
      line = "help file=" + Quote(r.Text) + Format(" context=%d", r.Result);
      break;
    case K::Note:
      line = "show " + r.Text;
      break;
  }
  if (r.Unscripted) line += " UNSCRIPTED";
  return line;
}

THeadlessBackend::THeadlessBackend() : cursor_(crDefault) {}

// pressed_ is never pruned when a key goes up, so it holds every key ever pressed through
// SetKeyDown.
THeadlessBackend::~THeadlessBackend() {
  // Keys this user pressed go up with it, so the next test starts clean.
  for (uint16_t key : pressed_) paz::SetKeyDown(key, false);
}

// Appending keeps script order as match order, and the deque keeps the returned reference valid
// while more handlers are added.
TUiHandler& THeadlessBackend::AddHandler(TUiHandler handler) {
  handlers_.push_back(std::move(handler));
  return handlers_.back();
}

void THeadlessBackend::OnForm(const std::string& nameOrCaption, std::vector<TUiAction> actions,
                              bool persistent) {
  TUiHandler h;
  h.Kind = TUiEventKind::Form;
  h.Pattern = nameOrCaption;
  h.Actions = std::move(actions);
  h.Persistent = persistent;
  AddHandler(std::move(h));
}

void THeadlessBackend::OnForm(const std::string& nameOrCaption, std::function<void(TForm&)> play,
                              bool persistent) {
  TUiHandler h;
  h.Kind = TUiEventKind::Form;
  h.Pattern = nameOrCaption;
  h.Play = std::move(play);
  h.Persistent = persistent;
  AddHandler(std::move(h));
}

void THeadlessBackend::OnMessage(const std::string& textPart, const std::string& answer,
                                 bool persistent) {
  TUiHandler h;
  h.Kind = TUiEventKind::Message;
  h.Pattern = textPart;
  h.Actions = {TUiAction{"press", answer, {}, 0}};
  h.Persistent = persistent;
  AddHandler(std::move(h));
}

// No pattern is set, so this handler takes every box of that type, whatever its text.
void THeadlessBackend::OnMessageType(TMsgDlgType type, const std::string& answer, bool persistent) {
  TUiHandler h;
  h.Kind = TUiEventKind::Message;
  h.Type = type;
  h.Actions = {TUiAction{"press", answer, {}, 0}};
  h.Persistent = persistent;
  AddHandler(std::move(h));
}

void THeadlessBackend::OnFolder(const std::string& titlePart, std::optional<std::string> directory,
                                bool persistent) {
  TUiHandler h;
  h.Kind = TUiEventKind::Folder;
  h.Pattern = titlePart;
  h.Actions = {directory ? TUiAction{"choose", *directory, {}, 0} : TUiAction{"cancel", "", {}, 0}};
  h.Persistent = persistent;
  AddHandler(std::move(h));
}

void THeadlessBackend::DuringRun(const std::string& formPattern, std::vector<TUiAction> actions,
                                 int atCall, int line) {
  TRunAction a;
  a.FormPattern = formPattern;
  a.Actions = std::move(actions);
  // AtCall is absolute. With 5 calls made and atCall 3, the action runs at call 8; an atCall of 0
  // or less means the next call.
  a.AtCall = processCalls_ + std::max(atCall, 1);
  a.Line = line;
  runActions_.push_back(std::move(a));
}

void THeadlessBackend::DuringRun(std::function<void()> action, int atCall) {
  TRunAction a;
  a.Fn = std::move(action);
  a.AtCall = processCalls_ + std::max(atCall, 1);
  runActions_.push_back(std::move(a));
}

// Drops any pending PressKeyAtQuery for the key, so a later query cannot override the state set
// here.
void THeadlessBackend::SetKeyDown(uint16_t virtualKey, bool down) {
  if (down) pressed_.insert(virtualKey);
  paz::SetKeyDown(virtualKey, down);
  keyQueries_.erase(virtualKey);
}

// Example: with query 2, the next KeyDown reads up and the one after reads down and stays down.
void THeadlessBackend::PressKeyAtQuery(uint16_t virtualKey, int query) {
  paz::SetKeyDown(virtualKey, false);
  keyQueries_[virtualKey] = std::max(query, 1);
}

std::vector<TUiRecord> THeadlessBackend::Messages() const {
  std::vector<TUiRecord> out;
  for (const TUiRecord& r : records_)
    if (r.Kind == TUiRecord::TKind::Message) out.push_back(r);
  return out;
}

std::vector<TUiRecord> THeadlessBackend::Forms() const {
  std::vector<TUiRecord> out;
  for (const TUiRecord& r : records_)
    if (r.Kind == TUiRecord::TKind::Form || r.Kind == TUiRecord::TKind::ModelessForm)
      out.push_back(r);
  return out;
}

int THeadlessBackend::BeepCount() const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(), [](const TUiRecord& r) {
    return r.Kind == TUiRecord::TKind::Beep;
  }));
}

std::vector<const TUiHandler*> THeadlessBackend::PendingHandlers() const {
  std::vector<const TUiHandler*> out;
  for (const TUiHandler& h : handlers_)
    if (!h.Persistent && h.Uses == 0) out.push_back(&h);
  return out;
}

int THeadlessBackend::PendingRunActions() const {
  return static_cast<int>(std::count_if(runActions_.begin(), runActions_.end(),
                                        [](const TRunAction& a) { return !a.Done; }));
}

// key1 is the form name, message text or folder title, and key2 the form caption, which is used
// only for forms. A handler with a Type matches only boxes of that type.
TUiHandler* THeadlessBackend::Find(TUiEventKind kind, const std::string& key1,
                                   const std::string& key2, std::optional<TMsgDlgType> type) {
  auto matches = [&](const TUiHandler& h) {
    if (h.Kind != kind) return false;
    if (h.Type && (!type || *h.Type != *type)) return false;
    if (h.Pattern.empty()) return true;
    if (kind == TUiEventKind::Form) return h.Pattern == key1 || h.Pattern == key2;
    return key1.find(h.Pattern) != std::string::npos;
  };
  // Under StrictOrder, headSeen is set once the first unspent once-handler is passed, after which
  // only persistent handlers may match. Example: once-handlers "X" then "Y" and a message
  // containing only "Y": match order picks the second, while strict order finds none.
  bool headSeen = false;
  for (TUiHandler& h : handlers_) {
    bool spent = !h.Persistent && h.Uses > 0;
    if (spent) continue;
    if (matches(h)) {
      if (!StrictOrder || h.Persistent || !headSeen) return &h;
    }
    if (!h.Persistent) {
      if (StrictOrder) headSeen = true;
    }
  }
  return nullptr;
}

void THeadlessBackend::Consume(TUiHandler* handler) { ++handler->Uses; }

// The returned index lets ShowModal update the same entry later; it stays valid until
// ClearRecords.
size_t THeadlessBackend::Record(TUiRecord record) {
  records_.push_back(std::move(record));
  Log(records_.back());
  return records_.size() - 1;
}

void THeadlessBackend::Log(const TUiRecord& record) {
  if (sink_) sink_(FormatRecord(record));
}

void THeadlessBackend::ShowModal(TForm& form) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Form;
  r.Name = form.Name();
  r.Caption = form.Caption();
  TUiHandler* h = Find(TUiEventKind::Form, form.Name(), form.Caption(), std::nullopt);
  if (!h) {
    r.Unscripted = true;
    Record(r);
    throw EUiError("Skript neurčuje, co udělat s oknem " + FormLabel(form));
  }
  // Consumed and recorded before the actions run, so forms these actions open find this handler
  // spent and are recorded after this one.
  Consume(h);
  size_t index = Record(r);
  // Copies: the handler list may grow while the form is played.
  std::vector<TUiAction> actions = h->Actions;
  std::function<void(TForm&)> play = h->Play;
  PlayActions(form, actions);
  // Play runs only when Actions left no modal result, so it never acts on a form the actions
  // already closed.
  if (play && form.ModalResult() == 0) play(form);
  if (!form.CheckModalClose())
    throw EUiError("Okno " + FormLabel(form) + " zůstalo po skriptu otevřené");
  // The stored entry is updated in place and a copy is logged, so Records holds one closed entry
  // while the log gets two lines.
  TUiRecord closed = records_[index];
  closed.Result = form.ModalResult();
  closed.Closed = true;
  records_[index].Result = closed.Result;
  records_[index].Closed = true;
  Log(closed);
}

void THeadlessBackend::Note(const std::string& text) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Note;
  r.Text = text;
  Record(r);
}

void THeadlessBackend::FormShown(TForm& form) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::ModelessForm;
  r.Name = form.Name();
  r.Caption = form.Caption();
  Record(r);
}

int THeadlessBackend::MessageBox(const TMessageBoxInfo& box) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Message;
  r.Type = MsgDlgTypeName(box.Type);
  r.Caption = box.Caption;
  r.Text = box.Text;
  for (const TMsgButtonInfo& b : box.Buttons) r.Buttons.push_back(b.Caption);
  // Default and cancel buttons are recorded by name, while Buttons holds captions.
  if (box.DefaultButton) r.DefaultButton = box.Find(*box.DefaultButton)->Name;
  if (box.CancelButton) r.CancelButton = box.Find(*box.CancelButton)->Name;
  TUiHandler* h = Find(TUiEventKind::Message, box.Text, box.Caption, box.Type);
  if (!h) {
    r.Unscripted = true;
    Record(r);
    throw EUiError("Skript neurčuje odpověď na zprávu \"" + box.Text + "\" (" + box.Caption + ")");
  }
  Consume(h);
  int result = 0;
  // An Answer function replaces the press list and its return value is the result.
  if (h->Answer) {
    result = h->Answer(box);
  } else {
    // Presses in turn; the help button shows help and leaves the box open.
    bool closed = false;
    std::vector<TUiAction> presses = h->Actions;
    for (const TUiAction& a : presses) {
      // The first press of a non-help button answers the box, and later presses are ignored.
      if (a.Verb != "press")
        throw EUiError("Odpověď na zprávu \"" + box.Text + "\" může jen tisknout tlačítka");
      const TMsgButtonInfo* b = box.Find(a.Target);
      if (b && b->Button == mbHelp) {
        Application().HelpContext(box.HelpContext);
        continue;
      }
      result = AnswerMessageBox(box, a.Target);
      closed = true;
      break;
    }
    // A list of help presses alone leaves the box open.
    if (!closed) {
      r.Unscripted = true;
      Record(r);
      throw EUiError("Skript nechal zprávu \"" + box.Text + "\" otevřenou");
    }
  }
  r.Result = result;
  Record(r);
  return result;
}

bool THeadlessBackend::BrowseFolder(TFolderDialog& dialog) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Folder;
  r.Caption = dialog.Title;
  TUiHandler* h = Find(TUiEventKind::Folder, dialog.Title, dialog.Title, std::nullopt);
  // A handler failing this check is not consumed.
  if (!h || h->Actions.size() != 1) {
    r.Unscripted = true;
    Record(r);
    throw EUiError("Skript neurčuje výběr složky \"" + dialog.Title + "\"");
  }
  Consume(h);
  const TUiAction& a = h->Actions[0];
  // Any verb other than "choose" counts as cancel and leaves dialog.Directory unchanged.
  bool chosen = a.Verb == "choose";
  if (chosen) {
    dialog.Directory = a.Target;
    r.Text = a.Target;
  }
  r.Result = chosen ? 1 : 0;
  Record(r);
  return chosen;
}

void THeadlessBackend::Beep(TBeepKind kind) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Beep;
  r.Type = BeepName(kind);
  Record(r);
}

bool THeadlessBackend::KeyDown(uint16_t virtualKey) {
  auto q = keyQueries_.find(virtualKey);
  if (q != keyQueries_.end() && --q->second <= 0) {
    keyQueries_.erase(q);
    SetKeyDown(virtualKey, true);
  }
  return paz::IsKeyDown(virtualKey);
}

// Calls the global setter directly, so a pending PressKeyAtQuery schedule for this key survives.
void THeadlessBackend::WaitKeyReleased(uint16_t virtualKey) {
  // The scripted user lets go at once.
  paz::SetKeyDown(virtualKey, false);
}

void THeadlessBackend::ProcessMessages() {
  // Counting first means an action due at call N runs during call N.
  ++processCalls_;
  // Indexed with the size read on each pass, so a due action added by another action runs in this
  // same call.
  for (size_t i = 0; i < runActions_.size(); ++i) {
    if (runActions_[i].Done || runActions_[i].AtCall > processCalls_) continue;
    // Marked done before running, so an action that throws is not retried.
    runActions_[i].Done = true;
    TRunAction a = runActions_[i];  // actions may add run actions
    if (a.Fn) {
      a.Fn();
      continue;
    }
    TForm* target = nullptr;
    // Scanned from the end of the list, so the last-listed visible match is used; an empty pattern
    // takes any visible form.
    const auto& forms = Screen().Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if ((*it)->Visible() && FormMatches(**it, a.FormPattern)) {
        target = *it;
        break;
      }
    if (!target)
      throw EUiError(
          Format("Skript (řádek %d): okno \"%s\" není zobrazené", a.Line, a.FormPattern.c_str()));
    PlayActions(*target, a.Actions);
  }
}

void THeadlessBackend::ShowHelp(const std::string& helpFile, int context) {
  TUiRecord r;
  r.Kind = TUiRecord::TKind::Help;
  r.Text = helpFile;
  r.Result = context;
  Record(r);
}

}  // namespace paz

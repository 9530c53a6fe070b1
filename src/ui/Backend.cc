#include "ui/Backend.h"

#include <memory>

#include "ui/SessionScript.h"

namespace paz {

namespace {

TUiBackend* g_installed = nullptr;

// Made on first use, so a module that never shows anything reads no
// environment and opens no log.
TUiBackend& DefaultBackend() {
  static std::unique_ptr<TUiBackend> backend = CreateSessionBackend();
  return *backend;
}

}  // namespace

TUiBackend& UiBackend() { return g_installed ? *g_installed : DefaultBackend(); }

TUiBackend* SetUiBackend(TUiBackend* backend) {
  TUiBackend* previous = g_installed;
  g_installed = backend;
  return previous;
}

}  // namespace paz

// Exception types of the module. Every message is Czech, UTF-8 encoded, and is
// shown to the user as it stands by the module's exception handler.
#pragma once

#include <stdexcept>
#include <string>

namespace paz {

// Base of every error that carries a message for the user.
class EPazError : public std::runtime_error {
 public:
  explicit EPazError(const std::string& message) : std::runtime_error(message) {}
};

// A silent abort: ends a command without a message (a cancelled dialog).
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operace byla přerušena"; }
};

// File helpers (copy, rename, delete).
class EFileError : public EPazError {
 public:
  using EPazError::EPazError;
};

// The buffered file stream.
class EBufStreamError : public EPazError {
 public:
  using EPazError::EPazError;
};

// The database layer: a statement that cannot be parsed or run, a bad file.
class EDatabaseError : public EPazError {
 public:
  using EPazError::EPazError;
};

// A host call that returned a failure status.
class EHostError : public EPazError {
 public:
  using EPazError::EPazError;
};

// The table tools (structure editor, rebuild, index editor).
class TTableError : public EPazError {
 public:
  using EPazError::EPazError;
};

// An index outside a list's bounds.
class EListError : public EPazError {
 public:
  using EPazError::EPazError;
};

}  // namespace paz

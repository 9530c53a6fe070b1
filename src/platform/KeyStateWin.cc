// Key state on Windows: the keyboard's own state, with the keys the headless
// user interface and the tests press on top of it.
#include <windows.h>

#include <array>
#include <atomic>

#include "platform/KeyState.h"

namespace paz {

namespace {

// Bit 0: down; bit 1: pressed since the last query.
std::array<std::atomic<uint8_t>, 256> gKeys{};
std::atomic<TKeyPollHook> gPollHook{nullptr};

bool Valid(int vk) { return vk >= 0 && vk < 256; }

}  // namespace

int16_t GetAsyncKeyState(int vk) {
  if (TKeyPollHook hook = gPollHook.load()) hook(vk);
  if (!Valid(vk)) return 0;
  const uint8_t state = gKeys[static_cast<size_t>(vk)].fetch_and(uint8_t{1});
  const int system = static_cast<uint16_t>(::GetAsyncKeyState(vk));
  return static_cast<int16_t>(((state & 1) ? 0x8000 : 0) | ((state & 2) ? 1 : 0) | (system & 0x8001));
}

bool IsKeyDown(int vk) {
  return Valid(vk) && ((gKeys[static_cast<size_t>(vk)].load() & 1) != 0 ||
                       (::GetAsyncKeyState(vk) & 0x8000) != 0);
}

void SetKeyDown(int vk, bool down) {
  if (!Valid(vk)) return;
  std::atomic<uint8_t>& key = gKeys[static_cast<size_t>(vk)];
  if (down)
    key.fetch_or(uint8_t{3});
  else
    key.fetch_and(uint8_t{2});
}

void ReleaseAllKeys() {
  for (auto& key : gKeys) key.store(0);
}

void SetKeyPollHook(TKeyPollHook hook) { gPollHook.store(hook); }

}  // namespace paz

// The asynchronous key state: whether a key is held down right now. On this
// platform nothing reads a keyboard; the headless user interface and tests
// press and release keys here.
#pragma once

#include <cstdint>

namespace paz {

// Virtual key codes used by the module.
enum : int {
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
};

// Bit 0x8000: the key is down; bit 1: it was pressed since the previous call
// for that key. Codes outside 0..255 are never down.
int16_t GetAsyncKeyState(int vk);
bool IsKeyDown(int vk);

void SetKeyDown(int vk, bool down);
void ReleaseAllKeys();

// Called at the start of every GetAsyncKeyState with its key, so a test can
// release a key while the code under test waits for that. Null for none.
using TKeyPollHook = void (*)(int vk);
void SetKeyPollHook(TKeyPollHook hook);

}  // namespace paz

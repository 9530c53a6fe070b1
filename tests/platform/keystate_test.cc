/*
 * Tests the emulated key table. SetKeyDown records a key going down or up, and GetAsyncKeyState
 * returns 0x8000 while the key is held plus bit 1 if it was pressed since the last query. Reading
 * clears bit 1. A poll hook, called on each query before the state is read, lets a test release a
 * key from inside a wait loop.
 */
#include "platform/KeyState.h"

#include <gtest/gtest.h>

namespace paz {
namespace {

TEST(KeyState, DownAndPressedSinceLastQuery) {
  ReleaseAllKeys();
  EXPECT_EQ(GetAsyncKeyState(kVkEscape), 0);
  SetKeyDown(kVkEscape, true);
  EXPECT_TRUE(IsKeyDown(kVkEscape));
  // The first query after the press gives both bits, 0x8001; the next gives only 0x8000, showing
  // that the read cleared the pressed bit.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(kVkEscape)), 0x8001u);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(kVkEscape)), 0x8000u);  // still held
  // Pressed and released between two queries: only the pressed bit.
  SetKeyDown(kVkShift, true);
  SetKeyDown(kVkShift, false);
  EXPECT_EQ(GetAsyncKeyState(kVkShift), 1);
  EXPECT_EQ(GetAsyncKeyState(kVkShift), 0);
  // Codes outside 0..255 read as 0, and setting code 300 has no effect.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
  SetKeyDown(300, true);  // ignored
  ReleaseAllKeys();
  EXPECT_FALSE(IsKeyDown(kVkEscape));
}

int gPolls = 0;
void ReleaseEscapeOnThirdPoll(int vk) {
  // Counts only Escape polls; on the third it releases the key before that query reads the state.
  if (vk == kVkEscape && ++gPolls == 3) SetKeyDown(kVkEscape, false);
}

TEST(KeyState, PollHookLetsAWaitForReleaseEnd) {
  ReleaseAllKeys();
  SetKeyDown(kVkEscape, true);
  gPolls = 0;
  SetKeyPollHook(ReleaseEscapeOnThirdPoll);
  int waited = 0;
  while (GetAsyncKeyState(kVkEscape) & 0x8000) ++waited;
  // The hook is cleared so later queries do not keep calling it and changing gPolls.
  SetKeyPollHook(nullptr);
  // Polls one and two see the key held and each add one to waited; poll three releases it first
  // and ends the loop, giving waited 2 and gPolls 3.
  EXPECT_EQ(waited, 2);
  EXPECT_EQ(gPolls, 3);
}

}  // namespace
}  // namespace paz

// Keyboard and mouse input as a person gives it (SendInput), for the
// end-to-end scenarios.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

void Send(std::vector<INPUT> inputs);
INPUT Key(WORD vk, bool up);
void Tap(WORD vk);
void Chord(WORD modifier, WORD vk);
// Each character as a Unicode key press, whatever the keyboard layout.
void TypeText(const std::wstring& text);
// A mouse event at screen point p.
INPUT MouseAt(POINT p, DWORD flags);
void MoveTo(POINT p);

}  // namespace e2e

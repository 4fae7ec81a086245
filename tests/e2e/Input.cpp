/*
 * Builds INPUT records for keys, characters and mouse events and passes each gesture to Send as
 * one batch, so SendInput inserts its events in order without other input between them.
 */
#include "Input.h"

namespace e2e {

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

void Tap(WORD vk) { Send({Key(vk, false), Key(vk, true)}); }

void Chord(WORD modifier, WORD vk) {
  Send({Key(modifier, false), Key(vk, false), Key(vk, true), Key(modifier, true)});
}

void TypeText(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    // wVk stays 0, as KEYEVENTF_UNICODE requires; wScan carries one UTF-16 unit.
    in.ki.wScan = c;
    in.ki.dwFlags = KEYEVENTF_UNICODE;
    inputs.push_back(in);
    in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  Send(inputs);
}

INPUT MouseAt(POINT p, DWORD flags) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Rounded up, so that scaling back to pixels lands on p itself.
  in.mi.dx = static_cast<LONG>((p.x * 65536LL + w - 1) / w);
  // At h = 1080, y = 100 becomes 6069, which scales back to 100.01; 6068 would give 99.998 and
  // land on 99.
  in.mi.dy = static_cast<LONG>((p.y * 65536LL + h - 1) / h);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return in;
}

void MoveTo(POINT p) { Send({MouseAt(p, MOUSEEVENTF_MOVE)}); }

}  // namespace e2e

// Start-up time and peak working set of two GUI programs, run in interleaved
// pairs A B A B so that drift of the machine falls on both alike.
//   startup_bench PAIRS A.exe CLASS_A B.exe CLASS_B
// Prints one CSV line per run: name,milliseconds,peak_working_set_bytes.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Program {
  std::wstring path;
  std::wstring windowClass;
};

struct Found {
  DWORD processId;
  const wchar_t* windowClass;
  HWND window;
};

BOOL CALLBACK FindOwnWindow(HWND window, LPARAM context) {
  auto* found = reinterpret_cast<Found*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == found->processId && IsWindowVisible(window) &&
      wcscmp(name, found->windowClass) == 0) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// One run: CreateProcess until the main window is visible and the program
// idle. Returns false when the program did not show its window.
bool RunOnce(const Program& program, double* milliseconds, SIZE_T* peakBytes) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program.path + L"\"";
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(program.path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForInputIdle(process.hProcess, 30000);
  Found found{process.dwProcessId, program.windowClass.c_str(), nullptr};
  for (int tries = 0; tries < 3000 && !found.window; ++tries) {
    EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&found));
    if (!found.window) Sleep(1);
  }
  QueryPerformanceCounter(&end);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(process.hProcess, &memory, sizeof(memory));
  if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *milliseconds = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                  static_cast<double>(frequency.QuadPart);
  *peakBytes = memory.PeakWorkingSetSize;
  return found.window != nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: startup_bench PAIRS A.exe CLASS_A B.exe CLASS_B\n");
    return 2;
  }
  const int pairs = _wtoi(argv[1]);
  const Program programs[2] = {{argv[2], argv[3]}, {argv[4], argv[5]}};
  // One unmeasured run of each warms Wine's caches for both alike.
  for (const Program& program : programs) {
    double ms;
    SIZE_T peak;
    RunOnce(program, &ms, &peak);
  }
  for (int pair = 0; pair < pairs; ++pair) {
    for (const Program& program : programs) {
      double ms = 0;
      SIZE_T peak = 0;
      if (!RunOnce(program, &ms, &peak)) {
        std::fprintf(stderr, "%ls showed no window\n", program.windowClass.c_str());
        return 1;
      }
      std::printf("%ls,%.3f,%lu\n", program.windowClass.c_str(), ms,
                  static_cast<unsigned long>(peak));
      std::fflush(stdout);
    }
  }
  return 0;
}

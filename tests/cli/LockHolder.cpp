// lock_holder: takes the switch lock "Global\Velmora.Switch" as another
// switch would, says "held" on standard output, then reads one line from
// standard input: "release" lets go and ends; anything else, or the end of
// input, ends holding it, as a killed program does.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
  HANDLE lock = CreateMutexW(nullptr, FALSE, L"Global\\Velmora.Switch");
  if (lock == nullptr || WaitForSingleObject(lock, 30000) == WAIT_TIMEOUT) {
    std::printf("not held (%lu)\n", GetLastError());
    return 2;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char line[64] = {};
  if (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "release", 7) == 0) {
    ReleaseMutex(lock);
    std::printf("released\n");
    return 0;
  }
  ExitProcess(3);  // without ReleaseMutex: the lock is left abandoned
}

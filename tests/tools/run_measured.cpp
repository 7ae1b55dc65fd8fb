// Runs a command and writes what it cost, with everything it started and
// waited for: the CPU seconds (user and system) and the largest resident
// set among them, in kB. A process that a big one (a test program) starts
// counts that one's memory as its own peak, so the tests measure their runs
// from this small program. Usage: run_measured OUT PROGRAM [ARG]...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 127;
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%.3f %ld\n", cpu, usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

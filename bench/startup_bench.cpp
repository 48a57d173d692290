// Start-up of the executable for a command that needs none of the optional
// engines: the process from spawn to exit, printing the usage text.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void BM_StartUpUsage(benchmark::State& state) {
  char program[] = VELMORA_BINARY;
  char word[] = "help";
  char* argv[] = {program, word, nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &quiet, nullptr, argv, environ) != 0) {
      state.SkipWithError("could not start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_StartUpUsage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

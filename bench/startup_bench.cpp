// Benchmark: from process start to the main window visible and idle, for the tool and for a bare one-window program.
// Prints the median of each over many runs and their ratio. Run under Wine: scripts/bench.
#include "bench/started_program.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 25;

// Milliseconds from CreateProcess to a visible window of the new process with its thread idle; -1 on failure.
double StartOnce(const std::string& exe) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  StartedProgram program;
  if (!StartProgram(exe, &program)) return -1;
  QueryPerformanceCounter(&end);
  const bool shown = program.window != nullptr;
  CloseProgram(&program);
  return shown ? 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart : -1;
}

double Median(const std::string& exe) {
  std::vector<double> times;
  StartOnce(exe);  // the first start fills the file cache
  for (int run = 0; run < kRuns; ++run) {
    const double ms = StartOnce(exe);
    if (ms >= 0) times.push_back(ms);
  }
  if (times.empty()) return -1;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_bench TOOL.exe BARE.exe\n");
    return 2;
  }
  const double tool = Median(argv[1]), bare = Median(argv[2]);
  if (tool < 0 || bare <= 0) return 1;
  std::printf("start-up to visible and idle, median of %d runs: tool %.1f ms, bare window %.1f ms, ratio %.2f\n", kRuns,
              tool, bare, tool / bare);
  return 0;
}

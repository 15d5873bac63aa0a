// Benchmark: the resident memory of the idle tool against floors measured in the same run: a bare one-window program,
// the same program with OLE initialised and shell32 loaded, and that program showing the tool's texts besides. Prints
// the median of each over several interleaved runs and the tool's ratio to each floor. Run under Wine: scripts/bench.
#include "bench/started_program.h"

// After windows.h, which the lean build keeps from including it.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 9;
// A program counts as idle once its working set has held still for this many readings this far apart.
constexpr int kSteadyReadings = 5;
constexpr DWORD kReadingStepMs = 100;
constexpr int kMaxReadings = 100;

// What the driver reads from the idle process: its working set, and its private bytes as PagefileUsage (on Windows the
// same figure as PrivateUsage). Wine 8 takes both from /proc/PID/status of the Linux process that runs the program:
// the working set is its VmRSS, PagefileUsage its RssAnon; it leaves PrivateUsage of another process 0.
struct Sample {
  double workingSet = 0, privateBytes = 0;  // KB
};

bool Read(HANDLE process, PROCESS_MEMORY_COUNTERS_EX* counters) {
  *counters = {};
  return GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(counters), sizeof *counters);
}

// Starts `exe`, waits for its visible window with its thread idle and then for its working set to hold still, and
// reads it; the program is closed afterwards. False when it showed no window or its counters could not be read.
bool MeasureOnce(const std::string& exe, Sample* sample) {
  StartedProgram program;
  if (!StartProgram(exe, &program)) return false;
  PROCESS_MEMORY_COUNTERS_EX counters;
  bool read = program.window && Read(program.process.hProcess, &counters);
  for (int steady = 0, i = 0; read && steady < kSteadyReadings && i < kMaxReadings; ++i) {
    Sleep(kReadingStepMs);
    const SIZE_T before = counters.WorkingSetSize;
    read = Read(program.process.hProcess, &counters);
    steady = counters.WorkingSetSize == before ? steady + 1 : 0;
  }
  if (read) {
    sample->workingSet = counters.WorkingSetSize / 1024.0;
    sample->privateBytes = counters.PagefileUsage / 1024.0;
  }
  CloseProgram(&program);
  return read && sample->workingSet > 0;
}

struct Program {
  const char* name;
  std::string exe;
  std::vector<Sample> samples;
};

// The median of one figure over a program's runs, with the lowest and the highest, as "M KB (L to H)".
double Summary(const Program& program, double Sample::*figure, char* text, size_t size) {
  std::vector<double> values;
  for (const Sample& sample : program.samples) values.push_back(sample.*figure);
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  std::snprintf(text, size, "%.0f KB (%.0f to %.0f)", median, values.front(), values.back());
  return median;
}

// The tool first, then the floors.
void PrintFigure(const char* what, const std::vector<Program>& programs, double Sample::*figure) {
  char text[64];
  const double tool = Summary(programs[0], figure, text, sizeof text);
  std::printf("idle %s, median of %d runs: tool %s", what, kRuns, text);
  for (size_t floor = 1; floor < programs.size(); ++floor) {
    const double median = Summary(programs[floor], figure, text, sizeof text);
    std::printf("; %s %s, ratio %.2f", programs[floor].name, text, tool / median);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: memory_bench TOOL.exe BARE.exe BARE_WITH_OLE_AND_SHELL.exe BARE_WITH_TOOL_TEXTS.exe\n");
    return 2;
  }
  std::vector<Program> programs = {{"tool", argv[1], {}},
                                   {"bare window", argv[2], {}},
                                   {"bare window with OLE and shell32", argv[3], {}},
                                   {"the same showing the tool's texts", argv[4], {}}};
  // Interleaved, so that a drift of the Wine world over the run weighs on the three alike.
  for (int run = 0; run < kRuns; ++run) {
    for (Program& program : programs) {
      Sample sample;
      if (!MeasureOnce(program.exe, &sample)) {
        std::fprintf(stderr, "%s: no idle window, or its memory could not be read\n", program.exe.c_str());
        return 1;
      }
      program.samples.push_back(sample);
    }
  }
  PrintFigure("working set (resident memory)", programs, &Sample::workingSet);
  PrintFigure("private bytes", programs, &Sample::privateBytes);
  return 0;
}

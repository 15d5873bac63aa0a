// Platform operations, checked against the real Win32 of Wine in code page 936, with texts and folder names that no
// ANSI code page spells whole.
#include <gtest/gtest.h>

#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/run_directory.h"
#include "platform/wide.h"
#include "tests/support/desktop.h"
#include "tests/support/fake_desktop_shell.h"
#include "tests/support/iat_hook.h"
#include "tests/support/simulator_folder_test.h"

// After windows.h, which the lean build keeps from including them.
#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

std::string Owned(char* text) {
  std::string copy = text ? text : "<none>";
  FreeText(text);
  return copy;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The folder this program runs from as Wine names it (drive Z: is the host's root), from where the build put it: not
// derived from the path the program reads for itself, as the run directory is.
std::string FolderFromTheBuild() {
  std::string folder = "Z:" KESTROV_TEST_PROGRAM_FOLDER;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

// Reads the report of `probe run-directory` run from `exe`.
struct RunReport {
  std::string runDirectory, currentDirectory;
};
RunReport RunProbeFrom(const std::string& exe, const std::string& out, const char* environment = nullptr) {
  Child child = StartChild(Quoted(exe) + " run-directory " + Quoted(out), nullptr, environment);
  EXPECT_EQ(0u, WaitChild(child));
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(out, &bytes));
  RunReport report;
  const size_t run = bytes.find("run="), cwd = bytes.find("\ncwd=");
  if (run != std::string::npos && cwd != std::string::npos) {
    report.runDirectory = bytes.substr(run + 4, cwd - run - 4);
    report.currentDirectory = bytes.substr(cwd + 5, bytes.size() - cwd - 6);
  }
  return report;
}

}  // namespace

TEST(CodePage, IsChineseSimplified) { EXPECT_EQ(936u, GetACP()); }

// A name that no ANSI code page spells whole: Chinese, Hangul, and a character beyond the Basic Multilingual Plane,
// which UTF-16 writes as two units.
constexpr char kBeyondAnyCodePage[] = "工具 한글 𠀋";

// ---- Texts at the boundary to Windows ----------------------------------------

// The UTF-16 expected of each text is the compiler's own, from a wide literal of the same characters.
TEST(WideText, IsTheTextInUtf16) {
  const struct {
    const char* name;
    const char* text;
    std::wstring wide;
  } cases[] = {
      {"no text", nullptr, L""},
      {"empty", "", L""},
      {"ASCII", "regsvr32 C:\\WINDOWS\\system32\\COMDLG32.OCX", L"regsvr32 C:\\WINDOWS\\system32\\COMDLG32.OCX"},
      {"full-width signs", "将尝试打开模拟器，", L"将尝试打开模拟器，"},
      {"Hangul and beyond the BMP", kBeyondAnyCodePage, L"工具 한글 𠀋"},
      {"a byte that is no UTF-8",
       "a\xFF"
       "b",
       L"a\xFFFD"
       L"b"},
  };
  for (const auto& c : cases) {
    const WideText wide(c.text);
    EXPECT_EQ(c.wide, std::wstring(wide.get())) << c.name;
    // The block holds what was written into it: a block counted in bytes where units were meant is overrun unseen.
    EXPECT_GE(_msize(wide.get()), (c.wide.size() + 1) * sizeof(wchar_t)) << c.name;
    // Into a buffer that holds it with its terminator, and one unit less.
    std::wstring into(c.wide.size() + 1, L'?');
    EXPECT_EQ(static_cast<int>(c.wide.size()), WideInto(c.text, &into[0], static_cast<int>(into.size()))) << c.name;
    EXPECT_EQ(c.wide, std::wstring(into.c_str())) << c.name;
    EXPECT_EQ(-1, WideInto(c.text, &into[0], static_cast<int>(c.wide.size()))) << c.name;
  }
  EXPECT_EQ(2u, std::wstring(L"𠀋").size()) << "a character beyond the BMP is two UTF-16 units";
}

TEST(WideText, ComesBackAsTheSameText) {
  for (const char* text : {"", "D:\\模拟器", kBeyondAnyCodePage}) {
    const std::wstring wide = WideText(text).get();
    char* back = TextFromWide(wide.data(), static_cast<int>(wide.size()));
    EXPECT_GE(_msize(back), std::strlen(text) + 1) << text;  // bytes of UTF-8, not units of UTF-16
    EXPECT_EQ(text, Owned(back));
  }
  // Only the units given: a path read into a larger buffer.
  EXPECT_EQ("D:", Owned(TextFromWide(L"D:\\tool.exe", 2)));
  EXPECT_EQ("", Owned(TextFromWide(L"D:", 0)));
}

// ---- Run directory ----------------------------------------------------------

struct RunDirectoryCase {
  const char* name;
  const char* path;
  const char* runDirectory;
};

TEST(RunDirectory, IsThePathBeforeTheLastTrueBackslash) {
  const RunDirectoryCase cases[] = {
      {"ordinary folder", "D:\\Games\\Kestrov\\KestrovRepair.exe", "D:\\Games\\Kestrov"},
      {"drive root", "D:\\KestrovRepair.exe", "D:"},
      {"network share root", "\\\\server\\share\\KestrovRepair.exe", "\\\\server\\share"},
      {"no backslash", "KestrovRepair.exe", ""},
      {"folder beyond any code page", "D:\\工具 한글 𠀋\\KestrovRepair.exe", "D:\\工具 한글 𠀋"},
      {"file name beyond any code page", "D:\\模拟\\𠀋.exe", "D:\\模拟"},
  };
  for (const RunDirectoryCase& c : cases) {
    EXPECT_EQ(std::string(c.runDirectory), std::string(c.path, RunDirectoryLength(c.path))) << c.name;
  }
}

TEST(RunDirectory, CurrentDirectoryOfADriveAloneIsItsRoot) {
  const RunDirectoryCase cases[] = {
      {"drive alone", "D:", "D:\\"},
      {"folder", "D:\\Games", "D:\\Games"},
      {"share", "\\\\server\\share", "\\\\server\\share"},
      {"empty", "", ""},
  };
  for (const RunDirectoryCase& c : cases) {
    char out[64];
    CurrentDirectoryFor(c.path, out);
    EXPECT_STREQ(c.runDirectory, out) << c.name;
  }
}

TEST(RunDirectory, EveryCallGivesAnIndependentCopy) {
  StartPlatform();
  char* first = GetRunDirectory();
  char* second = GetRunDirectory();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(first, second);
  EXPECT_EQ(FolderFromTheBuild(), first);
  FreeText(first);
  EXPECT_EQ(FolderFromTheBuild(), Owned(second));
  EndPlatform();
}

// The tool fixes its run directory in its own process; each case copies the
// probe somewhere and asks it.
struct PlacedProbeCase {
  const char* name;
  std::string folder;  // where the probe is copied to
  std::string runDirectory, currentDirectory;
};

TEST(RunDirectory, FixedAtStartAndMadeCurrent) {
  ScratchFolder scratch("rundir");
  const PlacedProbeCase cases[] = {
      {"ordinary folder", scratch / "工具", scratch / "工具", scratch / "工具"},
      // 乗 is 0x81 0x5C in code page 936, whose second byte is that of a backslash.
      {"folder with a 0x5C trail byte in code page 936", scratch / "模拟乗", scratch / "模拟乗", scratch / "模拟乗"},
      {"folder beyond any code page", scratch / kBeyondAnyCodePage, scratch / kBeyondAnyCodePage,
       scratch / kBeyondAnyCodePage},
      {"folder with blanks", scratch / "My Tools", scratch / "My Tools", scratch / "My Tools"},
      // The drive alone is the run directory, its root the current directory.
      {"drive root", "K:", "K:", "K:\\"},
  };
  for (const PlacedProbeCase& c : cases) {
    ASSERT_TRUE(MakeFolders(c.folder)) << c.name;
    const std::string exe = c.folder + "\\probe.exe";
    ASSERT_TRUE(CopyFileOver(HelperPath("probe.exe"), exe)) << c.name;
    const RunReport report = RunProbeFrom(exe, scratch / "report.txt");
    EXPECT_EQ(c.runDirectory, report.runDirectory) << c.name;
    EXPECT_EQ(c.currentDirectory, report.currentDirectory) << c.name;
    RemoveFile(exe);
    RemoveFile(scratch / "report.txt");
  }
}

TEST(RunDirectory, DriveRootIgnoresTheDrivesRememberedFolder) {
  // "=K:" is where Windows keeps the process's current folder on drive K:.
  // SetCurrentDirectoryW(L"K:") would go there instead of to the root.
  ScratchFolder scratch("driveroot");
  ASSERT_TRUE(MakeFolders("K:\\elsewhere"));
  ASSERT_TRUE(CopyFileOver(HelperPath("probe.exe"), "K:\\probe.exe"));
  const std::string environment = EnvironmentWith({"=K:=K:\\elsewhere"});
  const RunReport report = RunProbeFrom("K:\\probe.exe", scratch / "report.txt", environment.data());
  EXPECT_EQ("K:", report.runDirectory);
  EXPECT_EQ("K:\\", report.currentDirectory);
  RemoveFile("K:\\probe.exe");
  RemoveDirectoryW(L"K:\\elsewhere");
}

// Wine starts no program from a path longer than MAX_PATH, so the test process reports such a path for itself, as
// Windows does: a buffer that is too small gets the path cut short, and the whole size back.
const std::wstring* g_ownPath;
DWORD WINAPI ReportOwnPath(HMODULE, LPWSTR buffer, DWORD size) {
  const DWORD length = static_cast<DWORD>(g_ownPath->size());
  const DWORD copied = length < size ? length : size - 1;
  std::memcpy(buffer, g_ownPath->data(), copied * sizeof(wchar_t));
  buffer[copied] = L'\0';
  if (length < size) return length;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

TEST(RunDirectory, ExecutablePathOfAnyLengthIsReadWhole) {
  const struct {
    const char* name;
    size_t length;          // of the executable's path, in UTF-16 units
    const wchar_t* prefix;  // of the folder's name
    const wchar_t* filler;  // repeated after the prefix
  } cases[] = {
      {"fits MAX_PATH with its terminator", MAX_PATH - 1, L"", L"k"},
      {"one unit too long", MAX_PATH, L"", L"k"},
      {"far longer", 3 * MAX_PATH, L"", L"k"},
      // Three bytes each in UTF-8: the run directory is longer in bytes than the buffer in units.
      {"Chinese", MAX_PATH + 6, L"", L"模"},
      // Two units each, from an even unit on: the first buffer's last unit is the first of a character's two.
      {"beyond the BMP", MAX_PATH + 6, L"k", L"𠀋"},
  };
  void* real = HookImport("kernel32.dll", "GetModuleFileNameW", reinterpret_cast<void*>(ReportOwnPath));
  ASSERT_NE(nullptr, real);
  for (const auto& c : cases) {
    std::wstring folder = std::wstring(L"C:\\tools\\") + c.prefix;
    while (folder.size() + std::wcslen(c.filler) <= c.length - std::wcslen(L"\\k.exe")) folder += c.filler;
    while (folder.size() < c.length - std::wcslen(L"\\k.exe")) folder += L"k";
    const std::wstring path = folder + L"\\k.exe";
    EXPECT_EQ(c.length, path.size()) << c.name;  // not ASSERT: a return here would leave the hook in place
    g_ownPath = &path;
    StartPlatform();
    EXPECT_EQ(Utf8(folder), Owned(GetRunDirectory())) << c.name;
    EndPlatform();
  }
  HookImport("kernel32.dll", "GetModuleFileNameW", real);
  StartPlatform();  // the real run directory again, for the tests after this one
  EndPlatform();
}

// ---- Texts ------------------------------------------------------------------

TEST(JoinText, ConcatenatesBytesAndNeverGivesNoText) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> texts;
    const char* joined;
  };
  const Case cases[] = {
      {"run directory and a relative path",
       {"D:", "\\手动安装\\COMDLG32\\COMDLG32.OCX"},
       "D:\\手动安装\\COMDLG32\\COMDLG32.OCX"},
      {"no separator, nothing trimmed", {"a ", " b\\", "\\c"}, "a  b\\\\c"},
      {"missing then non-empty", {nullptr, "text"}, "text"},
      {"non-empty then missing", {"text", nullptr}, "text"},
      {"two empty", {"", ""}, ""},
      {"missing only", {nullptr}, ""},
      {"one text", {"乗"}, "乗"},
  };
  for (const Case& c : cases) {
    char* joined = JoinText(c.texts);
    ASSERT_NE(nullptr, joined) << c.name;
    EXPECT_STREQ(c.joined, joined) << c.name;
    FreeText(joined);
  }
}

TEST(JoinText, ResultIsIndependentOfItsInputs) {
  char input[] = "abc";
  char* joined = JoinText({input});
  input[0] = 'x';
  EXPECT_STREQ("abc", joined);
  FreeText(joined);
  FreeText(nullptr);  // releasing no text does nothing
}

// ---- Copies -----------------------------------------------------------------

// A read-only or a hidden destination: Windows refuses to replace it, and Wine run as root replaces its bytes. So
// whether it is copied is taken from the system's own CopyFileW over a twin of that destination; in either case its
// attributes stay as they were.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

TEST(CopyFileReplacing, ReplacesOrLeavesTheDestinationAsItWas) {
  ScratchFolder scratch("copy");
  const std::string source = scratch / "source.ocx", empty = scratch / "empty.ocx";
  const std::string beyond = scratch / kBeyondAnyCodePage, beyondSource = beyond + "\\한글 source.ocx";
  ASSERT_TRUE(WriteFileBytes(source, std::string("new\0bytes", 9)));
  ASSERT_TRUE(WriteFileBytes(empty, ""));
  ASSERT_TRUE(MakeFolders(beyond));
  ASSERT_TRUE(WriteFileBytes(beyondSource, std::string("𠀋\0bytes", 10)));
  enum Outcome { kCopied, kRefused, kAsTheSystemDecides };
  struct Case {
    const char* name;
    std::string source, destination;
    bool holdDestinationOpen;
    Outcome outcome;
    DWORD attributes = 0;  // set on the existing destination
  };
  const Case cases[] = {
      {"writable destination", source, scratch / "dest1.ocx", false, kCopied},
      {"new destination", source, scratch / "fresh.ocx", false, kCopied},
      {"empty source file", empty, scratch / "dest2.ocx", false, kCopied},
      {"both named beyond any code page", beyondSource, beyond + "\\dest 𠀋.ocx", false, kCopied},
      {"destination held open without write sharing", source, scratch / "dest3.ocx", true, kRefused},
      {"empty source path", "", scratch / "dest4.ocx", false, kRefused},
      {"missing source", scratch / "missing.ocx", scratch / "dest5.ocx", false, kRefused},
      {"missing destination folder", source, scratch / "no-such-folder\\dest.ocx", false, kRefused},
      {"read-only destination", source, scratch / "dest-read-only.ocx", false, kAsTheSystemDecides,
       FILE_ATTRIBUTE_READONLY},
      {"hidden destination", source, scratch / "dest-hidden.ocx", false, kAsTheSystemDecides, FILE_ATTRIBUTE_HIDDEN},
  };
  for (const Case& c : cases) {
    const bool existed =
        c.destination.find("dest") != std::string::npos && c.destination.find("no-such") == std::string::npos;
    bool copied = c.outcome == kCopied;
    if (existed) {
      ASSERT_TRUE(WriteFileBytes(c.destination, "old content"));
      if (c.attributes) {
        ASSERT_TRUE(SetFileAttributesW(Wide(c.destination).c_str(), c.attributes)) << c.name;
      }
    }
    if (c.outcome == kAsTheSystemDecides) {
      const std::string twin = c.destination + ".twin";
      ASSERT_TRUE(WriteFileBytes(twin, "old content"));
      ASSERT_TRUE(SetFileAttributesW(Wide(twin).c_str(), c.attributes)) << c.name;
      copied = CopyFileOver(c.source, twin);
      std::printf("%s: the system's CopyFileW %s it\n", c.name, copied ? "replaces" : "refuses");
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdDestinationOpen)
      held =
          CreateFileW(Wide(c.destination).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(copied, CopyFileReplacing(c.source.c_str(), c.destination.c_str())) << c.name;
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.attributes) {
      EXPECT_EQ(c.attributes, FileAttributes(c.destination) & kKeptAttributes) << c.name;
    }
    std::string expected, actual;
    if (copied) {
      ASSERT_TRUE(ReadFileBytes(c.source, &expected)) << c.name;
    } else {
      expected = existed ? "old content" : "";
    }
    const bool exists = ReadFileBytes(c.destination, &actual);
    EXPECT_EQ(copied || existed, exists) << c.name;
    EXPECT_EQ(expected, actual) << c.name;
  }
  EXPECT_FALSE(CopyFileReplacing(nullptr, (scratch / "dest6.ocx").c_str()));
}

// ---- Started programs -------------------------------------------------------

// Only a clock tells a return at once from one after a wait that ends by itself. A wait of the idle limit after each
// of the three would take three seconds; the bound leaves the three failed starts more than two of them.
TEST(RunProgram, ReturnsFalseAtOnceWhenNothingCanBeStarted) {
  ScratchFolder scratch("run-missing");
  const std::string missing = Quoted(scratch / "no-such-program.exe");
  const char* lines[] = {"", nullptr, missing.c_str()};
  const DWORD start = GetTickCount();
  for (const char* line : lines) EXPECT_FALSE(RunProgram(line)) << (line ? line : "<none>");
  EXPECT_LT(GetTickCount() - start, 2500u) << "waited after starts that failed";
}

// Both programs run on past the limit, so only a clock tells how long the wait lasted. A console program has no input
// to wait for, so the wait fails at once: three are started and timed together, since waiting the second for each
// would take three seconds and the bound leaves the three starts more than two of them. A GUI program that stays busy
// is waited for up to the limit itself; the upper bound only leaves Wine time to start it
// (WaitsForTheProgramToBeReadyButNoLongerThanASecond shows the limit by order).
TEST(RunProgram, WaitsForInputIdleAtMostOneSecond) {
  ScratchFolder scratch("run-idle");
  struct Case {
    const char* name;
    std::string helper;
    int starts;
    bool waitsTheSecond;
  };
  const Case cases[] = {
      {"console program", Quoted(HelperPath("probe.exe")) + " sleep 6000", 3, false},
      {"GUI program that stays busy", Quoted(HelperPath("gui_child.exe")) + " busy 6000", 1, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> markers;
    const DWORD start = GetTickCount();
    for (int i = 0; i < c.starts; ++i) {
      markers.push_back(scratch / (std::string(c.waitsTheSecond ? "gui" : "console") + std::to_string(i) + ".done"));
      EXPECT_TRUE(RunProgram((c.helper + " " + Quoted(markers.back())).c_str())) << c.name;
    }
    const DWORD elapsed = GetTickCount() - start;
    for (const std::string& marker : markers)
      EXPECT_FALSE(FileExists(marker)) << c.name << ": returned only after the program ended";
    if (c.waitsTheSecond) {
      EXPECT_GE(elapsed, 950u) << c.name;
      EXPECT_LT(elapsed, 5000u) << c.name;
    } else {
      EXPECT_LT(elapsed, 2500u) << c.name;
    }
    for (const std::string& marker : markers)
      EXPECT_TRUE(WaitForFile(marker, 15000)) << c.name << ": the program runs on after the return";
  }
}

namespace {

// The program that RunProgram has just created, seen by the driver at the moment its creation returns.
HANDLE g_created;         // set then
HANDLE g_createdProcess;  // the driver's own handle of it
BOOL(WINAPI* g_realCreateProcessW)
(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
 LPPROCESS_INFORMATION);
BOOL WINAPI NotingCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                 LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                 LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  const BOOL created = g_realCreateProcessW(application, commandLine, processAttributes, threadAttributes, inherit,
                                            flags, environment, directory, startup, info);
  if (created)
    DuplicateHandle(GetCurrentProcess(), info->hProcess, GetCurrentProcess(), &g_createdProcess, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  SetEvent(g_created);
  return created;
}

}  // namespace

// The program becomes ready for input only once the driver opens its gate, and marks that moment. Told by order:
// opened as soon as the program has been created, the mark is there when RunProgram returns, which waited for the
// program to be ready. Opened only once the driver's own wait of a second and a half for the same readiness, begun as
// RunProgram's, has run out, RunProgram has returned before the gate opened: a wait of two seconds, or one without a
// limit, would still be on.
TEST(RunProgram, WaitsForTheProgramToBeReadyButNoLongerThanASecond) {
  ScratchFolder scratch("run-gate");
  const struct {
    const char* name;
    bool gateOpenedAtOnce;
    bool readyAtReturn;
  } cases[] = {
      {"ready at once", true, true},
      {"ready only after the driver's own wait", false, false},
  };
  g_realCreateProcessW = reinterpret_cast<decltype(g_realCreateProcessW)>(
      HookImport("kernel32.dll", "CreateProcessW", reinterpret_cast<void*>(NotingCreateProcessW)));
  ASSERT_NE(nullptr, g_realCreateProcessW);
  for (const auto& c : cases) {
    const std::string gate = scratch / (std::string(c.name) + ".gate"),
                      ready = scratch / (std::string(c.name) + ".ready");
    g_created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_createdProcess = nullptr;
    HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool readyAtReturn = false;
    std::thread runner([&] {
      EXPECT_TRUE(
          RunProgram((Quoted(HelperPath("gui_child.exe")) + " gate " + Quoted(gate) + " " + Quoted(ready)).c_str()))
          << c.name;
      readyAtReturn = FileExists(ready);
      SetEvent(returned);
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_created, 15000)) << c.name;
    if (!c.gateOpenedAtOnce) {
      EXPECT_EQ(WAIT_TIMEOUT, WaitForInputIdle(g_createdProcess, 1500)) << c.name << ": ready before its gate opened";
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(returned, 0)) << c.name << ": RunProgram still waits";
    }
    EXPECT_TRUE(WriteFileBytes(gate, "")) << c.name;
    runner.join();
    EXPECT_EQ(c.readyAtReturn, readyAtReturn) << c.name;
    EXPECT_TRUE(WaitForFile(ready, 15000)) << c.name << ": the program was started and runs on";
    CloseHandle(returned);
    if (g_createdProcess) CloseHandle(g_createdProcess);
    CloseHandle(g_created);
  }
  HookImport("kernel32.dll", "CreateProcessW", reinterpret_cast<void*>(g_realCreateProcessW));
}

TEST(RunProgram, WithWaitReturnsAfterTheProgramEnded) {
  ScratchFolder scratch("run-wait");
  const std::string marker = scratch / "ended";
  EXPECT_TRUE(RunProgram((Quoted(HelperPath("gui_child.exe")) + " busy 1500 " + Quoted(marker)).c_str(), true));
  EXPECT_TRUE(FileExists(marker));
}

TEST(RunProgram, WindowStyleCodeReachesShowWindow) {
  ScratchFolder scratch("run-style");
  const struct {
    int code;
    unsigned showWindow;
  } cases[] = {
      {0, SW_HIDE},          {1, SW_HIDE},           {2, SW_SHOWNORMAL}, {3, SW_SHOWMINIMIZED},
      {4, SW_SHOWMAXIMIZED}, {5, SW_SHOWNOACTIVATE}, {6, SW_MINIMIZE},   {7, SW_MINIMIZE},
  };
  for (const auto& c : cases) {
    const std::string out = scratch / ("style" + std::to_string(c.code) + ".txt");
    ASSERT_TRUE(RunProgram((Quoted(HelperPath("gui_child.exe")) + " startup " + Quoted(out)).c_str(), true, c.code));
    std::string report;
    ASSERT_TRUE(ReadFileBytes(out, &report));
    EXPECT_EQ("flags=" + std::to_string(STARTF_USESHOWWINDOW) + " show=" + std::to_string(c.showWindow), report)
        << "code " << c.code;
  }
  // The omitted style is code 2.
  const std::string out = scratch / "default.txt";
  ASSERT_TRUE(RunProgram((Quoted(HelperPath("gui_child.exe")) + " startup " + Quoted(out)).c_str(), true));
  std::string report;
  ASSERT_TRUE(ReadFileBytes(out, &report));
  EXPECT_EQ("flags=1 show=1", report);
}

TEST(RunProgram, StartsInTheCurrentDirectoryWithoutInheritingHandles) {
  // A command line with no folder is found by the system's own search.
  ScratchFolder scratch("run-cwd");
  // The current directory's name is beyond any code page.
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  const std::string current = scratch / kBeyondAnyCodePage;
  ASSERT_TRUE(MakeFolders(current));
  ASSERT_TRUE(CopyFileOver(HelperPath("probe.exe"), current + "\\probe.exe"));
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(current).c_str()));
  EXPECT_TRUE(RunProgram("probe.exe sleep 0 here.done", true));
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(FileExists(current + "\\here.done"));

  // This process holds an inheritable write end of a pipe while it starts a program that stays up until its gate
  // opens. Once this process has let go of that end, the reader sees the pipe's end before the gate is opened: the
  // program did not inherit it.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, &inheritable, 0));
  const std::string gate = scratch / "gate", ended = scratch / "gated.done";
  EXPECT_TRUE(RunProgram((Quoted(HelperPath("probe.exe")) + " gate " + Quoted(gate) + " " + Quoted(ended)).c_str()));
  CloseHandle(writer);
  DWORD available = 0;
  EXPECT_FALSE(PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr)) << "a started program holds the pipe";
  EXPECT_EQ(static_cast<DWORD>(ERROR_BROKEN_PIPE), GetLastError());
  EXPECT_FALSE(FileExists(ended)) << "the program ended first: the order tells nothing";
  CloseHandle(reader);
  ASSERT_TRUE(WriteFileBytes(gate, ""));
  EXPECT_TRUE(WaitForFile(ended, 15000)) << "the program ran on";
}

// ---- Message boxes ----------------------------------------------------------

namespace {

int(WINAPI* g_realMessageBoxW)(HWND, LPCWSTR, LPCWSTR, UINT);
UINT g_lastStyle;
int WINAPI RecordingMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  g_lastStyle = style;
  return g_realMessageBoxW(owner, text, caption, style);
}

struct BoxOutcome {
  BoxView view;
  bool ownerWindowEnabled = true;
  bool closedByIt = false;  // the box went once `close` had acted on it
  int result = -1;
};

// Shows a box through `show` on this thread, beside a window of this thread, and reads it from another thread and
// closes it there with `close`. A box that `close` leaves open is closed with OK.
template <typename Show, typename Close>
BoxOutcome ShowAndCloseWith(Show show, Close close) {
  HWND window = CreateWindowExW(0, L"STATIC", L"beside the box", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  BoxOutcome outcome;
  std::thread reader([&] {
    HWND box = WaitForBox(GetCurrentProcessId());
    if (!box) return;
    outcome.view = ReadBox(box);
    outcome.ownerWindowEnabled = IsWindowEnabled(window);
    close(box);
    outcome.closedByIt = WaitWindowGone(box, 5000);
    if (!outcome.closedByIt) PressBoxButton(box, IDOK);
  });
  outcome.result = show();
  reader.join();
  DestroyWindow(window);
  return outcome;
}

// The same, closed with the button `closeWith`.
template <typename Show>
BoxOutcome ShowAndClose(Show show, int closeWith) {
  return ShowAndCloseWith(show, [closeWith](HWND box) { PressBoxButton(box, closeWith); });
}

}  // namespace

TEST(ShowMessage, ShowsTheBoxTaskModalUnlessSystemModal) {
  g_realMessageBoxW = reinterpret_cast<decltype(g_realMessageBoxW)>(
      HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(RecordingMessageBoxW)));
  ASSERT_NE(nullptr, g_realMessageBoxW);
  struct Case {
    const char* name;
    const char* message;
    unsigned style;
    const char* caption;  // "<omitted>" for the two-argument form
    UINT styleGiven;
    const char* captionShown;
    bool hasIcon;
    bool windowDisabled;
  };
  const Case cases[] = {
      {"plain notice, caption omitted", "将尝试打开模拟器，", 0, "<omitted>", 0x2000, "信息：", false, true},
      {"warning with caption", "当前程序未取得管理员权限", 0x30, "信息提示", 0x2030, "信息提示", true, true},
      {"missing message and caption", nullptr, 0, nullptr, 0x2000, "", false, true},
      {"system-modal", "system", MB_SYSTEMMODAL, "<omitted>", MB_SYSTEMMODAL, "信息：", false, false},
      {"task-modal given", "task", MB_TASKMODAL, "<omitted>", MB_TASKMODAL, "信息：", false, true},
      {"text and caption beyond any code page", kBeyondAnyCodePage, 0, "한글 𠀋", 0x2000, "한글 𠀋", false, true},
  };
  for (const Case& c : cases) {
    const bool omitted = c.caption && std::strcmp(c.caption, "<omitted>") == 0;
    const BoxOutcome outcome = ShowAndClose(
        [&] { return omitted ? ShowMessage(c.message, c.style) : ShowMessage(c.message, c.style, c.caption); }, IDOK);
    EXPECT_EQ(c.styleGiven, g_lastStyle) << c.name;
    EXPECT_EQ(c.captionShown, outcome.view.caption) << c.name;
    EXPECT_EQ(c.message ? c.message : "", outcome.view.text) << c.name;
    EXPECT_EQ(c.hasIcon, outcome.view.hasIcon) << c.name;
    EXPECT_EQ(std::vector<int>{IDOK}, outcome.view.buttonIds) << c.name;
    EXPECT_EQ(c.windowDisabled, !outcome.ownerWindowEnabled) << c.name;
    EXPECT_EQ(0, outcome.result) << c.name;
  }
  HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(g_realMessageBoxW));
}

TEST(ShowMessage, GivesTheResultCodeOfTheButtonThatClosedIt) {
  const struct {
    unsigned style;
    int button;
    int code;
  } cases[] = {
      {MB_OK, IDOK, 0},
      {MB_OKCANCEL, IDCANCEL, 1},
      {MB_ABORTRETRYIGNORE, IDABORT, 2},
      {MB_ABORTRETRYIGNORE, IDRETRY, 3},
      {MB_ABORTRETRYIGNORE, IDIGNORE, 4},
      {MB_YESNO, IDYES, 5},
      {MB_YESNO, IDNO, 6},
      // Try Again and Continue come after No and have no code of their own.
      {MB_CANCELTRYCONTINUE, IDCANCEL, 1},
      {MB_CANCELTRYCONTINUE, IDTRYAGAIN, 0},
      {MB_CANCELTRYCONTINUE, IDCONTINUE, 0},
  };
  for (const auto& c : cases) {
    const BoxOutcome outcome = ShowAndClose([&] { return ShowMessage("which button?", c.style); }, c.button);
    EXPECT_EQ(c.code, outcome.result) << "style " << c.style << " button " << c.button;
  }
}

TEST(ShowMessage, AnOkBoxClosedByEscOrItsCloseBoxGivesZero) {
  const auto esc = [](HWND box) { PostMessageW(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); };
  const auto closeBox = [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); };
  const struct {
    const char* how;
    unsigned style;
    void (*close)(HWND);
    int code;
  } cases[] = {
      {"OK box, Esc", MB_OK, esc, 0},
      {"OK box, close box", MB_OK, closeBox, 0},
      {"OK box with the exclamation icon, Esc", MB_OK | MB_ICONEXCLAMATION, esc, 0},
      // A box that has a Cancel button still answers Cancel.
      {"OK and Cancel, Esc", MB_OKCANCEL, esc, 1},
      {"OK and Cancel, close box", MB_OKCANCEL, closeBox, 1},
  };
  for (const auto& c : cases) {
    const BoxOutcome outcome =
        ShowAndCloseWith([&] { return ShowMessage("closed without a button", c.style); }, c.close);
    EXPECT_EQ("closed without a button", outcome.view.text) << c.how << ": no box";
    EXPECT_TRUE(outcome.closedByIt) << c.how << ": the box stayed open";
    EXPECT_EQ(c.code, outcome.result) << c.how;
  }
}

// ---- The fatal report -------------------------------------------------------

TEST(RaiseFatalError, ShowsTheReportAndEndsWithMinusOne) {
  std::string longMessage;
  for (int i = 0; i < 100; ++i) longMessage += "模𠀋";
  const struct {
    const char* message;
    std::string report;
  } cases[] = {
      {"", "运行时出错!\r\n\r\n"},
      {"载入启动窗口失败", "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"},
      {kBeyondAnyCodePage, std::string("运行时出错!\r\n\r\n错误信息：") + kBeyondAnyCodePage + "\r\n"},
      // Longer than every report the tool raises itself.
      {longMessage.c_str(), "运行时出错!\r\n\r\n错误信息：" + longMessage + "\r\n"},
  };
  for (const auto& c : cases) {
    Child child = StartChild(Quoted(HelperPath("probe.exe")) + " fatal " + Quoted(c.message));
    ASSERT_NE(nullptr, child.process);
    HWND box = WaitForBox(child.id);
    ASSERT_NE(nullptr, box) << c.message;
    const BoxView view = ReadBox(box);
    EXPECT_EQ("错误", view.caption);
    EXPECT_EQ(c.report, view.text);
    EXPECT_TRUE(view.hasIcon);
    EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
    // The report's text was read from the probe's thread, which is in the report: the probe still runs with it open.
    EXPECT_EQ(STILL_ACTIVE, WaitChild(child, 0)) << "ended before the report was closed";
    PressBoxButton(box, IDOK);
    EXPECT_EQ(0xFFFFFFFFu, WaitChild(child)) << c.message;
    KillChild(child);
  }
}

// ---- The administrator question ---------------------------------------------

namespace {

HMODULE(WINAPI* g_realLoadLibraryW)(LPCWSTR);
FARPROC(WINAPI* g_realGetProcAddress)(HMODULE, LPCSTR);
BOOL(WINAPI* g_realFreeLibrary)(HMODULE);
int g_shell32Loads, g_lookups, g_frees;
HMODULE g_shell32;

HMODULE WINAPI CountingLoadLibraryW(LPCWSTR name) {
  HMODULE library = g_realLoadLibraryW(name);
  if (std::wcscmp(name, L"shell32.DLL") == 0) ++g_shell32Loads, g_shell32 = library;
  return library;
}
FARPROC WINAPI CountingGetProcAddress(HMODULE library, LPCSTR name) {
  if (HIWORD(name) && std::strcmp(name, "IsUserAnAdmin") == 0 && library == g_shell32) ++g_lookups;
  return g_realGetProcAddress(library, name);
}
BOOL WINAPI CountingFreeLibrary(HMODULE library) {
  if (library && library == g_shell32) ++g_frees;
  return g_realFreeLibrary(library);
}

template <typename F>
void Hook(F*& real, const char* function, F* replacement) {
  real = reinterpret_cast<F*>(HookImport("kernel32.dll", function, reinterpret_cast<void*>(replacement)));
  ASSERT_NE(nullptr, real) << function;
}

}  // namespace

TEST(QueryUserIsAdmin, AnswersOneUnderWineAndBindsOnce) {
  Hook(g_realLoadLibraryW, "LoadLibraryW", CountingLoadLibraryW);
  Hook(g_realGetProcAddress, "GetProcAddress", CountingGetProcAddress);
  Hook(g_realFreeLibrary, "FreeLibrary", CountingFreeLibrary);
  EXPECT_EQ(1, QueryUserIsAdmin());
  EXPECT_EQ(1, QueryUserIsAdmin());
  EXPECT_EQ(1, g_shell32Loads);
  EXPECT_EQ(1, g_lookups);
  EXPECT_EQ(0, g_frees);
  EndPlatform();  // releases the library that supplied the function, once
  EXPECT_EQ(1, g_frees);
}

// ---- Web pages --------------------------------------------------------------

namespace {

HINSTANCE(WINAPI* g_realShellExecuteW)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
int g_ownOpenings;
std::string g_ownOpeningFile;

// The tool's own opening of a page, noted and not passed on: no browser starts.
HINSTANCE WINAPI NotingShellExecuteW(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  ++g_ownOpenings;
  g_ownOpeningFile = file ? Utf8(file) : "<null>";
  return reinterpret_cast<HINSTANCE>(33);
}

// What the opening of a page does with oleaut32, whose strings the desktop shell's dispatch interface takes: where it
// loads the library from and how, and, in order, each string allocated and freed and the library let go. This driver
// imports oleaut32 itself, so only the calls tell whether the tool's own use is sound.
struct AutomationUse {
  std::string loadedFrom;
  DWORD flags = 0;
  HMODULE library = nullptr;
  std::vector<std::string> events;  // "allocate N", "free N" (N numbers each string), "release"
  std::vector<BSTR> strings;
};
AutomationUse g_automation;
HMODULE(WINAPI* g_realLoadLibraryExW)(LPCWSTR, HANDLE, DWORD);
FARPROC(WINAPI* g_realGetProcAddressForAutomation)(HMODULE, LPCSTR);
BOOL(WINAPI* g_realFreeLibraryForAutomation)(HMODULE);
BSTR(WINAPI* g_realSysAllocString)(const OLECHAR*);
void(WINAPI* g_realSysFreeString)(BSTR);

std::string StringNumber(BSTR text) {
  const auto at = std::find(g_automation.strings.begin(), g_automation.strings.end(), text);
  return at == g_automation.strings.end() ? "unknown" : std::to_string(at - g_automation.strings.begin());
}
BSTR WINAPI NotingSysAllocString(const OLECHAR* text) {
  BSTR made = g_realSysAllocString(text);
  g_automation.strings.push_back(made);
  g_automation.events.push_back("allocate " + StringNumber(made));
  return made;
}
void WINAPI NotingSysFreeString(BSTR text) {
  g_automation.events.push_back("free " + StringNumber(text));
  g_realSysFreeString(text);
}
HMODULE WINAPI NotingLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  HMODULE library = g_realLoadLibraryExW(path, file, flags);
  const std::string loaded = Utf8(path);
  if (loaded.size() >= 12 && lstrcmpiA(loaded.substr(loaded.size() - 12).c_str(), "oleaut32.dll") == 0)
    g_automation.loadedFrom = loaded, g_automation.flags = flags, g_automation.library = library;
  return library;
}
FARPROC WINAPI NotingGetProcAddress(HMODULE library, LPCSTR name) {
  FARPROC found = g_realGetProcAddressForAutomation(library, name);
  if (!library || library != g_automation.library || !HIWORD(name)) return found;
  if (std::strcmp(name, "SysAllocString") == 0) {
    g_realSysAllocString = reinterpret_cast<decltype(g_realSysAllocString)>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(NotingSysAllocString));
  }
  if (std::strcmp(name, "SysFreeString") == 0) {
    g_realSysFreeString = reinterpret_cast<decltype(g_realSysFreeString)>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(NotingSysFreeString));
  }
  return found;
}
BOOL WINAPI NotingFreeLibrary(HMODULE library) {
  if (library && library == g_automation.library) g_automation.events.push_back("release");
  return g_realFreeLibraryForAutomation(library);
}

}  // namespace

// Under Wine the desktop shell is explorer.exe, another process, which opens the page as well when an optional argument
// comes as a null BSTR instead of VT_EMPTY, its documented "not given"; a fake shell registered in this process
// receives the arguments exactly as the tool passes them.
TEST(OpenWebPage, AsksTheDesktopShellToOpenTheAddressAndGivesNothingElse) {
  const char* const address = "https://support.example.com/kestrov?from=tool&lang=zh";
  using DesktopWindow = FakeDesktopShell::DesktopWindow;
  const struct {
    const char* name;
    DesktopWindow desktopWindow;
    HRESULT shellAnswer;
    bool reachesShellExecute;
    int ownOpenings;
  } cases[] = {
      {"the desktop shell opens it", DesktopWindow::kFound, S_OK, true, 0},
      {"the desktop shell fails, the tool opens it itself", DesktopWindow::kFound, E_FAIL, true, 1},
      // S_FALSE is a success code: a tool that looked only for a failure would go on with no object and crash.
      {"no desktop window, the tool opens it itself", DesktopWindow::kNone, S_OK, false, 1},
  };
  ASSERT_EQ(S_OK, OleInitialize(nullptr));
  g_realShellExecuteW = reinterpret_cast<decltype(g_realShellExecuteW)>(
      HookImport("shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(NotingShellExecuteW)));
  ASSERT_NE(nullptr, g_realShellExecuteW);
  Hook(g_realLoadLibraryExW, "LoadLibraryExW", NotingLoadLibraryExW);
  Hook(g_realGetProcAddressForAutomation, "GetProcAddress", NotingGetProcAddress);
  Hook(g_realFreeLibraryForAutomation, "FreeLibrary", NotingFreeLibrary);
  for (const auto& c : cases) {
    g_ownOpenings = 0;
    g_ownOpeningFile.clear();
    g_automation = AutomationUse();
    FakeDesktopShell shell(c.shellAnswer, c.desktopWindow);
    ASSERT_EQ(S_OK, shell.registration()) << c.name;
    OpenWebPage(address);
    const DesktopShellCalls& calls = shell.calls();
    EXPECT_EQ(1, calls.findWindowCalls) << c.name;
    EXPECT_EQ(VARTYPE{VT_I4}, calls.location.type) << c.name;
    EXPECT_EQ(CSIDL_DESKTOP, calls.location.number) << c.name;
    EXPECT_EQ(VARTYPE{VT_EMPTY}, calls.root.type) << c.name;
    EXPECT_EQ(SWC_DESKTOP, calls.windowClass) << c.name;
    EXPECT_EQ(SWFO_NEEDDISPATCH, calls.findOptions) << c.name;
    ASSERT_EQ(c.reachesShellExecute ? 1 : 0, calls.shellExecuteCalls) << c.name;
    if (c.reachesShellExecute) {
      EXPECT_TRUE(IsEqualGUID(SID_STopLevelBrowser, calls.service)) << c.name;
      EXPECT_TRUE(IsEqualIID(IID_IShellBrowser, calls.serviceInterface)) << c.name;
      EXPECT_EQ(1, calls.activeViewCalls) << c.name;
      EXPECT_EQ(UINT{SVGIO_BACKGROUND}, calls.viewItem) << c.name;
      EXPECT_TRUE(IsEqualIID(IID_IDispatch, calls.viewItemInterface)) << c.name;
      EXPECT_EQ(1, calls.applicationCalls) << c.name;
      EXPECT_EQ(L"https://support.example.com/kestrov?from=tool&lang=zh", calls.file) << c.name;
      EXPECT_EQ(VARTYPE{VT_EMPTY}, calls.arguments.type) << c.name << ": parameters";
      EXPECT_EQ(VARTYPE{VT_EMPTY}, calls.directory.type) << c.name << ": folder";
      EXPECT_EQ(VARTYPE{VT_BSTR}, calls.operation.type) << c.name << ": verb";
      EXPECT_EQ(L"open", calls.operation.text) << c.name;
      EXPECT_EQ(VARTYPE{VT_I4}, calls.show.type) << c.name << ": show";
      EXPECT_EQ(SW_SHOWNORMAL, calls.show.number) << c.name;
      // The address and the verb: loaded from the system folder, every string freed, then the library let go.
      wchar_t system[MAX_PATH] = {};
      GetSystemDirectoryW(system, MAX_PATH);
      EXPECT_STRCASEEQ((Utf8(system) + "\\oleaut32.dll").c_str(), g_automation.loadedFrom.c_str()) << c.name;
      EXPECT_EQ(DWORD{LOAD_WITH_ALTERED_SEARCH_PATH}, g_automation.flags) << c.name;
      const std::vector<std::string> events = {"allocate 0", "allocate 1", "free 1", "free 0", "release"};
      EXPECT_EQ(events, g_automation.events) << c.name;
    } else {
      EXPECT_EQ(0, calls.activeViewCalls) << c.name << ": went on past a desktop window it did not get";
      EXPECT_EQ("", g_automation.loadedFrom) << c.name << ": loaded oleaut32 for nothing";
    }
    EXPECT_EQ(0, shell.referencesHeld()) << c.name << ": objects of the shell not released";
    EXPECT_EQ(c.ownOpenings, g_ownOpenings) << c.name;
    if (c.ownOpenings) {
      EXPECT_EQ(address, g_ownOpeningFile) << c.name;
    }
  }
  HookImport("shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(g_realShellExecuteW));
  HookImport("kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(g_realLoadLibraryExW));
  HookImport("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(g_realGetProcAddressForAutomation));
  HookImport("kernel32.dll", "FreeLibrary", reinterpret_cast<void*>(g_realFreeLibraryForAutomation));
  OleUninitialize();
}

namespace {

// The platform as the real tool starts and ends it, seen through a stand-in shell32 beside the tool. ctest starts this
// driver with WINEDLLOVERRIDES=shell32=n,b, which the tool inherits (see admin_tests.cpp); only the tool's folder
// holds a shell32.dll, so every other process gets Wine's.
class PlatformInTheToolTest : public StandInShellTest {
 protected:
  PlatformInTheToolTest() : StandInShellTest("platform") {}
};

// The stand-in shell32 records, at each call into it, whether OLE is initialised on the calling thread, and at the
// tool's exit whether COM still is. Its IsUserAnAdmin runs while the window is built, its ShellExecuteW at a click on
// support, both on the tool's one thread; the exit comes after the window has been closed. The tool is the build
// where no desktop shell answers, so that the click reaches the stand-in's ShellExecuteW.
TEST_F(PlatformInTheToolTest, OleIsInitialisedOnTheToolsThreadFromStartToEnd) {
  LayOutSimulatorFolder(folder, Components::kMissing, HelperPath("KestrovRepairWithoutDesktopShell.exe"));
  PlaceStandInShell(folder);
  const std::string oleLog = scratch / "ole.log";
  const std::string environment = Environment("1", {"KESTROV_OLE_LOG=" + oleLog});
  ToolRun tool(exe, environment.c_str());
  ASSERT_NE(nullptr, tool.window());
  const std::string thread = " thread " + std::to_string(GetWindowThreadProcessId(tool.window(), nullptr));
  PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return ReadLogLines(oleLog).size() >= 2; }, 10000)) << "the support call";
  PostMessageW(tool.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tool.waitExit());
  const std::vector<std::string> expected = {"IsUserAnAdmin" + thread + ": OLE initialised",
                                             "ShellExecuteW" + thread + ": OLE initialised",
                                             "exit" + thread + ": COM uninitialised"};
  EXPECT_EQ(expected, ReadLogLines(oleLog));
}

}  // namespace

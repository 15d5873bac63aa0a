// The signed exe of a release, as scripts/release writes it, under Wine: it starts, and Esc ends it with exit code 0.
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The size of the file's Authenticode signature, from the certificate table of its PE header; 0 when it has none.
DWORD SignatureSize(const std::string& exe) {
  std::string bytes;
  if (!ReadFileBytes(exe, &bytes) || bytes.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      bytes.size() < static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32))
    return 0;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return 0;
  return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size;
}

TEST(SignedRelease, StartsAndEndsWithExitCodeZeroOnEsc) {
  const char* signedExe = std::getenv("KESTROV_SIGNED_EXE");
  ASSERT_NE(nullptr, signedExe) << "run by ctest, after release.script has written the signed release";
  ASSERT_NE(0u, SignatureSize(signedExe)) << signedExe << " carries no signature";
  ScratchFolder scratch{"signed"};
  const std::string folder = scratch / "模拟器";
  LayOutSimulatorFolder(folder, Components::kMissing, signedExe);
  ToolRun tool(folder + "\\KestrovRepair.exe");
  ASSERT_NE(nullptr, tool.window());
  tool.bringToFront();
  PressKey(VK_ESCAPE);
  EXPECT_EQ(0u, tool.waitExit());
}

}  // namespace

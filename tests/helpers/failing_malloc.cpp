// The allocator of the test-only tool whose memory runs out on demand: refuses blocks of one size, passes on the rest.
//
// Linked with -Wl,--wrap=malloc, so that every malloc of the tool's code and of what is linked into it comes here.
// A block of exactly KESTROV_FAIL_ALLOCATION_BYTES bytes is refused; any other is the C library's. With
// KESTROV_FAIL_ALLOCATION_FOR_GOOD=1, memory stays out once it has run out: every block after that one is refused too,
// but for the first KESTROV_FAIL_ALLOCATION_SPARE_BLOCKS (none when unset).
#include <cstddef>
#include <cstdlib>

extern "C" void* __real_malloc(size_t size);

namespace {
bool g_ranOut = false;
unsigned long g_spareBlocks = 0;
}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
  if (g_ranOut) {
    if (!g_spareBlocks) return nullptr;
    --g_spareBlocks;
    return __real_malloc(size);
  }
  const char* refused = std::getenv("KESTROV_FAIL_ALLOCATION_BYTES");
  if (refused && std::strtoul(refused, nullptr, 10) == size) {
    const char* forGood = std::getenv("KESTROV_FAIL_ALLOCATION_FOR_GOOD");
    const char* spare = std::getenv("KESTROV_FAIL_ALLOCATION_SPARE_BLOCKS");
    g_ranOut = forGood && forGood[0] == '1';
    g_spareBlocks = spare ? std::strtoul(spare, nullptr, 10) : 0;
    return nullptr;
  }
  return __real_malloc(size);
}

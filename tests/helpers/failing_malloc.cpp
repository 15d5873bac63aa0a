// The allocator of the test-only tool whose memory runs out on demand: refuses blocks of one size, passes on the rest.
//
// Linked with -Wl,--wrap=malloc, so that every malloc of the tool's code and of what is linked into it comes here.
// A block of exactly KESTROV_FAIL_ALLOCATION_BYTES bytes is refused; any other is the C library's. With
// KESTROV_FAIL_ALLOCATION_FOR_GOOD=1, memory stays out once it has run out: every block after that one is refused too.
#include <cstddef>
#include <cstdlib>

extern "C" void* __real_malloc(size_t size);

namespace {
bool g_ranOut = false;
}

extern "C" void* __wrap_malloc(size_t size) {
  if (g_ranOut) return nullptr;
  const char* refused = std::getenv("KESTROV_FAIL_ALLOCATION_BYTES");
  if (refused && std::strtoul(refused, nullptr, 10) == size) {
    const char* forGood = std::getenv("KESTROV_FAIL_ALLOCATION_FOR_GOOD");
    g_ranOut = forGood && forGood[0] == '1';
    return nullptr;
  }
  return __real_malloc(size);
}

// Texts the tool hands out (joined texts, copies of the run directory) and their crossing to and from UTF-16.
#include "platform/texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/wide.h"

void* AllocateBlock(size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block) {
    char message[64];
    // msvcrt's, which copies the UTF-8 bytes as they are and takes no memory; the report must not raise itself again.
    _snprintf(message, sizeof message, "分配 %d 字节内存失败!", static_cast<int>(bytes));
    message[sizeof message - 1] = '\0';
    RaiseFatalError(message);
  }
  return block;
}

char* JoinText(std::initializer_list<const char*> texts) {
  size_t total = 0;
  for (const char* text : texts) total += text ? std::strlen(text) : 0;
  char* joined = AllocateText(total + 1);
  char* end = joined;
  for (const char* text : texts) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length) std::memcpy(end, text, length);
    end += length;
  }
  *end = '\0';
  return joined;
}

void FreeText(char* text) { std::free(text); }

int WideInto(const char* text, wchar_t* out, int capacity) {
  if (capacity <= 0) return -1;  // MultiByteToWideChar would only measure
  const int units = MultiByteToWideChar(CP_UTF8, 0, text ? text : "", -1, out, capacity);
  return units > 0 ? units - 1 : -1;
}

WideText::WideText(const char* text) {
  // Measured first: the terminating zero counts. A byte that is no UTF-8 comes out as U+FFFD.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text ? text : "", -1, nullptr, 0);
  const size_t capacity = units > 0 ? static_cast<size_t>(units) : 1;
  text_ = static_cast<wchar_t*>(AllocateBlock(capacity * sizeof(wchar_t)));
  if (WideInto(text, text_, static_cast<int>(capacity)) < 0) text_[0] = L'\0';
}

WideText::~WideText() { std::free(text_); }

char* TextFromWide(const wchar_t* wide, int length) {
  const int bytes = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr) : 0;
  char* text = AllocateText(static_cast<size_t>(bytes > 0 ? bytes : 0) + 1);
  const int written = bytes > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, length, text, bytes, nullptr, nullptr) : 0;
  text[written > 0 ? written : 0] = '\0';
  return text;
}

HMODULE LoadFromSystemFolder(const char* name) {
  char* folder = SystemFolder();
  if (!folder) return nullptr;
  char* path = JoinText({folder, "\\", name});
  HMODULE library = LoadLibraryExW(WideText(path).get(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  FreeText(path);
  FreeText(folder);
  return library;
}

char* SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length && length < MAX_PATH ? TextFromWide(folder, static_cast<int>(length)) : nullptr;
}

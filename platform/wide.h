// Texts as Windows takes them: the tool's UTF-8 texts turned into UTF-16 at the boundary, and back.
#pragma once

#include "platform/win32.h"

// The UTF-16 copy of a text, for as long as the holder lives. A null text gives the empty one. When memory for it
// cannot be had, the fatal report is raised, as for any new text.
class WideText {
 public:
  explicit WideText(const char* text);
  ~WideText();
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  // Zero-terminated, and writable: CreateProcessW may write into its command line.
  wchar_t* get() const { return text_; }

 private:
  wchar_t* text_;
};

// Writes the UTF-16 copy of `text` (null: the empty text) into `out`, which holds `capacity` units with the
// terminating zero. Its length in units, or -1, with nothing usable in `out`, when it does not fit. Takes no memory:
// the fatal report falls back on it when none is left.
int WideInto(const char* text, wchar_t* out, int capacity);

// A new text with the UTF-8 form of `length` units of UTF-16 at `wide`; released with FreeText.
char* TextFromWide(const wchar_t* wide, int length);

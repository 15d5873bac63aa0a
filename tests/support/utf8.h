// UTF-8 and UTF-16 as the tests convert them, on their own: what the tool hands to Windows is checked against these
// conversions, never against the tool's.
#pragma once

#include <string>

#include "platform/win32.h"

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

// `length` units at `wide`; a negative length reads up to the first zero.
inline std::string Utf8(const wchar_t* wide, int length = -1) {
  if (!wide) return std::string();
  if (length < 0) length = lstrlenW(wide);
  if (length == 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, &text[0], bytes, nullptr, nullptr);
  return text;
}
inline std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), static_cast<int>(wide.size())); }

// The fatal error report and the event hold it raises for good.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/wide.h"

namespace {
int g_eventHold = 0;
}

void RaiseEventHold() { ++g_eventHold; }
void LowerEventHold() { --g_eventHold; }
bool IsEventHoldUp() { return g_eventHold != 0; }

void RaiseFatalError(const char* message) {
  RaiseEventHold();
  static const char kHeader[] = "运行时出错!\r\n\r\n";
  static const char kLead[] = "错误信息：";
  static const char kTail[] = "\r\n";
  const size_t messageLength = message ? std::strlen(message) : 0;
  // Built by hand, and turned into UTF-16 without WideText: running out of memory is one of the reasons to be here,
  // and the report must not raise itself again. Every report the tool raises fits the buffer on the stack; a longer
  // one takes memory, and without it the header stands alone.
  char* report = static_cast<char*>(std::malloc(sizeof kHeader + sizeof kLead + sizeof kTail + messageLength));
  if (report) {
    char* end = report;
    std::memcpy(end, kHeader, sizeof kHeader - 1), end += sizeof kHeader - 1;
    if (messageLength) {
      std::memcpy(end, kLead, sizeof kLead - 1), end += sizeof kLead - 1;
      std::memcpy(end, message, messageLength), end += messageLength;
      std::memcpy(end, kTail, sizeof kTail - 1), end += sizeof kTail - 1;
    }
    *end = '\0';
  }
  wchar_t onStack[256], caption[8];
  wchar_t* wide = onStack;
  if (report && WideInto(report, onStack, sizeof onStack / sizeof onStack[0]) < 0) {
    const size_t capacity = std::strlen(report) + 1;  // UTF-16 never takes more units than UTF-8 takes bytes
    wide = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (wide) WideInto(report, wide, static_cast<int>(capacity));
  }
  if (!report || !wide) {
    wide = onStack;
    WideInto(kHeader, onStack, sizeof onStack / sizeof onStack[0]);
  }
  WideInto("错误", caption, sizeof caption / sizeof caption[0]);
  // Not task-modal: a main window on screen stays enabled, its events dropped by the hold.
  MessageBoxW(nullptr, wide, caption, MB_OK | MB_ICONERROR);
  ExitProcess(static_cast<UINT>(-1));
}

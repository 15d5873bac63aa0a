// Benchmark: a full repaint of the main window against the floor, a bare window of the same class styles and client
// size whose WM_PAINT copies one client-sized memory bitmap. Both are timed in interleaved rounds and their medians
// and ratio printed. Run under Wine: scripts/bench.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/gdi.h"
#include "app/main_window.h"
#include "platform/platform.h"

namespace {

constexpr int kRounds = 41;
constexpr int kRepaintsPerRound = 100;
constexpr wchar_t kBareClass[] = L"KestrovBenchBareWindow";

// What the bare window copies: a screen-compatible bitmap of its client size, selected into a memory DC.
struct BareSource {
  HDC memory = nullptr;
  int width = 0, height = 0;
};
BareSource bareSource;

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  BitBlt(dc, 0, 0, bareSource.width, bareSource.height, bareSource.memory, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
  return 0;
}

double Now() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Microseconds per repaint of `window`, invalidated whole and updated as the system does after it was uncovered.
double RepaintBatch(HWND window) {
  const double start = Now();
  for (int i = 0; i < kRepaintsPerRound; ++i) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  GdiFlush();
  return (Now() - start) * 1e6 / kRepaintsPerRound;
}

// Microseconds per BitBlt of the client area from `memory` onto `window`, outside any paint.
double BlitBatch(HWND window, HDC memory, int width, int height) {
  WindowDc dc(window);
  const double start = Now();
  for (int i = 0; i < kRepaintsPerRound; ++i) BitBlt(dc.get(), 0, 0, width, height, memory, 0, 0, SRCCOPY);
  GdiFlush();
  return (Now() - start) * 1e6 / kRepaintsPerRound;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Drain() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

int main() {
  // The main window is built here as the tool builds it, from the tool's resources linked into this program.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND tool = nullptr;
  if (!RegisterWindowClasses(instance) || !LoadStartWindow(instance, &tool) || !tool) {
    std::fprintf(stderr, "the main window could not be built\n");
    return 1;
  }
  UpdateWindow(tool);  // the first paint decodes the picture; not timed
  RECT client, outer;
  GetClientRect(tool, &client);
  GetWindowRect(tool, &outer);

  // The floor: the tool's class styles, cursor and (absent) brush, its window styles and outer size, so the same
  // client size; placed where it overlaps neither the tool nor its controls.
  WNDCLASSW type = {};
  type.style = static_cast<UINT>(GetClassLongPtrW(tool, GCL_STYLE));
  type.lpfnWndProc = BareProc;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  type.lpszClassName = kBareClass;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(tool, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(tool, GWL_EXSTYLE));
  HWND bare = RegisterClassW(&type)
                  ? CreateWindowExW(exStyle, kBareClass, L"bare", style & ~WS_VISIBLE, 0, 0, outer.right - outer.left,
                                    outer.bottom - outer.top, nullptr, nullptr, instance, nullptr)
                  : nullptr;
  RECT bareClient = {};
  if (bare) GetClientRect(bare, &bareClient);
  if (!bare || bareClient.right != client.right || bareClient.bottom != client.bottom) {
    std::fprintf(stderr, "the bare window could not be built at the tool's client size\n");
    return 1;
  }
  WindowDc screen(nullptr);
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  GdiObject bitmap(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
  Selection selected(memory.get(), bitmap.get());
  {
    // Something to copy that is not one flat colour: the tool's painted client area.
    WindowDc toolDc(tool);
    BitBlt(memory.get(), 0, 0, client.right, client.bottom, toolDc.get(), 0, 0, SRCCOPY);
  }
  bareSource = {memory.get(), static_cast<int>(client.right), static_cast<int>(client.bottom)};
  ShowWindow(bare, SW_SHOWNOACTIVATE);
  UpdateWindow(bare);
  Drain();

  // Interleaved so that what else the machine does falls on both alike; the order alternates within the pairs.
  std::vector<double> toolTimes, bareTimes, blitTimes, ratios;
  RepaintBatch(tool), RepaintBatch(bare);  // warm-up, not counted
  for (int round = 0; round < kRounds; ++round) {
    double toolTime, bareTime;
    if (round % 2 == 0) {
      toolTime = RepaintBatch(tool);
      bareTime = RepaintBatch(bare);
    } else {
      bareTime = RepaintBatch(bare);
      toolTime = RepaintBatch(tool);
    }
    blitTimes.push_back(BlitBatch(bare, memory.get(), client.right, client.bottom));
    toolTimes.push_back(toolTime);
    bareTimes.push_back(bareTime);
    ratios.push_back(toolTime / bareTime);
    Drain();
  }
  std::sort(ratios.begin(), ratios.end());
  const double toolMedian = Median(toolTimes), bareMedian = Median(bareTimes), blit = Median(blitTimes);
  std::printf("client area %ldx%ld, %d interleaved rounds of %d repaints each\n", client.right, client.bottom, kRounds,
              kRepaintsPerRound);
  std::printf("repaint of the main window (invalidate + update), median: %.1f us\n", toolMedian);
  std::printf("repaint of a bare window with one BitBlt in WM_PAINT, median: %.1f us\n", bareMedian);
  std::printf("one BitBlt of the client area alone, outside a paint, median: %.1f us\n", blit);
  // The ratio of each round pairs two batches taken moments apart, so its median is the steadier figure on a
  // machine whose load drifts; the ratio of the two medians can fall outside the rounds' quartiles then.
  std::printf(
      "repaint ratio tool / bare: %.2f of the medians; per round: median %.2f, quartiles %.2f to %.2f, all %.2f "
      "to %.2f\n",
      toolMedian / bareMedian, Median(ratios), ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4], ratios.front(),
      ratios.back());
  selected.reset();
  DestroyWindow(bare);
  DestroyWindow(tool);
  return 0;
}

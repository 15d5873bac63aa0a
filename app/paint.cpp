// Painting of the main window (the tiled picture) and of the labels (black text on white).
#include "app/paint.h"

#include "app/picture.h"

namespace {

constexpr UINT kLabelTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;  // 0x124

// Decodes the embedded picture into a DIB section selected into a memory DC
// compatible with `dc`. Leaves `state` empty when anything fails. The section
// has 32 bits per pixel, the layout of a true-colour screen: from a 24-bit one
// Wine converted every pixel on every repaint, which doubled a repaint's time.
void LoadPicture(HWND window, HDC dc, PaintState* state) {
  const void* bytes;
  size_t size;
  Picture picture;
  HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  if (!EmbeddedPictureBytes(module, &bytes, &size) || !DecodePicture(bytes, size, &picture)) return;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down, like the decoder's rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  MemoryDc source(CreateCompatibleDC(dc));
  if (!bitmap.get() || !bits || !source.get()) return;

  // A 32-bit pixel is blue, green, red and an unused byte.
  const unsigned char* from = &picture.rgb[0];
  unsigned char* to = static_cast<unsigned char*>(bits);
  for (int i = 0; i < picture.width * picture.height; ++i, from += 3, to += 4) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = 0;
  }
  GdiFlush();
  if (!SelectObject(source.get(), bitmap.get())) return;
  state->width = picture.width;
  state->height = picture.height;
  state->bitmap.reset(bitmap.release());
  state->source.reset(source.release());
}

}  // namespace

void PaintWindowBackground(HWND window, PaintState* state) {
  PaintDc paint(window);
  HDC dc = paint.get();
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR || IsRectEmpty(&clip)) return;
  if (!state->source.get()) LoadPicture(window, dc, state);
  if (!state->source.get()) {
    FillRect(dc, &clip, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  for (int y = 0; y < client.bottom; y += state->height) {
    for (int x = 0; x < client.right; x += state->width) {
      const RECT tile = {x, y, x + state->width, y + state->height};
      RECT meet;
      if (IntersectRect(&meet, &tile, &clip))
        BitBlt(dc, x, y, state->width, state->height, state->source.get(), 0, 0, SRCCOPY);
    }
  }
}

void ReleasePaintState(PaintState* state) {
  state->source.reset();  // the DC first, so the bitmap is no longer selected when it goes
  state->bitmap.reset();
  state->width = state->height = 0;
}

void PaintLabel(HWND label) {
  PaintDc paint(label);
  HDC dc = paint.get();
  RECT clip, client, fill;
  if (GetClipBox(dc, &clip) == ERROR || IsRectEmpty(&clip)) return;
  GetClientRect(label, &client);
  if (IntersectRect(&fill, &client, &clip)) FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  const int length = GetWindowTextLengthW(label);
  if (length <= 0) return;
  Buffer text;
  if (!text.Allocate((static_cast<size_t>(length) + 1) * sizeof(wchar_t))) return;
  wchar_t* chars = reinterpret_cast<wchar_t*>(text.data());
  const int read = GetWindowTextW(label, chars, length + 1);
  if (read <= 0) return;
  Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, chars, read, &client, kLabelTextFormat);
}

// The tool's look under Wine: its embedded picture and decoder, the pixels of its painted window, and its icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/picture.h"
#include "reference_picture.h"
#include "tests/support/screen.h"
#include "tests/support/tool_run.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The picture's pixel at (x, y) of the plane it tiles, as the decoder outside the tool gives it.
COLORREF ReferenceAt(int x, int y) {
  const unsigned char* p = &kReferenceRgb[((y % kReferenceHeight) * kReferenceWidth + x % kReferenceWidth) * 3];
  return RGB(p[0], p[1], p[2]);
}

// The tool's executable loaded as data, for its resources.
class ToolResources {
 public:
  explicit ToolResources(const std::string& exe = BuiltTool())
      : module_(LoadLibraryExW(Wide(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~ToolResources() {
    if (module_) FreeLibrary(module_);
  }
  ToolResources(const ToolResources&) = delete;
  ToolResources& operator=(const ToolResources&) = delete;
  HMODULE get() const { return module_; }

  std::string picture() const {
    const void* bytes = nullptr;
    size_t size = 0;
    if (!module_ || !EmbeddedPictureBytes(module_, &bytes, &size)) return std::string();
    return std::string(static_cast<const char*>(bytes), size);
  }

 private:
  HMODULE module_;
};

// ---- The embedded picture and the decoder ------------------------------------

TEST(Picture, EmbeddedPictureIsABaselineJfifJpegThatDecodesTo280By210Rgb) {
  ToolResources tool;
  const std::string bytes = tool.picture();
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(std::string("\xFF\xD8\xFF\xE0", 4), bytes.substr(0, 4));
  EXPECT_EQ(std::string("JFIF\0\x01\x01", 7), bytes.substr(6, 7)) << "JFIF 1.01";
  EXPECT_NE(std::string::npos, bytes.find("\xFF\xC0")) << "baseline frame";
  EXPECT_EQ(std::string::npos, bytes.find("\xFF\xC2")) << "no progressive frame";

  Picture picture;
  ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), &picture));
  EXPECT_EQ(280, picture.width);
  EXPECT_EQ(210, picture.height);
  EXPECT_EQ(3, picture.components);
  ASSERT_EQ(280u * 210u * 3u, picture.rgb.size());
  // The card on a white ground: the top-left corner is white, the middle is not.
  const unsigned char* corner = &picture.rgb[0];
  EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 245);
  const unsigned char* middle = &picture.rgb[(105 * 280 + 140) * 3];
  EXPECT_LT(middle[0] + middle[1] + middle[2], 3 * 240);
}

TEST(Picture, DecodesToTheSamePixelsAsAnIndependentDecoder) {
  ToolResources tool;
  const std::string bytes = tool.picture();
  Picture picture;
  ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), &picture));
  ASSERT_EQ(kReferenceWidth, picture.width);
  ASSERT_EQ(kReferenceHeight, picture.height);
  ASSERT_EQ(sizeof kReferenceRgb, picture.rgb.size());
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      const COLORREF decoded = RGB(p[0], p[1], p[2]);
      if (decoded != ReferenceAt(x, y) && wrong++ < 5)
        ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << decoded << " instead of "
                      << ReferenceAt(x, y);
    }
  }
  EXPECT_EQ(0, wrong) << "of " << picture.width * picture.height << " pixels differ";
}

std::string Damaged(std::string bytes, size_t at, const std::string& with) {
  return bytes.replace(at, with.size(), with);
}

TEST(Picture, DamagedStreamsFailCleanlyAndHoldNothing) {
  ToolResources tool;
  const std::string good = tool.picture();
  ASSERT_GT(good.size(), 4000u);
  const size_t sof = good.find("\xFF\xC0");
  ASSERT_NE(std::string::npos, sof);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", std::string()},
      {"not a JPEG", std::string(500, 'x')},
      {"only the start marker", good.substr(0, 2)},
      {"cut in the headers", good.substr(0, sof + 4)},
      {"cut in the scan", good.substr(0, good.size() / 2)},
      {"without its end marker", good.substr(0, good.size() - 2)},
      {"no component in the frame", Damaged(good, sof + 9, std::string(1, '\0'))},
      {"zero width", Damaged(good, sof + 7, std::string(2, '\0'))},
      {"scan data overwritten with markers", Damaged(good, good.size() / 2, std::string(64, '\xFF'))},
  };
  for (const Case& c : cases) {
    Picture picture;
    picture.width = 1;  // a failure must also clear what was there
    picture.rgb.Allocate(10);
    EXPECT_FALSE(DecodePicture(c.bytes.data(), c.bytes.size(), &picture)) << c.what;
    EXPECT_EQ(0, picture.width) << c.what;
    EXPECT_EQ(0, picture.height) << c.what;
    EXPECT_TRUE(picture.rgb.empty()) << c.what;
    EXPECT_EQ(nullptr, picture.rgb.data()) << c.what << ": pixels still held";
  }
  // The decoder is left usable after every failure.
  Picture picture;
  EXPECT_TRUE(DecodePicture(good.data(), good.size(), &picture));
}

// ---- Resources ------------------------------------------------------------------

BOOL CALLBACK TakeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  *reinterpret_cast<std::string*>(found) =
      IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : Utf8(name);
  return FALSE;
}
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
  return TRUE;
}
BOOL CALLBACK CollectSize(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) {
  reinterpret_cast<std::vector<DWORD>*>(found)->push_back(SizeofResource(module, FindResourceW(module, name, type)));
  return TRUE;
}

TEST(Resources, FirstIconGroupIsDefaultIconLanguageNeutralWithOne128PixelImage) {
  ToolResources tool;
  ASSERT_NE(nullptr, tool.get());
  std::string first;
  EnumResourceNamesW(tool.get(), RT_GROUP_ICON, TakeFirstName, reinterpret_cast<LONG_PTR>(&first));
  EXPECT_EQ("DEFAULT_ICON", first);
  std::vector<WORD> languages;
  EnumResourceLanguagesW(tool.get(), RT_GROUP_ICON, L"DEFAULT_ICON", CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(std::vector<WORD>{MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)}, languages);
  std::vector<DWORD> images;
  EnumResourceNamesW(tool.get(), RT_ICON, CollectSize, reinterpret_cast<LONG_PTR>(&images));
  EXPECT_EQ(std::vector<DWORD>{67624}, images) << "one 128x128 32-bit image with its AND mask";
}

// ---- The painted window -----------------------------------------------------

RECT ScreenRectOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

bool Inside(const RECT& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The captured client area of the tool, after its painting has settled: two captures in a row agree. A window of
// this process reaches the screen only as this thread takes its messages.
Capture CaptureClient(HWND window) {
  Capture last, now;
  for (int attempt = 0; attempt < 10; ++attempt) {
    UpdateWindow(window);
    Sleep(150);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (!CaptureScreen(ClientOnScreen(window), &now)) continue;
    if (now.width == last.width && now.height == last.height && now.rgb == last.rgb) break;
    last = now;
  }
  return now;
}

// `control`'s rectangle relative to `client`, a client area on the screen.
RECT ControlRectIn(HWND control, const RECT& client) {
  RECT rect = ScreenRectOf(control);
  OffsetRect(&rect, -client.left, -client.top);
  return rect;
}

// The rectangles of the tool's five controls, read once: asking another process per pixel is slow under Wine.
struct Controls {
  Controls() = default;
  Controls(const ToolRun& tool, const RECT& client) {
    int i = 0;
    for (int id : {kRepairButton, kPromptLabel, kHelpButton, kFooterLabel, kSupportButton})
      rects[i++] = ControlRectIn(tool.control(id), client);
  }
  bool covers(int x, int y) const {
    for (const RECT& rect : rects)
      if (Inside(rect, x, y)) return true;
    return false;
  }
  RECT rects[5] = {};
};

struct WindowSize {
  const char* what;
  int width, height;  // outer size; 0: as the tool shows itself
};

class PaintedWindow : public ::testing::TestWithParam<WindowSize> {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, tool.window());
    const WindowSize size = GetParam();
    if (size.width) {
      // Larger than the tool ever makes itself, so that several rows and columns of tiles and the whole footer show;
      // or as wide but just low enough that the frame hides the footer strip, as a taller title bar would.
      SetWindowPos(tool.window(), nullptr, 8, 8, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    client = ClientOnScreen(tool.window());
    controls = Controls(tool, client);
    capture = CaptureClient(tool.window());
    ASSERT_EQ(client.right - client.left, capture.width);
    ASSERT_EQ(client.bottom - client.top, capture.height);
  }

  RECT ControlRect(int id) const { return ControlRectIn(tool.control(id), client); }
  bool UnderAControl(int x, int y) const { return controls.covers(x, y); }

  ToolRun tool{BuiltTool()};
  RECT client = {};
  Controls controls;
  Capture capture;
};

TEST_P(PaintedWindow, BackgroundIsThePictureTiledFromTheTopLeftCornerPixelForPixel) {
  int compared = 0, repeatedColumns = 0, repeatedRows = 0, wrong = 0;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      if (UnderAControl(x, y)) continue;
      const COLORREF expected = ReferenceAt(x, y);
      ++compared;
      if (x >= kReferenceWidth) ++repeatedColumns;
      if (y >= kReferenceHeight) ++repeatedRows;
      if (capture.at(x, y) != expected && wrong++ < 5)
        ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << capture.at(x, y) << " instead of "
                      << expected;
    }
  }
  EXPECT_EQ(0, wrong) << "of " << compared << " pixels";
  EXPECT_GT(repeatedColumns, 0) << "the client area is wider than one tile";
  if (capture.height > kReferenceHeight) {
    EXPECT_GT(repeatedRows, 0);
  }
}

TEST_P(PaintedWindow, PromptLabelIsBlackTextOnWhiteLeftAlignedAndVerticallyCentred) {
  const RECT label = ControlRect(kPromptLabel);
  int inkLeft = label.right, inkTop = label.bottom, inkRight = label.left, inkBottom = label.top, black = 0;
  for (int y = label.top; y < label.bottom; ++y) {
    for (int x = label.left; x < label.right; ++x) {
      const COLORREF c = capture.at(x, y);
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
          << "a colour at (" << x << ", " << y << "): " << std::hex << c;
      if (c == kWhite) continue;
      if (GetRValue(c) < 64) ++black;
      inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
    }
  }
  ASSERT_GT(black, 20) << "black text";
  EXPECT_LE(inkLeft - label.left, 2) << "left-aligned";
  EXPECT_LT(inkRight, label.right - 1) << "one line that fits";
  const int inkMiddle = (inkTop + inkBottom + 1) / 2, labelMiddle = (label.top + label.bottom) / 2;
  EXPECT_LE(std::abs(inkMiddle - labelMiddle), 2) << "ink rows " << inkTop << ".." << inkBottom;
  EXPECT_LT(inkBottom - inkTop, 20) << "a single line";
}

// The label's pixels are those of its whole text drawn by this process, in the same font, black on white, with the
// layout the label must use: a label that drew part of its text, or other characters, differs somewhere.
TEST_P(PaintedWindow, PromptLabelShowsItsWholeTextPixelForPixel) {
  const RECT label = ControlRect(kPromptLabel);
  const int width = label.right - label.left, height = label.bottom - label.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dc && bitmap && bits);
  HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
  RECT rect = {0, 0, width, height};
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, L"你确定引爆GTX690么？", -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  GdiFlush();
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = static_cast<const unsigned char*>(bits) + (y * width + x) * 4;
      const COLORREF expected = RGB(pixel[2], pixel[1], pixel[0]);
      const COLORREF shown = capture.at(label.left + x, label.top + y);
      if (shown != expected && wrong++ < 5)
        ADD_FAILURE() << "at (" << x << ", " << y << ") of the label: " << std::hex << shown << " instead of "
                      << expected;
    }
  }
  EXPECT_EQ(0, wrong) << "of " << width * height << " pixels";
  SelectObject(dc, previousFont);
  SelectObject(dc, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// footerLabel's place in the client area as the window defines it: it reaches past the right edge, and lies wholly
// below a client area 208 pixels high.
constexpr RECT kFooterPlace = {56, 208, 352, 224};

TEST_P(PaintedWindow, FooterIsWhiteWhereItShows) {
  const RECT footer = ControlRect(kFooterLabel);
  int shown = 0;
  for (int y = std::max(0L, footer.top); y < std::min<long>(capture.height, footer.bottom); ++y)
    for (int x = std::max(0L, footer.left); x < std::min<long>(capture.width, footer.right); ++x, ++shown)
      ASSERT_EQ(kWhite, capture.at(x, y)) << "at (" << x << ", " << y << ")";
  // How much of the strip the frame leaves in sight, and what shows in its stead where it leaves none.
  const RECT client = {0, 0, capture.width, capture.height};
  RECT inSight;
  IntersectRect(&inSight, &kFooterPlace, &client);
  EXPECT_EQ((inSight.right - inSight.left) * (inSight.bottom - inSight.top), shown);
  if (capture.height >= kFooterPlace.bottom && capture.width >= kFooterPlace.right) {
    EXPECT_EQ((footer.right - footer.left) * (footer.bottom - footer.top), shown);
  }
  if (shown) {
    std::printf("the footer strip shows %ld rows from x = %ld to %ld\n", inSight.bottom - inSight.top, inSight.left,
                inSight.right);
    return;
  }
  std::printf("the frame hides the footer strip: the client area is %d pixels high\n", capture.height);
  // Then the picture reaches down to the bottom edge in the strip's columns, beside the buttons that end there.
  RECT buttons[3];
  int at = 0;
  for (int id : {kRepairButton, kHelpButton, kSupportButton}) buttons[at++] = ControlRect(id);
  int compared = 0;
  for (int y = capture.height - 4; y < capture.height; ++y) {
    for (int x = kFooterPlace.left; x < capture.width; ++x) {
      if (std::any_of(std::begin(buttons), std::end(buttons), [&](const RECT& b) { return Inside(b, x, y); })) continue;
      ASSERT_EQ(ReferenceAt(x, y), capture.at(x, y)) << "at (" << x << ", " << y << ")";
      ++compared;
    }
  }
  EXPECT_GT(compared, 0) << "no pixel beside the buttons";
}

// The bounding box of the dark text pixels in `area`; empty when there are none.
RECT InkBox(const Capture& capture, const RECT& area) {
  RECT ink = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (GetGValue(capture.at(x, y)) < 64) {
        ink.left = std::min<LONG>(ink.left, x), ink.right = std::max<LONG>(ink.right, x + 1);
        ink.top = std::min<LONG>(ink.top, y), ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  return ink;
}

TEST_P(PaintedWindow, ButtonTextsAreCentredAndOnlySupportButtonsWrapsOntoTwoLines) {
  const struct {
    int id;
    bool twoLines;
  } buttons[] = {{kRepairButton, false}, {kHelpButton, false}, {kSupportButton, true}};
  for (const auto& button : buttons) {
    const RECT rect = ControlRect(button.id);
    RECT inner = rect;
    InflateRect(&inner, -3, -3);  // inside the classic 3D edge, which is dark too
    const RECT ink = InkBox(capture, inner);
    ASSERT_LT(ink.top, ink.bottom) << "no text on button " << button.id;
    const int height = ink.bottom - ink.top;
    if (button.twoLines) {
      EXPECT_GT(height, 18) << "button " << button.id;
    } else {
      EXPECT_LT(height, 16) << "button " << button.id;
    }
    // A full-width "！" inks only the left of its cell, so the ink is a few pixels off the middle;
    // text at either edge would be tens of pixels off.
    EXPECT_LE(std::abs((ink.left + ink.right) - (rect.left + rect.right)), 14) << "button " << button.id;
    EXPECT_LE(std::abs((ink.top + ink.bottom) - (rect.top + rect.bottom)), 4) << "button " << button.id;
  }
}

// 233 pixels high: a client area of 208 under Wine's 19-pixel title bar and its 3-pixel frame edges.
const WindowSize kWindowSizes[] = {{"AsShown", 0, 0}, {"Enlarged", 700, 500}, {"FooterHidden", 293, 233}};
INSTANTIATE_TEST_SUITE_P(Sizes, PaintedWindow, ::testing::ValuesIn(kWindowSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.what); });

// The tool's main window built in this process, from the tool's resources linked into the test: Wine answers some
// questions about a window only in the window's own process. Null when it cannot be built.
HWND BuildMainWindowHere() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  static const bool registered = RegisterWindowClasses(instance);
  HWND window = nullptr;
  return registered && LoadStartWindow(instance, &window) ? window : nullptr;
}

void DestroyMainWindowHere(HWND window) {
  DestroyWindow(window);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }  // the destroyed window's WM_QUIT
}

TEST(WindowIcons, BigAndSmallIconsAreSetAt32And16Pixels) {
  // Wine answers WM_GETICON sent from another process with 0.
  HWND window = BuildMainWindowHere();
  ASSERT_NE(nullptr, window);
  const struct {
    WPARAM which;
    int size;
  } icons[] = {{ICON_BIG, 32}, {ICON_SMALL, 16}};
  for (const auto& icon : icons) {
    HICON handle = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, icon.which, 0));
    ASSERT_NE(nullptr, handle) << icon.size;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(handle, &info)) << icon.size;
    BITMAP colour = {};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(icon.size, colour.bmWidth);
    EXPECT_EQ(icon.size, colour.bmHeight);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  DestroyMainWindowHere(window);
}

// The cursor that the window shows over its background and over each control. Before each move the cursor is the
// hourglass, so a window that sets none of its own shows too. The mouse is put on the point, and the cursor is read
// once the WM_MOUSEMOVE for the window under it has come through this thread's queue: the system sends WM_SETCURSOR,
// by which a window picks its cursor, before it hands out that move. Wine gives each process handles of its own for
// the same system cursor, so the window is built here, where the arrow's handle is this process's.
TEST(WindowCursor, IsTheArrowOverTheWindowAndEveryControl) {
  HWND window = BuildMainWindowHere();
  ASSERT_NE(nullptr, window);
  SetForegroundWindow(window);
  RECT client;
  GetClientRect(window, &client);
  const struct {
    const char* what;
    int id;    // 0: the window itself
    POINT at;  // in the client area
  } points[] = {
      {"background", 0, {20, 100}},
      {"prompt label", kPromptLabel, {150, 24}},
      {"repair button", kRepairButton, {140, 192}},
      {"help button", kHelpButton, {240, 196}},
      {"support button", kSupportButton, {272, 192}},
      // The footer's strip shows only where the frame leaves room below y = 208.
      {"footer label", kFooterLabel, {100, client.bottom - 1}},
  };
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
  for (const auto& p : points) {
    HWND under = p.id ? GetDlgItem(window, p.id) : window;
    if (p.id == kFooterLabel && client.bottom <= 208) {
      std::printf("no room for the footer under this frame: its cursor is not seen\n");
      continue;
    }
    SetCursor(wait);
    POINT screen = p.at;
    ClientToScreen(window, &screen);
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y)) << p.what;
    bool moved = false;
    WaitUntil(
        [&] {
          MSG message;
          while (!moved && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            moved = message.message == WM_MOUSEMOVE && message.hwnd == under;
            DispatchMessageW(&message);
          }
          return moved;
        },
        5000);
    ASSERT_TRUE(moved) << p.what << ": the mouse never came over it";
    EXPECT_EQ(arrow, GetCursor()) << p.what << (GetCursor() == wait ? ": no cursor of its own" : "");
  }
  DestroyMainWindowHere(window);
}

// While it lives, the named system colours are others, which every process of this Wine world sees; then they are
// put back as they were.
class ChangedSystemColours {
 public:
  explicit ChangedSystemColours(const std::vector<std::pair<int, COLORREF>>& colours) {
    for (const auto& colour : colours) {
      indexes_.push_back(colour.first);
      saved_.push_back(GetSysColor(colour.first));
      changed_.push_back(colour.second);
    }
    set_ = SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), changed_.data());
  }
  ~ChangedSystemColours() {
    if (set_) SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), saved_.data());
  }
  ChangedSystemColours(const ChangedSystemColours&) = delete;
  ChangedSystemColours& operator=(const ChangedSystemColours&) = delete;
  bool set() const { return set_; }

 private:
  std::vector<int> indexes_;
  std::vector<COLORREF> saved_, changed_;
  bool set_ = false;
};

// The labels are black on white whatever colours the system has, like the picture around them. The colours change
// before the window is built, so that a colour the window takes from the system at any time shows. The buttons,
// which the system paints in its own colours, show that the change reached the painting.
TEST(WindowColours, LabelsStayBlackOnWhiteWhenTheSystemColoursChange) {
  constexpr COLORREF kFace = RGB(0, 128, 128);
  ChangedSystemColours colours({{COLOR_WINDOW, RGB(255, 255, 0)},
                                {COLOR_WINDOWTEXT, RGB(255, 0, 0)},
                                {COLOR_BTNFACE, kFace},
                                {COLOR_BTNTEXT, RGB(0, 0, 255)}});
  ASSERT_TRUE(colours.set());
  HWND window = BuildMainWindowHere();
  ASSERT_NE(nullptr, window);
  SetForegroundWindow(window);
  const RECT client = ClientOnScreen(window);
  const Capture capture = CaptureClient(window);
  ASSERT_EQ(client.right - client.left, capture.width);
  ASSERT_EQ(client.bottom - client.top, capture.height);

  const RECT repair = ControlRectIn(GetDlgItem(window, kRepairButton), client);
  int face = 0;
  for (int y = repair.top; y < repair.bottom; ++y)
    for (int x = repair.left; x < repair.right; ++x) face += capture.at(x, y) == kFace;
  EXPECT_GT(face, 100) << "the buttons are not in the changed button-face colour";

  const struct {
    const char* label;
    int id;
    bool inked;
  } labels[] = {{"prompt label", kPromptLabel, true}, {"footer label", kFooterLabel, false}};
  for (const auto& l : labels) {
    RECT shown;
    const RECT whole = {0, 0, capture.width, capture.height}, label = ControlRectIn(GetDlgItem(window, l.id), client);
    IntersectRect(&shown, &label, &whole);
    int white = 0, black = 0, other = 0;
    for (int y = shown.top; y < shown.bottom; ++y) {
      for (int x = shown.left; x < shown.right; ++x) {
        const COLORREF c = capture.at(x, y);
        if (c == kWhite)
          ++white;
        else if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
          black += GetRValue(c) < 64;
        else if (other++ < 3)
          ADD_FAILURE() << l.label << ": a colour at (" << x << ", " << y << "): " << std::hex << c;
      }
    }
    EXPECT_GT(white, 0) << l.label;
    EXPECT_EQ(0, other) << l.label << ": pixels neither white nor grey";
    if (l.inked) {
      EXPECT_GT(black, 20) << l.label << ": black text";
    } else {
      EXPECT_EQ((shown.right - shown.left) * (shown.bottom - shown.top), white) << l.label;
    }
  }
  DestroyMainWindowHere(window);
}

// ---- A picture that cannot be decoded -------------------------------------------------

TEST(CorruptPicture, ClientAreaIsButtonFaceAndTheButtonsStillWork) {
  ToolRun tool(HelperPath("KestrovRepairCorruptPicture.exe"));
  ASSERT_NE(nullptr, tool.window());
  const RECT client = ClientOnScreen(tool.window());
  const Capture capture = CaptureClient(tool.window());
  ASSERT_EQ(client.right - client.left, capture.width);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const Controls controls(tool, client);
  int wrong = 0, compared = 0;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      if (controls.covers(x, y)) continue;
      ++compared;
      if (capture.at(x, y) != face) ++wrong;
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(0, wrong) << "pixels not in the button-face colour " << std::hex << face;

  // The labels still paint, and a button still clicks: help shows its box.
  const RECT prompt = ScreenRectOf(tool.control(kPromptLabel));
  EXPECT_EQ(kWhite, capture.at(prompt.left - client.left, prompt.top - client.top));
  const HelpBoxSeen box = ClickHelpAndClose(tool);
  ASSERT_TRUE(box.shown);
  EXPECT_TRUE(box.gone);
  PostMessageW(tool.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tool.waitExit());
}

}  // namespace

// brinmesh-host's Windows side for plug-in editors: the PNG writer read back by
// Windows' own decoder, its chunks' CRCs checked, and the editor window with a
// fake plug-in's editors side by side: their sizes and places, idles, a
// screenshot of what they painted, closing them before their windows go, and
// the user closing it.
#include <gtest/gtest.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/hosted_instance.h"
#include "host/png_file.h"
#include "host/win32_editor_window.h"
#include "host/win32_screenshot.h"
#include "tests/windows/fake_editor_plugin.h"

namespace {

using namespace brinmesh::host;
using namespace std::chrono_literals;
namespace fake = brinmesh::fake_editor;
using Microsoft::WRL::ComPtr;

// Decodes with the Windows Imaging Component, a reader that checks the CRCs and the zlib stream.
std::optional<RgbImage> readPngWithWindows(const std::filesystem::path& path) {
    // The ComPtrs release their interfaces in reverse order whenever the function returns, on
    // failure too.
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The || chain stops at the first failed call and returns nullopt. Converting to 24bpp BGR
    // turns whatever format the file holds into 3 bytes per pixel.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::nullopt;
    }
    UINT width = 0;
    UINT height = 0;
    converter->GetSize(&width, &height);
    // WIC rows are padded to a multiple of 4 bytes: width 1 gives 3 bytes and a stride of 4, and
    // width 150 gives 450 and a stride of 452.
    const UINT stride = (width * 3 + 3) / 4 * 4;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data()))) {
        return std::nullopt;
    }
    RgbImage image{static_cast<int>(width), static_cast<int>(height), {}};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const BYTE* pixel = &rows[static_cast<size_t>(y) * stride + x * 3];
            // The bytes are swapped from WIC's B,G,R order into RgbImage's R,G,B.
            image.bytes.insert(image.bytes.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return image;
}

// Each chunk's type, with "(bad CRC)" after it when its CRC is not that of its
// type and data as ntdll computes it. Windows' decoder does not look at them.
std::vector<std::string> chunksOf(const std::filesystem::path& path) {
    using ComputeCrc32 = DWORD(WINAPI*)(DWORD initial, const BYTE* data, INT length);
    // RtlComputeCrc32 is looked up at run time. If it is not found, the loop never runs and the
    // empty list fails the test's chunk check.
    const auto crc32 = reinterpret_cast<ComputeCrc32>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlComputeCrc32")));
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // PNG stores chunk lengths and CRCs most significant byte first.
    const auto bigEndian = [&file](size_t at) {
        return (DWORD{file[at]} << 24) | (DWORD{file[at + 1]} << 16) | (DWORD{file[at + 2]} << 8) | file[at + 3];
    };
    std::vector<std::string> chunks;
    constexpr size_t kSignature = 8;
    // A chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, 12 + length bytes in
    // all. The walk stops at a header that would run past the end of the file or at a truncated
    // chunk.
    for (size_t at = kSignature; crc32 != nullptr && at + 12 <= file.size();) {
        const DWORD length = bigEndian(at);
        if (at + 12 + length > file.size()) break;
        const auto chunk = file.begin() + static_cast<std::ptrdiff_t>(at);
        std::string type(chunk + 4, chunk + 8);
        // The CRC covers the type and the data, length + 4 bytes from at + 4, and is stored right
        // after the data at at + 8 + length.
        if (crc32(0, &file[at + 4], static_cast<INT>(length + 4)) != bigEndian(at + 8 + length)) type += " (bad CRC)";
        chunks.push_back(type);
        at += 12 + length;
    }
    return chunks;
}

class ComApartment : public ::testing::Test {
protected:
    // The WIC factory is created through COM, so each test opens an apartment on its thread, and
    // TearDown balances it.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

using PngWriter = ComApartment;

TEST_F(PngWriter, WindowsReadsBackEveryPixelWritten) {
    struct Case {
        int width;
        int height;
    };
    // Rows of 3 * width + 1 bytes: one pixel, one byte more than a stored deflate block holds, several blocks.
    for (const Case size : {Case{1, 1}, Case{21845, 1}, Case{150, 150}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        RgbImage image{size.width, size.height, {}};
        // The pattern keeps bytes from repeating in step with rows: i=0 gives 0, i=1 gives 7, and
        // i=251 gives 1758, stored as 222.
        for (size_t i = 0; i < static_cast<size_t>(size.width * size.height) * 3; ++i) {
            image.bytes.push_back(static_cast<uint8_t>(i * 7 + i / 251));
        }
        // One path per run: each case overwrites the previous file.
        const auto path = std::filesystem::path(::testing::TempDir()) / "host-png-writer.png";
        std::string error;
        ASSERT_TRUE(writePng(image, path.string(), error)) << error;
        const auto read = readPngWithWindows(path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->width, image.width);
        EXPECT_EQ(read->height, image.height);
        // The bytes are compared as a whole, so a failure reports only that they differ.
        EXPECT_TRUE(read->bytes == image.bytes);
        // Exactly these three types, and none with " (bad CRC)" appended.
        EXPECT_EQ(chunksOf(path), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    }
}

TEST_F(PngWriter, RefusesAnEmptyImageAndAPathItCannotWrite) {
    const RgbImage pixel{1, 1, {1, 2, 3}};
    const auto missingDir = std::filesystem::path(::testing::TempDir()) / "no such directory" / "out.png";
    // RgbImage{} has no pixels. In both cases the message must name the path it refused.
    for (const auto& [image, path] : {std::pair{RgbImage{}, std::string("empty.png")}, {pixel, missingDir.string()}}) {
        std::string error;
        EXPECT_FALSE(writePng(image, path, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

// Editors of the fake plug-in, each with its own colour, in one editor window.
class EditorWindowTest : public ::testing::Test {
protected:
    // The window is created hidden; it shows only once a test calls show().
    void SetUp() override {
        std::string error;
        library = PluginLibrary::load(BRINMESH_FAKE_EDITOR_PLUGIN, error);
        ASSERT_NE(library, nullptr) << error;
        window = Win32EditorWindow::create("host editor window test", 100, 100, error);
        ASSERT_NE(window, nullptr) << error;
    }

    // Every instance shares the one library. kNoRect decides whether its effEditGetRect answers a
    // rectangle.
    HostedInstance& addEditor(float red, bool reportsSize = true) {
        std::string error;
        instances.push_back(HostedInstance::create(library, error));
        EXPECT_NE(instances.back(), nullptr) << error;
        instances.back()->setParameter(fake::kRed, red);
        instances.back()->setParameter(fake::kNoRect, reportsSize ? 0.0f : 1.0f);
        return *instances.back();
    }

    // The window gets raw pointers; ownership stays in instances.
    bool openAll(std::string& error) {
        std::vector<HostedInstance*> all;
        for (const auto& instance : instances) all.push_back(instance.get());
        return window->openEditorsSideBySide(all, error);
    }

    // Declared in this order so that the editors close before their instances go.
    std::shared_ptr<PluginLibrary> library;
    // Members are destroyed in reverse, so library unloads only after the instances whose code it
    // holds.
    std::vector<std::unique_ptr<HostedInstance>> instances;
    std::unique_ptr<Win32EditorWindow> window;
};

// Left, top, right, bottom, as they print on failure.
using Corners = std::array<LONG, 4>;
Corners corners(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// The client rectangle starts at 0,0 in the window's own coordinates. MapWindowPoints converts
// both corners into the ancestor's coordinates.
Corners clientAreaIn(HWND window, HWND ancestor) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, ancestor, reinterpret_cast<POINT*>(&rect), 2);
    return corners(rect);
}

// How many pixels of `area` in the image are not `colour`.
int pixelsOtherThan(const RgbImage& image, const RECT& area, const RgbPixel& colour) {
    // Zero means the whole area is exactly colour.
    int others = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) others += image.at(x, y) == colour ? 0 : 1;
    }
    return others;
}

TEST_F(EditorWindowTest, EditorsSitSideBySideAtTheirSizesAndTheScreenshotShowsWhatTheyPainted) {
    addEditor(1.0f);
    addEditor(0.0f, false);
    std::string error;
    EXPECT_FALSE(captureWindow(window->window(), error).has_value()) << "a hidden window has no picture";
    ASSERT_TRUE(openAll(error)) << error;
    window->show();
    // runFor returns true when the time ran out without a close request; the last test shows false
    // when the user closes the window.
    EXPECT_TRUE(window->runFor(300ms));

    // The second editor reports no size, so the window's fallback size is used for its column.
    // belowFirst is the strip under the 90-high first editor, which only the window's background
    // covers.
    const int width = fake::kWidth + Win32EditorWindow::kFallbackWidth;
    const int height = Win32EditorWindow::kFallbackHeight;
    const RECT first{0, 0, fake::kWidth, fake::kHeight};
    const RECT second{fake::kWidth, 0, width, height};
    const RECT belowFirst{0, fake::kHeight, fake::kWidth, height};
    const auto parents = window->editorParents();
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(clientAreaIn(parents[0], window->window()), corners(first));
    EXPECT_EQ(clientAreaIn(parents[1], window->window()), corners(second));
    // Each editor received at least five idles within the 300 ms.
    for (const auto& instance : instances) EXPECT_GE(instance->getParameter(fake::kIdles), 5.0f);

    const auto image = captureWindow(window->window(), error);
    ASSERT_TRUE(image.has_value()) << error;
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    // Red 1.0 paints 0xFF and red 0.0 paints 0x00, each beside the fixed green and blue.
    EXPECT_EQ(pixelsOtherThan(*image, first, {0xFF, fake::kGreen, fake::kBlue}), 0);
    EXPECT_EQ(pixelsOtherThan(*image, second, {0x00, fake::kGreen, fake::kBlue}), 0);
    // kBackground is read as red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    const unsigned long background = Win32EditorWindow::kBackground;
    EXPECT_EQ(pixelsOtherThan(*image, belowFirst,
                              {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                               static_cast<uint8_t>(background)}),
              0);

    // effEditClose has to reach each editor while its parent still exists, which kParentAtClose ==
    // 1 checks. The parents are then destroyed while the main window stays.
    window->closeEditors();
    for (const auto& instance : instances) EXPECT_EQ(instance->getParameter(fake::kParentAtClose), 1.0f);
    for (HWND parent : parents) EXPECT_FALSE(IsWindow(parent));
    EXPECT_TRUE(IsWindow(window->window()));
}

TEST_F(EditorWindowTest, AnInstanceWithoutEditorLeavesNothingOpen) {
    HostedInstance& withEditor = addEditor(1.0f);
    HostedInstance& without = addEditor(0.0f);
    // The flag is cleared after creation, so the host sees it only when it tries to open the
    // editor.
    without.effect().flags &= ~vst2::effFlagsHasEditor;
    std::string error;
    // Opening fails at the second instance. The first editor, already open, must be closed and its
    // parent removed, leaving no child window.
    EXPECT_FALSE(openAll(error));
    EXPECT_EQ(error, "the plug-in offers no editor");
    EXPECT_TRUE(window->editorParents().empty());
    EXPECT_EQ(withEditor.getParameter(fake::kParentAtClose), 1.0f) << "the editor opened was not closed before its window went";
    EXPECT_EQ(FindWindowExW(window->window(), nullptr, nullptr, nullptr), nullptr);
}

TEST_F(EditorWindowTest, ClosingTheWindowEndsTheRunAtOnceAndKeepsItUntilTheEditorsClosed) {
    addEditor(1.0f);
    std::string error;
    ASSERT_TRUE(openAll(error)) << error;
    window->show();
    // The message is posted before the run, so the run's message loop meets it at once.
    PostMessageW(window->window(), WM_CLOSE, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    // runFor returns false on a close request, and well inside the 2 s limit rather than after the
    // full 5 s.
    EXPECT_FALSE(window->runFor(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(window->closeRequested());
    // A close request does not destroy the window; it lasts until its owner releases it.
    EXPECT_TRUE(IsWindow(window->window()));
    // Destroying the editor window closes the editors while their parent still exists.
    window.reset();
    EXPECT_EQ(instances.front()->getParameter(fake::kParentAtClose), 1.0f);
}

}  // namespace

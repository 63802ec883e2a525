/*
 * Copies a screen rectangle into memory with GDI and answers colour questions about it. The
 * constructor blits the screen into a top-down 32-bit DIB and keeps each pixel as 0x00RRGGBB.
 * Count, At and Solid read that copy in screen coordinates, and Save writes it as PNG through WIC.
 * ShotWhen retakes a window's shot until a check on it holds.
 */
#include "Screenshot.h"

#include "Guards.h"
#include "Support.h"

#include <initguid.h>
#include <wincodec.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace driver {

namespace {

// Releases the held COM pointer when the wrapper goes out of scope; the creating call fills it
// through p.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string("screenshot: ") + what);
}

}  // namespace

Screenshot::Screenshot(const RECT& screen)
    : rect_(screen),
      width_(screen.right - screen.left),
      height_(screen.bottom - screen.top),
      pixels_(static_cast<size_t>(width_) * height_) {
    WindowDC screenDc(nullptr);
    UniqueDC dc(CreateCompatibleDC(screenDc.get()));
    BITMAPINFO bi{};
    // A negative height makes the DIB top-down, so row 0 is the top row, as pixels_ expects.
    bi.bmiHeader = {sizeof bi.bmiHeader, width_, -height_, 1, 32, BI_RGB};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    SelectedObject selected(dc.get(), bitmap.get());
    BitBlt(dc.get(), 0, 0, width_, height_, screenDc.get(), rect_.left, rect_.top, SRCCOPY);
    // Makes sure the blit is in the DIB's bits before they are read.
    GdiFlush();
    const auto* from = static_cast<const std::uint32_t*>(bits);
    std::transform(from, from + pixels_.size(), pixels_.begin(),
                   [](std::uint32_t p) { return p & 0xFFFFFF; });
}

Screenshot Screenshot::Of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return Screenshot(r);
}

int Screenshot::Count(const RECT& screen, COLORREF colour) const {
    // A COLORREF is 0x00BBGGRR; here it becomes the stored 0x00RRGGBB, so RGB(255, 0, 0) becomes
    // 0xFF0000.
    const std::uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) |
                               GetBValue(colour);
    int n = 0;
    // Only the part of the rectangle inside the picture is counted; a rectangle wholly outside
    // gives 0.
    for (int y = std::max(screen.top, rect_.top); y < std::min(screen.bottom, rect_.bottom); ++y)
        for (int x = std::max(screen.left, rect_.left); x < std::min(screen.right, rect_.right);
             ++x)
            n += pixels_[(y - rect_.top) * width_ + (x - rect_.left)] == want;
    return n;
}

COLORREF Screenshot::At(POINT screen) const {
    if (!PtInRect(&rect_, screen)) return RGB(0, 0, 0);
    const std::uint32_t p = pixels_[(screen.y - rect_.top) * width_ + (screen.x - rect_.left)];
    return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
}

bool Screenshot::Solid(const RECT& screen, COLORREF colour) const {
    RECT inside;
    // The rectangle must lie wholly inside the picture, since pixels outside it could not be
    // checked.
    if (!IntersectRect(&inside, &screen, &rect_) || !EqualRect(&inside, &screen)) return false;
    return Count(screen, colour) == (screen.right - screen.left) * (screen.bottom - screen.top);
}

void Screenshot::Save(const std::wstring& name) const {
    const std::filesystem::path folder =
        std::filesystem::path(support::ExeDir()).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::wstring file = (folder / (name + L".png")).wstring();

    // PNG wants whole rows of blue, green, red.
    const UINT stride = (width_ * 3 + 3) & ~3u;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t p = pixels_[y * width_ + x];
            BYTE* at = &rows[y * stride + x * 3];
            at[0] = p & 0xFF;
            at[1] = (p >> 8) & 0xFF;
            at[2] = (p >> 16) & 0xFF;
        }

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Com<IWICImagingFactory> factory;
        Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p)),
              "factory");
        Com<IWICStream> stream;
        Check(factory->CreateStream(&stream.p), "stream");
        Check(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE), "file");
        Com<IWICBitmapEncoder> encoder;
        Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p), "encoder");
        Check(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "encoder start");
        Com<IWICBitmapFrameEncode> frame;
        Check(encoder->CreateNewFrame(&frame.p, nullptr), "frame");
        Check(frame->Initialize(nullptr), "frame start");
        Check(frame->SetSize(width_, height_), "size");
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        Check(frame->SetPixelFormat(&format), "format");
        // SetPixelFormat may replace the format with the closest one the encoder supports.
        // Anything but 24-bit BGR would misread the rows.
        Check(IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ? S_OK : E_FAIL, "24 bits");
        Check(frame->WritePixels(height_, stride, static_cast<UINT>(rows.size()), rows.data()),
              "pixels");
        Check(frame->Commit(), "frame end");
        Check(encoder->Commit(), "end");
    }
    CoUninitialize();
}

Screenshot ShotWhen(HWND window, const std::function<bool(const Screenshot&)>& ready, DWORD ms) {
    Screenshot shot = Screenshot::Of(window);
    // A shot is taken every 100 ms, so the default 3000 ms gives about 30 retakes after the first.
    for (DWORD waited = 0; !ready(shot) && waited < ms; waited += 100) {
        Sleep(100);
        shot = Screenshot::Of(window);
    }
    return shot;
}

}  // namespace driver

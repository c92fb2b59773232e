#include "systemframe.h"

#include <QWidget>

#include <windows.h>

namespace wsadnik::platform {

namespace {

using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using DpiForWindow = UINT(WINAPI*)(HWND);

FARPROC user32(const char* name) { return GetProcAddress(GetModuleHandleW(L"user32.dll"), name); }

// Asked of the system for the window's own style and DPI: on Windows a
// window's size is its whole rectangle, and what the toolkit tells of the
// frame before the window shows is not always what the system then draws.
QMargins frameOf(const QWidget* window)
{
    const auto hwnd = reinterpret_cast<HWND>(window->internalWinId());
    const auto style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT frame{0, 0, 0, 0};
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(user32("AdjustWindowRectExForDpi")));
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(user32("GetDpiForWindow")));
    // The menu bar is a control inside the client area, not the system's.
    if (adjustForDpi && dpiForWindow)
        adjustForDpi(&frame, style, FALSE, exStyle, dpiForWindow(hwnd));
    else
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return {int(-frame.left), int(-frame.top), int(frame.right), int(frame.bottom)};
}

}  // namespace

std::optional<QMargins> awaitFrame(QWidget* window, bool)
{
    window->winId();
    return frameOf(window);
}

// The system draws the frame that the window's style asks for, and changes it
// only when the style changes.
void watchFrames(std::function<void(WId)>) {}

QMargins windowFrame(const QWidget* window) { return window->internalWinId() ? frameOf(window) : QMargins(); }

QRect outerRect(const QWidget* window)
{
    RECT rect{};
    GetWindowRect(reinterpret_cast<HWND>(window->winId()), &rect);
    return {QPoint(rect.left, rect.top), QSize(rect.right - rect.left, rect.bottom - rect.top)};
}

QRect workArea(const QWidget*)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {QPoint(work.left, work.top), QSize(work.right - work.left, work.bottom - work.top)};
}

}  // namespace wsadnik::platform

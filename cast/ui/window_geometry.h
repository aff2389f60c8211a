// The cast window's size handling, shared by its window procedure and its public calls.
#pragma once

#include "platform/win/win.h"

#include <functional>
#include <string>

namespace kvcast {

// createCastWindow: back to the initial geometry for a new window, whose presenter is told each new
// geometry through videoGeometry.
void resetCastWindowState(const std::string& deviceId, std::function<void(int, int, bool)> videoGeometry);

// WM_CREATE: the video child at its rectangle; false when it cannot be created.
bool createVideoChild(kv::win::Hwnd window);

// WM_DESTROY: the video child goes with the window.
void forgetVideoChild();

// WM_SIZING: the dragged rectangle corrected to the exact window size of the panel width it asks for.
void correctSizingRect(kv::win::WPARAM edge, kv::win::Rect& rect);

// WM_SIZE: the panel width the client size stands for, the window held at its exact size, then
// everything that follows the size.
void applyClientSize(kv::win::Hwnd window, int clientWidth, int clientHeight);

}  // namespace kvcast

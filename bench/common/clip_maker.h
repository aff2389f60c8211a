#pragma once
// Test clips made by the ffmpeg program: libx264 with the stream's settings (zero latency, no
// B-frames), raw Annex B H.264, a moving test picture.

#include <string>

struct ClipSpec {
    int width = 1080;
    int height = 1920;
    int fps = 30;
    int seconds = 10;
    int kbps = 4000;
};

// Writes the clip to path; false with the reason.
bool makeClip(const std::string& path, const ClipSpec& spec, std::string& error);

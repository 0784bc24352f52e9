#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the X server itself reports, through the usual X client tools.

struct VideoMode {
    int width = 0;
    int height = 0;
};

// The mode the screen shows now, from the server's video-mode extension.
std::optional<VideoMode> currentVideoMode(const std::string& display);

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The whole root window as 8-bit RGB.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Rgb at(int column, int row) const;
};

std::optional<Screenshot> takeScreenshot(const std::string& display, const std::string& folder);

// Types a key (an X keysym name such as "5" or "a") into the focused window.
bool typeKey(const std::string& display, const std::string& key);

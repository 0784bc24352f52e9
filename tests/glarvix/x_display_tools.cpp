/*
 * Asks an X server about its state, and types into it, by running the command-line tools xvidtune,
 * import and xdotool against a given display. Each helper starts one tool, waits for it and turns
 * its result into a value. A tool that fails, or output that can't be parsed, gives an empty
 * optional or false instead of an exception, so callers can poll until a result appears.
 */
#include "tests/glarvix/x_display_tools.h"

#include "tests/glarvix/child_process.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

EnvironmentChanges on(const std::string& display) { return {{"DISPLAY", display}}; }

}  // namespace

std::optional<VideoMode> currentVideoMode(const std::string& display) {
    // A line such as: "800x600"  38.25  800 832 912 1024  600 603 607 624 -hsync +vsync
    const ProcessOutcome run = runProgram({"xvidtune", "-show"}, on(display), 10);
    if (!run.exited || run.exitStatus != 0) {
        return std::nullopt;
    }
    std::istringstream line(run.out);
    std::string name;
    double clock = 0;
    int timings[8] = {};
    line >> name >> clock;
    for (int& value : timings) {
        line >> value;
    }
    // A failed stream stays failed, so this one check covers the name, the clock and the eight
    // timings.
    if (!line) {
        return std::nullopt;
    }
    // The timings are four horizontal values, then four vertical ones, and each group starts with
    // the visible size: 800 and 600 in the line above.
    return VideoMode{timings[0], timings[4]};
}

Rgb Screenshot::at(int column, int row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) {
        throw std::out_of_range("pixel outside the screenshot");
    }
    // Rows are stored top to bottom with three bytes a pixel: in an 800-wide shot, column 2 of row
    // 1 starts at (800 + 2) * 3 = 2406.
    const size_t offset = (static_cast<size_t>(row) * width + column) * 3;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
}

std::optional<Screenshot> takeScreenshot(const std::string& display, const std::string& folder) {
    // The name is fixed, so a new shot in the same folder overwrites the last one.
    const std::string path = folder + "/root.ppm";
    const ProcessOutcome run = runProgram({"import", "-window", "root", "-depth", "8", "ppm:" + path}, on(display), 20);
    if (!run.exited || run.exitStatus != 0) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Screenshot shot;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // shift each colour value by one byte.
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) {
        return std::nullopt;
    }
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.pixels.data()), static_cast<std::streamsize>(shot.pixels.size()));
    if (!in) {
        return std::nullopt;
    }
    return shot;
}

bool typeKey(const std::string& display, const std::string& key) {
    const ProcessOutcome run = runProgram({"xdotool", "key", key}, on(display), 10);
    return run.exited && run.exitStatus == 0;
}

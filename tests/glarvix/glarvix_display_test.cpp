// glarvix against a real X server whose modes can be switched (1024x768 at start, also
// 800x600 and 640x480); outcomes are read from the server itself.
#include "tests/glarvix/child_process.h"
#include "tests/glarvix/dummy_x_server.h"
#include "tests/glarvix/x_display_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kProgram = GLARVIX_BINARY;
const std::string kBanner = "Glarvix 1.0 - utility for switching video mode on Linux\n\n";
const VideoMode kStartMode{1024, 768};
const VideoMode kSwitchedMode{800, 600};

bool operator==(const VideoMode& a, const VideoMode& b) { return a.width == b.width && a.height == b.height; }

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& word : args) {
        text += "[" + word + "]";
    }
    return text;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Pattern coordinates (origin at the screen centre, y upward) to screenshot pixels.
Rgb patternPixel(const Screenshot& shot, double x, double y) {
    return shot.at(static_cast<int>(std::floor(shot.width / 2.0 + x)),
                   static_cast<int>(std::floor(shot.height / 2.0 - y)));
}

bool isBlack(const Rgb& c) { return c.r <= 10 && c.g <= 10 && c.b <= 10; }
bool isBackground(const Rgb& c) { return c.r >= 176 && c.r <= 181 && c.g == c.r && c.b == c.r; }
bool isExactly(const Rgb& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }

std::string describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Counts separate runs of black pixels met from one pattern point to another in steps of a pixel.
int blackRuns(const Screenshot& shot, double x0, double y0, double x1, double y1) {
    const int steps = static_cast<int>(std::lround(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
    int runs = 0;
    bool inRun = false;
    for (int k = 0; k <= steps; ++k) {
        const double t = steps == 0 ? 0 : static_cast<double>(k) / steps;
        const bool black = isBlack(patternPixel(shot, x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
        runs += black && !inRun ? 1 : 0;
        inRun = black;
    }
    return runs;
}

// Pixels inside a pattern rectangle that satisfy a test.
template <typename Test>
int countPixels(const Screenshot& shot, double left, double bottom, double right, double top, Test test) {
    int count = 0;
    for (double y = bottom + 0.5; y < top; y += 1) {
        for (double x = left + 0.5; x < right; x += 1) {
            count += test(patternPixel(shot, x, y)) ? 1 : 0;
        }
    }
    return count;
}

class GlarvixOnDummyDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            server_ = std::make_unique<DummyXServer>(XORG_DUMMY_CONFIG);
        } catch (const std::exception& error) {
            startError_ = error.what();
        }
    }

    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server_) << startError_;
        // Every run must leave the screen in its starting mode for the next.
        const auto mode = currentVideoMode(display());
        ASSERT_TRUE(mode && *mode == kStartMode);
    }

    static const std::string& display() { return server_->display(); }

    static std::vector<std::string> command(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args) {
        EnvironmentChanges env{{"DISPLAY", display()}};
#ifdef GLARVIX_SANITIZED
        // The GL driver that libGL loads keeps its memory to the end and is unloaded before the
        // leak check, which then blames it on no module; address errors are still caught.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
        return std::make_unique<ChildProcess>(command(args), env);
    }

    static ProcessOutcome run(const std::vector<std::string>& args, double timeoutSeconds = 15) {
        return start(args)->waitForEnd(timeoutSeconds);
    }

    // Waits while the program runs until the screen shows the mode.
    static bool waitForMode(ChildProcess& child, const VideoMode& mode, double timeoutSeconds = 5) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (std::chrono::steady_clock::now() < deadline && !child.hasEnded()) {
            const auto now = currentVideoMode(display());
            if (now && *now == mode) {
                return true;
            }
            pause(0.02);
        }
        return false;
    }

    // A screenshot once the pattern's first frame is on the screen (the red box is drawn).
    static std::optional<Screenshot> patternShot(ChildProcess& child, const std::string& folder) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() < deadline && !child.hasEnded()) {
            auto shot = takeScreenshot(display(), folder);
            if (shot && isExactly(patternPixel(*shot, -112.5, 216.5), 255, 0, 0)) {
                return shot;
            }
            pause(0.05);
        }
        return std::nullopt;
    }

    static std::unique_ptr<DummyXServer> server_;
    static std::string startError_;
};

std::unique_ptr<DummyXServer> GlarvixOnDummyDisplay::server_;
std::string GlarvixOnDummyDisplay::startError_;

struct QuickRun {
    std::vector<std::string> args;
    int status;
};

// Queries, and switches that are refused, end at once and leave the screen as it was.
TEST_F(GlarvixOnDummyDisplay, QueriesAndRefusedSwitchesAnswerByAvailability) {
    const std::vector<QuickRun> cases = {
        {{"-q", "800", "600", "24"}, 0},
        {{"-q", "640", "480", "16"}, 0},
        {{"-Q", "1024", "768", "32"}, 0},
        {{"-query", "800x", "600x", "24x"}, 0},
        {{"-q", "1280", "1024", "24"}, 1},
        {{"-q", "1024", "600", "24"}, 1},
        {{"-q", "640", "480", "16", "-i", "-t", "5"}, 0},
        // Only an exact "-s" first switches; these are queries.
        {{"-S", "800", "600", "32"}, 0},
        {{"-switch", "800", "600", "32"}, 0},
        {{"-t", "2", "-s", "800", "600", "32"}, 0},
        {{"-switch", "1280", "1024", "32"}, 1},
        // No mode given at all: the empty mode is not available.
        {{"-i", "-i", "-i", "-i"}, 1},
        // GLUT takes all of these words for itself, leaving no first argument.
        {{"-iconic", "-iconic", "-iconic", "-iconic"}, 1},
        {{"-s", "1280", "1024", "24"}, 1},
        {{"-s", "1024", "600", "24", "-t", "5"}, 1},
        {{"-s", "0", "0", "0"}, 1},
    };
    for (const QuickRun& line : cases) {
        SCOPED_TRACE(joined(line.args));
        const ProcessOutcome outcome = run(line.args);
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exitStatus, line.status);
        EXPECT_EQ(outcome.out, kBanner);
        EXPECT_LT(outcome.seconds, 2.0);
        const auto mode = currentVideoMode(display());
        ASSERT_TRUE(mode && *mode == kStartMode);
    }
}

// A sanitized glarvix takes longer to tear its window down after the hold.
#ifdef GLARVIX_SANITIZED
constexpr double kTeardownSlack = 1.5;
#else
constexpr double kTeardownSlack = 0.0;
#endif

// The hold is timed from the moment the server shows the switched mode to the end of the
// run, so that a slow start (as under a sanitizer) does not count.
TEST_F(GlarvixOnDummyDisplay, SwitchHoldsThreeSecondsByDefaultIgnoringKeysThenReturns) {
    auto child = start({"-s", "800", "600", "24"});
    ASSERT_TRUE(waitForMode(*child, kSwitchedMode));
    const double switchedAt = child->secondsSinceStart();
    // Without -i no key ends the hold, not even the digit 0 that starts out chosen.
    EXPECT_TRUE(typeKey(display(), "0"));
    EXPECT_TRUE(typeKey(display(), "q"));
    const ProcessOutcome outcome = child->waitForEnd(15);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, kBanner);
    EXPECT_GE(outcome.seconds - switchedAt, 2.8);
    EXPECT_LT(outcome.seconds - switchedAt, 4.5 + kTeardownSlack);
    const auto mode = currentVideoMode(display());
    ASSERT_TRUE(mode && *mode == kStartMode);
}

TEST_F(GlarvixOnDummyDisplay, HoldTimeFollowsTheOption) {
    struct Timed {
        std::vector<std::string> args;
        double seconds;
    };
    std::vector<Timed> held = {
        {{"-s", "800", "600", "24", "-t", "1.5"}, 1.5},
        {{"-s", "800", "600", "24", "-t", "9", "-t", "1.5"}, 1.5},
    };
    double slowestHeldRun = 0;
    for (const Timed& line : held) {
        SCOPED_TRACE(joined(line.args));
        auto child = start(line.args);
        ASSERT_TRUE(waitForMode(*child, kSwitchedMode));
        const double switchedAt = child->secondsSinceStart();
        const ProcessOutcome outcome = child->waitForEnd(15);
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_GE(outcome.seconds - switchedAt, line.seconds - 0.2);
        EXPECT_LT(outcome.seconds - switchedAt, line.seconds + 1.2 + kTeardownSlack);
        slowestHeldRun = std::max(slowestHeldRun, outcome.seconds);
        const auto mode = currentVideoMode(display());
        ASSERT_TRUE(mode && *mode == kStartMode);
    }

    // No hold at all: each run is over a second quicker than one that holds 1.5 s.
    const std::vector<std::vector<std::string>> unheld = {
        {"-s", "800", "600", "24", "-t", "0.0005"},
        {"-s", "800", "600", "24", "-t", "-1"},
        {"-s", "800", "600", "24", "-t", "-1e300"},
        {"-s", "800", "600", "24", "-t", "nan"},
        // -i here is the hold time, not the interactive option.
        {"-s", "800", "600", "24", "-t", "-i"},
    };
    for (const auto& args : unheld) {
        SCOPED_TRACE(joined(args));
        const ProcessOutcome outcome = run(args, 15);
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, kBanner);
        EXPECT_LT(outcome.seconds, slowestHeldRun - 1.0);
        const auto mode = currentVideoMode(display());
        ASSERT_TRUE(mode && *mode == kStartMode);
    }
}

TEST_F(GlarvixOnDummyDisplay, LastModeGivenIsTheOneSwitchedTo) {
    auto child = start({"-s", "1280", "1024", "24", "-q", "640", "480", "16", "-t", "1"});
    EXPECT_TRUE(waitForMode(*child, VideoMode{640, 480}));
    const ProcessOutcome outcome = child->waitForEnd(8);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_GE(outcome.seconds, 1.0);
    const auto mode = currentVideoMode(display());
    ASSERT_TRUE(mode && *mode == kStartMode);
}

TEST_F(GlarvixOnDummyDisplay, TestPatternIsDrawnAtItsPlaces) {
    auto child = start({"-s", "800", "600", "16", "-t", "4"});
    ASSERT_TRUE(waitForMode(*child, kSwitchedMode));
    const auto shot = patternShot(*child, server_->folder());
    ASSERT_TRUE(shot) << "no frame of the pattern was seen";

    // Grey background outside and inside the frame outlines.
    for (const auto& [x, y] : {std::pair{-450.5, 0.5}, {-350.5, 0.5}, {0.5, 270.5}, {300.5, -250.5}}) {
        EXPECT_TRUE(isBackground(patternPixel(*shot, x, y)))
            << x << "," << y << " " << describe(patternPixel(*shot, x, y));
    }

    // Eight boxes of 32 by 24 pixels centred on y 216, left to right.
    const int boxColours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 0},
                                  {0, 255, 255}, {255, 0, 255}, {0, 0, 0},   {255, 255, 255}};
    for (int k = 0; k < 8; ++k) {
        for (const auto& [dx, dy] : {std::pair{0.5, 0.5}, {-14.5, -10.5}, {14.5, 10.5}}) {
            const Rgb c = patternPixel(*shot, -112 + 32 * k + dx, 216 + dy);
            EXPECT_TRUE(isExactly(c, boxColours[k][0], boxColours[k][1], boxColours[k][2]))
                << "box " << k << " " << describe(c);
        }
    }
    EXPECT_TRUE(isBackground(patternPixel(*shot, -131.5, 216.5)));
    EXPECT_TRUE(isBackground(patternPixel(*shot, 131.5, 216.5)));
    EXPECT_TRUE(isBackground(patternPixel(*shot, 0.5, 231.5)));
    EXPECT_TRUE(isBackground(patternPixel(*shot, 0.5, 201.5)));

    // Four ramps 640 wide and 80 high, full colour at the left, black at the right.
    struct Ramp {
        double centreY;
        bool r, g, b;
    };
    for (const Ramp& ramp : {Ramp{140, true, false, false}, Ramp{48, false, true, false}, Ramp{-44, false, false, true},
                             Ramp{-136, true, true, true}}) {
        SCOPED_TRACE("ramp at y " + std::to_string(ramp.centreY));
        const Rgb left = patternPixel(*shot, -310.5, ramp.centreY + 0.5);
        const Rgb middle = patternPixel(*shot, 0.5, ramp.centreY + 0.5);
        const Rgb right = patternPixel(*shot, 310.5, ramp.centreY + 0.5);
        const bool lit[3] = {ramp.r, ramp.g, ramp.b};
        // Lit channels: near full at the left, half in the middle, near none at the right.
        const int leftValues[3] = {left.r, left.g, left.b};
        const int middleValues[3] = {middle.r, middle.g, middle.b};
        const int rightValues[3] = {right.r, right.g, right.b};
        for (int channel = 0; channel < 3; ++channel) {
            if (lit[channel]) {
                EXPECT_GE(leftValues[channel], 240) << describe(left);
                EXPECT_NEAR(middleValues[channel], 127, 12) << describe(middle);
                EXPECT_LE(rightValues[channel], 10) << describe(right);
            } else {
                EXPECT_EQ(leftValues[channel], 0) << describe(left);
                EXPECT_EQ(middleValues[channel], 0) << describe(middle);
                EXPECT_EQ(rightValues[channel], 0) << describe(right);
            }
        }
        // Constant down every column.
        const Rgb high = patternPixel(*shot, -100.5, ramp.centreY + 38.5);
        const Rgb low = patternPixel(*shot, -100.5, ramp.centreY - 38.5);
        EXPECT_TRUE(isExactly(high, low.r, low.g, low.b)) << describe(high) << describe(low);
        // Background just outside, the black outline on the edges over the fill.
        EXPECT_TRUE(isBackground(patternPixel(*shot, -323.5, ramp.centreY + 0.5)));
        EXPECT_TRUE(isBackground(patternPixel(*shot, 0.5, ramp.centreY + 42.5)));
        EXPECT_EQ(blackRuns(*shot, -324.5, ramp.centreY + 0.5, -315.5, ramp.centreY + 0.5), 1);
        EXPECT_EQ(blackRuns(*shot, -100.5, ramp.centreY + 44.5, -100.5, ramp.centreY + 35.5), 1);
        EXPECT_EQ(blackRuns(*shot, -100.5, ramp.centreY - 44.5, -100.5, ramp.centreY - 35.5), 1);
    }

    // Four nested frame outlines 2.5 pixels apart, the outermost at the screen's edges.
    EXPECT_EQ(blackRuns(*shot, -403.5, 0.5, -388.5, 0.5), 4);
    EXPECT_EQ(blackRuns(*shot, 403.5, 0.5, 388.5, 0.5), 4);
    EXPECT_EQ(blackRuns(*shot, 0.5, 303.5, 0.5, 288.5), 4);
    EXPECT_EQ(blackRuns(*shot, 0.5, -303.5, 0.5, -288.5), 4);
    // The second and fourth outlines run through pixel centres: 397.5 and 392.5 from the middle.
    for (const double offset : {397.5, 392.5}) {
        EXPECT_TRUE(isBlack(patternPixel(*shot, -offset, 0.5))) << offset;
        EXPECT_TRUE(isBlack(patternPixel(*shot, offset, 0.5))) << offset;
        EXPECT_TRUE(isBlack(patternPixel(*shot, 0.5, offset - 100))) << offset;
        EXPECT_TRUE(isBlack(patternPixel(*shot, 0.5, 100 - offset))) << offset;
    }
    EXPECT_TRUE(isBackground(patternPixel(*shot, 0.5, 303.5)));
    EXPECT_TRUE(isBackground(patternPixel(*shot, -403.5, 0.5)));

    // The white caption centred above the boxes: 14 characters of 8 pixels.
    auto white = [](const Rgb& c) { return isExactly(c, 255, 255, 255); };
    EXPECT_GT(countPixels(*shot, -56, 236, 56, 256, white), 60);
    EXPECT_EQ(countPixels(*shot, -80, 236, -56, 256, white), 0);
    EXPECT_EQ(countPixels(*shot, 56, 236, 80, 256, white), 0);

    // Without -i there is no digit and no digit box.
    EXPECT_EQ(countPixels(*shot, -30, -250, 30, -206, [](const Rgb& c) { return !isBackground(c); }), 0);

    const ProcessOutcome outcome = child->waitForEnd(10);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0);
}

// Types the candidate digits one by one until the run ends; true when one of them ended it.
bool endWithOneOf(ChildProcess& child, const std::string& dpy, const std::set<char>& digits) {
    for (const char digit : digits) {
        if (!typeKey(dpy, std::string(1, digit))) return false;
        for (int k = 0; k < 100 && !child.hasEnded(); ++k) pause(0.02);
        if (child.hasEnded()) return true;
    }
    return child.hasEnded();
}

TEST_F(GlarvixOnDummyDisplay, InteractiveSwitchEndsOnlyOnTheShownDigit) {
    // The test can tell the digit only to within the seconds the start took. A start too slow to narrow
    // it to three candidates (a loaded machine) is ended with its candidates and tried again.
    for (int attempt = 0;; ++attempt) {
        const time_t started = time(nullptr);
        // In an interactive run the hold time plays no part.
        auto child = start({"-s", "800", "600", "24", "-i", "-t", "0.1"});
        ASSERT_TRUE(waitForMode(*child, kSwitchedMode));
        const auto shot = patternShot(*child, server_->folder());
        ASSERT_TRUE(shot) << "no frame of the pattern was seen";

        // A green digit starting at x -4 on a black box 53 by 40 centred on (0, -228).
        auto green = [](const Rgb& c) { return isExactly(c, 0, 255, 0); };
        EXPECT_GT(countPixels(*shot, -4, -231, 20, -205, green), 20);
        EXPECT_EQ(countPixels(*shot, -30, -250, -4, -206, green), 0);
        EXPECT_TRUE(isBlack(patternPixel(*shot, 20.5, -240.5)));
        EXPECT_TRUE(isBlack(patternPixel(*shot, -20.5, -212.5)));
        EXPECT_TRUE(isBackground(patternPixel(*shot, 30.5, -228.5)));
        EXPECT_TRUE(isBackground(patternPixel(*shot, 0.5, -252.5)));

        // Every frame draws the digit of the clock's second it is drawn in: the candidates are the seconds
        // from the start up to now.
        pause(0.3);
        std::set<char> shown;
        for (time_t t = started; t <= time(nullptr); ++t) {
            srand(static_cast<unsigned int>(t));
            shown.insert(static_cast<char>('0' + rand() % 10));
        }
        if (shown.size() > 3u && attempt < 4) {
            ASSERT_TRUE(endWithOneOf(*child, display(), shown)) << "no candidate digit ended the run";
            ASSERT_TRUE(child->waitForEnd(5).exited);
            continue;
        }
        ASSERT_LE(shown.size(), 3u) << "too slow a start to tell the digit, five times";
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (shown.count(digit) == 0) {
                ASSERT_TRUE(typeKey(display(), std::string(1, digit)));
            }
        }
        ASSERT_TRUE(typeKey(display(), "a"));
        ASSERT_TRUE(typeKey(display(), "space"));
        pause(0.5);
        ASSERT_FALSE(child->hasEnded()) << "ended on a key that is not the digit shown";
        const auto held = currentVideoMode(display());
        ASSERT_TRUE(held && *held == kSwitchedMode);

        endWithOneOf(*child, display(), shown);
        const ProcessOutcome outcome = child->waitForEnd(1);
        EXPECT_FALSE(outcome.timedOut) << "the digit shown did not end the run";
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, kBanner);
        const auto mode = currentVideoMode(display());
        ASSERT_TRUE(mode && *mode == kStartMode);
        return;
    }
}

}  // namespace

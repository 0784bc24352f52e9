/*
 * Parses the command line of a console tool that queries or switches a video mode through GLUT,
 * and holds the static state shared with the callbacks. main reads all words with ReadArguments
 * before glutInit, then hands the mode to ChangeMode when the first word left is -s, and to
 * IsModeSupported otherwise. HoldTime and Interactive travel through static fields, the mode
 * itself through reference parameters. The exit status comes from ReturnCode, which those two
 * calls set.
 */
#include "glarvix/VideoModeSwitchingUsingGLUT.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

int VideoModeSwitchingUsingGLUT::Xres = 0;
int VideoModeSwitchingUsingGLUT::Yres = 0;
int VideoModeSwitchingUsingGLUT::ColorDepth = 0;
int VideoModeSwitchingUsingGLUT::HoldTime = 3000;
bool VideoModeSwitchingUsingGLUT::Interactive = false;
int VideoModeSwitchingUsingGLUT::RandomNumber = 0;
int VideoModeSwitchingUsingGLUT::ReturnCode = 1;

namespace {

// Seconds as typed to whole milliseconds, truncated; values beyond the int range
// are held at its ends and a word that is no number ("nan") gives 0.
int secondsToMilliseconds(const char* word) {
    // The range checks stand before the cast because converting a double outside the int range is
    // undefined. "2.5" gives 2500; "0.0015" gives 1.5, cut to 1.
    const double ms = std::trunc(atof(word) * 1000);
    // NaN compares false with both limits below, so it has to be caught first.
    if (std::isnan(ms)) {
        return 0;
    }
    if (ms >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (ms <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(ms);
}

}  // namespace

bool VideoModeSwitchingUsingGLUT::ReadModeParams(int argc, char* argv[], int argN, int& xres, int& yres,
                                                 int& colorDepth) {
    int* const values[] = {&xres, &yres, &colorDepth};
    for (int k = 0; k < 3; ++k) {
        const int index = argN + k;
        // A word must begin with a digit, so "-5" and an empty word are refused, while atoi reads
        // "32x" as 32. Values are stored one by one: a failure at the third word leaves the first
        // two already changed.
        if (index >= argc || !isdigit(static_cast<unsigned char>(argv[index][0]))) {
            return false;
        }
        *values[k] = atoi(argv[index]);
    }
    return true;
}

bool VideoModeSwitchingUsingGLUT::ReadArguments(int argc, char* argv[], int& xres, int& yres, int& colorDepth,
                                                std::string& errMessage) {
    int i = 1;
    // Each case moves i past its own words: "-t 2.5 -s 800 600 32" takes i from 1 to 3 to 7, which
    // equals argc. A repeated option overwrites the earlier value.
    while (i < argc) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == '\0') {
            errMessage = "Wrong Option";
            return false;
        }
        // Just the character after the dash counts, in either case, so "-Query" is read as -q.
        char option = word[1];
        if (isupper(static_cast<unsigned char>(option))) {
            option = static_cast<char>(tolower(static_cast<unsigned char>(option)));
        }
        switch (option) {
            case 'q':
            case 's':
                if (!ReadModeParams(argc, argv, i + 1, xres, yres, colorDepth)) {
                    errMessage = std::string("Wrong values given for option -") + option;
                    return false;
                }
                i += 4;
                break;
            case 'i':
                Interactive = true;
                i += 1;
                break;
            case 't':
                if (i + 1 >= argc) {
                    errMessage = "Wrong values given for option -t";
                    return false;
                }
                HoldTime = secondsToMilliseconds(argv[i + 1]);
                i += 2;
                break;
            default:
                errMessage = std::string("Unknown Option -") + option;
                return false;
        }
    }
    return true;
}

void displayOptionMsg(const char* opt, const char* text) { printf("  %s    %s\n", opt, text); }

void displayUsage(const char* AppName) {
    printf("Usage:\n\t%s OPTIONS \n", AppName);
    printf("OPTIONS\n");
    displayOptionMsg("-i",
                     "Interactive. When the mode is switched, the user has to press any key to get "
                     "back to the original mode. By default, if this option is not specified, it "
                     "switches back to the original mode after elapse of the time specified by -t "
                     "option");
    displayOptionMsg("-q xres yres colordepth", "Queries if the specified mode is supported");
    displayOptionMsg("-s xres yres colordepth", "Switches to the specified mode if it is supported");
    displayOptionMsg("-t <time duration in sec>",
                     "Switches the mode and waits for this duration before switching back (this "
                     "can be a fractional value)");
    displayOptionMsg("?", "Prints this help message");
    printf("\nThis utility returns 0 upon succes, a non-zero value on failure.\n\n");
}

int main(int argc, char* argv[]) {
    printf("Glarvix 1.0 - utility for switching video mode on Linux\n\n");
    // The shortest full query, "-q 800 600 32", makes argc 5, so anything shorter, "--help"
    // included, gets the usage text and status 1.
    if (argc <= 4) {
        displayUsage(argv[0]);
        return 1;
    }

    // A command line of options alone (-i -i -i -i) queries this empty mode.
    int xres = 0;
    int yres = 0;
    int colordepth = 0;
    std::string errMessage;
    if (!VideoModeSwitchingUsingGLUT::ReadArguments(argc, argv, xres, yres, colordepth, errMessage)) {
        printf("%s: %s\n", argv[0], errMessage.c_str());
        printf("Try %s --help for mode information\n\n", argv[0]);
        return 1;
    }

    // GLUT needs the display only from here on; it also takes its own options out of argv,
    // possibly all of them.
    glutInit(&argc, argv);
    // argc is tested first because argv[1] may no longer hold a word.
    if (argc > 1 && strcmp(argv[1], "-s") == 0) {
        VideoModeSwitchingUsingGLUT::ChangeMode(xres, yres, colordepth);
    } else {
        VideoModeSwitchingUsingGLUT::IsModeSupported(xres, yres, colordepth);
    }
    // Reached after a query or a refused mode; the timer and key callbacks of an entered mode end
    // the process in Exit().
    return VideoModeSwitchingUsingGLUT::ReturnCode;
}

// The whole of glarvix: static state plus the GLUT callbacks that query,
// switch, draw the test pattern and switch back. Never instantiated.
#pragma once

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// The GLUT callbacks used here take no user pointer, so what they need passes through the static
// fields. ReadArguments sets HoldTime and Interactive, ChangeMode stores the mode, and RenderScene
// and processNormalKeys read them later. glutInit has to run between ReadArguments and the first
// call that touches GLUT.
class VideoModeSwitchingUsingGLUT {
    static int Xres;
    static int Yres;
    static int ColorDepth;
    static int HoldTime;  // milliseconds
    static bool Interactive;
    // Digit 0 to 9 that ends an interactive run; each interactive frame sets it anew.
    static int RandomNumber;

public:
    // Process exit status: 1 until IsModeSupported() finds the mode possible, then 0, and 1 again
    // if a later check fails.
    static int ReturnCode;

    VideoModeSwitchingUsingGLUT() = delete;

    static bool ReadArguments(int argc, char* argv[], int& xres, int& yres, int& colorDepth, std::string& errMessage);
    static bool ReadModeParams(int argc, char* argv[], int argN, int& xres, int& yres, int& colorDepth);

    // Asks for the mode at 60 Hz, as in "800x600:32@60", whereas ChangeMode names no rate. Three
    // ints of at most 11 characters, five fixed characters and the terminator need 39 of the 50
    // bytes.
    static bool IsModeSupported(int xres, int yres, int colorDepth) {
        char query[50];
        sprintf(query, "%dx%d:%d@60", xres, yres, colorDepth);
        glutGameModeString(query);
        return IsModeSupported();
    }

    // Judges the mode last given to glutGameModeString, so that call must come first.
    static bool IsModeSupported() {
        if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
            ReturnCode = 0;
            return true;
        }
        ReturnCode = 1;
        return false;
    }

    // Leaves game mode before ending the process, which puts the desktop's mode back. exit() does
    // not return to the main loop, so on this path ChangeMode never gets to its own return.
    [[noreturn]] static void Exit() {
        glutLeaveGameMode();
        glutLeaveMainLoop();
        exit(ReturnCode);
    }

    // Returns false without opening a window when the mode is refused. Otherwise it enters the
    // mode and stays in glutMainLoop while the callbacks do the work.
    static bool ChangeMode(int xres, int yres, int colordepth) {
        Xres = xres;
        Yres = yres;
        ColorDepth = colordepth;
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);

        // No refresh rate: the display picks its own for the mode.
        char mode[100];
        sprintf(mode, "%dx%d:%d@", xres, yres, ColorDepth);
        glutGameModeString(mode);
        if (!IsModeSupported()) {
            ReturnCode = 1;
            return false;
        }

        // Game mode creates its own window and makes it current. The reshape, keyboard and display
        // callbacks attach to the current window, and SetupRC needs its GL context, so all of them
        // follow this call.
        glutEnterGameMode();
        glutReshapeFunc(ChangeSize);
        // One way back is registered: the key handler or the timer. An interactive run therefore
        // ignores HoldTime.
        if (Interactive) {
            glutKeyboardFunc(processNormalKeys);
        } else {
            // The timer takes an unsigned delay: a negative hold means no hold.
            glutTimerFunc(HoldTime < 0 ? 0u : static_cast<unsigned int>(HoldTime), timerShape, 0);
        }
        glutDisplayFunc(RenderScene);
        SetupRC();
        glutMainLoop();
        return true;
    }

    static void processNormalKeys(unsigned char key, int, int) {
        // With RandomNumber 7 only the key '7' leaves; other keys are ignored.
        if (key == '0' + RandomNumber) {
            Exit();
        }
    }

    // Origin at the window centre, y upward, one unit per pixel.
    static void ChangeSize(int w, int h) {
        // A height of 0 would make bottom and top equal in gluOrtho2D, which OpenGL rejects.
        if (h == 0) {
            h = 1;
        }
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        // gluOrtho2D multiplies the current matrix, so without this reset each resize would build
        // on the last one.
        glLoadIdentity();
        // A window of 800 by 600 spans -400 to 400 and -300 to 300; dividing by 2.0 keeps the half
        // for odd sizes.
        gluOrtho2D(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static void timerShape(int) { Exit(); }

    static void DrawRect(double x, double y, double width, double height, double R, double G, double B, bool Filled) {
        // x and y are the centre. The corners follow the perimeter, so the same four vertices
        // serve as a filled quad and as a closed outline.
        glBegin(Filled ? GL_QUADS : GL_LINE_LOOP);
        glColor3f(static_cast<GLfloat>(R), static_cast<GLfloat>(G), static_cast<GLfloat>(B));
        glVertex2d(x + width / 2, y + height / 2);
        glVertex2d(x + width / 2, y - height / 2);
        glVertex2d(x - width / 2, y - height / 2);
        glVertex2d(x - width / 2, y + height / 2);
        glEnd();
    }

    static void DrawColorRect(double x, double y, double width, double height, double R, double G, double B) {
        DrawRect(x, y, width, height, R, G, B, true);
    }

    // Runs from (R, G, B) at the left edge to black at the right edge, outlined in black.
    static void DrawColorGradientRect(double x, double y, double width, double height, double R, double G, double B) {
        // The outline goes first because the depth test would reject it wherever the quad had
        // already been drawn.
        DrawRect(x, y, width, height, 0, 0, 0, false);
        const GLfloat r = static_cast<GLfloat>(R);
        const GLfloat g = static_cast<GLfloat>(G);
        const GLfloat b = static_cast<GLfloat>(B);
        glBegin(GL_QUADS);
        // Colour is set per vertex and OpenGL blends between them: halfway along a red bar it is
        // (0.5, 0, 0).
        glColor3f(0, 0, 0);
        glVertex2d(x + width / 2, y + height / 2);
        glColor3f(0, 0, 0);
        glVertex2d(x + width / 2, y - height / 2);
        glColor3f(r, g, b);
        glVertex2d(x - width / 2, y - height / 2);
        glColor3f(r, g, b);
        glVertex2d(x - width / 2, y + height / 2);
        glEnd();
    }

    // Called once before the main loop. The depth test at one depth for everything
    // keeps the first primitive drawn on each pixel, which the drawing order relies on.
    static void SetupRC() {
        glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_DITHER);
    }

    static void DrawText(double x, double y, char* string) {
        // The raster position takes on the current colour here, so callers set glColor3f before
        // drawing text. Each character then moves the position on by its own width.
        glRasterPos2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
        for (const char* c = string; *c != '\0'; ++c) {
            glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<int>(static_cast<signed char>(*c)));
        }
    }

    static void DrawBigDigit(double x, double y, char c) {
        glRasterPos2f(static_cast<GLfloat>(x), static_cast<GLfloat>(y));
        glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, c);
    }

    static void SetRandomNumber() {
        // The seed counts whole seconds, so frames drawn within the same second show the same
        // digit.
        srand(static_cast<unsigned int>(time(NULL)));
        RandomNumber = rand() % 10;
    }

    // One frame, laid out from the requested mode alone; the drawing order is part
    // of the picture (see SetupRC).
    static void RenderScene() {
        // The depth buffer is cleared too, or depths left by the previous frame would make the
        // test reject the new one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // Xres and Yres are divided as ints. For 1024 by 768 the margins are 102 and 51, w is 820,
        // h 102, pitch 117.3 and startY 180.
        const double HMargin = Xres / 10;
        const double VMargin = Yres / 15;
        const double w = Xres - 2 * HMargin;
        const double h = 2 * VMargin;
        const double spc = 0.3 * VMargin;
        const double pitch = spc + h;
        const double startY = (Yres / 2) - 2 * h;
        const int N = 8;
        const double rW = Xres / 25;
        const double rH = Yres / 25;
        const double xLeftBox = (-N * rW) / 2 + rW / 2;
        const double yNew = h / 2 + startY + 2 * spc + rH / 2;
        const int d = 5;

        // The grey ramp's 1.8 is clamped to white by OpenGL.
        const float grey = 1.8f;
        // At 1024 by 768 the four bars are centred at y 180, 62.7, -54.6 and -171.9.
        DrawColorGradientRect(0, startY, w, h, 1, 0, 0);
        DrawColorGradientRect(0, startY - pitch, w, h, 0, 1, 0);
        DrawColorGradientRect(0, startY - 2 * pitch, w, h, 0, 0, 1);
        DrawColorGradientRect(0, startY - 3 * pitch, w, h, grey, grey, grey);

        static const double boxColours[N][3] = {
            {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {0, 0, 0}, {1, 1, 1},
        };
        // With rW 40 the box centres run from -140 to 140, so the row is centred on x 0.
        for (int k = 0; k < N; ++k) {
            DrawColorRect(xLeftBox + k * rW, yNew, rW, rH, boxColours[k][0], boxColours[k][1], boxColours[k][2]);
        }
        DrawRect(0, yNew, N * rW, rH, 0, 0, 0, false);

        char buffer[100];
        sprintf(buffer, "%d x %d x %d", Xres, Yres, ColorDepth);
        glColor3f(1, 1, 1);
        // One unit is one pixel, so the pixel length centres the text: "1024 x 768 x 32" is 15
        // characters of 8, 120 in all, and starts at -60.
        const double textlen = glutBitmapLength(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(buffer));
        DrawText(-textlen / 2, yNew + rH, buffer);

        if (Interactive) {
            // The number is chosen before it is drawn, so the key handler expects the digit shown.
            // The digit precedes its black box, which would otherwise hide it under the depth
            // test.
            SetRandomNumber();
            glColor3f(0, 1, 0);
            DrawBigDigit(-4, ((-Yres) / 2) + 2 * VMargin - 10, static_cast<char>('0' + RandomNumber));
            DrawColorGradientRect(0, startY - 4 * pitch, w / 12, h / 2, 0, 0, 0);
        }

        // Four nested outlines, each 5 units smaller than the last, so 2.5 further in on every
        // side.
        for (int k = 0; k < 4; ++k) {
            DrawRect(0, 0, Xres - k * d, Yres - k * d, 0, 0, 0, false);
        }

        glutSwapBuffers();
        glutSetWindowTitle("Video Mode Test");
    }
};

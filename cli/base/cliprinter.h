// Console output of the shell: texts padded to a column width on one stream, flushed at once or,
// for a listing, at each line's end; the printer can be switched off.
#pragma once

#include <ostream>
#include <string>

// A transform that leaves the text as it is.
void defaultHelper(std::string& text);

class CLIPrinter {
public:
    // When what is printed reaches the stream's reader: at once (a prompt, a question, a line of
    // progress), or at the end of each line, where a listing made of many pieces per line would
    // cost a write of the descriptor for each piece. A printer of lines flushes what it holds of a
    // last unended line when it goes.
    enum class Flushing { EachPrint, LineEnds };

    // The stream is not owned and must outlive the printer.
    explicit CLIPrinter(std::ostream* out, Flushing flushing = Flushing::EachPrint);
    CLIPrinter(const CLIPrinter& other) = default;
    CLIPrinter& operator=(const CLIPrinter& other) = default;
    virtual ~CLIPrinter();

    // The text, then blanks up to width characters; no newline is added.
    void print(const std::string& text, unsigned width = 0);
    void print_ln(const std::string& text, unsigned width = 0);
    void operator()(const std::string& text);
    // Prints a text that is not empty; false for an empty one.
    bool print_if(const std::string& text, unsigned width = 0);
    // Pads the text with blanks to width; a longer text is never cut.
    static void bufferLine(std::string& text, int width);
    // Prints each element of a compound value behind the label, transformed, with the suffix.
    void attr_print(const std::string& value, const std::string& label, const std::string& suffix = "",
                    unsigned width = 0, void (*transform)(std::string&) = nullptr);

    void enable();
    void disable();
    bool isInvariant() const { return true; }

private:
    bool m_enabled;
    std::ostream* m_stream;
    Flushing m_flushing;
    bool m_lineOpen;  // a piece of a line was printed and not yet flushed
};

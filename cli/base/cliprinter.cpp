/*
 * Pads text and writes it to a borrowed stream through print(), which holds both the on/off test
 * and the flushing decision. In line mode m_lineOpen records that an unfinished line is waiting,
 * and the destructor flushes only in that case.
 */
#include "cli/base/cliprinter.h"

#include "common/compoundlist.h"

void defaultHelper(std::string&) {}

CLIPrinter::CLIPrinter(std::ostream* out, Flushing flushing)
    : m_enabled(true), m_stream(out), m_flushing(flushing), m_lineOpen(false) {}

CLIPrinter::~CLIPrinter() {
    if (m_lineOpen) m_stream->flush();
}

void CLIPrinter::print(const std::string& text, unsigned width) {
    if (!m_enabled) return;
    std::string padded = text;
    bufferLine(padded, static_cast<int>(width));
    *m_stream << padded;
    m_lineOpen = m_flushing == Flushing::LineEnds && (padded.empty() || padded.back() != '\n');
    if (!m_lineOpen) m_stream->flush();
}

void CLIPrinter::print_ln(const std::string& text, unsigned width) { print(text + "\n", width); }

void CLIPrinter::operator()(const std::string& text) { print(text, 0); }

bool CLIPrinter::print_if(const std::string& text, unsigned width) {
    // The result tells whether there was text, not whether it was written: a disabled printer
    // still gives true.
    if (text.empty()) return false;
    print(text, width);
    return true;
}

void CLIPrinter::bufferLine(std::string& text, int width) {
    // The subtraction is signed, so a text longer than the width gives a negative count instead of
    // a huge one.
    const long missing = static_cast<long>(width) - static_cast<long>(text.size());
    if (missing > 0) text.append(static_cast<std::string::size_type>(missing), ' ');
}

void CLIPrinter::attr_print(const std::string& value, const std::string& label, const std::string& suffix,
                            unsigned width, void (*transform)(std::string&)) {
    if (value.empty() || !m_enabled) return;
    if (transform == nullptr) transform = defaultHelper;
    // Each element is a copy because the transform edits it in place.
    for (std::string element : Common::split(value, COMPOUND_ATTRIBUTE_VALUE_DELIMITER)) {
        transform(element);
        print(label + element + suffix, width);
    }
}

void CLIPrinter::enable() { m_enabled = true; }

void CLIPrinter::disable() { m_enabled = false; }

#ifndef PGUIITEM_TERMINAL_H
#define PGUIITEM_TERMINAL_H

#include <QString>

class QTextCursor;

// How the text views of the plug-in print what a char signal brings, as a
// simple terminal would: characters overwrite the text at the cursor, a
// backspace moves the cursor one character left, a line feed starts a new
// line at the end of the text. It works on a cursor of any text document, so
// the plain text view and the rich text view print alike.
class PGuiItem_Terminal
{
public:
    // Replaces the escape texts a target may send instead of control
    // characters, in place: first every backslash-r-backslash-n, then every
    // remaining backslash-r, by one line feed. Real control characters stay.
    static void replaceEscapes(QString& text);

    // The text with every carriage return that a line feed follows left
    // out: the pair ends one line.
    static QString joinLineEnds(const QString& text);

    // Writes the text at the cursor by the terminal rule, as one edit of the
    // document; the cursor ends after the last character written. A
    // carriage return and line feed pair is one line feed; a lone carriage
    // return is a character like any other. A selection on the cursor is
    // dropped first, not overwritten.
    static void write(QTextCursor& cursor, const QString& text);
};

#endif // PGUIITEM_TERMINAL_H

#include "PGuiItem_Terminal.h"

#include <QTextCursor>

namespace {

constexpr char16_t backspace = 8;
constexpr char16_t lineFeed = 10;
constexpr char16_t carriageReturn = 13;

bool isPlain(QChar character)
{
    return character.unicode() != backspace && character.unicode() != lineFeed;
}

} // namespace

void PGuiItem_Terminal::replaceEscapes(QString& text)
{
    // Most values hold no backslash; they pass without a search per escape.
    if (!text.contains(QLatin1Char('\\')))
        return;
    text.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\r"), QLatin1String("\n"));
}

QString PGuiItem_Terminal::joinLineEnds(const QString& text)
{
    if (!text.contains(QLatin1Char(char(carriageReturn))))
        return text;
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return joined;
}

void PGuiItem_Terminal::write(QTextCursor& cursor, const QString& written)
{
    // A target's "\r\n" ends one line: taken as two characters, the
    // carriage return would make a line break of its own in the document and
    // every line would be followed by an empty one.
    const QString text = joinLineEnds(written);
    if (text.isEmpty())
        return;
    cursor.clearSelection();
    // One edit block: the document lays out and reports its change once,
    // and the cursor skips its per-move position bookkeeping meanwhile.
    cursor.beginEditBlock();
    const int size = text.size();
    int start = 0;
    while (start < size) {
        const char16_t first = text.at(start).unicode();
        if (first == backspace) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            ++start;
            continue;
        }
        if (cursor.atEnd()) {
            // At the end nothing is overwritten and a line feed adds its line
            // right where the cursor is: all up to the next backspace goes in
            // as one edit. A lone carriage return that a line feed still
            // follows ("\r\r\n" leaves one) would make one line break with it
            // in Qt where the rule makes two, so the text is cut after it.
            int end = start;
            while (end < size && text.at(end).unicode() != backspace) {
                ++end;
                if (text.at(end - 1).unicode() == carriageReturn && end < size
                    && text.at(end).unicode() == lineFeed)
                    break;
            }
            cursor.insertText(text.mid(start, end - start));
            start = end;
            continue;
        }
        if (first == lineFeed) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock();
            ++start;
            continue;
        }
        // A run of plain characters goes in as one edit. Each of them would
        // take the place of the character after the cursor, so the run
        // replaces as many characters as it holds (a surrogate pair counts
        // as one), or all up to the end when fewer are left.
        int end = start;
        int characters = 0;
        while (end < size && isPlain(text.at(end))) {
            if (!(text.at(end).isLowSurrogate() && end > start && text.at(end - 1).isHighSurrogate()))
                ++characters;
            ++end;
        }
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, characters);
        cursor.insertText(text.mid(start, end - start));
        start = end;
    }
    cursor.endEditBlock();
}

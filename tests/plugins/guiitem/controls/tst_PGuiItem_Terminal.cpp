// The terminal routine the text views print with, against random values,
// seeded: the routine puts runs of plain characters in as one edit, and must
// leave text and cursor exactly where the rule taken character by character
// leaves them. Values mix backspaces, line feeds, carriage returns, the
// escape texts, zero bytes, invalid and multi-byte UTF-8; a second pass of
// uniformly random bytes must print without breaking the cursor.
//
// TERMINAL_FUZZ_ROUNDS (default 2000) and TERMINAL_FUZZ_SEED change the run.
#include "PGuiItem_Terminal.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

namespace {

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// The rule one character (code point) at a time, as it is written down: a
// carriage return and line feed pair is one line feed, a backspace moves
// left, a line feed appends a line at the end, any other character deletes
// the one after the cursor and takes its place.
void writeByCharacter(QTextCursor& cursor, const QString& written)
{
    QString text = written;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.clearSelection();
    for (int i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == QChar(8)) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
        } else if (character == QChar(10)) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("\n"));
        } else {
            const int length = character.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            cursor.deleteChar();
            cursor.insertText(text.mid(i, length));
            i += length - 1;
        }
    }
}

// What the view makes of a value: text up to the first zero byte, escapes
// replaced.
QString textOf(const QByteArray& value)
{
    QString text = QString::fromUtf8(value.constData(), int(qstrnlen(value.constData(), uint(value.size()))));
    PGuiItem_Terminal::replaceEscapes(text);
    return text;
}

// Pieces a value is made of; invalid bytes (0xff, a lone continuation, a
// cut sequence) become replacement characters.
const QByteArray pieces[] = {"\b",     "\b\b\b", "\n",  "\r",         "\\r",     "\\n",     "\\r\\n",
                             {"\0", 1}, "a",      "b",   "xyz",        "0123456", "\xff",    "\x80",
                             "\xc3",   "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "\t"};

} // namespace

TEST(PGuiItem_Terminal, RunsPrintAsTheRuleCharacterByCharacter)
{
    const int rounds = environmentNumber("TERMINAL_FUZZ_ROUNDS", 2000);
    std::mt19937 random(quint32(environmentNumber("TERMINAL_FUZZ_SEED", 44)));
    auto below = [&](int n) { return int(random() % quint32(n)); };

    for (int round = 0; round < rounds; ++round) {
        QTextDocument printed;
        QTextDocument expected;
        QTextCursor printedCursor(&printed);
        QTextCursor expectedCursor(&expected);
        const int values = 1 + below(8);
        for (int v = 0; v < values; ++v) {
            QByteArray value;
            const int count = below(24);
            for (int p = 0; p < count; ++p)
                value += pieces[below(int(std::size(pieces)))];
            const QString text = textOf(value);
            PGuiItem_Terminal::write(printedCursor, text);
            writeByCharacter(expectedCursor, text);
            ASSERT_EQ(printed.toPlainText(), expected.toPlainText())
                << "round " << round << ", value " << v << ": " << value.toHex().toStdString();
            ASSERT_EQ(printedCursor.position(), expectedCursor.position())
                << "round " << round << ", value " << v << ": " << value.toHex().toStdString();
        }
    }
}

TEST(PGuiItem_Terminal, RandomBytesKeepTheCursorInTheText)
{
    const int rounds = environmentNumber("TERMINAL_FUZZ_ROUNDS", 2000);
    std::mt19937 random(quint32(environmentNumber("TERMINAL_FUZZ_SEED", 44)));
    QTextDocument document;
    QTextCursor cursor(&document);
    for (int round = 0; round < rounds; ++round) {
        QByteArray value(int(random() % 64), Qt::Uninitialized);
        for (char& byte : value)
            byte = char(random() % 256);
        const int before = document.characterCount();
        const QString text = textOf(value);
        PGuiItem_Terminal::write(cursor, text);
        ASSERT_FALSE(cursor.hasSelection());
        ASSERT_GE(cursor.position(), 0);
        ASSERT_LT(cursor.position(), document.characterCount());
        // Nothing is lost or made up beyond what overwriting takes.
        ASSERT_LE(document.characterCount(), before + text.size());
    }
}

TEST(PGuiItem_Terminal, ASelectionIsDroppedNotOverwritten)
{
    QTextDocument document(QStringLiteral("abcdef"));
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    PGuiItem_Terminal::write(cursor, QStringLiteral("X"));
    EXPECT_EQ(document.toPlainText(), "abcdXf");
    EXPECT_EQ(cursor.position(), 5);
}

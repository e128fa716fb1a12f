#pragma once

#include <QString>
#include <QStringList>

namespace quorvals {

// What a note's field holds once its markup is read: the one rule the whole tool uses for field
// text, from Anki packages and exports alike.
struct FieldContent {
    QString text;       // to draw: line breaks kept
    QString answer;     // to ask for: one line, blanks trimmed
    QStringList images; // the src of each <img>, in order, as written in the field
    QStringList sounds; // the file of each [sound:…], in order
};

// How brackets after a word are read. Anki makes ruby of 漢字[かんじ] only where a template
// passes the field through its furigana:, kanji: or kana: filter; anywhere else they are text.
enum class Ruby {
    AsText,
    Base,    // kanji: and furigana: — 漢字
    Reading, // kana: — かんじ
};

// A field written in HTML: tags dropped, <br> and block ends as line breaks in the text and as
// one space in the answer, entities decoded, [sound:…] dropped, ruby read as asked, blanks
// trimmed. Runs of blanks in the markup are one space, as a browser shows them.
// It takes time in proportion to the field's length, however long.
FieldContent fieldContentOfHtml(const QString& html, Ruby ruby = Ruby::AsText);
// A field of plain text: only [sound:…] and ruby, as asked, are read.
FieldContent fieldContentOfText(const QString& text, Ruby ruby = Ruby::AsText);

} // namespace quorvals

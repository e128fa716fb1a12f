#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace quorvals {

// Which columns hold the text to draw and its answer, counting from 1.
struct Columns {
    int text = 1;
    int answer = 2;
};

struct WordEntry {
    int line = 0;
    QString text;
    QString answer;
    std::string problem; // why the line gives no picture, or empty
};

using WordList = std::vector<WordEntry>; // in the order of the file

// Lines "text<TAB>answer"; "#" starts a comment, and the header lines "#separator:…" and
// "#html:true" of a plain-text note export are followed. A field that starts with a double
// quote runs to the next lone one ("" stands for a quote) and may span lines.
WordList readTextList(const QByteArray& bytes, Columns columns);

// A KDE vocabulary file: each entry's translations are its columns, in the order of the file's
// languages. Throws std::runtime_error "line N: <reason>" when the XML is broken.
WordList readKvtml(const QByteArray& bytes, Columns columns);

// Picks the reader: a .kvtml name, or XML content, reads as a vocabulary file. A file with a
// UTF-16 byte order mark is read as UTF-16, any other as UTF-8.
WordList readWordList(const QString& name, const QByteArray& file, Columns columns);

} // namespace quorvals

#pragma once

#include <functional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvals {

// One column of a list: by its number, counting from 1, or by its name (a "#columns:" label of
// a note export; in a vocabulary file a language's name or locale, or "comment").
struct Column {
    Column(int number = 0) : number(number) {}
    Column(QString name) : name(std::move(name)) {}
    int number = 0; // 0 when named
    QString name;
};

// Which columns hold the text to draw and its answer. Unless given, each kind of file has its
// own: the first two columns that hold fields.
struct Columns {
    Columns() = default;
    Columns(Column text, Column answer)
        : text(std::move(text)), answer(std::move(answer)), given(true) {}
    Column text = 1;
    Column answer = 2;
    bool given = false;
    // Mnemosyne's text export: every field is HTML, and an answer of several lines is a
    // vocabulary card's pronunciation, meaning and notes run together, which no one types.
    bool mnemosyneText = false;
    // Whether a spreadsheet's first row names the columns: told by its cells unless given.
    enum class Header { Guess, Yes, No } header = Header::Guess;
};

struct WordEntry {
    int line = 0;
    QString text;
    QString answer;
    std::string problem; // why the line gives no picture, or empty
    QStringList images;  // the images the text's field shows, as named in it
    // The images are files beside the list (a vocabulary file's <image>), not in --media.
    bool imagesBesideList = false;
};

using WordList = std::vector<WordEntry>; // in the order of the file
// Takes the entries one by one, in the order of the file, so that a list of millions is never
// held whole.
using WordSink = std::function<void(WordEntry&&)>;

// Lines "text<TAB>answer"; "#" starts a comment. The headers of Anki's note export are followed:
// "#separator:", "#html:", "#columns:" and the "#guid", "#notetype", "#deck" and "#tags column:N"
// that mark columns holding no field. A field that starts with a double quote runs to the next
// lone one ("" stands for a quote) and may span lines. Throws std::runtime_error when a chosen
// column cannot be found, or when no line holds an entry.
WordList readTextList(const QByteArray& bytes, const Columns& columns);
void readTextList(const QByteArray& bytes, const Columns& columns, const WordSink& each);

// The number of the line, counting from 1, that holds the first byte that is not UTF-8, or 0.
int firstLineNotUtf8(const QByteArray& bytes);

// Picks the reader: a .kvtml name, or XML content, reads as a vocabulary file. A file with a
// UTF-16 byte order mark is read as UTF-16, any other as UTF-8. `choice` is set to a default the
// reader chose that the user should be told of, or left empty.
WordList readWordList(const QString& name, const QByteArray& file, const Columns& columns,
                      std::string* choice = nullptr);
void readWordList(const QString& name, const QByteArray& file, const Columns& columns,
                  std::string* choice, const WordSink& each);

} // namespace quorvals

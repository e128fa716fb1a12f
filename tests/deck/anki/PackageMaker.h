#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvals::test {

// Writes Anki packages from the layout Anki documents for each of its forms, so that tests
// hold the package's content in view rather than as opaque files.
class PackageMaker {
public:
    enum class Form { Anki2, Anki21, Anki21b };

    struct Template {
        QString name, question, answer;
    };

    long long addDeck(const QString& name); // levels joined by "::"
    // Basic, Basic (and reversed card), Cloze as Anki makes them; or one of one's own.
    int basic();
    int basicAndReversed();
    int cloze();
    int addNoteType(const QString& name, bool cloze, const QStringList& fields,
                    const std::vector<Template>& templates);
    // A card for each template, or each deletion of a cloze note.
    void addNote(int noteType, long long deck, const QStringList& fields);
    void addMedia(const QString& name, const QByteArray& bytes);

    // The whole package as Anki writes it, placeholder collection and all.
    void write(const std::string& path, Form form) const;
    // Only the collection's database, uncompressed, in the form's schema.
    static void writeDatabase(const PackageMaker& maker, const std::string& path, bool newer);

private:
    struct NoteType {
        long long id;
        QString name;
        bool cloze;
        QStringList fields;
        std::vector<Template> templates;
    };
    struct Note {
        int noteType;
        long long deck;
        QStringList fields;
    };
    std::vector<std::pair<long long, QString>> FDecks = {{1, QStringLiteral("Default")}};
    std::vector<NoteType> FNoteTypes;
    std::vector<Note> FNotes;
    std::vector<std::pair<QString, QByteArray>> FMedia;
};

// A zip archive of the given entries, stored or deflated.
void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, QByteArray>>& entries);
QByteArray zstdCompressed(const QByteArray& bytes);
// A protocol buffer field: a varint, or length-delimited bytes.
QByteArray protoVarint(int number, unsigned long long value);
QByteArray protoBytes(int number, const QByteArray& bytes);

} // namespace quorvals::test

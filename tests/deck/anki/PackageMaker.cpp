/*
 * Builds Anki package files for tests. Note types, decks, notes and media are recorded in memory
 * in the order they are added, and nothing touches disk until write. write calls writeDatabase,
 * once per collection, to build an SQLite file in the old schema (11, with note types and decks as
 * JSON in the col row) or the new one (18, with protobuf blobs in their own tables). It then zips
 * that file with the media. For the two newer forms it also zips a placeholder collection, and in
 * the Anki21b form it zstd-compresses the collection, the media map and each media file.
 */
#include "PackageMaker.h"

#include <map>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

namespace quorvals::test {
namespace {

// The tables of the older schema (11), which the newer one (18) keeps.
const char* const kOlderTables = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,
  time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
)";

// The tables schema 18 adds; names compare by Anki's own collation.
const char* const kNewerTables = R"(
CREATE TABLE notetypes (id integer not null primary key, name text not null collate unicase,
  mtime_secs integer not null, usn integer not null, config blob not null);
CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);
CREATE TABLE fields (ntid integer not null, ord integer not null, name text not null collate unicase,
  config blob not null, primary key (ntid, ord)) without rowid;
CREATE TABLE templates (ntid integer not null, ord integer not null, name text not null collate unicase,
  mtime_secs integer not null, usn integer not null, config blob not null,
  primary key (ntid, ord)) without rowid;
CREATE TABLE decks (id integer primary key not null, name text not null collate unicase,
  mtime_secs integer not null, usn integer not null, common blob not null, kind blob not null);
CREATE UNIQUE INDEX idx_decks_name ON decks (name);
CREATE TABLE tags (tag text not null primary key collate unicase, usn integer not null,
  collapsed boolean not null, config blob null) without rowid;
)";

// Owns one SQLite connection for the life of the object and closes it on destruction. Every
// failure throws std::runtime_error carrying SQLite's message.
class Writer {
public:
    // Deleting the file first means a path that is used twice, as write does, always starts from
    // an empty database.
    explicit Writer(const std::string& path) {
        ::unlink(path.c_str());
        if (sqlite3_open(path.c_str(), &FDb) != SQLITE_OK)
            throw std::runtime_error("cannot make " + path);
        // Registers the "unicase" collation that kNewerTables names. Without it, creating those
        // tables and their unique name indexes fails. Names are compared case-insensitively as
        // QStrings, so "Basic" and "basic" clash in idx_notetypes_name.
        sqlite3_create_collation(FDb, "unicase", SQLITE_UTF8, nullptr,
                                 [](void*, int a, const void* x, int b, const void* y) {
                                     return QString::fromUtf8(static_cast<const char*>(x), a)
                                         .compare(QString::fromUtf8(static_cast<const char*>(y), b),
                                                  Qt::CaseInsensitive);
                                 });
    }
    ~Writer() { sqlite3_close(FDb); }
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, &error) != SQLITE_OK)
            throw std::runtime_error(error);
    }
    // Binds each value: a QString as text, a QByteArray as a blob, a number as an integer.
    template <typename... Values> void insert(const char* sql, const Values&... values) {
        // Prepares the statement, binds the values, steps it once and expects SQLITE_DONE, so it
        // only suits statements that return no rows.
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(FDb));
        int index = 0;
        (bind(statement, ++index, values), ...);
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(FDb));
        sqlite3_finalize(statement);
    }

private:
    static void bind(sqlite3_stmt* s, int i, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is
        // destroyed when bind returns.
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt* s, int i, const QByteArray& blob) {
        sqlite3_bind_blob(s, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt* s, int i, long long value) { sqlite3_bind_int64(s, i, value); }
    // An int widens to the same 64-bit binding as a long long, so ords and schema versions need no
    // casts at the call sites.
    static void bind(sqlite3_stmt* s, int i, int value) { sqlite3_bind_int64(s, i, value); }
    sqlite3* FDb = nullptr;
};

// Reads the whole file in 64 KiB chunks until fread returns 0.
QByteArray fileBytes(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    QByteArray bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(got));
    std::fclose(file);
    return bytes;
}

// Writes a base-128 varint, low seven bits first, setting the top bit while more bytes follow. For
// example, 300 gives byte 44 with 2 left, so 0xAC is written, then 0x02; 0 gives the single byte
// 0x00.
QByteArray varint(unsigned long long value) {
    QByteArray bytes;
    do {
        const char byte = char(value & 0x7F);
        value >>= 7;
        bytes.append(char(byte | (value ? 0x80 : 0)));
    } while (value);
    return bytes;
}

} // namespace

// The key is the field number shifted left by three with wire type 0, so field 1 is the key byte
// 0x08, followed by the value.
QByteArray protoVarint(int number, unsigned long long value) {
    return varint((unsigned long long)(number) << 3) + varint(value);
}

// Wire type 2: the key, then the length as a varint, then the bytes. For example, field 3 with
// "Arial" gives 0x1A 0x05 and then the five letters.
QByteArray protoBytes(int number, const QByteArray& bytes) {
    return varint(((unsigned long long)(number) << 3) | 2) + varint(std::size_t(bytes.size())) +
           bytes;
}

// Allocates the worst case from ZSTD_compressBound, compresses at level 3, then shrinks the array
// to the size actually written.
QByteArray zstdCompressed(const QByteArray& bytes) {
    QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(bytes.size()))), '\0');
    const std::size_t size = ZSTD_compress(out.data(), std::size_t(out.size()), bytes.constData(),
                                           std::size_t(bytes.size()), 3);
    out.resize(qsizetype(size));
    return out;
}

void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, QByteArray>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE replaces any existing archive at the path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot make " + path);
    for (const auto& [name, bytes] : entries) {
        // With freep 0 the library does not own the bytes, and it reads them at zip_close, so
        // entries has to stay alive until this function returns.
        zip_source_t* source =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error(zip_strerror(archive));
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(zip_strerror(archive));
}

// FDecks starts with Default at id 1, so the first added deck gets 1000 + 1 = 1001 and the next
// 1002. Ids stay unique because decks are never removed.
long long PackageMaker::addDeck(const QString& name) {
    const long long id = 1000 + static_cast<long long>(FDecks.size());
    FDecks.emplace_back(id, name);
    return id;
}

// Note type ids are 1600000000000 plus the index, while the returned value is the plain index,
// which addNote later uses to look the type up in FNoteTypes.
int PackageMaker::addNoteType(const QString& name, bool cloze, const QStringList& fields,
                              const std::vector<Template>& templates) {
    FNoteTypes.push_back({1600000000000LL + static_cast<long long>(FNoteTypes.size()), name, cloze,
                          fields, templates});
    return int(FNoteTypes.size()) - 1;
}

int PackageMaker::basic() {
    return addNoteType("Basic", false, {"Front", "Back"},
                       {{"Card 1", "{{Front}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}"}});
}

int PackageMaker::basicAndReversed() {
    return addNoteType("Basic (and reversed card)", false, {"Front", "Back"},
                       {{"Card 1", "{{Front}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}"},
                        {"Card 2", "{{Back}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Front}}"}});
}

int PackageMaker::cloze() {
    return addNoteType("Cloze", true, {"Text", "Back Extra"},
                       {{"Cloze", "{{cloze:Text}}", "{{cloze:Text}}<br>\n{{Back Extra}}"}});
}

void PackageMaker::addNote(int noteType, long long deck, const QStringList& fields) {
    FNotes.push_back({noteType, deck, fields});
}

void PackageMaker::addMedia(const QString& name, const QByteArray& bytes) {
    FMedia.emplace_back(name, bytes);
}

// Builds one collection in a single transaction. It writes the old tables, then the
// schema-specific note types and decks, then the col row, and then each note together with its
// cards.
void PackageMaker::writeDatabase(const PackageMaker& maker, const std::string& path, bool newer) {
    Writer db(path);
    // One transaction, unsynced: the file is copied into the package at once.
    db.exec("PRAGMA synchronous = OFF; BEGIN");
    db.exec(kOlderTables);
    QJsonObject models, decks;
    if (newer) {
        db.exec(kNewerTables);
        for (const NoteType& type : maker.FNoteTypes) {
            // Notetype.Config: 1 kind (cloze 1), 3 css.
            const QByteArray config =
                (type.cloze ? protoVarint(1, 1) : QByteArray()) + protoBytes(3, ".card {}");
            db.insert("INSERT INTO notetypes VALUES (?, ?, 0, 0, ?)", type.id, type.name, config);
            for (int i = 0; i < type.fields.size(); ++i)
                db.insert("INSERT INTO fields VALUES (?, ?, ?, ?)", type.id, i, type.fields[i],
                          protoBytes(3, "Arial"));
            for (std::size_t i = 0; i < type.templates.size(); ++i) {
                const Template& t = type.templates[i];
                // Notetype.Template.Config: 1 front, 2 back, 5 target deck.
                db.insert("INSERT INTO templates VALUES (?, ?, ?, 0, 0, ?)", type.id, int(i),
                          t.name,
                          protoBytes(1, t.question.toUtf8()) + protoBytes(2, t.answer.toUtf8()) +
                              protoVarint(5, 0));
            }
        }
        // The new schema separates deck levels with the 0x1F character instead of "::", so "A::B"
        // is stored as A, 0x1F, B. Field 1 of common is set to 1 and kind holds an empty field 1.
        for (const auto& [id, name] : maker.FDecks)
            db.insert("INSERT INTO decks VALUES (?, ?, 0, 0, ?, ?)", id,
                      QString(name).replace("::", QChar(0x1F)), protoVarint(1, 1),
                      protoBytes(1, {}));
    } else {
        for (const NoteType& type : maker.FNoteTypes) {
            QJsonArray fields, templates;
            for (int i = 0; i < type.fields.size(); ++i)
                fields.append(QJsonObject{{"name", type.fields[i]}, {"ord", i}, {"sticky", false}});
            for (std::size_t i = 0; i < type.templates.size(); ++i)
                templates.append(QJsonObject{{"name", type.templates[i].name},
                                             {"ord", int(i)},
                                             {"qfmt", type.templates[i].question},
                                             {"afmt", type.templates[i].answer}});
            models[QString::number(type.id)] =
                QJsonObject{{"id", type.id},  {"name", type.name},  {"type", type.cloze ? 1 : 0},
                            {"flds", fields}, {"tmpls", templates}, {"css", ".card {}"}};
        }
        for (const auto& [id, name] : maker.FDecks)
            decks[QString::number(id)] = QJsonObject{{"id", id}, {"name", name}, {"dyn", 0}};
    }
    // Writes version 18 or 11. In the new schema the models and decks columns stay empty because
    // those live in their own tables; in the old one they hold the JSON built above.
    db.insert("INSERT INTO col VALUES (1, 0, 0, 0, ?, 0, 0, 0, '{}', ?, ?, '{}', '{}')",
              newer ? 18 : 11,
              newer ? QString() : QString::fromUtf8(QJsonDocument(models).toJson()),
              newer ? QString() : QString::fromUtf8(QJsonDocument(decks).toJson()));
    static const QRegularExpression deletion(QStringLiteral("\\{\\{c(\\d+)::"));
    long long card = 1;
    for (std::size_t n = 0; n < maker.FNotes.size(); ++n) {
        const Note& note = maker.FNotes[n];
        const NoteType& type = maker.FNoteTypes[std::size_t(note.noteType)];
        // Note ids are 1700000000000 plus the note's index, and the guid is that id in base 36, so
        // both are unique per note and repeat between runs.
        const long long id = 1700000000000LL + static_cast<long long>(n);
        // Anki stores a note's fields as one string joined by 0x1F.
        db.insert("INSERT INTO notes VALUES (?, ?, ?, 0, 0, '', ?, '', 0, 0, '')", id,
                  QString::number(id, 36), type.id, note.fields.join(QChar(0x1F)));
        std::set<int> ords;
        // A cloze note gets one card per distinct deletion number, read from its first field. For
        // example, "{{c2::a}} {{c1::b}} {{c2::c}}" gives ords {0, 1}, which is two cards, because
        // the set drops the repeated c2. A first field with no deletion gives no card at all.
        if (type.cloze) {
            for (auto m = deletion.globalMatch(note.fields.value(0)); m.hasNext();)
                ords.insert(m.next().captured(1).toInt() - 1);
        } else {
            // A standard note gets one card per template, with ords 0 up to the template count
            // minus one.
            for (std::size_t i = 0; i < type.templates.size(); ++i)
                ords.insert(int(i));
        }
        // Card ids start at 1 and keep rising across all notes, so they are unique in the
        // collection.
        for (const int ord : ords)
            db.insert(
                "INSERT INTO cards VALUES (?, ?, ?, ?, 0, 0, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, '')",
                card++, id, note.deck, ord, card);
    }
    db.exec("COMMIT");
}

// Both collections are built at path + ".db", which is deleted once its bytes have been read. The
// zip entries are then written in a fixed order: placeholder, collection, media map, then the
// media files.
void PackageMaker::write(const std::string& path, Form form) const {
    const std::string database = path + ".db";
    std::vector<std::pair<std::string, QByteArray>> entries;
    if (form != Form::Anki2) {
        // Newer exports keep a note in the oldest form for versions that cannot read them.
        PackageMaker placeholder;
        placeholder.addNote(placeholder.basic(), 1,
                            {"Please update to the latest Anki version, then import the "
                             ".colpkg/.apkg file again.",
                             ""});
        writeDatabase(placeholder, database, false);
        entries.emplace_back("collection.anki2", fileBytes(database));
    }
    // Writing the real collection reuses the same file name. Writer deletes the placeholder first,
    // and its bytes were already copied into entries.
    writeDatabase(*this, database, form == Form::Anki21b);
    const QByteArray collection = fileBytes(database);
    ::unlink(database.c_str());
    if (form == Form::Anki21b) {
        entries.emplace_back("collection.anki21b", zstdCompressed(collection));
        // Each media file becomes one field 1 entry holding its name (1), its uncompressed size
        // (2) and a 20-byte field 3 filled with a fixed byte.
        QByteArray map;
        for (const auto& [name, bytes] : FMedia)
            map += protoBytes(1, protoBytes(1, name.toUtf8()) +
                                     protoVarint(2, std::size_t(bytes.size())) +
                                     protoBytes(3, QByteArray(20, '\x5A')));
        entries.emplace_back("media", zstdCompressed(map));
        // The meta entry is a single varint field: field 1 set to 3.
        entries.emplace_back("meta", protoVarint(1, 3));
    } else {
        entries.emplace_back(form == Form::Anki2 ? "collection.anki2" : "collection.anki21",
                             collection);
        QJsonObject map;
        for (std::size_t i = 0; i < FMedia.size(); ++i)
            map[QString::number(i)] = FMedia[i].first;
        entries.emplace_back("media", QJsonDocument(map).toJson(QJsonDocument::Compact));
    }
    // Each media file is stored under its index, which is where both kinds of media map point.
    // Only Anki21b compresses them.
    for (std::size_t i = 0; i < FMedia.size(); ++i)
        entries.emplace_back(std::to_string(i), form == Form::Anki21b
                                                    ? zstdCompressed(FMedia[i].second)
                                                    : FMedia[i].second);
    writeZip(path, entries);
}

} // namespace quorvals::test

#include "AnkiCollection.h"

#include "ProtoWire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

class Database {
public:
    explicit Database(const std::string& path) {
        // A constructor that throws runs no destructor.
        try {
            open(path);
        } catch (...) {
            release();
            throw;
        }
    }
    ~Database() { release(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void open(const std::string& path) {
        // Read from a mapping of the file: the file may have no name (a temporary copy is
        // reached through its descriptor), which SQLite's own opening would resolve and lose.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            throw AnkiError("the collection cannot be opened (" +
                            std::string(std::strerror(fd < 0 ? errno : EINVAL)) + ")");
        }
        FMappedBytes = std::size_t(status.st_size);
        if (FMappedBytes > 0) {
            FMapped = ::mmap(nullptr, FMappedBytes, PROT_READ, MAP_PRIVATE, fd, 0);
            if (FMapped == MAP_FAILED)
                FMapped = nullptr;
        }
        ::close(fd);
        if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
        if (FMapped && sqlite3_deserialize(FDb, "main", static_cast<unsigned char*>(FMapped),
                                           sqlite3_int64(FMappedBytes), sqlite3_int64(FMappedBytes),
                                           SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
            fail();
        // A package's schema may hold triggers, views and functions of its own: none runs.
        sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Bounds of what a query over a hostile file may take: no value larger than a field
        // could fairly be, sorting in memory under a cap rather than in $TMPDIR, and a count
        // of steps in proportion to the file.
        sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
        sqlite3_hard_heap_limit64(kMaxSqliteHeap);
        char* error = nullptr;
        if (sqlite3_exec(FDb, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -16384", nullptr,
                         nullptr, &error) != SQLITE_OK) {
            sqlite3_free(error);
            fail();
        }
        FStepsLeft = kStepsBase + kStepsPerByte * (long long)(FMappedBytes) / kStepsPerCall;
        sqlite3_progress_handler(
            FDb, kStepsPerCall,
            [](void* left) { return --*static_cast<long long*>(left) < 0 ? 1 : 0; }, &FStepsLeft);
        // Anki's own collation of names; comparing them is all it does here.
        sqlite3_create_collation(
            FDb, "unicase", SQLITE_UTF8, nullptr,
            [](void*, int leftSize, const void* left, int rightSize, const void* right) {
                return QString::fromUtf8(static_cast<const char*>(left), leftSize)
                    .compare(QString::fromUtf8(static_cast<const char*>(right), rightSize),
                             Qt::CaseInsensitive);
            });
    }
    void release() {
        sqlite3_close(FDb);
        FDb = nullptr;
        if (FMapped)
            ::munmap(FMapped, FMappedBytes);
        FMapped = nullptr;
    }

    [[noreturn]] void fail() const {
        if (FStepsLeft < 0)
            throw AnkiError("reading the collection took more work than a collection of its size "
                            "needs: it is not an ordinary Anki database");
        throw AnkiError(std::string("the collection cannot be read as an Anki database (") +
                        (FDb ? sqlite3_errmsg(FDb) : "out of memory") + ")");
    }

    bool hasTable(const char* name) {
        bool found = false;
        query(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
            [&](sqlite3_stmt*) { found = true; }, name);
        return found;
    }

    // A view in a table's place would make a query of it any work its author chose.
    void requireTables(std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (!hasTable(name))
                throw AnkiError(std::string("the collection has no table \"") + name + "\"");
    }

    template <typename Row> void query(const char* sql, Row row, const char* parameter = nullptr) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail();
        if (parameter)
            sqlite3_bind_text(statement, 1, parameter, -1, SQLITE_STATIC);
        int step = SQLITE_ROW;
        try {
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                row(statement);
        } catch (...) {
            sqlite3_finalize(statement);
            throw;
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            fail();
    }

private:
    static constexpr int kMaxValueBytes = 64 << 20;
    static constexpr long long kMaxSqliteHeap = 256LL << 20;
    static constexpr int kStepsPerCall = 1000;
    static constexpr long long kStepsBase = 100'000'000LL / kStepsPerCall;
    static constexpr long long kStepsPerByte = 1000;

    void* FMapped = nullptr;
    std::size_t FMappedBytes = 0;
    sqlite3* FDb = nullptr;
    long long FStepsLeft = 0;
};

QString textOf(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

std::string_view blobOf(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    return {static_cast<const char*>(data), std::size_t(sqlite3_column_bytes(statement, column))};
}

QJsonObject jsonObjectOf(const QByteArray& text, const char* what) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        throw AnkiError(std::string("the collection's ") + what + " do not parse (" +
                        (error.error == QJsonParseError::NoError
                             ? std::string("not a JSON object")
                             : error.errorString().toStdString()) +
                        ")");
    return document.object();
}

// The older schema: one row of col holds every note type and deck as JSON.
void readOlderSchema(Database& db, AnkiCollection& collection) {
    QByteArray models, decks;
    db.query("SELECT models, decks FROM col", [&](sqlite3_stmt* row) {
        models = textOf(row, 0).toUtf8();
        decks = textOf(row, 1).toUtf8();
    });
    const QJsonObject modelObject = jsonObjectOf(models, "note types");
    for (auto it = modelObject.begin(); it != modelObject.end(); ++it) {
        const QJsonObject model = it.value().toObject();
        AnkiNoteType type;
        type.id = it.key().toLongLong();
        type.name = model.value(QLatin1String("name")).toString();
        type.cloze = model.value(QLatin1String("type")).toInt() == 1;
        QJsonArray fields = model.value(QLatin1String("flds")).toArray();
        QJsonArray templates = model.value(QLatin1String("tmpls")).toArray();
        const auto byOrd = [](const QJsonValue& a, const QJsonValue& b) {
            return a.toObject().value(QLatin1String("ord")).toInt() <
                   b.toObject().value(QLatin1String("ord")).toInt();
        };
        std::vector<QJsonValue> sortedFields(fields.begin(), fields.end());
        std::stable_sort(sortedFields.begin(), sortedFields.end(), byOrd);
        for (const QJsonValue& field : sortedFields)
            type.fields.append(field.toObject().value(QLatin1String("name")).toString());
        std::vector<QJsonValue> sortedTemplates(templates.begin(), templates.end());
        std::stable_sort(sortedTemplates.begin(), sortedTemplates.end(), byOrd);
        for (const QJsonValue& value : sortedTemplates) {
            const QJsonObject t = value.toObject();
            type.templates.push_back({t.value(QLatin1String("name")).toString(),
                                      t.value(QLatin1String("qfmt")).toString(),
                                      t.value(QLatin1String("afmt")).toString()});
        }
        collection.noteTypes.push_back(std::move(type));
    }
    const QJsonObject deckObject = jsonObjectOf(decks, "decks");
    for (auto it = deckObject.begin(); it != deckObject.end(); ++it)
        collection.decks.push_back(
            {it.key().toLongLong(), it.value().toObject().value(QLatin1String("name")).toString()});
}

QString protoString(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The newer schema (Anki 2.1.28 and later, and every collection.anki21b): note types, their
// fields and templates, and decks in tables of their own, with a protocol buffer for what
// has no column. Of those only two fields are read:
//   notetypes.config (Notetype.Config): 1 kind, 1 for a cloze note type;
//   templates.config (Notetype.Template.Config): 1 the front template, 2 the back template.
void readNewerSchema(Database& db, AnkiCollection& collection) {
    std::map<long long, std::size_t> typeIndex;
    db.query("SELECT id, name, config FROM notetypes ORDER BY id", [&](sqlite3_stmt* row) {
        AnkiNoteType type;
        type.id = sqlite3_column_int64(row, 0);
        type.name = textOf(row, 1);
        ProtoReader config(blobOf(row, 2));
        for (ProtoReader::Field field; config.next(field);)
            if (field.number == 1 && field.wireType == 0)
                type.cloze = field.value == 1;
        typeIndex[type.id] = collection.noteTypes.size();
        collection.noteTypes.push_back(std::move(type));
    });
    db.query("SELECT ntid, name FROM fields ORDER BY ntid, ord", [&](sqlite3_stmt* row) {
        if (const auto found = typeIndex.find(sqlite3_column_int64(row, 0));
            found != typeIndex.end())
            collection.noteTypes[found->second].fields.append(textOf(row, 1));
    });
    db.query("SELECT ntid, name, config FROM templates ORDER BY ntid, ord", [&](sqlite3_stmt* row) {
        const auto found = typeIndex.find(sqlite3_column_int64(row, 0));
        if (found == typeIndex.end())
            return;
        AnkiTemplate added{textOf(row, 1), {}, {}};
        ProtoReader config(blobOf(row, 2));
        for (ProtoReader::Field field; config.next(field);) {
            if (field.number == 1 && field.wireType == 2)
                added.question = protoString(field.bytes);
            else if (field.number == 2 && field.wireType == 2)
                added.answer = protoString(field.bytes);
        }
        collection.noteTypes[found->second].templates.push_back(std::move(added));
    });
    // Levels of a deck's name are kept apart by the unit separator.
    db.query("SELECT id, name FROM decks", [&](sqlite3_stmt* row) {
        collection.decks.push_back(
            {sqlite3_column_int64(row, 0), textOf(row, 1).replace(QChar(0x1F), "::")});
    });
}

} // namespace

const AnkiDeck* AnkiCollection::deck(long long id) const {
    for (const AnkiDeck& deck : decks)
        if (deck.id == id)
            return &deck;
    return nullptr;
}

AnkiCollection readAnkiCollection(const std::string& path) {
    Database db(path);
    AnkiCollection collection;
    if (db.hasTable("notetypes")) {
        db.requireTables({"fields", "templates", "decks"});
        readNewerSchema(db, collection);
    } else if (db.hasTable("col")) {
        readOlderSchema(db, collection);
    } else {
        throw AnkiError("the collection has neither note types nor a col table");
    }
    db.requireTables({"notes", "cards"});
    std::sort(collection.decks.begin(), collection.decks.end(),
              [](const AnkiDeck& a, const AnkiDeck& b) {
                  return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
              });

    std::map<long long, int> typeIndex;
    for (std::size_t i = 0; i < collection.noteTypes.size(); ++i)
        typeIndex[collection.noteTypes[i].id] = int(i);
    struct Note {
        int position = 0;
        int noteType = -1;
        QStringList fields;
        QList<bool> notUtf8;
    };
    std::map<long long, Note> notes;
    int position = 0;
    db.query("SELECT id, mid, flds FROM notes ORDER BY id", [&](sqlite3_stmt* row) {
        const auto type = typeIndex.find(sqlite3_column_int64(row, 1));
        Note& note = notes[sqlite3_column_int64(row, 0)];
        note = {++position, type == typeIndex.end() ? -1 : type->second, {}, {}};
        // As UTF-8, whatever the database's own encoding.
        const std::string_view bytes(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                     std::size_t(sqlite3_column_bytes(row, 2)));
        // Each list just large enough: a package holds millions of fields.
        const auto fields = std::count(bytes.begin(), bytes.end(), '\x1F') + 1;
        note.fields.reserve(fields);
        note.notUtf8.reserve(fields);
        for (std::size_t from = 0;;) {
            const std::size_t end = std::min(bytes.find('\x1F', from), bytes.size());
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            note.fields.append(decoder(QByteArrayView(bytes.substr(from, end - from))));
            note.notUtf8.append(decoder.hasError());
            if (end == bytes.size())
                break;
            from = end + 1;
        }
    });
    // The cards counted first, so that their list is never copied to grow.
    db.query("SELECT count(*) FROM cards", [&](sqlite3_stmt* row) {
        collection.cards.reserve(
            std::size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(row, 0))));
    });
    // A card in a filtered deck is still of the deck it came from.
    db.query("SELECT nid, CASE WHEN odid != 0 THEN odid ELSE did END, ord FROM cards "
             "ORDER BY nid, ord, id",
             [&](sqlite3_stmt* row) {
                 const auto note = notes.find(sqlite3_column_int64(row, 0));
                 if (note == notes.end())
                     return;
                 collection.cards.push_back({note->first, sqlite3_column_int64(row, 1),
                                             sqlite3_column_int64(row, 2), note->second.noteType,
                                             note->second.position, note->second.fields,
                                             note->second.notUtf8});
             });
    return collection;
}

} // namespace quorvals

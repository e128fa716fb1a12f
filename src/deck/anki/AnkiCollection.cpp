#include "AnkiCollection.h"

#include "ProtoWire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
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

class AnkiDatabase {
public:
    explicit AnkiDatabase(const std::string& path) {
        // A constructor that throws runs no destructor.
        try {
            open(path);
        } catch (...) {
            release();
            throw;
        }
    }
    ~AnkiDatabase() { release(); }
    AnkiDatabase(const AnkiDatabase&) = delete;
    AnkiDatabase& operator=(const AnkiDatabase&) = delete;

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
        // of steps in proportion to the file for each reading of it.
        sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
        sqlite3_hard_heap_limit64(kMaxSqliteHeap);
        // Pages are read in place from the mapping: a cache would hold a second copy of each.
        const std::string pragmas = "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -2048; "
                                    "PRAGMA mmap_size = " +
                                    std::to_string(FMappedBytes);
        char* error = nullptr;
        if (sqlite3_exec(FDb, pragmas.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            sqlite3_free(error);
            fail();
        }
        renewSteps();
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

    // A statement stepped a row at a time; several may be stepped side by side.
    class Statement {
    public:
        Statement(AnkiDatabase& db, const char* sql) : FOwner(db) {
            if (sqlite3_prepare_v2(db.FDb, sql, -1, &FStatement, nullptr) != SQLITE_OK)
                db.fail();
        }
        ~Statement() { sqlite3_finalize(FStatement); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // False at the end of its rows. Throws AnkiError.
        bool step() {
            const int step = sqlite3_step(FStatement);
            if (step != SQLITE_ROW && step != SQLITE_DONE)
                FOwner.fail();
            return step == SQLITE_ROW;
        }
        sqlite3_stmt* get() const { return FStatement; }

    private:
        AnkiDatabase& FOwner;
        sqlite3_stmt* FStatement = nullptr;
    };

    template <typename Row> void query(const char* sql, Row row, const char* parameter = nullptr) {
        renewSteps();
        Statement statement(*this, sql);
        if (parameter)
            sqlite3_bind_text(statement.get(), 1, parameter, -1, SQLITE_STATIC);
        while (statement.step())
            row(statement.get());
    }

    void renewSteps() {
        FStepsLeft = kStepsBase + kStepsPerByte * (long long)(FMappedBytes) / kStepsPerCall;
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

namespace {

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
void readOlderSchema(AnkiDatabase& db, std::vector<AnkiNoteType>& noteTypes,
                     std::vector<AnkiDeck>& deckList) {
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
        noteTypes.push_back(std::move(type));
    }
    const QJsonObject deckObject = jsonObjectOf(decks, "decks");
    for (auto it = deckObject.begin(); it != deckObject.end(); ++it)
        deckList.push_back(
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
void readNewerSchema(AnkiDatabase& db, std::vector<AnkiNoteType>& noteTypes,
                     std::vector<AnkiDeck>& deckList) {
    std::map<long long, std::size_t> typeIndex;
    db.query("SELECT id, name, config FROM notetypes ORDER BY id", [&](sqlite3_stmt* row) {
        AnkiNoteType type;
        type.id = sqlite3_column_int64(row, 0);
        type.name = textOf(row, 1);
        ProtoReader config(blobOf(row, 2));
        for (ProtoReader::Field field; config.next(field);)
            if (field.number == 1 && field.wireType == 0)
                type.cloze = field.value == 1;
        typeIndex[type.id] = noteTypes.size();
        noteTypes.push_back(std::move(type));
    });
    db.query("SELECT ntid, name FROM fields ORDER BY ntid, ord", [&](sqlite3_stmt* row) {
        if (const auto found = typeIndex.find(sqlite3_column_int64(row, 0));
            found != typeIndex.end())
            noteTypes[found->second].fields.append(textOf(row, 1));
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
        noteTypes[found->second].templates.push_back(std::move(added));
    });
    // Levels of a deck's name are kept apart by the unit separator.
    db.query("SELECT id, name FROM decks", [&](sqlite3_stmt* row) {
        deckList.push_back(
            {sqlite3_column_int64(row, 0), textOf(row, 1).replace(QChar(0x1F), "::")});
    });
}

// Each field of a note, as UTF-8 whatever the database's own encoding.
void splitFields(std::string_view bytes, AnkiCard& card) {
    // Each list just large enough: a note may hold thousands of fields.
    const auto fields = std::count(bytes.begin(), bytes.end(), '\x1F') + 1;
    card.fields.clear();
    card.notUtf8.clear();
    card.fields.reserve(fields);
    card.notUtf8.reserve(fields);
    for (std::size_t from = 0;;) {
        const std::size_t end = std::min(bytes.find('\x1F', from), bytes.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        card.fields.append(decoder(QByteArrayView(bytes.substr(from, end - from))));
        card.notUtf8.append(decoder.hasError());
        if (end == bytes.size())
            break;
        from = end + 1;
    }
}

[[noreturn]] void refuseOrder(const char* table) {
    throw AnkiError(std::string("the collection's ") + table +
                    " are not in the order of their ids: an id is not a number");
}

} // namespace

AnkiCollection::AnkiCollection(const std::string& path)
    : FDb(std::make_unique<AnkiDatabase>(path)) {
    AnkiDatabase& db = *FDb;
    if (db.hasTable("notetypes")) {
        db.requireTables({"fields", "templates", "decks"});
        readNewerSchema(db, FNoteTypes, FDecks);
    } else if (db.hasTable("col")) {
        readOlderSchema(db, FNoteTypes, FDecks);
    } else {
        throw AnkiError("the collection has neither note types nor a col table");
    }
    db.requireTables({"notes", "cards"});
    std::sort(FDecks.begin(), FDecks.end(), [](const AnkiDeck& a, const AnkiDeck& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < FNoteTypes.size(); ++i)
        FTypeIndex[FNoteTypes[i].id] = int(i);
}

AnkiCollection::~AnkiCollection() = default;

// The notes and the cards, each in the order of their note's id, stepped side by side: each
// card meets its note as it comes, and nothing is held but the note of the cards at hand.
void AnkiCollection::forEachCard(const std::function<bool(const AnkiCard&)>& each,
                                 bool fields) const {
    AnkiDatabase& db = *FDb;
    db.renewSteps();
    AnkiDatabase::Statement notes(db, "SELECT id, mid, flds FROM notes ORDER BY id");
    // A card in a filtered deck is still of the deck it came from.
    AnkiDatabase::Statement cards(db, "SELECT nid, CASE WHEN odid != 0 THEN odid ELSE did END, "
                                      "ord FROM cards ORDER BY nid, ord, id");
    AnkiCard card;
    bool held = false; // card holds a note, of the id card.noteId
    int position = 0;
    long long lastNote = std::numeric_limits<long long>::min();
    long long lastCard = lastNote;
    bool noteAhead = notes.step();
    while (cards.step()) {
        sqlite3_stmt* const cardRow = cards.get();
        const long long noteId = sqlite3_column_int64(cardRow, 0);
        // SQLite sorts text after numbers: read as numbers, such ids go back, and a card would
        // miss its note.
        if (noteId < lastCard)
            refuseOrder("cards");
        lastCard = noteId;
        for (; noteAhead; noteAhead = notes.step()) {
            sqlite3_stmt* const noteRow = notes.get();
            const long long id = sqlite3_column_int64(noteRow, 0);
            if (id > noteId)
                break;
            if (id < lastNote)
                refuseOrder("notes");
            lastNote = id;
            // Numbered as they come, those without cards too; of notes sharing an id, the last.
            ++position;
            if (id != noteId)
                continue;
            const auto type = FTypeIndex.find(sqlite3_column_int64(noteRow, 1));
            held = true;
            card.noteId = id;
            card.note = position;
            card.noteType = type == FTypeIndex.end() ? -1 : type->second;
            const std::string_view bytes(
                reinterpret_cast<const char*>(sqlite3_column_text(noteRow, 2)),
                std::size_t(sqlite3_column_bytes(noteRow, 2)));
            if (fields)
                splitFields(bytes, card);
        }
        if (!held || card.noteId != noteId)
            continue;
        card.deckId = sqlite3_column_int64(cardRow, 1);
        card.ord = sqlite3_column_int64(cardRow, 2);
        if (!each(card))
            return;
    }
    // The notes after the last card are checked too: a card may have missed one of them.
    for (; noteAhead; noteAhead = notes.step()) {
        const long long id = sqlite3_column_int64(notes.get(), 0);
        if (id < lastNote)
            refuseOrder("notes");
        lastNote = id;
    }
}

} // namespace quorvals

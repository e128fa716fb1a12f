/*
 * Reads a Mnemosyne .cards export, a zip archive holding the log cards.xml beside media files,
 * into word entries. The constructor opens the archive within the given limits and reads the whole
 * log at once. readLog gathers the entries that add facts and cards, each card is matched to its
 * fact by the fact's o_id, and the card's view picks which field is shown and which is asked for.
 * A card that cannot be drawn still yields an entry with its problem set, and media later reads
 * one named file from the archive that stays open.
 */
#include "lists/MnemosyneCards.h"

#include "BoundedZip.h"
#include "lists/FieldText.h"

#include <memory>
#include <optional>
#include <QHash>
#include <QXmlStreamReader>
#include <stdexcept>

namespace quorvals {
namespace {

constexpr int kMaxDepth = 16;        // the log is three deep; more is no export of Mnemosyne's
const char* const kFactAdded = "16"; // a log entry's type: a fact was added
const char* const kCardAdded = "6";  // a card was made of one

using Values = QHash<QString, QString>;

std::runtime_error error(const std::string& reason) {
    return std::runtime_error("Mnemosyne export: " + reason);
}

// The log's entries of the two kinds a deck needs; each entry's values are its attributes and
// the text of its child elements alike, as Mnemosyne writes some keys one way and some the other.
void readLog(const QByteArray& xml, std::uint64_t maxEntries, std::vector<Values>& facts,
             std::vector<Values>& cards) {
    // depth counts the open elements: the root is at 1, the log entries at 2, and their fields at
    // 3.
    QXmlStreamReader reader(xml);
    int depth = 0;
    std::uint64_t entries = 0;
    Values entry;
    QString type, key, value;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > kMaxDepth)
                throw error("cards.xml nests deeper than " + std::to_string(kMaxDepth));
            if (depth == 1) {
                if (reader.name() != QLatin1String("openSM2sync"))
                    throw error("cards.xml is not Mnemosyne's log (<openSM2sync>)");
                rootSeen = true;
            } else if (depth == 2 && reader.name() == QLatin1String("log")) {
                // Every log entry counts toward the limit, not only those that add facts or cards.
                if (++entries > maxEntries)
                    throw error("cards.xml holds more than " + std::to_string(maxEntries) +
                                " entries");
                // Attributes go in first, so a child element of the same name replaces the
                // attribute's value.
                entry.clear();
                type = reader.attributes().value(QLatin1String("type")).toString();
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    entry.insert(attribute.name().toString(), attribute.value().toString());
            } else if (depth == 3) {
                key = reader.name().toString();
                value.clear();
            }
        } else if (token == QXmlStreamReader::Characters && depth >= 3) {
            // Text is gathered as it comes, because one field's text may arrive in several pieces.
            // Text nested below depth 3 joins its field's value too.
            value += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 3) {
                // value was cleared when this field opened, so each field holds only its own text.
                entry.insert(key, value);
            } else if (depth == 2 && reader.name() == QLatin1String("log")) {
                if (type == QLatin1String(kFactAdded))
                    facts.push_back(entry);
                else if (type == QLatin1String(kCardAdded))
                    cards.push_back(entry);
            }
            // depth drops only after the checks, so they see the depth of the element that is
            // closing.
            --depth;
        }
    }
    // Once the reader meets an error it reports atEnd, so the loop ends and the error is raised
    // here with its line.
    if (reader.hasError())
        throw error("cards.xml, line " + std::to_string(reader.lineNumber()) + ": " +
                    reader.errorString().toStdString());
    if (!rootSeen)
        throw error("cards.xml is empty");
}

// Which field a card of each view shows and which it asks for. Cloze and other kinds Mnemosyne
// makes draw nothing a picture can hold, and are refused by name.
bool sidesOf(const QString& view, QString& shown, QString& asked) {
    static const QHash<QString, std::pair<QString, QString>> sides = {
        {"1.1", {"f", "b"}},   // front to back
        {"2.1", {"f", "b"}},   // both ways: front to back
        {"2.2", {"b", "f"}},   //            and back to front
        {"3.1", {"f", "m_1"}}, // vocabulary: the word asks for its meaning
        {"3.2", {"m_1", "f"}}, //             the meaning for the word
    };
    // An unknown view leaves shown and asked as they were and returns false.
    const auto found = sides.constFind(view);
    if (found == sides.constEnd())
        return false;
    shown = found->first;
    asked = found->second;
    return true;
}

} // namespace

bool isMnemosyneCards(const QByteArray& bytes) {
    // This is only a quick check: the zip signature at the start and the name anywhere in the
    // bytes.
    return bytes.startsWith("PK\x03\x04") && bytes.contains("cards.xml");
}

MnemosyneCards::MnemosyneCards(const QByteArray& archive, MnemosyneLimits limits)
    : FArchive(archive), FLimits(limits) {
    try {
        // Only ZipError is rewrapped here; errors thrown by readCards already carry the prefix.
        FZip = std::make_unique<BoundedZip>(BoundedZip::fromBytes(FArchive, FLimits.entries));
        readCards();
    } catch (const ZipError& zip) {
        throw error(zip.notZip() ? std::string("not a zip archive, as a .cards export is")
                                 : std::string(zip.what()));
    }
}

MnemosyneCards::~MnemosyneCards() = default;

void MnemosyneCards::readCards() {
    std::optional<std::uint64_t> log;
    // If cards.xml appears more than once, the last one is read. METADATA and directory entries,
    // whose names end in "/", are not taken as media.
    for (std::uint64_t i = 0; i < FZip->entries(); ++i) {
        const QString key = QString::fromStdString(FZip->nameOf(i));
        if (key == QLatin1String("cards.xml"))
            log = i;
        else if (key != QLatin1String("METADATA") && !key.endsWith('/'))
            FMedia.emplace(key, i);
    }
    if (!log)
        throw error("the archive holds no cards.xml");
    std::vector<Values> facts;
    std::vector<Values> cards;
    readLog(FZip->readWhole(*log, FLimits.xml), FLimits.entries, facts, cards);
    QHash<QString, std::size_t> factById;
    // A fact without o_id is filed under the empty key, and a later fact with the same id replaces
    // the earlier one.
    for (std::size_t i = 0; i < facts.size(); ++i)
        factById.insert(facts[i].value(QStringLiteral("o_id")), i);
    int number = 0;
    for (const Values& card : cards) {
        WordEntry entry;
        entry.line = ++number; // the card's place among the export's cards
        const QString view = card.value(QStringLiteral("fact_v"));
        const auto fact = factById.constFind(card.value(QStringLiteral("fact")));
        QString shown, asked;
        if (fact == factById.constEnd()) {
            entry.problem = "card " + std::to_string(number) + " has no fact in cards.xml";
        } else if (!sidesOf(view, shown, asked)) {
            entry.problem = "card " + std::to_string(number) + " is of the kind " +
                            view.toStdString() +
                            ", which is none of front-to-back, both ways or vocabulary";
        } else {
            const Values& fields = facts[*fact];
            // A field the fact lacks reads as empty, which the check below reports for the shown
            // side.
            const FieldContent text = fieldContentOfHtml(fields.value(shown));
            const FieldContent answer = fieldContentOfHtml(fields.value(asked));
            entry.text = text.text;
            entry.images = text.images;
            // The answer takes the one-line form, while the text keeps its line breaks. An empty
            // answer is not reported as a problem.
            entry.answer = answer.answer;
            if (entry.text.isEmpty() && entry.images.isEmpty())
                entry.problem = "card " + std::to_string(number) + ": the field \"" +
                                shown.toStdString() + "\" is empty";
        }
        FEntries.push_back(std::move(entry));
    }
    // Entries with problems still count, so this throws only when the log adds no cards at all.
    if (FEntries.empty())
        throw error("cards.xml holds no cards");
}

QByteArray MnemosyneCards::media(const QString& name) const {
    const auto found = FMedia.find(name);
    if (found == FMedia.end())
        throw error("the image \"" + name.toStdString() + "\" is not in the archive");
    try {
        // The read is capped at the mediaFile limit, and a failure comes back with the export's
        // prefix.
        return FZip->readWhole(found->second, FLimits.mediaFile);
    } catch (const ZipError& zip) {
        throw error(zip.what());
    }
}

} // namespace quorvals

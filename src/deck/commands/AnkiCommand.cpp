// quorvals-deck anki: a picture for each card of an Anki package.

#include "commands/AnkiCommand.h"

#include "AnkiPackage.h"
#include "drawing/CardPainter.h"
#include "drawing/ImageDrawing.h"
#include "input/InputFile.h"
#include "lists/ClozeText.h"
#include "lists/FieldText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <QHash>
#include <QTextDocumentFragment>
#include <QUrl>
#include <set>

namespace quorvals {
namespace {

std::unique_ptr<AnkiPackage> openPackage(const std::string& path) {
    try {
        return std::make_unique<AnkiPackage>(path);
    } catch (const AnkiError& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

// Each card of the package in order, as AnkiCollection::forEachCard gives them; what is wrong
// with the collection is told as the package's opening tells it.
void forEachCard(const AnkiPackage& package, const std::string& path,
                 const std::function<bool(const AnkiCard&)>& each, bool fields) {
    try {
        package.collection().forEachCard(each, fields);
    } catch (const AnkiError& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

bool inDeck(const QString& name, const QString& chosen) {
    return name.compare(chosen, Qt::CaseInsensitive) == 0 ||
           name.startsWith(chosen + "::", Qt::CaseInsensitive);
}

// Each {{…}} of a template, without braces inside, as Anki reads them: one pass, however many
// openings are never closed.
template <typename Each> void forEachReference(const QString& format, Each each) {
    for (qsizetype from = 0;;) {
        const qsizetype open = format.indexOf(QLatin1String("{{"), from);
        if (open < 0)
            return;
        const qsizetype close = format.indexOf('}', open + 2);
        if (close < 0)
            return;
        // Every opening before the first "}" ends there: none is a reference if this is not.
        if (close + 1 < format.size() && format[close + 1] == '}') {
            each(QStringView(format).sliced(open + 2, close - open - 2));
            from = close + 2;
        } else {
            from = close + 1;
        }
    }
}

// A field as a template shows it: by index, through its filters.
struct ShownField {
    int index = 0;
    Ruby ruby = Ruby::AsText;
    bool furigana = false; // drawn as ruby over its base: the template holds the reading too
};

// The fields a card template shows, in order: {{Name}} and {{filter:Name}}, but not sections,
// comments or what Anki fills in itself; a front's {{type:Name}} is a box to type the answer in.
// Only the furigana:, kanji: and kana: filters make ruby of a field's brackets.
std::vector<ShownField> fieldsShown(const QString& format, const QHash<QString, int>& fieldIndex,
                                    bool front) {
    std::vector<ShownField> shown;
    std::set<int> seen;
    forEachReference(format, [&](QStringView reference) {
        const QStringView inside = reference.trimmed();
        if (inside.isEmpty() || QStringLiteral("#^/!").contains(inside[0]) ||
            (front && inside.startsWith(QLatin1String("type:"))))
            return;
        const qsizetype lastColon = inside.lastIndexOf(':');
        const auto found = fieldIndex.constFind(inside.mid(lastColon + 1).trimmed().toString());
        if (found == fieldIndex.constEnd() || !seen.insert(*found).second)
            return;
        ShownField field{*found};
        if (lastColon > 0)
            for (const QStringView part : inside.first(lastColon).split(':')) {
                const QString filter = part.trimmed().toString().toLower();
                if (filter == QLatin1String("kana"))
                    field.ruby = Ruby::Reading;
                else if (filter == QLatin1String("kanji") || filter == QLatin1String("furigana"))
                    field.ruby = Ruby::Base;
                field.furigana = field.furigana || filter == QLatin1String("furigana");
            }
        shown.push_back(field);
    });
    return shown;
}

bool holdsSound(const QString& html) {
    return html.contains(QLatin1String("[sound:"), Qt::CaseInsensitive);
}

// An <img src> as written in a field, to the media name it means: Anki writes names as they
// are, though some exporters escape them for HTML or for URLs.
QString mediaNameOf(const AnkiPackage& package, const QString& source) {
    const QString candidates[] = {
        source, QTextDocumentFragment::fromHtml(source).toPlainText(),
        QUrl::fromPercentEncoding(QTextDocumentFragment::fromHtml(source).toPlainText().toUtf8())};
    for (const QString& name : candidates)
        if (package.hasMedia(name))
            return name;
    return {};
}

struct CardPlan {
    std::string where;
    QString pictureHtml; // the picture side's field
    Ruby pictureRuby = Ruby::AsText;
    FieldContent side; // of pictureHtml, read once for the planning and the making
    QString answer;
    std::string refusal;
};

struct FieldChoice {
    int front = -1;
    int back = -1;
    std::string problem;
    Ruby frontRuby = Ruby::AsText;
    Ruby backRuby = Ruby::AsText;
    bool backFurigana = false;
};

// A field named with a filter, as "kana:Reading", reads its brackets as that filter does.
Ruby rubyOfFilterName(QString& name) {
    const qsizetype colon = name.lastIndexOf(':');
    if (colon < 0)
        return Ruby::AsText;
    const QString filter = name.left(colon).trimmed().toLower();
    name = name.mid(colon + 1).trimmed();
    return filter.endsWith(QLatin1String("kana"))       ? Ruby::Reading
           : filter.endsWith(QLatin1String("kanji"))    ? Ruby::Base
           : filter.endsWith(QLatin1String("furigana")) ? Ruby::Base
                                                        : Ruby::AsText;
}

FieldChoice chosenFields(const AnkiNoteType& type, const QStringList& names) {
    FieldChoice choice;
    int* chosen[] = {&choice.front, &choice.back};
    Ruby* rubies[] = {&choice.frontRuby, &choice.backRuby};
    for (int i = 0; i < 2; ++i) {
        QString name = names[i];
        *rubies[i] = rubyOfFilterName(name);
        bool isNumber = false;
        const int number = name.toInt(&isNumber);
        if (isNumber) {
            if (number < 1 || number > type.fields.size()) {
                choice.problem = "the note type \"" + type.name.toStdString() + "\" has " +
                                 std::to_string(type.fields.size()) + " fields, not " +
                                 std::to_string(number);
                return choice;
            }
            *chosen[i] = number - 1;
            continue;
        }
        for (int f = 0; f < type.fields.size(); ++f)
            if (type.fields[f].compare(name, Qt::CaseInsensitive) == 0)
                *chosen[i] = f;
        if (*chosen[i] < 0) {
            choice.problem = "the note type \"" + type.name.toStdString() + "\" has no field \"" +
                             name.toStdString() + "\"";
            return choice;
        }
    }
    return choice;
}

// What each template of a note type shows, read once for all its cards.
struct TemplateFields {
    std::vector<ShownField> front, back; // the back's without those of the front
};

std::vector<TemplateFields> templateFieldsOf(const AnkiNoteType& type) {
    QHash<QString, int> fieldIndex;
    for (int f = int(type.fields.size()) - 1; f >= 0; --f)
        fieldIndex.insert(type.fields[f], f); // the first of a name, as indexOf finds it
    std::vector<TemplateFields> all;
    for (const AnkiTemplate& shown : type.templates) {
        TemplateFields fields{fieldsShown(shown.question, fieldIndex, true),
                              fieldsShown(shown.answer, fieldIndex, false)};
        std::set<int> front;
        for (const ShownField& field : fields.front)
            front.insert(field.index);
        std::erase_if(fields.back,
                      [&](const ShownField& field) { return front.count(field.index) > 0; });
        all.push_back(std::move(fields));
    }
    return all;
}

// The card's own fields: the first its front template shows (holding something) is the picture
// side, the first its back template adds is the answer; Basic and its reverse card alike.
FieldChoice templateFields(const std::vector<TemplateFields>& templates, const AnkiCard& card) {
    FieldChoice choice{0, 1, {}};
    if (card.ord < 0 || std::size_t(card.ord) >= templates.size())
        return choice;
    const TemplateFields& shown = templates[std::size_t(card.ord)];
    const auto firstFilled = [&](const std::vector<ShownField>& fields) -> const ShownField* {
        for (const ShownField& field : fields)
            if (field.index < card.fields.size() && !card.fields[field.index].trimmed().isEmpty())
                return &field;
        return fields.empty() ? nullptr : &fields.front();
    };
    if (const ShownField* field = firstFilled(shown.front)) {
        choice.front = field->index;
        choice.frontRuby = field->ruby;
    }
    if (const ShownField* field = firstFilled(shown.back)) {
        choice.back = field->index;
        choice.backRuby = field->ruby;
        choice.backFurigana = field->furigana;
    } else if (choice.front == 1) {
        choice.back = 0;
    }
    return choice;
}

QString fieldOf(const AnkiCard& card, int index) {
    return index >= 0 && index < card.fields.size() ? card.fields[index] : QString();
}

bool notUtf8(const AnkiCard& card, int index) {
    return index >= 0 && index < card.notUtf8.size() && card.notUtf8[index];
}

void planPlainCard(const AnkiNoteType& type, const AnkiCard& card, const FieldChoice& choice,
                   CardPlan& plan) {
    if (!choice.problem.empty()) {
        plan.refusal = choice.problem;
        return;
    }
    plan.pictureHtml = fieldOf(card, choice.front);
    plan.pictureRuby = choice.frontRuby;
    const QString answerHtml = fieldOf(card, choice.back);
    FieldContent answer = fieldContentOfHtml(answerHtml, choice.backRuby);
    plan.side = fieldContentOfHtml(plan.pictureHtml, plan.pictureRuby);
    const FieldContent& side = plan.side;
    // Furigana shows the reading over the text the picture shows: the reading is what is asked.
    if (choice.backFurigana && side.images.isEmpty() && answer.answer == side.answer)
        answer = fieldContentOfHtml(answerHtml, Ruby::Reading);
    plan.answer = answer.answer;
    const std::string field =
        "\"" +
        (choice.back < type.fields.size() ? type.fields[choice.back] : QString()).toStdString() +
        "\"";
    // Its text would hold a character in place of each stray byte, which nobody could type.
    if (notUtf8(card, choice.back))
        plan.refusal = "the answer field " + field + " is not valid UTF-8";
    else if (answer.answer.isEmpty())
        plan.refusal =
            !answer.images.isEmpty() ? "the answer field " + field + " holds only an image"
            : holdsSound(answerHtml) ? "the answer field " + field + " holds only a sound"
                                     : "the answer field " + field + " is empty";
    else if (side.images.isEmpty() && side.answer == answer.answer)
        plan.refusal = "the answer field " + field +
                       " holds the text the picture shows: the answer would be written on it";
}

int clozeField(const AnkiNoteType& type) {
    for (const AnkiTemplate& shown : type.templates) {
        int index = -1;
        bool first = true;
        forEachReference(shown.question, [&](QStringView reference) {
            if (first && reference.startsWith(QLatin1String("cloze:"))) {
                first = false;
                index = int(type.fields.indexOf(reference.sliced(6).trimmed().toString()));
            }
        });
        if (index >= 0)
            return index;
    }
    return 0;
}

void planClozeCard(const AnkiNoteType& type, int field, const AnkiCard& card, CardPlan& plan) {
    const long long number = card.ord + 1;
    if (notUtf8(card, field)) {
        plan.refusal =
            "the field \"" + type.fields.value(field).toStdString() + "\" is not valid UTF-8";
        return;
    }
    // Numbers of deletions have at most six digits.
    if (number <= 0 || number >= 1000000) {
        plan.refusal = "the note has no deletion c" + std::to_string(number);
        return;
    }
    const ClozeText cloze = clozeText(fieldOf(card, field), int(number), true);
    plan.refusal = cloze.problem;
    plan.answer = cloze.answer;
    // Drawn as a text: escaped, so that fieldContentOfHtml gives it back as it is.
    plan.pictureHtml = cloze.text.toHtmlEscaped().replace('\n', QLatin1String("<br>"));
    plan.side = fieldContentOfHtml(plan.pictureHtml, plan.pictureRuby);
}

// What is read of each note type, read for its first card only.
template <typename Value, typename Make>
const Value& once(std::map<int, Value>& made, int key, Make make) {
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, make()).first;
    return found->second;
}

// The decks the request takes (none: all of them), once its deck and fields are checked against
// the package. Throws std::runtime_error naming what the package lacks.
std::set<long long> checkedRequest(const AnkiPackage& package, const AnkiRequest& request) {
    const AnkiCollection& collection = package.collection();
    std::set<long long> chosenDecks;
    if (!request.deck.isEmpty()) {
        QStringList names;
        constexpr int kNamesShown = 12;
        for (const AnkiDeck& deck : collection.decks()) {
            if (names.size() < kNamesShown)
                names.append("\"" + deck.name + "\"");
            if (inDeck(deck.name, request.deck))
                chosenDecks.insert(deck.id);
        }
        if (chosenDecks.empty())
            throw std::runtime_error(request.package + " has no deck \"" +
                                     request.deck.toStdString() + "\"; its decks are " +
                                     names.join(", ").toStdString() +
                                     (collection.decks().size() > std::size_t(kNamesShown)
                                          ? ", ... (anki --list shows them)"
                                          : ""));
    }
    if (!request.fields.isEmpty()) {
        for (QString name : request.fields) {
            rubyOfFilterName(name);
            bool isNumber = false;
            name.toInt(&isNumber);
            bool found = isNumber;
            for (const AnkiNoteType& type : collection.noteTypes())
                found = found || type.fields.contains(name, Qt::CaseInsensitive);
            if (!found)
                throw std::runtime_error("no note type of " + request.package + " has a field \"" +
                                         name.toStdString() + "\" (anki --list shows them)");
        }
    }
    return chosenDecks;
}

// Plans the cards the request takes, in order, one at a time, so that no plan outlives its
// picture: `each` returns false to stop.
class CardPlanner {
public:
    CardPlanner(const AnkiPackage& package, const AnkiRequest& request,
                const std::set<long long>& chosenDecks)
        : FPackage(package), FRequest(request), FChosenDecks(chosenDecks) {}

    // `each` takes a CardPlan, or with `planned` false only the card's place in the order.
    template <typename Each> void forEach(Each each, bool planned = true) {
        // A note's cards come together.
        long long lastNoteTaken = 0;
        bool taken = false;
        forEachCard(
            FPackage, FRequest.package,
            [&](const AnkiCard& card) {
                if (!FRequest.deck.isEmpty() && !FChosenDecks.count(card.deckId))
                    return true;
                const AnkiNoteType* type =
                    card.noteType >= 0
                        ? &FPackage.collection().noteTypes()[std::size_t(card.noteType)]
                        : nullptr;
                const bool cloze = type && type->cloze;
                // Fields named by the user make one picture of each note.
                if (!FRequest.fields.isEmpty() && !cloze) {
                    if (taken && lastNoteTaken == card.noteId)
                        return true;
                    taken = true;
                    lastNoteTaken = card.noteId;
                }
                return bool(each(planned ? plan(card, type, cloze) : CardPlan{}));
            },
            planned);
    }

private:
    CardPlan plan(const AnkiCard& card, const AnkiNoteType* type, bool cloze) {
        CardPlan plan;
        plan.where = placeName(FRequest.package) + ": note " + std::to_string(card.note) +
                     (cloze ? ", c" : ", card ") + std::to_string(card.ord + 1);
        if (!type)
            plan.refusal = "its note type is not in the package";
        else if (cloze)
            planClozeCard(*type,
                          once(FClozeFieldOfType, card.noteType, [&] { return clozeField(*type); }),
                          card, plan);
        else
            planPlainCard(*type, card,
                          FRequest.fields.isEmpty()
                              ? templateFields(once(FShownOfType, card.noteType,
                                                    [&] { return templateFieldsOf(*type); }),
                                               card)
                              : chosenFields(*type, FRequest.fields),
                          plan);
        return plan;
    }

    const AnkiPackage& FPackage;
    const AnkiRequest& FRequest;
    const std::set<long long>& FChosenDecks;
    std::map<int, std::vector<TemplateFields>> FShownOfType;
    std::map<int, int> FClozeFieldOfType;
};

// A line of standard input, of at most `limit` bytes; nullopt at its end.
std::optional<std::string> inputLine(std::size_t limit) {
    std::string line;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == '\n')
            return line;
        if (line.size() == limit)
            throw std::runtime_error("the deck named on standard input is too long");
        line.push_back(char(c));
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

// Prints the package's deck tree, with the cards of each deck and its subdecks, and when more
// than one deck holds cards asks for one: its name on standard input, or an empty line for
// none. The deck to make (empty for all), or nullopt when none was chosen.
std::optional<QString> chooseDeck(const AnkiPackage& package, const std::string& path) {
    std::map<long long, int> own;
    forEachCard(
        package, path,
        [&](const AnkiCard& card) {
            ++own[card.deckId];
            return true;
        },
        false);
    // By full name, with the subdecks' cards; a parent Anki would show is counted though the
    // package lacks it.
    std::map<QString, int> counts;
    std::map<QString, QString> original; // a printed name to the deck's own
    for (const AnkiDeck& deck : package.collection().decks()) {
        const QStringList parts = deck.name.split(QStringLiteral("::"));
        for (qsizetype i = 1; i <= parts.size(); ++i)
            counts[parts.mid(0, i).join(QStringLiteral("::"))] += own[deck.id];
    }
    std::string tree;
    for (const auto& [name, count] : counts)
        if (count > 0) {
            tree += "deck\t" + std::to_string(count) + "\t" + chooserName(name) + "\n";
            original.emplace(QString::fromStdString(chooserName(name)), name);
        }
    const auto holding =
        std::count_if(own.begin(), own.end(), [](const auto& deck) { return deck.second > 0; });
    std::fputs(tree.c_str(), stdout);
    if (holding <= 1) {
        std::fflush(stdout);
        return QString();
    }
    std::fputs("choose\n", stdout);
    std::fflush(stdout);
    constexpr std::size_t kLongestName = 64 * 1024;
    std::optional<std::string> answer = inputLine(kLongestName);
    if (answer && !answer->empty() && answer->back() == '\r')
        answer->pop_back(); // typed at a terminal that sends CR LF
    if (!answer || answer->empty())
        return std::nullopt;
    const auto found = original.find(QString::fromStdString(*answer));
    if (found == original.end())
        throw std::runtime_error(path + " has no deck \"" + *answer +
                                 "\" holding cards (the lines \"deck\" printed name them)");
    return found->second;
}

} // namespace

std::string chooserName(const QString& name) {
    std::string shown;
    for (const char c : name.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else
            shown += c;
    }
    return shown;
}

QString deckNameOf(const std::string& printed) {
    std::string name;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] == '\\' && i + 1 < printed.size() && printed[i + 1] == '\\') {
            name += '\\';
            ++i;
        } else if (printed[i] == '\\' && i + 3 < printed.size() && printed[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(printed[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(printed[i + 3]))) {
            name += char(std::stoi(printed.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            name += printed[i];
        }
    }
    return QString::fromStdString(name);
}

int makeAnkiDeck(const AnkiRequest& request) {
    // The whole package is read and checked before DIR is touched.
    const std::unique_ptr<AnkiPackage> package = openPackage(request.package);
    AnkiRequest chosen = request;
    if (request.choose) {
        const std::optional<QString> deck = chooseDeck(*package, request.package);
        if (!deck)
            return kNothingChosen;
        chosen.deck = *deck;
    }
    const std::set<long long> chosenDecks = checkedRequest(*package, chosen);
    CardPlanner planner(*package, chosen, chosenDecks);
    // Loading the fonts takes megabytes that a package of images alone never needs; a font named
    // is still checked before anything is made.
    bool drawsText = !request.font.isEmpty();
    if (!drawsText)
        planner.forEach([&](const CardPlan& plan) {
            drawsText = plan.refusal.empty() && plan.side.images.isEmpty();
            return !drawsText;
        });
    int total = 0;
    planner.forEach([&](const CardPlan&) { return ++total > 0; }, false);
    if (request.choose) {
        std::printf("making\t%d\n", total);
        std::fflush(stdout);
    }
    std::optional<CardPainter> painter;
    if (drawsText)
        painter.emplace(request.font);
    WriteOptions options = request.options;
    options.lookalikes = true;
    DeckWriter writer(request.folder, options);
    writer.setTotal(total);
    planner.forEach([&](const CardPlan& plan) {
        const std::string answer = plan.answer.toStdString();
        if (!plan.refusal.empty()) {
            // Without an answer, the card is named by what it would show.
            const QString& shown = plan.side.answer;
            if (answer.empty() && !shown.isEmpty())
                writer.refuseEntry(plan.where, shown.toStdString(), plan.refusal);
            else
                writer.refuse(plan.where, answer, plan.refusal);
            return true;
        }
        const FieldContent& side = plan.side;
        if (side.images.isEmpty()) {
            if (side.text.isEmpty())
                writer.refuse(plan.where, answer,
                              holdsSound(plan.pictureHtml) ? "the picture side holds only a sound"
                                                           : "the picture side is empty");
            else
                writer.add(
                    plan.where, answer, [&] { return painter->prepareText(side.text); }, side.text);
            return true;
        }
        const QString name = mediaNameOf(*package, side.images.front());
        if (name.isEmpty()) {
            writer.refuse(plan.where, answer,
                          "the image \"" + side.images.front().toStdString() +
                              "\" is not in the package");
            return true;
        }
        std::size_t held = 0;
        writer.add(
            plan.where, answer,
            [&] {
                return mediaDrawJob(
                    name, [&] { return package->media(name); }, &held);
            },
            name, &held);
        return true;
    });
    return writer.finish();
}

std::string ankiListing(const std::string& path) {
    const std::unique_ptr<AnkiPackage> package = openPackage(path);
    const AnkiCollection& collection = package->collection();
    std::map<long long, int> cardsOfDeck;
    std::map<int, int> cardsOfType;
    int total = 0;
    forEachCard(
        *package, path,
        [&](const AnkiCard& card) {
            ++cardsOfDeck[card.deckId];
            ++cardsOfType[card.noteType];
            ++total;
            return true;
        },
        false);
    const auto cards = [](int count) {
        return std::to_string(count) + (count == 1 ? " card" : " cards");
    };
    std::string listing = path + " (" + package->form().toStdString() + "): " + cards(total) + "\n";
    listing += "Decks (--deck NAME takes a deck with its subdecks):\n";
    // The decks are sorted by name, so a deck's subdecks, and decks of its own name, are runs
    // of them: each is counted from sums of the cards before each deck.
    const std::vector<AnkiDeck>& decks = collection.decks();
    std::vector<long long> before(decks.size() + 1, 0);
    for (std::size_t i = 0; i < decks.size(); ++i)
        before[i + 1] = before[i] + cardsOfDeck[decks[i].id];
    const auto firstFrom = [&](const QString& name) {
        return std::size_t(std::partition_point(decks.begin(), decks.end(),
                                                [&](const AnkiDeck& deck) {
                                                    return deck.name.compare(
                                                               name, Qt::CaseInsensitive) < 0;
                                                }) -
                           decks.begin());
    };
    const auto cardsFrom = [&](const QString& from, const QString& to) {
        return before[firstFrom(to)] - before[firstFrom(from)];
    };
    for (const AnkiDeck& deck : decks) {
        // Names from "NAME::" up to "NAME:;" are those of its subdecks.
        const int count = int(cardsFrom(deck.name, deck.name + QChar(0)) +
                              cardsFrom(deck.name + "::", deck.name + ":;"));
        // Every collection has the Default deck, and exporters carry it into packages of other
        // decks: empty beside them, Anki shows it nowhere, and neither does the listing.
        constexpr long long kDefaultDeck = 1;
        if (deck.id == kDefaultDeck && count == 0 && decks.size() > 1)
            continue;
        const int own = cardsOfDeck[deck.id];
        listing += "  " + deck.name.toStdString() + ": " + cards(count) +
                   (own != count ? " (" + std::to_string(own) + " in it, the rest in subdecks)"
                                 : std::string()) +
                   "\n";
    }
    listing += "Note types (--fields FRONT,BACK takes fields by name or number):\n";
    for (std::size_t i = 0; i < collection.noteTypes().size(); ++i) {
        const AnkiNoteType& type = collection.noteTypes()[i];
        QStringList fields;
        for (int f = 0; f < type.fields.size(); ++f)
            fields.append(QString::number(f + 1) + " " + type.fields[f]);
        QStringList templates;
        for (const AnkiTemplate& shown : type.templates)
            templates.append(shown.name);
        listing += "  " + type.name.toStdString() + ": " + cards(cardsOfType[int(i)]) +
                   (type.cloze ? ", cloze" : ", cards " + templates.join(", ").toStdString()) +
                   "; fields " + fields.join(", ").toStdString() + "\n";
    }
    return listing;
}

std::string zipArchiveNotice(const std::string& name, const QByteArray& bytes) {
    if (!bytes.startsWith("PK\x03\x04") && !bytes.startsWith("PK\x05\x06"))
        return {};
    const QString file = QString::fromStdString(name);
    if (file.endsWith(QLatin1String(".colpkg"), Qt::CaseInsensitive) ||
        file.endsWith(QLatin1String(".apkg"), Qt::CaseInsensitive) ||
        bytes.contains("collection.anki2"))
        return placeName(name) + " is an Anki package (" +
               (file.endsWith(QLatin1String(".colpkg"), Qt::CaseInsensitive) ? "a whole collection"
                                                                             : "a deck") +
               "), not a word list: quorvals-deck anki reads it";
    return placeName(name) +
           " is a zip archive, not a word list: unpack it and give its lists to quorvals-deck "
           "words, its images to quorvals-deck pictures";
}

} // namespace quorvals

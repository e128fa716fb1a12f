// quorvals-deck anki: a picture for each card of an Anki package.

#include "commands/AnkiCommand.h"

#include "AnkiPackage.h"
#include "Cloze.h"
#include "drawing/CardPainter.h"
#include "drawing/ImageDrawing.h"
#include "input/InputFile.h"
#include "lists/FieldText.h"

#include <QRegularExpression>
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

bool inDeck(const QString& name, const QString& chosen) {
    return name.compare(chosen, Qt::CaseInsensitive) == 0 ||
           name.startsWith(chosen + "::", Qt::CaseInsensitive);
}

// The fields a card template shows, in order: {{Name}} and {{filter:Name}}, but not sections,
// comments or what Anki fills in itself; a front's {{type:Name}} is a box to type the answer in.
QStringList fieldsShown(const QString& format, const QStringList& fields, bool front) {
    static const QRegularExpression reference(QStringLiteral("\\{\\{([^}]*)\\}\\}"));
    QStringList shown;
    for (auto match = reference.globalMatch(format); match.hasNext();) {
        const QString inside = match.next().captured(1).trimmed();
        if (inside.isEmpty() || QStringLiteral("#^/!").contains(inside[0]) ||
            (front && inside.startsWith(QLatin1String("type:"))))
            continue;
        const QString name = inside.mid(inside.lastIndexOf(':') + 1).trimmed();
        if (fields.contains(name) && !shown.contains(name))
            shown.append(name);
    }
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
    QString answer;
    std::string refusal;
};

struct FieldChoice {
    int front = -1;
    int back = -1;
    std::string problem;
};

FieldChoice chosenFields(const AnkiNoteType& type, const QStringList& names) {
    FieldChoice choice;
    int* chosen[] = {&choice.front, &choice.back};
    for (int i = 0; i < 2; ++i) {
        bool isNumber = false;
        const int number = names[i].toInt(&isNumber);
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
            if (type.fields[f].compare(names[i], Qt::CaseInsensitive) == 0)
                *chosen[i] = f;
        if (*chosen[i] < 0) {
            choice.problem = "the note type \"" + type.name.toStdString() + "\" has no field \"" +
                             names[i].toStdString() + "\"";
            return choice;
        }
    }
    return choice;
}

// The card's own fields: the first its front template shows (holding something) is the picture
// side, the first its back template adds is the answer; Basic and its reverse card alike.
FieldChoice templateFields(const AnkiNoteType& type, const AnkiCard& card) {
    FieldChoice choice{0, 1, {}};
    if (card.ord < 0 || std::size_t(card.ord) >= type.templates.size())
        return choice;
    const AnkiTemplate& shown = type.templates[std::size_t(card.ord)];
    const QStringList front = fieldsShown(shown.question, type.fields, true);
    QStringList back = fieldsShown(shown.answer, type.fields, false);
    for (const QString& name : front)
        back.removeAll(name);
    const auto firstFilled = [&](const QStringList& names) {
        for (const QString& name : names) {
            const int index = int(type.fields.indexOf(name));
            if (index < card.fields.size() && !card.fields[index].trimmed().isEmpty())
                return index;
        }
        return names.isEmpty() ? -1 : int(type.fields.indexOf(names.front()));
    };
    if (const int index = firstFilled(front); index >= 0)
        choice.front = index;
    if (const int index = firstFilled(back); index >= 0)
        choice.back = index;
    else if (choice.front == 1)
        choice.back = 0;
    return choice;
}

QString fieldOf(const AnkiCard& card, int index) {
    return index >= 0 && index < card.fields.size() ? card.fields[index] : QString();
}

void planPlainCard(const AnkiNoteType& type, const AnkiCard& card, const FieldChoice& choice,
                   CardPlan& plan) {
    if (!choice.problem.empty()) {
        plan.refusal = choice.problem;
        return;
    }
    plan.pictureHtml = fieldOf(card, choice.front);
    const QString answerHtml = fieldOf(card, choice.back);
    const FieldContent answer = fieldContentOfHtml(answerHtml);
    plan.answer = answer.answer;
    const std::string field =
        "\"" +
        (choice.back < type.fields.size() ? type.fields[choice.back] : QString()).toStdString() +
        "\"";
    if (answer.answer.isEmpty())
        plan.refusal =
            !answer.images.isEmpty() ? "the answer field " + field + " holds only an image"
            : holdsSound(answerHtml) ? "the answer field " + field + " holds only a sound"
                                     : "the answer field " + field + " is empty";
}

int clozeField(const AnkiNoteType& type) {
    static const QRegularExpression cloze(QStringLiteral("\\{\\{cloze:([^}]*)\\}\\}"));
    for (const AnkiTemplate& shown : type.templates)
        if (const auto match = cloze.match(shown.question); match.hasMatch())
            if (const int index = int(type.fields.indexOf(match.captured(1).trimmed())); index >= 0)
                return index;
    return 0;
}

void planClozeCard(const AnkiNoteType& type, const AnkiCard& card, CardPlan& plan) {
    const int number = card.ord + 1;
    const ClozeCard cloze = clozeCard(fieldOf(card, clozeField(type)), number);
    if (cloze.answers.isEmpty()) {
        plan.refusal = "the note has no deletion c" + std::to_string(number);
        return;
    }
    // Anki's image occlusion hides shapes of a picture, named in its deletions.
    if (cloze.answers.front().startsWith(QLatin1String("image-occlusion:"))) {
        plan.refusal = "an image occlusion card: its deletions are shapes of a picture, not text";
        return;
    }
    QStringList answers;
    for (const QString& html : cloze.answers)
        answers.append(fieldContentOfHtml(html).answer);
    answers.removeAll(QString());
    plan.answer = answers.join(QLatin1String(", "));
    if (plan.answer.isEmpty()) {
        plan.refusal = "the deletion c" + std::to_string(number) + " is empty";
        return;
    }
    // The text is made plain with its gaps marked, then the gaps are written in, so that no
    // rule of the markup reads their brackets.
    QString text = fieldContentOfHtml(cloze.question).text;
    QString drawn;
    int gap = 0;
    for (const QChar c : text) {
        if (c != QChar(kClozeGap)) {
            drawn += c;
            continue;
        }
        const QString hint =
            gap < cloze.hints.size() ? fieldContentOfHtml(cloze.hints[gap]).answer : QString();
        drawn += "[" + (hint.isEmpty() ? QStringLiteral("...") : hint) + "]";
        ++gap;
    }
    // Drawn as a text: escaped, so that fieldContentOfHtml gives it back as it is.
    plan.pictureHtml = drawn.toHtmlEscaped().replace('\n', QLatin1String("<br>"));
}

std::vector<CardPlan> planCards(const AnkiPackage& package, const AnkiRequest& request) {
    const AnkiCollection& collection = package.collection();
    std::set<long long> chosenDecks;
    if (!request.deck.isEmpty()) {
        QStringList names;
        constexpr int kNamesShown = 12;
        for (const AnkiDeck& deck : collection.decks) {
            if (names.size() < kNamesShown)
                names.append("\"" + deck.name + "\"");
            if (inDeck(deck.name, request.deck))
                chosenDecks.insert(deck.id);
        }
        if (chosenDecks.empty())
            throw std::runtime_error(request.package + " has no deck \"" +
                                     request.deck.toStdString() + "\"; its decks are " +
                                     names.join(", ").toStdString() +
                                     (collection.decks.size() > std::size_t(kNamesShown)
                                          ? ", ... (anki --list shows them)"
                                          : ""));
    }
    if (!request.fields.isEmpty()) {
        for (const QString& name : request.fields) {
            bool isNumber = false;
            name.toInt(&isNumber);
            bool found = isNumber;
            for (const AnkiNoteType& type : collection.noteTypes)
                found = found || type.fields.contains(name, Qt::CaseInsensitive);
            if (!found)
                throw std::runtime_error("no note type of " + request.package + " has a field \"" +
                                         name.toStdString() + "\" (anki --list shows them)");
        }
    }
    std::vector<CardPlan> plans;
    std::set<long long> notesTaken;
    for (const AnkiCard& card : collection.cards) {
        if (!request.deck.isEmpty() && !chosenDecks.count(card.deckId))
            continue;
        const AnkiNoteType* type =
            card.noteType >= 0 ? &collection.noteTypes[std::size_t(card.noteType)] : nullptr;
        const bool cloze = type && type->cloze;
        // Fields named by the user make one picture of each note.
        if (!request.fields.isEmpty() && !cloze && !notesTaken.insert(card.noteId).second)
            continue;
        CardPlan plan;
        plan.where = placeName(request.package) + ": note " + std::to_string(card.note) +
                     (cloze ? ", c" : ", card ") + std::to_string(card.ord + 1);
        if (!type)
            plan.refusal = "its note type is not in the package";
        else if (cloze)
            planClozeCard(*type, card, plan);
        else
            planPlainCard(*type, card,
                          request.fields.isEmpty() ? templateFields(*type, card)
                                                   : chosenFields(*type, request.fields),
                          plan);
        plans.push_back(std::move(plan));
    }
    return plans;
}

} // namespace

int makeAnkiDeck(const AnkiRequest& request) {
    // The whole package is read and checked before DIR is touched.
    const std::unique_ptr<AnkiPackage> package = openPackage(request.package);
    const std::vector<CardPlan> plans = planCards(*package, request);
    CardPainter painter(request.font);
    DeckWriter writer(request.folder, request.options);
    writer.setTotal(int(plans.size()));
    for (const CardPlan& plan : plans) {
        const std::string answer = plan.answer.toStdString();
        if (!plan.refusal.empty()) {
            // Without an answer, the card is named by what it would show.
            const QString shown = fieldContentOfHtml(plan.pictureHtml).answer;
            if (answer.empty() && !shown.isEmpty())
                writer.refuseEntry(plan.where, shown.toStdString(), plan.refusal);
            else
                writer.refuse(plan.where, answer, plan.refusal);
            continue;
        }
        const FieldContent side = fieldContentOfHtml(plan.pictureHtml);
        if (side.images.isEmpty()) {
            if (side.text.isEmpty())
                writer.refuse(plan.where, answer,
                              holdsSound(plan.pictureHtml) ? "the picture side holds only a sound"
                                                           : "the picture side is empty");
            else
                writer.add(plan.where, answer, [&] { return painter.prepareText(side.text); });
            continue;
        }
        const QString name = mediaNameOf(*package, side.images.front());
        if (name.isEmpty()) {
            writer.refuse(plan.where, answer,
                          "the image \"" + side.images.front().toStdString() +
                              "\" is not in the package");
            continue;
        }
        writer.add(plan.where, answer, [&]() -> DrawJob {
            try {
                QByteArray bytes = package->media(name);
                return [bytes = std::move(bytes), name] {
                    Drawing drawing = drawImageBytes(bytes);
                    if (auto* reason = std::get_if<std::string>(&drawing))
                        *reason = "the image \"" + name.toStdString() + "\": " + *reason;
                    return drawing;
                };
            } catch (const AnkiError& error) {
                return [reason = std::string(error.what())] { return Drawing(reason); };
            }
        });
    }
    return writer.finish();
}

std::string ankiListing(const std::string& path) {
    const std::unique_ptr<AnkiPackage> package = openPackage(path);
    const AnkiCollection& collection = package->collection();
    std::map<long long, int> cardsOfDeck;
    std::map<int, int> cardsOfType;
    for (const AnkiCard& card : collection.cards) {
        ++cardsOfDeck[card.deckId];
        ++cardsOfType[card.noteType];
    }
    const auto cards = [](int count) {
        return std::to_string(count) + (count == 1 ? " card" : " cards");
    };
    std::string listing = path + " (" + package->form().toStdString() +
                          "): " + cards(int(collection.cards.size())) + "\n";
    listing += "Decks (--deck NAME takes a deck with its subdecks):\n";
    for (const AnkiDeck& deck : collection.decks) {
        int count = 0;
        for (const AnkiDeck& other : collection.decks)
            if (inDeck(other.name, deck.name))
                count += cardsOfDeck[other.id];
        // Every collection has the Default deck, and exporters carry it into packages of other
        // decks: empty beside them, Anki shows it nowhere, and neither does the listing.
        constexpr long long kDefaultDeck = 1;
        if (deck.id == kDefaultDeck && count == 0 && collection.decks.size() > 1)
            continue;
        const int own = cardsOfDeck[deck.id];
        listing += "  " + deck.name.toStdString() + ": " + cards(count) +
                   (own != count ? " (" + std::to_string(own) + " in it, the rest in subdecks)"
                                 : std::string()) +
                   "\n";
    }
    listing += "Note types (--fields FRONT,BACK takes fields by name or number):\n";
    for (std::size_t i = 0; i < collection.noteTypes.size(); ++i) {
        const AnkiNoteType& type = collection.noteTypes[i];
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

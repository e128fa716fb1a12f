/*
 * Turns a deck file into a deck folder to play. It runs quorvals-deck into a temporary folder,
 * renames the result into madeDecksFolder() and records it in the DeckList. deckFor either replays
 * the deck made of the file last, through updated, which reruns the tool only when the file's
 * stamp changed and links in just the new pictures, or it makes a deck afresh. For packages, the
 * tree of decks the tool prints goes to a Chooser, and the chosen name is written back on the
 * tool's input. make drives the process inside a local QEventLoop and counts .bmp files for the
 * progress window; placeAndSummarise then renames, records and shows the summary.
 */
#include "FileDeck.h"

#include "Announcer.h"
#include "cards/AnswerRules.h"
#include "commands/AnkiCommand.h"
#include "DeckList.h"
#include "DeckToolRun.h"
#include "EarlyMaking.h"
#include "KnownFiles.h"
#include "MakingFolder.h"
#include "PictureRules.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>
#include <sstream>
#include <unistd.h>

namespace quorvals::FileDeck {

namespace {

namespace fs = std::filesystem;

// A name a folder may have: no "/", no leading ".", not too long.
std::string folderName(std::string name) {
    // "/" and control bytes become "_", so "a/b" gives "a_b"; bytes of 0x80 and above are kept for
    // UTF-8.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    // Leading dots are removed, so "..notes" gives "notes".
    while (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    // Cutting at 80 bytes may split a UTF-8 character: trailing continuation bytes (10xxxxxx) are
    // popped, then a lead byte left bare. If a 3-byte character starts at byte 78, bytes 79 and
    // then 78 go, leaving 78 bytes.
    if (name.size() > 80) {
        name.resize(80);
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back();
    }
    // A name emptied by this cleaning, such as "...", becomes "deck".
    return name.empty() ? "deck" : name;
}

// A deck of a package's tree as quorvals-deck anki --choose prints it.
struct TreeDeck {
    // It is written back on the tool's input, with a newline, to answer its question.
    std::string printed; // the name as printed, which names it in the answer
    // deckNameOf(printed); it is matched against the made decks' sourceDeck, and its "::" parts
    // build the tree.
    QString name;        // its own
    // Parsed with atoi from the first field after "deck", which stops at the tab.
    int cards = 0;       // with its subdecks'
};

// Cancel has a null deck when the dialog is rejected. Made means the chosen deck is among the
// learner's, and make then stops the tool without making anything.
struct Choice {
    enum class Kind { Cancel, Make, Made };
    Kind kind = Kind::Cancel;
    const TreeDeck* deck = nullptr;
};

using Chooser = std::function<Choice(const std::vector<TreeDeck>&)>;

// The package's decks as Anki shows them: a tree by "::", each with the cards in it and its
// subdecks; those in `made` are marked, and choosing one plays it.
Choice chooseDeck(const std::vector<TreeDeck>& decks, const std::set<QString>& made,
                  const QString& fileName, QWidget* parent) {
    // The dialog is modal, on the stack, and owns every widget created with new below.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose a Deck"));
    auto* layout = new QVBoxLayout(&dialog);
    QString question =
        QStringLiteral("\"%1\" holds several decks. Which one do you want to learn?").arg(fileName);
    if (!made.empty())
        question +=
            QStringLiteral(" Those marked \"made\" are among your decks, with your scores.");
    auto* label = new QLabel(question);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* tree = new QTreeWidget;
    // The third column is asked for only when some deck is made already.
    tree->setColumnCount(made.empty() ? 2 : 3);
    tree->setHeaderLabels(
        {QStringLiteral("Deck"), QStringLiteral("Cards"), QStringLiteral("Your deck")});
    tree->setAccessibleName(QStringLiteral("Decks"));
    tree->setAccessibleDescription(QStringLiteral("The package's decks, with their cards"));
    tree->setAllColumnsShowFocus(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < tree->columnCount(); ++column)
        tree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    label->setBuddy(tree);
    std::map<QString, QTreeWidgetItem*> items;
    // An item whose parent name has no item yet becomes top level. For "A::B::C", cut is before
    // "C", shown is "C" and the parent sought is "A::B".
    for (std::size_t i = 0; i < decks.size(); ++i) { // parents come before their subdecks
        const QString& name = decks[i].name;
        const int cut = int(name.lastIndexOf(QStringLiteral("::")));
        const QString shown = cut < 0 ? name : name.mid(cut + 2);
        const auto parentItem = cut < 0 ? items.end() : items.find(name.left(cut));
        auto* item = parentItem == items.end() ? new QTreeWidgetItem(tree)
                                               : new QTreeWidgetItem(parentItem->second);
        item->setText(0, shown);
        item->setText(1, QString::number(decks[i].cards));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (made.count(name))
            item->setText(2, QStringLiteral("made"));
        // The index into `decks` lets chosen() map the current item back to its TreeDeck, so
        // `decks` must outlive the dialog.
        item->setData(0, Qt::UserRole, qulonglong(i));
        items[name] = item;
    }
    tree->expandAll();
    // With no decks, topLevelItem(0) is null, chosen() returns null, and accepting still gives
    // Cancel.
    tree->setCurrentItem(tree->topLevelItem(0));
    layout->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto chosen = [&]() -> const TreeDeck* {
        const QTreeWidgetItem* item = tree->currentItem();
        return item ? &decks[item->data(0, Qt::UserRole).toULongLong()] : nullptr;
    };
    // It is run once now and on each change of the current item, so OK reads Play for a made deck
    // and Make Deck otherwise.
    const auto nameTheButton = [&] {
        const TreeDeck* deck = chosen();
        ok->setText(deck && made.count(deck->name) ? QStringLiteral("Play")
                                                   : QStringLiteral("Make Deck"));
    };
    nameTheButton();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &dialog, nameTheButton);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking an item, or pressing Enter on it, accepts as OK does.
    QObject::connect(tree, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 320)));
    // A rejected dialog, or no current item, gives a default Choice: Cancel with a null deck.
    if (dialog.exec() != QDialog::Accepted || !chosen())
        return {};
    return {made.count(chosen()->name) ? Choice::Kind::Made : Choice::Kind::Make, chosen()};
}

// Pictures made so far in a folder being made: names read, nothing stat'ed.
int picturesIn(const fs::path& folder) {
    int count = 0;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::size_t length = std::strlen(entry->d_name);
            count += length > 4 && std::strcmp(entry->d_name + length - 4, ".bmp") == 0;
        }
        ::closedir(listing);
    }
    return count;
}

// The outcome of make; cancelled is also set when the chosen deck is already made, so callers
// place nothing.
struct Run {
    bool cancelled = false;
    int made = 0;
    QString messages;          // what quorvals-deck said of refusals and warnings
    QString deck;              // the deck chosen, with its own name; empty for all
    bool chosenIsMade = false; // the deck chosen is among the learner's: nothing was made
};

// Runs quorvals-deck into `out`, with a progress window once it takes more than half a second.
// With a chooser, the command is anki --choose: the chooser answers its question. A run started
// before the application object is given as `started`.
Run make(const std::string& deckTool, const QStringList& arguments, const fs::path& out, int total,
         const QString& title, QWidget* parent, const Chooser& chooser = {},
         DeckToolRun* started = nullptr) {
    // `own` holds a process only when no early run was given; `process` refers to whichever one is
    // used.
    std::unique_ptr<DeckToolRun> own;
    if (!started)
        own = std::make_unique<DeckToolRun>(deckTool, arguments, bool(chooser));
    DeckToolRun& process = started ? *started : *own;

    Run run;
    QEventLoop loop;
    bool asked = false; // the question is read and not answered yet
    std::vector<TreeDeck> tree;
    std::unique_ptr<QProgressDialog> progress;
    Announcer* announcer = nullptr;
    int quartersTold = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        if (!progress || total <= 0)
            return;
        // Capped at total - 1, so the bar never reads full while the tool still runs: 40 of 40
        // shows 39.
        const int made = std::min(picturesIn(out), total - 1);
        progress->setValue(made);
        // A screen reader is told each quarter, not each tick.
        if (const int quarters = int(4LL * made / total);
            progress->isVisible() && quarters > quartersTold) {
            quartersTold = quarters;
            announcer->announce(QStringLiteral("%1 of %2 pictures made").arg(made).arg(total));
        }
    });
    // It does nothing while a window exists. It is created afresh after the chooser, because the
    // loop resets progress before asking.
    const auto showProgress = [&] {
        if (progress)
            return;
        progress = std::make_unique<QProgressDialog>(title, QStringLiteral("Cancel"), 0,
                                                     std::max(total, 0), parent);
        progress->setWindowTitle(QStringLiteral("Making a Deck"));
        progress->setAccessibleName(QStringLiteral("Making a deck"));
        if (auto* bar = progress->findChild<QProgressBar*>())
            bar->setAccessibleName(QStringLiteral("Pictures made"));
        announcer = new Announcer(progress.get());
        quartersTold = 0;
        // The summary's Close icon is loaded (its theme, the image readers) while the deck is
        // made, not after.
        (void)QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(16);
        // The window appears only once the run passes half a second. AutoClose and AutoReset are
        // off, so reaching the maximum neither hides nor resets it.
        progress->setMinimumDuration(500);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
        // Killing the tool ends the loop, and `cancelled` makes make return before any error is
        // thrown.
        QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
            run.cancelled = true;
            process.kill();
        });
        ticks.start(200);
    };
    // The tool's lines are "deck\t<cards>\t<printed name>", "choose" and "making\t<total>"; others
    // are ignored. Reading stops at "choose", so later lines wait until the question is answered.
    const auto readOutput = [&] {
        while (!asked && process.canReadLine()) {
            QByteArray read = process.readLine();
            // Only the newline is cut, not blanks, since the printed name must be sent back byte
            // for byte.
            read.chop(read.endsWith('\n') ? 1 : 0); // a name may end in blanks
            const std::string line = read.toStdString();
            const std::size_t tab = line.find('\t');
            const std::string word = line.substr(0, tab);
            const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
            const std::size_t nameTab = rest.find('\t');
            if (word == "deck" && nameTab != std::string::npos) {
                // "deck\t12\tFrench::Verbs" gives cards 12 and printed "French::Verbs".
                TreeDeck deck{rest.substr(nameTab + 1), {}, std::atoi(rest.c_str())};
                deck.name = deckNameOf(deck.printed);
                tree.push_back(std::move(deck));
            } else if (word == "choose") {
                asked = true;
                loop.quit();
            } else if (word == "making") {
                // The count of pictures to come replaces the caller's `total`; a negative one is
                // clamped to 0 for the bar.
                total = std::atoi(rest.c_str());
                showProgress();
                progress->setMaximum(std::max(total, 0));
            }
        }
    };
    // The second callback only quits the loop, so loop.exec returns once the tool is done.
    process.watch(readOutput, [&] { loop.quit(); });
    // When the tool did not start, the loop below is skipped and the start error is thrown after
    // the cancel check.
    const bool running = process.startError().empty();
    // With a chooser, the window waits 500 ms and appears only if no question came by then, so a
    // quick question does not flash a progress window before the chooser.
    if (!chooser)
        showProgress();
    else // while the package is read
        QTimer::singleShot(500, &loop, [&] {
            if (!asked)
                showProgress();
        });
    // Each pass waits for either a question or the end of the run; the end without a question
    // leaves the loop.
    while (running && process.running()) {
        if (!asked)
            loop.exec();
        if (!asked)
            break;
        // The progress window is removed so the chooser is not shown behind it.
        progress.reset();
        ticks.stop();
        const Choice choice = chooser(tree);
        asked = false;
        // For Cancel or Made, an empty answer is sent and input closed; the tool gets 5 s to
        // finish before it is killed. run.deck is kept for Made, so deckFor can find that deck's
        // entry.
        if (choice.kind != Choice::Kind::Make) {
            run.cancelled = true;
            run.chosenIsMade = choice.kind == Choice::Kind::Made;
            if (choice.deck)
                run.deck = choice.deck->name;
            process.write("\n");
            process.closeWriteChannel();
            if (!process.waitForFinished(5000))
                process.kill();
            break;
        }
        // The chosen deck's card count becomes the total, so the bar has a maximum even before a
        // "making" line.
        run.deck = choice.deck->name;
        total = choice.deck->cards;
        process.write(QByteArray::fromStdString(choice.deck->printed + '\n'));
        // Closing input allows one answer; the loop goes on until the tool ends or asks again.
        process.closeWriteChannel();
        showProgress();
    }
    ticks.stop();
    // After a break, the run is waited for with no time limit.
    if (process.running())
        process.waitForFinished(-1);
    if (run.cancelled)
        return run;
    if (!running)
        throw QuizError("Cannot start \"" + deckTool + "\". " + process.startError());
    run.messages = QString::fromUtf8(process.standardError());
    run.made = picturesIn(out);
    // An abnormal exit, an exit code above 1, or no pictures at all is an error. The argument
    // before the output folder names the source: the file for deckFor, or the command's last
    // argument for makeReadyDeck.
    if (!process.exitedNormally() || process.exitCode() > 1 || run.made == 0)
        throw QuizError("No deck could be made from \"" +
                        arguments.value(arguments.size() - 2).toStdString() + "\".\n" +
                        run.messages.trimmed().toStdString());
    return run;
}

// What was made and refused, before the quiz starts; whether to play.
bool showSummary(const QString& text, const QString& messages, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Deck Made"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wrapped text would otherwise be given the narrow width a label picks for itself.
    constexpr int kLineCharacters = 60;
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * kLineCharacters);
    label->setAccessibleName(QStringLiteral("What was made"));
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox;
    QPushButton* play = buttons->addButton(QStringLiteral("Play"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    // The list of messages, and Copy, appear only when the tool said something.
    if (!messages.isEmpty()) {
        auto* list = new QPlainTextEdit(messages);
        list->setReadOnly(true);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        list->setAccessibleName(QStringLiteral("What was refused, and why"));
        list->setTabChangesFocus(true);
        layout->addWidget(list);
        QPushButton* copy =
            buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
        QObject::connect(copy, &QPushButton::clicked, &dialog,
                         [messages] { QApplication::clipboard()->setText(messages); });
        dialog.resize(640, 400);
    }
    layout->addWidget(buttons);
    play->setDefault(true);
    play->setFocus();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The focus is on Play, so a screen reader would read the button and not what was made.
    auto* announcer = new Announcer(&dialog);
    // The zero-delay timer fires once exec has started the dialog's event loop.
    QTimer::singleShot(0, &dialog, [announcer, text] { announcer->announce(text); });
    // True only for Play, the AcceptRole button; Close and Escape reject.
    return dialog.exec() == QDialog::Accepted;
}

struct Picture {
    std::string name;
    std::string answer;
};

// The answer and the picture's bytes, joined by a NUL, so the answer cannot run into the key. Two
// files match only with the same answer and the same bytes; a file that cannot be read counts as
// empty.
std::string contentKey(const std::string& answer, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return answer + '\0' + keyOf(bytes.str());
}

// Only regular .bmp files whose names give a picture number of 0 or more are kept. Sorting by
// number, then name, puts the highest number last.
std::vector<std::pair<long long, std::string>> numberedPictures(const fs::path& folder) {
    std::vector<std::pair<long long, std::string>> pictures;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const long long number = pictureNumberOf(name);
        if (number >= 0 && entry.path().extension() == ".bmp" && entry.is_regular_file())
            pictures.emplace_back(number, name);
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// Moves into `deck` the pictures of `fresh` that it does not hold yet (the same answer and the
// same picture), numbered on after its highest; nothing in `deck` is changed. How many.
int addNewPictures(const fs::path& fresh, const fs::path& deck) {
    // `held` counts each key, so copies are matched one for one. If the deck holds two identical
    // pictures, the first two identical fresh ones are skipped and a third is added.
    std::map<std::string, int> held;
    long long next = 1;
    for (const auto& [number, name] : numberedPictures(deck)) {
        ++held[contentKey(answerTextOf(name), deck / name)];
        // Numbers rise through the sorted list, so this ends one past the highest: a deck numbered
        // 1 to 7 gives 8, and an empty deck keeps 1.
        next = number + 1;
    }
    int added = 0;
    for (const auto& [number, name] : numberedPictures(fresh)) {
        const std::string answer = answerTextOf(name);
        if (auto found = held.find(contentKey(answer, fresh / name));
            found != held.end() && found->second > 0) {
            --found->second;
            continue;
        }
        const fs::path target = deck / pictureName(next, answer);
        // A link never replaces a file, as a rename would.
        if (::link((fresh / name).c_str(), target.c_str()) != 0)
            throw QuizError("Cannot create file \"" + target.string() + "\". " +
                            std::strerror(errno));
        ++next;
        ++added;
    }
    return added;
}

QString plural(int count, const char* one, const char* many) {
    // plural(1, "picture", "pictures") gives "1 picture"; plural(3, ...) gives "3 pictures".
    return QString::number(count) + " " + QString::fromLatin1(count == 1 ? one : many);
}

// Renames a made deck into place, whole, records it in the list, and shows the summary; the
// folder to play, or empty when the learner closed the summary.
std::string placeAndSummarise(const Run& run, const fs::path& out, const fs::path& folder,
                              const QString& madeFrom, QWidget* parent,
                              const std::function<void(DeckEntry&)>& describe) {
    // A failed rename is accepted when the folder already exists; only otherwise is it an error.
    // errno is saved first because is_directory may change it.
    if (::rename(out.c_str(), folder.c_str()) != 0) {
        const int reason = errno;
        if (!fs::is_directory(folder))
            throw QuizError("Cannot create folder \"" + folder.string() + "\". " +
                            std::strerror(reason));
    }
    // The list is loaded, changed and saved after the rename, so its entry names a folder that
    // exists.
    DeckList list = DeckList::load();
    describe(list.entryFor(folder.string(), DeckEntry::Kind::Made));
    list.save();

    QString messages = run.messages;
    // The tool's messages name files under the temporary folder; they are rewritten to the deck's
    // place.
    messages.replace(QString::fromStdString(out.string()), QString::fromStdString(folder.string()));
    int refused = 0;
    // A refusal is any line holding ": refused ", counted once per line.
    for (const QString& line : messages.split('\n'))
        refused += line.contains(QLatin1String(": refused "));
    QString text = QStringLiteral("Made %1 %2, kept with your scores in \"%3\".")
                       .arg(plural(run.made, "picture", "pictures"), madeFrom,
                            QString::fromStdString(folder.string()));
    if (refused > 0)
        text += QStringLiteral("\n%1 refused, each with its reason:")
                    .arg(plural(refused, "card was", "cards were"));
    else if (!messages.trimmed().isEmpty())
        text += QStringLiteral("\nNotes:");
    // Closing the summary returns empty, but the deck stays placed and listed.
    if (!showSummary(text, messages.trimmed(), parent))
        return {};
    return folder.string();
}

// A made deck, played as it is or, when its file changed, with the file's new pictures added.
std::string updated(const DeckEntry& made, const std::string& file, const Stamp& stamp,
                    const std::string& deckTool, QWidget* parent) {
    std::string folder = made.folder;
    // The same size and the same nanosecond modification time count as unchanged, and the tool is
    // not run.
    if (made.sourceSize == stamp.size && made.sourceTime == stamp.time)
        return folder;
    const QString fileName = QString::fromStdString(fs::path(file).filename().string());
    QStringList arguments{QString::fromStdString(commandFor(file))};
    // A deck chosen from a package is made again with --deck; otherwise the whole file is.
    if (isPackage(file)) {
        if (!made.sourceDeck.empty())
            arguments << QStringLiteral("--deck") << QString::fromStdString(made.sourceDeck);
    }
    const MakingFolder temporary(madeDecksFolder());
    const fs::path out = temporary.path() / "deck";
    arguments << QStringLiteral("--") << QString::fromStdString(file)
              << QString::fromStdString(out.string());
    // With a total of 0, the progress ticks show nothing until a "making" line gives the count.
    const Run run = make(deckTool, arguments, out, 0,
                         QStringLiteral("Looking for new cards in \"%1\"…").arg(fileName), parent);
    // On cancel, the stamp is not updated, so the next use checks the file again.
    if (run.cancelled)
        return folder; // the deck as it was
    const int added = addNewPictures(out, folder);
    DeckList list = DeckList::load();
    // The new stamp is saved even when nothing was added, so the next use skips the tool.
    DeckEntry& entry = list.entryFor(folder, DeckEntry::Kind::Made);
    entry.sourceSize = stamp.size;
    entry.sourceTime = stamp.time;
    list.save();
    if (added > 0) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("New Cards"),
                        QStringLiteral("\"%1\" has changed: %2 added to your deck.")
                            .arg(fileName, plural(added, "new picture", "new pictures")),
                        QMessageBox::Ok, parent);
        // Plain text, so a file name is not taken as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return folder;
}

} // namespace

namespace {

// The decks already made of a file, by the package's deck they were made of.
std::map<QString, DeckEntry> decksMadeOf(const DeckList& list, const std::string& file) {
    // Entries whose folders are gone are skipped. The key is sourceDeck, empty for a whole file;
    // with duplicate keys, emplace keeps the first.
    std::map<QString, DeckEntry> made;
    for (const DeckEntry& entry : list.entries())
        if (entry.kind == DeckEntry::Kind::Made && entry.source == file &&
            fs::is_directory(entry.folder))
            made.emplace(QString::fromStdString(entry.sourceDeck), entry);
    return made;
}

} // namespace

std::string deckFor(const std::string& given, const std::string& deckTool, QWidget* parent,
                    bool askAgain, const std::shared_ptr<EarlyMaking>& early) {
    // The path is made canonical so that it matches the `source` recorded in the entries.
    const std::string file = canonical(given).string();
    if (!isDeckFile(file))
        throw QuizError("Quorvals cannot make a deck from \"" + given +
                        "\": it reads Anki packages (.apkg, .colpkg), Mnemosyne exports (.cards), "
                        "KWordQuiz and Parley files (.kvtml) and word lists (.txt, .tsv, .csv).");
    const Stamp stamp = stampOf(file);
    const DeckList list = DeckList::load();
    const fs::path decks = madeDecksFolder();
    const QString fileName = QString::fromStdString(fs::path(file).filename().string());

    const std::map<QString, DeckEntry> made = decksMadeOf(list, file);
    // True when any live deck of the file was made from one deck of a package.
    bool chosenBefore = false; // the file held several decks, and one was chosen
    for (const auto& entry : made)
        chosenBefore = chosenBefore || !entry.first.isEmpty();
    // The last deck made is replayed, unless askAgain is given for a package from which a deck was
    // chosen before. A package made whole never reopens the chooser.
    if (const DeckEntry* last = list.madeFrom(file);
        last && fs::is_directory(last->folder) && !(askAgain && chosenBefore && isPackage(file)))
        return updated(*last, file, stamp, deckTool, parent);

    Chooser chooser;
    if (isPackage(file)) {
        std::set<QString> madeDecks;
        for (const auto& entry : made)
            madeDecks.insert(entry.first);
        chooser = [madeDecks, fileName, parent](const std::vector<TreeDeck>& tree) {
            return chooseDeck(tree, madeDecks, fileName, parent);
        };
    }
    // The run started early is this one, when nothing has changed in between.
    EarlyMaking* const started =
        early && early->file == file && early->deckTool == deckTool && made.empty() ? early.get()
                                                                                    : nullptr;
    // Without an early run, a new temporary folder is made under the decks folder, so the rename
    // below stays on one filesystem.
    std::unique_ptr<MakingFolder> own;
    if (!started)
        own = std::make_unique<MakingFolder>(decks);
    const fs::path out = (started ? started->temporary : *own).path() / "deck";
    const QStringList arguments = makingArguments(file, out);
    const Run run = make(deckTool, arguments, out, 0,
                         QStringLiteral("Making a deck from \"%1\"…").arg(fileName), parent,
                         chooser, started ? &started->run : nullptr);
    // run.deck is a TreeDeck name, and decksMadeOf keys on sourceDeck, which was saved from that
    // same name.
    if (run.chosenIsMade)
        return updated(made.at(run.deck), file, stamp, deckTool, parent);
    if (run.cancelled)
        return {};
    const std::string deck = run.deck.toStdString();
    // "Vocab.apkg" with the deck "French::Verbs" gives "Vocab - Verbs".
    std::string name = fs::path(file).stem().string();
    if (!deck.empty())
        name +=
            " - " + deck.substr(deck.rfind("::") == std::string::npos ? 0 : deck.rfind("::") + 2);
    // The key covers file and deck, so each deck of a file gets its own folder and the same choice
    // gives the same folder again.
    const fs::path folder = decks / (folderName(name) + "-" + keyOf(file + '\n' + deck));
    return placeAndSummarise(
        run, out, folder,
        QStringLiteral("from \"%1\"%2")
            .arg(fileName,
                 deck.empty() ? QString() : QStringLiteral(" (the deck \"%1\")").arg(run.deck)),
        parent, [&](DeckEntry& entry) {
            entry.source = file;
            entry.sourceDeck = deck;
            entry.sourceSize = stamp.size;
            entry.sourceTime = stamp.time;
        });
}

std::string makeReadyDeck(const std::string& deckTool, const QStringList& command,
                          const std::string& name, const std::string& description, int total,
                          QWidget* parent) {
    const fs::path decks = madeDecksFolder();
    // The key covers the whole command, so different choices give different folders.
    const fs::path folder =
        decks / (folderName(name) + "-" + keyOf(command.join('\n').toStdString()));
    if (fs::is_directory(folder))
        return folder.string(); // made with these choices before: the same deck, its scores
    const MakingFolder temporary(decks);
    const fs::path out = temporary.path() / "deck";
    // The output folder is added as the command's last argument.
    const Run run = make(
        deckTool, QStringList(command) << QString::fromStdString(out.string()), out, total,
        QStringLiteral("Making the deck \"%1\"…").arg(QString::fromStdString(description)), parent);
    if (run.cancelled)
        return {};
    return placeAndSummarise(run, out, folder,
                             QStringLiteral("as \"%1\"").arg(QString::fromStdString(description)),
                             parent, [&](DeckEntry& entry) {
                                 // The kind is set to Ready over the Made passed to entryFor, and
                                 // sourceDeck holds the description.
                                 entry.kind = DeckEntry::Kind::Ready;
                                 entry.sourceDeck = description;
                             });
}

} // namespace quorvals::FileDeck

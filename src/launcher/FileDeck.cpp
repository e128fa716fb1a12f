#include "FileDeck.h"

#include "AnkiPackage.h"
#include "cards/AnswerRules.h"
#include "DeckList.h"
#include "PictureRules.h"
#include "QuizError.h"
#include "UserDeck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals::FileDeck {

namespace {

namespace fs = std::filesystem;

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool isPackage(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".apkg" || extension == ".colpkg";
}

// The subcommand that reads the file: its name tells, as it does the learner.
QString commandFor(const std::string& path) {
    if (isPackage(path))
        return QStringLiteral("anki");
    return lowerExtension(path) == ".cards" ? QStringLiteral("mnemosyne") : QStringLiteral("words");
}

struct Stamp {
    std::int64_t size = -1;
    std::int64_t time = -1;
};

Stamp stampOf(const std::string& file) {
    struct stat status;
    if (::stat(file.c_str(), &status) != 0)
        throw QuizError("Cannot open file \"" + file + "\". " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw QuizError("\"" + file + "\" is not a file that Quorvals makes a deck from.");
    return {std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// A name a folder may have: no "/", no leading ".", not too long.
std::string folderName(std::string name) {
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    while (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    if (name.size() > 80) {
        name.resize(80);
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back();
    }
    return name.empty() ? "deck" : name;
}

// The package's decks as Anki shows them: a tree by "::", each with the cards in it and its
// subdecks. The learner's choice, or nullopt when they cancelled; empty for every deck.
// `total` is set to the chosen deck's cards.
std::optional<std::string> chooseDeck(const std::string& file, int& total, QWidget* parent) {
    std::unique_ptr<AnkiPackage> package;
    try {
        package = std::make_unique<AnkiPackage>(file);
    } catch (const AnkiError& error) {
        throw QuizError(fs::path(file).filename().string() + ": " + error.what());
    }
    const AnkiCollection& collection = package->collection();
    std::map<long long, int> own;
    for (const AnkiCard& card : collection.cards)
        ++own[card.deckId];
    std::map<QString, int> counts; // by full name, with the subdecks'
    for (const AnkiDeck& deck : collection.decks) {
        const QStringList parts = deck.name.split(QStringLiteral("::"));
        for (int i = 1; i <= parts.size(); ++i)
            counts[parts.mid(0, i).join(QStringLiteral("::"))] += own[deck.id];
    }
    std::erase_if(counts, [](const auto& entry) { return entry.second == 0; });
    total = int(collection.cards.size());
    const auto holding =
        std::count_if(own.begin(), own.end(), [](const auto& deck) { return deck.second > 0; });
    if (holding <= 1)
        return std::string(); // one deck, or none: quorvals-deck says what is wrong

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose a Deck"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label =
        new QLabel(QStringLiteral("\"%1\" holds several decks. Which one do you want to learn?")
                       .arg(QString::fromStdString(fs::path(file).filename().string())));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* tree = new QTreeWidget;
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Deck"), QStringLiteral("Cards")});
    tree->setAccessibleName(QStringLiteral("Decks"));
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    label->setBuddy(tree);
    std::map<QString, QTreeWidgetItem*> items;
    for (const auto& [name, count] : counts) { // parents sort before their subdecks
        const int cut = int(name.lastIndexOf(QStringLiteral("::")));
        const QString shown = cut < 0 ? name : name.mid(cut + 2);
        const auto parentItem = cut < 0 ? items.end() : items.find(name.left(cut));
        auto* item = parentItem == items.end() ? new QTreeWidgetItem(tree)
                                               : new QTreeWidgetItem(parentItem->second);
        item->setText(0, shown);
        item->setText(1, QString::number(count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, name);
        items[name] = item;
    }
    tree->expandAll();
    tree->setCurrentItem(tree->topLevelItem(0));
    layout->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Make Deck"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 320)));
    if (dialog.exec() != QDialog::Accepted || !tree->currentItem())
        return std::nullopt;
    total = tree->currentItem()->text(1).toInt();
    return tree->currentItem()->data(0, Qt::UserRole).toString().toStdString();
}

int picturesIn(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error))
        count += entries->path().extension() == ".bmp";
    return count;
}

struct Run {
    bool cancelled = false;
    int made = 0;
    QString messages; // what quorvals-deck said of refusals and warnings
};

// Runs quorvals-deck into `out`, with a progress window once it takes more than half a second.
Run make(const std::string& deckTool, const QStringList& arguments, const fs::path& out, int total,
         const QString& title, QWidget* parent) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString(deckTool));
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    QProgressDialog progress(title, QStringLiteral("Cancel"), 0, total > 0 ? total : 0, parent);
    progress.setWindowTitle(QStringLiteral("Making a Deck"));
    progress.setAccessibleName(QStringLiteral("Making a deck"));
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    Run run;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        run.cancelled = true;
        process.kill();
    });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &progress, [&] {
        const int made = picturesIn(out);
        progress.setValue(total > 0 ? std::min(made, total - 1) : 0);
    });
    ticks.start(100);
    process.start();
    if (process.waitForStarted(-1))
        loop.exec();
    ticks.stop();
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    if (run.cancelled)
        return run;
    if (process.error() == QProcess::FailedToStart)
        throw QuizError("Cannot start \"" + deckTool + "\". " +
                        process.errorString().toStdString());
    run.messages = QString::fromUtf8(process.readAllStandardError());
    run.made = picturesIn(out);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1 || run.made == 0)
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
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox;
    QPushButton* play = buttons->addButton(QStringLiteral("Play"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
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
    return dialog.exec() == QDialog::Accepted;
}

struct Picture {
    std::string name;
    std::string answer;
};

std::string contentKey(const std::string& answer, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return answer + '\0' + keyOf(bytes.str());
}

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
    std::map<std::string, int> held;
    long long next = 1;
    for (const auto& [number, name] : numberedPictures(deck)) {
        ++held[contentKey(answerTextOf(name), deck / name)];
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

// What a launcher that was killed while making left: a making folder not touched for a day
// (one being made is written to all the time).
void removeAbandoned(const fs::path& parent) {
    std::error_code error;
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (fs::directory_iterator entries(parent, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code ignored;
        if (name.rfind(".making-", 0) == 0 &&
            fs::last_write_time(entries->path(), ignored) < dayAgo)
            fs::remove_all(entries->path(), ignored);
    }
}

class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& parent) {
        std::error_code error;
        fs::create_directories(parent, error);
        removeAbandoned(parent);
        std::string pattern = (parent / ".making-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw QuizError("Cannot create folder \"" + parent.string() + "\". " +
                            std::strerror(errno));
        FPath = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        fs::remove_all(FPath, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return FPath; }

private:
    fs::path FPath;
};

QString plural(int count, const char* one, const char* many) {
    return QString::number(count) + " " + QString::fromLatin1(count == 1 ? one : many);
}

// Renames a made deck into place, whole, records it in the list, and shows the summary; the
// folder to play, or empty when the learner closed the summary.
std::string placeAndSummarise(const Run& run, const fs::path& out, const fs::path& folder,
                              const QString& madeFrom, QWidget* parent,
                              const std::function<void(DeckEntry&)>& describe) {
    if (::rename(out.c_str(), folder.c_str()) != 0) {
        const int reason = errno;
        if (!fs::is_directory(folder))
            throw QuizError("Cannot create folder \"" + folder.string() + "\". " +
                            std::strerror(reason));
    }
    DeckList list = DeckList::load();
    describe(list.entryFor(folder.string(), DeckEntry::Kind::Made));
    list.save();

    QString messages = run.messages;
    messages.replace(QString::fromStdString(out.string()), QString::fromStdString(folder.string()));
    int refused = 0;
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
    if (!showSummary(text, messages.trimmed(), parent))
        return {};
    return folder.string();
}

} // namespace

bool isDeckFile(const std::string& path) {
    const std::string extension = lowerExtension(path);
    for (const char* known : {".apkg", ".colpkg", ".cards", ".kvtml", ".txt", ".tsv", ".csv"})
        if (extension == known)
            return true;
    return false;
}

std::string deckFor(const std::string& given, const std::string& deckTool, QWidget* parent) {
    const std::string file = canonical(given).string();
    if (!isDeckFile(file))
        throw QuizError("Quorvals cannot make a deck from \"" + given +
                        "\": it reads Anki packages (.apkg, .colpkg), Mnemosyne exports (.cards), "
                        "KWordQuiz and Parley files (.kvtml) and word lists (.txt, .tsv, .csv).");
    const Stamp stamp = stampOf(file);
    DeckList list = DeckList::load();
    const fs::path decks = madeDecksFolder();
    const QString fileName = QString::fromStdString(fs::path(file).filename().string());

    if (const DeckEntry* made = list.madeFrom(file); made && fs::is_directory(made->folder)) {
        std::string folder = made->folder;
        if (made->sourceSize == stamp.size && made->sourceTime == stamp.time)
            return folder;
        QStringList arguments{commandFor(file)};
        if (isPackage(file)) {
            if (!made->sourceDeck.empty())
                arguments << QStringLiteral("--deck") << QString::fromStdString(made->sourceDeck);
        }
        const TemporaryFolder temporary(decks);
        const fs::path out = temporary.path() / "deck";
        arguments << QStringLiteral("--") << QString::fromStdString(file)
                  << QString::fromStdString(out.string());
        const Run run =
            make(deckTool, arguments, out, 0,
                 QStringLiteral("Looking for new cards in \"%1\"…").arg(fileName), parent);
        if (run.cancelled)
            return folder; // the deck as it was
        const int added = addNewPictures(out, folder);
        DeckEntry& entry = list.entryFor(folder, DeckEntry::Kind::Made);
        entry.sourceSize = stamp.size;
        entry.sourceTime = stamp.time;
        list.save();
        if (added > 0) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("New Cards"),
                            QStringLiteral("\"%1\" has changed: %2 added to your deck.")
                                .arg(fileName, plural(added, "new picture", "new pictures")),
                            QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
        return folder;
    }

    std::string deck;
    int total = 0;
    if (isPackage(file)) {
        const std::optional<std::string> chosen = chooseDeck(file, total, parent);
        if (!chosen)
            return {};
        deck = *chosen;
    }
    std::string name = fs::path(file).stem().string();
    if (!deck.empty())
        name +=
            " - " + deck.substr(deck.rfind("::") == std::string::npos ? 0 : deck.rfind("::") + 2);
    const fs::path folder = decks / (folderName(name) + "-" + keyOf(file + '\n' + deck));

    QStringList arguments{commandFor(file)};
    if (isPackage(file)) {
        if (!deck.empty())
            arguments << QStringLiteral("--deck") << QString::fromStdString(deck);
    }
    const TemporaryFolder temporary(decks);
    const fs::path out = temporary.path() / "deck";
    arguments << QStringLiteral("--") << QString::fromStdString(file)
              << QString::fromStdString(out.string());
    const Run run = make(deckTool, arguments, out, total,
                         QStringLiteral("Making a deck from \"%1\"…").arg(fileName), parent);
    if (run.cancelled)
        return {};
    return placeAndSummarise(
        run, out, folder,
        QStringLiteral("from \"%1\"%2")
            .arg(fileName,
                 deck.empty()
                     ? QString()
                     : QStringLiteral(" (the deck \"%1\")").arg(QString::fromStdString(deck))),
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
    const fs::path folder =
        decks / (folderName(name) + "-" + keyOf(command.join('\n').toStdString()));
    if (fs::is_directory(folder))
        return folder.string(); // made with these choices before: the same deck, its scores
    const TemporaryFolder temporary(decks);
    const fs::path out = temporary.path() / "deck";
    const Run run = make(
        deckTool, QStringList(command) << QString::fromStdString(out.string()), out, total,
        QStringLiteral("Making the deck \"%1\"…").arg(QString::fromStdString(description)), parent);
    if (run.cancelled)
        return {};
    return placeAndSummarise(run, out, folder,
                             QStringLiteral("as \"%1\"").arg(QString::fromStdString(description)),
                             parent, [&](DeckEntry& entry) {
                                 entry.kind = DeckEntry::Kind::Ready;
                                 entry.sourceDeck = description;
                             });
}

} // namespace quorvals::FileDeck

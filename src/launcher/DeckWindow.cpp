/*
 * Lists the decks from DeckList in a tree, one row per entry, with picture counts from deckStatus,
 * and ends as an accepted dialog with the folder to play. Every way to pick a deck goes through
 * play, which stores FFolder and accepts. Decks made from files or by NewDeckDialog go through
 * playMade, which lists a deck not yet to be played and shows a QuizError in a box. Each change
 * reloads the list from its file instead of keeping one in memory, and refresh rebuilds every row
 * after it.
 */
#include "DeckWindow.h"

#include "Announcer.h"
#include "ErrorBox.h"
#include "FileDeck.h"
#include "NewDeckDialog.h"
#include "QuizError.h"
#include "reports/DeckStatus.h"

#include <filesystem>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvals {

namespace {

namespace fs = std::filesystem;

// The columns in display order. Columns is their count, used both for the tree's column count and
// as the end of the loops over the count columns.
enum Column { Name, Pictures, Learned, InProgress, NotYet, Columns };

// For example, a Made entry with source "/d/hsk.apkg" and sourceDeck "HSK 1" shows as "hsk.apkg –
// HSK 1"; with an empty sourceDeck it shows as "hsk.apkg".
QString shownName(const DeckEntry& entry) {
    if (entry.kind == DeckEntry::Kind::Bundled)
        return QStringLiteral("Chinese characters (comes with Quorvals)");
    if (entry.kind == DeckEntry::Kind::Ready)
        return QString::fromStdString(entry.sourceDeck);
    if (entry.kind == DeckEntry::Kind::Made) {
        QString name = QString::fromStdString(fs::path(entry.source).filename().string());
        if (!entry.sourceDeck.empty())
            name += QStringLiteral(" – ") + QString::fromStdString(entry.sourceDeck);
        return name;
    }
    // A Folder entry that is a copy shows its original's last component, and any other shows its
    // own folder's last component.
    const std::string& original = entry.source.empty() ? entry.folder : entry.source;
    return QString::fromStdString(fs::path(original).filename().string());
}

} // namespace

// The widgets are built first and refresh fills the rows; the window is then made at least 760 by
// 340.
DeckWindow::DeckWindow(std::string bundled, std::string installed, std::string deckTool,
                       QWidget* parent)
    : QDialog(parent), FBundled(std::move(bundled)), FInstalled(std::move(installed)),
      FDeckTool(std::move(deckTool)) {
    setWindowTitle(QStringLiteral("Quorvals"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Your decks:"));
    layout->addWidget(label);
    FList = new QTreeWidget;
    FList->setColumnCount(Columns);
    FList->setHeaderLabels({QStringLiteral("Deck"), QStringLiteral("Pictures"),
                            QStringLiteral("Learned"), QStringLiteral("In progress"),
                            QStringLiteral("Not yet")});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setAccessibleName(QStringLiteral("Your decks"));
    FList->setAccessibleDescription(
        QStringLiteral("Each deck with its pictures: learned, in progress and not yet learned"));
    FAnnouncer = new Announcer(this);
    FList->header()->setStretchLastSection(false);
    // Only the name column stretches, and the count columns fit their contents.
    FList->header()->setSectionResizeMode(Name, QHeaderView::Stretch);
    for (int column = Pictures; column < Columns; ++column)
        FList->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    label->setBuddy(FList);
    layout->addWidget(FList);

    auto* buttons = new QDialogButtonBox;
    QPushButton* play = buttons->addButton(QStringLiteral("&Play"), QDialogButtonBox::AcceptRole);
    QPushButton* open = buttons->addButton(QStringLiteral("&Open…"), QDialogButtonBox::ActionRole);
    QPushButton* openFolder =
        buttons->addButton(QStringLiteral("Open &Folder…"), QDialogButtonBox::ActionRole);
    QPushButton* newDeck =
        buttons->addButton(QStringLiteral("&New Deck…"), QDialogButtonBox::ActionRole);
    QPushButton* remove =
        buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    open->setToolTip(QStringLiteral("Open a deck file, or another deck of a package (Ctrl+O)"));
    openFolder->setToolTip(QStringLiteral("Play a folder of pictures (Ctrl+Shift+O)"));
    remove->setToolTip(QStringLiteral("Remove the deck from the list (Delete)"));
    play->setDefault(true);
    layout->addWidget(buttons);

    // Play, and activating a row by Enter or double-click, both play the current row.
    connect(play, &QPushButton::clicked, this, &DeckWindow::playSelected);
    connect(open, &QPushButton::clicked, this, &DeckWindow::openFile);
    connect(openFolder, &QPushButton::clicked, this, &DeckWindow::openFolder);
    connect(remove, &QPushButton::clicked, this, &DeckWindow::deleteSelected);
    connect(newDeck, &QPushButton::clicked, this, &DeckWindow::newDeck);
    newDeck->setToolTip(
        QStringLiteral("Make a deck of Chinese characters or Japanese kanji (Ctrl+N)"));
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this,
            &DeckWindow::newDeck);
    // Close sends `rejected`, so the dialog ends rejected and folder() stays empty.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QTreeWidget::itemActivated, this, &DeckWindow::playSelected);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
            &DeckWindow::openFile);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this),
            &QShortcut::activated, this, &DeckWindow::openFolder);
    // The filter lets the Delete key in the list delete the current deck.
    FList->installEventFilter(this);
    refresh();
    resize(sizeHint().expandedTo(QSize(760, 340)));
    FList->setFocus();
}

// Consumes only Delete key presses in the list, and passes everything else on.
bool DeckWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        deleteSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The bundled entry is added only to this loaded copy, which is never saved, so the bundled deck
// always shows, even when never played and even after its removal. entryFor keeps an existing
// bundled entry as it is.
void DeckWindow::refresh() {
    DeckList decks = DeckList::load();
    decks.entryFor(FBundled, DeckEntry::Kind::Bundled);
    FList->clear();
    for (const DeckEntry& entry : decks.sorted()) {
        auto* item = new QTreeWidgetItem(FList);
        item->setText(Name, shownName(entry));
        item->setToolTip(Name, QString::fromStdString(entry.folder));
        item->setData(Name, Qt::UserRole, QString::fromStdString(entry.folder));
        // Until the learner's copy of the bundled deck exists, its counts come from the installed
        // deck.
        const std::string counted =
            entry.kind == DeckEntry::Kind::Bundled && !fs::exists(entry.folder) ? FInstalled
                                                                                : entry.folder;
        try {
            const DeckStatus status = deckStatus(counted);
            // "Not yet" sums the pictures not yet learned, those with no line and the unreadable
            // ones; for example, 5, 1 and 2 show as 8.
            const int counts[] = {status.total(), status.learned, status.inProgress,
                                  status.notYetLearned + status.noLine + status.unreadable};
            for (int column = Pictures; column < Columns; ++column) {
                item->setText(column, QString::number(counts[column - Pictures]));
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            }
        } catch (const std::exception&) {
            item->setText(Pictures, QStringLiteral("missing"));
        }
    }
    // After each refresh the first row, the most recently played deck, is the current one.
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
}

// accept ends exec() with the folder stored, and the caller reads it through folder().
void DeckWindow::play(const std::string& folder) {
    FFolder = folder;
    accept();
}

// With no current row nothing happens.
void DeckWindow::playSelected() {
    if (const QTreeWidgetItem* item = FList->currentItem())
        play(item->data(Name, Qt::UserRole).toString().toStdString());
}

// A cancelled dialog gives an empty name and nothing happens.
void DeckWindow::openFile() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a Deck File"),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        QStringLiteral(
            "Deck files (*.apkg *.colpkg *.cards *.kvtml *.txt *.tsv *.csv);;All files (*)"));
    if (file.isEmpty())
        return;
    // A package of several decks asks again, so that another of its decks can be made.
    playMade([&] { return FileDeck::deckFor(file.toStdString(), FDeckTool, this, true); });
}

// An empty folder from `make` means a deck was kept but is not to be played now. Only QuizError is
// caught here, and any other exception passes to the caller.
void DeckWindow::playMade(const std::function<std::string()>& make) {
    try {
        const std::string folder = make();
        if (!folder.empty())
            play(folder);
        else
            refresh(); // a deck kept for later is listed all the same
    } catch (const QuizError& error) {
        ErrorBox::show(this, QString::fromStdString(error.what()));
    }
}

// Nothing is made unless the dialog is accepted.
void DeckWindow::newDeck() {
    NewDeckDialog dialog(FDeckTool, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    playMade([&] {
        return FileDeck::makeReadyDeck(FDeckTool, dialog.command(), dialog.description(),
                                       dialog.description(), dialog.count(), this);
    });
}

// The chosen folder is played directly and is not added to the list here.
void DeckWindow::openFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Play a Folder of Pictures"),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (!folder.isEmpty())
        play(folder.toStdString());
}

// The entry is a copy taken from a freshly loaded list. For a folder not in it, entryFor adds one,
// of kind Bundled for the bundled path and Folder otherwise, and ownCopy then judges by that kind
// and the path.
void DeckWindow::deleteSelected() {
    QTreeWidgetItem* item = FList->currentItem();
    if (!item)
        return;
    const std::string folder = item->data(Name, Qt::UserRole).toString().toStdString();
    DeckList decks = DeckList::load();
    DeckEntry entry = decks.entryFor(folder, folder == FBundled ? DeckEntry::Kind::Bundled
                                                                : DeckEntry::Kind::Folder);
    // This message is replaced when the folder is deleted, and cleared on an error so that nothing
    // is announced.
    QString told = QStringLiteral("Took \"%1\" off the list; its folder is left as it is.")
                       .arg(item->text(Name));
    try {
        // Only a folder that exists and is Quorvals' own is asked about and deleted. No is the
        // default, and answering No returns before the list is touched.
        if (entry.ownCopy() && fs::exists(folder)) {
            const QString question =
                entry.kind == DeckEntry::Kind::Bundled
                    ? QStringLiteral("Delete your copy of the deck that comes with Quorvals, with "
                                     "your scores? You start it over the next time.")
                    : QStringLiteral("Delete the deck \"%1\" that Quorvals made, with your "
                                     "scores?\n%2")
                          .arg(item->text(Name), QString::fromStdString(folder));
            if (QMessageBox::question(this, QStringLiteral("Delete Deck"), question,
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                return;
            std::error_code error;
            // The error_code form reports failure through `error` instead of throwing, which is
            // then turned into a QuizError for the box.
            fs::remove_all(folder, error);
            if (error)
                throw QuizError("Cannot delete folder \"" + folder + "\". " + error.message());
            told = QStringLiteral("Deleted the deck \"%1\" with its scores.").arg(item->text(Name));
        }
        // A folder of the learner's own only leaves the list.
        decks.remove(folder);
        decks.save();
    } catch (const QuizError& error) {
        ErrorBox::show(this, QString::fromStdString(error.what()));
        told.clear();
    }
    // The row is taken before refresh clears the tree and deletes `item`. The same index is
    // selected again, or the last row if fewer remain: with 4 rows, deleting index 3 leaves 3 and
    // selects index 2.
    const int row = FList->indexOfTopLevelItem(item);
    refresh();
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(std::min(row, FList->topLevelItemCount() - 1)));
    if (!told.isEmpty())
        FAnnouncer->announce(told);
}

} // namespace quorvals

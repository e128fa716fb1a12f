// The deck window offscreen: what it lists, in which order, with which counts, and what Enter and
// Delete do.

#include "DeckWindow.h"

#include "DeckList.h"
#include "FileDeck.h"
#include "NewDeckDialog.h"
#include "reports/DeckStatus.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QTimer>
#include <QTreeWidget>

namespace quorvals {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// What a screen reader is told while it lives: the toolkit's accessibility switched on, as a
// screen reader does, and each notification shown recorded.
class Announcements {
public:
    // The list of shown messages is emptied first, so nothing left by an earlier test is counted
    // here. Only a show event whose target has the Notification role is kept, by its Name text.
    // Accessibility is switched on only after the handler is in place, the way a screen reader
    // turns it on.
    Announcements() {
        shown().clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* target = event->accessibleInterface();
            if (event->type() == QAccessible::ObjectShow &&
                target->role() == QAccessible::Notification)
                shown().push_back(target->text(QAccessible::Name));
        });
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    // This undoes the constructor: accessibility is switched off before the handler is removed, so
    // later tests run without it.
    ~Announcements() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }
    // The list is a function-local static because the handler must be a lambda with no captures to
    // pass as a plain function pointer, so it cannot hold a reference to any object.
    static std::vector<QString>& shown() {
        static std::vector<QString> messages;
        return messages;
    }
};

// Answers each modal window as it shows, by its title; records the titles seen.
class Answers {
public:
    // A modal window runs its own event loop and blocks the test's call, so a timer polls every 20
    // ms from inside that loop. Windows whose title is not in the map are left to show. FAnswering
    // stops a tick from answering the same window again while its handler is still running. A
    // window that stays shown after its handler returns is answered again on a later tick.
    // Answering stops when the object is destroyed, so each scope in a test limits which windows
    // get answered.
    explicit Answers(std::map<QString, std::function<void(QWidget*)>> byTitle)
        : FByTitle(std::move(byTitle)) {
        FTimer.callOnTimeout([this] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible() || window == FAnswering)
                return;
            const auto found = FByTitle.find(window->windowTitle());
            if (found == FByTitle.end())
                return;
            seen.push_back(window->windowTitle());
            FAnswering = window;
            found->second(window);
            FAnswering = nullptr;
        });
        FTimer.start(20);
    }
    // Holds the titles of the windows answered, in order, with a repeat for each time a window is
    // answered again.
    std::vector<QString> seen;

private:
    std::map<QString, std::function<void(QWidget*)>> FByTitle;
    QWidget* FAnswering = nullptr;
    QTimer FTimer;
};

// Presses the button box's Ok button whatever its text says, for example "Make Deck" or "Play" in
// the package test.
void clickOk(QWidget* window) {
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Presses the first push button whose text is exactly "Play". If there is none, a non-fatal
// failure is recorded and the test goes on.
void clickPlay(QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Play"))
            return button->click();
    ADD_FAILURE() << "no Play in " << window->windowTitle().toStdString();
}

// Each test gets a fresh temporary folder with XDG_DATA_HOME pointing inside it. It holds three
// decks: a made one under decks/, the learner's own folder outside the data home, and the bundled
// deck.
struct DeckWindowTest : testing::Test {
    TempFolder root;
    std::string made, mine, bundled;

    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        made = root / "data/quorvals/decks/Spanish-0123";
        mine = root / "mine";
        bundled = root / "data/quorvals/deck";
        for (const std::string& folder : {made, mine, bundled})
            fs::create_directories(folder);
        // There are four pictures but only three score lines, scored 3, 1 and 0. The first test
        // expects 4 in all, 1 learned, 1 in progress and 2 not yet learned: the picture scored 0
        // plus the one with no line.
        for (const char* name : {"1.uno.bmp", "2.dos.bmp", "3.tres.bmp", "4.cuatro.bmp"})
            root.write("data/quorvals/decks/Spanish-0123/" + std::string(name), "BM");
        // The score lines end in \r\n, so the expected counts hold only if these line endings are
        // read correctly.
        root.write("data/quorvals/decks/Spanish-0123/scores.txt",
                   "1.uno.bmp=3\r\n2.dos.bmp=1\r\n3.tres.bmp=0\r\n");
        root.write("mine/1.sun.bmp", "BM");
        root.write("mine/2.moon.bmp", "BM");
        root.write("data/quorvals/deck/1.water.bmp", "BM");

        // The made deck is saved with its source package and the higher lastPlayed (200 against
        // 100). The bundled deck has no entry at all. The expected order made, mine, bundled
        // follows from this.
        DeckList list;
        DeckEntry& entry = list.entryFor(made, DeckEntry::Kind::Made);
        entry.source = root / "Spanish.apkg";
        entry.lastPlayed = 200;
        list.entryFor(mine, DeckEntry::Kind::Folder).lastPlayed = 100;
        list.save();
    }

    // Rows are compared by the folder path held in the column-0 tooltip, not by the shown name,
    // which for the made deck is "Spanish.apkg".
    static std::vector<std::string> folders(const DeckWindow& window) {
        std::vector<std::string> shown;
        for (int row = 0; row < window.list()->topLevelItemCount(); ++row)
            shown.push_back(window.list()->topLevelItem(row)->toolTip(0).toStdString());
        return shown;
    }

    // Answers the question the next Delete asks.
    static void answerNextQuestion(QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(answer)->click();
        });
    }
};

TEST_F(DeckWindowTest, ListsMostRecentlyPlayedFirstWithTheCountsOfStatus) {
    DeckWindow window(bundled, root / "installed", root / "quorvals-deck");

    EXPECT_EQ(folders(window), (std::vector<std::string>{made, mine, bundled}));
    for (int row = 0; row < window.list()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = window.list()->topLevelItem(row);
        // Each row is checked against deckStatus of its own folder. The last column adds
        // notYetLearned and noLine together.
        const DeckStatus status = deckStatus(item->toolTip(0).toStdString());
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_EQ(item->text(1).toInt(), status.total());
        EXPECT_EQ(item->text(2).toInt(), status.learned);
        EXPECT_EQ(item->text(3).toInt(), status.inProgress);
        EXPECT_EQ(item->text(4).toInt(), status.notYetLearned + status.noLine);
    }
    const QTreeWidgetItem* first = window.list()->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("Spanish.apkg"));
    EXPECT_EQ(
        (std::vector<QString>{first->text(1), first->text(2), first->text(3), first->text(4)}),
        (std::vector<QString>{"4", "1", "1", "2"}));
}

TEST_F(DeckWindowTest, EnterPlaysTheFirstDeckAndTheArrowsChooseAnother) {
    {
        // The first window is in its own scope, so it is accepted and destroyed before the second
        // one is opened on the same fixture.
        DeckWindow window(bundled, root / "installed", root / "quorvals-deck");
        window.show();
        QTest::keyClick(window.list(), Qt::Key_Return);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(window.folder(), made);
    }
    DeckWindow window(bundled, root / "installed", root / "quorvals-deck");
    window.show();
    QTest::keyClick(window.list(), Qt::Key_Down);
    QTest::keyClick(window.list(), Qt::Key_Return);
    EXPECT_EQ(window.folder(), mine);
}

TEST_F(DeckWindowTest, DeleteNeverDeletesALearnersFolderAndAMadeDeckOnlyWhenConfirmed) {
    DeckWindow window(bundled, root / "installed", root / "quorvals-deck");
    window.show();
    QTest::keyClick(window.list(), Qt::Key_Down);
    // Deleting the learner's own folder asks nothing: only its row goes, and the files stay on
    // disk.
    QTest::keyClick(window.list(), Qt::Key_Delete); // the learner's own: no question
    EXPECT_EQ(folders(window), (std::vector<std::string>{made, bundled}));
    EXPECT_TRUE(fs::exists(mine + "/1.sun.bmp"));

    // After the row is removed, the current row is set back to the made deck explicitly.
    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    answerNextQuestion(QMessageBox::No);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    // Answering No leaves both the folder and its row.
    EXPECT_TRUE(fs::exists(made + "/scores.txt"));
    EXPECT_EQ(folders(window).size(), 2u);

    answerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(folders(window), (std::vector<std::string>{bundled}));
    // The saved list ends up empty: the folder entry was dropped without a question, and the made
    // entry was dropped on Yes.
    EXPECT_EQ(DeckList::load().entries().size(), 0u) << "both left the saved list";
}

// Every control a learner reaches is named with its role, and what changes out of sight is said.
TEST_F(DeckWindowTest, AScreenReaderHearsTheControlsAndWhatChanged) {
    const Announcements announcements;
    DeckWindow window(bundled, root / "installed", root / "quorvals-deck");
    window.show();
    std::vector<std::pair<QAccessible::Role, QString>> controls;
    // The walk records a control and does not go into its children, so rows of the tree are not
    // listed. Other nodes are searched depth-first in child order, which gives the expected order
    // of the controls.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        const QAccessible::Role role = node->role();
        if (role == QAccessible::PushButton || role == QAccessible::Tree ||
            role == QAccessible::List || role == QAccessible::Table)
            controls.emplace_back(role, node->text(QAccessible::Name));
        else
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    EXPECT_EQ(controls, (std::vector<std::pair<QAccessible::Role, QString>>{
                            {QAccessible::Tree, "Your decks"},
                            {QAccessible::PushButton, "Play"},
                            {QAccessible::PushButton, "Open…"},
                            {QAccessible::PushButton, "Open Folder…"},
                            {QAccessible::PushButton, "New Deck…"},
                            {QAccessible::PushButton, "Delete"},
                            {QAccessible::PushButton, "Close"}}));

    // These are the same two deletions as the Delete test, so exactly one notification is expected
    // for each, in that order.
    QTest::keyClick(window.list(), Qt::Key_Down);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    answerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    EXPECT_EQ(Announcements::shown(),
              (std::vector<QString>{"Took \"mine\" off the list; its folder is left as it is.",
                                    "Deleted the deck \"Spanish.apkg\" with its scores."}));

    // A deck made: the summary is said, though the focus is on Play.
    Announcements::shown().clear();
    // The third line has an empty answer, so two pictures are made and one card is refused, as the
    // expected summary says.
    root.write("words.txt", "sol\tsun\nluna\tmoon\nagua\t\n");
    const Answers answers({{"Deck Made", clickPlay}});
    const std::string folder = FileDeck::deckFor(root / "words.txt", QUORVALS_DECK, &window);
    ASSERT_EQ(answers.seen, std::vector<QString>{"Deck Made"});
    ASSERT_FALSE(Announcements::shown().empty());
    // The check uses startsWith because the summary goes on past the refused count.
    EXPECT_TRUE(Announcements::shown().back().startsWith(
        QStringLiteral("Made 2 pictures from \"words.txt\", kept with your scores in \"%1\".\n"
                       "1 card was refused")
            .arg(QString::fromStdString(folder))))
        << Announcements::shown().back().toStdString();
}

// Reopening a package plays the deck made of it; asked again, the learner gets another of its
// decks, the made ones marked and played as they are.
TEST_F(DeckWindowTest, AnotherDeckOfAPackageIsChosenWithTheMadeOnesMarked) {
    const std::string package = root / "Languages.apkg";
    QProcess maker;
    maker.start("python3", {QUORVALS_TEST_DATA "/e2e/make_apkg.py", QString::fromStdString(package),
                            "Spanish::Food:1:5", "Spanish::Verbs:101:3", "French:201:4"});
    // The wait is at most 60 s. On failure the maker's output is shown.
    ASSERT_TRUE(maker.waitForFinished(60000) && maker.exitCode() == 0) << maker.readAll().data();
    // The handler picks a deck by its exact name at any depth, checks the mark in column 2, checks
    // the Ok text, then presses Ok.
    const auto choose = [](const QString& deck, const QString& marked, const QString& button) {
        return [=](QWidget* window) {
            auto* tree = window->findChild<QTreeWidget*>();
            const auto found = tree->findItems(deck, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            tree->setCurrentItem(found.front());
            EXPECT_EQ(found.front()->text(2), marked);
            EXPECT_EQ(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(),
                      button);
            clickOk(window);
        };
    };
    std::string french;
    {
        const Answers answers(
            {{"Choose a Deck", choose("French", "", "Make Deck")}, {"Deck Made", clickPlay}});
        french = FileDeck::deckFor(package, QUORVALS_DECK, nullptr);
        EXPECT_EQ(answers.seen, (std::vector<QString>{"Choose a Deck", "Deck Made"}));
        EXPECT_EQ(deckStatus(french).total(), 4);
    }
    {
        const Answers answers({});
        // Reopening the package without the fourth argument returns the deck already made, with no
        // dialog answered.
        EXPECT_EQ(FileDeck::deckFor(package, QUORVALS_DECK, nullptr), french);
    }
    std::string spanish;
    {
        const Answers answers(
            {{"Choose a Deck", choose("Spanish", "", "Make Deck")}, {"Deck Made", clickPlay}});
        // With the fourth argument true the learner is asked again. Choosing the parent "Spanish"
        // makes a deck separate from the French one.
        spanish = FileDeck::deckFor(package, QUORVALS_DECK, nullptr, true);
        EXPECT_EQ(answers.seen, (std::vector<QString>{"Choose a Deck", "Deck Made"}));
        EXPECT_NE(spanish, french);
        EXPECT_EQ(deckStatus(spanish).total(), 8);
    }
    {
        // A made deck shows "made", Ok reads "Play", and no "Deck Made" follows: the existing
        // folder is returned.
        const Answers answers({{"Choose a Deck", choose("French", "made", "Play")}});
        EXPECT_EQ(FileDeck::deckFor(package, QUORVALS_DECK, nullptr, true), french);
        EXPECT_EQ(answers.seen, std::vector<QString>{"Choose a Deck"});
    }
    {
        const Answers answers(
            {{"Choose a Deck", [](QWidget* window) {
                  window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
              }}});
        // Cancel makes deckFor return an empty string.
        EXPECT_EQ(FileDeck::deckFor(package, QUORVALS_DECK, nullptr, true), "");
    }
    std::vector<std::string> made;
    // The decks folder should hold Spanish-0123 and the two decks made here. The cancelled choice
    // must have left nothing behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "data/quorvals/decks"))
        made.push_back(entry.path().filename().string());
    EXPECT_EQ(made.size(), 3u) << "the two made and the one of the fixture, nothing half-made";
}

// The choices become quorvals-deck's options, and the preview is its dry run's first pictures.
TEST_F(DeckWindowTest, NewDeckPreviewsTheFirstPicturesOfTheChoices) {
    // The test is skipped when the Unihan database is not installed.
    if (!fs::exists("/usr/share/unicode/Unihan_Readings.txt.bz2"))
        GTEST_SKIP() << "no Unihan database (unicode-data)";
    NewDeckDialog dialog(QUORVALS_DECK);
    // The third combo box is the answer choice. Index 1 is pinyin, per the comment beside it.
    auto* answer = dialog.findChildren<QComboBox*>().at(2);
    answer->setCurrentIndex(1); // pinyin
    EXPECT_EQ(dialog.command(), (QStringList{"chinese", "--answer", "pinyin", "--first", "1",
                                             "--count", "100", "--script", "simplified", "--"}));
    EXPECT_EQ(dialog.description(), "Chinese characters, simplified 1 to 100, pinyin");
    // The preview fills in asynchronously, so this polls for up to 600 × 50 ms = 30 s.
    for (int wait = 0; wait < 600 && dialog.preview()->topLevelItemCount() == 0; ++wait)
        QTest::qWait(50);
    ASSERT_EQ(dialog.preview()->topLevelItemCount(), 12);
    EXPECT_EQ(dialog.preview()->topLevelItem(0)->text(0), QStringLiteral("的"));
    EXPECT_EQ(dialog.preview()->topLevelItem(0)->text(1), QStringLiteral("de5"));
}

} // namespace
} // namespace quorvals

// The toolkit lives for the whole run and ends before the statics do.
int main(int argc, char** argv) {
    // Google Test takes its own flags out of argv before QApplication reads the rest.
    testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // listing the tests has no display either
    // The application object lives on main's stack, so it outlives every test and is destroyed
    // when main returns.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

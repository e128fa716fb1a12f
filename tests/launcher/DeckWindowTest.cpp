// The deck window offscreen: what it lists, in which order, with which counts, and what Enter and
// Delete do.

#include "DeckWindow.h"

#include "DeckList.h"
#include "NewDeckDialog.h"
#include "reports/DeckStatus.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace quorvals {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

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
        for (const char* name : {"1.uno.bmp", "2.dos.bmp", "3.tres.bmp", "4.cuatro.bmp"})
            root.write("data/quorvals/decks/Spanish-0123/" + std::string(name), "BM");
        root.write("data/quorvals/decks/Spanish-0123/scores.txt",
                   "1.uno.bmp=3\r\n2.dos.bmp=1\r\n3.tres.bmp=0\r\n");
        root.write("mine/1.sun.bmp", "BM");
        root.write("mine/2.moon.bmp", "BM");
        root.write("data/quorvals/deck/1.water.bmp", "BM");

        DeckList list;
        DeckEntry& entry = list.entryFor(made, DeckEntry::Kind::Made);
        entry.source = root / "Spanish.apkg";
        entry.lastPlayed = 200;
        list.entryFor(mine, DeckEntry::Kind::Folder).lastPlayed = 100;
        list.save();
    }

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
    QTest::keyClick(window.list(), Qt::Key_Delete); // the learner's own: no question
    EXPECT_EQ(folders(window), (std::vector<std::string>{made, bundled}));
    EXPECT_TRUE(fs::exists(mine + "/1.sun.bmp"));

    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    answerNextQuestion(QMessageBox::No);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(made + "/scores.txt"));
    EXPECT_EQ(folders(window).size(), 2u);

    answerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(window.list(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(folders(window), (std::vector<std::string>{bundled}));
    EXPECT_EQ(DeckList::load().entries().size(), 0u) << "both left the saved list";
}

// The choices become quorvals-deck's options, and the preview is its dry run's first pictures.
TEST_F(DeckWindowTest, NewDeckPreviewsTheFirstPicturesOfTheChoices) {
    if (!fs::exists("/usr/share/unicode/Unihan_Readings.txt.bz2"))
        GTEST_SKIP() << "no Unihan database (unicode-data)";
    NewDeckDialog dialog(QUORVALS_DECK);
    auto* answer = dialog.findChildren<QComboBox*>().at(2);
    answer->setCurrentIndex(1); // pinyin
    EXPECT_EQ(dialog.command(), (QStringList{"chinese", "--answer", "pinyin", "--first", "1",
                                             "--count", "100", "--script", "simplified", "--"}));
    EXPECT_EQ(dialog.description(), "Chinese characters, simplified 1 to 100, pinyin");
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
    testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // listing the tests has no display either
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * GUI tests of TForm1 driven through QTest. Window builds a deck in a temporary folder, opens the
 * form with a seeded generator and an error sink that collects messages in a list instead of
 * showing a box, and then plays by typing and clicking. learnAnswer finds each answer because two
 * wrong answers leave only the right choice on show. AccessibilityEvents records what a screen
 * reader would be told. The tests cover layout and focus, announcements, the red flash, pictures
 * of each kind and size, spoiled or vanished files, the ended state, saving, seeding and the error
 * box's title and text.
 */
#include "ErrorBox.h"
#include "fMain.h"
#include "Metafiles.h"
#include "RandomSource.h"
#include "TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QTimer>

using namespace quorvals;

namespace {

// Pictures of one colour each, named n.answer.bmp for the answers given.
void drawPictures(const test::TempFolder& folder,
                  const std::vector<std::pair<QString, QColor>>& deck, QSize size = {40, 40}) {
    // Picture i is saved as "<i>.<answer>.bmp" and filled with a single colour, so a pixel of the
    // shown picture tells which one is asked.
    for (std::size_t i = 0; i < deck.size(); ++i) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(deck[i].second);
        image.save(QString::fromStdString(folder / std::to_string(i)) + "." + deck[i].first +
                       ".bmp",
                   "BMP");
    }
}

// Four pictures of one colour and size each, with different answers.
void drawDeck(const test::TempFolder& folder, QSize size) {
    // Four distinct colours and answers at the given size.
    drawPictures(
        folder,
        {{"one", Qt::blue}, {"two", Qt::green}, {"three", Qt::darkYellow}, {"four", Qt::magenta}},
        size);
}

// Four pictures of a kind ("ico", "wmf" or "emf"), each 50 x 40 with one rectangle of its own
// colour on a transparent ground, named only in scores.txt, beside a line whose file is gone.
const test::FilledRectangle kDrawnBox{12, 6, 36, 30, 0};
// The colour of each card's rectangle without alpha; the drawn pixels are compared with it after
// 0xFF000000 is ORed in.
const std::vector<std::pair<std::string, QRgb>> kDrawnDeck = {
    {"one", 0xFF0000}, {"two", 0x00C000}, {"three", 0x0000FF}, {"four", 0xC0C000}};

void drawDeckOf(const std::string& kind, const test::TempFolder& folder) {
    // The first line names a file that is never created; playing the deck must report nothing for
    // it.
    std::string lines = "9.gone." + kind + "=0\r\n";
    for (std::size_t i = 0; i < kDrawnDeck.size(); ++i) {
        const std::string name = std::to_string(i) + "." + kDrawnDeck[i].first + "." + kind;
        test::FilledRectangle box = kDrawnBox;
        box.rgb = kDrawnDeck[i].second;
        // Metafiles come from the test helpers; any other kind is drawn here as an icon.
        if (kind == "wmf") {
            folder.write(name, test::wmfPicture(50, 40, box));
        } else if (kind == "emf") {
            folder.write(name, test::emfPicture(50, 40, box));
        } else {
            QImage icon(50, 40, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
            // A QRect built from two points includes both corners, hence the minus one on right
            // and bottom.
            QPainter(&icon).fillRect(
                QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)),
                QColor(QRgb(box.rgb)));
            icon.save(QString::fromStdString(folder / name), "ICO");
        }
        // Each file gets a line with value 0. None of them is a bitmap, so only these lines bring
        // them into play.
        lines += name + "=0\r\n";
    }
    folder.write("scores.txt", lines);
}

struct Window {
    // The default deck is 40 x 40 in four colours, with seed 3.
    explicit Window(QSize pictureSize = {40, 40}, unsigned seed = 3) : random(seed) {
        drawDeck(folder, pictureSize);
        open();
    }
    // Lets a test fill the folder with its own files before the form opens.
    Window(const std::function<void(const test::TempFolder&)>& makeDeck, unsigned seed)
        : random(seed) {
        makeDeck(folder);
        open();
    }
    void open() {
        // The form is built only after the folder is filled, because its construction already runs
        // start-up (compare the TForm1 built directly later on). Each message reported goes into
        // errors, so tests can count reports.
        form = std::make_unique<TForm1>(folder.path(), random,
                                        [this](QWidget*, const QString& m) { errors << m; });
        form->show();
        // The window must be active for key clicks to reach the focus; a failed QVERIFY here only
        // returns from open().
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    template <class T> T* find(const char* name) {
        return form->findChild<T*>(QLatin1String(name));
    }
    // Choice j, from 0 to 3, is the button named Button<j+1>.
    QPushButton* choice(int j) {
        return find<QPushButton>(("Button" + std::to_string(j + 1)).c_str());
    }
    QLineEdit* guess() { return find<QLineEdit>("txtGuess"); }
    std::vector<bool> shown() {
        std::vector<bool> result;
        for (int j = 0; j < 4; ++j)
            result.push_back(!choice(j)->isHidden());
        return result;
    }
    // Types the text, then presses Return to confirm it.
    void type(const QString& text) {
        // Key clicks go only as far as ASCII; other text arrives whole, as an input method sends
        // it.
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        ascii ? QTest::keyClicks(guess(), text) : guess()->insert(text);
        QTest::keyClick(guess(), Qt::Key_Return);
    }
    // Two wrong answers narrow the choices to the right one, which tells the answer.
    QString learnAnswer() {
        // The first wrong answer brings up all four choices and the second leaves only the right
        // one visible; its caption is the answer. The question is still open afterwards, and the
        // result is empty if no choice is visible.
        type(QStringLiteral("?"));
        type(QStringLiteral("?"));
        for (int j = 0; j < 4; ++j)
            if (!choice(j)->isHidden())
                return choice(j)->text();
        return {};
    }
    // Brings up all four choices on a question whose answer is not on Button1; returns it.
    QString showChoicesWithTheAnswerOffButton1() {
        // While the answer is on Button1, it is typed to move on to a new question. Otherwise a
        // third wrong answer brings all four choices back (aFocusedChoiceTakesEnterItself checks
        // this), with the answer off Button1. After 50 tries the result is empty.
        for (int tries = 0; tries < 50; ++tries) {
            const QString answer = learnAnswer();
            if (choice(0)->text() != answer) {
                type(QStringLiteral("?"));
                return answer;
            }
            type(answer);
        }
        return {};
    }
    // The first choice not captioned with the answer; only one caption can match, so this is 0 or
    // 1.
    int wrongChoice(const QString& answer) {
        int j = 0;
        while (choice(j)->text() == answer)
            ++j;
        return j;
    }
    // The form is rendered whole; (2, 2) lies on its background, outside every control.
    QRgb pixel(QPoint at) { return form->grab().toImage().pixel(at); }
    // As a start-up with too few pictures leaves it: no picture, four "Button1" choices, and an
    // answer, typed or chosen, says nothing and leaves nothing in the box.
    void expectEnded() {
        QCOMPARE(shown(), std::vector<bool>(4, true));
        for (int j = 0; j < 4; ++j)
            QCOMPARE(choice(j)->text(), QStringLiteral("Button1"));
        // Image1 starts at (24, 8); a point inside it that matches the background means no picture
        // is drawn.
        QCOMPARE(pixel({24 + 5, 8 + 5}), pixel({2, 2}));
        const qsizetype told = errors.size();
        // Each typed answer is dropped and the box is cleared, and the choice clicked afterwards
        // adds no report either.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(guess(), QStringLiteral("w6"));
            QTest::keyClick(guess(), Qt::Key_Return);
            QCOMPARE(guess()->text(), QString());
        }
        QTest::mouseClick(choice(1), Qt::LeftButton);
        QCOMPARE(errors.size(), told);
    }
    // (5, 5) lies inside even the 10 x 10 pictures, so its colour identifies the card.
    QRgb pictureColor() { return find<QWidget>("Image1")->grab().toImage().pixel(5, 5); }

    test::TempFolder folder;
    SeededRandom random;
    QStringList errors;
    std::unique_ptr<TForm1> form;
};

// The colour a wrong choice flashes.
const QRgb kRed = qRgb(255, 0, 0);
const QString kTooFew =
    QStringLiteral("Too few pictures: found 3 in this folder, and the quiz needs at least 4");

// The answers of the first questions, each learned by narrowing the choices, then typed.
QStringList firstAnswers(unsigned seed) {
    Window w({40, 40}, seed);
    QStringList answers;
    for (int question = 0; question < 6; ++question) {
        answers << w.learnAnswer();
        w.type(answers.back());
    }
    return answers;
}
QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

// What assistive technology is told while it lives: the toolkit's accessibility switched on,
// as a screen reader does, with every event recorded as its kind, role and name.
class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        bool operator==(const Event&) const = default;
    };
    AccessibilityEvents() {
        recorded().clear();
        // The update handler is a plain function, so the lambda cannot capture this; events go to
        // the static list behind recorded() instead, and so two recorders alive at once would
        // share it.
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* target = event->accessibleInterface();
            recorded().push_back({event->type(), target->role(), target->text(QAccessible::Name)});
        });
        // Turns accessibility on as a screen reader would, so Qt sends update events to the
        // handler.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~AccessibilityEvents() {
        // Undoes the constructor's steps, so later tests get no events and no stale handler.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }
    // The notifications shown so far, and whether an alert came with each; then forgets them.
    std::vector<std::pair<QString, bool>> takeAnnouncements() {
        std::vector<std::pair<QString, bool>> result;
        for (const Event& event : recorded()) {
            if (event.role != QAccessible::Notification)
                continue;
            if (event.type == QAccessible::ObjectShow)
                result.push_back({event.name, false});
            else if (event.type == QAccessible::Alert && !result.empty())
                result.back().second = true;
        }
        recorded().clear();
        return result;
    }

private:
    static std::vector<Event>& recorded() {
        static std::vector<Event> events;
        return events;
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Geometry, caption, font and timer as designed, all in pixels of the form.
    void isLaidOutAsDesigned() {
        Window w;
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Chinese Quorvals"));
        QCOMPARE(w.form->size(), QSize(186, 261));
        QCOMPARE(w.find<QWidget>("Image1")->geometry(), QRect(24, 8, 97, 89));
        QCOMPARE(w.guess()->geometry(), QRect(8, 104, 137, 21));
        QCOMPARE(w.find<QPushButton>("Button5")->geometry(), QRect(152, 104, 33, 25));
        QCOMPARE(w.find<QPushButton>("Button5")->text(), QStringLiteral("Go"));
        for (int j = 0; j < 4; ++j)
            QCOMPARE(w.choice(j)->geometry(), QRect(8, 136 + 32 * j, 169, 25));
        QCOMPARE(w.form->font().pixelSize(), 11);
        QCOMPARE(w.find<QTimer>("timerResetColor")->interval(), 200);
        QVERIFY(w.find<QTimer>("timerResetColor")->isActive());

        // Tab order: the four choices, then the answer box, then Go.
        const char* order[] = {"Button1", "Button2", "Button3", "Button4", "txtGuess", "Button5"};
        for (int i = 0; i + 1 < 6; ++i)
            QCOMPARE(w.find<QWidget>(order[i])->nextInFocusChain()->objectName(),
                     QLatin1String(order[i + 1]));
        QVERIFY(w.errors.isEmpty());
    }

    // The answer box has the focus, no choice is visible, and the picture's accessible name gives
    // away none of the answers.
    void startsWithTheAnswerBoxFocusedAndTheChoicesHidden() {
        Window w;
        QCOMPARE(QApplication::focusWidget(), w.guess());
        QCOMPARE(w.shown(), std::vector<bool>(4, false));
        const QString pictureName = w.find<QWidget>("Image1")->accessibleName();
        QVERIFY(!pictureName.isEmpty());
        for (const char* answer : {"one", "two", "three", "four"})
            QVERIFY(!pictureName.contains(QLatin1String(answer)));
        QCOMPARE(w.guess()->accessibleName(), QStringLiteral("Answer"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.find<QWidget>("Image1"))->role(),
                 QAccessible::Graphic);

        // Escape must not close the window.
        QTest::keyClick(w.guess(), Qt::Key_Escape);
        QVERIFY(w.form->isVisible());
    }

    // A wrong typed answer brings up the choices and empties the box.
    void enterAndGoConfirmTheTypedAnswer() {
        Window w;
        w.type(QStringLiteral("wrong"));
        QCOMPARE(w.shown(), std::vector<bool>(4, true));
        QCOMPARE(w.guess()->text(), QString());

        // The answer learned is typed and confirmed with Go; a right answer hides the choices for
        // the next question.
        const QString answer = w.learnAnswer();
        QVERIFY(!answer.isEmpty());
        QTest::keyClicks(w.guess(), answer);
        QTest::mouseClick(w.find<QPushButton>("Button5"), Qt::LeftButton);
        QCOMPARE(w.shown(), std::vector<bool>(4, false));

        // A right choice, clicked, moves on with the answer box ready for typing.
        const QString next = w.learnAnswer();
        for (int j = 0; j < 4; ++j)
            if (!w.choice(j)->isHidden() && w.choice(j)->text() == next) {
                w.choice(j)->setFocus();
                QTest::mouseClick(w.choice(j), Qt::LeftButton);
                break;
            }
        QCOMPARE(w.shown(), std::vector<bool>(4, false));
        QCOMPARE(QApplication::focusWidget(), w.guess());
        // Right answers have been saved to the score file by now.
        QVERIFY(w.folder.exists("scores.txt"));
        QVERIFY(w.errors.isEmpty());
    }

    // A clear after a wrong answer leaves no undo history, so Ctrl+Z cannot bring a wrong answer
    // back.
    void clearingTheAnswerBoxLeavesNothingToUndo() {
        Window w;
        w.type(QStringLiteral("first"));  // wrong: cleared, the choices come up
        w.type(QStringLiteral("second")); // wrong again: cleared
        QCOMPARE(w.guess()->text(), QString());
        QVERIFY(!w.guess()->isUndoAvailable());
        QTest::keyClick(w.guess(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.guess()->text(), QString());

        // Typing after a clear undoes back to empty, never into an earlier answer.
        QTest::keyClicks(w.guess(), QStringLiteral("third"));
        // Ten undos are more than enough to undo "third" key by key.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(w.guess(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.guess()->text(), QString());
    }

    void aHiddenChoiceHasNoAccessibleNameUntilItShows() {
        Window w;
        const auto names = [&] {
            QStringList result;
            for (int j = 0; j < 4; ++j)
                result << accessibleName(w.choice(j));
            return result;
        };
        // All four choices are hidden at start, so each accessible name is empty.
        QCOMPARE(names(), QStringList(4, QString()));

        w.type(QStringLiteral("?"));
        QStringList offered = names();
        offered.sort();
        // After one wrong answer all four carry their captions as names, sorted because their
        // order is random.
        QCOMPARE(offered, (QStringList{"four", "one", "three", "two"}));

        w.type(QStringLiteral("?")); // only the right choice stays
        for (int j = 0; j < 4; ++j)
            QCOMPARE(accessibleName(w.choice(j)),
                     w.choice(j)->isHidden() ? QString() : w.choice(j)->text());
        QCOMPARE(names().count(QString()), 3);
    }

    // The choices show where the focus is not: a screen reader hears them, and what to do.
    void aWrongTypedAnswerIsAnnouncedWithTheChoicesItLeaves() {
        // The recorder is made before the window so that start-up events are caught; the window's
        // own role is read once, and its start-up announcements are then discarded.
        AccessibilityEvents events;
        Window w;
        using Announcements = std::vector<std::pair<QString, bool>>;
        QCOMPARE(QAccessible::queryAccessibleInterface(w.form.get())->role(), QAccessible::Window);
        events.takeAnnouncements();
        w.type(QStringLiteral("?"));
        QStringList captions;
        for (int j = 0; j < 4; ++j)
            captions << w.choice(j)->text();
        // One alerted announcement listing the captions in button order.
        QCOMPARE(events.takeAnnouncements(),
                 (Announcements{{"Wrong answer. Type it again or choose one of: " +
                                     captions.join(QLatin1String(", ")),
                                 true}}));
        w.type(QStringLiteral("?"));
        const std::vector<bool> shown = w.shown();
        // The index of the only visible choice, the right one.
        const int right = int(std::find(shown.begin(), shown.end(), true) - shown.begin());
        QCOMPARE(events.takeAnnouncements(),
                 (Announcements{
                     {"Wrong again. Type or choose the answer left: " + w.choice(right)->text(),
                      true}}));
        w.type(w.choice(right)->text());
        // A right typed answer announces the next picture, with no alert.
        QCOMPARE(events.takeAnnouncements(), (Announcements{{"New picture", false}}));
    }

    void aWrongChoiceAndEachNewPictureAreAnnounced() {
        AccessibilityEvents events;
        Window w;
        using Announcements = std::vector<std::pair<QString, bool>>;
        // Start-up announces the first picture.
        QCOMPARE(events.takeAnnouncements(), (Announcements{{"New picture", false}}));

        const QString answer = w.showChoicesWithTheAnswerOffButton1();
        // Drops what was announced while reaching this state.
        events.takeAnnouncements();
        QTest::mouseClick(w.choice(w.wrongChoice(answer)), Qt::LeftButton);
        QCOMPARE(events.takeAnnouncements(), (Announcements{{"Wrong choice", true}}));

        // Clicking the right choice moves to a new picture.
        for (int j = 0; j < 4; ++j)
            if (w.choice(j)->text() == answer)
                QTest::mouseClick(w.choice(j), Qt::LeftButton);
        QCOMPARE(events.takeAnnouncements(), (Announcements{{"New picture", false}}));
    }

    // What an input method still composes counts as typed, however the answer is confirmed: the
    // focus stays in the answer box, so nothing else would end the composition.
    void aCompositionOnShowIsTakenAsTheAnswer() {
        // A preedit event shows text being composed without making it the box's text.
        Window w;
        const auto compose = [&](const QString& text) {
            QInputMethodEvent preedit(text, {});
            QApplication::sendEvent(w.guess(), &preedit);
            QCOMPARE(w.guess()->text(), QString()); // not yet text of the box
        };
        const auto go = w.find<QPushButton>("Button5");
        // Each way of confirming, a Go click and Return, must take the composition as the answer.
        for (const auto& confirm : std::initializer_list<std::function<void()>>{
                 [&] { QTest::mouseClick(go, Qt::LeftButton); },
                 [&] { QTest::keyClick(w.guess(), Qt::Key_Return); }}) {
            const QString answer = w.learnAnswer();
            compose(answer);
            confirm();
            QCOMPARE(w.shown(), std::vector<bool>(4, false)); // right: the next question is on show
            QCOMPARE(w.guess()->text(), QString());
        }
        // A choice leaves the box with what it showed, now typed text.
        const QString answer = w.showChoicesWithTheAnswerOffButton1();
        // A wrong choice clicked during a composition leaves it in the box as ordinary text, with
        // the focus still there.
        compose(QStringLiteral("w"));
        QTest::mouseClick(w.choice(w.wrongChoice(answer)), Qt::LeftButton);
        QCOMPARE(w.guess()->text(), QStringLiteral("w"));
        QCOMPARE(QApplication::focusWidget(), w.guess());
        QVERIFY(w.errors.isEmpty());
    }

    // Typing goes on in the answer box after a click, so its Enter confirms what is typed rather
    // than pressing the clicked button again.
    void aClickLeavesTheFocusInTheAnswerBox() {
        // After a wrong choice is clicked the focus is back in the box; "?" confirmed with Go
        // keeps it there, and the answer confirmed with Return is taken, leaving the choices
        // hidden.
        Window w;
        const QString answer = w.showChoicesWithTheAnswerOffButton1();
        QTest::mouseClick(w.choice(w.wrongChoice(answer)), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.guess());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("?"));
        QTest::mouseClick(w.find<QPushButton>("Button5"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.guess());
        QTest::keyClicks(QApplication::focusWidget(), answer);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.shown(), std::vector<bool>(4, false)); // the typed answer was taken
    }

    // Return on a focused wrong choice counts as choosing it: the form flashes red and the box
    // keeps its text.
    void aFocusedChoiceTakesEnterItself() {
        Window w;
        const int wrong = w.wrongChoice(w.showChoicesWithTheAnswerOffButton1());
        QCOMPARE(w.shown(), std::vector<bool>(4, true));
        w.guess()->setText(QStringLiteral("kept"));
        w.choice(wrong)->setFocus();
        QTest::keyClick(w.choice(wrong), Qt::Key_Return);
        QCOMPARE(w.pixel({2, 2}), kRed);
        QCOMPARE(w.guess()->text(), QStringLiteral("kept"));
    }

    // Choices sit 32 pixels apart and are 25 high, so 4 pixels above a button lies in the 7-pixel
    // gap between it and the control above. That gap is red, but the button and the answer box are
    // not. The flash has ended within 400 ms, twice the timer's 200 ms.
    void aWrongChoiceFlashesTheBackgroundUntilTheTimerTicks() {
        Window w;
        const int wrong = w.wrongChoice(w.showChoicesWithTheAnswerOffButton1());
        const QRgb face = w.pixel({2, 2});
        QTest::mouseClick(w.choice(wrong), Qt::LeftButton);

        QCOMPARE(w.pixel({2, 2}), kRed);                           // around the controls
        QCOMPARE(w.pixel({8 + 84, 136 + 32 * wrong - 4}), kRed);   // between the buttons
        QVERIFY(w.pixel({8 + 84, 136 + 32 * wrong + 12}) != kRed); // not on a button
        QVERIFY(w.pixel({8 + 60, 104 + 10}) != kRed);              // not in the answer box
        QTRY_COMPARE_WITH_TIMEOUT(w.pixel({2, 2}), face, 400);
    }

    // A 200 x 200 picture is cut at the 97 x 89 box: (96, 88) is its last pixel on show, and two
    // pixels past the right edge is background. A 10 x 10 picture sits in the top-left corner with
    // background around it.
    void showsALargePictureClippedAndASmallOneInTheCorner() {
        Window large(QSize(200, 200));
        const QImage big = large.form->grab().toImage();
        QCOMPARE(big.pixel(24 + 96, 8 + 88),
                 large.find<QWidget>("Image1")->grab().toImage().pixel(96, 88));
        QVERIFY(big.pixel(24 + 96, 8 + 88) != big.pixel(24 + 98, 8 + 40)); // nothing past the box
        QCOMPARE(big.pixel(24 + 98, 8 + 40), big.pixel(2, 2));

        Window small(QSize(10, 10));
        const QImage tiny = small.form->grab().toImage();
        QVERIFY(tiny.pixel(24 + 5, 8 + 5) != tiny.pixel(2, 2));
        QCOMPARE(tiny.pixel(24 + 20, 8 + 20), tiny.pixel(2, 2));
    }

    // For each kind, eight questions. The 50 x 40 area at Image1's corner must show the rectangle
    // in the card's opaque colour strictly inside its edges, and the ground everywhere more than a
    // pixel outside; the band one pixel either side of the edge is not checked.
    void playsDecksOfIconsAndMetafilesAtTheirNaturalSize() {
        for (const std::string kind : {"ico", "wmf", "emf"}) {
            Window w([&](const test::TempFolder& folder) { drawDeckOf(kind, folder); }, 5);
            for (int question = 0; question < 8; ++question) {
                const QString answer = w.learnAnswer();
                const auto asked =
                    std::find_if(kDrawnDeck.begin(), kDrawnDeck.end(), [&](const auto& card) {
                        return QString::fromStdString(card.first) == answer;
                    });
                QVERIFY2(asked != kDrawnDeck.end(), qPrintable(answer));
                // The reference: the rectangle on the window's ground, at the box's corner.
                const QImage window = w.form->grab().toImage();
                // libwmf paints the ground white; the others leave it clear.
                const QRgb ground = kind == "wmf" ? qRgb(255, 255, 255) : window.pixel(2, 2);
                const QRect box(QPoint(24 + kDrawnBox.left, 8 + kDrawnBox.top),
                                QPoint(24 + kDrawnBox.right - 1, 8 + kDrawnBox.bottom - 1));
                int mismatches = 0;
                for (int y = 8; y < 8 + 40; ++y)
                    for (int x = 24; x < 24 + 50; ++x)
                        if (box.adjusted(1, 1, -1, -1).contains(x, y))
                            mismatches += window.pixel(x, y) != (0xFF000000 | asked->second);
                        else if (!box.adjusted(-1, -1, 1, 1).contains(x, y))
                            mismatches += window.pixel(x, y) != ground;
                QVERIFY2(mismatches == 0, kind.c_str());
                w.type(answer);
            }
            QVERIFY2(w.errors.isEmpty(), qPrintable(w.errors.join('\n'))); // the gone one is silent
        }
    }

    // A metafile is drawn by a child process. While start-up waits for the first one, the window
    // system's events are still taken in turn: a timer runs, but a key pressed meanwhile waits
    // until the handler is done.
    void theWindowGoesOnWhileAMetafileIsDrawnButTakesNoInputMeanwhile() {
        // The key press is queued asynchronously before the form exists. While its constructor
        // draws the first metafile, the timer gets turns, but the key reaches the line edit only
        // after the queue is flushed.
        test::TempFolder folder;
        drawDeckOf("emf", folder);
        QLineEdit elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.setFocus();
        int turns = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
        ticking.start(0);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            elsewhere.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
            QStringLiteral("a"));
        SeededRandom random(1);
        QStringList errors;
        TForm1 form(folder.path(), random, [&](QWidget*, const QString& m) { errors << m; });
        QVERIFY(turns > 0);
        QCOMPARE(elsewhere.text(), QString());
        QWindowSystemInterface::flushWindowSystemEvents();
        QCOMPARE(elsewhere.text(), QStringLiteral("a"));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // The PNG is named only in the score file. Over 30 questions it is reported once, by its
    // ending, and then not offered again.
    void aPictureOfAnUnknownEndingIsReportedOnceAndSetAside() {
        Window w(
            [](const test::TempFolder& folder) {
                drawDeck(folder, {10, 10});
                QImage(10, 10, QImage::Format_RGB32)
                    .save(QString::fromStdString(folder / "5.photo.png"));
                folder.write("scores.txt", "5.photo.png=0\r\n");
            },
            3);
        for (int question = 0; question < 30; ++question)
            w.type(w.learnAnswer());
        QCOMPARE(w.errors, QStringList{"Unknown picture file extension (.png)"});
    }

    // The blue picture gets a name that is not UTF-8. The Unicode text it shows as, typed, counts
    // as right, and the score line is written with the name's bytes as they are on disk.
    void aNameNotInUtf8ShowsAndIsTypedAsWindows1252() {
        Window w(
            [](const test::TempFolder& folder) {
                drawDeck(folder, {10, 10});
                std::filesystem::rename(folder / "0.one.bmp", folder / "0.caf\xe9.bmp");
            },
            3);
        const QString cafe = QString::fromUtf8("caf\xc3\xa9");
        for (int question = 0; question < 20; ++question) {
            if (w.pictureColor() == QColor(Qt::blue).rgb()) {
                w.type(cafe); // right first time
                QVERIFY(w.folder.read("scores.txt").find("0.caf\xe9.bmp=1\r\n") !=
                        std::string::npos);
                return;
            }
            // Otherwise the name must show as a caption among the choices; the question is then
            // answered to move on.
            w.type(QStringLiteral("?"));
            QStringList captions;
            for (int j = 0; j < 4; ++j)
                captions << w.choice(j)->text();
            QVERIFY2(captions.contains(cafe), qPrintable(captions.join(',')));
            w.type(QStringLiteral("?"));
            for (int j = 0; j < 4; ++j)
                if (!w.choice(j)->isHidden()) {
                    w.type(w.choice(j)->text());
                    break;
                }
        }
        QFAIL("the picture named in Windows-1252 was never asked");
    }

    // With a directory at the score file's path, one error is reported with the system's reason.
    // The window stays as designed, with four visible "Button1" choices, no picture, and the focus
    // on Button1 rather than on the answer box.
    void aFailedStartUpLeavesTheDesignedWindow() {
        test::TempFolder folder;
        drawDeck(folder, {10, 10});
        std::filesystem::create_directory(folder / "scores.txt");
        SeededRandom random(1);
        QStringList errors;
        TForm1 form(folder.path(), random, [&](QWidget*, const QString& m) { errors << m; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(errors,
                 QStringList{QString::fromStdString("Cannot open file \"" + folder / "scores.txt" +
                                                    "\". Is a directory")});
        for (int j = 0; j < 4; ++j) {
            auto* button = form.findChild<QPushButton*>(QStringLiteral("Button%1").arg(j + 1));
            QVERIFY(!button->isHidden());
            QCOMPARE(button->text(), QStringLiteral("Button1"));
        }
        QCOMPARE(form.grab().toImage().pixel(24 + 5, 8 + 5), form.grab().toImage().pixel(2, 2));
        QCOMPARE(form.focusWidget(), form.findChild<QWidget*>(QStringLiteral("Button1")));
    }

    // Five good pictures plus an empty file and a truncated bitmap, and one good picture deleted
    // after start-up. Every question's picture must match the answer learned, and one question
    // adds no more than three reports.
    void aSpoiledPictureIsReportedOnceAndTheQuestionIsAlwaysThePictureOnShow() {
        const std::vector<std::pair<QString, QColor>> deck = {{"one", Qt::blue},
                                                              {"two", Qt::green},
                                                              {"three", Qt::darkYellow},
                                                              {"four", Qt::magenta},
                                                              {"five", Qt::cyan}};
        Window w(
            [&](const test::TempFolder& folder) {
                drawPictures(folder, deck);
                folder.write("5.zero.bmp", "");
                folder.write("6.damaged.bmp", "BM\x36\x00\x00\x00 not the rest of a bitmap");
            },
            3);
        std::filesystem::remove(w.folder / "4.five.bmp"); // deleted while playing
        for (int question = 0; question < 40; ++question) {
            const qsizetype errors = w.errors.size();
            const QString answer = w.learnAnswer();
            const auto asked = std::find_if(deck.begin(), deck.end(),
                                            [&](const auto& card) { return card.first == answer; });
            QVERIFY2(asked != deck.end(), qPrintable(answer));
            QCOMPARE(w.pictureColor(), asked->second.rgb());
            w.type(answer);
            QVERIFY(w.errors.size() <= errors + 3);
        }
        // Each is reported once at most, when first met.
        const QString gone = QString::fromStdString(
            "Cannot open file \"" + w.folder / "4.five.bmp" + "\". No such file or directory");
        // Over 40 questions: the deleted file is reported once, each of the two spoiled bitmaps
        // once, and nothing else.
        QCOMPARE(w.errors.count(gone), 1);
        const qsizetype notValid = w.errors.count(QStringLiteral("Bitmap image is not valid"));
        QCOMPARE(notValid, 2);
        QCOMPARE(w.errors.size(), 3);
    }

    void tooFewPicturesLeftAtStartUpLeaveTheDesignedWindow() {
        // Three good pictures and an empty file give four names, but only three can be shown.
        const auto threeAndAZeroByteOne = [](const test::TempFolder& folder) {
            drawPictures(folder, {{"one", Qt::blue}, {"two", Qt::green}, {"three", Qt::cyan}});
            folder.write("3.zero.bmp", "");
        };
        for (unsigned seed = 0; seed < 40; ++seed) {
            Window w(threeAndAZeroByteOne, seed);
            // Seeds are tried until the empty file is the first picture drawn; its report is then
            // followed by the too-few error, and the window is left ended.
            if (w.errors.isEmpty())
                continue; // the zero-byte picture was not the first answer
            QCOMPARE(w.errors, (QStringList{"Bitmap image is not valid", kTooFew}));
            w.expectEnded();
            return;
        }
        QFAIL("no seed met the zero-byte picture first");
    }

    // Pictures gone while playing: each is told, then the quiz ends as a start-up with too few.
    // A name that is not UTF-8 reads in its message as on its button.
    void tooFewPicturesLeftWhilePlayingEndTheQuizAsAtStartUp() {
        const std::vector<std::pair<QString, QColor>> deck = {{"one", Qt::blue},
                                                              {"two", Qt::green},
                                                              {"three", Qt::cyan},
                                                              {"four", Qt::magenta},
                                                              {"f\u00fcnf", Qt::darkYellow}};
        Window w(
            [&](const test::TempFolder& folder) {
                drawPictures(folder, deck);
                // The fifth name is stored on disk in bytes that are not UTF-8.
                std::filesystem::rename(folder / "4.f\xc3\xbcnf.bmp", folder / "4.f\xfcnf.bmp");
            },
            3);
        const std::string onDisk[] = {"0.one.bmp", "1.two.bmp", "2.three.bmp", "3.four.bmp",
                                      "4.f\xfcnf.bmp"};
        QStringList gone;
        // Two files not on show are deleted, starting from the end of the deck. The expected
        // message uses the Unicode answer, as its button shows it.
        for (int i = 4; i >= 0; --i) {
            if (w.pictureColor() == deck[i].second.rgb())
                continue; // the picture on show has been read already
            std::filesystem::remove(w.folder / onDisk[i]);
            gone << QString::fromStdString("Cannot open file \"" + w.folder.path() + "/") +
                        QString::number(i) + "." + deck[i].first +
                        ".bmp\". No such file or directory";
            if (gone.size() == 2)
                break;
        }
        // Play until the first report comes.
        for (int question = 0; question < 40 && w.errors.isEmpty(); ++question)
            w.type(w.learnAnswer());
        QVERIFY(!w.errors.isEmpty());
        // The answer on which too few were left can meet either or both of them.
        for (int question = 0; question < 40 && !w.errors.contains(kTooFew); ++question)
            w.type(w.learnAnswer());
        // The too-few error comes last; the others, sorted because the order they are met in is
        // random, are the two deletion reports.
        QCOMPARE(w.errors.last(), kTooFew);
        QStringList told = w.errors.mid(0, w.errors.size() - 1);
        told.sort();
        gone.sort();
        QCOMPARE(told, gone);
        w.expectEnded();
        // Unlike a failed start-up, the focus stays in the answer box.
        QCOMPARE(QApplication::focusWidget(), w.guess());
    }

    // A window closed without any answer writes no score file.
    void closingTheWindowSavesNothing() {
        Window w;
        w.form->close();
        w.form.reset();
        QVERIFY(!w.folder.exists("scores.txt"));
    }

    void drawsOnlyFromTheGeneratorItIsGiven() {
        // Seeded once by its creator before the window exists: one seed, one game.
        const QStringList game = firstAnswers(8);
        QCOMPARE(firstAnswers(8), game);
        QVERIFY(firstAnswers(9) != game);
    }

    // The test starts itself again through a symlink named "LinkName.x", with the variable set so
    // that the child only prints ErrorBox::title(). The caption must come from the link's name:
    // its first dot part, capitalised as in the titleFor cases below.
    void errorBoxIsCaptionedByTheNameTheProgramWasStartedBy() {
        if (qEnvironmentVariableIsSet("QUORVALS_PRINT_TITLE")) {
            std::printf("title=%s\n", qPrintable(ErrorBox::title()));
            return;
        }
        // This program, started through a link whose name differs from the file it leads to.
        test::TempFolder folder;
        std::filesystem::create_symlink(QCoreApplication::applicationFilePath().toStdString(),
                                        folder / "LinkName.x");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVALS_PRINT_TITLE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QString::fromStdString(folder / "LinkName.x"),
                    {QStringLiteral("errorBoxIsCaptionedByTheNameTheProgramWasStartedBy")});
        // Waits up to 30 seconds for the child to end.
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(child.readAllStandardOutput().contains("title=Linkname\n"),
                 "the caption is not the link's name");
    }

    void errorBoxReadsAsTheStandardOne() {
        // A full stop is added unless the text already ends with ".", "!" or ")"; an empty text
        // stays empty.
        const std::pair<QString, QString> texts[] = {
            {"Bitmap image is not valid", "Bitmap image is not valid."},
            {"ends with a stop.", "ends with a stop."},
            {"bang!", "bang!"},
            {"number 5", "number 5."},
            {"(.x)", "(.x)"},
            {"", ""},
        };
        for (const auto& [message, shown] : texts)
            QCOMPARE(ErrorBox::text(message), shown);
        // With a dot, the title is the part before the first dot, first letter upper case and the
        // rest lower; a name without a dot is kept as it is.
        QCOMPARE(ErrorBox::titleFor(QStringLiteral("QUORVALS.EXE")), QStringLiteral("Quorvals"));
        QCOMPARE(ErrorBox::titleFor(QStringLiteral("quorvals")), QStringLiteral("quorvals"));
        QCOMPARE(ErrorBox::titleFor(QStringLiteral("My.Quiz.bin")), QStringLiteral("My"));
        QCOMPARE(ErrorBox::title(), QStringLiteral("gui_tests"));

        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        int buttons = 0;
        // This timer fires inside the message box's modal loop; it reads the box and accepts it so
        // that show() returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            format = box->textFormat();
            buttons = box->buttons().size();
            box->accept();
        });
        // A score text from the folder, shown as it stands: no bold, no line break.
        const QString markup = QStringLiteral("'<b>bold</b><br>x' is not a valid integer value");
        ErrorBox::show(nullptr, markup);
        QCOMPARE(title, QStringLiteral("gui_tests"));
        QCOMPARE(text, markup + QLatin1Char('.'));
        // Plain text, so the markup in the message is shown literally rather than rendered.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"

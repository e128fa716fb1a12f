#include "fMain.h"

#include "Announcer.h"
#include "ErrorBox.h"
#include "PictureBox.h"
#include "PictureLoader.h"
#include "QuizError.h"

#include <algorithm>
#include <cstdio>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEventLoop>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace quorvals {
namespace {

constexpr int kColorResetMs = 200;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // A focused push button takes Enter itself, as a dialog's buttons do.
    button->setAutoDefault(true);
    // Tab reaches it, but a click leaves the focus where it was, in the answer box as a rule: the
    // next answer is typed there, and its Enter would otherwise press the clicked button again.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

// A plain widget as a window reads as a filler; screen readers look for an application's frame.
QAccessibleInterface* accessibleWindow(const QString& /*className*/, QObject* object) {
    if (auto* form = qobject_cast<TForm1*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void PushChoiceButton::setCaption(const std::string& caption) {
    FCaption = caption;
    if (isVisible())
        showCaption();
}

void PushChoiceButton::setVisible(bool visible) {
    // A hidden choice carries no text, so that assistive technology cannot read the candidates
    // before they are offered.
    if (visible) {
        showCaption();
        FButton->setVisible(true);
    } else {
        FButton->setVisible(false);
        FButton->setText(QString());
    }
}

void PushChoiceButton::showCaption() {
    // "&" would otherwise mark a keyboard shortcut instead of showing.
    FButton->setText(textOfName(FCaption).replace(QLatin1Char('&'), QLatin1String("&&")));
}

bool PushChoiceButton::isVisible() const {
    return !FButton->isHidden();
}

TForm1::TForm1(Folder folder, RandomSource& random, ErrorReporter reportError, QWidget* parent)
    : QWidget(parent), FReportError(reportError ? std::move(reportError) : ErrorBox::show),
      FColor(buttonFace()), FEngine(std::move(folder), *this, random) {
    static const bool installed = (QAccessible::installFactory(accessibleWindow), true);
    (void)installed;
    createComponents();
    report([this] { FormCreate(); });
    focusFirstVisibleControl();
}

void TForm1::createComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Chinese Quorvals"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    // The frame is the window manager's: 194 x 288 with it is 186 x 261 inside.
    resize(186, 261);
    move(477, 125);
    keepOnScreen(QSize(194, 288));

    FAnnouncer = new Announcer(this);

    Image1 = new PictureBox(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 8, kPictureWidth, kPictureHeight);
    Image1->setAccessibleName(tr("Picture to name"));

    const QString design = QLatin1String(kDesignCaption);
    Button1 = makeButton(this, "Button1", design, {8, 136, 169, 25});
    Button2 = makeButton(this, "Button2", design, {8, 168, 169, 25});
    Button3 = makeButton(this, "Button3", design, {8, 200, 169, 25});
    Button4 = makeButton(this, "Button4", design, {8, 232, 169, 25});
    const std::array<QPushButton*, 4> choices = {Button1, Button2, Button3, Button4};
    for (int j = 0; j < 4; ++j) {
        FChoiceAdapters[j] = PushChoiceButton(choices[j]);
        choices[j]->setAccessibleDescription(tr("Choice %1").arg(j + 1));
        connect(choices[j], &QPushButton::clicked, this,
                [this, j] { Button1Click(FChoiceAdapters[j]); });
    }

    timerResetColor = new QTimer(this);
    timerResetColor->setObjectName(QStringLiteral("timerResetColor"));
    timerResetColor->setInterval(kColorResetMs);
    connect(timerResetColor, &QTimer::timeout, this, &TForm1::timerResetColorTimer);
    timerResetColor->start();

    txtGuess = new QLineEdit(this);
    txtGuess->setObjectName(QStringLiteral("txtGuess"));
    txtGuess->setGeometry(8, 104, 137, 21);
    txtGuess->setAccessibleName(tr("Answer"));
    txtGuess->installEventFilter(this);

    Button5 = makeButton(this, "Button5", QStringLiteral("Go"), {152, 104, 33, 25});
    Button5->setDefault(true);
    Button5->setAccessibleName(tr("Go"));
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, txtGuess);
    setTabOrder(txtGuess, Button5);
}

void TForm1::keepOnScreen(QSize frame) {
    // Only a screen too small for the designed place moves the window, such as one played at
    // twice the size: Go and the last choice would be off its edge.
    const QRect available = screen()->availableGeometry();
    const int x =
        std::max(available.left(), std::min(pos().x(), available.right() + 1 - frame.width()));
    const int y =
        std::max(available.top(), std::min(pos().y(), available.bottom() + 1 - frame.height()));
    move(x, y);
}

bool TForm1::report(const std::function<void()>& handler) {
    // No exception may cross Qt's event loop: every one ends in the error box.
    try {
        handler();
        return true;
    } catch (const SetAsideError& error) {
        // Each picture set aside is told once, in the order met, then why the quiz has ended.
        for (const std::string& message : error.messages())
            reportMessage(textOfMessage(message));
    } catch (const std::exception& error) {
        reportMessage(textOfMessage(error.what()));
    } catch (...) {
        reportMessage(tr("An unexpected error occurred"));
    }
    return false;
}

void TForm1::reportMessage(const QString& message) {
    // A player who started the quiz from a terminal or a launcher reads it there too.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(ErrorBox::text(message)));
    FReportError(this, message);
}

void TForm1::FormCreate() {
    FEngine.FormCreate();
}

void TForm1::Button5Click() {
    commitComposition();
    if (report([this] { FEngine.Button5Click(); }))
        announceChoices();
}

void TForm1::announceChoices() {
    // The choices appear where the focus is not, so a screen reader would not read them.
    QStringList captions;
    for (const PushChoiceButton& choice : FChoiceAdapters)
        if (choice.isVisible())
            captions << textOfName(choice.caption());
    if (captions.isEmpty() || FEngine.composer().ended())
        return; // right: a new picture, announced as it loads; or none left to ask
    FAnnouncer->alert(captions.size() == 4 ? tr("Wrong answer. Type it again or choose one of: %1")
                                                 .arg(captions.join(QLatin1String(", ")))
                                           : tr("Wrong again. Type or choose the answer left: %1")
                                                 .arg(captions.join(QLatin1String(", "))));
}

void TForm1::Button1Click(const ChoiceButton& sender) {
    commitComposition();
    report([this, &sender] { FEngine.Button1Click(sender); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtGuess && event->type() == QEvent::InputMethod)
        FComposition = static_cast<QInputMethodEvent*>(event)->preeditString();
    return QWidget::eventFilter(watched, event);
}

void TForm1::commitComposition() {
    // A click on Go or a choice leaves the focus in the answer box, so nothing else would end
    // the composition: what shows there is what the learner means to answer.
    if (FComposition.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (!FComposition.isEmpty()) {
        // The input method kept it (or none is running): take the text as shown.
        QInputMethodEvent commit;
        commit.setCommitString(FComposition);
        QApplication::sendEvent(txtGuess, &commit);
        QGuiApplication::inputMethod()->reset();
    }
}

void TForm1::timerResetColorTimer() {
    const QColor face = buttonFace();
    if (FColor == face)
        return; // nothing to repaint on an idle tick
    FColor = face;
    update();
}

void TForm1::focusFirstVisibleControl() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, txtGuess, Button5})
        if (!control->isHidden()) {
            control->setFocus();
            return;
        }
}

void TForm1::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).fillRect(rect(), FColor);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Go is the default button: Enter anywhere a push button does not take it confirms.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Button5->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::loadPicture(const Folder& folder, const std::string& name) {
    // A metafile is drawn by a child process under limits; while it draws, the window goes on
    // painting and its timer runs, but no input is taken and no signal ends the quiz until the
    // handler is done.
    Image1->setPicture(loadPictureFile(folder, name, Image1->size(), [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    }));
    FAnnouncer->announce(tr("New picture"));
}

void TForm1::showNoPicture() {
    Image1->setPicture(QImage());
}

std::string TForm1::guessText() const {
    return txtGuess->text().toStdString();
}

void TForm1::clearGuess() {
    // Unlike clear(), setting the text drops the undo history: earlier answers stay gone.
    txtGuess->setText(QString());
}

void TForm1::setColorRed() {
    FColor = Qt::red;
    update();
    FAnnouncer->alert(tr("Wrong choice"));
}

} // namespace quorvals

#pragma once

#include "QuizControls.h"
#include "QuizEngine.h"

#include <array>
#include <functional>
#include <QColor>
#include <QWidget>
#include <string>

class QLineEdit;
class QPushButton;
class QTimer;

namespace quorvals {

class Announcer;
class PictureBox;
class RandomSource;

// A choice button as the engine sees it: the caption keeps the engine's exact bytes.
class PushChoiceButton final : public ChoiceButton {
public:
    PushChoiceButton() = default;
    explicit PushChoiceButton(QPushButton* button) : FButton(button) {}
    void setCaption(const std::string& caption) override;
    std::string caption() const override { return FCaption; }
    void setVisible(bool visible) override;
    bool isVisible() const override;

private:
    void showCaption();

    QPushButton* FButton = nullptr;
    std::string FCaption = kDesignCaption;
};

// The quiz window: a thin layer that carries out the engine's control operations on Qt widgets
// and reports every error the engine raises in the error box.
class TForm1 final : public QWidget, private QuizControls {
    Q_OBJECT
public:
    using ErrorReporter = std::function<void(QWidget* parent, const QString& message)>;

    TForm1(Folder folder, RandomSource& random, ErrorReporter reportError = nullptr,
           QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createComponents();
    // Moves the window, its frame this large, as little as puts it all on its screen.
    void keepOnScreen(QSize frame);
    void FormCreate();
    void Button5Click();
    void Button1Click(const ChoiceButton& sender);
    void timerResetColorTimer();
    void focusFirstVisibleControl();
    void commitComposition();
    // After a wrong typed answer: the choices it leaves, and what to do next.
    void announceChoices();
    // Runs an event's handler; false when it raised an error, which the error box has told.
    bool report(const std::function<void()>& handler);
    void reportMessage(const QString& message);

    // The engine's view of the controls.
    ChoiceButton& choiceButton(int index) override { return FChoiceAdapters.at(index); }
    void loadPicture(const Folder& folder, const std::string& name) override;
    void showNoPicture() override;
    std::string guessText() const override;
    void clearGuess() override;
    void setColorRed() override;

    PictureBox* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QTimer* timerResetColor = nullptr;
    QLineEdit* txtGuess = nullptr;
    QPushButton* Button5 = nullptr;

    std::array<PushChoiceButton, 4> FChoiceAdapters;
    Announcer* FAnnouncer = nullptr;
    ErrorReporter FReportError;
    QString FComposition; // what an input method is composing in the answer box
    QColor FColor;
    QuizEngine FEngine;
};

} // namespace quorvals

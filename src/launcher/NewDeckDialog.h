#pragma once

#include <QDialog>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <string>

class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;

namespace quorvals {

// The ready decks of Chinese characters and Japanese kanji, with quorvals-deck's choices for
// them, and the first pictures they would make with their answers, shown before they are made.
class NewDeckDialog : public QDialog {
public:
    explicit NewDeckDialog(std::string deckTool, QWidget* parent = nullptr);

    // quorvals-deck's command for the choices, without the folder.
    QStringList command() const;
    // What the deck is called in the deck window, and its folder's name.
    std::string description() const;
    int count() const;
    QTreeWidget* preview() const { return FPreview; }

private:
    void choicesChanged();
    void startPreview();
    void previewFinished();

    std::string FDeckTool;
    QComboBox* FKind = nullptr;
    QComboBox* FScript = nullptr;
    QComboBox* FAnswer = nullptr;
    QSpinBox* FFirst = nullptr;
    QSpinBox* FCount = nullptr;
    QComboBox* FGrade = nullptr;
    QComboBox* FLevel = nullptr;
    QTreeWidget* FPreview = nullptr;
    QLabel* FPreviewNote = nullptr;
    QProcess FPreviewRun;
    QTimer FPreviewDelay;
};

} // namespace quorvals

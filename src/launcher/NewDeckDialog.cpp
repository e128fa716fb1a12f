/*
 * Builds the dialog that sets quorvals-deck's choices for a ready Chinese or Japanese deck and
 * previews the first pictures they give. Each change to a choice calls choicesChanged, which
 * restarts a 300 ms single-shot timer, so a burst of edits starts one preview. The timer runs
 * startPreview, which starts the deck tool as a dry run asking for at most kPreviewed pictures.
 * previewFinished turns the tool's output lines into rows. command() and description() read the
 * widgets' current state, so callers use them after the dialog is accepted.
 */
#include "NewDeckDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvals {

namespace {

// The preview asks for the smaller of this and the chosen count: a count of 100 previews 12
// pictures, a count of 5 previews 5.
constexpr int kPreviewed = 12;

// Index 1 is "Japanese kanji", the second item the constructor adds to FKind, so reordering those
// items changes what this tests.
bool japanese(const QComboBox* kind) {
    return kind->currentIndex() == 1;
}

} // namespace

NewDeckDialog::NewDeckDialog(std::string deckTool, QWidget* parent)
    : QDialog(parent), FDeckTool(std::move(deckTool)) {
    setWindowTitle(QStringLiteral("New Deck"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FKind = new QComboBox;
    FKind->addItems({QStringLiteral("Chinese characters"), QStringLiteral("Japanese kanji")});
    FScript = new QComboBox;
    FScript->addItem(QStringLiteral("Simplified"), QStringLiteral("simplified"));
    FScript->addItem(QStringLiteral("Traditional"), QStringLiteral("traditional"));
    FAnswer = new QComboBox;
    FFirst = new QSpinBox;
    FFirst->setRange(1, 100000);
    FCount = new QSpinBox;
    FCount->setRange(1, 10000);
    FCount->setValue(100);
    FGrade = new QComboBox;
    // "Any" carries empty data, which command() reads as "give no --grade", while description()
    // tests the index instead.
    FGrade->addItem(QStringLiteral("Any"), QString());
    for (int grade = 1; grade <= 6; ++grade)
        FGrade->addItem(QString::number(grade), QString::number(grade));
    FLevel = new QComboBox;
    FLevel->addItem(QStringLiteral("Any"), QString());
    // Levels are listed from 4 down to 1, so index 1 is level 4 and the data, not the index, is
    // the level passed on.
    for (int level = 4; level >= 1; --level)
        FLevel->addItem(QString::number(level), QString::number(level));
    form->addRow(QStringLiteral("&Deck:"), FKind);
    form->addRow(QStringLiteral("&Script:"), FScript);
    form->addRow(QStringLiteral("&Answer:"), FAnswer);
    form->addRow(QStringLiteral("&From rank:"), FFirst);
    form->addRow(QStringLiteral("&Pictures:"), FCount);
    form->addRow(QStringLiteral("School &grade:"), FGrade);
    form->addRow(QStringLiteral("JLPT &level (old, 4 easiest):"), FLevel);
    layout->addLayout(form);

    auto* previewLabel = new QLabel(QStringLiteral("The first pictures:"));
    layout->addWidget(previewLabel);
    FPreview = new QTreeWidget;
    FPreview->setColumnCount(2);
    FPreview->setHeaderLabels({QStringLiteral("Picture"), QStringLiteral("Answer")});
    FPreview->setRootIsDecorated(false);
    FPreview->setAccessibleName(QStringLiteral("The first pictures, with their answers"));
    FPreview->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    QFont large = FPreview->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    FPreview->setFont(large);
    previewLabel->setBuddy(FPreview);
    layout->addWidget(FPreview);
    FPreviewNote = new QLabel;
    FPreviewNote->setWordWrap(true);
    FPreviewNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FPreviewNote);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Make Deck"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    FPreviewDelay.setSingleShot(true);
    FPreviewDelay.setInterval(300);
    connect(&FPreviewDelay, &QTimer::timeout, this, &NewDeckDialog::startPreview);
    connect(&FPreviewRun, &QProcess::finished, this, &NewDeckDialog::previewFinished);
    // The preview run gets QT_QPA_PLATFORM=offscreen added to the inherited environment, so a Qt
    // platform the tool loads needs no screen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FPreviewRun.setProcessEnvironment(environment);

    const auto changed = [this] { choicesChanged(); };
    // Signals from FAnswer are blocked while it is emptied and refilled, so its changes fire no
    // preview per item; the single choicesChanged at the end starts one.
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] {
        const QSignalBlocker blocker(FAnswer);
        FAnswer->clear();
        if (japanese(FKind)) {
            FAnswer->addItem(QStringLiteral("Meaning"), QStringLiteral("meaning"));
            FAnswer->addItem(QStringLiteral("On reading (romaji)"), QStringLiteral("on"));
            FAnswer->addItem(QStringLiteral("Kun reading (romaji)"), QStringLiteral("kun"));
        } else {
            FAnswer->addItem(QStringLiteral("Meaning"), QStringLiteral("meaning"));
            FAnswer->addItem(QStringLiteral("Pinyin"), QStringLiteral("pinyin"));
            FAnswer->addItem(QStringLiteral("Jyutping (Cantonese)"), QStringLiteral("jyutping"));
        }
        FScript->setEnabled(!japanese(FKind));
        FGrade->setEnabled(japanese(FKind));
        FLevel->setEnabled(japanese(FKind));
        choicesChanged();
    });
    for (QComboBox* box : {FScript, FAnswer, FGrade, FLevel})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* box : {FFirst, FCount})
        connect(box, &QSpinBox::valueChanged, this, changed);
    // Firing this once fills FAnswer and sets which boxes are enabled before the dialog shows;
    // without it FAnswer would be empty and command() would pass an empty answer.
    emit FKind->currentIndexChanged(0);
    resize(sizeHint().expandedTo(QSize(460, 560)));
}

// For Chinese, Meaning, rank 1, 100 pictures and Simplified this gives "chinese --answer meaning
// --first 1 --count 100 --script simplified --"; the closing "--" leaves the folder for the caller
// to append.
QStringList NewDeckDialog::command() const {
    QStringList command{japanese(FKind) ? QStringLiteral("japanese") : QStringLiteral("chinese"),
                        QStringLiteral("--answer"),
                        FAnswer->currentData().toString(),
                        QStringLiteral("--first"),
                        QString::number(FFirst->value()),
                        QStringLiteral("--count"),
                        QString::number(FCount->value())};
    if (!japanese(FKind))
        command << QStringLiteral("--script") << FScript->currentData().toString();
    if (japanese(FKind) && !FGrade->currentData().toString().isEmpty())
        command << QStringLiteral("--grade") << FGrade->currentData().toString();
    if (japanese(FKind) && !FLevel->currentData().toString().isEmpty())
        command << QStringLiteral("--jlpt") << FLevel->currentData().toString();
    return command << QStringLiteral("--");
}

std::string NewDeckDialog::description() const {
    QString text = FKind->currentText();
    if (!japanese(FKind))
        text += QStringLiteral(", ") + FScript->currentText().toLower();
    if (japanese(FKind) && FGrade->currentIndex() > 0)
        text += QStringLiteral(", grade ") + FGrade->currentText();
    if (japanese(FKind) && FLevel->currentIndex() > 0)
        text += QStringLiteral(", level ") + FLevel->currentText();
    // The range's last rank is first plus count minus one: from rank 1 with 100 pictures reads "1
    // to 100".
    text += QStringLiteral(" %1 to %2, %3")
                .arg(FFirst->value())
                .arg(FFirst->value() + FCount->value() - 1)
                .arg(FAnswer->currentText().toLower());
    return text.toStdString();
}

int NewDeckDialog::count() const {
    return FCount->value();
}

void NewDeckDialog::choicesChanged() {
    FPreviewNote->setText(QStringLiteral("Looking for the first pictures…"));
    FPreviewDelay.start();
}

void NewDeckDialog::startPreview() {
    // A preview still running is killed and waited for, so only one run writes output at a time.
    if (FPreviewRun.state() != QProcess::NotRunning) {
        FPreviewRun.kill();
        FPreviewRun.waitForFinished(-1);
    }
    QStringList arguments = command();
    // The value after "--count" is replaced with the capped count, and "--dry-run" goes in just
    // after the subcommand.
    const auto count = arguments.indexOf(QStringLiteral("--count"));
    arguments[count + 1] = QString::number(std::min(FCount->value(), kPreviewed));
    arguments.insert(1, QStringLiteral("--dry-run"));
    // Nothing is made in a dry run; the folder only names the pictures.
    arguments << QDir::tempPath() + QStringLiteral("/preview");
    FPreview->clear();
    FPreviewRun.start(QString::fromStdString(FDeckTool), arguments);
}

void NewDeckDialog::previewFinished() {
    // An active timer means a newer preview will start, so output from this run is dropped.
    if (FPreviewDelay.isActive())
        return; // the choices changed again meanwhile
    FPreview->clear();
    const QString output = QString::fromUtf8(FPreviewRun.readAllStandardOutput());
    for (const QString& line : output.split('\n')) {
        // "FOLDER/N.answer.bmp  TEXT"
        const auto gap = line.indexOf(QStringLiteral(".bmp  "));
        if (gap < 0)
            continue;
        const QString name = line.left(gap).section('/', -1);
        auto* item = new QTreeWidgetItem(FPreview);
        item->setText(0, line.mid(gap + 6));
        // The answer is everything after the first dot of the name, so "3.big.red" shows
        // "big.red".
        item->setText(1, name.section('.', 1));
    }
    const QString errors = QString::fromUtf8(FPreviewRun.readAllStandardError()).trimmed();
    // Up to the first three lines of the tool's error output are shown only when it gave no rows;
    // otherwise the note is cleared.
    FPreviewNote->setText(FPreview->topLevelItemCount() == 0 && !errors.isEmpty()
                              ? errors.section('\n', 0, 2)
                              : QString());
}

} // namespace quorvals

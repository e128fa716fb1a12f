/*
 * Sorts every regular file of a deck folder into one of five states by its line in scores.txt,
 * counting each state, then renders those counts and pictures for a learner. statusTable turns the
 * counts into text rows with proportional bars. statusSheet copies the pictures, orders them least
 * known first, and draws a legend and a grid in which statusSheetPicture places each picture and
 * statusSheetFrame colours its frame. statusSheetFormat picks an image writer from the path's
 * ending, and writeStatusSheet checks it before opening the file through QSaveFile. statusSheet
 * reloads each picture from the folder by name, so a name the folder no longer holds is drawn as a
 * grey cross.
 */
#include "reports/DeckStatus.h"

#include "cards/AnswerRules.h"
#include "IntegerText.h"
#include "PictureFolder.h"
#include "PictureLoader.h"
#include "PictureRules.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <algorithm>
#include <cstdio>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <stdexcept>
#include <sys/stat.h>

namespace quorvals {
namespace {

// The bar's length in characters; each table row fills its share of it, rounded to the nearest
// character.
constexpr int kBarWidth = 30;

// The sheet: a legend with the totals, then pictures in their frames, each with its answer and
// its score under it.
constexpr int kFrame = 4;
// Pixel height of one caption line; the caption font is 3 pixels smaller so its text fits the
// line.
constexpr int kCaptionLine = 16;
// Two caption lines, the answer and then the score, plus 2 pixels.
constexpr int kCaption = 2 * kCaptionLine + 2;
// Height of the legend strip above the grid; its swatches and text are centred in it.
constexpr int kLegend = 28;
constexpr int kGap = 8;
constexpr int kMostColumns = 10;
// One grid cell: the picture, a frame on each side and a gap, so a picture 100 pixels wide takes a
// cell 100 + 8 + 8 = 116 wide.
constexpr int kCellWidth = kPictureWidth + 2 * kFrame + kGap;
// The height adds the two caption lines under the frame.
constexpr int kCellHeight = kPictureHeight + 2 * kFrame + kCaption + kGap;

// A deck with fewer than kMostColumns pictures gets one row only as wide as it needs: 4 pictures
// give 4 columns and 25 give 10. A count of 0 gives 1 column, so the row count in statusSheet
// never divides by zero.
int columnsFor(int pictureCount) {
    return std::clamp(pictureCount, 1, kMostColumns);
}

// Sheet order, least known first: unreadable, no line, not yet learned, in progress, learned. This
// differs from the enum's declared order, where NoLine comes before Unreadable. The last return
// only serves a value outside the enum.
int stateOrder(PictureState state) {
    switch (state) {
    case PictureState::Unreadable:
        return 0;
    case PictureState::NoLine:
        return 1;
    case PictureState::NotYetLearned:
        return 2;
    case PictureState::InProgress:
        return 3;
    case PictureState::Learned:
        return 4;
    }
    return 0;
}

} // namespace

// stat follows symbolic links, so a link to a folder passes, and anything that is not a folder
// throws before scores.txt is read. Only folder entries are walked, so a score line for a file the
// folder lacks is never counted.
DeckStatus deckStatus(const std::string& folder) {
    DeckStatus status;
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw std::runtime_error("There is no folder \"" + folder + "\"");
    ScoreStore scores;
    const ScoreFile file(folder);
    // Whether load found a scores.txt decides which closing note statusTable prints.
    status.hasScoreFile = file.load(scores);
    PictureFolder::list(folder, [&](const PictureFolder::Entry& entry) {
        // Only regular files are counted; subfolders and other entries never appear.
        if (!entry.isRegularFile)
            return;
        PictureStatus picture{std::string(entry.name), PictureState::NoLine, std::nullopt};
        // Any empty value counts as no line.
        const std::string_view value = scores.valueOf(entry.name);
        if (value.empty()) {
            ++status.noLine;
        } else {
            // A value textToInteger rejects makes the picture Unreadable with no score; only a
            // parsed value is kept as its score.
            try {
                const std::int32_t score = textToInteger(value);
                picture.score = score;
                // kLearnedScore or more is learned, 1 up to kLearnedScore - 1 is in progress, and
                // 0 or any negative score is not yet learned. With kLearnedScore at 3, "2" is in
                // progress and "-1" is not yet learned.
                if (score >= kLearnedScore) {
                    picture.state = PictureState::Learned;
                    ++status.learned;
                } else if (score > 0) {
                    picture.state = PictureState::InProgress;
                    ++status.inProgress;
                } else {
                    picture.state = PictureState::NotYetLearned;
                    ++status.notYetLearned;
                }
            } catch (const std::exception&) {
                picture.state = PictureState::Unreadable;
                ++status.unreadable;
            }
        }
        // Pictures keep the order PictureFolder::list gives them.
        status.pictures.push_back(std::move(picture));
    });
    return status;
}

std::string statusTable(const DeckStatus& status) {
    const int total = status.total();
    std::string table;
    const auto row = [&](const char* label, int count) {
        // Both values are rounded to the nearest: 7 of 20 pictures fill (7 * 30 + 10) / 20 = 11 of
        // 30 characters and show (700 + 10) / 20 = 35%. An empty deck gets an empty bar and 0%.
        const int filled = total ? (count * kBarWidth + total / 2) / total : 0;
        // The label is padded to 20 characters and the count to 6; snprintf cuts a row longer than
        // the buffer rather than overrunning it.
        char line[160];
        std::snprintf(line, sizeof line, "%-20s %6d  %s%s %3d%%\n", label, count,
                      std::string(std::size_t(filled), '#').c_str(),
                      std::string(std::size_t(kBarWidth - filled), '.').c_str(),
                      total ? (count * 100 + total / 2) / total : 0);
        table += line;
    };
    const std::string learned = "learned (" + std::to_string(kLearnedScore) + " or more)";
    // Lists each in-progress score, so with kLearnedScore at 3 the label reads "in progress (1,
    // 2)".
    std::string progress = "in progress (1";
    for (int score = 2; score < kLearnedScore; ++score)
        progress += ", " + std::to_string(score);
    progress += ")";
    row(learned.c_str(), status.learned);
    row(progress.c_str(), status.inProgress);
    row("not yet learned (0)", status.notYetLearned);
    row("no line yet", status.noLine);
    // The unreadable row appears only when some score is not a number; the other four rows always
    // appear, even at 0.
    if (status.unreadable)
        row("score not a number", status.unreadable);
    char last[80];
    std::snprintf(last, sizeof last, "%-20s %6d\n", "pictures", total);
    table += last;
    // Without scores.txt every picture has no line, so only the first note is shown; the second
    // note covers pictures missing from an existing file.
    if (!status.hasScoreFile)
        table += "No scores.txt yet: the quiz writes it after the first answer.\n";
    else if (status.noLine)
        table += "The quiz enters pictures added since its last save at 0.\n";
    return table;
}

// Placement is row by row below the legend: with 25 pictures in 10 columns, index 12 sits in
// column 2 of row 1. The rectangle covers the picture alone, inside its frame. pictureCount must
// be the count statusSheet lays out, or positions shift.
QRect statusSheetPicture(int index, int pictureCount) {
    const int columns = columnsFor(pictureCount);
    return QRect(kGap + (index % columns) * kCellWidth + kFrame,
                 kLegend + kGap + (index / columns) * kCellHeight + kFrame, kPictureWidth,
                 kPictureHeight);
}

// Used for both the frames and the legend swatches, so the two always match.
QColor statusSheetFrame(PictureState state) {
    switch (state) {
    case PictureState::Learned:
        return QColor(0x2E, 0x7D, 0x32); // green
    case PictureState::InProgress:
        return QColor(0xF9, 0xA8, 0x25); // amber
    case PictureState::NotYetLearned:
        return QColor(0xC6, 0x28, 0x28); // red
    case PictureState::NoLine:
        return QColor(0x9E, 0x9E, 0x9E); // grey
    case PictureState::Unreadable:
        return QColor(0x6A, 0x1B, 0x9A); // purple
    }
    return Qt::black;
}

// Works on a copy of the pictures, so the status passed in keeps its folder order.
QImage statusSheet(const std::string& folder, const DeckStatus& status) {
    std::vector<PictureStatus> pictures = status.pictures;
    const int count = int(pictures.size());
    // Checked before the image is allocated, because the image's size grows with the count.
    if (count > kStatusSheetMostPictures)
        throw std::runtime_error("The deck has " + std::to_string(count) +
                                 " pictures; one sheet holds at most " +
                                 std::to_string(kStatusSheetMostPictures));
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const PictureStatus& a, const PictureStatus& b) {
                         // The least known state comes first. Within a state, a missing score
                         // sorts before any number (std::optional's ordering) and lower scores
                         // come first; ties go by picture number and finally by name.
                         if (stateOrder(a.state) != stateOrder(b.state))
                             return stateOrder(a.state) < stateOrder(b.state);
                         if (a.score != b.score)
                             return a.score < b.score;
                         return std::make_pair(pictureNumberOf(a.name), a.name) <
                                std::make_pair(pictureNumberOf(b.name), b.name);
                     });
    const int columns = columnsFor(count);
    // At least one row, so an empty deck still gets a sheet with its legend.
    const int rows = std::max(1, (count + columns - 1) / columns);
    const struct {
        PictureState state;
        const char* label;
        int count;
    } legend[] = {
        {PictureState::Learned, "learned", status.learned},
        {PictureState::InProgress, "in progress", status.inProgress},
        {PictureState::NotYetLearned, "not yet learned", status.notYetLearned},
        {PictureState::NoLine, "no line yet", status.noLine},
        {PictureState::Unreadable, "score not a number", status.unreadable},
    };
    QFont font;
    font.setPixelSize(kCaptionLine - 3);
    const QFontMetrics metrics(font);
    // The legend is measured with the font it is drawn in: each entry takes a swatch, 4 pixels,
    // its text and two gaps, followed by the total. The sheet widens to this when the grid is
    // narrower.
    int legendWidth = kGap;
    for (const auto& entry : legend)
        legendWidth += kCaptionLine + 4 +
                       metrics.horizontalAdvance(QString::fromLatin1(entry.label) + " " +
                                                 QString::number(entry.count)) +
                       2 * kGap;
    legendWidth += metrics.horizontalAdvance(QString::number(count) + " pictures") + kGap;
    // The height is the legend strip, one gap, then a full cell for each row.
    QImage sheet(std::max(kGap + columns * kCellWidth, legendWidth),
                 kLegend + kGap + rows * kCellHeight, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(font);
    int x = kGap;
    // Centres the swatches and text vertically in the legend strip.
    const int legendTop = kGap + (kLegend - kCaptionLine) / 2;
    for (const auto& entry : legend) {
        painter.fillRect(x, legendTop, kCaptionLine, kCaptionLine, statusSheetFrame(entry.state));
        x += kCaptionLine + 4;
        const QString text = QString::fromLatin1(entry.label) + " " + QString::number(entry.count);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, legendTop, metrics.horizontalAdvance(text) + 1, kCaptionLine),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + 2 * kGap;
    }
    // The total goes after the last legend entry, in whatever width remains.
    painter.drawText(QRect(x, legendTop, sheet.width() - x, kCaptionLine),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(count) + " pictures");
    for (int i = 0; i < count; ++i) {
        const PictureStatus& picture = pictures[std::size_t(i)];
        const QRect box = statusSheetPicture(i, count);
        // Filling the enlarged rectangle in the state colour and then the box in white leaves a
        // coloured border kFrame pixels wide, even around a transparent or smaller image.
        painter.fillRect(box.adjusted(-kFrame, -kFrame, kFrame, kFrame),
                         statusSheetFrame(picture.state));
        painter.fillRect(box, Qt::white);
        try {
            // As the quiz shows it: its top-left corner, the size of the picture box.
            painter.drawImage(box.topLeft(), loadPictureFile(folder + "/" + picture.name,
                                                             QSize(kPictureWidth, kPictureHeight)));
        } catch (const std::exception&) {
            // A file that cannot be loaded is drawn as a grey cross in its box, and the sheet goes
            // on.
            painter.setPen(Qt::gray);
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
        }
        // The caption shows the number, "?" for an unreadable score, and "-" when there is no
        // line.
        const QString caption =
            picture.score ? QString::number(*picture.score)
                          : (picture.state == PictureState::Unreadable ? QStringLiteral("?")
                                                                       : QStringLiteral("-"));
        painter.setPen(Qt::black);
        // Captions span the frame's width; an answer longer than that is elided at its right end.
        const int captionWidth = box.width() + 2 * kFrame;
        const QString answer = QString::fromStdString(answerTextOf(picture.name));
        painter.drawText(
            QRect(box.left() - kFrame, box.bottom() + kFrame + 1, captionWidth, kCaptionLine),
            Qt::AlignCenter, metrics.elidedText(answer, Qt::ElideRight, captionWidth));
        // The score sits on the second caption line, under the answer.
        painter.drawText(QRect(box.left() - kFrame, box.bottom() + kFrame + 1 + kCaptionLine,
                               captionWidth, kCaptionLine),
                         Qt::AlignCenter, caption);
    }
    // Ends painting before the image is returned, so all drawing is finished in it.
    painter.end();
    return sheet;
}

QByteArray statusSheetFormat(const std::string& path) {
    const QString name = QString::fromStdString(path);
    // The ending counts only when no '/' follows the last dot, so "out.d/sheet" has none. It is
    // lowercased, so "Sheet.PNG" asks for "png".
    const qsizetype dot = name.lastIndexOf('.');
    QByteArray ending = dot < 0 || name.indexOf('/', dot) >= 0
                            ? QByteArray()
                            : name.mid(dot + 1).toLower().toLatin1();
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    // The error message suggests whichever of png, jpg, bmp and webp this Qt build can write.
    if (ending.isEmpty() || !formats.contains(ending)) {
        QStringList names;
        for (const char* known : {"png", "jpg", "bmp", "webp"})
            if (formats.contains(known))
                names.append(QString::fromLatin1(known));
        throw std::runtime_error("Cannot write the sheet \"" + path + "\": " +
                                 (ending.isEmpty() ? std::string("the name has no ending")
                                                   : "no writer makes ." + ending.toStdString()) +
                                 "; end it in ." + names.join(", .").toStdString());
    }
    return ending;
}

void writeStatusSheet(const QImage& sheet, const std::string& path) {
    // The format is checked first, so a name with no usable ending fails before any file is
    // opened.
    const QByteArray format = statusSheetFormat(path);
    QSaveFile file(QString::fromStdString(path));
    // QSaveFile writes elsewhere until commit, so a failure at open, save or commit throws and
    // leaves the existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || !sheet.save(&file, format.constData()) ||
        !file.commit())
        throw std::runtime_error("Cannot write the sheet \"" + path + "\". " +
                                 file.errorString().toStdString());
}

} // namespace quorvals

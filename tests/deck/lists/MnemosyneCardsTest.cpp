// Mnemosyne's exports: the .cards archive, written here as Mnemosyne 2.9 writes it (a zip of
// cards.xml, its sync log, METADATA and the media files at the names the fields use), and both
// exports as Mnemosyne itself wrote them (data/mnemosyne/make-exports.py).

#include "anki/PackageMaker.h"
#include "DeckSupport.h"
#include "TempFolder.h"

#include <filesystem>
#include <QBuffer>
#include <QImage>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::TempFolder;

// A fact and the cards Mnemosyne makes of it, in its own log's shape.
QByteArray fact(const char* id, const char* fields) {
    return QByteArray("<log type=\"16\" o_id=\"") + id + "\">" + fields + "</log>\n";
}
QByteArray card(const char* id, const char* factId, const char* view) {
    return QByteArray("<log type=\"6\" o_id=\"") + id + "\" card_t=\"" + QByteArray(view).left(1) +
           "\" fact=\"" + factId + "\" fact_v=\"" + view +
           "\" tags=\"t1\" gr=\"-1\" e=\"2.5\" ac_rp=\"0\" l_rp=\"-1\" n_rp=\"-1\"></log>\n";
}
QByteArray log(const QByteArray& entries) {
    return "<openSM2sync number_of_entries=\"9\">"
           "<log type=\"10\" o_id=\"t1\"><name>animals</name></log>\n"
           "<log type=\"13\" fname=\"cone.png\"></log>\n" +
           entries + "</openSM2sync>";
}

QByteArray conePng() {
    QImage cone(32, 32, QImage::Format_ARGB32);
    cone.fill(QColor(255, 128, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cone.save(&buffer, "PNG");
    return bytes;
}

void writeCards(const std::string& path, const QByteArray& xml,
                std::vector<std::pair<std::string, QByteArray>> media = {}) {
    media.insert(media.begin(), {{"cards.xml", xml}, {"METADATA", "author_name:\n"}});
    test::writeZip(path, media);
}

TEST(MnemosyneCards, EachKindOfCardAsMnemosyneShowsIt) {
    test::ensureGuiApplication();
    TempFolder folder;
    const QByteArray xml =
        log(fact("f1", "<f>&lt;b&gt;Hund&lt;/b&gt;&lt;br&gt;der</f><b>dog</b>") +
            card("c1", "f1", "1.1") + fact("f2", "<f>katze</f><b>cat</b>") +
            card("c2", "f2", "2.1") + card("c3", "f2", "2.2") +
            fact("f3", "<f>pferd</f><p_1>pfeːɐ̯t</p_1><m_1>horse</m_1><n>das</n>") +
            card("c4", "f3", "3.1") + card("c5", "f3", "3.2") +
            fact("f4", "<f>&lt;img src=\"cone.png\"&gt;</f><b>cone</b>") + card("c6", "f4", "1.1") +
            fact("f5", "<text>a {[b]}</text>") + card("c7", "f5", "5.1"));
    writeCards(folder / "export.cards", xml, {{"cone.png", conePng()}});
    const test::Run run =
        test::runDeck({"mnemosyne", QString::fromStdString(folder / "export.cards"),
                       QString::fromStdString(folder / "deck")});
    // The cloze card is refused by its place, and the rest are made.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("card 7"), std::string::npos) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder / "deck");
    std::vector<std::string> answers;
    for (const auto& [name, answer] : read.answerByName)
        answers.push_back(name);
    EXPECT_EQ(answers, (std::vector<std::string>{"1.dog.bmp", "2.cat.bmp", "3.katze.bmp",
                                                 "4.horse.bmp", "5.pferd.bmp", "6.cone.bmp"}));
    EXPECT_EQ(QColor(read.imageByName.at("6.cone.bmp").pixel(48, 44)), QColor(255, 128, 0));
    // Markup is read, not drawn: the dry run lists what each picture shows. words reads the
    // archive as mnemosyne does.
    for (const char* command : {"mnemosyne", "words"}) {
        const test::Run dry =
            test::runDeck({command, "--dry-run", QString::fromStdString(folder / "export.cards"),
                           QString::fromStdString(folder / "dry")});
        EXPECT_NE(dry.out.find("1.dog.bmp  Hund der\n"), std::string::npos)
            << command << ": " << dry.out;
    }
    // The archive holds its images: a --media folder is refused, never passed over.
    const test::Run media =
        test::runDeck({"mnemosyne", "--media", QString::fromStdString(folder.path()),
                       QString::fromStdString(folder / "export.cards"),
                       QString::fromStdString(folder / "other")});
    EXPECT_EQ(media.exitCode, 2);
    EXPECT_NE(media.err.find("holds its own images"), std::string::npos) << media.err;
}

// Each damaged export gets one message naming what is wrong, and no deck folder is made.
TEST(MnemosyneCards, DamagedExportsAreRefused) {
    TempFolder folder;
    const QByteArray good = log(fact("f1", "<f>Hund</f><b>dog</b>") + card("c1", "f1", "1.1"));
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
        const char* message;
    } cases[] = {
        {"cut short",
         [&](const std::string& path) {
             writeCards(path, good);
             const std::string whole = folder.read(path.substr(folder.path().size() + 1));
             folder.write(path.substr(folder.path().size() + 1), whole.substr(0, whole.size() / 2));
         },
         "not a zip archive, as a .cards export is"},
        {"no log",
         [](const std::string& path) {
             test::writeZip(path, {{"METADATA", "x"}});
         },
         "holds no cards.xml"},
        {"broken XML", [](const std::string& path) { writeCards(path, "<openSM2sync><log"); },
         "cards.xml, line 1"},
        {"another XML", [](const std::string& path) { writeCards(path, "<kvtml/>"); },
         "is not Mnemosyne's log"},
        {"no cards", [](const std::string& path) { writeCards(path, log(fact("f1", "<f>a</f>"))); },
         "holds no cards"},
        {"an Anki package",
         [](const std::string& path) {
             test::writeZip(path, {{"collection.anki2", "SQLite format 3"}});
         },
         "an Anki package (a deck), not a word list: quorvals-deck anki reads it"},
        {"too deep",
         [](const std::string& path) {
             writeCards(path, "<openSM2sync>" + QByteArray(40, 'x').replace("x", "<a>") +
                                  QByteArray(40, 'x').replace("x", "</a>") + "</openSM2sync>");
         },
         "nests deeper than"},
    };
    for (const auto& each : cases) {
        const std::string path = folder / (std::string(each.name) + ".cards");
        each.write(path);
        const test::Run run = test::runDeck(
            {"mnemosyne", QString::fromStdString(path), QString::fromStdString(folder / "deck")});
        EXPECT_EQ(run.exitCode, 2) << each.name << ": " << run.err;
        EXPECT_NE(run.err.find(each.message), std::string::npos) << each.name << ": " << run.err;
        struct stat status {};
        EXPECT_NE(::stat((folder / "deck").c_str(), &status), 0) << each.name;
    }
}

// What Mnemosyne 2.x itself exported of five facts: front-to-back, both ways, a vocabulary fact
// of three fields (with notes), one with an image and one with markup.
const std::string kExports = test::kDeckData + "/mnemosyne/mnemosyne-2";

TEST(MnemosyneCards, MnemosyneOwnCardsExportCardByCard) {
    test::ensureGuiApplication();
    TempFolder folder;
    const test::Run run = test::runDeck({"mnemosyne", QString::fromStdString(kExports + ".cards"),
                                         QString::fromStdString(folder / "deck")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder / "deck");
    std::vector<std::string> names;
    for (const auto& [name, answer] : read.answerByName)
        names.push_back(name);
    // Both ways asks each way; vocabulary the meaning, then the word, its pronunciation and
    // notes left out; the image comes from the archive; markup is read, not drawn.
    EXPECT_EQ(names,
              (std::vector<std::string>{"1.cat.bmp", "2.mouse.bmp", "3.maus.bmp", "4.horse.bmp",
                                        "5.pferd.bmp", "6.cone.bmp", "7.dog.bmp"}));
    EXPECT_EQ(QColor(read.imageByName.at("6.cone.bmp").pixel(48, 44)), QColor(255, 128, 0));
    const test::Run dry =
        test::runDeck({"mnemosyne", "--dry-run", QString::fromStdString(kExports + ".cards"),
                       QString::fromStdString(folder / "dry")});
    EXPECT_NE(dry.out.find("4.horse.bmp  pferd\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("7.dog.bmp  Hund der\n"), std::string::npos) << dry.out;
}

// The text export: every field HTML, images from --media; a vocabulary card's answer is its
// pronunciation, meaning and notes in lines, refused with the reason and the way round it.
TEST(MnemosyneCards, MnemosyneOwnTextExportWithItsMedia) {
    test::ensureGuiApplication();
    TempFolder folder;
    std::filesystem::create_directory(folder / "media");
    folder.write("media/cone.png", conePng().toStdString());
    const QString text = QString::fromStdString(kExports + ".txt");
    const test::Run run = test::runDeck({"mnemosyne", "--dry-run", "--media",
                                         QString::fromStdString(folder / "media"), text,
                                         QString::fromStdString(folder / "deck")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string deck = folder / "deck";
    EXPECT_EQ(run.out, deck + "/1.cat.bmp  katze\n" + deck + "/2.mouse.bmp  maus\n" + deck +
                           "/3.maus.bmp  mouse\n" + deck + "/4.cone.bmp  cone.png\n" + deck +
                           "/5.dog.bmp  Hund der\n" + "Would make 5 pictures in " + deck +
                           " (numbers 1 to 5), refused 2\n");
    for (const char* line : {":4: refused", ":5: refused"})
        EXPECT_NE(run.err.find(std::string(line)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("its .cards export keeps the fields apart"), std::string::npos)
        << run.err;
    // Without the media folder its image cannot be drawn, and says so.
    const test::Run bare =
        test::runDeck({"mnemosyne", "--dry-run", text, QString::fromStdString(folder / "bare")});
    EXPECT_NE(bare.err.find(":6: refused \"cone\": an image: give --media FOLDER"),
              std::string::npos)
        << bare.err;
}

} // namespace
} // namespace quorvals

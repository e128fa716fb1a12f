// Decks made by each command, read back by the quiz's own folder listing and loader: every
// picture decodes at the picture box's size, and the answer the quiz computes from each name
// is the answer that was asked for.

#include "ChineseCharacters.h"
#include "DeckSupport.h"
#include "Metafiles.h"
#include "TempFolder.h"

#include <filesystem>
#include <QImage>
#include <QPainter>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::TempFolder;

// Paths to the sample lists and pictures under kDeckData.
QString data(const char* name) {
    return QString::fromStdString(test::kDeckData + "/" + name);
}

// The answers of a deck in the order of their numbers.
std::vector<std::string> answersInOrder(const test::ReadDeck& deck) {
    // Keyed by number, so that 10 sorts after 9. std::stoll reads only the leading digits, 12 of
    // "12.cat.bmp", and emplace fails when two names share a number.
    std::map<long long, std::string> byNumber;
    for (const auto& [name, answer] : deck.answerByName) {
        EXPECT_TRUE(byNumber.emplace(std::stoll(name), answer).second) << "number twice: " << name;
        // A name must be exactly its number without leading zeros, a full stop, the answer and
        // ".bmp"; a deck named any other way fails here.
        EXPECT_EQ(name, std::to_string(std::stoll(name)) + "." + answer + ".bmp");
    }
    std::vector<std::string> answers;
    for (const auto& [number, answer] : byNumber)
        answers.push_back(answer);
    return answers;
}

// Every picture the quiz loads must come out at 97 x 89, the box's size.
void expectPictureBoxSize(const test::ReadDeck& deck) {
    for (const auto& [name, image] : deck.imageByName)
        EXPECT_EQ(image.size(), QSize(97, 89)) << name;
}

// Three formats written into one folder, then read back together.
TEST(RoundTrip, WordsFromAnkiExportsAndKvtml) {
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    // Each run numbers after the highest picture already in the folder, so the answers come back
    // in the order of the lists; the exit codes of these runs are not checked.
    for (const char* list : {"farm-anki.txt", "cities-anki.csv", "travel.kvtml"})
        test::runDeck({"words", "--quiet", data(list), deck});
    // The last entry of the vocabulary file has no English and is refused.
    EXPECT_EQ(test::runDeck({"words", "--quiet", "--columns", "2,3", data("travel.kvtml"), deck})
                  .exitCode,
              1);
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
    EXPECT_EQ(
        answersInOrder(read),
        (std::vector<std::string>{"cow", "sheep", "pig", "chicken", "horse", "paris", "new york",
                                  "rome", "switzerland", "oslo", "car", "boat", "che1", "chuan2"}));
    expectPictureBoxSize(read);
}

// Anki's note exports as its exporter writes them, with each optional column ticked and with
// HTML: the marked columns give nothing, and an image field is drawn from the media folder.
TEST(RoundTrip, WordsFromAnkiNoteExportsWithTheirColumnsAndMedia) {
    test::ensureGuiApplication();
    TempFolder folder;
    // Each header marks one column as the note's guid, note type, deck or tags. With that column
    // set aside, the two left give a drawn word and its English answer, dog for 犬.
    folder.write("guid.txt", "#separator:tab\n#html:false\n#guid column:1\nAb00x&Yz\t犬\tdog\n");
    folder.write("notetype.txt",
                 "#separator:tab\n#html:false\n#notetype column:1\nBasic\t猫\tcat\n");
    folder.write("deck.txt", "#separator:tab\n#html:false\n#deck column:1\nAnimals\t鸟\tbird\n");
    folder.write("tags.txt", "#separator:tab\n#html:false\n#tags column:3\n鱼\tfish\tsea\n");
    // With columns 1, 2, 3 and 6 marked, field 4 is drawn and field 5 asked. #html:true makes
    // field 4 HTML: an image tag in the first row, and markup with entities in the second.
    folder.write("all.txt",
                 "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n"
                 "#deck column:3\n#tags column:6\n"
                 "Ab01\tBasic\tApps\t<img src=\"vlc.png\">\tvlc\tapps\n"
                 "Ab02\tBasic\tApps\t<div>Bern &amp;&nbsp;Z&uuml;rich</div>\tswiss\tapps\n");
    std::filesystem::create_directory(folder / "collection.media");
    QImage cone(32, 32, QImage::Format_ARGB32);
    cone.fill(QColor(255, 128, 0));
    ASSERT_TRUE(cone.save(QString::fromStdString(folder / "collection.media/vlc.png")));

    const std::string deck = folder / "deck";
    // The four single-column exports go in first, as numbers 1 to 4.
    for (const char* list : {"guid.txt", "notetype.txt", "deck.txt", "tags.txt"})
        EXPECT_EQ(test::runDeck({"words", "--quiet", QString::fromStdString(folder / list),
                                 QString::fromStdString(deck)})
                      .exitCode,
                  0)
            << list;
    const QString all = QString::fromStdString(folder / "all.txt");
    const test::Run withoutMedia =
        test::runDeck({"words", "--dry-run", all, QString::fromStdString(deck)});
    EXPECT_EQ(withoutMedia.exitCode, 1);
    EXPECT_EQ(withoutMedia.err,
              folder / "all.txt" + ":7: refused \"vlc\": an image: give --media FOLDER\n");
    // With the media folder both rows are made, as numbers 5 and 6.
    const test::Run withMedia = test::runDeck({"words", "--quiet", "--media",
                                               QString::fromStdString(folder / "collection.media"),
                                               all, QString::fromStdString(deck)});
    EXPECT_EQ(withMedia.exitCode, 0) << withMedia.err;

    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read),
              (std::vector<std::string>{"dog", "cat", "bird", "fish", "vlc", "swiss"}));
    expectPictureBoxSize(read);
    // The centre pixel is the media image's orange: vlc.png itself was drawn, scaled up, and not
    // its name.
    EXPECT_EQ(QColor(read.imageByName.at("5.vlc.bmp").pixel(48, 44)), QColor(255, 128, 0));
}

// Mnemosyne's tab-separated export: HTML in plain lines, its images in its media folder; a
// --media that no field uses is refused, never passed over.
TEST(RoundTrip, WordsFromMnemosyneTabSeparatedExport) {
    test::ensureGuiApplication();
    TempFolder folder;
    // Three kinds of front: markup with a line break, an image tag, and a bare "<" that is plain
    // text.
    folder.write("mnemosyne.txt", "<b>Hund</b><br>der\tdog\n"
                                  "<img src=\"cone.png\">\tcone\n"
                                  "1 < 2\tless\n");
    folder.write("plain.txt", "Hund\tdog\n");
    std::filesystem::create_directory(folder / "media");
    QImage cone(32, 32, QImage::Format_ARGB32);
    cone.fill(QColor(255, 128, 0));
    ASSERT_TRUE(cone.save(QString::fromStdString(folder / "media/cone.png")));
    const QString media = QString::fromStdString(folder / "media");
    const test::Run run = test::runDeck({"words", "--dry-run", "--media", media,
                                         QString::fromStdString(folder / "mnemosyne.txt"),
                                         QString::fromStdString(folder / "deck")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The dry run shows each front as text: tags dropped, <br> as a blank, the image by its file
    // name, and "1 < 2" kept whole.
    EXPECT_EQ(run.out, folder / "deck/1.dog.bmp  Hund der\n" +
                           folder / "deck/2.cone.bmp  cone.png\n" +
                           folder / "deck/3.less.bmp  1 < 2\n" + "Would make 3 pictures in " +
                           folder / "deck" + " (numbers 1 to 3)\n");
    const test::Run unused =
        test::runDeck({"words", "--media", media, QString::fromStdString(folder / "plain.txt"),
                       QString::fromStdString(folder / "deck")});
    // An unused --media is an error of the whole run, exit code 2, rather than a refused line.
    EXPECT_EQ(unused.exitCode, 2);
    EXPECT_NE(
        unused.err.find("is given, but no field of " + folder / "plain.txt" + " names an image"),
        std::string::npos)
        << unused.err;
    // A .cards export is read as such, and one cut short says so.
    folder.write("deck.cards", std::string("PK\x03\x04"
                                           "cards.xml"));
    // The .cards name makes the tool read the file as a Mnemosyne export, and a few bytes that
    // fall short of an archive are reported as such.
    const test::Run cards = test::runDeck({"words", QString::fromStdString(folder / "deck.cards"),
                                           QString::fromStdString(folder / "deck")});
    EXPECT_NE(cards.err.find("Mnemosyne export: not a zip archive, as a .cards export is"),
              std::string::npos)
        << cards.err;
}

// Parley's picture of a translation is drawn, asking for the word; its path is from the
// vocabulary file's folder.
TEST(RoundTrip, WordsDrawParleyImages) {
    test::ensureGuiApplication();
    TempFolder folder;
    std::filesystem::create_directory(folder / "pictures");
    QImage cone(32, 32, QImage::Format_ARGB32);
    cone.fill(QColor(255, 128, 0));
    ASSERT_TRUE(cone.save(QString::fromStdString(folder / "pictures/cone.png")));
    // The image sits in the German translation of entry 0, so Kegel's picture is drawn and "cone",
    // the other translation, is asked. Entry 1's English translation names missing.png, which no
    // folder holds.
    folder.write("parley.kvtml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n"
                 "<identifiers><identifier id=\"0\"><name>German</name></identifier>"
                 "<identifier id=\"1\"><name>English</name></identifier></identifiers>\n"
                 "<entries>\n"
                 "<entry id=\"0\"><translation id=\"0\"><text>Kegel</text>"
                 "<image>pictures/cone.png</image></translation>"
                 "<translation id=\"1\"><text>cone</text></translation></entry>\n"
                 "<entry id=\"1\"><translation id=\"0\"><text>Hund</text></translation>"
                 "<translation id=\"1\"><text>dog</text><image>missing.png</image>"
                 "</translation></entry>\n"
                 "</entries></kvtml>\n");
    const std::string deck = folder / "deck";
    const test::Run run =
        test::runDeck({"words", "--quiet", QString::fromStdString(folder / "parley.kvtml"),
                       QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("parley.kvtml:6: refused \"dog\""), std::string::npos) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read), std::vector<std::string>{"cone"});
    ASSERT_TRUE(read.imageByName.count("1.cone.bmp"));
    // A centre pixel of orange shows cone.png was found relative to the kvtml file's folder.
    EXPECT_EQ(QColor(read.imageByName.at("1.cone.bmp").pixel(48, 44)), QColor(255, 128, 0));
}

TEST(RoundTrip, WordsTakeColumnsByName) {
    TempFolder folder;
    // The comment column is drawn and column 1 asked; kangaroo, with no comment, is refused at its
    // line, and the other three are made.
    const test::Run run = test::runDeck({"words", "--columns", "comment,1", data("hints.kvtml"),
                                         QString::fromStdString(folder.path())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, test::kDeckData + "/hints.kvtml:23: refused \"kangaroo\": no comment to "
                                         "draw\n");
    EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(folder.path())),
              (std::vector<std::string>{"bear", "whale", "hand"}));
    // "Front", "0,1" and ",2" each end the run with exit code 2, the code of errors that stop the
    // whole run.
    for (const char* columns : {"Front", "0,1", ",2"})
        EXPECT_EQ(test::runDeck(
                      {"words", "--columns", columns, "-", QString::fromStdString(folder.path())},
                      "a\tb\n")
                      .exitCode,
                  2)
            << columns;
}

// KDE's own files and KWordQuiz's examples, where they are installed (tools/setup-debian.sh test).
std::string installedFile(const std::vector<std::string>& candidates) {
    // The first candidate that exists wins; none gives an empty string, which makes the test below
    // skip.
    for (const std::string& path : candidates)
        if (std::filesystem::exists(path))
            return path;
    return {};
}

TEST(RoundTrip, WordsFromKdesOwnVocabularyFiles) {
    const std::string animals = installedFile(
        {"/usr/share/apps/kvtml/en/animals.kvtml", "/usr/share/kde4/apps/kvtml/en/animals.kvtml"});
    const std::string examples =
        installedFile({"/usr/share/kwordquiz/examples", "/usr/share/doc/kwordquiz/examples"});
    if (animals.empty() || examples.empty())
        GTEST_SKIP() << "kdeedu-kvtml-data or kwordquiz is not installed";
    // From .../kvtml/en/animals.kvtml up two levels to .../kvtml, where the nb and sv folders used
    // below are found.
    const std::string kvtml = std::filesystem::path(animals).parent_path().parent_path();
    TempFolder folder;
    // Each call writes its own deck folder, so counts and failures stay apart.
    const auto words = [&](const std::string& file, const std::string& deck) {
        return test::runDeck(
            {"words", QString::fromStdString(file), QString::fromStdString(folder / deck)});
    };

    // One language, a hint for each word: the hint is drawn, the word asked for.
    const test::Run hints = words(animals, "animals");
    EXPECT_EQ(hints.exitCode, 0) << hints.err;
    EXPECT_EQ(hints.out, "Made 44 pictures in " + folder / "animals" +
                             " (numbers 1 to 44); one language: each picture draws the comment "
                             "and asks for the word\n");
    const test::ReadDeck animalDeck = test::readDeckAsTheQuiz(folder / "animals");
    EXPECT_EQ(answersInOrder(animalDeck).front(), "bear");
    expectPictureBoxSize(animalDeck);

    // Lessons refer to entries and are none; "St. Paul" is the one answer the quiz cannot ask.
    const struct {
        // The file's name under the examples folder, also used as its deck folder.
        const char* file;
        // How many pictures the quiz reads back from that deck.
        int made;
        // 1 where something was refused, 0 where nothing was.
        int exitCode;
    } quizzes[] = {
        {"example.kvtml", 9, 0},
        {"fill_in_the_blank.kvtml", 15, 0},
        {"french_verbs.kvtml", 32, 0}, // and one empty row
        {"us_states_and_capitals.kvtml", 49, 1},
    };
    for (const auto& quiz : quizzes) {
        const test::Run run = words(examples + "/" + quiz.file, quiz.file);
        EXPECT_EQ(run.exitCode, quiz.exitCode) << quiz.file << run.err;
        // The count comes from reading the folder back, not from the program's summary.
        EXPECT_EQ(int(test::readDeckAsTheQuiz(folder / quiz.file).answerByName.size()), quiz.made)
            << quiz.file << run.err;
    }
    // Fill-in-the-blank asks for the bracketed words, as KWordQuiz does.
    EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(folder / "fill_in_the_blank.kvtml")).front(),
              "die Zeitung");
    EXPECT_EQ(words(examples + "/us_states_and_capitals.kvtml", "states").err,
              examples + "/us_states_and_capitals.kvtml:195: refused \"St. Paul\": the answer "
                         "holds \".\"; the quiz would ask only for the text before it\n");

    // The older form without a second language: each refusal names its word; nothing is made
    // and no folder is left. A Latin-1 file that says it is UTF-8 is told by its line.
    const test::Run older = words(kvtml + "/nb/animals.kvtml", "older");
    EXPECT_EQ(older.exitCode, 1);
    EXPECT_NE(
        older.err.find("nb/animals.kvtml:4: refused entry \"kattunge\": no second language\n"),
        std::string::npos)
        << older.err;
    EXPECT_FALSE(folder.exists("older"));
    const test::Run latin1 = words(kvtml + "/sv/animals.kvtml", "latin1");
    EXPECT_EQ(latin1.exitCode, 2);
    // Exit code 2: the encoding error stops the whole file.
    EXPECT_EQ(latin1.err, "quorvals-deck: " + kvtml +
                              "/sv/animals.kvtml: line 112: not valid UTF-8, which the file "
                              "declares (was it saved in another encoding?)\n");
    EXPECT_FALSE(folder.exists("latin1"));
}

// Input that holds no vocabulary says what it is not, and makes no folder.
TEST(RoundTrip, WordsFromWhatIsNoListMakeNoFolder) {
    TempFolder folder;
    folder.write("flag.xml",
                 "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
    folder.write("notes.txt", "#separator:tab\n# only comments\n\n");
    // An XML file with another root, and a list holding only comments and blanks: each ends with
    // exit code 2 and its own reason after the path.
    for (const auto& [list, message] :
         {std::pair{"flag.xml",
                    "XML, but not a KDE vocabulary file: its root is <svg>, not <kvtml>"},
          std::pair{"notes.txt", "no entries: every line is blank or a comment"}}) {
        const test::Run run = test::runDeck({"words", QString::fromStdString(folder / list),
                                             QString::fromStdString(folder / "deck")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "quorvals-deck: " + folder / list + ": " + message + "\n");
        EXPECT_FALSE(folder.exists("deck"));
    }
}

TEST(RoundTrip, PicturesInEveryFormatScaledToFit) {
    test::ensureGuiApplication();
    TempFolder folder;
    // 400 x 300 is 4:3, so at 97 wide it is about 73 high, centred with some 8 white rows above
    // and below.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "sea.jpg"), "JPG"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter(&icon).fillRect(4, 4, 8, 8, Qt::green);
    ASSERT_TRUE(icon.save(QString::fromStdString(folder / "leaf.png")));
    // Sky Blue.bmp shows that a blank in a file name stays in the answer.
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "Sky Blue.bmp")));
    // One red pixel, written out by hand.
    folder.write("dot.gif",
                 std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                             ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                             36));
    // The first line is a comment; the second gives flag.svg the answer china instead of "flag",
    // from its name.
    folder.write("answers.txt", "# file name, then its answer\nflag.svg\tchina\n");

    const std::string deck = folder / "deck";
    // Answers come from each file's name without its extension, unless the answers file names that
    // file; pictures are numbered in argument order.
    const test::Run run = test::runDeck(
        {"pictures", "--answers", QString::fromStdString(folder / "answers.txt"),
         QString::fromStdString(folder / "sea.jpg"), QString::fromStdString(folder / "leaf.png"),
         QString::fromStdString(folder / "Sky Blue.bmp"),
         QString::fromStdString(folder / "dot.gif"), data("flag.svg"),
         QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read),
              (std::vector<std::string>{"sea", "leaf", "Sky Blue", "dot", "china"}));
    expectPictureBoxSize(read);
    const auto colour = [&](const char* name, int x, int y) {
        return QColor(read.imageByName.at(name).pixel(x, y));
    };
    EXPECT_LT(colour("1.sea.bmp", 48, 44).red(), 20) << "the photo fills the width";
    // y = 5 lies in the white band above the 73-row photo.
    EXPECT_EQ(colour("1.sea.bmp", 48, 5), QColor(Qt::white)) << "above a 4:3 photo";
    // The 16-pixel icon is scaled to 89 rows, so its 8-pixel green square covers the centre, while
    // row 10 is still in its transparent border, which is about 22 rows deep.
    EXPECT_GT(colour("2.leaf.bmp", 48, 44).green(), 200) << "a small icon is scaled up";
    EXPECT_EQ(colour("2.leaf.bmp", 48, 10), QColor(Qt::white)) << "its transparency is white";
    EXPECT_GT(colour("4.dot.bmp", 48, 44).red(), 200);
    // At 2:1 the flag is 97 by about 48, centred with about 20 white rows above it, so y = 5 is
    // white and y = 30 falls in the red field.
    EXPECT_GT(colour("5.china.bmp", 48, 44).green(), 200) << "the SVG's yellow circle";
    EXPECT_GT(colour("5.china.bmp", 5, 30).red(), 150) << "its red field, 97 wide";
    EXPECT_EQ(colour("5.china.bmp", 48, 5), QColor(Qt::white)) << "above a 2:1 flag";
}

// Qt's own reader takes a bitmap cut short and leaves its missing rows undefined: they showed
// whatever the picture drawn before it left in memory. A folder once came out as an empty answer.
TEST(RoundTrip, PicturesRefuseABitmapTheQuizCouldNotShowAndAFolder) {
    test::ensureGuiApplication();
    TempFolder folder;
    QImage photo(97, 89, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "sea.bmp")));
    const std::string whole = folder.read("sea.bmp");
    // Half a bitmap: its header promises rows that the file no longer holds.
    folder.write("cut.bmp", whole.substr(0, whole.size() / 2));
    // A bitmap is known by its content, not by its name.
    folder.write("sky", whole);
    // A folder given as a picture is refused, with a hint to take its contents instead.
    std::filesystem::create_directory(folder / "album");

    const std::string deck = folder / "deck";
    const test::Run run = test::runDeck(
        {"pictures", QString::fromStdString(folder / "sea.bmp"),
         QString::fromStdString(folder / "cut.bmp"), QString::fromStdString(folder / "album/"),
         QString::fromStdString(folder / "sky"), QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("refused \"cut\": cannot read the image: Bitmap image is not valid"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("album/: refused \"album\": a folder, not an image (to take its "
                           "images, give " +
                           folder / "album/*)"),
              std::string::npos)
        << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    // Refused files take no number, so sea and sky are 1 and 2.
    EXPECT_EQ(answersInOrder(read), (std::vector<std::string>{"sea", "sky"}));
    // sky, which has no extension, was read as a bitmap: its centre is the sea's blue.
    EXPECT_EQ(QColor(read.imageByName.at("2.sky.bmp").pixel(48, 44)), QColor(Qt::blue));
    // One image asking for two answers: the learner cannot tell them apart.
    EXPECT_NE(run.err.find("warning: 1.sea.bmp, 2.sky.bmp are the same image asking for "
                           "different answers"),
              std::string::npos)
        << run.err;
}

// Metafiles go through the quiz's own renderer, scaled to fit the box as vector pictures are; a
// damaged one is refused in the quiz's words.
TEST(RoundTrip, PicturesDrawsMetafilesToFitTheBox) {
    test::ensureGuiApplication();
    TempFolder folder;
    // 40 x 30, filled but for a pixel's margin.
    folder.write("owl.WMF", test::wmfPicture(40, 30, {1, 1, 39, 29, 0xFF0000}));
    folder.write("fox.emf", test::emfPicture(40, 30, {1, 1, 39, 29, 0x0000FF}));
    // The first 100 bytes of a whole metafile.
    folder.write("bad.emf", test::emfPicture(40, 30, {1, 1, 39, 29, 0}).substr(0, 100));

    const std::string deck = folder / "deck";
    const test::Run run =
        test::runDeck({"pictures", QString::fromStdString(folder / "owl.WMF"),
                       QString::fromStdString(folder / "fox.emf"),
                       QString::fromStdString(folder / "bad.emf"), QString::fromStdString(deck)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("refused \"bad\": cannot read the image: Metafile is not valid"),
              std::string::npos)
        << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(deck);
    EXPECT_EQ(answersInOrder(read), (std::vector<std::string>{"owl", "fox"}));
    expectPictureBoxSize(read);
    // 4:3 fills the width: 97 x 73, centred.
    EXPECT_EQ(QColor(read.imageByName.at("1.owl.bmp").pixel(48, 44)), QColor(Qt::red));
    // x = 90 is still inside the fill: the one-pixel margin of 40 becomes about 2.4 pixels at 97.
    EXPECT_EQ(QColor(read.imageByName.at("1.owl.bmp").pixel(90, 44)), QColor(Qt::red));
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(48, 44)), QColor(Qt::blue));
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(90, 44)), QColor(Qt::blue));
    // y = 3 lies above the 73-row picture, which starts some 8 rows down.
    EXPECT_EQ(QColor(read.imageByName.at("2.fox.bmp").pixel(48, 3)), QColor(Qt::white));
}

// White art on a transparent background comes out as nothing on white: refused, never made.
// What Qt's readers say of a file names the file.
TEST(RoundTrip, PicturesNeverBlankAndQtsMessagesNameTheirFile) {
    test::ensureGuiApplication();
    TempFolder folder;
    QImage art(40, 40, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    // The white square is the only art, and on the white background none of it shows.
    QPainter(&art).fillRect(10, 10, 20, 20, Qt::white);
    ASSERT_TRUE(art.save(QString::fromStdString(folder / "snow.png")));
    QImage photo(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            photo.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    ASSERT_TRUE(photo.save(QString::fromStdString(folder / "whole.jpg"), "JPG"));
    const std::string jpeg = folder.read("whole.jpg");
    folder.write("cut.jpg", jpeg.substr(0, jpeg.size() * 3 / 4)); // its last rows missing

    const test::Run run = test::runDeck(
        {"pictures", "--quiet", QString::fromStdString(folder / "snow.png"),
         QString::fromStdString(folder / "cut.jpg"), QString::fromStdString(folder / "deck")});
    // Exit code 1 for snow's refusal. The cut JPEG is still made, and Qt's warning about it is
    // prefixed by its path.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(folder / "snow.png" +
                           ": refused \"snow\": the picture would be blank: every pixel is the "
                           "white background\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(folder / "cut.jpg: Corrupt JPEG data"), std::string::npos) << run.err;
    EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(folder / "deck")),
              std::vector<std::string>{"cut"});
}

TEST(RoundTrip, ChineseDecksHoldTheirCountPassingOverWhatTheyCannotAsk) {
    // The expected answers are taken from the character tables themselves, by rank, rather than
    // written out.
    const std::vector<ChineseCharacter> simplified = rankedChineseCharacters();
    const std::vector<ChineseCharacter> traditional =
        rankedChineseCharacters("/usr/share/unicode", ChineseScript::Traditional);
    ASSERT_GE(simplified.size(), 200u);
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    // Ranks 140 on: the table leaves 呐 (147th) out of meaning decks, and the pinyin deck after it
    // still asks 呐's reading, ne5, which 呢 (143rd) shares, and which is 呢's meaning answer.
    const test::Run meanings =
        test::runDeck({"chinese", "--first", "140", "--count", "10", "--quiet", deck});
    const test::Run readings = test::runDeck(
        {"chinese", "--first", "140", "--count", "10", "--answer", "pinyin", "--quiet", deck});
    const test::Run cantonese = test::runDeck({"chinese", "--count", "5", "--answer", "jyutping",
                                               "--script", "traditional", "--quiet", deck});
    for (const test::Run* run : {&meanings, &readings, &cantonese})
        EXPECT_EQ(run->exitCode, 0) << run->err;
    // The meaning deck passes over 呐 and still makes ten, so it reaches rank 150; the pinyin deck
    // passes over nothing.
    EXPECT_EQ(meanings.err,
              "Passed over 1 character this deck cannot ask: 呐 (rank 147): no answer\n");
    EXPECT_EQ(readings.err, "");

    // Ranks count from 1: 140 to 150 without 147 for meanings, ten in all, then 140 to 149 for
    // readings, then traditional ranks 1 to 5.
    std::vector<std::string> expected;
    for (std::size_t rank = 140; rank <= 150; ++rank)
        if (rank != 147)
            expected.push_back(simplified[rank - 1].meaning.toStdString());
    for (std::size_t rank = 140; rank < 150; ++rank)
        expected.push_back(simplified[rank - 1].pinyin.toStdString());
    for (std::size_t rank = 1; rank <= 5; ++rank)
        expected.push_back(traditional[rank - 1].jyutping.toStdString());
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
    EXPECT_EQ(answersInOrder(read), expected);
    // Three ne5s: 呢's meaning, then the readings of 呢 and 呐, all in one folder.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "ne5"), 3);
    expectPictureBoxSize(read);
}

TEST(RoundTrip, AMeaningDeckAskedAgainPassesOverTheAnswersItHasAlready) {
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    // Four pictures, numbers 1 to 4.
    ASSERT_EQ(test::runDeck({"chinese", "--count", "4", "--quiet", deck}).exitCode, 0);
    // Counting five from the start again, the four characters already asked are passed over and
    // five new ones listed after them, numbered 5 to 9.
    const test::Run again = test::runDeck({"chinese", "--count", "5", "--dry-run", deck});
    EXPECT_EQ(again.exitCode, 0);
    // The count holds: five more, after the four it has.
    EXPECT_EQ(again.out, folder / "5.not.bmp  不\n" + folder / "6.I.bmp  我\n" +
                             folder / "7.at.bmp  在\n" + folder / "8.to have.bmp  有\n" +
                             folder / "9.person.bmp  人\n" + "Would make 5 pictures in " +
                             folder.path() + " (numbers 5 to 9)\n");
    EXPECT_NE(again.err.find("Passed over 4 characters this deck cannot ask: 的 (rank 1): \"de5\" "
                             "is the answer of a picture in the folder already;"),
              std::string::npos)
        << again.err;
}

TEST(RoundTrip, KanjiByMeaningOnAndKunReadings) {
    TempFolder folder;
    const QString deck = QString::fromStdString(folder.path());
    // Each run's answers follow those of the run before, since each numbers after the highest
    // picture in the folder.
    for (const char* answer : {"meaning", "on", "kun"})
        EXPECT_EQ(test::runDeck({"japanese", "--count", "4", "--answer", answer, "--quiet", deck})
                      .exitCode,
                  0)
            << answer;
    // Grade 1 with French meanings adds two more answers, jour and un.
    EXPECT_EQ(
        test::runDeck({"japanese", "--grade", "1", "--lang", "fr", "--count", "2", "--quiet", deck})
            .exitCode,
        0);
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
    EXPECT_EQ(answersInOrder(read),
              (std::vector<std::string>{"day", "one", "country", "meeting", "nichi", "ichi", "koku",
                                        "kai", "hi", "hito", "kuni", "au", "jour", "un"}));
    expectPictureBoxSize(read);
}

// A --unihan path that does not exist ends the run before any folder is made.
TEST(RoundTrip, AMissingDatabaseMakesNothing) {
    TempFolder folder;
    const test::Run run =
        test::runDeck({"chinese", "--unihan", QString::fromStdString(folder / "nowhere"),
                       QString::fromStdString(folder / "deck")});
    EXPECT_EQ(run.exitCode, 2);
    // rfind from position 0 is a starts-with test: the message must begin with the program's name.
    EXPECT_EQ(run.err.rfind("quorvals-deck: ", 0), 0u) << run.err;
    EXPECT_FALSE(folder.exists("deck"));
}

// The data options are paths like any other, taken by their bytes: a folder whose name is not
// UTF-8 serves as well.
TEST(RoundTrip, ReadyDecksFindTheirDataInAFolderOfAnyName) {
    TempFolder folder;
    // The byte 0xFF never occurs in UTF-8, so this folder's name cannot be read as UTF-8 text.
    const std::string data = folder / "data-\xFF";
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    // Links to the system's database files give the folder real data under its odd name.
    for (const std::string file :
         {"/usr/share/unicode/Unihan_Readings.txt.bz2",
          "/usr/share/unicode/Unihan_OtherMappings.txt.bz2", "/usr/share/edict/kanjidic2.xml.gz"})
        ASSERT_EQ(::symlink(file.c_str(), (data + file.substr(file.rfind('/'))).c_str()), 0);
    // QProcess passes arguments as text, which cannot hold the byte; the shell passes it.
    const QString path = QStringLiteral("\"$1/data-$(printf '\\377')\"");
    // In the shell, printf '\377' writes the byte 0xFF, octal 377, and so rebuilds the folder's
    // name.
    for (const QString& options :
         {QStringLiteral("chinese --unihan ") + path,
          QStringLiteral("japanese --kanjidic ") + path + QStringLiteral("/kanjidic2.xml.gz")}) {
        // $0 is the program and $1 the temporary folder. With --dry-run nothing is written, so
        // exit code 0 shows only that the data was found and read.
        const test::Run run =
            test::runDeck({"-c", "exec \"$0\" " + options + " --count 4 --dry-run \"$1/deck\"",
                           QStringLiteral(QUORVALS_DECK), QString::fromStdString(folder.path())},
                          {}, QStringLiteral("/bin/sh"));
        EXPECT_EQ(run.exitCode, 0) << options.toStdString() << "\n" << run.err;
    }
}

} // namespace
} // namespace quorvals

// Anki packages in each form Anki has written, made by the tests from the documented layout,
// turned into decks and read back by the quiz's own listing and loader.

#include "AnkiPackage.h"
#include "commands/AnkiCommand.h"
#include "DeckSupport.h"
#include "drawing/CardPainter.h"
#include "PackageMaker.h"
#include "TempFolder.h"

#include <QBuffer>
#include <QPainter>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::PackageMaker;
using test::TempFolder;
using Form = PackageMaker::Form;

// Draws a 40×20 white picture with a 20-wide coloured block in the middle, so a scaled copy shows
// the colour at its centre and white at its left edge.
QByteArray pngOf(QColor colour) {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(10, 0, 20, 20, colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A package of every kind of card, and the notes that cannot become pictures.
PackageMaker mixedPackage() {
    test::ensureGuiApplication();
    PackageMaker maker;
    // "Geography::Capitals" is a subdeck of "Geography" by its name alone, so "--deck Geography"
    // takes both.
    const long long geography = maker.addDeck("Geography");
    const long long capitals = maker.addDeck("Geography::Capitals");
    const long long art = maker.addDeck("Art");
    const int basic = maker.basic();
    const int reversed = maker.basicAndReversed();
    const int cloze = maker.cloze();
    // Notes are numbered in the order they are added: 5 bell, 6 smile, 7 broken, 8 missing and 12
    // the occlusion note are the ones the error output refuses.
    maker.addNote(basic, geography, {"What is <i>the capital</i> of France?", "Paris"});
    // The answer reads back as plain "Japan", with the entity and the space gone.
    maker.addNote(basic, capitals, {"<img src=\"flag of japan.png\">", "Japan&nbsp;"});
    maker.addNote(reversed, capitals, {"water", "水"});
    // Two deletions make two cards, and the second shows its hint as "[a flower]" on its picture.
    maker.addNote(cloze, art, {"{{c1::Monet}} painted<br>{{c2::Water Lilies::a flower}}", ""});
    maker.addNote(basic, art, {"[sound:bell.mp3]", "bell"});
    // An answer that is only a line break counts as empty, so this note is refused.
    maker.addNote(basic, art, {"smile", "<br>"});
    maker.addNote(basic, art, {"<img src=\"broken.png\">", "broken"});
    // The src uses single quotes, and no media of that name is added, so the card is refused as
    // missing.
    maker.addNote(basic, art, {"<img src='missing.png'>", "missing"});
    // Beside text the sound tag and the div are dropped, and the character reference in the answer
    // reads as 木.
    maker.addNote(basic, art, {"<div>tree</div>[sound:tree.mp3]", "&#x6728;"});
    // The src holds "&amp;" while the media name holds a literal "&", so the reference must be
    // decoded before the media is looked up.
    maker.addNote(basic, art, {"<img src=\"star&amp;moon.svg\">", "star"});
    // The box to type the answer in is no picture side.
    const int typeIn = maker.addNoteType(
        "Basic (type in the answer)", false, {"Front", "Back"},
        {{"Card 1", "{{Front}}\n\n{{type:Back}}", "{{Front}}<hr id=answer>{{type:Back}}"}});
    // The type-in field is left out of the picture, so this note still gives the picture "sky"
    // with the answer "blue".
    maker.addNote(typeIn, art, {"sky", "blue"});
    // Its templates use cloze: on the Occlusion field, and the note is refused as an image
    // occlusion card even though its Image field names a readable picture.
    const int occlusion = maker.addNoteType(
        "Image Occlusion", true, {"Occlusion", "Image"},
        {{"Image Occlusion", "{{#Header}}{{Header}}{{/Header}}{{cloze:Occlusion}}{{Image}}",
          "{{cloze:Occlusion}}"}});
    maker.addNote(occlusion, art,
                  {"{{c1::image-occlusion:rect:left=.1:top=.2:width=.3:height=.4}}",
                   "<img src=\"flag of japan.png\">"});
    maker.addMedia("flag of japan.png", pngOf(Qt::red));
    // Bytes that do not make a valid image, so Qt reports "Unsupported image format".
    maker.addMedia("broken.png", "\x89PNG not really");
    // The test later expects Qt::green at the centre of this picture once it is drawn.
    maker.addMedia("star&moon.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' "
                                    "height='10'><rect width='10' height='10' fill='#0f0'/></svg>");
    return maker;
}

// Names each form's collection file, used only to label SCOPED_TRACE output.
const char* formName(Form form) {
    return form == Form::Anki2    ? "collection.anki2"
           : form == Form::Anki21 ? "collection.anki21"
                                  : "collection.anki21b";
}

// Orders answers by the number std::stoll reads from the start of each picture name, so picture 10
// comes after 9 rather than after 1. Two names with the same number keep only the first, since
// emplace keeps what is already there.
std::vector<std::string> answersInOrder(const test::ReadDeck& deck) {
    std::map<long long, std::string> byNumber;
    for (const auto& [name, answer] : deck.answerByName)
        byNumber.emplace(std::stoll(name), answer);
    std::vector<std::string> answers;
    for (const auto& [number, answer] : byNumber)
        answers.push_back(answer);
    return answers;
}

// Converts to RGB32 so equality with textPicture does not depend on the stored pixel format. When
// no answer matches, it adds a test failure and returns a null image.
QImage pictureOf(const test::ReadDeck& deck, const std::string& answer) {
    for (const auto& [name, found] : deck.answerByName)
        if (found == answer)
            return deck.imageByName.at(name).convertToFormat(QImage::Format_RGB32);
    ADD_FAILURE() << "no picture answers " << answer;
    return {};
}

// A text as the tool draws it. Drawn once: Qt's glyph cache draws a text drawn before in the
// same process a shade differently.
QImage textPicture(const QString& text) {
    // The map lives for the whole test process, so each text is painted once and every later
    // comparison reuses the same image.
    static std::map<QString, QImage> drawn;
    if (!drawn.count(text))
        drawn[text] =
            std::get<QImage>(CardPainter().drawText(text)).convertToFormat(QImage::Format_RGB32);
    return drawn[text];
}

// The package is written in all three forms, and each must give the same refusals, answers and
// pictures.
TEST(AnkiDeck, EveryFormMakesTheSameDeck) {
    const PackageMaker maker = mixedPackage();
    for (const Form form : {Form::Anki2, Form::Anki21, Form::Anki21b}) {
        SCOPED_TRACE(formName(form));
        TempFolder folder;
        maker.write(folder / "deck.apkg", form);
        const test::Run run = test::runDeck({"anki", QString::fromStdString(folder / "deck.apkg"),
                                             QString::fromStdString(folder / "out")});
        // Exit code 1 means some cards were refused while the others were made.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string place = folder / "deck.apkg";
        // Refusals come in note order, each starting with the package path and naming the note and
        // its card or cloze number.
        EXPECT_EQ(
            run.err,
            place + ": note 5, card 1: refused \"bell\": the picture side holds only a sound\n" +
                place +
                ": note 6, card 1: refused entry \"smile\": the answer field \"Back\" is empty\n" +
                place +
                ": note 7, card 1: refused \"broken\": the image \"broken.png\": "
                "cannot read the image: Unsupported image format\n" +
                place +
                ": note 8, card 1: refused \"missing\": the image \"missing.png\" is "
                "not in the package\n" +
                place +
                ": note 12, c1: refused: an image occlusion card: its deletions are shapes "
                "of a picture, not text\n");
        const test::ReadDeck read = test::readDeckAsTheQuiz(folder / "out");
        // Nine pictures: one each for Paris, Japan, tree, star and sky, and two each for the
        // reversed note and the cloze note.
        EXPECT_EQ(answersInOrder(read),
                  (std::vector<std::string>{"Paris", "Japan", "水", "water", "Monet",
                                            "Water Lilies", "木", "star", "blue"}));
        // Every picture, drawn text or scaled image, comes out 97×89.
        for (const auto& [name, image] : read.imageByName)
            EXPECT_EQ(image.size(), QSize(97, 89)) << name;
        EXPECT_EQ(pictureOf(read, "Paris"), textPicture("What is the capital of France?"));
        // The 40×20 PNG is scaled up, so its red block covers the centre while the left margin
        // stays white.
        EXPECT_EQ(QColor(pictureOf(read, "Japan").pixel(48, 44)), QColor(Qt::red));
        EXPECT_EQ(QColor(pictureOf(read, "Japan").pixel(5, 44)), QColor(Qt::white));
        // The reverse card swaps the fields.
        EXPECT_EQ(pictureOf(read, "水"), textPicture("water"));
        EXPECT_EQ(pictureOf(read, "water"), textPicture("水"));
        // Each cloze card hides its own deletion as "[...]" or as its hint, shows the other
        // deletion as plain text and turns <br> into a line break.
        EXPECT_EQ(pictureOf(read, "Monet"), textPicture("[...] painted\nWater Lilies"));
        EXPECT_EQ(pictureOf(read, "Water Lilies"), textPicture("Monet painted\n[a flower]"));
        EXPECT_EQ(pictureOf(read, "木"), textPicture("tree"));
        EXPECT_EQ(QColor(pictureOf(read, "star").pixel(48, 44)), QColor(Qt::green));
    }
}

// --deck matches names without regard to letter case and takes subdecks too, and --fields names
// the front and answer fields by name or by number from 1.
TEST(AnkiDeck, DeckTakesItsSubdecksAndFieldsTakeNamesOrNumbers) {
    const PackageMaker maker = mixedPackage();
    TempFolder folder;
    maker.write(folder / "deck.apkg", Form::Anki21b);
    const QString package = QString::fromStdString(folder / "deck.apkg");
    // A case exits with 1 where the chosen fields make some note refused.
    const struct {
        QStringList options;
        std::vector<std::string> answers;
        int exitCode;
    } cases[] = {
        {{"--deck", "Geography"}, {"Paris", "Japan", "水", "water"}, 0},
        {{"--deck", "geography::capitals"}, {"Japan", "水", "water"}, 0},
        // One picture of each note; the image is no answer.
        {{"--deck", "Geography", "--fields", "Back,1"},
         {"What is the capital of France?", "water"},
         1},
        {{"--deck", "Art", "--fields", "2,Front"}, {"Monet", "Water Lilies", "tree", "sky"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        TempFolder out;
        const test::Run run =
            test::runDeck(QStringList{"anki", "--quiet"} + c.options +
                          QStringList{package, QString::fromStdString(out.path())});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(out.path())), c.answers);
    }
    // Runs the "Back,1" case again to check that the refusal names the field "Front", though it
    // was given as the number 1.
    const test::Run fields =
        test::runDeck({"anki", "--quiet", "--deck", "Geography", "--fields", "Back,1", package,
                       QString::fromStdString(folder / "fields")});
    EXPECT_NE(fields.err.find("note 2, card 1: refused entry \"Japan\": the answer field \"Front\" "
                              "holds only an image"),
              std::string::npos)
        << fields.err;

    // Wrong options exit with 2 and print one line that lists the choices.
    const struct {
        QStringList options;
        std::string message;
    } wrong[] = {
        {{"--deck", "Geo"},
         "quorvals-deck: " + folder / "deck.apkg" +
             " has no deck \"Geo\"; its decks are \"Art\", \"Default\", "
             "\"Geography\", \"Geography::Capitals\"\n"},
        {{"--fields", "Front,Answer"},
         "quorvals-deck: no note type of " + folder / "deck.apkg" +
             " has a field \"Answer\" (anki --list shows them)\n"},
    };
    for (const auto& c : wrong) {
        const test::Run run =
            test::runDeck(QStringList{"anki"} + c.options +
                          QStringList{package, QString::fromStdString(folder / "none")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message);
        // A wrong option stops the run before the output folder is made.
        EXPECT_FALSE(folder.exists("none"));
    }
}

// What a program driving the question reads and writes: the tree once, then one line naming
// the deck, or none, and nothing is made.
TEST(AnkiDeck, ChooseAsksForADeckOfTheTreeOnStandardInput) {
    // The run prints one "deck<TAB>count<TAB>name" line per deck, then "choose". It reads one name
    // from standard input and prints "making<TAB>count" before making that many pictures.
    const PackageMaker maker = mixedPackage();
    TempFolder folder;
    maker.write(folder / "deck.apkg", Form::Anki21b);
    const QString package = QString::fromStdString(folder / "deck.apkg");
    const std::string tree =
        "deck\t10\tArt\ndeck\t4\tGeography\ndeck\t3\tGeography::Capitals\nchoose\n";
    // An empty line or the end of input exits with 3, and a name unlike any printed one exits with
    // 2, with nothing made in either case. A name without a trailing newline is still accepted.
    const struct {
        QByteArray input;
        int exitCode;
        std::string out;
        std::vector<std::string> answers;
    } cases[] = {
        {"Geography::Capitals\n", 0, tree + "making\t3\n", {"Japan", "水", "water"}},
        {"Geography", 0, tree + "making\t4\n", {"Paris", "Japan", "水", "water"}},
        {"\n", 3, tree, {}},
        {"", 3, tree, {}},
        {"geography\n", 2, tree, {}}, // as printed, letter case and all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        TempFolder out;
        const std::string deck = out / "deck";
        const test::Run run = test::runDeck(
            {"anki", "--quiet", "--choose", package, QString::fromStdString(deck)}, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        // Runs that make no deck must leave no deck folder behind.
        if (c.answers.empty())
            EXPECT_FALSE(out.exists("deck"));
        else
            EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(deck)), c.answers);
    }

    // Names are printed on one line, and read back as printed; one deck asks nothing.
    PackageMaker odd;
    const int basic = odd.basic();
    odd.addNote(basic, odd.addDeck("Tab\there"), {"one", "tab"});
    odd.addNote(basic, odd.addDeck("Back\\slash"), {"two", "slash"});
    odd.write(folder / "odd.apkg", Form::Anki21b);
    // In the printed name a tab is written as \x09 and a backslash is doubled, and the answer must
    // be given in that same escaped form.
    const test::Run escaped =
        test::runDeck({"anki", "--quiet", "--choose", QString::fromStdString(folder / "odd.apkg"),
                       QString::fromStdString(folder / "odd")},
                      "Tab\\x09here\n");
    EXPECT_EQ(escaped.exitCode, 0) << escaped.err;
    EXPECT_EQ(escaped.out, "deck\t1\tBack\\\\slash\ndeck\t1\tTab\\x09here\nchoose\nmaking\t1\n");
    EXPECT_EQ(answersInOrder(test::readDeckAsTheQuiz(folder / "odd")),
              std::vector<std::string>{"tab"});
    // deckNameOf undoes chooserName for a backslash, a tab and a control character alike.
    EXPECT_EQ(deckNameOf(chooserName("Back\\slash\ttab\x7f")), "Back\\slash\ttab\x7f");

    // A package with a single deck prints it and goes straight to making, with no "choose" line
    // and no input read.
    PackageMaker single;
    single.addNote(single.basic(), single.addDeck("Only"), {"uno", "one"});
    single.write(folder / "single.apkg", Form::Anki21b);
    const test::Run one = test::runDeck({"anki", "--quiet", "--choose",
                                         QString::fromStdString(folder / "single.apkg"),
                                         QString::fromStdString(folder / "single")});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "deck\t1\tOnly\nmaking\t1\n");
}

TEST(AnkiDeck, ListShowsDecksNoteTypesFieldsAndCards) {
    const PackageMaker maker = mixedPackage();
    TempFolder folder;
    maker.write(folder / "deck.apkg", Form::Anki21b);
    const test::Run run =
        test::runDeck({"anki", "--list", QString::fromStdString(folder / "deck.apkg")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Geography's 4 cards are its one note plus the 3 in Capitals: Japan and both reversed cards.
    // Art's 10 are six Basic notes, two cloze cards, the type-in card and the occlusion card.
    // Basic's 8 are Paris, Japan and those six.
    EXPECT_EQ(
        run.out,
        folder / "deck.apkg" +
            " (collection.anki21b): 14 cards\n"
            "Decks (--deck NAME takes a deck with its subdecks):\n"
            "  Art: 10 cards\n"
            "  Geography: 4 cards (1 in it, the rest in subdecks)\n"
            "  Geography::Capitals: 3 cards\n"
            "Note types (--fields FRONT,BACK takes fields by name or number):\n"
            "  Basic: 8 cards, cards Card 1; fields 1 Front, 2 Back\n"
            "  Basic (and reversed card): 2 cards, cards Card 1, Card 2; fields 1 Front, 2 Back\n"
            "  Cloze: 2 cards, cloze; fields 1 Text, 2 Back Extra\n"
            "  Basic (type in the answer): 1 card, cards Card 1; fields 1 Front, 2 Back\n"
            "  Image Occlusion: 1 card, cloze; fields 1 Occlusion, 2 Image\n");
}

// An exporter that carries the empty Default deck beside the one it exports lists one deck.
TEST(AnkiDeck, ListShowsAnExportedDeckOnce) {
    // A package from another exporter, kept in the test data folder.
    const test::Run run =
        test::runDeck({"anki", "--list",
                       QString::fromStdString(test::kDeckData + "/anki/anki-apkg-export.apkg")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Only the Decks section is compared, from its heading to the Note types heading. The ASSERT
    // keeps substr from running with a position of npos.
    const std::size_t decks = run.out.find("Decks");
    const std::size_t types = run.out.find("Note types");
    ASSERT_LT(decks, types) << run.out;
    EXPECT_EQ(run.out.substr(decks, types - decks),
              "Decks (--deck NAME takes a deck with its subdecks):\n"
              "  Flags and words: 4 cards\n");
}

// Packages that other programs wrote (tests/deck/data/anki/make-packages.mjs): both the older
// form, one zipped without compression, with subdecks whose parent is no deck of its own.
TEST(AnkiDeck, PackagesWrittenByOtherPrograms) {
    test::ensureGuiApplication();
    // Each case names a package, options, the answers in order and a piece of the error output to
    // find. An empty piece marks a run expected to exit with 0.
    const struct {
        const char* package;
        QStringList options;
        std::vector<std::string> answers;
        std::string refused;
    } cases[] = {
        {"anki-apkg-export.apkg",
         {},
         {"Japan", "水", "water and ice"},
         "note 4, card 1: refused \"bell\": the picture side holds only a sound\n"},
        {"genanki-js.apkg",
         {},
         {"cat", "猫", "sun", "Tokyo", "Japan"},
         "note 2, card 2: refused entry \"sun\": the answer field \"Front\" holds only an image\n"},
        {"genanki-js.apkg", {"--deck", "Languages::Places"}, {"Tokyo", "Japan"}, ""},
        {"genanki-js.apkg",
         {"--deck", "languages"},
         {"cat", "猫", "sun", "Tokyo", "Japan"},
         "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        TempFolder folder;
        const std::string package = test::kDeckData + "/anki/" + c.package;
        const test::Run run = test::runDeck(
            QStringList{"anki", "--quiet"} + c.options +
            QStringList{QString::fromStdString(package), QString::fromStdString(folder.path())});
        EXPECT_EQ(run.exitCode, c.refused.empty() ? 0 : 1);
        // find("") returns 0, so a case with nothing refused passes this check whatever the error
        // output holds.
        EXPECT_NE(run.err.find(c.refused), std::string::npos) << run.err;
        const test::ReadDeck read = test::readDeckAsTheQuiz(folder.path());
        EXPECT_EQ(answersInOrder(read), c.answers);
        // When the count is wrong answersInOrder has already failed, so the pixel checks are
        // skipped rather than adding failures from pictureOf for missing answers.
        if (read.answerByName.size() != c.answers.size())
            continue;
        // Picks out the anki-apkg-export case by its first answer.
        if (c.answers.front() == "Japan") {
            EXPECT_EQ(QColor(pictureOf(read, "Japan").pixel(48, 44)), QColor(220, 0, 0));
            EXPECT_EQ(pictureOf(read, "water and ice"), textPicture("H2O & ice"));
        }
        // Picks out the genanki-js case run without --deck, the one whose pictures include "sun".
        if (c.answers.back() == "Japan" && c.options.isEmpty()) {
            EXPECT_EQ(QColor(pictureOf(read, "sun").pixel(48, 44)), QColor(255, 220, 0));
            EXPECT_EQ(pictureOf(read, "Japan"), textPicture("Tokyo is the capital of [a country]"));
            EXPECT_EQ(pictureOf(read, "Tokyo"), textPicture("[...] is the capital of Japan"));
        }
    }
}

// Brackets are ruby only where a template passes the field through furigana:, kanji: or kana:,
// and a card never asks for what its picture shows. The dry run lists what each card draws.
TEST(AnkiDeck, BracketsAreRubyOnlyThroughTemplateFilters) {
    test::ensureGuiApplication();
    PackageMaker maker;
    const int basic = maker.basic();
    const int cloze = maker.cloze();
    maker.addNote(cloze, 1, {"我{{c1::是}}学生。", ""});
    maker.addNote(cloze, 1, {"Yo habl{{c1::o}} español.", ""});
    // A plain field keeps its brackets as text, so the front is "x[n]" and the answer "a[0]".
    maker.addNote(basic, 1, {"x[n]", "a[0]"});
    const int kanji = maker.addNoteType("Kanji", false, {"Kanji", "Reading"},
                                        {{"Card 1", "{{Kanji}}", "{{furigana:Reading}}"}});
    // furigana: on the back makes the answer the reading にち, while the front shows 日 with its
    // bracket gone.
    maker.addNote(kanji, 1, {"日", "日[にち]"});
    const int vocabulary = maker.addNoteType(
        "Vocabulary", false, {"Expression", "Meaning"},
        {{"Card 1", "{{kanji:Expression}}", "{{kana:Expression}}<br>{{Meaning}}"}});
    // kanji: keeps 日本 on the front, and the answer comes out as the Meaning, "Japan".
    maker.addNote(vocabulary, 1, {"日本[にほん]", "Japan"});
    // The answer without its HTML equals the front text, so the card is refused.
    maker.addNote(basic, 1, {"cat", "<b>cat</b>"});
    TempFolder folder;
    const std::string package = folder.path() + "/filters.apkg";
    maker.write(package, Form::Anki21);
    const QString out = QString::fromStdString(folder.path() + "/out");
    const test::Run run =
        test::runDeck({"anki", "--dry-run", QString::fromStdString(package), out});
    const std::string deck = out.toStdString();
    // A dry run prints each picture's path, named by its number and answer, with the text it would
    // draw, then a summary, and writes nothing.
    EXPECT_EQ(run.out, deck + "/1.是.bmp  我[...]学生。\n" + deck +
                           "/2.o.bmp  Yo habl[...] español.\n" + deck + "/3.a[0].bmp  x[n]\n" +
                           deck + "/4.にち.bmp  日\n" + deck + "/5.Japan.bmp  日本\n" +
                           "Would make 5 pictures in " + deck + " (numbers 1 to 5), refused 1\n");
    EXPECT_NE(run.err.find("note 6, card 1: refused \"cat\": the answer field \"Back\" "
                           "holds the text the picture shows"),
              std::string::npos)
        << run.err;
    // A field named with a filter reads as the filter does.
    const test::Run named =
        test::runDeck({"anki", "--dry-run", "--fields", "kanji:Expression,kana:Expression",
                       QString::fromStdString(package), out});
    // The filtered fields make the vocabulary note's answer にほん, and in this run its picture is
    // number 3, so numbers follow the pictures made, not the notes.
    EXPECT_NE(named.out.find("/3.にほん.bmp  日本\n"), std::string::npos) << named.out;
}

} // namespace
} // namespace quorvals

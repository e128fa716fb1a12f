#pragma once

#include "composer/QuestionComposer.h"
#include "PictureFolder.h"
#include "PictureLoader.h"
#include "writing/DeckWriter.h"

#include <gtest/gtest.h>
#include <map>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <string>

namespace quorvals::test {

inline const std::string kDeckData = QUORVALS_TEST_DATA "/deck/data";

// Fonts and painting need an application object; one serves every test.
inline void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "deck_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real program, as a user does.
inline Run runDeck(const QStringList& arguments, const QByteArray& input = {},
                   const QString& program = QStringLiteral(QUORVALS_DECK)) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// A deck as the quiz reads it: each picture's answer by its name, every picture loaded.
struct ReadDeck {
    std::map<std::string, std::string> answerByName;
    std::map<std::string, QImage> imageByName;
};

inline ReadDeck readDeckAsTheQuiz(const std::string& folder) {
    ReadDeck deck;
    PictureFolder::list(folder, [&](const PictureFolder::Entry& entry) {
        const std::string name(entry.name);
        EXPECT_TRUE(entry.isRegularFile) << name;
        deck.answerByName[name] = answerTextOf(name);
        deck.imageByName[name] =
            loadPictureFile(folder + "/" + name, QSize(kPictureWidth, kPictureHeight));
    });
    return deck;
}

} // namespace quorvals::test

#pragma once

#include "FakeControls.h"
#include "QuizEngine.h"
#include "ScriptedRandom.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quorvals::test {

// A folder of pictures whose "scores.txt" lists them in a known order, so scripted draws can
// name store positions.
class QuizFixture : public testing::Test {
protected:
    void startQuiz(const std::vector<std::string>& lines, std::deque<int> draws = {},
                   SystemCalls calls = SystemCalls::real()) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\r\n";
            const std::string name = line.substr(0, line.find('='));
            if (!folder.exists(name))
                folder.touch({name});
        }
        folder.write("scores.txt", text);
        random = std::make_unique<ScriptedRandom>(std::move(draws));
        engine = std::make_unique<QuizEngine>(folder.path(), controls, *random, std::move(calls));
        engine->FormCreate();
    }

    // Fifteen pictures p00.a00.bmp to p14.a14.bmp, all at the given score.
    static std::vector<std::string> fifteenPictures(int score) {
        std::vector<std::string> lines;
        for (int i = 0; i < 15; ++i) {
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            lines.push_back("p" + n + ".a" + n + ".bmp=" + std::to_string(score));
        }
        return lines;
    }

    // Draws that fill the working set in store order and show options 0 to 3, answer on slot k.
    static std::deque<int> inOrder(int answerSlot) {
        std::deque<int> draws;
        for (int i = 0; i < 15; ++i)
            draws.push_back(i);
        for (int i = 0; i < 4; ++i)
            draws.push_back(i);
        draws.push_back(answerSlot);
        return draws;
    }

    QuestionComposer& composer() { return const_cast<QuestionComposer&>(engine->composer()); }
    std::string answer() { return composer().AnswerOf(composer().Tag()); }
    std::string shownName() { return composer().workingSet().at(composer().Tag()); }

    std::string storeBytes() const {
        std::string bytes;
        for (int i = 0; i < engine->scores().count(); ++i)
            bytes += std::string(engine->scores().lineAt(i)) + "\r\n";
        return bytes;
    }

    TempFolder folder;
    FakeControls controls;
    std::unique_ptr<ScriptedRandom> random;
    std::unique_ptr<QuizEngine> engine;
};

} // namespace quorvals::test

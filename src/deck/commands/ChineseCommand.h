#pragma once

#include "ChineseCharacters.h"
#include "writing/DeckWriter.h"

#include <functional>
#include <QString>
#include <string>

namespace quorvals {

enum class ChineseAnswer { Meaning, Pinyin, Jyutping };

struct ChineseRequest {
    int first = 1;
    int count = 100;
    ChineseAnswer answer = ChineseAnswer::Meaning;
    ChineseScript script = ChineseScript::Simplified;
    QString font;
    std::string unihan; // the folder, by its bytes, as every path
    std::string folder;
    WriteOptions options;
};
// `count` pictures from rank `first` on, passing over the characters the deck cannot ask (and, in a
// meaning deck, those whose answer a picture before them or in the folder has already).
// `startQt`, when given, is called once the reading is under way, to make the application that
// drawing needs: Qt's start-up then overlaps the reading.
int makeChineseDeck(const ChineseRequest& request, const std::function<void()>& startQt = {});

} // namespace quorvals

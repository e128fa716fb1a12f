// save_probe DIR N: saves DIR/scores.txt N times over, as the quiz does after each answer, so
// that scripts can try saves on file systems the tests cannot make by themselves.

#include "QuizError.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: save_probe DIR N\n", stderr);
        return 2;
    }
    try {
        const quorvals::ScoreFile file{quorvals::Folder(argv[1])};
        quorvals::ScoreStore store;
        file.load(store);
        if (store.indexOf("1.probe.bmp") < 0)
            store.append("1.probe.bmp", "0");
        for (int i = 1, n = std::stoi(argv[2]); i <= n; ++i) {
            store.setValueOf("1.probe.bmp", std::to_string(i));
            file.save(store);
        }
    } catch (const quorvals::QuizError& error) {
        std::fprintf(stderr, "save_probe: %s\n", error.what());
        return 1;
    }
    return 0;
}

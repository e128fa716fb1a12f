/*
 * Stands in for the quiz window's controls. It holds four FakeButton choice buttons and public
 * fields that a test sets (failLoad, readFiles, guess) or reads back (picture, picturesLoaded,
 * red, captions, visibility) after the engine calls the QuizControls overrides.
 */
#pragma once

#include "QuizControls.h"
#include "QuizError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvals::test {

// Each button starts out showing kDesignCaption and visible, as a fresh window would.
class FakeButton final : public ChoiceButton {
public:
    void setCaption(const std::string& caption) override { FCaption = caption; }
    std::string caption() const override { return FCaption; }
    void setVisible(bool visible) override { FVisible = visible; }
    bool isVisible() const override { return FVisible; }

private:
    std::string FCaption = kDesignCaption;
    bool FVisible = true;
};

// The window's controls, as plain state a test can read and set.
class FakeControls final : public QuizControls {
public:
    // at() throws std::out_of_range for any index outside 0 to 3.
    ChoiceButton& choiceButton(int index) override { return buttons.at(index); }
    void loadPicture(const Folder& folder, const std::string& name) override {
        // The path is built before any check, so every error message can name it.
        const std::string path = folder.pathOf(name);
        // With failLoad set, the load fails before any file is touched.
        if (failLoad)
            throw QuizError("Bitmap image is not valid");
        if (readFiles) {
            // The name is opened relative to the folder's descriptor, not through the built path.
            const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw QuizError("Cannot open file \"" + path + "\". " + std::strerror(errno));
            char magic[2] = {};
            // A short read counts as not a bitmap, so an empty file fails.
            const bool bitmap = ::read(fd, magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M';
            ::close(fd);
            if (!bitmap)
                throw QuizError("Bitmap image is not valid");
        }
        // These run only after every check has passed, so a failed load keeps the previous picture
        // and count.
        picture = path;
        ++picturesLoaded;
    }
    // Clears the picture but leaves picturesLoaded as it was.
    void showNoPicture() override { picture.clear(); }
    std::string guessText() const override { return guess; }
    void clearGuess() override { guess.clear(); }
    void setColorRed() override { red = true; }

    std::vector<bool> visibility() const {
        std::vector<bool> shown;
        for (const FakeButton& button : buttons)
            shown.push_back(button.isVisible());
        return shown;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> texts;
        for (const FakeButton& button : buttons)
            texts.push_back(button.caption());
        return texts;
    }

    std::array<FakeButton, 4> buttons;
    std::string picture;
    int picturesLoaded = 0;
    std::string guess;
    bool red = false;
    bool failLoad = false;
    // Loads as the window does in outline: a missing file cannot be opened, and one that does not
    // start with "BM" is not a bitmap.
    bool readFiles = false;
};

} // namespace quorvals::test

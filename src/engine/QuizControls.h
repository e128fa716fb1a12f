#pragma once

#include "Folder.h"

#include <array>
#include <string>

namespace quorvals {

// A choice button as the engine sees it. Captions are the engine's bytes, kept exactly as set.
class ChoiceButton {
public:
    virtual ~ChoiceButton() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};

using ChoiceButtons = std::array<ChoiceButton*, 4>;

// The caption the choice buttons are designed with, before any question is composed.
inline constexpr const char* kDesignCaption = "Button1";

// Everything the engine does to the window goes through these operations.
class QuizControls {
public:
    virtual ~QuizControls() = default;
    // Button1 to Button4 for index 0 to 3.
    virtual ChoiceButton& choiceButton(int index) = 0;
    // Shows the picture in the file of that name in the folder; on failure throws QuizError and
    // keeps the old picture.
    virtual void loadPicture(const Folder& folder, const std::string& name) = 0;
    // Takes the picture away: the box shows the window's background, as before the first one.
    virtual void showNoPicture() = 0;
    virtual std::string guessText() const = 0;
    virtual void clearGuess() = 0;
    virtual void setColorRed() = 0;
};

} // namespace quorvals

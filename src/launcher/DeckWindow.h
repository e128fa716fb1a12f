#pragma once

#include "DeckList.h"

#include <functional>
#include <QDialog>
#include <string>

class QTreeWidget;

namespace quorvals {

class Announcer;

// The learner's decks, most recently played first, each with its pictures and where they stand.
// Accepted with the folder to play in folder().
class DeckWindow : public QDialog {
public:
    // `bundled` is the learner's copy of the installed deck, `installed` the installed deck (its
    // pictures are counted until the copy is made); `deckTool` makes decks from files.
    DeckWindow(std::string bundled, std::string installed, std::string deckTool,
               QWidget* parent = nullptr);

    const std::string& folder() const { return FFolder; }
    // The rows as shown, for tests: name, pictures, learned, in progress, not yet.
    QTreeWidget* list() const { return FList; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void playSelected();
    void openFile();
    void openFolder();
    void newDeck();
    void deleteSelected();
    void play(const std::string& folder);
    // Plays the deck `make` makes; a deck not to be played yet is listed, an error shown.
    void playMade(const std::function<std::string()>& make);

    std::string FBundled;
    std::string FInstalled;
    std::string FDeckTool;
    std::string FFolder;
    QTreeWidget* FList = nullptr;
    Announcer* FAnnouncer = nullptr;
};

} // namespace quorvals

#pragma once
// How the window shows its message boxes. The real one opens a modal QMessageBox;
// tests put in one that records the boxes and returns at once.

#include <QString>

class QWidget;

namespace vt::window {

enum class MessageIcon { None, Stop };

struct Message {
    QString text;
    QString title;
    // Every box of the updater has no icon except the refusal of a second instance,
    // which has the stop icon and stays on top of other windows.
    MessageIcon icon = MessageIcon::None;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows `message` with one OK button and returns when it has been dismissed.
    // `owner` is the window it belongs to, or nullptr when that window is not shown.
    virtual void Show(const Message& message, QWidget* owner) = 0;
};

}  // namespace vt::window

/*
 * Shows one message as a modal QMessageBox with a single OK button, returning only once the user
 * dismisses it.
 */
#include "window/MessageBoxPresenter.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace vt::window {

void MessageBoxPresenter::Show(const Message& message, QWidget* owner) {
    QMessageBox box(owner);
    box.setWindowTitle(message.title);
    box.setText(message.text);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles decorate OK with an icon
    box.setWindowModality(Qt::ApplicationModal);
    // Only the stop icon gets the critical icon and stays above other windows; every other box
    // shows no icon.
    if (message.icon == MessageIcon::Stop) {
        box.setIcon(QMessageBox::Critical);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    } else {
        box.setIcon(QMessageBox::NoIcon);
    }
    box.exec();
}

}  // namespace vt::window

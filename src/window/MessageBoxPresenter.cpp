#include "window/MessageBoxPresenter.h"

#include <QMessageBox>

namespace vt::window {

void MessageBoxPresenter::Show(const Message& message, QWidget* owner) {
    QMessageBox box(owner);
    box.setWindowTitle(message.title);
    box.setText(message.text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    if (message.icon == MessageIcon::Stop) {
        box.setIcon(QMessageBox::Critical);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    } else {
        box.setIcon(QMessageBox::NoIcon);
    }
    box.exec();
}

}  // namespace vt::window

#pragma once
// Message boxes as the user meets them: modal QMessageBox, one OK button.

#include "window/MessagePresenter.h"

namespace vt::window {

class MessageBoxPresenter : public MessagePresenter {
public:
    void Show(const Message& message, QWidget* owner) override;
};

}  // namespace vt::window
